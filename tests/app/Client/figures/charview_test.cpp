// The character view headless: scene-animation, backdrop and camera arithmetic; the scenes and cameras
// it builds; modes and screens; view objects, scene animations, lights and the platform; the figures,
// the narrator's walk-on and walk-off and its spoken lines; and bad input that must leave it running.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/Client/figures/charview.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/predlod.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/support/report_capture.h"

namespace {

using charviewtest::CharViewAssets;
using charviewtest::StageModel;
using charviewtest::StandInFigure;
using charviewtest::StandInFigures;
using uitest::TestModel;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Compares component by component, so a failure shows which axis is off. A tolerance of 0 demands
// equal values.
void Expect_Near(const Vector3& got, const Vector3& want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// ---- arithmetic ----

TEST(CharViewArithmetic, SceneAnimationSteps) {
  // One step of the animation: frame is the position before it and want the position after it. The
  // last frame is count - 1, and done tells whether this very step reached the end.
  struct Case {
    float frame;
    int count;
    float rate, dt;
    float want;
    bool done;
    const char* what;
  };
  // With rate 30 and dt 0.1 a step is 3 frames: 1 becomes 4, while 7 would become 10 and is
  // clamped to 9, the last of 10 frames. Frame 0 is special and goes to 1 without using the rate,
  // and a negative frame stays as it is.
  const Case cases[] = {
      {0.0f, 10, 30.0f, 0.1f, 1.0f, false, "the first step jumps to frame 1 whatever the rate"},
      {0.0f, 10, 0.001f, 5.0f, 1.0f, false, "the first step ignores a large time step too"},
      {1.0f, 10, 30.0f, 0.1f, 4.0f, false, "then rate x dt"},
      {7.0f, 10, 30.0f, 0.1f, 9.0f, true, "stops on the last frame and is done"},
      {9.0f, 10, 30.0f, 0.1f, 9.0f, false, "at the end it stays and is not done again"},
      {-1.0f, 10, 30.0f, 0.1f, -1.0f, false, "stopped"},
      {0.0f, 2, 30.0f, 0.1f, 1.0f, true, "two frames: the first step ends it"},
      {2.0f, 10, 0.0f, 0.1f, 9.0f, true, "a rate of 0 would never end: ends at once"},
      {2.0f, 10, -30.0f, 0.1f, 9.0f, true, "a backwards rate ends at once"},
      {2.0f, 10, NaN, 0.1f, 9.0f, true, "a rate that is no number ends at once"},
  };
  for (const Case& c : cases) {
    // Reset for each row, so that a true left over from the row before cannot satisfy the check.
    bool done = false;
    EXPECT_FLOAT_EQ(Step_Scene_Anim_Frame(c.frame, c.count, c.rate, c.dt, done), c.want) << c.what;
    EXPECT_EQ(done, c.done) << c.what;
  }
}

TEST(CharViewArithmetic, BackdropMovesFivePercentAFrame) {
  const Vector3 from = CharacterViewClass::Backdrop_Table_Color(0);
  const Vector3 to = CharacterViewClass::Backdrop_Table_Color(2);
  Vector3 c = from;
  // Each call covers 5 percent of the distance still left, not of the whole way, so 0.95 to the
  // power n remains after n calls. After 14 calls about 0.488 remains and 0.512 is covered.
  for (int i = 0; i < 14; ++i) c = Blend_Backdrop_Color(c, to);
  const float part = 1.0f - std::pow(0.95f, 14.0f);
  EXPECT_NEAR(part, 0.512f, 0.001f);
  Expect_Near(c, from + (to - from) * part, 1e-4f, "after 14 frames");
  Expect_Near(CharacterViewClass::Backdrop_Table_Color(1), Vector3(0.95f, 0.51f, 0.13f), 1e-6f, "colour 1");
  Expect_Near(CharacterViewClass::Backdrop_Table_Color(3), Vector3(0, 0, 0), 0.0f, "outside the table");
}

TEST(CharViewArithmetic, MainCameraRotatesThenMovesAlongItsOwnAxes) {
  Matrix3x4 bone = Matrix3x4::Identity;
  bone.Set_Translation(Vector3(0, -10, 2));
  // About X by 90 degrees: the camera's own Z axis becomes world -Y, so the offset moves it along -Y.
  Matrix3x4 m = Main_Camera_Transform(bone, Vector3(90, 0, 0), Vector3(0, 0, 5));
  // The offset of 5 runs along the turned Z axis (0, -1, 0), so the bone's (0, -10, 2) becomes (0,
  // -15, 2). Had the offset been applied before the rotation, the camera would stand at (0, -10,
  // 7).
  Expect_Near(m.Get_Translation(), Vector3(0, -15, 2), 1e-4f, "position");
  Expect_Near(m.Get_Z_Vector(), Vector3(0, -1, 0), 1e-5f, "view axis");
  // The rotations compose in the order X, Y, Z about the camera's own axes.
  m = Main_Camera_Transform(Matrix3x4::Identity, Vector3(0, 90, 90), Vector3(1, 0, 0));
  // Two right angles make the order visible: Y then Z turns the X axis to (0, 1, 0), while Z then
  // Y would give (0, 0, -1). The X angle is 0 and needs no step here.
  Matrix3x4 want = Matrix3x4::Identity;
  want.Rotate_Y(3.14159265f / 2.0f);
  want.Rotate_Z(3.14159265f / 2.0f);
  Expect_Near(m.Get_X_Vector(), want.Get_X_Vector(), 1e-5f, "X axis");
  Expect_Near(m.Get_Translation(), want.Get_X_Vector(), 1e-5f, "offset along the turned X axis");
  // No angles, no offset: the bone itself.
  EXPECT_EQ(Main_Camera_Transform(bone, Vector3(0, 0, 0), Vector3(0, 0, 0)), bone);
}

// ---- the view ----

// The backdrop's box: one vertex material whose emissive colour shows the tint.
class TintedBox : public TestModel {
 public:
  // Info already exists when this body runs, because member initialisers come first. The local
  // reference to the material is released once Info has taken it over.
  TintedBox() : TestModel("box02") {
    auto* material = new VertexMaterialClass;
    Info->Add_Vertex_Material(material);
    material->Release_Ref();
  }
  ~TintedBox() override { Info->Release_Ref(); }
  // Hands out an added reference that the caller must release; the destructor gives up the box's
  // own one.
  MaterialInfoClass* Get_Material_Info() override {
    Info->Add_Ref();
    return Info;
  }
  MaterialInfoClass* Info = new MaterialInfoClass;
};

// Counts its living instances, so a test can see that a replaced screen was really destroyed and
// not just unhooked from the view.
struct TestScreen : InterfaceClass {
  explicit TestScreen(ViewClass* view) : InterfaceClass(view) { ++Alive; }
  ~TestScreen() override { --Alive; }
  static int Alive;
};
int TestScreen::Alive = 0;

int g_factory_calls = 0;
// Returns null for CHARACTER_SHARD_SELECT to exercise the case of a factory that has no screen for
// a mode. Refused calls are counted too.
InterfaceClass* Test_Factory(CharacterViewClass* view, int mode, const LayerClass&) {
  ++g_factory_calls;
  return mode == CHARACTER_SHARD_SELECT ? nullptr : new TestScreen(view);
}

int g_resets = 0;
void Count_Reset(void*) { ++g_resets; }

class CharViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Assets = std::make_unique<CharViewAssets>();
    Assets->Add_Stage("FE_STAGE");
    Assets->Add_Stage("FE01C");
    Assets->Add_Model("BACKDROP", [] {
      auto* backdrop = new StageModel;
      auto* box = new TintedBox;
      backdrop->Add_Sub_Object(box);
      // The backdrop holds the box from here on, so the creating reference is given up.
      box->Release_Ref();
      return backdrop;
    });
    View = new CharacterViewClass(nullptr, 14, Assets->Figures);
    // Drops whatever was reported during construction, so that a test finds the reports of its own
    // steps.
    Reports.Clear();
  }
  void TearDown() override {
    // The view goes first, while the figures it was built on and the hooks are still in place.
    delete View;
    Set_Character_Screen_Factory(nullptr);
    Set_Character_View_Task_Hooks(CharacterViewTaskHooks{});
    CharacterViewClass::Preset_Cursor() = 0;
    Assets.reset();
  }
  StandInFigures& Figures() { return Assets->Figures; }
  // The clock moves before the render, so the render sees ms as its time step: Frame(100) takes a
  // 30-per-second animation 3 frames on.
  void Frame(uint32_t ms = 20) {
    CharViewAssets::Frame(ms);
    View->Render(true);
  }
  // Gives null when the slot is empty or holds a model that is not a StageModel.
  StageModel* Stage(int type) { return dynamic_cast<StageModel*>(View->Peek_View_RObj(type)); }
  StandInFigure* Narrator() { return StandInFigures::As(View->Peek_Narrator()); }

