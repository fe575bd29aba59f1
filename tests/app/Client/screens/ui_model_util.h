/*
 * Lets interface code run on models and animations that need no asset files. UIAssetScope points
 * the global animation hooks at FakeAnim records, which travel through the engine as HAnimClass
 * pointers and are cast back inside the hooks. Asked for a model, the asset manager reaches a
 * FunctionProto, whose function builds it. TestModel then stores the animations and frames it is
 * given, for the test to read. UIModelFixture keeps one scope for the length of a test, and the
 * scope's end puts the earlier hooks back.
 */
#pragma once
// Small interface models for the control tests: a render object with named bones (each with its own
// transform), named sub-objects, objects attached to bones and a bounding box; animations that are
// plain records with a frame count and a rate; and a fixture with an asset manager that hands both out
// by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/ui_mesh.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"

namespace uitest {

// Refs is only a count: reaching zero frees nothing, as the records belong to UIAssetScope::Anims.
struct FakeAnim {
  std::string Name;
  int Frames = 1;
  float Rate = 30.0f;
  int Refs = 1;
};

// The result is only a handle. No HAnimClass object lies behind it, so it may be passed around and
// given to the hooks, but its members must not be used.
inline HAnimClass* As_HAnim(FakeAnim* anim) { return reinterpret_cast<HAnimClass*>(anim); }
inline FakeAnim* As_Fake(const HAnimClass* anim) { return reinterpret_cast<FakeAnim*>(const_cast<HAnimClass*>(anim)); }

// Holds one reference to each named part and each attached object, released in the destructor. The
// animations in LastAnims are plain pointers without a reference, good only while their scope
// lives.
class TestModel : public RenderObjClass {
 public:
  explicit TestModel(std::string name) : Name(std::move(name)) {}
  ~TestModel() override {
    for (RenderObjClass* sub : Subs) sub->Release_Ref();
    for (auto& [bone, objects] : Attached)
      for (RenderObjClass* object : objects) object->Release_Ref();
  }

  const char* Get_Name() const override { return Name.c_str(); }
  void Set_Name(const char* name) override { Name = name; }
  void Render(RenderContextClass&) override {}

  // Bones: index 0 is the root; a name the model lacks answers 0.
  int Add_Bone(const std::string& name, const Vector3& position) {
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(position);
    Bones.push_back({name, m});
    // The size after the push is the new bone's index, because 0 is kept for the root: the first
    // bone sits in Bones[0] and answers 1.
    return int(Bones.size());
  }
  int Get_Num_Bones() const override { return int(Bones.size()) + 1; }
  int Get_Bone_Index(const char* name) const override {
    // The first match wins, so a second bone of the same name can be reached only by index.
    for (size_t i = 0; i < Bones.size(); ++i)
      if (name != nullptr && Bones[i].Name == name) return int(i) + 1;
    return 0;
  }
  const Matrix3x4& Get_Bone_Transform(const char* name) override { return Get_Bone_Transform(Get_Bone_Index(name)); }
  const Matrix3x4& Get_Bone_Transform(int index) override {
    // The root and any index out of range answer with the model's own transform. Other bones
    // answer as stored, not combined with it, so moving the model doesn't move them.
    if (index <= 0 || index > int(Bones.size())) return Get_Transform();
    return Bones[size_t(index) - 1].Transform;
  }
  // Does nothing for the root or an unknown name. Objects already attached to the bone are not
  // given the new transform.
  void Move_Bone(const char* name, const Vector3& position) {
    const int index = Get_Bone_Index(name);
    if (index > 0) Bones[size_t(index) - 1].Transform.Set_Translation(position);
  }

