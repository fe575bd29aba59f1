// Scene object base: ids and their registry, events, user data and attachment.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_hooks.h"
#include "engine/audio/sound_scene_obj.h"

namespace {

// Tests the scene object base through a minimal subclass that keeps the last transform it was
// given, so attachment results can be read back. Render objects are replaced by a plain struct
// reached through the hook table, which lets the tests count references and choose transforms
// without a renderer. The id registry and the hook table are shared by the whole program, so each
// test takes its objects out of the first, and the attachment test resets the second. Objects made
// with new are freed by Release_Ref, those on the stack by leaving their scope.
class Obj : public SoundSceneObjClass {
 public:
  void Set_Transform(const Matrix3x4& t) override { Last = t; }
  Matrix3x4 Last;
};

// A stand-in render object for the hooks: a transform, one bone and a class id.
struct FakeRenderObject {
  // Starts at 0 and is changed only by the hooks, so it is exactly the number of references the
  // scene object holds.
  int Refs = 0;
  int ClassID = 0;
  Matrix3x4 Transform;
  Matrix3x4 Bone;
};

// The pointer never leads to a real RenderObjClass. It may only be passed along and handed to the
// hooks, which cast it back here.
FakeRenderObject* Fake(RenderObjClass* o) { return reinterpret_cast<FakeRenderObject*>(o); }
RenderObjClass* As_Render_Obj(FakeRenderObject& f) { return reinterpret_cast<RenderObjClass*>(&f); }

void Install_Fake_Hooks() {
  SoundRenderObjHooks hooks;
  hooks.Add_Ref = [](RenderObjClass* o) { ++Fake(o)->Refs; };
  hooks.Release_Ref = [](RenderObjClass* o) { --Fake(o)->Refs; };
  // Only "head" is found, as bone 3; other names give 0.
  hooks.Get_Bone_Index = [](RenderObjClass*, const char* name) { return std::string(name) == "head" ? 3 : 0; };
  hooks.Get_Bone_Transform = [](RenderObjClass* o, int) { return Fake(o)->Bone; };
  hooks.Get_Refreshed_Transform = [](RenderObjClass* o) { return Fake(o)->Transform; };
  hooks.Class_ID = [](RenderObjClass* o) { return Fake(o)->ClassID; };
  Set_Sound_Render_Obj_Hooks(&hooks);
}

// Each event is logged as its mask bit: 1 started, 2 ended, 4 heard.
struct Recorder : SoundCallbackClass {
  std::vector<int> Events;
  void On_Sound_Started(SoundSceneObjClass*) override { Events.push_back(1); }
  void On_Sound_Ended(SoundSceneObjClass*) override { Events.push_back(2); }
  void On_Logical_Sound_Heard(SoundSceneObjClass*, SoundSceneObjClass*) override { Events.push_back(4); }
};

}  // namespace

TEST(SoundSceneObj, IdsCountUpAndAreFiled) {
  auto* a = new Obj;
  auto* b = new Obj;
  EXPECT_GE(a->Get_ID(), SoundSceneObjClass::FIRST_ID);
  EXPECT_EQ(b->Get_ID(), a->Get_ID() + 1);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(a->Get_ID()), a);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(b->Get_ID()), b);
  // Read before the release, since that was the last reference and the object is gone afterwards.
  const uint32_t id_a = a->Get_ID();
  a->Release_Ref();
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(id_a), nullptr);
  b->Release_Ref();
}

// Moving onto another object's id leaves the mover unfiled; its destruction leaves the other's entry.
TEST(SoundSceneObj, SetIdOntoAnotherObjectsId) {
  auto* a = new Obj;
  auto* b = new Obj;
  const uint32_t id_b = b->Get_ID();
  const uint32_t id_a = a->Get_ID();
  a->Set_ID(id_b);
  EXPECT_EQ(a->Get_ID(), id_b);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(id_b), b);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(id_a), nullptr);
  a->Release_Ref();
  // The destroyed object carried this id too, so removal has to check that the entry is really its
  // own and not go by the id alone.
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(id_b), b);
  b->Set_ID(42);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(42), b);
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(id_b), nullptr);
  b->Release_Ref();
  EXPECT_EQ(SoundSceneObjClass::Find_By_ID(42), nullptr);
}