  std::unique_ptr<CharViewAssets> Assets;
  CharacterViewClass* View = nullptr;
  ReportCapture Reports;
};

TEST_F(CharViewTest, BuildsThreeScenesWithTheirCamerasAndDepthRanges) {
  float a = 0, b = 0;
  // The main scene draws into depths 0.5 to 1 and the front scene into 0.25 to 0.5. The front
  // range lies wholly nearer, so front objects cover main ones whatever their distance from their
  // own camera.
  View->Peek_Main_Camera()->Get_Depth_Range(a, b);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  View->Peek_Front_Camera()->Get_Depth_Range(a, b);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  struct Clip {
    CameraClass* camera;
    float znear, zfar;
    const char* what;
  };
  for (const Clip& c : {Clip{View->Peek_Main_Camera(), 1.0f, 1000.0f, "main"},
                        Clip{View->Peek_Back_Camera(), 1.0f, 10000.0f, "backdrop"},
                        Clip{View->Peek_Front_Camera(), 1.0f, 1000.0f, "front"}}) {
    c.camera->Get_Clip_Planes(a, b);
    EXPECT_FLOAT_EQ(a, c.znear) << c.what;
    EXPECT_FLOAT_EQ(b, c.zfar) << c.what;
    Vector2 lo, hi;
    c.camera->Get_View_Plane(lo, hi);
    // The view plane is measured at distance 1, so its half width is the tangent of half the
    // 45-degree field, about 0.414. The half height follows from the aspect ratio and is not set
    // on its own.
    EXPECT_NEAR(hi.x, std::tan(22.5f * 3.14159265f / 180.0f), 1e-5f) << c.what;
    EXPECT_NEAR(hi.y, hi.x / c.camera->Get_Aspect_Ratio(), 1e-5f) << c.what;
  }
  Expect_Near(View->Peek_Back_Camera()->Get_Position(), Vector3(0, 0, 640), 0.0f, "backdrop camera");
  Expect_Near(View->Peek_Front_Camera()->Get_Position(), Vector3(0, 0, 640), 0.0f, "front camera");
  Expect_Near(View->Peek_Main_Scene()->Get_Ambient_Light(), Vector3(0, 0, 0), 0.0f, "main ambient");
  Expect_Near(View->Peek_Back_Scene()->Get_Ambient_Light(), Vector3(1, 1, 1), 0.0f, "backdrop ambient");
  Expect_Near(View->Peek_Front_Scene()->Get_Ambient_Light(), Vector3(0, 0, 0), 0.0f, "front ambient");
  Expect_Near(View->Get_Interface_Scene()->Get_Ambient_Light(), Vector3(1, 1, 1), 0.0f, "interface ambient");
  Expect_Near(View->Get_Backdrop_Color(), CharacterViewClass::Backdrop_Table_Color(0), 0.0f, "first backdrop");
  EXPECT_EQ(View->Get_Interface_Layer().Peek_Scene(), View->Get_Interface_Scene());
  EXPECT_EQ(View->Get_Main_Layer().Peek_Camera(), View->Peek_Main_Camera());
  EXPECT_EQ(View->Get_Mode(), 14);
  // Until the first Set_Mode the previous mode equals the current one, here the 14 given to the
  // constructor.
  EXPECT_EQ(View->Get_Previous_Mode(), 14);
}

