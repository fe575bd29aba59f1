// The movie viewer over small models on the recording device: its movie starts held and plays once
// activated, the camera rides the camera model's bone turned to look along it, and the movie ends with
// the first model's key-0 animation; a movie without objects, or whose first model plays nothing under
// key 0, is finished at once; a camera index past the models leaves the camera where it is.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/movies/movie3d_ini.h"
#include "app/Client/movies/view/movie3d_view.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

class MovieViewerTest : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 320, 240, 32, 1), 0);
    // A rig with a camera bone and a sweep of 30 frames at 15 a second, and a prop without animations.
    Write_Model("rig01", {"camera", "Ship"}, {{"sweep", 30, 15}});
    Load_Model("rig01");
    Write_Model("prop01", {"body"});
    Load_Model("prop01");
    Seed_Movie3D_Random(11);
  }
  void TearDown() override {
    View.reset();
    QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    WorldTest::TearDown();
  }
  Movie3DViewClass& Open(const std::string& text) {
    BufferSourceClass source(text.data(), int(text.size()));
    Ini.Load(source);
    // No game task owns the view here (the client's hooks would ask an owner for its game client).
    View = std::make_unique<Movie3DViewClass>(nullptr, 0, nullptr, &Ini);
    View->Init();
    return *View;
  }
  void Frame(uint32_t ms) {
    Now += ms;
    QF3D::Sync(Now);
    View->Think();
    View->Render(true);
  }

  INIClass Ini;
  std::unique_ptr<Movie3DViewClass> View;
};

const char* const SWEEP_MOVIE =
    "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=RIG, PROP\nCamera=0\nLight=1\nShip=-1\n"
    "[S\\RIG]\nMesh=rig01\nChannel0=SWEEP\n[S\\PROP]\nMesh=prop01\n"
    "[S\\ANIM\\SWEEP]\nAnim0=rig01.sweep\n";

}  // namespace

TEST_F(MovieViewerTest, TheMoviePlaysOnceActivatedAndEndsWithTheFirstModelsKeyZeroAnimation) {
  Movie3DViewClass& view = Open(SWEEP_MOVIE);
  ASSERT_TRUE(view.Is_Started());
  ASSERT_EQ(view.Get_Model_Count(), 2u);
  EXPECT_EQ(view.Peek_Model(0)->Peek_Render_Obj()->Peek_Scene(), view.Peek_Scene());
  // Held until the session shows the view.
  EXPECT_TRUE(view.Is_Finished());
  Frame(100);
  EXPECT_EQ(view.Peek_Model(0)->Get_Play_Mode() & UIMeshClass::PLAY_FROZEN, UIMeshClass::PLAY_FROZEN);
  view.Set_Active(true);
  EXPECT_TRUE(view.Is_Playing());
  EXPECT_FALSE(view.Is_Finished());
  // The first five frames step one frame an update; elapsed time drives the rest.
  for (int i = 0; i < 5; ++i) Frame(100);
  EXPECT_EQ(view.Peek_Model(0)->Get_Play_Mode() & UIMeshClass::PLAY_STEP, 0);
  EXPECT_FALSE(view.Is_Finished());
  // The camera rides the bone, its view turned to look along the bone's X axis.
  const Matrix3x4 camera = view.Peek_Camera()->Get_Transform();
  Matrix3x4 bone = view.Peek_Model(0)->Get_Bone_Transform("camera");
  bone.Rotate_Y(-1.5707963f);
  bone.Rotate_Z(-1.5707963f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(camera[r][c], bone[r][c], 1e-4f);
  for (int i = 0; i < 30 && !view.Is_Finished(); ++i) Frame(100);
  EXPECT_TRUE(view.Is_Finished());
}

TEST_F(MovieViewerTest, MoviesThatCannotPlayAreFinishedAtOnce) {
  struct Case {
    const char* name;
    const char* text;
    bool started;
  };
  const Case cases[] = {
      {"no Movie<n>", "[TEST]\nSection=S\nPlay=0\n[S]\nCamera=0\n", false},
      {"the first model plays nothing under key 0",
       "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=PROP, RIG\n[S\\PROP]\nMesh=prop01\n[S\\RIG]\nMesh=rig01\nChannel0=SWEEP\n"
       "[S\\ANIM\\SWEEP]\nAnimID=4\nAnim4=rig01.sweep\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Movie3DViewClass& view = Open(c.text);
    EXPECT_EQ(view.Is_Started(), c.started);
    view.Set_Active(true);
    Frame(33);
    EXPECT_TRUE(view.Is_Finished());
    View.reset();
  }
}

TEST_F(MovieViewerTest, ACameraIndexPastTheModelsLeavesTheCameraWhereItIs) {
  ReportCapture reports;
  Movie3DViewClass& view = Open(
      "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=RIG\nCamera=3\nShip=2\n[S\\RIG]\nMesh=rig01\nChannel0=SWEEP\n"
      "[S\\ANIM\\SWEEP]\nAnim0=rig01.sweep\nCycle=1\n");
  ASSERT_TRUE(view.Is_Started());
  EXPECT_TRUE(reports.Has("Camera index 3 is not one of the movie's 1 models"));
  view.Set_Active(true);
  const Matrix3x4 before = view.Peek_Camera()->Get_Transform();
  for (int i = 0; i < 8; ++i) Frame(100);
  const Matrix3x4 after = view.Peek_Camera()->Get_Transform();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after[r][c], before[r][c]);
  // A cycling closing animation keeps the movie going.
  EXPECT_FALSE(view.Is_Finished());
}
