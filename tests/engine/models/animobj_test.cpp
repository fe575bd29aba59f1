// Composite and animated hierarchy objects: play modes on the engine clock, poses, bones, control,
// bounds, casts and frame sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "anim_fixtures.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/models/animobj.h"
#include "engine/models/animsound.h"
#include "engine/models/hcombo.h"
#include "tests/support/report_capture.h"

namespace {

using namespace animtest;

// A part with its own bounds that counts the casts it is asked.
class Part : public RenderObjClass {
 public:
  // The box is a cube with half-size radius, so sphere and box agree until a test changes one of
  // them.
  Part(const Vector3& center, float radius) : Sphere(center, radius), Box(center, {radius, radius, radius}) {}
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Sphere(SphereClass& s) const override { s = Sphere; }
  void Get_Local_Bounding_Box(AlignedBoxClass& b) const override { b = Box; }
  // The ray is not looked at: Hit is the whole answer, and Casts tells whether the part was asked
  // at all.
  bool Cast_Ray(RayCastTestClass&) override {
    ++Casts;
    return Hit;
  }
  int Get_Num_Polys() const override { return 12; }
  SphereClass Sphere;
  AlignedBoxClass Box;
  int Casts = 0;
  bool Hit = false;
};

// Makes the hierarchy class concrete, with a plain list of sub-objects. Parts owns one reference
// to each entry and the destructor gives it back, so a test that clears the list must release the
// parts itself.
class Model : public AnimatedHierarchyClass {
 public:
  explicit Model(const char* tree) : AnimatedHierarchyClass(tree) {}
  ~Model() override {
    for (RenderObjClass* p : Parts) p->Release_Ref();
  }
  RenderObjClass* Clone() const override { return nullptr; }
  int Get_Num_Sub_Objects() const override { return int(Parts.size()); }
  // Each call adds a reference that the caller has to release. The index is not checked.
  RenderObjClass* Get_Sub_Object(int i) const override {
    Parts[size_t(i)]->Add_Ref();
    return Parts[size_t(i)];
  }
  std::vector<RenderObjClass*> Parts;
};

// Only 3D sounds record a position, so At can be shorter than Played, and the indexes of the two
// match only up to the first 2D sound.
class SoundLog : public AnimSoundPlayerClass {
 public:
  void Play_3D_Sound(const char* name, const Matrix3x4* t) override {
    Played.push_back(name);
    At.push_back(t->Get_Translation());
  }
  void Play_2D_Sound(const char* name) override { Played.push_back(std::string("2D ") + name); }
  std::vector<std::string> Played;
  std::vector<Vector3> At;
};

// "Skel.Long": 31 frames at 10 per second; Arm at x = frame / 10.
class AnimatedModel : public AnimAssets {
 protected:
  void SetUp() override {
    AnimAssets::SetUp();
    Load([](ChunkWriterClass& w) {
      std::vector<float> x;
      for (int k = 0; k < 31; ++k) x.push_back(float(k) / 10);
      Write_Raw(w, Raw_Header(0x30000, "Long", "Skel", 31, 10), {{0x202, Raw_Channel(0, 30, 1, 0, 1, x)}});
      // Other holds the arm at z = 4 in both of its frames, while Long moves it along x. A blend
      // of the two therefore shows each one's share on an axis of its own.
      Write_Raw(w, Raw_Header(0x30000, "Other", "Skel", 2, 10), {{0x202, Raw_Channel(0, 1, 1, 2, 1, {4, 4})}});
    });
    Long = Anim("Skel.Long");
    Other = Anim("Skel.Other");
    ASSERT_NE(Long, nullptr);
    // Animations take their start time from the engine clock, so the tests count from 1000: at
    // 2500, 1.5 seconds have passed, which is 15 frames.
    QF3D::Sync(1000);
  }
  void TearDown() override {
    AnimatedSoundManagerClass::Shutdown();
    // The library pointer may lead to a log on a finished test's stack, so it is cleared before
    // another test can play a sound through it.
    AnimatedSoundManagerClass::Set_Sound_Library(nullptr);
    AnimAssets::TearDown();
  }
  void Render_At(Model& m, uint32_t ms) {
    // The clock has to be set first, because rendering reads it to work out the frame.
    QF3D::Sync(ms);
    RenderContextClass context(Camera);
    m.Render(context);
  }
  HAnimClass* Long = nullptr;
  HAnimClass* Other = nullptr;
  CameraClass Camera;
};

TEST_F(AnimatedModel, LoopOnceAndManualFollowTheClock) {
  Model m("Skel");
  // This model keeps its start time of 1000 while the cases below run on models of their own. It
  // is used again at 7100.
  m.Set_Animation(Long, 0.0f, AnimatedHierarchyClass::PLAY_LOOP);
  struct Case {
    uint32_t ms;
    float frame;
  };
  // 32 continues at 2 (the wrap takes off 30); 61 restarts at 0.
  for (const Case& c : {Case{1000 + 1500, 15}, Case{1000 + 3200, 2}}) {
    Model fresh("Skel");
    fresh.Set_Animation(Long, 0.0f, AnimatedHierarchyClass::PLAY_LOOP);
    QF3D::Sync(c.ms);
    EXPECT_FLOAT_EQ(fresh.Compute_Current_Frame(), c.frame) << c.ms;
    // The next model takes its start time when its animation is set, so the clock must be back at
    // 1000 before the next case.
    QF3D::Sync(1000);
  }
  // 6100 ms make frame 61. Taking off 30 once leaves 31, still past the end, so the loop starts
  // over at 0 instead of wrapping again.
  QF3D::Sync(1000 + 6100);
  EXPECT_EQ(m.Compute_Current_Frame(), 0.0f);
  Render_At(m, 1000 + 6100);
  EXPECT_FALSE(m.Is_Animation_Complete());

  Model once("Skel");
  QF3D::Sync(1000);
  once.Set_Animation(Long, 20.0f, AnimatedHierarchyClass::PLAY_ONCE);
  // Half a second adds 5 frames to the start at 20. At 3000 the sum would be 40, which is held at
  // the last frame, 30, and marks the animation complete.
  Render_At(once, 1500);
  EXPECT_FLOAT_EQ(once.Get_Frame(), 25.0f);
  EXPECT_FALSE(once.Is_Animation_Complete());
  Render_At(once, 3000);
  EXPECT_EQ(once.Get_Frame(), 30.0f);
  EXPECT_TRUE(once.Is_Animation_Complete());

  Model manual("Skel");
  manual.Set_Animation(Long, 7.0f, AnimatedHierarchyClass::PLAY_MANUAL);
  Render_At(manual, 9000);
  EXPECT_EQ(manual.Get_Frame(), 7.0f);
  // Setting the same animation again moves the frame by hand: the 7 it stood at becomes the
  // previous frame, and the arm goes to x = 0.9.
  manual.Set_Animation(Long, 9.0f, AnimatedHierarchyClass::PLAY_MANUAL);
  EXPECT_EQ(manual.Get_Frame(), 9.0f);
  EXPECT_EQ(manual.Get_Prev_Frame(), 7.0f);
  Expect_Near(manual.Get_Bone_Transform("Arm"), Bind(1) * M::T(0.9, 0, 0), 1e-5, "manual arm");
}

TEST_F(AnimatedModel, FramesFollowTheClockAcrossItsWrap) {
  Model m("Skel");
  // The clock stands 256 ms before its 32-bit wrap, and the render comes 256 ms after it. Unsigned
  // subtraction still gives 512 ms, or 5.12 frames.
  QF3D::Sync(0xFFFFFF00u);
  m.Set_Animation(Long, 1.0f, AnimatedHierarchyClass::PLAY_LOOP);
  Render_At(m, 0x100u);  // 512 ms later
  EXPECT_FLOAT_EQ(m.Get_Frame(), 1.0f + 5.12f);
  // Frame 6.12 lies between two keys, so the arm's x is interpolated from 0.6 and 0.7 to 0.612.
  Expect_Near(m.Get_Bone_Transform(1), Bind(1) * M::T(0.612, 0, 0), 1e-5, "arm");
  // Special passes advance and pose too, shown or not.
  m.Set_Hidden(true);
  QF3D::Sync(0x100u + 1000);
  SpecialRenderContextClass special(Camera, 1);
  m.Render_Special_Pass(special);
  EXPECT_FLOAT_EQ(m.Get_Frame(), 16.12f);
  EXPECT_TRUE(m.Is_Pose_Current());
}

TEST_F(AnimatedModel, RenderingTwiceInOneTickAdvancesOnce) {
  Model m("Skel");
  m.Set_Animation(Long, 0.0f, AnimatedHierarchyClass::PLAY_LOOP);
  Render_At(m, 1200);
  EXPECT_FLOAT_EQ(m.Get_Frame(), 2.0f);
  EXPECT_EQ(m.Get_Prev_Frame(), 0.0f);
  EXPECT_TRUE(m.Is_Pose_Current());
  // A second render in the same tick must not turn the previous frame into 2. That would lose the
  // step from 0 to 2.
  Render_At(m, 1200);
  EXPECT_FLOAT_EQ(m.Get_Frame(), 2.0f);
  EXPECT_EQ(m.Get_Prev_Frame(), 0.0f);
  Render_At(m, 1300);
  EXPECT_FLOAT_EQ(m.Get_Frame(), 3.0f);
  EXPECT_FLOAT_EQ(m.Get_Prev_Frame(), 2.0f);
  // The pose follows, placed by the object's transform.
  m.Set_Position(Vector3(0, 0, 10));
  // Moving the object makes the pose stale. The bone query that follows brings it up to date
  // without a render.
  EXPECT_FALSE(m.Is_Pose_Current());
  Expect_Near(m.Get_Bone_Transform(2), M::T(0, 0, 10) * Bind(1) * M::T(0.3, 0, 0) * Bind(2), 1e-5, "hand");
  // Hidden objects do not move on.
  m.Set_Hidden(true);
  Render_At(m, 2000);
  EXPECT_FLOAT_EQ(m.Get_Frame(), 3.0f);
}

TEST_F(AnimatedModel, SimpleEvaluationLeavesThePoseAlone) {
  Model m("Skel");
  m.Set_Transform(Matrix3x4(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0));
  m.Set_Animation(Long, 3.0f, AnimatedHierarchyClass::PLAY_MANUAL);
  const Matrix3x4 before = m.Get_Bone_Transform(3);
  Matrix3x4 at10;
  // Evaluating at frame 10 puts the arm at x = 1, while the stored pose stays at frame 3, as the
  // comparison with the earlier transform shows.
  EXPECT_TRUE(m.Simple_Evaluate_Bone(3, 10.0f, at10));
  Expect_Near(at10, M::T(5, 0, 0) * Bind(1) * M::T(1, 0, 0) * Bind(2) * Bind(3), 1e-5, "tip at 10");
  EXPECT_EQ(m.Get_Bone_Transform(3), before);
  Matrix3x4 now;
  // Without a frame argument the current frame, 3, is used, so the result equals the posed bone.
  EXPECT_TRUE(m.Simple_Evaluate_Bone(3, now));
  EXPECT_EQ(now, before);
  m.Set_Animation();
  // With no animation set the frame number has no effect and the bind pose comes back, still with
  // true.
  EXPECT_TRUE(m.Simple_Evaluate_Bone(3, 10.0f, now));
  Expect_Near(now, M::T(5, 0, 0) * Bind(1) * Bind(2) * Bind(3), 1e-5, "bind pose");
  // Blends are evaluated whole: the posed bone, false.
  m.Set_Animation(Long, 10.0f, Other, 0.0f, 0.5f);
  EXPECT_FALSE(m.Simple_Evaluate_Bone(1, now));
  // Half of Long's x = 1 and half of Other's z = 4 give (0.5, 0, 2).
  Expect_Near(now, M::T(5, 0, 0) * Bind(1) * M::T(0.5, 0, 2), 1e-5, "blended arm");
}

TEST_F(AnimatedModel, ControlTakesEffectAtTheNextRender) {
  Model m("Skel");
  // The pose is made current first, so that the stale pose found below can only come from taking
  // control of the bone.
  Render_At(m, 1000);
  m.Take_Bone_Control(1);
  m.Set_Controlled_Bone_Transform(1, Matrix3x4(1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1, 0), true);
  EXPECT_TRUE(m.Is_Bone_Controlled(1));
  EXPECT_FALSE(m.Is_Pose_Current());
  Render_At(m, 1000);
  // The controlled transform is applied after the bone's bind transform and does not replace it.
  Expect_Near(m.Get_Bone_Transform(1), Bind(1) * M::T(0, 7, 0), 1e-6, "controlled arm");
  m.Release_Bone_Control(1);
  // Releasing control needs no render: the query itself poses the arm in its bind position again.
  Expect_Near(m.Get_Bone_Transform(1), Bind(1), 1e-6, "released arm");
}

TEST_F(AnimatedModel, TreesByNameDefaultAndNone) {
  ReportCapture reports;
  // A null name gives no tree, yet the object still acts as one with a single root bone: a name
  // lookup gives 0, and that bone follows the object's own transform.
  Model none(nullptr);
  EXPECT_EQ(none.Get_HTree(), nullptr);
  EXPECT_STREQ(none.Get_Bone_Name(0), "RootTransform");
  EXPECT_EQ(none.Get_Num_Bones(), 1);
  EXPECT_EQ(none.Get_Bone_Index("Arm"), 0);
  none.Set_Position(Vector3(1, 2, 3));
  EXPECT_EQ(none.Get_Bone_Transform("Arm").Get_Translation(), Vector3(1, 2, 3));
  // An unknown name, unlike a null one, leaves a real tree with one bone.
  Model unknown("Nobody");
  ASSERT_NE(unknown.Get_HTree(), nullptr);
  EXPECT_EQ(unknown.Get_Num_Bones(), 1);
  EXPECT_EQ(unknown.Get_Bone_Index("Hand"), 0);
  Model skel("Skel");
  // Bone names are matched without regard to case.
  EXPECT_EQ(skel.Get_Bone_Index("hand"), 2);
  EXPECT_EQ(skel.Get_Bone_Transform(99), skel.Get_Transform());  // reported, the object's own
  // Copies share names and a copy of the tree, not the animation.
  skel.Set_Name("Figure");
  skel.Set_Animation(Long, 4.0f, AnimatedHierarchyClass::PLAY_LOOP);
  Model copy("Skel");
  // The base class's assignment is called by name, so only that part is copied. Model's own would
  // also copy the pointers in Parts without adding references.
  copy.AnimatedHierarchyClass::operator=(skel);
  EXPECT_STREQ(copy.Get_Name(), "Figure");
  EXPECT_EQ(copy.Get_Anim_Mode(), AnimatedHierarchyClass::MODE_BIND_POSE);
  EXPECT_NE(copy.Get_HTree(), skel.Get_HTree());
  EXPECT_EQ(copy.Get_Num_Bones(), 4);
  EXPECT_EQ(copy.Get_Base_Model_Name(), nullptr);
}

TEST_F(AnimatedModel, BoundsAndCastsCoverEverySubObject) {
  Model m("Skel");
  auto* a = new Part({0, 0, 0}, 1);
  auto* b = new Part({4, 0, 0}, 1);
  a->Hit = true;
  m.Parts = {a, b};
  m.Refresh_Local_Bounds();
  SphereClass s;
  m.Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Center, Vector3(2, 0, 0));
  // The spheres reach from x = -1 to x = 5, which gives center 2 and radius 3. The box has the
  // same reach in x but keeps 1 in y and z.
  EXPECT_EQ(s.Radius, 3.0f);
  AlignedBoxClass box;
  m.Get_Local_Bounding_Box(box);
  EXPECT_EQ(box.Center, Vector3(2, 0, 0));
  EXPECT_EQ(box.Extent, Vector3(3, 1, 1));
  RayCastTestClass ray;
  EXPECT_TRUE(m.Cast_Ray(ray));
  EXPECT_EQ(a->Casts, 1);
  EXPECT_EQ(b->Casts, 1);  // asked even after a hit
  EXPECT_EQ(m.Get_Num_Polys(), 24);
  // The second sphere now encloses the first, so the result is that sphere itself, with radius 2.
  b->Sphere = SphereClass({0, 0, 0}, 2);
  m.Refresh_Local_Bounds();
  m.Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Radius, 2.0f);
  int marker = 0;
  // The true argument passes the pointer on to the sub-objects.
  m.Set_User_Data(&marker, true);
  EXPECT_EQ(a->Get_User_Data(), &marker);
  // The list is emptied before the releases, or the model's destructor would release the same
  // parts again.
  m.Parts.clear();
  a->Release_Ref();
  b->Release_Ref();
  m.Refresh_Local_Bounds();
  m.Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Radius, 0.0f);
}

