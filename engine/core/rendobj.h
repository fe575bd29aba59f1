#pragma once
// RenderObjClass: the base of everything the engine draws or places in a scene (meshes, models,
// emitters, lights, cameras, dazzles, lines, boxes, bitmaps and the client's own objects).
//
// It fixes the one virtual interface through which scenes, renderers, the asset manager, picking and
// the level-of-detail optimizer talk to any object, and implements what every object shares: the
// reference count (one reference at construction), the object-to-world transform with lazy refresh
// through containers, cached world-space bounds, the flag word, scene and container links (no
// references: the scene and containers hold references on their members instead), user data, a
// render hook, dependency lists and the persistence of an object as its name plus transform.
//
// Persistence (factory chunk id 0x10000): one saved object is the chunk 0x555040 with the micro-
// chunks 0 (4 bytes: the object's id in this save, SaveLoadSystemClass::Get_Object_ID of the render
// object), 1 (the name and its terminating zero) and 2 (48 bytes: the transform, three rows of four
// little-endian floats). Loading re-creates the object by name through the asset manager, falls back
// to the null object "NULL", sets the saved transform and registers the pair (saved id, new object).
// The persistence interface is the first base, so a render object and its persistence interface
// have the same address and one id, whichever of the two a saver hands to Get_Object_ID.

#include <cstdint>

#include "Qflib/multilist.h"
#include "Qflib/persist.h"
#include "Qflib/refcount.h"
#include "Qflib/vector.h"
#include "Qflib/wwstring.h"
#include "engine/core/intersect.h"
#include "engine/math/aabox.h"
#include "engine/math/coltest.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"
#include "engine/math/vector3.h"

class CameraClass;
class DecalGeneratorClass;
class HAnimClass;
class HAnimComboClass;
class HTreeClass;
class MaterialInfoClass;
class RenderContextClass;
class RenderObjClass;
class SceneClass;
class SpecialRenderContextClass;

// A hook an owner puts on an object: the scene renders the object only when Pre_Render says true,
// and calls Post_Render afterwards in either case. The object deletes its hook.
class RenderHookClass {
 public:
  virtual ~RenderHookClass() = default;
  virtual bool Pre_Render(RenderObjClass* object, RenderContextClass& context) = 0;
  virtual void Post_Render(RenderObjClass* object, RenderContextClass& context) = 0;
};

class RenderObjClass : public PersistentObjectClass, public RefCountedClass, public MultiLinkObjectClass {
 public:
  enum : int {
    CLASSID_UNKNOWN = -1,
    CLASSID_MESH = 0,
    CLASSID_DISTLOD = 2,
    CLASSID_LINE3D = 6,
    CLASSID_BITMAP2D = 7,
    CLASSID_CAMERA = 8,
    CLASSID_DYNAMESH = 9,
    CLASSID_DYNASCREENMESH = 10,
    CLASSID_LIGHT = 14,
    CLASSID_PARTICLEEMITTER = 15,
    CLASSID_PARTICLEBUFFER = 16,
    CLASSID_NULL = 22,
    CLASSID_COLLECTION = 23,
    CLASSID_HLOD = 25,
    CLASSID_AABOX = 26,
    CLASSID_OBBOX = 27,
    CLASSID_SEGLINE = 28,
    CLASSID_SPHERE = 29,
    CLASSID_RING = 30,
    CLASSID_DAZZLE = 32,
    CLASSID_TERRAIN = 35,
    CLASSID_SHDMESH = 36,
    CLASSID_CLIENT_FIRST = 0x10000,
  };

  // Bits of the flag word.
  enum : uint32_t {
    COLLISION_TYPE_MASK = 0xFF,
    IS_VISIBLE = 0x100,
    IS_NOT_HIDDEN = 0x200,
    IS_NOT_ANIMATION_HIDDEN = 0x400,
    IS_FORCE_VISIBLE = 0x800,
    BOUNDING_VOLUMES_VALID = 0x2000,
    IS_TRANSLUCENT = 0x4000,
    IGNORE_LOD_COST = 0x8000,
    SUBOBJS_NEED_TRANSFORM = 0x20000,
    DEFAULT_FLAGS = 0x601,
  };

  // The modes of the third Set_Animation form.
  enum AnimMode { ANIM_MODE_MANUAL = 0, ANIM_MODE_LOOP, ANIM_MODE_ONCE, ANIM_MODE_LOOP_PINGPONG };