TEST_F(CharViewTest, BuildsTheEighteenClassFiguresWithTheirBodyWeights) {
  // 3 races, 3 professions and 2 genders make 18 figures, and the constructor has made them before
  // the test takes a step. Peek_Class_Avatar with three indices reads this table, with one index
  // the figure on show for that gender.
  ASSERT_EQ(Figures().Made.size(), 18u);
  for (int race = 0; race < 3; ++race)
    for (int profession = 0; profession < 3; ++profession)
      for (int gender = 0; gender < 2; ++gender) {
        StandInFigure* f = StandInFigures::As(View->Peek_Class_Avatar(race, profession, gender));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Desc.race, race);
        EXPECT_EQ(f->Desc.profession, profession);
        EXPECT_EQ(f->Desc.gender, gender);
        EXPECT_FLOAT_EQ(f->Desc.body_weight[0], 0.5f);
        if (gender == 0) {
          for (int w : {2, 3, 4}) EXPECT_FLOAT_EQ(f->Desc.body_weight[w], 0.25f);
        } else {
          EXPECT_FLOAT_EQ(f->Desc.body_weight[1], 0.25f);
        }
      }
  // None is on show until a screen asks.
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr);
  EXPECT_EQ(View->Peek_Class_Avatar(1), nullptr);
}

TEST_F(CharViewTest, ModesBuildTheirScreensAndModesOutsideTheRangeAreIgnored) {
  Set_Character_Screen_Factory(&Test_Factory);
  g_factory_calls = 0;
  View->Set_Mode(CHARACTER_CLASS_SELECT);
  InterfaceClass* first = View->Peek_Interface();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Is_Active());
  EXPECT_EQ(TestScreen::Alive, 1);
  // The view's interfaces are its dialog box and the one screen.
  EXPECT_EQ(View->Get_Interfaces().size(), 2u);
  View->Set_Mode(CHARACTER_CREATION);
  EXPECT_NE(View->Peek_Interface(), first);
  EXPECT_EQ(TestScreen::Alive, 1) << "the old screen is released";
  EXPECT_EQ(View->Get_Previous_Mode(), CHARACTER_CLASS_SELECT);

  // -1 lies just below the range and 15 just above it, since 14 is still accepted further down. A
  // refused mode must leave both the current and the previous mode alone.
  for (int bad : {-1, 15, 99}) {
    // Cleared on each pass, so the report found below belongs to this value and not to the one
    // before.
    Reports.Clear();
    View->Set_Mode(bad);
    EXPECT_EQ(View->Get_Mode(), CHARACTER_CREATION) << bad;
    EXPECT_EQ(View->Get_Previous_Mode(), CHARACTER_CLASS_SELECT) << bad;
    EXPECT_TRUE(Reports.Has("mode < CHARACTER_POPUP_MESSAGE || mode >= CHARACTER_LASTVIEWMODE")) << bad;
  }
  // Modes of the range without a screen of this view build none and keep the screen on show.
  const int calls = g_factory_calls;
  InterfaceClass* shown = View->Peek_Interface();
  for (int mode = 7; mode <= 14; ++mode) {
    View->Set_Mode(mode);
    EXPECT_EQ(View->Get_Mode(), mode);
    EXPECT_EQ(View->Peek_Interface(), shown);
  }
  EXPECT_EQ(g_factory_calls, calls);
  // A factory without a screen for a mode: nothing changes but the mode.
  View->Set_Mode(CHARACTER_SHARD_SELECT);
  EXPECT_EQ(View->Peek_Interface(), shown);
  View->Remove_Interface();
  EXPECT_EQ(TestScreen::Alive, 0);
  // Rendering has to work with no screen at all.
  Frame();
}

