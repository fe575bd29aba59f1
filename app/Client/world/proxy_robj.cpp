/*
 * Lets one render object appear in a second place by forwarding questions and commands to it.
 * Set_Render_Obj is the one place where the held object is exchanged, and it keeps the references
 * and the cached bounds in step. Render writes the proxy's transform into the held object just
 * before drawing it. The held object is therefore shared state: a level of detail, sub-object or
 * translucency changed through one proxy changes for its other holders too. The sort level stays
 * with the proxy. Without a held object, the forwarding methods do nothing or give a neutral
 * answer.
 */
#include "app/Client/world/proxy_robj.h"

#include <cstdio>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

ProxyRObj::~ProxyRObj() {
  if (ProxiedObject != nullptr) ProxiedObject->Release_Ref();
}

bool ProxyRObj::Set_Render_Obj(RenderObjClass* object) {
  if (object == ProxiedObject) return false;
  // Standing for itself, directly or through other proxies, would draw forever.
  for (RenderObjClass* o = object; o != nullptr;) {
    // The walk ends because this check has kept the existing chains free of loops. If A stands for
    // B and B is asked to stand for A, the walk steps from A to B, meets this and refuses.
    if (REPORT_IF(o == this)) return false;
    o = o->Class_ID() == CLASSID_PROXY ? static_cast<ProxyRObj*>(o)->ProxiedObject : nullptr;
  }
  // The new object is referenced before the old one is released, because the old one may hold its
  // last other reference, as when a proxy is replaced by the object it stood for.
  if (object != nullptr) object->Add_Ref();
  if (ProxiedObject != nullptr) ProxiedObject->Release_Ref();
  ProxiedObject = object;
  // The bounds come from the held object, so those cached for the previous one no longer apply.
  Invalidate_Cached_Bounding_Volumes();
  return true;
}

// The copy shares the held object and takes its own reference through Set_Render_Obj; the model is
// not duplicated. The proxy's transform is not carried over.
RenderObjClass* ProxyRObj::Clone() const {
  auto* copy = new ProxyRObj();
  copy->Set_Render_Obj(ProxiedObject);
  copy->SortLevel = SortLevel;
  return copy;
}

const char* ProxyRObj::Get_Name() const {
  if (ProxiedObject == nullptr) return "Proxy";
  const char* name = ProxiedObject->Get_Name();
  // "Proxy of " takes 9 of the 100 bytes and the terminator 1, so 90 characters of the name fit
  // and snprintf cuts the rest.
  std::snprintf(Name, sizeof(Name), "Proxy of %s", name != nullptr ? name : "");
  return Name;
}

int ProxyRObj::Get_Num_Polys() const { return ProxiedObject ? ProxiedObject->Get_Num_Polys() : 0; }

void ProxyRObj::Render(RenderContextClass& context) {
  ProfileScopeClass scope("ProxyRObj::Render");
  if (ProxiedObject == nullptr || !Is_Shown()) return;
  // A queued proxy returns before it touches the held object. Several proxies of one object can
  // wait in the lists, since the shared transform is written only right before a draw.
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel > 0) {
    QF3D::Add_To_Static_Sort_List(this, unsigned(SortLevel));
    return;
  }
  ProxiedObject->Refresh_Transform();
  Refresh_Transform();
  ProxiedObject->Set_Transform(Peek_Transform());
  ProxiedObject->Render(context);
}

int ProxyRObj::Get_Num_Sub_Objects() const { return ProxiedObject ? ProxiedObject->Get_Num_Sub_Objects() : 0; }
RenderObjClass* ProxyRObj::Get_Sub_Object(int index) const {
  return ProxiedObject ? ProxiedObject->Get_Sub_Object(index) : nullptr;
}
bool ProxyRObj::Add_Sub_Object(RenderObjClass* object) {
  return ProxiedObject ? ProxiedObject->Add_Sub_Object(object) : false;
}
bool ProxyRObj::Remove_Sub_Object(RenderObjClass* object) {
  return ProxiedObject ? ProxiedObject->Remove_Sub_Object(object) : false;
}
RenderObjClass* ProxyRObj::Get_Sub_Object_By_Name(const char* name) const {
  return ProxiedObject ? ProxiedObject->Get_Sub_Object_By_Name(name) : nullptr;
}
int ProxyRObj::Get_Num_Sub_Objects_On_Bone(int bone_index) const {
  return ProxiedObject ? ProxiedObject->Get_Num_Sub_Objects_On_Bone(bone_index) : 0;
}
RenderObjClass* ProxyRObj::Get_Bone_Sub_Object(int index, int bone_index) const {
  return ProxiedObject ? ProxiedObject->Get_Bone_Sub_Object(index, bone_index) : nullptr;
}
int ProxyRObj::Get_Sub_Object_Bone(RenderObjClass* object) const {
  return ProxiedObject ? ProxiedObject->Get_Sub_Object_Bone(object) : 0;
}
bool ProxyRObj::Attach_To_Bone(RenderObjClass* object, int bone_index) {
  return ProxiedObject ? ProxiedObject->Attach_To_Bone(object, bone_index) : false;
}
int ProxyRObj::Detach_From_Bone(const char* bone_name) {
  return ProxiedObject ? ProxiedObject->Detach_From_Bone(bone_name) : 0;
}

