// The dialogs on the game session's own services: what they send reaches the connection byte for byte
// (the petition, the channel requests, the log-off request of the quit screen's keys).

#include <gtest/gtest.h>

#include <cstring>

#include "app/Client/options/option_dialogs.h"
#include "app/Client/options/option_services.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/options/ui_petition.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_petition_stuck.h"
#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/kernel/options.h"
#include "tests/app/Client/social/chat_link_fake.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Replaces the connection of a session client with one that stores the bytes of each packet, so
// tests compare exactly what a dialog would put on the wire. A dialog calls the session's option
// services, these send through the client, and the bytes land in the client's Sent list. Tests
// read that list after a command, and the quit test also reads the log-off kind kept by the
// client.
class WireConnection : public ConnectionClass {
 public:
  explicit WireConnection(std::vector<std::vector<uint8_t>>* sent) : Sent(sent) {}
  bool Send_Packet(PacketClass* packet) override {
    Sent->push_back(Wire_Bytes(*packet));
    return true;
  }
  bool Is_Connected() override { return true; }

 private:
  std::vector<std::vector<uint8_t>>* Sent;
};

class SessionClient : public SpaceClientClass {
 public:
  SessionClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    // The connection gets the address of Sent, which it does not own. Sent is cleared last so that
    // nothing sent during this setup is counted by a test.
    Install_Connection(std::make_unique<WireConnection>(&Sent));
    Set_Player_ID(77);
    Set_Second_Object_ID(0x0102);
    Sent.clear();
  }
  // The connection is removed here because Sent is destroyed before the base class is, and a
  // connection still installed then would point to a dead list.
  ~SessionClient() override { Install_Connection(nullptr); }
  std::vector<std::vector<uint8_t>> Sent;
};

// Lowest byte first, so 0x0102 becomes 02 01 00 00.
std::vector<uint8_t> Le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }
// The + 1 includes the closing zero, so an empty text still adds one byte.
void Append_Text(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text) + 1);
}

class OptionSession : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsClass::Destroy_Instance();
    OptionsClass::Create_Instance();
    Panel = new ChatPanelInterface(&Client, new FakeChatLink);
  }
  void TearDown() override {
    Panel->Release_Ref();
    OptionsClass::Destroy_Instance();
  }
  TempFolder Folder;
  ReportCapture Reports;
  SessionClient Client;
  ChatPanelInterface* Panel = nullptr;
};

TEST_F(OptionSession, PetitionsReachThePeerByteForByte) {
  auto services = Make_Session_Option_Services(&Client);
  auto* stuck = new PetitionStuckEntryInterface(Panel, services, 2);
  stuck->Type_Subject("Stuck");
  stuck->Type_Description("In a wall");
  stuck->Handle_Command(3);
  ASSERT_EQ(Client.Sent.size(), 1u);
  std::vector<uint8_t> payload = Le32(0x0102);
  Append(payload, Le32(2));
  Append_Text(payload, "Stuck");
  Append_Text(payload, "In a wall");
  // This petition carries no player names, but the third text is still sent as its closing zero.
  Append_Text(payload, "");
  // The 11 bytes besides the letters are two 4-byte numbers and three closing zeros: 8 + 3.
  EXPECT_EQ(payload.size(), std::strlen("Stuck") + std::strlen("In a wall") + 11);
  EXPECT_EQ(Client.Sent[0], Message_Bytes(122, payload));
  stuck->Release_Ref();
}

TEST_F(OptionSession, QuitKeysLogOffWithTheirKinds) {
  struct Case {
    uint32_t Command;
    int32_t Kind;
  };
  for (const Case& c : {Case{3, 1}, Case{4, 3}, Case{5, 2}}) {
    auto* quit = dynamic_cast<OptionQuitInterface*>(Create_Option_Dialog(Panel, CHAT_DIALOG_QUIT, 1, nullptr));
    ASSERT_NE(quit, nullptr);
    Client.Sent.clear();
    quit->Handle_Command(c.Command);
    EXPECT_EQ(Client.Get_Logoff_Kind(), c.Kind);
    ASSERT_FALSE(Client.Sent.empty());
    quit->Release_Ref();
  }
}

TEST_F(OptionSession, ChannelEnterCarriesAOneBlankPassword) {
  auto* channels = dynamic_cast<OptionChannelInterface*>(Create_Option_Dialog(Panel, CHAT_DIALOG_CHANNEL_OPTIONS, 1, nullptr));
  ASSERT_NE(channels, nullptr);
  UITestView view;
  // Passing true activates the screen as well. The assertion below guards this, since the checks
  // are compared with the options from there on.
  channels->Set_View(&view, true);
  ASSERT_TRUE(channels->Is_Active());
  channels->Set_Checked(4, true);
  // Flips the guild line whatever its default is; having no public channel, it must not add a
  // second packet.
  channels->Set_Checked(9, !OptionsClass::Get_Instance()->Get_Bool("Channel_Guild"));
  channels->Apply();
  ASSERT_EQ(Client.Sent.size(), 1u);
  ClientChatRequestPacketClass expected(CHAT_REQUEST_ENTER_CHANNEL, Client.Get_Request_Player_ID());
  expected.ChannelName = "Out of Context";
  // The password is one blank and not an empty text, which would give different bytes.
  expected.Text = " ";
  EXPECT_EQ(Client.Sent[0], Wire_Bytes(expected));
  channels->Set_View(nullptr, false);
  channels->Release_Ref();
}

}  // namespace
