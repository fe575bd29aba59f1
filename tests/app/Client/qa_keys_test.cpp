// The QA keys as the start-up installs them: without the developer switch Ctrl+Alt+B, F8 and F11 are
// not available; with it Ctrl+Alt+B switches the session's brain on and off, and F11 starts and stops
// the manufacture script in the working directory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/movies/qa/qa_brain.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_command_hooks.h"
#include "app/Client/session/session_hooks.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"

namespace qa_keys_test {

// The developer key F11 (its virtual key code).
constexpr uint16_t QA_MANUFACTURE_KEY = 122;

std::vector<std::string>& QAKeyChat() {
  static std::vector<std::string> lines;
  return lines;
}

int PanelMark = 0;

class ChatClient : public SpaceClientClass {
 public:
  ChatClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::ChatPanel;
};

class QAKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    QAKeyChat().clear();
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) { QAKeyChat().push_back(text); };
    PreviousSocial = Set_Session_Social_Hooks(social);
    PreviousCommands = Get_Session_Command_Hooks();
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<ChatClient>();
    Client->ChatPanel = reinterpret_cast<SessionWindowClass*>(&PanelMark);
    Client->Set_Player_ID(40);
    Client->Set_Debug_Mode(true);
    QAKeyChat().clear();
  }
  void TearDown() override {
    QABrains::Remove(Client.get());
    Client->ChatPanel = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Session_Command_Hooks(PreviousCommands);
    Set_Session_Social_Hooks(PreviousSocial);
    unsetenv("TESSIVAL_DEVELOPER");
  }
  bool Key(uint16_t code, uint16_t flags) {
    InputEvent key;
    key.Code = code;
    key.Flags = flags;
    return Client->Debug_Keys(key);
  }

  SessionSocialHooks PreviousSocial;
  SessionCommandHooks PreviousCommands;
  std::unique_ptr<ChatClient> Client;
};

TEST_F(QAKeys, WithoutTheDeveloperSwitchTheKeysAreNotAvailable) {
  unsetenv("TESSIVAL_DEVELOPER");
  Install_Session_Command_Hooks();
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_FALSE(QABrains::Has_Brain(Client.get()));
  EXPECT_TRUE(Key(QA_MANUFACTURE_KEY, 0));
  EXPECT_FALSE(QA_Automation().Is_Manufacture_Running());
  ASSERT_EQ(QAKeyChat().size(), 2u);
  EXPECT_EQ(QAKeyChat()[0], "The QA brain is not available.");
  EXPECT_EQ(QAKeyChat()[1], "The QA manufacture script is not available.");
}

TEST_F(QAKeys, WithTheSwitchTheBrainAndTheScriptToggle) {
  setenv("TESSIVAL_DEVELOPER", "1", 1);
  Install_Session_Command_Hooks();
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_TRUE(QABrains::Has_Brain(Client.get()));
  QABrains::Run(Client.get());  // a session without a connection: the brain's messages go nowhere
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_FALSE(QABrains::Has_Brain(Client.get()));
  EXPECT_EQ(QAKeyChat(), (std::vector<std::string>{"Brain enabled.", "Brain disabled."}));

  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("qa_keys_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  { FILE* f = fopen("Manufacture_Automation_Script.txt", "w"); fputs("SelectRecipe\n", f); fclose(f); }
  EXPECT_TRUE(Key(QA_MANUFACTURE_KEY, 0));
  EXPECT_TRUE(QA_Automation().Is_Manufacture_Running());
  EXPECT_TRUE(Key(QA_MANUFACTURE_KEY, 0));
  EXPECT_FALSE(QA_Automation().Is_Manufacture_Running());
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace qa_keys_test