TEST_F(CharViewTest, NarratorIsShownOnTheFourthRenderedFrameWalkingOn) {
  View->Create_Narrator();
  EXPECT_EQ(View->Peek_Narrator(), nullptr) << "no stage, no narrator";
  View->Set_View_RObj(4, "FE_STAGE");
  View->Create_Narrator();
  StandInFigure* n = Narrator();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Desc.avatar_type, AVATAR_TYPE_NARRATOR);
  EXPECT_EQ(Stage(4)->Get_Num_Sub_Objects_On_Bone(Stage(4)->Get_Bone_Index("NARRATOR")), 1);
  EXPECT_EQ(n->UpdateLevel, 1);
  ASSERT_EQ(n->Said.size(), 1u);
  EXPECT_EQ(n->Said[0], "/walk_on i r");
  // Three frames pass with the figure hidden although its walk has been ordered, and the fourth
  // reveals it. Is_Narrator_Off follows what is visible, not what was ordered.
  for (int frame = 1; frame <= 3; ++frame) {
    Frame();
    EXPECT_TRUE(n->Is_Hidden()) << frame;
    EXPECT_TRUE(View->Is_Narrator_Off()) << frame;
  }
  Frame();
  EXPECT_FALSE(n->Is_Hidden());
  EXPECT_FALSE(View->Is_Narrator_Off());
  // Four updates in four frames: the figure is updated while it is still hidden.
  EXPECT_EQ(n->Updates, 4);
  View->Create_Narrator();
  EXPECT_EQ(Narrator(), n) << "one narrator";
}

TEST_F(CharViewTest, NarratorWalksOffOnceAndHidesWhenItsWalkIsOver) {
  View->Set_View_RObj(4, "FE_STAGE");
  View->Create_Narrator();
  // Four frames take the narrator past its hidden start, because a walk asked for while one is
  // pending is dropped.
  for (int i = 0; i < 4; ++i) Frame();
  StandInFigure* n = Narrator();
  ASSERT_FALSE(View->Is_Narrator_Off());
  View->Narrator_Walk(false);  // already on
  // Said still holds just the first order, so asking for the state the narrator is already in says
  // nothing new.
  EXPECT_EQ(n->Said.size(), 1u);
  View->Narrator_Walk(true);
  View->Narrator_Walk(true);   // pending: nothing
  View->Narrator_Walk(false);  // pending: nothing
  ASSERT_EQ(n->Said.size(), 2u);
  EXPECT_EQ(n->Said[1], "/walk_off i");
  Frame();
  EXPECT_FALSE(n->Is_Hidden()) << "still walking off";
  n->Idle = true;
  Frame();
  EXPECT_TRUE(n->Is_Hidden());
  EXPECT_TRUE(View->Is_Narrator_Off());
  // And back on: shown on the fourth frame again.
  View->Narrator_Walk(false);
  EXPECT_EQ(n->Said.back(), "/walk_on i r");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(n->Is_Hidden());
  Frame();
  EXPECT_FALSE(n->Is_Hidden());
  View->Remove_Narrator();
  EXPECT_EQ(View->Peek_Narrator(), nullptr);
  EXPECT_EQ(Stage(4)->Get_Num_Sub_Objects_On_Bone(Stage(4)->Get_Bone_Index("NARRATOR")), 0);
  // A frame after the removal shows that the view does not need a narrator to render.
  Frame();
}

TEST_F(CharViewTest, NarratorLinesPlayInOrderAndUnplayableOnesNeverStall) {
  View->Queue_Narrator_Line("fe_intro_01.wav");
  View->Queue_Narrator_Line("");
  View->Queue_Narrator_Line("missing.wav");
  ASSERT_EQ(View->Get_Narrator_Lines().size(), 3u);
  EXPECT_EQ(View->Get_Narrator_Lines().front(), "fe_intro_01.wav");
  // Without sound nothing plays: one line leaves the queue each frame.
  for (size_t left = 2; left + 1 > 0; --left) {
    Frame();
    EXPECT_EQ(View->Get_Narrator_Lines().size(), left);
    if (left == 0) break;
  }
  View->Queue_Narrator_Line("a.wav");
  // A null name must be accepted without harm. Whether it joins the queue is not checked, because
  // the queue is cleared next.
  View->Queue_Narrator_Line(nullptr);
  View->Clear_Narrator_Queue();
  EXPECT_TRUE(View->Get_Narrator_Lines().empty());
}

TEST_F(CharViewTest, ClassFiguresShownTwiceAreTheSameFiguresWithAFreshTeleport) {
  View->Show_Class_Avatars(1, 2);
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr) << "no stage";
  View->Set_View_RObj(4, "FE_STAGE");
  for (int round = 1; round <= 2; ++round) {
    View->Show_Class_Avatars(1, 2);
    for (int gender = 0; gender < 2; ++gender) {
      StandInFigure* f = StandInFigures::As(View->Peek_Class_Avatar(gender));
      // The figure on show is the one from the class table, so showing the pair again creates
      // nothing.
      ASSERT_EQ(f, View->Peek_Class_Avatar(1, 2, gender));
      EXPECT_EQ(f->Teleports, round);
      EXPECT_EQ(f->TeleportEffect, 4);
      // Showing again ends the earlier teleport before starting a new one: no ends in the first
      // round, one in the second. The removal further down ends the last one and makes it 2.
      EXPECT_EQ(f->TeleportEnds, round - 1);
      EXPECT_FALSE(f->StandStill);
      EXPECT_TRUE(f->NewAnimPending);
      EXPECT_TRUE(f->NeverBored);
    }
    // Still one object on the bone after the second round, so the figure is not hung there twice.
    EXPECT_EQ(Stage(4)->Get_Num_Sub_Objects_On_Bone(Stage(4)->Get_Bone_Index("male")), 1);
    EXPECT_EQ(Stage(4)->Get_Num_Sub_Objects_On_Bone(Stage(4)->Get_Bone_Index("female")), 1);
  }
  Frame();
  EXPECT_EQ(StandInFigures::As(View->Peek_Class_Avatar(0))->Updates, 1);
  View->Remove_Class_Avatars();
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr);
  // The figure is read from the class table here, because its place on show is already empty. It
  // outlives its removal from the stage.
  EXPECT_EQ(StandInFigures::As(View->Peek_Class_Avatar(1, 2, 1))->TeleportEnds, 2);
  EXPECT_EQ(Stage(4)->Get_Num_Sub_Objects_On_Bone(Stage(4)->Get_Bone_Index("male")), 0);
}

