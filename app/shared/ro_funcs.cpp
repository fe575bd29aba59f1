/*
 * Changes and queries render objects, mostly by walking their sub-object trees. Texture, material,
 * emitter and picking work goes through one shared table of hooks, so Set_Render_Obj_Mesh_Hooks
 * has to run first; a null hook is skipped. Sort levels, detail levels and bounding spheres are
 * handled here directly. Each walk gives back the reference that Get_Sub_Object hands out, after
 * its last use of the sub-object.
 */
#include "app/shared/ro_funcs.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/sphere.h"
#include "engine/mesh/matinfo.h"

namespace {

RenderObjMeshHooks& Hooks() {
  static RenderObjMeshHooks hooks;
  return hooks;
}

// Get_Material_Info adds a reference, which the question must not keep.
bool Is_Mesh(RenderObjClass* robj) {
  // Having material info is what makes an object a mesh here, whatever its class ID.
  MaterialInfoClass* info = robj->Get_Material_Info();
  if (info == nullptr) return false;
  info->Release_Ref();
  return true;
}

// Calls act on every mesh of the tree; true when any call said so.
template <class Act>
bool For_Each_Mesh(RenderObjClass* robj, Act act) {
  if (robj == nullptr) return false;
  // A mesh ends the descent: its own sub-objects are not visited.
  if (Is_Mesh(robj)) return act(robj);
  bool any = false;
  const int count = robj->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    // The recursive call stands first so that every sub-object is handled even after one has
    // returned true.
    if (For_Each_Mesh(sub, act)) any = true;
    sub->Release_Ref();
  }
  return any;
}

}  // namespace

void Set_Render_Obj_Mesh_Hooks(const RenderObjMeshHooks& hooks) { Hooks() = hooks; }
const RenderObjMeshHooks& Get_Render_Obj_Mesh_Hooks() { return Hooks(); }

bool Set_Render_Obj_Texture(RenderObjClass* robj, TextureClass* texture, int index) {
  if (robj == nullptr || texture == nullptr) return false;
  const bool is_mesh = robj->Class_ID() == RenderObjClass::CLASSID_MESH;
  G_ASSERT(is_mesh);
  // Only the object itself is considered; a mesh deeper in its tree is not searched for.
  if (!Is_Mesh(robj) || Hooks().Set_Texture == nullptr) return false;
  return Hooks().Set_Texture(robj, texture, index);
}

TextureClass* Get_Render_Obj_Texture(RenderObjClass* robj, int index) {
  if (robj == nullptr || !Is_Mesh(robj) || Hooks().Get_Texture == nullptr) return nullptr;
  return Hooks().Get_Texture(robj, index);
}

bool Set_Render_Obj_Emissive(RenderObjClass* robj, float r, float g, float b) {
  // False can mean no mesh, no hook, or a hook that refused for every mesh.
  return For_Each_Mesh(robj, [=](RenderObjClass* m) { return Hooks().Set_Emissive != nullptr && Hooks().Set_Emissive(m, r, g, b); });
}

bool Set_Render_Obj_Opacity(RenderObjClass* robj, float opacity) {
  return For_Each_Mesh(robj, [=](RenderObjClass* m) { return Hooks().Set_Opacity != nullptr && Hooks().Set_Opacity(m, opacity); });
}

bool Set_Render_Obj_Emissive_From_Diffuse(RenderObjClass* robj, bool halve) {
  return For_Each_Mesh(robj, [=](RenderObjClass* m) {
    return Hooks().Set_Emissive_From_Diffuse != nullptr && Hooks().Set_Emissive_From_Diffuse(m, halve);
  });
}

bool Set_Render_Obj_Additive(RenderObjClass* robj) {
  return For_Each_Mesh(robj, [](RenderObjClass* m) { return Hooks().Set_Additive != nullptr && Hooks().Set_Additive(m); });
}

// Unlike the setters above, the result tells whether a mesh exists, not whether the hook did
// anything.
bool Set_Render_Obj_Highlight_Shader(RenderObjClass* robj) {
  return For_Each_Mesh(robj, [](RenderObjClass* m) {
    if (Hooks().Set_Highlight_Shader != nullptr) Hooks().Set_Highlight_Shader(m);
    return true;  // a mesh was found
  });
}

int Make_Render_Obj_Unique(RenderObjClass* robj, bool vertices) {
  if (robj == nullptr) return 0;
  For_Each_Mesh(robj, [=](RenderObjClass* m) {
    if (Hooks().Make_Unique != nullptr) Hooks().Make_Unique(m, vertices);
    return true;
  });
  // Counts the direct sub-objects, not the meshes made unique; a single mesh gives 0.
  return Is_Mesh(robj) ? 0 : robj->Get_Num_Sub_Objects();
}

int Set_Sort_Level_Recursive(RenderObjClass* robj, int level, bool step) {
  if (robj == nullptr) return 0;
  robj->Set_Sort_Level(level);
  // Reads the level back, as the object may not have kept the one it was given. With step, level 3
  // gives 3, 2, 1, 0 down the tree, and 0 then stays 0 because it is never stepped.
  const int sub_level = (step && level != 0) ? robj->Get_Sort_Level() - 1 : level;
  const int count = robj->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Set_Sort_Level_Recursive(sub, sub_level, step);
    sub->Release_Ref();
  }
  return count;
}