TEST_F(AnimatedModel, PassedFramesPlayTheirSoundsAtTheSoundBone) {
  INIClass ini;
  ini.Put_String("skel.long", "BoneName", "Hand");
  // An entry is a frame and a sound name, with a final 2 for a 2D sound. The section's case
  // differs from the animation's name and is still matched.
  ini.Put_String("skel.long", "a", "5,STEP");
  ini.Put_String("skel.long", "b", "20,BELL,2");
  ini.Put_String("SKEL.OTHER", "a", "1,HUM");
  AnimatedSoundManagerClass::Initialize(ini);
  SoundLog log;
  AnimatedSoundManagerClass::Set_Sound_Library(&log);

  Model m("Skel");
  m.Set_Animation(Long, 0.0f, AnimatedHierarchyClass::PLAY_LOOP);
  // The bone name "Hand" has been turned into index 2 by the time the animation is set.
  EXPECT_EQ(Long->Get_Sound_Bone(), 2);
  Render_At(m, 1400);  // frames 0 .. 4
  EXPECT_TRUE(log.Played.empty());
  Render_At(m, 1600);  // .. 6: STEP at the hand, posed at frame 6
  ASSERT_EQ(log.Played.size(), 1u);
  EXPECT_EQ(log.Played[0], "STEP");
  const M hand = Bind(1) * M::T(0.6, 0, 0) * Bind(2);
  EXPECT_NEAR(log.At[0].x, hand.m[0][3], 1e-5);
  EXPECT_NEAR(log.At[0].y, hand.m[1][3], 1e-5);
  // Frame 7 adds nothing, since STEP at 5 has already been passed. The jump to 25 then crosses
  // BELL at 20.
  Render_At(m, 1700);
  Render_At(m, 3500);  // .. 25
  ASSERT_EQ(log.Played.size(), 2u);
  EXPECT_EQ(log.Played[1], "2D BELL");

  // In a combo the entries' own frames count; the root bone places Other's sound.
  log.Played.clear();
  HAnimComboClass combo(2);
  combo.Set_Motion(0, Long);
  combo.Set_Motion(1, Other);
  combo.Set_Frame(0, 4.0f);
  combo.Set_Frame(1, 0.0f);
  // The combo is set while its entries stand at 4 and 0, so moving them to 5 and 1 crosses STEP
  // and HUM once each.
  m.Set_Animation(&combo);
  EXPECT_EQ(Other->Get_Sound_Bone(), 0);
  combo.Set_Frame(0, 5.0f);
  combo.Set_Frame(1, 1.0f);
  m.Refresh_Sub_Object_Transforms();
  ASSERT_EQ(log.Played.size(), 2u);
  EXPECT_EQ(log.Played[0], "STEP");
  EXPECT_EQ(log.Played[1], "HUM");
  // The refresh moves the entry's previous frame up to 5, which is why refreshing again plays
  // nothing.
  EXPECT_EQ(combo.Get_Prev_Frame(0), 5.0f);
  m.Refresh_Sub_Object_Transforms();
  EXPECT_EQ(log.Played.size(), 2u);
  // The combo is declared after the model and so is destroyed first. The model has to let go of it
  // before that.
  m.Set_Animation();  // the combo is the caller's
}