TEST_F(CharViewTest, PlayerAndPresetFigures) {
  AvatarDescClass desc(2, 1, 1);
  // A hair number set by hand marks this description, so that the checks can tell whether it was
  // used as given or replaced by defaults.
  desc.hair_num = 3;
  View->Create_Player_Avatar(desc, false);
  StandInFigure* p = StandInFigures::As(View->Peek_Player_Avatar());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Desc.hair_num, 3);
  EXPECT_TRUE(Figures().KeepMorphSources.back());
  EXPECT_EQ(p->UpdateLevel, 1);
  EXPECT_TRUE(p->NeverBored);
  // A second call with another description changes nothing while a player figure exists; it has to
  // be removed first.
  View->Create_Player_Avatar(AvatarDescClass(), false);
  EXPECT_EQ(View->Peek_Player_Avatar(), p) << "one player figure";
  View->Remove_Player_Avatar();
  // With true the parts come from the defaults: the 3 set above gives way to the hair number of a
  // fresh AvatarDescClass(2, 1, 1), while gender 1 is kept.
  View->Create_Player_Avatar(desc, true);
  EXPECT_EQ(StandInFigures::As(View->Peek_Player_Avatar())->Desc.hair_num, AvatarDescClass(2, 1, 1).hair_num);
  EXPECT_EQ(StandInFigures::As(View->Peek_Player_Avatar())->Desc.gender, 1);

  // The eighteenth preset is the first one again.
  CharacterViewClass::Preset_Cursor() = 0;
  for (int i = 1; i <= CharacterViewClass::PRESET_COUNT; ++i) View->Create_Preset_Avatar();
  // The cursor rests at PRESET_COUNT after the last preset. The wrap happens in the next call,
  // which uses the first preset and leaves the cursor at 1.
  EXPECT_EQ(CharacterViewClass::Preset_Cursor(), CharacterViewClass::PRESET_COUNT);
  View->Create_Preset_Avatar();
  EXPECT_EQ(CharacterViewClass::Preset_Cursor(), 1);
  EXPECT_EQ(StandInFigures::As(View->Peek_Player_Avatar())->Desc.avatar_type, AVATAR_TYPE_NAMED);
  EXPECT_STREQ(CharacterViewClass::Preset_Names()[CharacterViewClass::PRESET_COUNT], "");
}

TEST_F(CharViewTest, MissingAssetsAreReportedAndTheViewKeepsRunning) {
  View->Set_View_RObj(1, "NO_SUCH_MODEL");
  EXPECT_EQ(View->Peek_View_RObj(1), nullptr);
  EXPECT_TRUE(Reports.Has("ViewRObjs[type]"));
  EXPECT_FALSE(View->Set_Scene_Anim(1, "NO.SUCH-1"));
  View->Play_Scene_Anim(1);
  // A negative frame is the stopped state, so Play must not start an animation that was never
  // found.
  EXPECT_LT(View->Peek_Scene_Anim(1)->Frame, 0.0f) << "stays stopped";
  View->Set_View_RObj(7, "FE_STAGE");
  View->Set_View_RObj(4, "FE_STAGE");
  // From here on the figure services hand out nothing, as if no figure could be built.
  Figures().Refuse = true;
  Reports.Clear();
  View->Create_Narrator();
  EXPECT_TRUE(Reports.Has("NarratorRObj"));
  View->Create_Player_Avatar(AvatarDescClass(), false);
  EXPECT_TRUE(Reports.Has("AvatarRObj"));
  // With no narrator there is nobody to walk, and neither this call nor the frames after it may
  // depend on one.
  View->Narrator_Walk(true);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(View->Peek_Narrator(), nullptr);
  EXPECT_FALSE(View->Is_Scene_Anim_Done(1));
  EXPECT_FALSE(View->Is_Scene_Anim_Done(9));
}

TEST_F(CharViewTest, WithoutFiguresTheClassTableIsEmptyAndShowingIsSkipped) {
  // The fixture's view has already filled its class table, which happens in the constructor, so a
  // new view is needed after Refuse is set.
  delete View;
  Figures().Refuse = true;
  View = new CharacterViewClass(nullptr, 3, Assets->Figures);
  View->Set_View_RObj(4, "FE_STAGE");
  View->Show_Class_Avatars(0, 0);
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr);
  Frame();
}

