/*
 * Checks effects that carry a model: where they place it, how they scale or hide it, and when they
 * stop. Each test builds an effect around a recording model, gives it object ids, sets the fake
 * client's clock and calls Process, then reads the result back from the model or the effect.
 * Source and target are looked up by id through the client, so they must be in its table before
 * the effect needs them. Two tests only look at the path a random seeker plans and need no clock.
 * The warp test swaps in a real client object, because the glow depends on that object's warp
 * state.
 */
#include "app/Client/world/eff_robj.h"
#include "app/Client/world/eff_seek.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "tests/support/report_capture.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// Answers the effects from a fake object table and a clock that moves only when a test sets
// Table.Time.
class RObjEffectClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return -1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  FakeClient Table;
};

// Records the scale factors it is given, multiplied.
class ScaledRObj : public RecordingRObj {
 public:
  // Multiplying keeps the net scale, so a factor that was applied and later taken back cancels out
  // in Total.
  void Scale(float factor) override { Total *= factor; }
  float Total = 1.0f;
};

// Holds one reference each to camera, scene and model until TearDown. Model therefore outlives the
// effects, and a test can hand it to several of them in turn.
struct RObjEffects : ::testing::Test {
  RObjEffectClient Client;
  CameraClass* Camera = new CameraClass();
  SceneClass* Scene = new SceneClass();
  ScaledRObj* Model = new ScaledRObj();

  void TearDown() override {
    Model->Release_Ref();
    Scene->Release_Ref();
    Camera->Release_Ref();
  }
};

}  // namespace

TEST_F(RObjEffects, TheModelFollowsItsSourceInTheSceneWhileRunning) {
  FakeObject* ship = Client.Table.Add(3);
  ship->Place = Translation(10, 20, 30);
  auto* effect = new RObjEffectClass(&Client, 1, 0, 1000, 0, Model);
  effect->Set_Scene(Scene);
  effect->Set_Camera(Camera);
  effect->Set_Source_Object_ID(3);
  EXPECT_TRUE(effect->Process());
  EXPECT_EQ(Model->Peek_Scene(), Scene);
  EXPECT_EQ(Model->Get_Transform().Get_Translation(), Vector3(10, 20, 30));
  // Moving the ship between two steps shows that the model is placed anew on each Process and not
  // just at the start.
  ship->Place = Translation(11, 20, 30);
  Client.Table.Time = 500;
  EXPECT_TRUE(effect->Process());
  EXPECT_EQ(Model->Get_Transform().Get_Translation(), Vector3(11, 20, 30));
  Vector3 position;
  effect->Get_Position(position, Vector3(0, 0, 0));
  EXPECT_EQ(position, Vector3(11, 20, 30));
  // The duration is 1000, so at exactly 1000 the effect is over: Process returns false and the
  // model has left the scene.
  Client.Table.Time = 1000;
  EXPECT_FALSE(effect->Process());
  EXPECT_EQ(Model->Peek_Scene(), nullptr);
  effect->Destroy();
}

TEST_F(RObjEffects, ScaleToRadiusFollowsTheSourcesSize) {
  Client.Table.Add(1)->ScaleValue = 2.0f;
  Client.Table.Add(2)->ScaleValue = 4.0f;
  auto* effect = new RObjEffectClass(&Client, 1, 0, 1000, 0, Model);
  // The flag has to be set before the source, since the scaling happens when the source is
  // assigned; Process is never called here.
  effect->Set_Flag(RObjEffectClass::FLAG_SCALE_TO_RADIUS, true);
  effect->Set_Source_Object_ID(1);
  effect->Set_Source_Object_ID(2);
  // The net scale is that of the second source alone. Had the first one's factor stayed in, the
  // total would be 2 * 4 = 8.
  EXPECT_FLOAT_EQ(Model->Total, 4.0f);
  effect->Destroy();
}

TEST_F(RObjEffects, InFrontOfObjectMovesTowardsTheCamera) {
  Client.Table.Add(1)->ScaleValue = 5.0f;
  Camera->Set_Transform(Translation(100, 0, 0));
  auto* effect = new RObjEffectClass(&Client, 1, 0, 1000, 0, Model);
  effect->Set_Flag(RObjEffectClass::FLAG_IN_FRONT_OF_OBJECT, true);
  effect->Set_Camera(Camera);
  effect->Set_Source_Object_ID(1);
  EXPECT_TRUE(effect->Process());
  Client.Table.Time = 16;
  EXPECT_TRUE(effect->Process());
  // The model sits 5 from the origin, the source's ScaleValue, on the line towards the camera at x
  // = 100.
  EXPECT_NEAR(Model->Get_Transform().Get_Translation().x, 5.0f, 1e-4f);
  effect->Destroy();
}

