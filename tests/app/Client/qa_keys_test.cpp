// The QA keys of a session with the program's developer tools: without the developer switch Ctrl+Alt+B,
// F8 and F11 are not available; with it Ctrl+Alt+B switches the session's brain on and off, and F11
// starts and stops the manufacture script in the working directory. What the keys say shows in the
// session's chat panel.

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
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "tests/support/program_chat_panel.h"

namespace qa_keys_test {

// The developer keys F8 and F11 (their virtual key codes).
constexpr uint16_t QA_ANALYZE_KEY = 119;
constexpr uint16_t QA_MANUFACTURE_KEY = 122;

class ChatClient : public SpaceClientClass {
 public:
  ChatClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::ChatPanel;
};

class QAKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<ChatClient>();
    Chat = std::make_unique<chattest::ProgramChatPanel>(Client.get());
    ASSERT_NE(Chat->Get(), nullptr);
    Client->ChatPanel = Chat->Get();
    Client->Set_Player_ID(40);
    Client->Set_Debug_Mode(true);
    Chat->Forget_Lines();
  }
  void TearDown() override {
    QABrains::Remove(Client.get());
    if (QA_Automation().Is_Manufacture_Running()) Key(QA_MANUFACTURE_KEY, 0);
    Client->ChatPanel = nullptr;
    Chat.reset();
    Client.reset();
    OptionsClass::Destroy_Instance();
    unsetenv("TESSIVAL_DEVELOPER");
  }
  bool Key(uint16_t code, uint16_t flags) {
    InputEvent key;
    key.Code = code;
    key.Flags = flags;
    return Client->Debug_Keys(key);
  }

  std::unique_ptr<ChatClient> Client;
  std::unique_ptr<chattest::ProgramChatPanel> Chat;
};

TEST_F(QAKeys, WithoutTheDeveloperSwitchTheKeysAreNotAvailable) {
  unsetenv("TESSIVAL_DEVELOPER");
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_FALSE(QABrains::Has_Brain(Client.get()));
  EXPECT_TRUE(Key(QA_ANALYZE_KEY, 0));
  EXPECT_FALSE(QA_Automation().Is_Analyze_Running());
  EXPECT_TRUE(Key(QA_MANUFACTURE_KEY, 0));
  EXPECT_FALSE(QA_Automation().Is_Manufacture_Running());
  EXPECT_EQ(Chat->Lines(), (std::vector<std::string>{"The QA brain is not available.",
                                                     "The QA analyze script is not available.",
                                                     "The QA manufacture script is not available."}));
}

TEST_F(QAKeys, WithTheSwitchTheBrainAndTheScriptToggle) {
  setenv("TESSIVAL_DEVELOPER", "1", 1);
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_TRUE(QABrains::Has_Brain(Client.get()));
  QABrains::Run(Client.get());  // a session without a connection: the brain's messages go nowhere
  EXPECT_TRUE(Key('B', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  EXPECT_FALSE(QABrains::Has_Brain(Client.get()));
  EXPECT_EQ(Chat->Lines(), (std::vector<std::string>{"Brain enabled.", "Brain disabled."}));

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
