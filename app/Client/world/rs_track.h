#pragma once
// RenderStateTrackClass: the render object placed in the scenes for every object whose appearance is
// driven by render states (class id 0x10001). It owns an instance list over one prototype list,
// switches its states on and off by id, by link chain (at most 51 states a walk) and by time, and
// shows the render object of its primary state (the wrapped object) as its own: drawing, bounds,
// bones, sub-objects, levels of detail and ray casts are passed on to the wrapped object, and the
// track's transform, scene and user data are passed on to it in turn.
//
// The animation states' entries are gathered into one blend, rebuilt only when the set of animation
// states changes (RST_COMBO_CURRENT); in between the states write their frames and weights into their
// entries in place, and the weights are scaled to add up to 1 every frame. The transform is given to
// the wrapped object only when it changed, or every time when the primary state shares its object
// with other tracks (RS_INSTANCE_DATA).
//
// The projector scene gives tracks a cull object, a shadow source and a projection target through
// RenderStateTrackHooks (filled by the world scene; while empty a track makes its own plain cull object
// and gets neither of the other two).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "Qflib/refcount.h"
#include "app/Client/world/rs.h"
#include "engine/core/rendobj.h"
#include "engine/math/cullsys.h"

class HAnimComboClass;
class HAnimComboDataClass;
class ProjectionDefClass;
class ProjectorManagerClass;
class RenderStateTrackClass;
class SoundEffectClass;

// A track's cull object in the projector scene's culling systems: it leads back to its track and to
// the track's projection target (set by the target, not owned).
class TrackCullObjectClass : public Cullable {
 public:
  explicit TrackCullObjectClass(RenderStateTrackClass* track) : Track(track) {}
  RenderStateTrackClass* Peek_Track() const { return Track; }
  void* Peek_Target() const { return Target; }
  void Set_Target(void* target) { Target = target; }

 private:
  RenderStateTrackClass* Track;
  void* Target = nullptr;
};

// What a track asks of the shadow source the projector scene makes for it.
class TrackShadowSourceClass : public RefCountedClass {
 public:
  // The track's transform changed.
  virtual void Update() = 0;
};

// What a track asks of the projection target the projector scene makes for it.
class TrackProjectionTargetClass : public RefCountedClass {
 public:
  virtual void Pre_Render(RenderContextClass& context) = 0;
  virtual void Post_Render(RenderContextClass& context) = 0;
};

struct RenderStateTrackHooks {
  // A cull object for the track (one reference), or null for the track's own plain one.
  TrackCullObjectClass* (*Create_Culling_Object)(RenderStateTrackClass* track) = nullptr;
  // A shadow source for the track (one reference), or null.
  TrackShadowSourceClass* (*Create_Shadow_Source)(RenderStateTrackClass* track, ProjectionDefClass* definition,
                                                  ProjectorManagerClass* manager) = nullptr;
  // A projection target over the track's cull object (one reference), or null.
  TrackProjectionTargetClass* (*Create_Projection_Target)(RenderStateTrackClass* track,
                                                          TrackCullObjectClass* culling_object,
                                                          ProjectorManagerClass* manager) = nullptr;
};
void Set_Render_State_Track_Hooks(const RenderStateTrackHooks& hooks);
const RenderStateTrackHooks& Get_Render_State_Track_Hooks();

class RenderStateTrackClass : public RenderObjClass {
 public:
  static constexpr int CLASSID_RENDER_STATE_TRACK = 0x10001;
  // The longest bone path a state hangs an object on.
  static constexpr size_t MAX_BONE_PATH = 255;

  explicit RenderStateTrackClass(RenderStateListClass* prototype);
  // Every prototype state is copied at once, each render-object state making its own object with the
  // scale and colour shift.
  RenderStateTrackClass(RenderStateListClass* prototype, float scale, const Vector3& hsv_shift);
  ~RenderStateTrackClass() override;
  RenderStateTrackClass(const RenderStateTrackClass&) = delete;
  RenderStateTrackClass& operator=(const RenderStateTrackClass&) = delete;