TEST_F(RObjEffects, LookAtPlacement) {
  FakeObject* source = Client.Table.Add(1);
  FakeObject* target = Client.Table.Add(2);
  source->Place = Translation(0, 0, 0);
  target->Place = Translation(0, 50, 0);
  // The source is at y = 0, the target at y = 50 and the offset adds 3, so the target point is y =
  // 53. By default the model sits there and looks back along -y. Source based, it sits at 0 and
  // looks along +y. From centre to point, it sits at 50 and looks along +y to 53.
  struct Case {
    uint32_t flags;
    Vector3 at, facing;
  } cases[] = {
      {0, {0, 53, 0}, {0, -1, 0}},  // at the target point, facing the source
      {RObjLookAtEffectClass::FLAG_SOURCE_BASED, {0, 0, 0}, {0, 1, 0}},
      {RObjLookAtEffectClass::FLAG_TARGET_CENTER_TO_POINT, {0, 50, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    auto* effect = new RObjLookAtEffectClass(&Client, 1, 0, 1000, 0, Model);
    // For the first case flags is 0, which sets nothing and leaves the default placement.
    effect->Set_Flag(c.flags, true);
    effect->Set_Camera(Camera);
    effect->Set_Source_Object_ID(1);
    effect->Set_Target_Object_ID(2);
    effect->Set_Target_Offset(0, 0, Vector3(0, 3, 0));
    EXPECT_TRUE(effect->Process());
    Client.Table.Time = 16;
    EXPECT_TRUE(effect->Process());
    const Matrix3x4& m = Model->Get_Transform();
    const Vector3 at = m.Get_Translation();
    // The model's own x axis is the one that points where it faces.
    const Vector3 x_axis = m.Rotate_Vector(Vector3(1, 0, 0));
    EXPECT_NEAR((at - c.at).Length(), 0.0f, 1e-3f) << c.flags;
    EXPECT_NEAR((x_axis - c.facing).Length(), 0.0f, 1e-3f) << c.flags;
    effect->Destroy();
    // The next case's effect has to start at time 0 again.
    Client.Table.Time = 0;
  }
}

TEST_F(RObjEffects, AnRObjEffectWithoutModelIsReported) {
  ReportCapture reports;
  // The constructor reports the null model but still finishes, leaving source tracking off, and
  // the effect can be destroyed as usual.
  auto* effect = new RObjEffectClass(&Client, 1, 0, 1000, 0, nullptr);
  EXPECT_TRUE(reports.Contains("!render_object"));
  EXPECT_FALSE(effect->Get_Flag(RObjEffectClass::FLAG_TRACK_SOURCE));
  effect->Destroy();
}

TEST_F(RObjEffects, SeekersFlyTheirPathInTheirDuration) {
  Client.Table.Add(1)->Place = Translation(0, 0, 0);
  Client.Table.Add(2)->Place = Translation(100, 0, 0);
  auto* straight = new StraightSeekEffectClass(&Client, 1, 0, 2000, 0, Model);
  // A seeker leaves its source behind and follows only its target.
  EXPECT_FALSE(straight->Get_Flag(BinaryEffectClass::FLAG_TRACK_SOURCE));
  EXPECT_TRUE(straight->Get_Flag(BinaryEffectClass::FLAG_TRACK_TARGET));
  straight->Set_Camera(Camera);
  straight->Set_Source_Object_ID(1);
  straight->Set_Target_Object_ID(2);
  struct Step {
    uint32_t time;
    float x;
  } steps[] = {{0, 0.0f}, {1000, 50.0f}, {1999, 99.95f}};
  for (const Step& s : steps) {
    Client.Table.Time = s.time;
    EXPECT_TRUE(straight->Process());
    EXPECT_NEAR(Model->Get_Transform().Get_Translation().x, s.x, 1e-3f) << s.time;
  }
  straight->Destroy();

  Client.Table.Time = 0;
  auto* spiral = new SpiralSeekEffectClass(&Client, 1, 0, 2000, 0, Model, 8.0f, 0.003f);
  spiral->Set_Camera(Camera);
  spiral->Set_Source_Object_ID(1);
  spiral->Set_Target_Object_ID(2);
  struct Off {
    uint32_t time;
    // The expected distances fit 8 * 4f(1 - f), with f the part of the flight done: 0 at the
    // start, 8 half way and about 0.016 at f = 0.9995. The spiral thus closes in on the target.
    float along, off_line;
  } offs[] = {{0, 0.0f, 0.0f}, {1000, 50.0f, 8.0f}, {1999, 99.95f, 0.016f}};
  for (const Off& o : offs) {
    Client.Table.Time = o.time;
    EXPECT_TRUE(spiral->Process());
    const Vector3 at = Model->Get_Transform().Get_Translation();
    EXPECT_NEAR(at.x, o.along, 1e-2f) << o.time;
    // Leaving x out measures the distance from the straight line, whatever the spiral's angle is
    // at that moment.
    EXPECT_NEAR(Vector3(0, at.y, at.z).Length(), o.off_line, 1e-2f) << o.time;
  }
  spiral->Destroy();
}

TEST_F(RObjEffects, ASeekerNeedsAFiniteDuration) {
  ReportCapture reports;
  auto* seeker = new StraightSeekEffectClass(&Client, 1, 0, INFINITE_DURATION, 0, Model);
  // Both an infinite and a zero duration are reported and replaced by 1.
  EXPECT_EQ(seeker->Get_Duration(), 1u);
  EXPECT_TRUE(reports.Contains("duration != INFINITE_DURATION"));
  seeker->Set_Duration(0);
  EXPECT_EQ(seeker->Get_Duration(), 1u);
  EXPECT_TRUE(reports.Contains("duration == INFINITE_DURATION || duration == 0"));
  seeker->Destroy();
}

TEST_F(RObjEffects, RandomSeekersPlanTheirKeys) {
  // The duration of 1000 is cut into whole legs, at least two. A change of 300 gives 3 legs and 4
  // keys. A change of 600 gives 2 legs, which would need 1200 ms, so the amplitude shrinks by 1000
  // / 1200. One change alone means 2 legs and 3 keys. In the last case a leg lasts 333 ms, less
  // than the 400 a change takes.
  struct Case {
    bool linear;
    uint32_t change, time_to_change;
    bool one_change;
    int keys;
    float amplitude;
  } cases[] = {
      {false, 300, 0, false, 4, 10.0f},
      {false, 600, 0, false, 3, 10.0f * 1000.0f / 1200.0f},
      {false, 100, 0, true, 3, 10.0f},
      {true, 300, 100, false, 6, 10.0f},  // two wander points, each held: 0, (p, p), (p, p), 1
      {true, 300, 400, false, 4, 10.0f},  // the changes do not fit: no holds, evenly spaced
  };
  for (const Case& c : cases) {
    // The cast gives both branches one pointer type; pointers to two sibling classes have none in
    // common for the conditional operator.
    RandomSeekEffectClass* seeker =
        c.linear ? static_cast<RandomSeekEffectClass*>(new LinearRandomSeekEffectClass(
                       &Client, 1, 0, 1000, 0, Model, c.change, c.time_to_change, 10.0f, c.one_change))
                 : new SplineRandomSeekEffectClass(&Client, 1, 0, 1000, 0, Model, c.change, 10.0f, c.one_change);
    // The path is ready once the constructor returns, without any Process. The reference points
    // into the seeker and must not be used after Destroy.
    const Curve3DClass& path = seeker->Get_Path();
    ASSERT_EQ(path.Key_Count(), c.keys) << c.change << " " << c.time_to_change;
    Vector3 point;
    float time = 0.0f;
    path.Get_Key(0, &point, &time);
    // The path is kept in units of the flight: x runs from 0 at the source to 1 at the target, y
    // and z are the sideways offset, and key times are in milliseconds.
    EXPECT_EQ(point, Vector3(0, 0, 0));
    path.Get_Key(c.keys - 1, &point, &time);
    EXPECT_EQ(point, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(time, 1000.0f);
    path.Get_Key(1, &point, &time);
    // The direction of a wander point is random but its distance from the line is not, so only the
    // length is checked.
    EXPECT_NEAR(Vector3(0, point.y, point.z).Length(), c.amplitude, 1e-3f);
    // Evenly spaced keys put the first wander point at 1000 / (keys - 1). With holds it is reached
    // after the 100 ms of the change.
    if (!c.linear || c.time_to_change == 400) EXPECT_NEAR(time, 1000.0f / float(c.keys - 1), 1e-2f);
    else EXPECT_NEAR(time, 100.0f, 1e-2f);
    seeker->Destroy();
  }
}

TEST_F(RObjEffects, ARandomSeekerRebuildsItsPathWithItsDuration) {
  auto* seeker = new SplineRandomSeekEffectClass(&Client, 1, 0, 1000, 0, Model, 300, 5.0f, false);
  seeker->Set_Duration(3000);
  // 3000 / 300 makes 10 legs and 11 keys; the path planned for 1000 ms had 4.
  EXPECT_EQ(seeker->Get_Path().Key_Count(), 11);
  seeker->Destroy();
}

TEST_F(RObjEffects, AScreenEffectBehindTheCameraIsHidden) {
  FakeObject* ship = Client.Table.Add(1);
  Camera->Set_Transform(Matrix3x4());  // looking down -Z from the origin
  struct Case {
    Vector3 at;
    bool hidden;
  } cases[] = {{{0, 0, -50}, false}, {{0, 0, 50}, true}};
  for (const Case& c : cases) {
    ship->Place = Translation(c.at.x, c.at.y, c.at.z);
    // 0.25 and -0.5 are the place on the screen. They come out as the model's x and y although the
    // ship itself is straight ahead, at x = y = 0.
    auto* effect = new ScreenRObjEffectClass(&Client, 1, 0, 1000, 0, Model, 0.25f, -0.5f, Vector3(0, 0, 0));
    effect->Set_Camera(Camera);
    effect->Set_Source_Object_ID(1);
    Client.Table.Time = 0;
    EXPECT_TRUE(effect->Process());
    Client.Table.Time = 16;
    EXPECT_TRUE(effect->Process());
    EXPECT_EQ(Model->Is_Hidden(), c.hidden) << c.at.z;
    // A hidden model's place doesn't matter, so it is checked only for the ship in front.
    if (!c.hidden) {
      EXPECT_NEAR(Model->Get_Transform().Get_Translation().x, 0.25f, 1e-4f);
      EXPECT_NEAR(Model->Get_Transform().Get_Translation().y, -0.5f, 1e-4f);
    }
    effect->Destroy();
  }
}

namespace {

// The session with one real client object (id 20) beside the fake table.
class WarpClient : public RObjEffectClient {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override {
    // The real ship takes precedence over the table. The null test matters because Ship is empty
    // until the test fills it and again after the reset.
    if (Ship && game_id == Ship->Get_Game_ID()) return Ship.get();
    return RObjEffectClient::Find_Object(game_id);
  }
  std::unique_ptr<ClientObjectClass> Ship;
};

}  // namespace

TEST(WarpEffects, TheGlowRisesWhileWarpingAndFadesOutAfter) {
  WarpClient client;
  client.Ship = std::make_unique<ClientObjectClass>(&client, 0, 20);
  CameraClass* camera = new CameraClass();
  auto* model = new RecordingRObj();
  // With an endless duration only the fade can bring this effect to its end.
  auto* effect = new WarpEffectClass(&client, 1, 0, INFINITE_DURATION, 0, model);
  effect->Set_Camera(camera);
  effect->Set_Source_Object_ID(20);
  // Set before the first frame, since a glow whose source isn't warping ends at once, as the last
  // part of this test shows.
  client.Ship->Set_Warp_State(2);
  uint32_t t = 0;
  // Runs the effect at time t and then moves t on by 16, so the first call sees time 0.
  const auto frame = [&] {
    client.Table.Time = t;
    t += 16;
    return effect->Process();
  };
  frame();  // the start, with the first step: 0.05
  EXPECT_NEAR(effect->Get_Fade(), 0.05f, 1e-5f);
  // One step is done, so 18 more give 19 * 0.05 = 0.95; the next one reaches 1.
  for (int i = 0; i < 18; ++i) frame();
  EXPECT_NEAR(effect->Get_Fade(), 0.95f, 1e-5f);
  frame();
  EXPECT_FLOAT_EQ(effect->Get_Fade(), 1.0f);
  frame();
  EXPECT_FLOAT_EQ(effect->Get_Fade(), 1.0f);  // held at full
  // The warp ends: down by 0.05 a frame; below 0.1 the effect stops at its cycle end.
  client.Ship->Set_Warp_State(0);
  // Counts the frames on which the effect still runs. From 1.0, 18 steps of 0.05 lead to about 0.1
  // and the next goes below it; the two accepted counts leave room for rounding. The limit of 100
  // keeps a glow that never ends from hanging the test.
  int frames = 0;
  while (frame() && frames < 100) ++frames;
  EXPECT_GE(frames, 18);
  EXPECT_LE(frames, 19);
  EXPECT_LT(effect->Get_Fade(), 0.1f);
  effect->Destroy();

  // An object that is not warping when the glow starts ends it on its first update.
  t = 0;
  effect = new WarpEffectClass(&client, 1, 0, INFINITE_DURATION, 0, model);
  effect->Set_Camera(camera);
  effect->Set_Source_Object_ID(20);
  // The warp state is still 0 from above, so the glow starts without rising and the second frame
  // ends it.
  EXPECT_TRUE(frame());
  EXPECT_FLOAT_EQ(effect->Get_Fade(), 0.0f);
  EXPECT_FALSE(frame());
  effect->Destroy();
  // The ship was built with a pointer to the client, so it goes while the client is still there
  // and after the effect that used it.
  client.Ship.reset();
  model->Release_Ref();
  camera->Release_Ref();
}
