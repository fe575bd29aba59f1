/*
 * Tests effects that hang copies of a model on the bones of a game object, and effects that carry
 * render state settings, against fake models and a fake client. Start builds an effect for object
 * 5, whose first Process at time 0 attaches the copies; a Process at time 1000 or a Destroy takes
 * them off. BonedRObj records what hangs on each bone, so the tests can compare its counts with
 * the effect's own Get_Attached list.
 */
#include "app/Client/world/eff_attach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// Puts the fake client's object table and clock behind the session interface, so a test steers an
// effect by changing Table.Time. The other answers are fixed, among them a null render state
// table.
class AttachEffectClient : public ClientObjectSessionInterface {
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

// A model with named bones that keeps what hangs on them; its copies are plain models.
class BonedRObj : public RecordingRObj {
 public:
  explicit BonedRObj(std::vector<std::string> bones, std::string name = "hull")
      : RecordingRObj(std::move(name)), Bones(std::move(bones)), OnBone(Bones.size()) {}
  // Whatever still hangs here carries the reference taken in Attach_To_Bone, and its container
  // pointer must be cleared before this model is gone.
  ~BonedRObj() override {
    for (auto& list : OnBone)
      for (RenderObjClass* o : list) {
        o->Set_Container(nullptr);
        o->Release_Ref();
      }
  }
  int Get_Num_Bones() const override { return int(Bones.size()); }
  const char* Get_Bone_Name(int i) const override { return Bones.at(size_t(i)).c_str(); }
  RenderObjClass* Clone() const override { return new RecordingRObj("copy"); }
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    object->Add_Ref();
    object->Set_Container(this);
    OnBone.at(size_t(bone)).push_back(object);
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    for (auto& list : OnBone)
      for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == object) {
          // Erasing invalidates the iterator, so the search returns at once. The container is
          // cleared before the release, because that may drop the last reference.
          list.erase(it);
          object->Set_Container(nullptr);
          object->Release_Ref();
          return true;
        }
    return false;
  }
  int Get_Num_Sub_Objects_On_Bone(int bone) const override { return int(OnBone.at(size_t(bone)).size()); }
  RenderObjClass* Get_Bone_Sub_Object(int index, int bone) const override {
    RenderObjClass* o = OnBone.at(size_t(bone)).at(size_t(index));
    // The caller gets its own reference and must release it.
    o->Add_Ref();
    return o;
  }
  size_t Count() const {
    size_t n = 0;
    for (auto& list : OnBone) n += list.size();
    return n;
  }

  // Must stay declared ahead of OnBone: members are initialised in declaration order, and the
  // constructor sizes OnBone from Bones after moving its argument away.
  std::vector<std::string> Bones;
  std::vector<std::vector<RenderObjClass*>> OnBone;
};

struct AttachEffects : ::testing::Test {
  AttachEffectClient Client;
  CameraClass* Camera = new CameraClass();
  // The names probe the prefix "eng": ENG01, eng02 and engine_x match whatever their case, while
  // "en" is too short.
  BonedRObj* Hull = new BonedRObj({"root", "ENG01", "eng02", "engine_x", "en", "lamp"});
  BonedRObj* Turret = new BonedRObj({"EngTurret", "barrel"}, "turret");
  BonedRObj* Asset = new BonedRObj({}, "flame");  // copies are plain models

  void SetUp() override {
    Hull->Subs.push_back(Turret);
    Client.Table.Add(5, 0, Hull);
  }
  void TearDown() override {
    Client.Table.Objects.clear();
    Asset->Release_Ref();
    Turret->Release_Ref();
    Hull->Release_Ref();
    Camera->Release_Ref();
  }
  AttachEffectClass* Start(const char* prefix, bool hide_as_others = false) {
    auto* effect = new AttachEffectClass(&Client, 1, 0, 1000, 0, Asset, prefix);
    // The flag, camera and source id are set before the first Process, since that call does the
    // attaching.
    effect->Set_Flag(AttachEffectClass::FLAG_HIDE_AS_OTHER_OBJECTS, hide_as_others);
    effect->Set_Camera(Camera);
    effect->Set_Source_Object_ID(5);
    EXPECT_TRUE(effect->Process());
    return effect;
  }
};

}  // namespace