  int Get_Num_Sub_Objects() const override { return int(Subs.size()); }
  // Returns a counted reference that the caller must release, or null when the index is out of
  // range.
  RenderObjClass* Get_Sub_Object(int index) const override {
    if (index < 0 || index >= int(Subs.size())) return nullptr;
    Subs[size_t(index)]->Add_Ref();
    return Subs[size_t(index)];
  }
  bool Add_Sub_Object(RenderObjClass* object) override {
    // The model takes a reference of its own, so the caller still has to release the one it came
    // with.
    object->Add_Ref();
    object->Set_Container(this);
    Subs.push_back(object);
    return true;
  }
  // The object takes the bone's transform and joins the model's scene.
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    object->Add_Ref();
    Attached[bone].push_back(object);
    object->Set_Transform(Get_Bone_Transform(bone));
    if (Peek_Scene() != nullptr) object->Notify_Added(Peek_Scene());
    return true;
  }
  // Looks only among the objects attached to bones; for a named part in Subs it returns false. The
  // object is told before the release, which may destroy it.
  bool Remove_Sub_Object(RenderObjClass* object) override {
    for (auto& [bone, objects] : Attached) {
      auto it = std::find(objects.begin(), objects.end(), object);
      if (it == objects.end()) continue;
      objects.erase(it);
      object->Notify_Removed(Peek_Scene());
      object->Release_Ref();
      return true;
    }
    return false;
  }
  // Passes the scene on to attached objects but not to the parts in Subs; a model whose parts must
  // join the scene has to override this.
  void Notify_Added(SceneClass* scene) override {
    RenderObjClass::Notify_Added(scene);
    for (auto& [bone, objects] : Attached)
      for (RenderObjClass* object : objects) object->Notify_Added(scene);
  }
  void Notify_Removed(SceneClass* scene) override {
    RenderObjClass::Notify_Removed(scene);
    for (auto& [bone, objects] : Attached)
      for (RenderObjClass* object : objects) object->Notify_Removed(scene);
  }
  using RenderObjClass::Attach_To_Bone;
  int Get_Num_Sub_Objects_On_Bone(int bone) const override {
    auto it = Attached.find(bone);
    return it == Attached.end() ? 0 : int(it->second.size());
  }

  // One animation leaves one entry and a blend leaves two, so the list's length tells which call
  // came last. The last argument of either call is not kept.
  void Set_Animation(HAnimClass* anim, float frame, int) override {
    LastAnims = {anim};
    LastFrames = {frame};
  }
  void Set_Animation(HAnimClass* a, float fa, HAnimClass* b, float fb, float) override {
    LastAnims = {a, b};
    LastFrames = {fa, fb};
  }
  void Set_Animation() override {
    LastAnims.clear();
    LastFrames.clear();
    // Empty lists look the same as before any animation was set; the count tells the two apart.
    ++Clears;
  }

  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass(Center, Extent); }
  const AlignedBoxClass& Get_Bounding_Box() const override {
    // Only the translation is applied, not a rotation: at x = 10 with the default Center and
    // Extent, the box is centred on x = 10 with extent 1. The reference returned is to one member
    // that the next call overwrites.
    WorldBox = AlignedBoxClass(Get_Transform().Get_Translation() + Center, Extent);
    return WorldBox;
  }

  int Get_Sort_Level() const override { return SortLevel; }
  void Set_Sort_Level(int level) override { SortLevel = level; }

  struct Bone {
    std::string Name;
    Matrix3x4 Transform;
  };
  std::string Name;
  std::vector<Bone> Bones;
  std::vector<RenderObjClass*> Subs;
  std::map<int, std::vector<RenderObjClass*>> Attached;
  std::vector<HAnimClass*> LastAnims;
  std::vector<float> LastFrames;
  int Clears = 0;
  int SortLevel = 0;
  Vector3 Center{0, 0, 0};
  Vector3 Extent{1, 1, 1};
  mutable AlignedBoxClass WorldBox;
};

// A prototype that builds a model through a function of the test.
class FunctionProto : public PrototypeClass {
 public:
  FunctionProto(std::string name, std::function<RenderObjClass*()> make) : Name(std::move(name)), Make(std::move(make)) {}
  const char* Get_Name() const override { return Name.c_str(); }
  RenderObjClass* Create() override { return Make(); }