  static constexpr uint32_t PERSIST_FACTORY_ID = 0x10000;
  static constexpr uint32_t PERSIST_CHUNK = 0x555040;
  // The longest saved name the loader takes (a micro-chunk holds at most 255 bytes).
  static constexpr int MAX_PERSIST_NAME = 254;

  RenderObjClass();
  // A copy in no scene, container or list, without user data or render hook, with one reference.
  RenderObjClass(const RenderObjClass& src);
  // Copies hidden, hidden by animation, always visible, the collision type and the size factor;
  // transform, scene and container stay.
  RenderObjClass& operator=(const RenderObjClass& that);
  ~RenderObjClass() override;

  virtual RenderObjClass* Clone() const { return nullptr; }
  virtual int Class_ID() const { return CLASSID_UNKNOWN; }
  virtual const char* Get_Name() const { return "UNNAMED"; }
  virtual void Set_Name(const char* /*name*/) {}
  virtual const char* Get_Base_Model_Name() const { return nullptr; }
  virtual void Set_Base_Model_Name(const char* /*name*/) {}
  virtual int Get_Num_Polys() const { return 0; }

  virtual void Render(RenderContextClass& context) = 0;
  virtual void Render_Special_Pass(SpecialRenderContextClass& /*context*/) {}
  virtual void On_Frame_Update() {}
  virtual void Restart() {}

  // ---- scene and container ----
  virtual void Add(SceneClass* scene);
  virtual bool Remove();
  virtual SceneClass* Get_Scene();
  virtual SceneClass* Peek_Scene() const { return Scene; }
  virtual void Set_Container(RenderObjClass* container) { Container = container; }
  virtual RenderObjClass* Get_Container() const { return Container; }

  // ---- transform ----
  virtual void Refresh_Transform();
  virtual void Set_Transform(const Matrix3x4& m);
  virtual void Set_Position(const Vector3& position);
  const Matrix3x4& Get_Transform() const {
    const_cast<RenderObjClass*>(this)->Refresh_Transform();
    return Transform;
  }
  const Matrix3x4& Peek_Transform() const { return Transform; }
  Vector3 Get_Position() const;
  bool Is_Transform_Identity() const { return IsTransformIdentity; }

  virtual void Notify_Added(SceneClass* scene) { Scene = scene; }
  virtual void Notify_Removed(SceneClass* /*scene*/) { Scene = nullptr; }

  // ---- sub-objects and bones ----
  virtual int Get_Num_Sub_Objects() const { return 0; }
  virtual RenderObjClass* Get_Sub_Object(int /*index*/) const { return nullptr; }
  virtual bool Add_Sub_Object(RenderObjClass* /*object*/) { return false; }
  virtual bool Remove_Sub_Object(RenderObjClass* /*object*/) { return false; }
  virtual RenderObjClass* Get_Sub_Object_By_Name(const char* name) const;
  virtual int Get_Num_Sub_Objects_On_Bone(int /*bone_index*/) const { return 0; }
  virtual RenderObjClass* Get_Bone_Sub_Object(int /*index*/, int /*bone_index*/) const { return nullptr; }
  virtual int Get_Sub_Object_Bone(RenderObjClass* /*object*/) const { return 0; }
  virtual bool Attach_To_Bone(RenderObjClass* object, const char* bone_name) {
    return Attach_To_Bone(object, Get_Bone_Index(bone_name));
  }
  virtual bool Attach_To_Bone(RenderObjClass* /*object*/, int /*bone_index*/) { return false; }
  virtual int Detach_From_Bone(const char* bone_name) { return Detach_From_Bone(Get_Bone_Index(bone_name)); }
  virtual int Detach_From_Bone(int bone_index);
  virtual void Refresh_Sub_Object_Transforms() {}