TEST_F(CharViewTest, SceneAnimationsPlayForwardsBackwardsAndHeld) {
  Assets->Add_Anim("FE01C.FE01C-1", 10, 30.0f);
  View->Set_View_RObj(1, "FE01C");
  ASSERT_TRUE(View->Set_Scene_Anim(1, "FE01C.FE01C-1"));
  Frame();
  EXPECT_TRUE(Stage(1)->LastAnims.empty()) << "set but not playing";
  View->Play_Scene_Anim(1);
  Frame(100);
  ASSERT_EQ(Stage(1)->LastFrames.size(), 1u);
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 1.0f);
  Frame(100);
  // 1 + 30 x 0.1 = 4. The 1000 ms frame below would reach 34 and is clamped to 9, the last of 10
  // frames.
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 4.0f);
  EXPECT_FALSE(View->Is_Scene_Anim_Done(1));
  Frame(1000);
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 9.0f);
  EXPECT_TRUE(View->Is_Scene_Anim_Done(1));
  EXPECT_FALSE(View->Is_Scene_Anim_Done(1)) << "the done flag is taken once";

  View->Play_Scene_Anim_Reverse(1);
  Frame(100);
  // Backwards, the same steps are counted from the end: step position 1 shows 9 - 1 = 8, and
  // position 4 shows 9 - 4 = 5.
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 8.0f);
  Frame(100);
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 5.0f);

  View->Hold_Scene_Anim(1);
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], 0.0f);
  // A marker value: had the view set a frame during the next render, it would have overwritten the
  // -5.
  Stage(1)->LastFrames[0] = -5.0f;
  Frame(100);
  EXPECT_FLOAT_EQ(Stage(1)->LastFrames[0], -5.0f) << "a held animation plays by itself";

  // Setting a name that is missing keeps the animation but stops it.
  View->Play_Scene_Anim(1);
  EXPECT_FALSE(View->Set_Scene_Anim(1, "FE01C.missing"));
  EXPECT_NE(View->Peek_Scene_Anim(1)->Anim, nullptr);
  EXPECT_LT(View->Peek_Scene_Anim(1)->Frame, 0.0f);

  // One frame (or none) is done at once instead of waiting for ever.
  Assets->Add_Anim("FE01C.FE01C-2", 1, 30.0f);
  ASSERT_TRUE(View->Set_Scene_Anim(1, "FE01C.FE01C-2"));
  View->Play_Scene_Anim(1);
  Frame();
  EXPECT_TRUE(View->Is_Scene_Anim_Done(1));
  Frame();
  EXPECT_FALSE(View->Is_Scene_Anim_Done(1));
  View->Remove_View_RObj(1);
  EXPECT_EQ(View->Peek_Scene_Anim(1)->Anim, nullptr) << "removing the object releases its animation";
}

TEST_F(CharViewTest, MainCameraFollowsTheCameraBoneAndKeepsItsPlaceWithoutIt) {
  View->Set_View_RObj(1, "FE_STAGE");
  // The arguments are offset, rotation in degrees and field of view. The 60 degrees give a half
  // angle of 30 for the view plane.
  View->Set_Camera_Offsets(Vector3(0, 0, 5), Vector3(90, 0, 0), 60.0f);
  Vector2 lo, hi;
  View->Peek_Main_Camera()->Get_View_Plane(lo, hi);
  EXPECT_NEAR(hi.x, std::tan(30.0f * 3.14159265f / 180.0f), 1e-5f);
  Frame();
  // Copied by value, since the comparison at the end needs the old placement after more rendering.
  const Matrix3x4 placed = View->Peek_Main_Camera()->Get_Transform();
  Expect_Near(placed.Get_Translation(), Vector3(0, -15, 2), 1e-4f, "from the bone");
  View->Remove_View_RObj(1);
  // Zero offsets would move the camera if they were applied without a bone, so an unchanged
  // transform shows that placement is skipped altogether.
  View->Set_Camera_Offsets(Vector3(0, 0, 0), Vector3(0, 0, 0), 45.0f);
  Frame();
  EXPECT_EQ(View->Peek_Main_Camera()->Get_Transform(), placed);
}

TEST_F(CharViewTest, BackdropTintsGraduallyOnlyWithItsObject) {
  View->Set_Backdrop_Color(2, false);
  // These 14 frames must not count towards the blend: it begins when a backdrop object is there,
  // so the expected value below covers just the 14 frames after that.
  for (int i = 0; i < 14; ++i) Frame();
  Expect_Near(View->Get_Backdrop_Color(), CharacterViewClass::Backdrop_Table_Color(0), 0.0f, "no backdrop object");
  View->Set_View_RObj(3, "BACKDROP");
  View->Set_View_RObj(4, "FE_STAGE");
  for (int i = 0; i < 14; ++i) Frame();
  const Vector3 from = CharacterViewClass::Backdrop_Table_Color(0), to = CharacterViewClass::Backdrop_Table_Color(2);
  const Vector3 want = from + (to - from) * (1.0f - std::pow(0.95f, 14.0f));
  Expect_Near(View->Get_Backdrop_Color(), want, 1e-4f, "after 14 frames");
  RenderObjClass* box = View->Peek_View_RObj(3)->Get_Sub_Object_By_Name("box02");
  ASSERT_NE(box, nullptr);
  MaterialInfoClass* info = box->Get_Material_Info();
  Expect_Near(info->Peek_Vertex_Material(0)->Get_Emissive(), want, 1e-4f, "the box shows it");
  // Both getters handed out a reference, so the material info and the box are released here.
  info->Release_Ref();
  box->Release_Ref();
  // The second front light takes the colour, each part below one half raised half-way to it.
  Vector3 diffuse;
  View->Peek_Front_Light(1)->Get_Diffuse(&diffuse);
  // A part of 0.2 becomes (0.2 + 0.5) / 2 = 0.35, while 0.7 stays as it is. Dark backdrops
  // therefore still leave some light on the front figures.
  auto raise = [](float c) { return c < 0.5f ? (c + 0.5f) / 2.0f : c; };
  Expect_Near(diffuse, Vector3(raise(want.x), raise(want.y), raise(want.z)), 1e-4f, "front light");
  View->Set_Backdrop_Color(1, true);
  Expect_Near(View->Get_Backdrop_Color(), CharacterViewClass::Backdrop_Table_Color(1), 0.0f, "immediate");
  View->Set_Backdrop_Color(5, true);
  Expect_Near(View->Get_Backdrop_Color(), CharacterViewClass::Backdrop_Table_Color(1), 0.0f, "bad index ignored");
}

