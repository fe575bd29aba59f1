// The scripted movie view on the device: on the recording device, the layers of a frame in their
// order and at their depths (sky and stars at the far depth, orbitals just in front of it, then the
// scene), the keys, the pad's black start and fade-in, the statistics and the "Script Error" box; on
// the OpenGL device (offscreen), the pixels of a half fade and of the letterbox bars.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/movies/view/movie_client.h"
#include "app/Client/movies/view/movie_overlay.h"
#include "app/Client/movies/view/movie_view.h"
#include "app/input/input_event.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "platform/window/window.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/pixel_pictures.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// The session's side: no client, the camera it is given kept.
struct CameraKeeper : MovieClientInterface {
  explicit CameraKeeper(CameraClass** slot) : Slot(slot) {}
  SpaceClientClass* Get_Client() override { return nullptr; }
  void Set_Camera(CameraClass* camera) override { *Slot = camera; }
  CameraClass** Slot;
};

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
void Record_Box(const char* text, const char* caption) { Boxes().push_back(std::string(caption) + ": " + text); }

class MovieViewTest : public rstest::WorldTest {
 protected:
  void Start_Device(bool recording) {
    DX8Wrapper::Set_Direct3D_Create_Function(recording ? &wrapper_log::Create_Recording : &Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    DeviceUp = true;
  }
  void SetUp() override {
    WorldTest::SetUp();
    Boxes().clear();
    PreviousBox = plat::window::Set_Message_Box_Hook(&Record_Box);
  }
  void TearDown() override {
    View.reset();
    if (DeviceUp) QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    plat::window::Set_Message_Box_Hook(PreviousBox);
    WorldTest::TearDown();
  }
  ScriptedMovieViewClass& Play(const std::string& script) {
    Folder.Write_Text("moviescript.txt", script);
    // No game task owns the view here (the client's hooks would ask an owner for its game client).
    View = std::make_unique<ScriptedMovieViewClass>(nullptr, "moviescript.txt", new CameraKeeper(&ClientCamera));
    View->Set_Active(true);
    return *View;
  }
  // One frame of ms: the clock, the view's update and its drawing.
  void Frame(uint32_t ms) {
    Now += ms;
    QF3D::Sync(Now);
    View->Think();
    View->Render(true);
  }
  static bool Key(ScriptedMovieViewClass& view, uint16_t code, uint16_t flags = 0) {
    InputEvent key;
    key.Code = code;
    key.Flags = flags;
    return view.Get_Input_Dispatcher()->Dispatch(key);
  }

  std::unique_ptr<ScriptedMovieViewClass> View;
  CameraClass* ClientCamera = nullptr;
  plat::window::MessageBoxHook PreviousBox = nullptr;
  bool DeviceUp = false;
};

// The depth ranges of the viewports set, in order.
std::vector<std::pair<float, float>> Depth_Ranges() {
  std::vector<std::pair<float, float>> out;
  plat::d3d8::CallLog* log = wrapper_log::Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    const plat::d3d8::CallRecord& r = log->At(i);
    if (std::strcmp(r.Name, "SetViewport") == 0)
      out.emplace_back(std::bit_cast<float>(r.Args[4]), std::bit_cast<float>(r.Args[5]));
  }
  return out;
}

}  // namespace

