// The chat panel behind the session's seams: installing fills the chat entries and passes windows of
// other kinds on to the HUD's operations; removing puts the tables back.
#include <gtest/gtest.h>

#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/social/social_hooks.h"
#include "tests/support/report_capture.h"

namespace {

SessionWindowClass* Released = nullptr;

TEST(ChatHooks, InstallFillsAndPassesOtherWindowsOn) {
  SessionHudHooks hud;
  hud.Release_Window = [](SessionWindowClass* window) { Released = window; };
  const SessionHudHooks old_hud = Set_Session_Hud_Hooks(hud);
  Install_Chat_Hooks();
  EXPECT_NE(Get_Session_Social_Hooks().Create_Chat_Panel, nullptr);
  EXPECT_NE(Get_Session_Social_Hooks().Add_Chat_Line, nullptr);
  EXPECT_NE(Get_Session_Packet_Hooks().Channel_Event, nullptr);
  EXPECT_NE(Get_Session_Packet_Hooks().Remember_Tell_Name, nullptr);
  // A window that is no chat panel: the chat entries leave it alone, the HUD's release gets it.
  auto* other = reinterpret_cast<SessionWindowClass*>(&Released);
  EXPECT_EQ(As_Chat_Panel(other), nullptr);
  Get_Session_Social_Hooks().Add_Chat_Line(other, "text", Vector3(1, 1, 1));
  EXPECT_FALSE(Get_Session_Social_Hooks().Is_Message_Button_Showing(other));
  Get_Session_Hud_Hooks().Release_Window(other);
  EXPECT_EQ(Released, other);
  EXPECT_EQ(Get_Session_Social_Hooks().Create_Chat_Panel(nullptr), nullptr);
  Remove_Chat_Hooks();
  EXPECT_EQ(Get_Session_Social_Hooks().Create_Chat_Panel, nullptr);
  EXPECT_EQ(Get_Session_Packet_Hooks().Enter_Failed, nullptr);
  EXPECT_EQ(Get_Session_Hud_Hooks().Release_Window, hud.Release_Window);
  Set_Session_Hud_Hooks(old_hud);
}

}  // namespace