  // ---- animation ----
  virtual void Set_Animation(HAnimComboClass* /*combo*/) {}
  virtual void Set_Animation(HAnimClass* /*anim*/, float /*frame*/, HAnimClass* /*anim2*/, float /*frame2*/,
                             float /*blend*/) {}
  virtual void Set_Animation(HAnimClass* /*anim*/, float /*frame*/, int /*mode*/) {}
  virtual void Set_Animation() {}
  virtual HAnimClass* Peek_Animation() const { return nullptr; }
  virtual int Get_Num_Bones() const { return 0; }
  virtual const char* Get_Bone_Name(int /*bone_index*/) const { return nullptr; }
  virtual int Get_Bone_Index(const char* /*bone_name*/) const { return 0; }
  virtual const Matrix3x4& Get_Bone_Transform(const char* /*bone_name*/) { return Get_Transform(); }
  virtual const Matrix3x4& Get_Bone_Transform(int /*bone_index*/) { return Get_Transform(); }
  virtual void Take_Bone_Control(int /*bone_index*/) {}
  virtual void Release_Bone_Control(int /*bone_index*/) {}
  virtual bool Is_Bone_Controlled(int /*bone_index*/) const { return false; }
  virtual void Set_Controlled_Bone_Transform(int /*bone_index*/, const Matrix3x4& /*m*/, bool /*world_space*/) {}
  virtual const HTreeClass* Get_HTree() const { return nullptr; }