  // ---- render object ----
  RenderObjClass* Clone() const override;
  int Class_ID() const override { return CLASSID_RENDER_STATE_TRACK; }
  const char* Get_Name() const override;
  const char* Get_Base_Model_Name() const override;
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;
  void On_Frame_Update() override;
  void Refresh_Transform() override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;

  int Get_Num_Sub_Objects() const override;
  RenderObjClass* Get_Sub_Object(int index) const override;
  bool Add_Sub_Object(RenderObjClass* object) override;
  bool Remove_Sub_Object(RenderObjClass* object) override;
  RenderObjClass* Get_Sub_Object_By_Name(const char* name) const override;
  int Get_Num_Sub_Objects_On_Bone(int bone_index) const override;
  RenderObjClass* Get_Bone_Sub_Object(int index, int bone_index) const override;
  int Get_Sub_Object_Bone(RenderObjClass* object) const override;
  using RenderObjClass::Attach_To_Bone;
  bool Attach_To_Bone(RenderObjClass* object, int bone_index) override;
  using RenderObjClass::Detach_From_Bone;
  int Detach_From_Bone(const char* bone_name) override;
  void Refresh_Sub_Object_Transforms() override;

  void Set_Animation(HAnimComboClass* combo) override;
  void Set_Animation(HAnimClass* anim, float frame, int mode) override;
  void Set_Animation() override;
  int Get_Num_Bones() const override;
  const char* Get_Bone_Name(int bone_index) const override;
  int Get_Bone_Index(const char* bone_name) const override;
  const Matrix3x4& Get_Bone_Transform(const char* bone_name) override;
  const Matrix3x4& Get_Bone_Transform(int bone_index) override;
  void Take_Bone_Control(int bone_index) override;
  void Release_Bone_Control(int bone_index) override;
  bool Is_Bone_Controlled(int bone_index) const override;
  void Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) override;

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;
  bool Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) override;
  bool Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result) override;
  bool Intersect_Sphere_Coarse(const IntersectionQueryClass& query, IntersectionResultClass& result) override;

  const SphereClass& Get_Bounding_Sphere() const override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = LocalSphere; }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = LocalBox; }
  void Refresh_Local_Bounds() override;

  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Compute_LOD_Factors() override;
  void Increment_LOD() override;
  void Decrement_LOD() override;
  float Get_Cost() const override;
  float Get_Value() const override;
  float Get_Value_If_Finer() const override;
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override;
  int Get_LOD_Count() const override;
  void Set_LOD_Bias(float bias) override;
  int Fill_LOD_Tables(float screen_area, float* values, float* costs) override;

  void Create_Decal(DecalGeneratorClass* generator) override;
  void Delete_Decal(uint32_t decal_id) override;
  void Set_User_Data(void* value, bool recursive = false) override;
  void Scale(float x, float y, float z) override;
  void Scale(float factor) override;

  // ---- the track's own operations ----
  // Accepted and ignored (a render-object state hands its INITSTR to a track it holds as its object).
  virtual void Set_Init_String(const char* /*text*/) {}
  // The per-frame step; false when there is no shown wrapped object.
  virtual bool Update_States();
  virtual void Set_Primary_State(RenderStateClass* state, RenderObjClass* object);
  // Hangs an object on a backslash-separated bone path of the wrapped object (an empty path: as a
  // plain sub-object). False when the object is missing or already held, there is no wrapped object,
  // a bone of the path is missing, or the path is longer than 255 characters.
  virtual bool Attach_To_Bone_Path(RenderStateClass* state, const char* path, RenderObjClass* object, int message);
  virtual void Sound_Started(RenderStateClass* /*state*/, int /*message*/, SoundEffectClass* /*sound*/) {}
  virtual void Message(RenderStateClass* /*state*/, int /*message*/) {}

  bool Detach_From_Bone_Path(RenderObjClass* object, const char* path);
  void Set_Wrapped_Object(RenderObjClass* object);
  RenderObjClass* Peek_Wrapped_Object() const { return Wrapped; }
  void Add_Animation_Entry(HAnimComboDataClass* entry);
  HAnimComboClass* Peek_Anim_Combo() const { return AnimCombo.get(); }

  // By state id; -1 does nothing.
  void Activate_State(int id);
  void Deactivate_State(int id);
  void Restart_State(int id, int param);
  void Activate_Next_Once(int id);
  bool Is_State_Enabled(int id);
  void Fade_Out_State(int id, float milliseconds);
  void Activate_State_Fade_In(int id, float milliseconds);

  // Switches the state and then its links, at most count + 1 states.
  void Activate_Chain(RenderStateClass* state, int count);
  void Deactivate_Chain(RenderStateClass* state, int count);

  // ---- the projector scene's objects ----
  void Create_Culling_Object();
  void Create_Shadow_Source(ProjectionDefClass* definition, ProjectorManagerClass* manager);
  void Create_Projection_Target(ProjectorManagerClass* manager);
  TrackCullObjectClass* Peek_Culling_Object() const { return CullingObject; }
  TrackShadowSourceClass* Peek_Shadow_Source() const { return ShadowSource; }
  TrackProjectionTargetClass* Peek_Projection_Target() const { return ProjectionTarget; }

  RenderStateListClass& Get_Render_State_List() { return RenderStateList; }
  uint8_t Get_Track_Flags() const { return TrackFlags; }
  void Clear_Track_Flag(uint8_t bits) { TrackFlags = uint8_t(TrackFlags & ~bits); }
  // The track's transform is to be given to the wrapped object at the next refresh.
  void Mark_Transform_Dirty() {
    TransformDirty = true;
    Invalidate_Cached_Bounding_Volumes();
  }
  bool Is_Transform_Dirty() const { return TransformDirty; }

 private:
  void Start_States();
  void Push_Transform();
  // The object reached by every part of the path but the last (one reference), or null.
  RenderObjClass* Walk_Bone_Path(const std::vector<std::string>& parts);

  uint8_t TrackFlags = 0;
  RenderStateListClass RenderStateList;
  std::unique_ptr<HAnimComboClass> AnimCombo;
  TrackShadowSourceClass* ShadowSource = nullptr;
  TrackProjectionTargetClass* ProjectionTarget = nullptr;
  TrackCullObjectClass* CullingObject = nullptr;
  bool TransformDirty = true;
  bool PushingTransform = false;
  SphereClass LocalSphere{Vector3(0.0f, 0.0f, 0.0f), 0.0f};
  AlignedBoxClass LocalBox{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
  RenderObjClass* Wrapped = nullptr;
};

// The client's render-state list table, reached from the game session that owns it (the client's start-up
// fills the lookup: the interface meshes of scripted movies build their ship models from it).
struct RenderStateTableHooks {
  RenderStateListTableClass* (*Get_Client_Table)(void* client) = nullptr;
};
void Set_Render_State_Table_Hooks(const RenderStateTableHooks& hooks);
const RenderStateTableHooks& Get_Render_State_Table_Hooks();

// The track object of an interface mesh: a one-state list for the model name in the client's table, a
// track over it (scale 1, no colour shift) with state 0 active. 0 with the track (one reference) in
// *object, 1 when the client has no table or the name makes no list. The interface meshes' hook.
int Create_Track_Object(void* client, const char* name, RenderObjClass** object);

// Fills the interface meshes' track hook (an install step of the client) and empties it again.
void Install_Render_State_Track_Hooks();
void Remove_Render_State_Track_Hooks();

// The slots of the render-state tracks, for the start-up check.
HookSlotTable Render_State_Track_Hook_Slots();
