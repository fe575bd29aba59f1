// The pointer that the game client draws, as its window shows it: in the sector with its HUD, in a
// scripted movie and in the starbase, the software mouse's cursor picture stands at the mouse (by its hot spot) over
// everything else, and follows it to another place. The program's own screen shot shows the screen
// without it, as the desktop's own pictures leave out its cursor.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "platform/d3d8/presented_picture.h"
#include "platform/window/window.h"
#include "sample_gen/sample_content.h"
#include "tests/support/drawn_pointer.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace {

class SessionPointerRun : public sessiontest::SessionRun {
 protected:
  void Enter_Sector() {
    ASSERT_TRUE(Enter_Sector_With(sessionpeer::Own_Ship_Opening()));
  }
  // The mouse moved to a pixel of the 800 by 600 frame; the frame that follows shows the cursor there.
  void Expect_Cursor_At(int x, int y, const std::string& where) {
    SCOPED_TRACE(where);
    plat::window::Post_Mouse_Move(x, y);
    Simulate_Ms(100);
    const SoftwareMouseClass* mouse = Space_Client()->Peek_Software_Mouse();
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(mouse->Peek_Cursor_Object(), nullptr) << "the cursor has a picture (cursor " << mouse->Get_Cursor() << ")";
    EXPECT_NEAR(mouse->Get_X(), x / 800.0f, 0.002f);
    EXPECT_NEAR(mouse->Get_Y(), y / 600.0f, 0.002f);
    const png::Image shot = Shot_As_It_Stands("pointer_" + where);
    const png::Image shown = drawnpointer::Window_Picture();
    EXPECT_GE(drawnpointer::Cursor_Shown(shown, mouse), 0.8)
        << "the cursor's picture (cursor " << mouse->Get_Cursor() << ") is drawn at (" << x << ", " << y << ")";
    EXPECT_LT(drawnpointer::Cursor_Shown(shot, mouse), 0.2) << "the screen shot shows the screen without the pointer";
  }
};

}  // namespace

TEST_F(SessionPointerRun, TheCursorIsDrawnAtTheMouseInTheSectorAndInAMovie) {
  ASSERT_NO_FATAL_FAILURE(Enter_Sector());
  SpaceClientClass* client = Space_Client();
  ASSERT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
  Expect_Cursor_At(250, 200, "sector");
  Expect_Cursor_At(560, 420, "sector_moved");
  // Over the HUD's bars at the bottom of the screen.
  Expect_Cursor_At(400, 560, "sector_hud");

  // A scripted movie (the movie key is a debug key): control, shift and M.
  client->ClientClass::Set_Debug_Mode(true);
  Folder.Write_Text("moviescript.txt", Sample_Movie_Script());
  for (const auto& [key, down] : {std::pair{VK_CONTROL, true}, {VK_SHIFT, true}, {int('M'), true}, {int('M'), false},
                                  {VK_SHIFT, false}, {VK_CONTROL, false}})
    plat::window::Post_Key(key, down);
  Simulate_Ms(1200);
  ASSERT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_SCRIPTED_MOVIE);
  Expect_Cursor_At(300, 300, "movie");
  Expect_Cursor_At(120, 480, "movie_moved");
}

TEST_F(SessionPointerRun, TheCursorIsDrawnAtTheMouseInTheStarbase) {
  constexpr int32_t STATION = 300;
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o = sessionpeer::Own_Ship_Opening(Vector3(10, 20, 30));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  // The player's own figure as the server tells it on entry: the rooms show the player.
  script.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
  script.push_back(sessionscripts::Starbase_Set(STATION, 0));
  script.push_back(sessionscripts::Lounge_Message(STATION));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_NE(client->Peek_Starbase_View(), nullptr);
  ASSERT_EQ(client->Peek_Current_View(), client->Peek_Starbase_View());
  Expect_Cursor_At(330, 260, "starbase");
  Expect_Cursor_At(620, 140, "starbase_moved");
}