 private:
  std::string Name;
  std::function<RenderObjClass*()> Make;
};

// An asset manager that hands out the test's models and animations by name, with the animation and
// interface-mesh hooks pointed at the records above; everything is put back when it goes.
class UIAssetScope {
 public:
  UIAssetScope() {
    SavedAssetHooks = AssetHooks;
    AssetHooks.Anim_Name = [](const HAnimClass* a) { return As_Fake(a)->Name.c_str(); };
    AssetHooks.Anim_Add_Ref = [](HAnimClass* a) { ++As_Fake(a)->Refs; };
    AssetHooks.Anim_Release = [](HAnimClass* a) { --As_Fake(a)->Refs; };
    SavedMeshHooks = Get_UI_Mesh_Hooks();
    UIMeshHooks hooks;
    hooks.Get_Num_Frames = [](const HAnimClass* a) { return As_Fake(a)->Frames; };
    hooks.Get_Frame_Rate = [](const HAnimClass* a) { return As_Fake(a)->Rate; };
    Set_UI_Mesh_Hooks(hooks);
    Assets = std::make_unique<QF3DAssetManager>();
    QF3D::Sync(1000);
    // The second sync at the same time leaves no step between the last two clock values, so a
    // test's first Frame is the first advance.
    QF3D::Sync(1000);
  }
  ~UIAssetScope() {
    // The manager goes while the hooks still point at the records, so that an animation it
    // releases on the way out is counted in a FakeAnim. The records are members and outlive this
    // body.
    Assets.reset();
    Set_UI_Mesh_Hooks(SavedMeshHooks);
    AssetHooks = SavedAssetHooks;
  }
  UIAssetScope(const UIAssetScope&) = delete;
  UIAssetScope& operator=(const UIAssetScope&) = delete;

  FakeAnim* Add_Anim(const std::string& name, int frames, float rate) {
    // Starts at 0 instead of the default 1, so Refs counts only what others hold. Each record has
    // its own allocation, so its address stays good when the vector grows.
    Anims.push_back(std::make_unique<FakeAnim>(FakeAnim{name, frames, rate, 0}));
    Assets->Add_Anim(As_HAnim(Anims.back().get()));
    return Anims.back().get();
  }
  // The model made for that name each time the asset manager is asked for it.
  void Add_Model(const std::string& name, std::function<RenderObjClass*()> make) {
    Assets->Add_Prototype(new FunctionProto(name, std::move(make)));
  }
  // Advances the engine clock by one frame of that many milliseconds.
  static void Frame(uint32_t ms) { QF3D::Sync(QF3D::Get_Sync_Time() + ms); }

  std::vector<std::unique_ptr<FakeAnim>> Anims;
  std::unique_ptr<QF3DAssetManager> Assets;
  AssetTypeHooks SavedAssetHooks;
  UIMeshHooks SavedMeshHooks;
};

class UIModelFixture : public ::testing::Test {
 protected:
  // A derived SetUp must call this one first, since the helpers below all go through Scope.
  void SetUp() override { Scope = std::make_unique<UIAssetScope>(); }
  void TearDown() override { Scope.reset(); }

  FakeAnim* Add_Anim(const std::string& name, int frames, float rate) { return Scope->Add_Anim(name, frames, rate); }
  void Add_Model(const std::string& name, std::function<RenderObjClass*()> make) { Scope->Add_Model(name, std::move(make)); }
  void Frame(uint32_t ms) { UIAssetScope::Frame(ms); }
  std::vector<std::unique_ptr<FakeAnim>>& Anims() { return Scope->Anims; }
  std::unique_ptr<QF3DAssetManager>& Assets() { return Scope->Assets; }

  std::unique_ptr<UIAssetScope> Scope;
};

// Records every notification of a mesh.
struct NoteLog : UIMeshObserver {
  void On_Mesh_Event(UIMeshClass&, const UIMeshNotification& note) override { Notes.push_back(note); }
  std::vector<UIMeshNotification> Notes;
};

}  // namespace uitest
