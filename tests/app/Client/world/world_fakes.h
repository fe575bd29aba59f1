/*
 * Keeps a small session in memory: the client owns its objects through a map keyed by game id, and
 * each object points back at the client that made it. Calls that would change a model or a mount
 * end up as counters, lists and strings in public fields, which a test reads directly. Models are
 * reference counted while objects have a single owner, so a raw FakeObject pointer is good only
 * until its id is removed or added again.
 */
#pragma once
// Stand-ins for the session's client objects and client table, and a render object that records what
// is done to it, for the world service tests.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/world/mountable.h"
#include "app/Client/world/observer.h"
#include "app/Client/world/world_client.h"
#include "engine/core/rendobj.h"

namespace worldtest {

class RecordingRObj : public RenderObjClass {
 public:
  explicit RecordingRObj(std::string name = "model") : Name(std::move(name)) {}

  const char* Get_Name() const override { return Name.c_str(); }
  int Get_Num_Polys() const override { return Polys; }
  void Render(RenderContextClass& /*context*/) override {
    // Renders and DrawnAt grow together, so one model drawn at several places leaves one position
    // for each draw, in draw order.
    ++Renders;
    DrawnAt.push_back(Peek_Transform().Get_Translation());
  }
  // Declared beside the index form because overriding just one overload would hide the other for
  // calls made through this class.
  bool Attach_To_Bone(RenderObjClass* object, const char* bone_name) override {
    return RenderObjClass::Attach_To_Bone(object, bone_name);
  }
  // Takes no reference and does not move the object; the pointer in Attached is there for
  // comparison and may outlive what it points at.
  bool Attach_To_Bone(RenderObjClass* object, int bone_index) override {
    Attached.push_back({object, bone_index});
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    Removed.push_back(object);
    return true;
  }
  int Get_Num_Sub_Objects() const override { return int(Subs.size()); }
  RenderObjClass* Get_Sub_Object(int index) const override {
    // The bounds-checked at() throws on a bad index. The reference added below belongs to the
    // caller, who must release it.
    RenderObjClass* sub = Subs.at(size_t(index));
    sub->Add_Ref();
    return sub;
  }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = LocalSphere; }
  void Scale(float factor) override { ScaledBy = factor; }
  void Set_Local_Sphere(const SphereClass& sphere) {
    LocalSphere = sphere;
    // Without this, a world-space sphere worked out from the old local one could still be handed
    // out.
    Invalidate_Cached_Bounding_Volumes();
  }

  std::string Name;
  int Polys = 12;
  int Renders = 0;
  std::vector<Vector3> DrawnAt;
  std::vector<std::pair<RenderObjClass*, int>> Attached;
  std::vector<RenderObjClass*> Removed;
  std::vector<RenderObjClass*> Subs;  // not referenced
  SphereClass LocalSphere{{0.0f, 0.0f, 0.0f}, 2.0f};
  float ScaledBy = 0.0f;
};

class FakeClient;

// A client object with a mount part.
class FakeObject : public ClientObjectInterface, public MountableObjectClass {
 public:
  FakeObject(FakeClient* client, int32_t id, int kind = 0, RenderObjClass* model = nullptr)
      : MountableObjectClass(this), Client(client), ID(id), Kind(kind), Model(model) {
    // The object holds a reference of its own, so the caller still has to release the one it came
    // with.
    if (Model != nullptr) Model->Add_Ref();
  }
  ~FakeObject() override {
    // Watchers go first, while the model and the other fields are still alive for anything they
    // call back into. The flag is set last.
    Watchers.reset();
    if (Model != nullptr) Model->Release_Ref();
    if (Deleted != nullptr) *Deleted = true;
  }

  int32_t Get_Game_ID() const override { return ID; }
  int Get_Object_Kind() const override { return Kind; }
  RenderObjClass* Get_Render_Obj() override {
    // Each non-null return carries a new reference for the caller to release.
    if (Model != nullptr) Model->Add_Ref();
    return Model;
  }
  float Get_Scale() const override { return ScaleValue; }
  void Set_Scale(float scale) override { ScaleValue = scale; }
  Matrix3x4 Get_Transform() override { return Place; }
  WatcherListClass* Get_Watcher_List() override {
    // Made on first request, so Has_Watcher_List tells whether anything has asked for it. A
    // request after Drop_Watchers starts a new, separate list.
    if (!Watchers) Watchers = std::make_unique<WatcherListClass>();
    return Watchers.get();
  }
  MountableObjectClass* Get_Mount_Part() override { return this; }
  WorldClientInterface* Get_Client() override;

  // A mount at host index 2 and object index 0 is logged as "mounted 2/0", with " no host"
  // appended when the host pointer is null.
  void On_Mounted(MountableObjectClass* host, int host_index, int object_index) override {
    Events.push_back("mounted " + std::to_string(host_index) + "/" + std::to_string(object_index) +
                     (host != nullptr ? "" : " no host"));
  }
  void On_Dismounted(MountableObjectClass* host, int host_index, int object_index) override {
    Events.push_back("dismounted " + std::to_string(host_index) + "/" + std::to_string(object_index) +
                     (host != nullptr ? "" : " no host"));
  }
  // Tells every watcher that the object is going, as the destructor would.
  void Drop_Watchers() { Watchers.reset(); }
  bool Has_Watcher_List() const { return Watchers != nullptr; }

  FakeClient* Client;
  int32_t ID;
  int Kind;
  RenderObjClass* Model;
  float ScaleValue = 1.0f;
  Matrix3x4 Place;
  std::vector<std::string> Events;
  // Points at a flag owned by the test, which must outlive this object because the destructor
  // writes through it.
  bool* Deleted = nullptr;
  std::unique_ptr<WatcherListClass> Watchers;
};

class FakeClient : public WorldClientInterface {
 public:
  FakeObject* Add(int32_t id, int kind = 0, RenderObjClass* model = nullptr) {
    auto object = std::make_unique<FakeObject>(this, id, kind, model);
    FakeObject* raw = object.get();
    // Adding an id that is already present destroys the object held there, and earlier raw
    // pointers to it dangle.
    Objects[id] = std::move(object);
    return raw;
  }
  ClientObjectInterface* Find_Object(int32_t game_id) override {
    auto it = Objects.find(game_id);
    return it == Objects.end() ? nullptr : it->second.get();
  }
  bool Remove_Object(int32_t game_id) override {
    auto it = Objects.find(game_id);
    if (it == Objects.end()) return false;
    // Moved out of the map before the erase, so the destructor runs on return, when Find_Object no
    // longer finds this id.
    std::unique_ptr<FakeObject> gone = std::move(it->second);
    Objects.erase(it);
    return true;
  }
  uint32_t Get_Client_Time() const override { return Time; }

  std::map<int32_t, std::unique_ptr<FakeObject>> Objects;
  uint32_t Time = 0;
};

// Defined down here because turning a FakeClient pointer into its base pointer needs the complete
// class.
inline WorldClientInterface* FakeObject::Get_Client() { return Client; }

inline Matrix3x4 Translation(float x, float y, float z) {
  Matrix3x4 m;
  m.Set_Translation(Vector3(x, y, z));
  return m;
}

}  // namespace worldtest