TEST_F(CharViewTest, PlatformTurnsAndFrontLightsGoWithTheirObject) {
  View->Set_View_RObj(4, "FE_STAGE");
  ASSERT_NE(View->Peek_Front_Light(0), nullptr);
  ASSERT_NE(View->Peek_Front_Light(1), nullptr);
  EXPECT_EQ(View->Peek_Front_Light(0)->Peek_Scene(), View->Peek_Front_Scene());
  float intensity = View->Peek_Front_Light(0)->Get_Intensity();
  EXPECT_FLOAT_EQ(intensity, 1.0f);
  const float start = View->Get_Platform_Angle();
  for (int i = 0; i < 10; ++i) Frame(100);
  // Ten frames of 100 ms make one second, so the platform turns by 0.2 radians a second. The
  // difference is checked, not the angle, so the starting angle does not matter.
  EXPECT_NEAR(View->Get_Platform_Angle() - start, 0.2f, 1e-5f);
  const Matrix3x4& bone = Stage(4)->Get_Bone_Transform("platform");
  EXPECT_NEAR(bone.Get_Z_Rotation(), View->Get_Platform_Angle(), 1e-4f);
  // The lookup returns a reference, which is released after both visibility checks.
  RenderObjClass* platform = Stage(4)->Get_Sub_Object_By_Name("platform");
  ASSERT_NE(platform, nullptr);
  View->Show_Platform(false);
  EXPECT_TRUE(platform->Is_Hidden());
  View->Show_Platform(true);
  EXPECT_FALSE(platform->Is_Hidden());
  platform->Release_Ref();

  View->Remove_View_RObj(4);
  // The front lights exist with the object in slot 4 and go when it is removed.
  EXPECT_EQ(View->Peek_Front_Light(0), nullptr);
  EXPECT_EQ(View->Peek_Front_Light(1), nullptr);

  View->Set_Main_Lights(1);
  ASSERT_NE(View->Peek_Main_Light(0), nullptr);
  EXPECT_FLOAT_EQ(View->Peek_Main_Light(0)->Get_Intensity(), 1.0f);
  Vector3 d0 = View->Peek_Main_Light(0)->Get_Transform().Get_Z_Vector();
  Vector3 d1 = View->Peek_Main_Light(1)->Get_Transform().Get_Z_Vector();
  // Two directions that cancel out point exactly opposite ways, whichever way the first one faces.
  Expect_Near(d0 + d1, Vector3(0, 0, 0), 1e-5f, "opposite directions");
  View->Set_Main_Lights(0);
  EXPECT_FLOAT_EQ(View->Peek_Main_Light(0)->Get_Intensity(), 3.0f);
  EXPECT_EQ(View->Peek_Main_Light(0)->Peek_Scene(), View->Peek_Main_Scene());
}

TEST_F(CharViewTest, ReplacingTheStageTakesItsFiguresOffIt) {
  View->Set_View_RObj(4, "FE_STAGE");
  View->Create_Narrator();
  View->Show_Class_Avatars(2, 0);
  RenderObjClass* narrator = View->Peek_Narrator();
  View->Set_View_RObj(4, "FE01C");
  // The figures are taken off the old stage but stay alive, and they are not hung on the new one
  // by themselves. A container left pointing at the old model would refer to an object the view
  // has let go.
  EXPECT_EQ(narrator->Get_Container(), nullptr);
  EXPECT_EQ(View->Peek_Class_Avatar(0)->Get_Container(), nullptr);
  // Rendering must cope with figures that currently stand on no stage.
  for (int i = 0; i < 5; ++i) Frame();
  View->Remove_Narrator();
  View->Remove_Class_Avatars();
  View->Create_Narrator();
  // A narrator created after the removal lands on the stage now in slot 4, not on the one it first
  // had.
  EXPECT_EQ(View->Peek_Narrator()->Get_Container(), View->Peek_View_RObj(4));
}

TEST_F(CharViewTest, ViewObjectsFlaggedForRemovalGoAtTheNextScreen) {
  View->Set_View_RObj(1, "FE_STAGE");
  View->Set_View_RObj(3, "BACKDROP");
  View->Set_View_RObj(2, "FE_STAGE");
  // Three objects were set, yet avatar loading was switched on once and off once. The two must
  // balance, or the mode would stay on for later loads.
  EXPECT_EQ(Figures().AvatarLoadsOn, 1);
  EXPECT_EQ(Figures().AvatarLoadsOff, 1);
  EXPECT_EQ(View->Peek_View_RObj(1)->Peek_Scene(), View->Peek_Main_Scene());
  EXPECT_EQ(View->Peek_View_RObj(2)->Peek_Scene(), View->Peek_Main_Scene());
  EXPECT_EQ(View->Peek_View_RObj(3)->Peek_Scene(), View->Peek_Back_Scene());
  View->Flag_View_RObj_Removal(1);
  View->Flag_View_RObj_Removal(3);
  View->Remove_All_View_RObjs();
  EXPECT_EQ(View->Peek_View_RObj(1), nullptr);
  // Slot 2 was not flagged and survives, so despite its name the call removes just the flagged
  // objects.
  EXPECT_NE(View->Peek_View_RObj(2), nullptr);
  EXPECT_EQ(View->Peek_View_RObj(3), nullptr);
  View->Set_View_RObj(0, "BACKDROP");
  EXPECT_EQ(View->Peek_View_RObj(0)->Peek_Scene(), View->Get_Interface_Scene());
}