// The queries are passed on unchanged; of the methods here, only Render hands over the proxy's
// transform. An empty proxy reports no hit and leaves the test or result untouched.
bool ProxyRObj::Cast_Ray(RayCastTestClass& test) { return ProxiedObject ? ProxiedObject->Cast_Ray(test) : false; }
bool ProxyRObj::Cast_AABox(AlignedBoxSweepTestClass& test) {
  return ProxiedObject ? ProxiedObject->Cast_AABox(test) : false;
}
bool ProxyRObj::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  return ProxiedObject ? ProxiedObject->Cast_OBBox(test) : false;
}
bool ProxyRObj::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  return ProxiedObject ? ProxiedObject->Intersect_AABox(test) : false;
}
bool ProxyRObj::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  return ProxiedObject ? ProxiedObject->Intersect_OBBox(test) : false;
}
bool ProxyRObj::Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  return ProxiedObject ? ProxiedObject->Intersect(query, result) : false;
}
bool ProxyRObj::Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  return ProxiedObject ? ProxiedObject->Intersect_Sphere(query, result) : false;
}
bool ProxyRObj::Intersect_Sphere_Coarse(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  return ProxiedObject ? ProxiedObject->Intersect_Sphere_Coarse(query, result) : false;
}

void ProxyRObj::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  if (ProxiedObject != nullptr) ProxiedObject->Get_Local_Bounding_Sphere(sphere);
  else sphere = SphereClass(Vector3(0.0f, 0.0f, 0.0f), 1.0f);
}

void ProxyRObj::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  if (ProxiedObject != nullptr) ProxiedObject->Get_Local_Bounding_Box(box);
  else box = AlignedBoxClass(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
}

void ProxyRObj::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (ProxiedObject != nullptr) ProxiedObject->Register_With_LOD_Optimizer(camera);
}
void ProxyRObj::Increment_LOD() {
  if (ProxiedObject != nullptr) ProxiedObject->Increment_LOD();
}
void ProxyRObj::Decrement_LOD() {
  if (ProxiedObject != nullptr) ProxiedObject->Decrement_LOD();
}
// An empty proxy keeps its cost just above zero, gives the largest finite float as its value and
// -1 for a finer level, and counts as level 0 of 1.
float ProxyRObj::Get_Cost() const { return ProxiedObject ? ProxiedObject->Get_Cost() : 0.000001f; }
float ProxyRObj::Get_Value() const { return ProxiedObject ? ProxiedObject->Get_Value() : 3.4028235e38f; }
float ProxyRObj::Get_Value_If_Finer() const { return ProxiedObject ? ProxiedObject->Get_Value_If_Finer() : -1.0f; }
void ProxyRObj::Set_LOD_Level(int level) {
  if (ProxiedObject != nullptr) ProxiedObject->Set_LOD_Level(level);
}
int ProxyRObj::Get_LOD_Level() const { return ProxiedObject ? ProxiedObject->Get_LOD_Level() : 0; }
int ProxyRObj::Get_LOD_Count() const { return ProxiedObject ? ProxiedObject->Get_LOD_Count() : 1; }
void ProxyRObj::Set_LOD_Bias(float bias) {
  if (ProxiedObject != nullptr) ProxiedObject->Set_LOD_Bias(bias);
}
RenderObjClass* ProxyRObj::Get_Current_LOD() {
  if (ProxiedObject != nullptr) return ProxiedObject->Get_Current_LOD();
  // The caller receives a counted reference that it has to release, so the proxy adds one before
  // it hands out itself.
  Add_Ref();
  return this;
}
MaterialInfoClass* ProxyRObj::Get_Material_Info() {
  return ProxiedObject ? ProxiedObject->Get_Material_Info() : nullptr;
}

bool ProxyRObj::Is_Translucent() const { return ProxiedObject ? ProxiedObject->Is_Translucent() : false; }
void ProxyRObj::Set_Translucent(bool on) {
  if (ProxiedObject != nullptr) ProxiedObject->Set_Translucent(on);
}
bool ProxyRObj::Is_Complete() { return ProxiedObject ? ProxiedObject->Is_Complete() : false; }

// The held object itself is scaled, so its size changes for every holder.
void ProxyRObj::Scale_Render_Obj(float factor) {
  if (ProxiedObject != nullptr) ProxiedObject->Scale(factor);
}
