// The movie key in the game session entered headless (tests/support/session_run.h), on the manual
// clock: with the sample set's movie script in the working folder the key plays it in the scripted
// movie view from its black start to its END_MOVIE, and the session returns to its view; without it
// the key plays the sample set's "movie3d.ini" in the movie viewer until the rig's sweep has ended.
// The script's scout is a ship object: the session's render-state lists make its model, which the
// movie's picture shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Client/movies/view/movie3d_view.h"
#include "app/Client/movies/view/movie_overlay.h"
#include "app/Client/movies/view/movie_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/rs_track.h"
#include "engine/core/rendobj.h"
#include "platform/window/window.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_check.h"
#include "tests/support/session_run.h"
#include "sample_gen/sample_content.h"

namespace {

class SessionMovieRun : public sessiontest::SessionRun {
 protected:
  // The session in its sector with the player's ship, in debug mode (the movie key is a debug key).
  void Enter_Sector() {
    ASSERT_TRUE(Enter_Sector_With(sessionpeer::Own_Ship_Opening()));
    Space_Client()->ClientClass::Set_Debug_Mode(true);
    Before = Space_Client()->Get_Client_Type();
  }
  // Control, shift and M.
  static void Movie_Key() {
    plat::window::Post_Key(VK_CONTROL, true);
    plat::window::Post_Key(VK_SHIFT, true);
    plat::window::Post_Key('M', true);
    plat::window::Post_Key('M', false);
    plat::window::Post_Key(VK_SHIFT, false);
    plat::window::Post_Key(VK_CONTROL, false);
  }
  int32_t Before = 0;
};

std::string Sample_Script_File() {
  std::ifstream in(std::string(TESS_SAMPLE_DIR) + "/movies/moviescript.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(SessionMovieRun, TheMovieKeyPlaysTheSampleScriptToItsEndAndTheSessionReturns) {
  const std::string script = Sample_Script_File();
  ASSERT_EQ(script, Sample_Movie_Script()) << "the sample set holds the generator's script";
  ASSERT_NO_FATAL_FAILURE(Enter_Sector());
  Folder.Write_Text("moviescript.txt", script);
  SpaceClientClass* client = Space_Client();

  Movie_Key();
  Simulate_Ms(100);
  ASSERT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_SCRIPTED_MOVIE);
  auto* view = dynamic_cast<ScriptedMovieViewClass*>(client->Peek_Scripted_Movie_View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(client->Peek_Current_View(), view);
  EXPECT_TRUE(view->Is_Started());
  EXPECT_EQ(client->Peek_Listener_Camera(), view->Peek_Camera());
  // The pad: black until its half second has passed, then the fade-in.
  const ScreenFadeClass* fade = Screen_Fade_Peek();
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(fade->Channel(ScreenFadeClass::OPACITY).Current, 1.0f);
  Simulate_Ms(1200);
  ASSERT_EQ(client->Peek_Scripted_Movie_View(), view);
  EXPECT_LT(fade->Channel(ScreenFadeClass::OPACITY).Current, 0.5f);
  EXPECT_GE(view->Get_Movie().Get_Clock(), 1100u);
  // The models of the script and its letterbox.
  EXPECT_NE(view->Peek_Model(1), nullptr);
  EXPECT_NE(view->Peek_Model(2), nullptr);
  EXPECT_FLOAT_EQ(fade->Channel(ScreenFadeClass::LETTERBOX).Current, 1.0f);
  EXPECT_NE(view->Peek_Camera()->Get_Container(), nullptr) << "the camera rides the rig's bone";

  // END_MOVIE at frame 90 after the pad of 15: 3500 ms of the movie's clock.
  Simulate_Ms(2600);
  EXPECT_EQ(client->Peek_Scripted_Movie_View(), nullptr);
  EXPECT_EQ(client->Get_Client_Type(), Before);
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
  EXPECT_EQ(client->Peek_Listener_Camera(), nullptr);
  EXPECT_EQ(Screen_Fade_Peek(), nullptr);
}

TEST_F(SessionMovieRun, EscapeEndsTheScriptedMovieAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Enter_Sector());
  Folder.Write_Text("moviescript.txt", Sample_Movie_Script());
  SpaceClientClass* client = Space_Client();
  Movie_Key();
  Simulate_Ms(300);
  ASSERT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_SCRIPTED_MOVIE);
  plat::window::Post_Key(VK_ESCAPE, true);
  plat::window::Post_Key(VK_ESCAPE, false);
  Simulate_Ms(100);
  EXPECT_EQ(client->Peek_Scripted_Movie_View(), nullptr);
  EXPECT_EQ(client->Get_Client_Type(), Before);
}