TEST_F(AttachEffects, PrefixPicksBonesOfTheObjectAndItsSubObjects) {
  struct Case {
    const char* prefix;
    size_t hull, turret;
  } cases[] = {
      {"", 6, 2},       // every bone
      {nullptr, 6, 2},  // no prefix: every bone
      {"eng", 3, 1},    // any case, three letters
      {"lamp", 1, 0},
      {"none", 0, 0},
  };
  for (const Case& c : cases) {
    AttachEffectClass* effect = Start(c.prefix);
    EXPECT_EQ(Hull->Count(), c.hull) << (c.prefix ? c.prefix : "null");
    EXPECT_EQ(Turret->Count(), c.turret) << (c.prefix ? c.prefix : "null");
    EXPECT_EQ(effect->Get_Attached().size(), c.hull + c.turret);
    Client.Table.Time = 1000;
    EXPECT_FALSE(effect->Process());  // the stop takes them off
    EXPECT_EQ(Hull->Count() + Turret->Count(), 0u);
    effect->Destroy();
    // The next case's effect has to start at time 0, not at its end.
    Client.Table.Time = 0;
  }
}

TEST_F(AttachEffects, HideAsOtherObjectsFollowsWhatHangsThere) {
  auto* hidden = new RecordingRObj("broken");
  hidden->Set_Hidden(true);
  // Bone 1 is ENG01. The bone takes its own reference, so the test gives up its own right after.
  Hull->Attach_To_Bone(hidden, 1);
  hidden->Release_Ref();
  AttachEffectClass* effect = Start("eng", true);
  ASSERT_EQ(effect->Get_Attached().size(), 4u);  // three on the hull, one on the turret
  EXPECT_TRUE(effect->Get_Attached()[0].Peek()->Is_Hidden());  // ENG01 holds a hidden part
  // Entry 1 hangs on eng02, where there was no hidden part to follow.
  EXPECT_FALSE(effect->Get_Attached()[1].Peek()->Is_Hidden());
  effect->Destroy();
  EXPECT_EQ(Hull->Count(), 1u);  // only the part that was there
}

TEST_F(AttachEffects, RenderStateEffectsReadTheirKeysAndLeaveOtherModelsAlone) {
  TempFolder folder;
  folder.Write_Text("effect.ini",
                    "[EFFECT-1]\nEffectClass=RenderStateEffect\nDuration=1\nRenderStateID=4\nActionType=ramp\n"
                    "ActionTime=0.5\nForceReactivate=1\n"
                    "[EFFECT-2]\nEffectClass=RenderStateEffect\nDuration=1\n");
  Reset_Effect_Definitions();
  // The cast is unchecked and relies on EffectClass=RenderStateEffect in the section for this id.
  auto* ramp = static_cast<RenderStateEffectClass*>(
      Create_Effect(1, 0, 0, 0, &Client, 1.0f, Vector3(0, 0, 0), 1.0f, -1, false));
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->Get_Render_State_ID(), 4);
  EXPECT_EQ(ramp->Get_Action_Type(), RenderStateEffectClass::ACTION_RAMP);
  // The key is in seconds and the effect keeps milliseconds: 0.5 * 1000 = 500.
  EXPECT_FLOAT_EQ(ramp->Get_Action_Time(), 500.0f);
  EXPECT_TRUE(ramp->Get_Flag(RenderStateEffectClass::FLAG_FORCE_REACTIVATE));
  ramp->Set_Camera(Camera);
  ramp->Set_Source_Object_ID(5);  // a plain model, not a track: nothing happens
  EXPECT_TRUE(ramp->Process());
  ramp->Destroy();
  auto* none = static_cast<RenderStateEffectClass*>(
      Create_Effect(2, 0, 0, 0, &Client, 1.0f, Vector3(0, 0, 0), 1.0f, -1, false));
  ASSERT_NE(none, nullptr);
  // The second section has neither key, and a missing id or action type reads as -1.
  EXPECT_EQ(none->Get_Render_State_ID(), -1);
  EXPECT_EQ(none->Get_Action_Type(), -1);
  none->Destroy();
  Reset_Effect_Definitions();
}