TEST(SoundSceneObj, EventsFollowTheMask) {
  Obj obj;
  // Held by pointer so that the handler can be destroyed while the object is still alive.
  auto recorder = std::make_unique<Recorder>();
  obj.On_Event(1);  // no handler: nothing
  // The mask is 2 | 4, so the event 1 sent next is dropped and only 2 and 4 are logged.
  obj.Set_Event_Handler(SoundSceneObjClass::EVENT_ENDED | SoundSceneObjClass::EVENT_HEARD, recorder.get());
  obj.On_Event(1);
  obj.On_Event(2);
  obj.On_Event(4, &obj, &obj);
  EXPECT_EQ(recorder->Events, (std::vector<int>{2, 4}));
  EXPECT_EQ(recorder->Object_Count(), 1);
  obj.Set_Event_Handler(7, recorder.get());
  EXPECT_EQ(recorder->Object_Count(), 1);  // entered once
  // A handler that goes first leaves no object pointing at it.
  recorder.reset();
  EXPECT_EQ(obj.Get_Event_Handler(), nullptr);
  // With a stale pointer this would call into the destroyed recorder.
  obj.On_Event(2);
}

TEST(SoundSceneObj, ClearedHandlerForgetsTheObject) {
  Recorder recorder;
  {
    Obj obj;
    obj.Set_Event_Handler(2, &recorder);
    obj.Clear_Event_Handler();
    EXPECT_EQ(recorder.Object_Count(), 0);
  }
  // The object has been destroyed by now. Having been forgotten already, it must not be taken off
  // the count a second time.
  EXPECT_EQ(recorder.Object_Count(), 0);
}

TEST(SoundSceneObj, UserDataHoldsOneReference) {
  auto* user = new RefCountedClass;
  {
    Obj obj;
    obj.Set_User_Data(user, 7);
    EXPECT_EQ(user->Num_Refs(), 2);
    EXPECT_EQ(obj.Get_User_Data(), 7);
    EXPECT_EQ(obj.Get_User_Object(), user);
    // Setting the same object again with a new number must not add a reference: one is the test's,
    // one the scene object's.
    obj.Set_User_Data(user, 8);
    EXPECT_EQ(user->Num_Refs(), 2);
  }
  EXPECT_EQ(user->Num_Refs(), 1);
  user->Release_Ref();
}

TEST(SoundSceneObj, AttachingToACameraTurnsItsTransform) {
  Install_Fake_Hooks();
  FakeRenderObject camera;
  camera.ClassID = 8;
  camera.Transform = Matrix3x4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7);
  // Its translation differs from the camera's, so the checks can tell which of the two transforms
  // was used.
  camera.Bone = Matrix3x4(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3);
  {
    Obj obj;
    // A null name attaches to the object itself, not to a bone, which reads back as index -1.
    obj.Attach_To_Object(As_Render_Obj(camera), static_cast<const char*>(nullptr));
    EXPECT_EQ(camera.Refs, 1);
    EXPECT_EQ(obj.Get_Attached_Bone(), -1);
    // The columns send the object's x axis to the camera's -z, y to -x and z to +y. The matrix has
    // no translation, so the position stays (5, 6, 7).
    const Matrix3x4 turned = camera.Transform * Matrix3x4(0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(obj.Last[r], turned[r]);
    EXPECT_EQ(obj.Last.Get_Translation(), Vector3(5, 6, 7));

    obj.Attach_To_Object(As_Render_Obj(camera), "head");
    EXPECT_EQ(obj.Get_Attached_Bone(), 3);
    // Attaching to the same object again leaves one reference, not two.
    EXPECT_EQ(camera.Refs, 1);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(obj.Last[r], camera.Bone[r]);  // a bone is not turned
  }
  EXPECT_EQ(camera.Refs, 0);
  // Takes the fakes out again so that later tests in this process do not run them.
  Set_Sound_Render_Obj_Hooks(nullptr);
}