TEST_F(AnimatedModel, BlendsAndCombosPoseTheirTree) {
  Model m("Skel");
  m.Set_Animation(Long, 10.0f, Other, 0.0f, 0.25f);
  // Weight 0.25 leaves three quarters of Long's x = 1 and takes a quarter of Other's z = 4, which
  // gives (0.75, 0, 1).
  Expect_Near(m.Get_Bone_Transform(1), Bind(1) * M::T(0.75, 0, 1), 1e-5, "blend");
  EXPECT_EQ(m.Peek_Animation(), nullptr);
  // This count includes the reference the blend holds.
  const int refs = Long->Num_Refs();
  m.Set_Animation(Long, 2.0f, AnimatedHierarchyClass::PLAY_MANUAL);
  EXPECT_EQ(Long->Num_Refs(), refs);  // the blend's reference given back, the single's taken
  EXPECT_EQ(m.Peek_Animation(), Long);
  HAnimComboClass combo(1);
  combo.Set_Motion(0, Other);
  m.Set_Animation(&combo);
  EXPECT_EQ(Long->Num_Refs(), refs - 1);
  Expect_Near(m.Get_Bone_Transform(1), Bind(1) * M::T(0, 0, 4), 1e-5, "combo");
  ReportCapture reports;
  m.Set_Animation(Long, 1.0f, nullptr, 0.0f, 0.5f);  // a blend needs both: the one given plays alone
  EXPECT_EQ(m.Get_Anim_Mode(), AnimatedHierarchyClass::MODE_SINGLE);
  // The cast picks the combo overload. A null combo stands for no animation, so the model returns
  // to its bind pose.
  m.Set_Animation(static_cast<HAnimComboClass*>(nullptr));
  EXPECT_EQ(m.Get_Anim_Mode(), AnimatedHierarchyClass::MODE_BIND_POSE);
}

}  // namespace