bool Raise_Sort_Level(RenderObjClass* robj, int delta, RenderObjClass* reference) {
  if (robj == nullptr) return false;
  if (reference == nullptr) reference = robj;
  int base = reference->Get_Sort_Level();
  if (base == 0) {
    // A reference at level 0 takes the lowest nonzero level of its direct sub-objects. The start
    // value 32 lies one above the highest valid level, so with none found a delta of -1 lands on
    // 31. Sub-levels 0, 12 and 9 with delta -2 give 7.
    base = 32;
    const int count = reference->Get_Num_Sub_Objects();
    for (int i = 0; i < count; ++i) {
      RenderObjClass* sub_obj = reference->Get_Sub_Object(i);
      if (REPORT_IF(!sub_obj)) continue;
      const int level = sub_obj->Get_Sort_Level();
      if (level != 0) base = std::min(base, level);
      sub_obj->Release_Ref();
    }
  }
  const int level = base + delta;
  // Checked before anything is set, so a refused raise leaves the tree as it was.
  if (level < 1 || level > 31) return false;
  robj->Set_Sort_Level(level);
  // If the object kept the level, its sub-objects start one below; otherwise they take the level
  // themselves. For 7 that means 6 or 7, stepping down further below.
  const int sub_level = robj->Get_Sort_Level() == level ? level - 1 : level;
  const int count = robj->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Set_Sort_Level_Recursive(sub, sub_level, true);
    sub->Release_Ref();
  }
  return true;
}

void Set_LOD_To_Max_Recursive(RenderObjClass* robj) {
  if (robj == nullptr) return;
  robj->Set_LOD_Level(robj->Get_LOD_Count() - 1);
  const int count = robj->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Set_LOD_To_Max_Recursive(sub);
    sub->Release_Ref();
  }
}

void Grow_Sphere(SphereClass& sphere, const SphereClass& other) {
  const Vector3 delta(other.Center.x - sphere.Center.x, other.Center.y - sphere.Center.y,
                      other.Center.z - sphere.Center.z);
  const float d = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  // Concentric spheres need just the larger radius, and d must not reach the division below as
  // zero.
  if (d == 0.0f) {
    sphere.Radius = std::max(sphere.Radius, other.Radius);
    return;
  }
  // Half the span across both spheres. Centres 4 apart with radii 1 and 3 give r = 4 and t = 0.75,
  // so the centre moves 3 towards the other. A radius already above r means that sphere contains
  // the other.
  const float r = (d + sphere.Radius + other.Radius) / 2;
  if (sphere.Radius > r) return;
  if (other.Radius > r) {
    sphere = other;
    return;
  }
  const float t = (r - sphere.Radius) / d;
  sphere.Center = Vector3(sphere.Center.x + delta.x * t, sphere.Center.y + delta.y * t, sphere.Center.z + delta.z * t);
  sphere.Radius = r;
}

int Get_Bounds_With_Emitters(SphereClass* sphere, RenderObjClass* robj) {
  if (REPORT_IF(!sphere) || robj == nullptr) return 0;
  *sphere = robj->Get_Bounding_Sphere();
  int merged = 0;
  const int count = robj->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    if (sub->Class_ID() == RenderObjClass::CLASSID_PARTICLEEMITTER) {
      SphereClass bounds;
      const bool subobj = Hooks().Get_Emitter_Bounds != nullptr && Hooks().Get_Emitter_Bounds(sub, bounds);
      // Bounds of zero radius are left out, since merging them would stretch the sphere to a bare
      // point. The return value counts only emitters that were merged, among direct sub-objects.
      if (!REPORT_IF(!subobj) && bounds.Radius != 0.0f) {
        Grow_Sphere(*sphere, bounds);
        ++merged;
      }
    }
    sub->Release_Ref();
  }
  return merged;
}

bool Pick_Render_Obj(RenderObjClass* robj, float x, float y, SceneClass* scene, CameraClass* camera) {
  if (REPORT_IF(!scene) || REPORT_IF(!camera) || robj == nullptr) return false;
  return Hooks().Pick != nullptr && Hooks().Pick(robj, x, y, scene, camera);
}

int Texel_Of(int size, float fraction) {
  if (size <= 0 || !(fraction > 0.0f)) return 0;  // NaN and negatives read the first texel
  const float texel = static_cast<float>(size) * fraction;
  // Clamped while still a float, because converting an out-of-range float to int is undefined.
  // Size 256 maps 0.5 to 128, and 1.0 or more to 255; coordinates do not wrap.
  if (texel >= static_cast<float>(size - 1)) return size - 1;
  return static_cast<int>(texel);
}

RenderObjColor Get_Render_Obj_Texel(RenderObjClass* robj, float u, float v) {
  RenderObjColor color;
  const bool material = robj != nullptr && Is_Mesh(robj);
  if (REPORT_IF(!material)) return color;
  int width = 0, height = 0;
  const bool tex = Hooks().Get_Texture_Size != nullptr && Hooks().Get_Texture_Size(robj, width, height);
  if (REPORT_IF(!tex)) return color;
  // A separate variable, so that a failed read returns the default colour and not a half-written
  // one.
  RenderObjColor read;
  const bool surf = Hooks().Read_Texel != nullptr && Hooks().Read_Texel(robj, Texel_Of(width, u), Texel_Of(height, v), read);
  if (REPORT_IF(!surf)) return color;
  return read;
}
