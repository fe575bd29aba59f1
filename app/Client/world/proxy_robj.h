#pragma once
// ProxyRObj: a render object that draws another one, held by reference, at the proxy's own place. It
// lets one model appear in a second scene with a transform of its own (the picture-in-picture views,
// the target display, icons rendered into textures). The proxy answers geometric, level-of-detail and
// hierarchy questions on behalf of the object it stands for; without one it draws nothing and answers
// as a unit sphere at the origin.
//
// Drawing gives the proxied object the proxy's transform, which the object keeps afterwards. With a
// sort level above 0 and the static sort lists in use, the proxy is queued there and drawn later.
// A proxy never stands for itself, nor for a proxy that (through others) stands for it.

#include <cstdint>

#include "engine/core/rendobj.h"

class ProxyRObj : public RenderObjClass {
 public:
  static constexpr int CLASSID_PROXY = 0x10002;
  // Get_Name's text, terminator included.
  static constexpr int NAME_SIZE = 100;

  ProxyRObj() = default;
  ProxyRObj(const ProxyRObj&) = delete;
  ProxyRObj& operator=(const ProxyRObj&) = delete;
  ~ProxyRObj() override;

  // False (nothing changes) when the object is the proxied one already, or would make a loop of
  // proxies; otherwise the previous object is released and the new one (null allowed) referenced.
  bool Set_Render_Obj(RenderObjClass* object);
  RenderObjClass* Peek_Render_Obj() const { return ProxiedObject; }

  RenderObjClass* Clone() const override;
  int Class_ID() const override { return CLASSID_PROXY; }
  // "Proxy of <name>", cut to fit 100 characters; the text belongs to the proxy and changes with the
  // next call.
  const char* Get_Name() const override;
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;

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

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;
  bool Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) override;
  bool Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result) override;
  bool Intersect_Sphere_Coarse(const IntersectionQueryClass& query, IntersectionResultClass& result) override;

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;

  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Increment_LOD() override;
  void Decrement_LOD() override;
  float Get_Cost() const override;
  float Get_Value() const override;
  float Get_Value_If_Finer() const override;
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override;
  int Get_LOD_Count() const override;
  void Set_LOD_Bias(float bias) override;
  RenderObjClass* Get_Current_LOD() override;
  MaterialInfoClass* Get_Material_Info() override;

  int Get_Sort_Level() const override { return SortLevel; }
  void Set_Sort_Level(int level) override { SortLevel = level; }
  bool Is_Translucent() const override;
  void Set_Translucent(bool on) override;
  bool Is_Complete() override;

  // Scales the proxied object uniformly; nothing without one.
  virtual void Scale_Render_Obj(float factor);

 private:
  RenderObjClass* ProxiedObject = nullptr;  // one reference
  int32_t SortLevel = 0;
  mutable char Name[NAME_SIZE] = {};
};