  // ---- collision and picking ----
  virtual bool Cast_Ray(RayCastTestClass& /*test*/) { return false; }
  virtual bool Cast_AABox(AlignedBoxSweepTestClass& /*test*/) { return false; }
  virtual bool Cast_OBBox(OrientedBoxSweepTestClass& /*test*/) { return false; }
  virtual bool Intersect_AABox(AlignedBoxIntersectionTestClass& /*test*/) { return false; }
  virtual bool Intersect_OBBox(OrientedBoxIntersectionTestClass& /*test*/) { return false; }
  virtual bool Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result);
  virtual bool Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result);
  virtual bool Intersect_Sphere_Coarse(const IntersectionQueryClass& query, IntersectionResultClass& result);

  // ---- bounds ----
  virtual const SphereClass& Get_Bounding_Sphere() const;
  virtual const AlignedBoxClass& Get_Bounding_Box() const;
  virtual void Get_Local_Bounding_Sphere(SphereClass& sphere) const { sphere = SphereClass({0, 0, 0}, 1.0f); }
  virtual void Get_Local_Bounding_Box(AlignedBoxClass& box) const { box = AlignedBoxClass({0, 0, 0}, {0, 0, 0}); }
  virtual void Refresh_Local_Bounds() {}

  // ---- levels of detail ----
  virtual void Register_With_LOD_Optimizer(CameraClass* camera);
  virtual void Compute_LOD_Factors() {}
  virtual void Increment_LOD() {}
  virtual void Decrement_LOD() {}
  virtual float Get_Cost() const;
  virtual float Get_Value() const { return 3.4028235e38f; }
  virtual float Get_Value_If_Finer() const { return -1.0f; }
  virtual void Set_LOD_Level(int /*level*/) {}
  virtual int Get_LOD_Level() const { return 0; }
  virtual int Get_LOD_Count() const { return 1; }
  virtual void Set_LOD_Bias(float /*bias*/) {}
  virtual int Fill_LOD_Tables(float screen_area, float* values, float* costs);
  virtual RenderObjClass* Get_Current_LOD() {
    Add_Ref();
    return this;
  }

  // ---- dependencies, decals, materials, user data ----
  virtual bool List_Dependencies(GrowableVectorClass<StringClass>& list, bool recursive);
  virtual bool List_Textures(GrowableVectorClass<StringClass>& list, bool recursive);
  virtual void Create_Decal(DecalGeneratorClass* /*generator*/) {}
  virtual void Delete_Decal(uint32_t /*decal_id*/) {}
  virtual MaterialInfoClass* Get_Material_Info() { return nullptr; }
  virtual void Set_User_Data(void* value, bool /*recursive*/ = false) { User_Data = value; }
  virtual void* Get_User_Data() const { return User_Data; }
  virtual int Get_Num_Points() const { return 0; }
  virtual void Get_Point(int /*index*/, Vector3& /*point*/) const {}
  virtual float Get_Screen_Size(CameraClass& camera);
  virtual void Scale(float /*x*/, float /*y*/, float /*z*/) {}
  virtual void Scale(float /*factor*/) {}
  virtual int Get_Sort_Level() const { return 0; }
  virtual void Set_Sort_Level(int /*level*/) {}

  // ---- flags ----
  virtual bool Is_Visible_In_Tree() const {
    const uint32_t all = IS_VISIBLE | IS_NOT_HIDDEN | IS_NOT_ANIMATION_HIDDEN;
    return (Bits & all) == all;
  }
  virtual bool Is_Shown() const {
    const uint32_t all = IS_NOT_HIDDEN | IS_NOT_ANIMATION_HIDDEN;
    return (Bits & all) == all;
  }
  virtual bool Is_Visible() const { return (Bits & IS_VISIBLE) != 0; }
  virtual void Set_Visible(bool on) { Set_Bit(IS_VISIBLE, on); }
  virtual bool Is_Hidden() const { return (Bits & IS_NOT_HIDDEN) == 0; }
  virtual void Set_Hidden(bool on) { Set_Bit(IS_NOT_HIDDEN, !on); }
  virtual bool Is_Hidden_By_Animation() const { return (Bits & IS_NOT_ANIMATION_HIDDEN) == 0; }
  virtual void Set_Hidden_By_Animation(bool on) { Set_Bit(IS_NOT_ANIMATION_HIDDEN, !on); }
  virtual bool Is_Always_Visible() const { return (Bits & IS_FORCE_VISIBLE) != 0; }
  virtual void Set_Always_Visible(bool on) { Set_Bit(IS_FORCE_VISIBLE, on); }
  virtual bool Is_Translucent() const { return (Bits & IS_TRANSLUCENT) != 0; }
  virtual void Set_Translucent(bool on) { Set_Bit(IS_TRANSLUCENT, on); }
  virtual int Get_Collision_Type() const { return int(Bits & COLLISION_TYPE_MASK); }
  virtual void Set_Collision_Type(int mask) {
    Bits = (Bits & ~uint32_t(COLLISION_TYPE_MASK)) | ((uint32_t(mask) & 0xFE) | 1);
  }
  virtual bool Is_Complete() { return false; }
  virtual bool Is_In_Scene() { return Scene != nullptr; }
  virtual float Get_Size_Factor() const { return SizeFactor; }
  virtual void Set_Size_Factor(float factor) { SizeFactor = factor; }

  // ---- helpers of the above ----
  virtual void Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only);
  virtual void Refresh_Cached_Bounds() const;
  virtual void Collect_Sub_Object_Flags();

  // ---- persistence ----
  const PersistFactoryClass* Get_Factory() const override;

  uint32_t Get_Flags() const { return Bits; }
  // An object that keeps its detail whatever the budget: the visibility check leaves it out of the
  // level-of-detail optimizer.
  void Set_Ignore_LOD_Cost(bool on) { Set_Bit(IGNORE_LOD_COST, on); }
  RenderHookClass* Get_Render_Hook() const { return RenderHook; }
  // Takes ownership of the hook (the previous one is deleted).
  void Set_Render_Hook(RenderHookClass* hook);

 protected:
  void Set_Bit(uint32_t bit, bool on) { Bits = on ? (Bits | bit) : (Bits & ~bit); }
  void Invalidate_Cached_Bounding_Volumes() { Bits &= ~uint32_t(BOUNDING_VOLUMES_VALID); }

  uint32_t Bits = DEFAULT_FLAGS;
  Matrix3x4 Transform;
  mutable SphereClass CachedBoundingSphere{{0.0f, 0.0f, 0.0f}, 1.0f};
  mutable AlignedBoxClass CachedBoundingBox{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
  float SizeFactor;
  bool IsTransformIdentity = false;
  SceneClass* Scene = nullptr;
  RenderObjClass* Container = nullptr;
  void* User_Data = nullptr;
  RenderHookClass* RenderHook = nullptr;

  friend class SceneClass;
};

// The factory that saves a render object as its name and transform (chunk id 0x10000).
class RenderObjPersistFactoryClass : public PersistFactoryClass {
 public:
  uint32_t Chunk_ID() const override { return RenderObjClass::PERSIST_FACTORY_ID; }
  PersistentObjectClass* Load(ChunkReaderClass& reader) const override;
  bool Save(ChunkWriterClass& writer, PersistentObjectClass* object) const override;

  // The open micro-chunk as a saved 32-bit object id (4 bytes) or transform (12 floats, row by row);
  // another size is reported under the category and gives false, the value unchanged.
  static bool Read_Saved_Id(ChunkReaderClass& reader, const char* category, uint32_t& id);
  static bool Read_Saved_Transform(ChunkReaderClass& reader, const char* category, Matrix3x4& transform);
};

extern const RenderObjPersistFactoryClass RenderObjPersistFactory;