TEST_F(MovieViewTest, SkyStarsOrbitalsAndSceneDrawInOrderAtTheirDepths) {
  Start_Device(true);
  Folder.Write_Text("orbital0007.ini", "[ORBITALS]\nNUM_ORBITALS=0\n");
  ScriptedMovieViewClass& view = Play("0 CREATE_SKYBOX, 309\n0 CREATE_STARS, 1, 100\n0 CREATE_ORBITAL, 7\n");
  EXPECT_EQ(ClientCamera, view.Peek_Camera());
  Frame(33);
  Frame(33);
  wrapper_log::Log()->Clear();
  Frame(33);
  const std::vector<std::pair<float, float>> ranges = Depth_Ranges();
  // The frame's start, then sky, stars, orbitals and their dazzles, then the movie's scene over the
  // whole depth.
  const std::vector<std::pair<float, float>> expected = {{0.0f, 1.0f},  {1.0f, 1.0f}, {1.0f, 1.0f},
                                                         {0.95f, 1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  EXPECT_EQ(Depth_Ranges(), expected);
  // The camera's own range is put back after each layer.
  float zmin = 0.0f, zmax = 0.0f;
  view.Peek_Camera()->Get_Depth_Range(zmin, zmax);
  EXPECT_EQ(zmin, 0.0f);
  EXPECT_EQ(zmax, 1.0f);
}

TEST_F(MovieViewTest, EscapeEndsPageDownCyclesAndReleasesAreIgnored) {
  Start_Device(true);
  ScriptedMovieViewClass& view = Play("0 SET_AMBIENT_LIGHT, 1, 1, 1\n300 END_MOVIE\n");
  Frame(33);
  Frame(33);
  EXPECT_FALSE(view.Is_Finished());
  EXPECT_TRUE(Key(view, ScriptedMovieViewClass::KEY_PAGE_DOWN));  // an empty camera list: nothing happens
  EXPECT_FALSE(Key(view, ScriptedMovieViewClass::KEY_ESCAPE, INPUT_FLAG_RELEASE));
  EXPECT_FALSE(view.Is_Finished());
  EXPECT_TRUE(Key(view, ScriptedMovieViewClass::KEY_ESCAPE));
  EXPECT_TRUE(view.Is_Finished());
  view.Set_Active(false);
  EXPECT_EQ(ClientCamera, nullptr);
}

TEST_F(MovieViewTest, APaddedMovieStartsBlackAndFadesInOverASecond) {
  Start_Device(true);
  ScriptedMovieViewClass& view = Play("0 FRAME_PAD 30\n0 SET_AMBIENT_LIGHT, 1, 1, 1\n");
  ASSERT_EQ(view.Get_Movie().Get_Pad_Time(), 1000u);
  for (int i = 0; i < 20; ++i) Frame(50);  // to the pad time
  const ScreenFadeClass* fade = Screen_Fade_Peek();
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(fade->Channel(ScreenFadeClass::OPACITY).Current, 1.0f);
  EXPECT_EQ(fade->Channel(ScreenFadeClass::RED).Current, 0.0f);
  for (int i = 0; i < 10; ++i) Frame(50);
  EXPECT_NEAR(fade->Channel(ScreenFadeClass::OPACITY).Current, 0.5f, 0.06f);
  for (int i = 0; i < 12; ++i) Frame(50);
  EXPECT_FLOAT_EQ(fade->Channel(ScreenFadeClass::OPACITY).Current, 0.0f);
  EXPECT_FALSE(view.Is_Finished());
}

TEST_F(MovieViewTest, StatisticsShowOnlyWithDebugModeAndShowCurrentFrame) {
  Start_Device(true);
  ScriptedMovieViewClass& view = Play("0 DEBUG_MODE\n10 SHOW_CURRENT_FRAME\n");
  Frame(100);
  Frame(100);
  EXPECT_EQ(view.Get_Statistics_Text(), "");
  for (int i = 0; i < 3; ++i) Frame(100);
  const std::string text = view.Get_Statistics_Text();
  EXPECT_EQ(text.rfind("Frame: ", 0), 0u) << text;
  EXPECT_NE(text.find("Frame Rate: 10.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" Polys/frame ("), std::string::npos) << text;
  EXPECT_NE(text.find(" Verts/frame ("), std::string::npos) << text;
}

TEST_F(MovieViewTest, AFailedCommandShowsTheScriptErrorBoxAndEndsTheMovie) {
  Start_Device(true);
  ReportCapture reports;
  ScriptedMovieViewClass& view = Play("3 CREATE_ORBITAL, 12\n");
  Frame(33);
  Frame(33);
  EXPECT_FALSE(view.Is_Finished());
  Frame(100);
  EXPECT_TRUE(view.Is_Finished());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("Script Error: ", 0), 0u) << Boxes()[0];
}

TEST_F(MovieViewTest, HalfFadeAndLetterboxBarsOnScreen) {
  Start_Device(false);
  ScriptedMovieViewClass& view =
      Play("0 SET_SCREEN_FADE_COLOR, 1, 0, 0, 0\n0 SET_SCREEN_FADE_OPACITY, 0.5, 0\n0 ENABLE_LETTERBOX, 0\n");
  pixels::Frame frame(WIDTH, HEIGHT);
  Frame(33);
  Frame(33);
  // The last frame is read before it is presented.
  Now += 33;
  QF3D::Sync(Now);
  view.Think();
  ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
  view.Draw_Frame();
  ASSERT_TRUE(frame.Read());
  QF3D::End_Render(true);
  pixels::Keep_Picture(frame, WIDTH, HEIGHT, "movie_fade_letterbox");
  // Half red over the black clear; the bars, an eighth of the height each, opaque black over it.
  const pixels::Rgb half_red{127, 0, 0}, black{0, 0, 0};
  for (auto [x, y] : {std::pair{160, 120}, std::pair{5, 40}, std::pair{314, 200}})
    pixels::Expect(frame.At(x, y), half_red, ("fade " + std::to_string(x) + "," + std::to_string(y)).c_str());
  for (auto [x, y] : {std::pair{160, 5}, std::pair{10, 28}, std::pair{160, 235}, std::pair{300, 212}})
    pixels::Expect(frame.At(x, y), black, ("bar " + std::to_string(x) + "," + std::to_string(y)).c_str());
}

TEST_F(MovieViewTest, WithMaxCameraOffACameraOnNoBoneTurnsOnceNotEveryFrame) {
  Start_Device(true);
  ScriptedMovieViewClass& view = Play("0 TURN_OFF_MAX_CAMERA\n");
  Matrix3x4 turned = Matrix3x4::Identity;
  turned.Rotate_Y(-1.5707963f);
  turned.Rotate_Z(-1.5707963f);
  for (int frame = 0; frame < 6; ++frame) {
    Frame(33);
    if (frame < 2) continue;  // the first update only starts the soundtrack
    const Matrix3x4 m = view.Peek_Camera()->Get_Transform();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], turned[r][c], 1e-5f) << "frame " << frame;
  }
}