TEST_F(SessionMovieRun, WithoutAScriptTheMovieViewerPlaysTheSampleMovieUntilTheSweepEnds) {
  ASSERT_NO_FATAL_FAILURE(Enter_Sector());
  SpaceClientClass* client = Space_Client();
  Movie_Key();
  Simulate_Ms(100);
  ASSERT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_MOVIE);
  auto* view = dynamic_cast<Movie3DViewClass*>(client->Peek_Movie_View());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Is_Started());
  EXPECT_TRUE(view->Is_Playing());
  EXPECT_EQ(view->Get_Plan().Row.Section, "SAMPLE");
  ASSERT_EQ(view->Get_Model_Count(), 2u);
  EXPECT_NE(view->Peek_Model(0)->Find_Animation(0), nullptr) << "the rig's sweep runs";
  EXPECT_EQ(client->Peek_Listener_Camera(), view->Peek_Camera());
  // The camera follows the rig's bone, turned to look along it.
  Simulate_Ms(500);
  ASSERT_EQ(client->Peek_Movie_View(), view) << "the sweep still runs";
  const Vector3 at = view->Peek_Camera()->Get_Transform().Get_Translation();
  EXPECT_NEAR(at.x, -220.0f, 1.0f);
  // The sweep lasts 90 frames at 30 a second.
  Simulate_Ms(3500);
  EXPECT_EQ(client->Peek_Movie_View(), nullptr);
  EXPECT_EQ(client->Get_Client_Type(), Before);
}

// The scout of the sample script (CREATE_SHIP_OBJECT) is made from the session's render-state table: a
// track with its one state on, wrapping the scout's model; mid-sweep the picture shows its lit hull
// before the stars, in the middle of the letterboxed frame.
TEST_F(SessionMovieRun, TheScriptsShipObjectShowsItsModelFromTheRenderStateTable) {
  ASSERT_NO_FATAL_FAILURE(Enter_Sector());
  Folder.Write_Text("moviescript.txt", Sample_Movie_Script());
  SpaceClientClass* client = Space_Client();
  Movie_Key();
  Simulate_Ms(1500);
  auto* view = dynamic_cast<ScriptedMovieViewClass*>(client->Peek_Scripted_Movie_View());
  ASSERT_NE(view, nullptr);
  UIMeshClass* scout = view->Peek_Model(2);
  ASSERT_NE(scout, nullptr) << "the ship object was made";
  auto* track = dynamic_cast<RenderStateTrackClass*>(scout->Peek_Render_Obj());
  ASSERT_NE(track, nullptr) << "a ship object is a render-state track";
  ASSERT_NE(track->Peek_Wrapped_Object(), nullptr);
  EXPECT_STREQ(track->Peek_Wrapped_Object()->Get_Name(), SESSION_SHIP_MODEL);
  EXPECT_NE(track->Peek_Scene(), nullptr) << "in the movie's scene";

  const png::Image shot = Screen_Shot("movie_ship");
  ASSERT_EQ(shot.Width, 800);
  // The hull's grey-blue, lit (blue a little above red, every channel well above the dark sky and the
  // nebulae's dim violet), low on the left as the rig's camera has swept on: a block of its pixels
  // there and nowhere else.
  auto hull = [&shot](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = shot.At(x, y);
        n += p[0] > 100 && p[2] >= p[0] && p[2] < p[0] + 60 && p[1] > 100 ? 1 : 0;
      }
    return n;
  };
  const int left_low = hull(0, 300, 300, 500), all = hull(0, 0, 800, 600);
  std::fprintf(stderr, "the scout's hull: %d pixels low on the left, %d in all\n", left_low, all);
  EXPECT_GT(left_low, 3000) << "the scout shows in the movie's picture";
  EXPECT_LT(all - left_low, 100) << "and nothing else of its colours";

  // Its faces keep their shading under the movie's sun and ambient light: inside the box round the
  // hull's pixels (the rows and columns holding eight or more of them, passing a star by), the ship is
  // every pixel above the dark sky; few of them are washed out to pure white, and its lighter half (the
  // faces toward the sun) stands apart from its darker half (the faces away).
  int left = 300, right = -1, top = 500, bottom = -1;
  for (int x = 0; x < 300; ++x)
    if (hull(x, 300, x + 1, 500) >= 8) left = std::min(left, x), right = std::max(right, x);
  for (int y = 300; y < 500; ++y)
    if (hull(0, y, 300, y + 1) >= 8) top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_TRUE(left <= right && top <= bottom) << "no hull in the picture";
  std::vector<double> luminance;
  int white = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (std::max({p[0], p[1], p[2]}) <= 40) continue;
      luminance.push_back(screencheck::Luminance(p));
      white += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 1 : 0;
    }
  ASSERT_FALSE(luminance.empty());
  std::sort(luminance.begin(), luminance.end());
  const double darker = luminance[luminance.size() / 4], lighter = luminance[luminance.size() * 3 / 4];
  const double shading = screencheck::Contrast(lighter, darker);
  const double white_share = double(white) / double(luminance.size());
  std::fprintf(stderr, "the scout in [%d..%d, %d..%d]: %zu pixels, %d of them pure white (%.1f%%); luminance %.3f at its "
               "darker quarter, %.3f at its lighter quarter: shading %.2f:1\n",
               left, right, top, bottom, luminance.size(), white, white_share * 100.0, darker, lighter, shading);
  EXPECT_LT(white_share, 0.02) << "the hull is not washed out to white";
  EXPECT_GE(shading, 1.6) << "the faces toward the sun and away from it show apart";
}