TEST_F(CharViewTest, PerGenderStoresTakeAtMostTenPositions) {
  // Eleven entries are one more than the store takes.
  PalettePosition in[11];
  for (int i = 0; i < 11; ++i) in[i] = {0.1f * float(i), 0.05f};
  View->Set_Palette_Positions(in, 11, 1);
  EXPECT_TRUE(Reports.Has("size > MAX_OFFSET"));
  PalettePosition out[10];
  View->Get_Palette_Positions(out, 10, 1);
  // An oversized set is refused as a whole and not cut down to ten, so the entries still hold the
  // default of 0.5.
  for (const PalettePosition& p : out) EXPECT_FLOAT_EQ(p.U, 0.5f) << "nothing stored";
  View->Set_Palette_Positions(in, 3, 1);
  View->Get_Palette_Positions(out, 10, 1);
  // Entry 2 was given 0.1 x 2 = 0.2. Three entries were stored, so entry 3 still holds the
  // default.
  EXPECT_FLOAT_EQ(out[2].U, 0.2f);
  EXPECT_FLOAT_EQ(out[3].U, 0.5f);
  View->Get_Palette_Positions(out, 10, 0);
  EXPECT_FLOAT_EQ(out[2].U, 0.5f) << "the other gender keeps its own";
  View->Set_Tattoo_Position({0.2f, 0.3f, 2.0f}, 0);
  EXPECT_FLOAT_EQ(View->Get_Tattoo_Position(0).Scale, 2.0f);
  EXPECT_FLOAT_EQ(View->Get_Tattoo_Position(1).Scale, 1.0f);
  View->Set_Pull_Position({0.7f, 0.1f}, 1);
  EXPECT_FLOAT_EQ(View->Get_Pull_Position(1).U, 0.7f);
  EXPECT_FLOAT_EQ(View->Get_Pull_Position(0).U, 0.5f);
}

TEST_F(CharViewTest, WithoutADialogBoxTheQuitQuestionCountsAsNo) {
  Set_Character_View_Task_Hooks({&Count_Reset, nullptr});
  g_resets = 0;
  View->Shutdown();  // the dialog box goes with the view's shut-down
  ASSERT_EQ(View->Get_Dialog_Box(), nullptr);
  View->Ask_Quit();
  EXPECT_FALSE(View->Is_Quit_Box_Open());
  EXPECT_FALSE(View->Update_Quit_Box());
  // Asking without a box must not end the front end either: the reset hook stays uncalled.
  EXPECT_EQ(g_resets, 0);
}

TEST_F(CharViewTest, ShutdownReleasesEverythingAndCanBeRepeated) {
  View->Set_View_RObj(4, "FE_STAGE");
  View->Create_Narrator();
  View->Show_Class_Avatars(0, 1);
  View->Create_Player_Avatar(AvatarDescClass(), false);
  View->Queue_Narrator_Line("x.wav");
  View->Shutdown();
  EXPECT_EQ(View->Peek_Narrator(), nullptr);
  EXPECT_EQ(View->Peek_Player_Avatar(), nullptr);
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr);
  EXPECT_EQ(View->Peek_Class_Avatar(2, 2, 1), nullptr);
  EXPECT_EQ(View->Peek_View_RObj(4), nullptr);
  EXPECT_TRUE(View->Get_Narrator_Lines().empty());
  EXPECT_EQ(View->Peek_Env_Maps(), nullptr);
  View->Render(true);  // does nothing after shut-down
  // The second call finds everything released already, and TearDown then deletes a view that has
  // been shut down.
  View->Shutdown();
}

TEST(ClientView, TakesTheClientOfItsTaskAndForgetsItAtShutdown) {
  // Static, so that the lambdas below can use them without capturing anything.
  static int client = 7, object = 9;
  ClientViewHooks hooks;
  hooks.Get_Client = [](void* task) -> void* { return task != nullptr ? &client : nullptr; };
  hooks.Get_Game_Object = [](void*) -> void* { return &object; };
  Set_Client_View_Hooks(hooks);
  int task = 0;
  {
    ClientViewClass view(&task);
    EXPECT_EQ(view.Get_Client(), &client);
    EXPECT_EQ(view.Get_Game_Object(), &object);
    view.Init();
    view.Shutdown();
    EXPECT_EQ(view.Get_Client(), nullptr);
    EXPECT_EQ(view.Get_Game_Object(), nullptr);
  }
  ClientViewClass orphan(nullptr);
  // The object hook returns an object whatever it is given, so null here shows that a view without
  // a task does not take the hook's answer.
  EXPECT_EQ(orphan.Get_Game_Object(), nullptr);
  // The hooks are global, so the defaults are put back for the tests that follow.
  Set_Client_View_Hooks(ClientViewHooks{});
}

}  // namespace

// Each rendered view starts the level-of-detail optimizer afresh: what a previous view registered is
// let go at the start of the next one.
TEST_F(CharViewTest, RenderStartsTheDetailOptimizerAfresh) {
  // A first frame brings the optimizer into the state that one view's render leaves behind.
  Frame();
  NullRenderObjClass* leftover = new NullRenderObjClass;
  PredictiveLODOptimizerClass::Add_Object(leftover);
  PredictiveLODOptimizerClass::Add_Cost(500.0f);
  // One reference belongs to this test and one to the optimizer. The next render drops the
  // optimizer's, which leaves 1.
  EXPECT_EQ(leftover->Num_Refs(), 2);
  Frame();
  EXPECT_EQ(leftover->Num_Refs(), 1);
  // Had the cost been carried over, the total would still include the 500 added above.
  EXPECT_LT(PredictiveLODOptimizerClass::Get_Total_Cost(), 500.0f);
  leftover->Release_Ref();
}
