/*
 * Restyles finished models by walking down to their meshes and rewriting materials: decals, region
 * colours and metals, weapon colours, clothing and the name plate; it also poses models at a point
 * of an animation. Names decide what is touched: bone names give regions and weapon mounts, mesh
 * names give decal slots, plates and clothing, and vertex material names tell primary, secondary
 * and skin apart. Before a mesh is changed it is given a model of its own, and its material info
 * is fetched only after that, since anything held earlier may belong to the shared model.
 */
#include "app/Client/figures/shiputils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/figures/decal.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_texture.h"
#include "app/Client/figures/shiputils_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/rendobj.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

namespace {

bool Is_Mesh(RenderObjClass* robj) { return robj->Class_ID() == RenderObjClass::CLASSID_MESH; }

// The prefix must be in lower case, as only the text is converted. A text shorter than the prefix
// fails at its terminating zero, so nothing beyond it is read.
bool Starts_No_Case(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Visits each sub-object, releasing it after the visit.
template <class F>
void For_Each_Sub_Object(RenderObjClass* robj, F&& visit) {
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    visit(sub);
    sub->Release_Ref();
  }
}

// Like the walk above, but for one bone. The reference is given back after the visit, so a visitor
// that wants to keep the sub-object needs its own.
template <class F>
void For_Each_On_Bone(RenderObjClass* robj, int bone, F&& visit) {
  for (int j = 0; j < robj->Get_Num_Sub_Objects_On_Bone(bone); ++j) {
    RenderObjClass* sub = robj->Get_Bone_Sub_Object(j, bone);
    if (sub == nullptr) continue;
    visit(sub);
    sub->Release_Ref();
  }
}

// One setting's material: the stage-1 mapper, the colour and the detail-colour value.
struct SettingMaterial {
  TextureMapperClass* Mapper = nullptr;  // one reference
  Vector3 Color;
  unsigned Detail = 0;
  // Releases the reference that came with creating the mapper. A copy of this struct would release
  // it a second time, so it is passed only by reference.
  ~SettingMaterial() {
    if (Mapper) Mapper->Release_Ref();
  }
};

// Translates a region setting into mapper, colour and detail value. A metal number of 0 or more
// picks a small cell of the environment atlas under a fixed grey, -1 is paint using the large
// quadrant, and -2 is matte paint with a mapper driven by normals. Any other code is reported and
// returns false. An axis outside 0 to 2 becomes 2 (Z).
bool Build_Setting(const RegionMaterialSetting& setting, int axis, SettingMaterial& out) {
  const unsigned a = unsigned(axis < 0 || axis > 2 ? 2 : axis);
  if (setting.metal >= 0) {
    out.Mapper = new GridAxisReflectionMapperClass(0.0f, 2, 0, unsigned(setting.metal), a, 1);
    out.Color = Vector3(0.25f, 0.25f, 0.25f);
    out.Detail = 11;
  } else if (setting.metal == -1) {
    out.Mapper = new GridAxisReflectionMapperClass(0.0f, 1, 0, 3, a, 1);
    out.Color = setting.color;
    out.Detail = 12;
  } else if (setting.metal == -2) {
    out.Mapper = new GridAxisNormalMapperClass(0.0f, 4, 0, 255, a, 1);
    out.Color = setting.color;
    out.Detail = 2;
  } else {
    Debug_Warn("ship", "error", TESS_SOURCE_NAME, __LINE__, "metal code %d is not a metal, paint or matte paint",
               setting.metal);
    return false;
  }
  return true;
}

// Detail is not applied here because it belongs to the mesh's shader, not to the vertex material;
// the caller sets it afterwards.
void Give_Setting(VertexMaterialClass* vm, const SettingMaterial& setting) {
  vm->Set_Mapper(setting.Mapper, 1);
  vm->Set_Diffuse(setting.Color);
  vm->Set_Ambient(setting.Color);
}

// The tolerance is just over one colour step of 1/255 (about 0.0039), so colours that differ only
// by rounding to a byte count as equal.
bool Near(const Vector3& a, const Vector3& b) {
  return std::fabs(a.x - b.x) <= 0.004f && std::fabs(a.y - b.y) <= 0.004f && std::fabs(a.z - b.z) <= 0.004f;
}

void Region_Walk(RenderObjClass* robj, const std::vector<RegionMaterialDef>& defs, int region, int axis);

void Weapon_Walk(RenderObjClass* robj, const std::vector<RegionMaterialDef>& defs, int region, bool weapon);

// Gives the primary material of a weapon mesh the plain colour of its region. No mapper is set, so
// a metal is replaced by its equivalent colour.
void Recolor_Weapon_Mesh(RenderObjClass* mesh, const std::vector<RegionMaterialDef>& defs, int region) {
  if (REPORT_IF(region < 0 || size_t(region) >= defs.size())) return;
  const RegionMaterialSetting& primary = defs[size_t(region)].primary;
  const Vector3 target = primary.metal >= 0 ? Metal_Equivalent_Color(primary.metal) : primary.color;
  MaterialInfoHolder minfo = Hold_Material_Info(mesh);
  if (REPORT_IF(!minfo)) return;
  // A mesh that already has the colour, or has no primary material, is left alone here and keeps
  // sharing its model.
  bool done = true;
  for (int i = 0; i < minfo->Vertex_Material_Count(); ++i) {
    VertexMaterialClass* vm = minfo->Peek_Vertex_Material(i);
    if (vm && Material_Role_Of(vm->Get_Name().c_str()) == 0 &&
        !(Near(vm->Get_Diffuse(), target) && Near(vm->Get_Ambient(), target)))
      done = false;
  }
  if (done) return;
  const int vmat_count = minfo->Vertex_Material_Count();
  Make_Mesh_Model_Unique(mesh);
  minfo = Hold_Material_Info(mesh);
  if (REPORT_IF(!minfo)) return;
  // A different number of materials would mean that the new model does not match the one just
  // examined.
  if (REPORT_IF(vmat_count != minfo->Vertex_Material_Count())) return;
  for (int i = 0; i < vmat_count; ++i) {
    VertexMaterialClass* vm = minfo->Peek_Vertex_Material(i);
    if (REPORT_IF(!vm)) continue;
    if (vmat_count == 1 || Material_Role_Of(vm->Get_Name().c_str()) == 0) {
      vm->Set_Diffuse(target);
      vm->Set_Ambient(target);
    }
  }
}

// Walks down carrying the region and whether a weapon bone has been passed; meshes reached without
// one are not touched.
void Weapon_Walk(RenderObjClass* robj, const std::vector<RegionMaterialDef>& defs, int region, bool weapon) {
  if (Is_Mesh(robj)) {
    if (weapon) Recolor_Weapon_Mesh(robj, defs, region);
    return;
  }
  const int bones = robj->Get_Num_Bones();
  if (bones > 0) {
    for (int b = 0; b < bones; ++b) {
      const char* name = robj->Get_Bone_Name(b);
      // A bone such as "~03_12" switches to region 3, while "~weap_01" has no number and keeps the
      // region it hangs in.
      const int r = Region_Of_Bone(name);
      const int bone_region = r >= 0 ? r : region;
      const bool bone_weapon = weapon || Is_Weapon_Bone(name);
      For_Each_On_Bone(robj, b, [&](RenderObjClass* sub) { Weapon_Walk(sub, defs, bone_region, bone_weapon); });
    }
  } else {
    For_Each_Sub_Object(robj, [&](RenderObjClass* sub) { Weapon_Walk(sub, defs, region, false); });
  }
}

// Carries the region down from bone to bone: a numbered bone sets it for everything beneath, and
// other bones pass on what they were given. Skin materials met on this path turn black.
void Region_Walk(RenderObjClass* robj, const std::vector<RegionMaterialDef>& defs, int region, int axis) {
  if (REPORT_IF(!robj)) return;
  if (Is_Mesh(robj)) {
    Apply_Mesh_Region_Material(robj, defs, region, axis, Vector3(0, 0, 0));
    return;
  }
  const int bones = robj->Get_Num_Bones();
  if (bones > 0) {
    for (int b = 0; b < bones; ++b) {
      const int r = Region_Of_Bone(robj->Get_Bone_Name(b));
      const int bone_region = r >= 0 ? r : region;
      For_Each_On_Bone(robj, b, [&](RenderObjClass* sub) { Region_Walk(sub, defs, bone_region, axis); });
    }
  } else {
    For_Each_Sub_Object(robj, [&](RenderObjClass* sub) { Region_Walk(sub, defs, region, axis); });
  }
}

}  // namespace

// ---------------------------------------------------------------- naming rules

const char* Mesh_Short_Name(const char* name) {
  // Cuts at the first dot: "HULL.DECAL01" gives "DECAL01", and a name without a dot comes back
  // whole. The result points into the caller's string and lives only as long as it does.
  if (name == nullptr) return nullptr;
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

// Needs two digits straight after "decal", in either case: "DECAL07" is slot 7 and "DECAL7" gives
// -1. The result can reach 99, so callers check it against their own number of slots.
int Decal_Slot_Of(const char* mesh_name) {
  const char* n = Mesh_Short_Name(mesh_name);
  if (n == nullptr || std::strlen(n) < 7 || !Starts_No_Case(n, "decal") || !Is_Digit(n[5]) || !Is_Digit(n[6]))
    return -1;
  return 10 * (n[5] - '0') + (n[6] - '0');
}

// Such a mesh is no decal slot as well, because Decal_Slot_Of wants "decal" at the very start of
// the short name.
bool Is_Name_Plate(const char* mesh_name) {
  const char* n = Mesh_Short_Name(mesh_name);
  return n != nullptr && Starts_No_Case(n, "namedecal");
}

// "~03_12" gives 3 and "~weap_01" gives -1. The tests run from left to right and stop at the end
// of a short name.
int Region_Of_Bone(const char* bone_name) {
  if (bone_name == nullptr || bone_name[0] != '~' || !Is_Digit(bone_name[1]) || !Is_Digit(bone_name[2])) return -1;
  return 10 * (bone_name[1] - '0') + (bone_name[2] - '0');
}

bool Is_Weapon_Bone(const char* bone_name) { return bone_name != nullptr && Starts_No_Case(bone_name, "~weap"); }

// Region 0 holds shirts, arms and heads, region 1 the trousers. Unlike the other name rules this
// one minds case, and "HEAD" alone gives -1 since something must follow it.
int Clothing_Region_Of(const char* mesh_name) {
  const char* n = Mesh_Short_Name(mesh_name);
  if (n == nullptr) return -1;
  if ((std::strncmp(n, "SHIRT", 5) == 0 && Is_Digit(n[5])) || (std::strncmp(n, "ARM", 3) == 0 && Is_Digit(n[3])) ||
      (std::strncmp(n, "HEAD", 4) == 0 && std::strlen(n) > 4))
    return 0;
  if (std::strncmp(n, "PANT", 4) == 0 && Is_Digit(n[4])) return 1;
  return -1;
}

// "~s1" is 0 (primary), "~s2" is 1 (secondary) and "~sk" is 2 (skin); whatever follows is ignored.
// Roles 0 and 1 serve directly as indexes into the two settings, so the numbers must stay in step
// with that array.
int Material_Role_Of(const char* material_name) {
  if (material_name == nullptr || material_name[0] != '~' || (material_name[1] != 's' && material_name[1] != 'S'))
    return -1;
  switch (material_name[2]) {
    case '1': return 0;
    case '2': return 1;
    case 'k':
    case 'K': return 2;
    default: return -1;
  }
}

Vector3 Metal_Equivalent_Color(int metal) {
  static std::unique_ptr<INIClass> ini;
  // The file is read at the first call and kept until the program ends. Metal 3 looks in section
  // "Metal-03"; a missing value counts as 1, so an unknown metal comes out white.
  if (!ini) ini = std::make_unique<INIClass>("metal_equivalent_rgbs.ini");
  char section[32];
  std::snprintf(section, sizeof(section), "Metal-%02d", metal);
  return Vector3(ini->Get_Float(section, "R", 1.0f), ini->Get_Float(section, "G", 1.0f), ini->Get_Float(section, "B", 1.0f));
}

// ---------------------------------------------------------------- decals

std::vector<ShipDecalSlot> Ship_Decal_List(int selected_decal) {
  // Both slots show the same decal. Slots missing from the list are made plain by
  // Apply_Ship_Decals.
  std::vector<ShipDecalSlot> list(2);
  list[0].slot_id = 1;
  list[1].slot_id = 2;
  list[0].decal = list[1].decal = selected_decal;
  return list;
}

// Repaints every decal mesh of the model, including those whose slot is not listed, so an earlier
// decal does not stay behind.
void Apply_Ship_Decals(RenderObjClass* robj, const std::vector<ShipDecalSlot>& decals,
                       const DecalMaterialManagerClass* manager) {
  if (REPORT_IF(!robj) || REPORT_IF(!manager)) return;
  ShipDecalSlot slots[MAX_NUM_DECAL_SLOTS];
  for (ShipDecalSlot& s : slots) s.decal = DecalMaterialManagerClass::NO_DECAL;
  for (const ShipDecalSlot& entry : decals) {
    int slot_id = entry.slot_id;
    // A bad slot number is reported and moved to the last slot rather than dropped. When two
    // entries end in one slot the later one wins.
    if (REPORT_IF(slot_id >= MAX_NUM_DECAL_SLOTS || slot_id < 0)) slot_id = MAX_NUM_DECAL_SLOTS - 1;
    slots[slot_id] = entry;
    slots[slot_id].slot_id = slot_id;
    // Works on the local copy, so the caller's list keeps its weights.
    for (float& w : slots[slot_id].weights) w = std::clamp(w, 0.0f, 1.0f);
  }

  struct Walk {
    const ShipDecalSlot* Slots;
    const DecalMaterialManagerClass* Manager;
    void operator()(RenderObjClass* robj) const {
      if (!Is_Mesh(robj)) {
        For_Each_Sub_Object(robj, *this);
        return;
      }
      const char* robj_name = robj->Get_Name();
      if (REPORT_IF(!robj_name)) return;
      int slot_id = Decal_Slot_Of(robj_name);
      if (slot_id < 0) return;
      if (REPORT_IF(slot_id >= MAX_NUM_DECAL_SLOTS)) slot_id = MAX_NUM_DECAL_SLOTS - 1;
      const ShipDecalSlot& slot = Slots[slot_id];
      // Starts as the plain material, which is what a slot without a decal receives.
      MaterialDescClass material(Manager->No_Decal_Template());
      if (slot.decal != DecalMaterialManagerClass::NO_DECAL)
        Manager->Get_Decal_Material(slot.decal, slot.weights, &material);
      Make_Mesh_Model_Unique(robj);
      MaterialInfoHolder info = Hold_Material_Info(robj);
      MeshMaterialDescClass* model = Peek_Mesh_Material_Desc(robj);
      if (REPORT_IF(!info) || REPORT_IF(!model)) return;
      Put_Material_On_Model(robj, *model, *info, material);
    }
  };
  Walk{slots, manager}(robj);
}

// ---------------------------------------------------------------- region colours

void Apply_Ship_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                          const EnvironmentMapManagerClass* env_maps) {
  if (REPORT_IF(!env_maps)) return;
  // The walk begins in region 0, so meshes not under any numbered bone take the first definition.
  Apply_Region_Materials(robj, reg_mat_defs, 0, env_maps->Get_Axis());
}

void Apply_Region_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                            int current_region, int axis) {
  Region_Walk(robj, reg_mat_defs, current_region, axis);
}

// Colours one mesh from its region's two settings in two stages: first the vertex materials by
// role, then the detail value in the shaders. A region outside the definitions is reported and
// leaves the mesh as it was.
void Apply_Mesh_Region_Material(RenderObjClass* mesh, const std::vector<RegionMaterialDef>& reg_mat_defs,
                                int current_region, int axis, const Vector3& skin_color) {
  if (REPORT_IF(!mesh)) return;
  if (REPORT_IF(current_region < 0 || size_t(current_region) >= reg_mat_defs.size())) return;
  const RegionMaterialDef& def = reg_mat_defs[size_t(current_region)];
  SettingMaterial settings[2];
  // Both settings must be valid; one bad metal code leaves the whole mesh unchanged, even if the
  // mesh uses only the other setting.
  if (!Build_Setting(def.primary, axis, settings[0]) || !Build_Setting(def.secondary, axis, settings[1])) return;

  MaterialInfoHolder minfo = Hold_Material_Info(mesh);
  if (REPORT_IF(!minfo)) return;
  bool seen[3] = {false, false, false};
  for (int i = 0; i < minfo->Vertex_Material_Count(); ++i) {
    VertexMaterialClass* vm = minfo->Peek_Vertex_Material(i);
    if (vm == nullptr) continue;
    const int role = Material_Role_Of(vm->Get_Name().c_str());
    if (role >= 0) seen[role] = true;
  }
  // Meshes without a role material leave before the model is made unique, so they go on sharing
  // it.
  if (!seen[0] && !seen[1] && !seen[2]) return;

  const int vmat_count = minfo->Vertex_Material_Count();
  Make_Mesh_Model_Unique(mesh);
  minfo = Hold_Material_Info(mesh);
  if (REPORT_IF(!minfo)) return;
  if (REPORT_IF(vmat_count != minfo->Vertex_Material_Count())) return;
  MeshMaterialDescClass* meshmdl = Peek_Mesh_Material_Desc(mesh);

  // With a single vertex material the whole mesh has one role, so one detail value fits all of it.
  // A skin material gets only its colour and keeps its shader.
  if (vmat_count == 1) {
    VertexMaterialClass* vmat = minfo->Peek_Vertex_Material(0);
    if (REPORT_IF(!vmat)) return;
    if (seen[2]) {
      vmat->Set_Diffuse(skin_color);
      vmat->Set_Ambient(skin_color);
      return;
    }
    const SettingMaterial& s = seen[0] ? settings[0] : settings[1];
    Give_Setting(vmat, s);
    if (REPORT_IF(!meshmdl)) return;
    // The mesh is told of a change only when a shader value really differed.
    if (Set_Pass0_Detail(*meshmdl, s.Detail, true)) Mesh_Material_Changed(mesh);
    return;
  }

  for (int i = 0; i < vmat_count; ++i) {
    VertexMaterialClass* vmat = minfo->Peek_Vertex_Material(i);
    if (REPORT_IF(!vmat)) continue;
    const int role = Material_Role_Of(vmat->Get_Name().c_str());
    if (role == 0 || role == 1) {
      Give_Setting(vmat, settings[role]);
    } else if (role == 2) {
      vmat->Set_Diffuse(skin_color);
      vmat->Set_Ambient(skin_color);
    }
  }
  if (REPORT_IF(!meshmdl)) return;
  if (Model_Has_Pass0_Shader_Array(*meshmdl)) {
    // Indexed by role: a metal primary with a painted secondary gives {11, 12}, and each polygon
    // takes the value of its own material.
    const unsigned values[2] = {settings[0].Detail, settings[1].Detail};
    if (Set_Polygon_Details_By_Role(mesh, *meshmdl, values)) Mesh_Material_Changed(mesh);
    return;
  }
  const bool primary_material_present = seen[0];
  const bool secondary_material_present = seen[1];
  // Without a shader per polygon the mesh has room for one detail value, so primary and secondary
  // cannot both be served. The vertex materials have their colours by then; only the shader stays
  // as it was.
  if (REPORT_IF(primary_material_present && secondary_material_present)) return;
  bool changed = false;
  if (primary_material_present) changed = Set_Pass0_Detail(*meshmdl, settings[0].Detail, false);
  else if (secondary_material_present) changed = Set_Pass0_Detail(*meshmdl, settings[1].Detail, false);
  if (changed) Mesh_Material_Changed(mesh);
}

// Starts in region 0 with no weapon bone passed, so the rest of the ship keeps its look.
void Color_Weapon_Mounts(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs) {
  if (REPORT_IF(!robj)) return;
  Weapon_Walk(robj, reg_mat_defs, 0, false);
}

void Apply_Clothing_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                              const EnvironmentMapManagerClass* env_maps, const Vector3& skin_color) {
  if (REPORT_IF(!robj) || REPORT_IF(!env_maps)) return;
  if (!Is_Mesh(robj)) {
    For_Each_Sub_Object(robj, [&](RenderObjClass* sub) { Apply_Clothing_Materials(sub, reg_mat_defs, env_maps, skin_color); });
    return;
  }
  // Clothing is sorted by mesh name instead of by bone. A mesh that matches no rule is left alone,
  // and trousers need a second entry in the definitions.
  const int region = Clothing_Region_Of(robj->Get_Name());
  if (region >= 0) Apply_Mesh_Region_Material(robj, reg_mat_defs, region, env_maps->Get_Axis(), skin_color);
}

// ---------------------------------------------------------------- name plate

void Set_Ship_Name_Texture(RenderObjClass* robj, const char* name, const Vector3& color) {
  if (REPORT_IF(!robj)) return;
  auto release = [](Font32BitClass* f) { f->Release_Ref(); };
  // The deleter gives the font's reference back on every way out, including the early returns
  // below.
  std::unique_ptr<Font32BitClass, decltype(release)> font_32bit(new Font32BitClass("ship_font.tga", 0, 1.0f), release);
  if (REPORT_IF(font_32bit->Get_Char_Height() != 16)) return;
  FontTextureClass text;
  // A null name is drawn as an empty text, so the plates still get a new texture.
  text.Set_Text(font_32bit.get(), name ? name : "", 4);
  TextureClass* name_texture = text.Peek_Texture();
  if (REPORT_IF(!name_texture)) return;
  name_texture->Set_U_Addr_Mode(2);
  name_texture->Set_V_Addr_Mode(2);
  constexpr unsigned NAME_PLATE_SHADER = 0x0009441Bu | (1u << 18);

  struct Walk {
    TextureClass* Texture;
    Vector3 Color;
    void operator()(RenderObjClass* robj) const {
      if (!Is_Mesh(robj)) {
        For_Each_Sub_Object(robj, *this);
        return;
      }
      if (!Is_Name_Plate(robj->Get_Name())) return;
      Make_Mesh_Model_Unique(robj);
      MaterialInfoHolder info = Hold_Material_Info(robj);
      MeshMaterialDescClass* model = Peek_Mesh_Material_Desc(robj);
      if (REPORT_IF(!info) || REPORT_IF(!model)) return;
      // The plate's texture (and at first its shader) is new: its batches are made again.
      if (Put_Name_Plate(*model, *info, Texture, Color, NAME_PLATE_SHADER)) Mesh_Material_Changed(robj);
    }
  };
  // One texture is made above and shared by all name plates of the model.
  Walk{name_texture, color}(robj);
}

// ---------------------------------------------------------------- animation

void Set_Model_Animation_Fraction(RenderObjClass* robj, int animation, float fraction) {
  // Poses the model and everything below it at a fraction of a numbered animation. Sub-objects are
  // visited even when their parent has no such animation, as each looks for one under its own
  // name.
  if (REPORT_IF(!robj)) return;
  if (robj->Class_ID() == RenderObjClass::CLASSID_HLOD) {
    const char* n = robj->Get_Name();
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    // The name is used twice, so two names of 255 characters with the separators and the number
    // still fit in the 600 bytes.
    if (n && *n && assets && std::strlen(n) <= 255) {
      char anim_name[600];
      // Animation 2 of a model called "WING" is looked up as "WING.WING-2".
      std::snprintf(anim_name, sizeof(anim_name), "%s.%s-%d", n, n, animation);
      if (HAnimClass* anim = assets->Get_HAnim(anim_name)) {
        const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
        const int frames = hooks.Get_Anim_Frame_Count ? hooks.Get_Anim_Frame_Count(anim) : 1;
        // Frames count from 0, so with 31 frames a fraction of 0.5 gives frame 15 and 1 gives the
        // last, frame 30. Without a hook to count them one frame is assumed, which gives frame 0.
        robj->Set_Animation(anim, float(frames - 1) * fraction, 2);
        // The reference from the lookup is given back only after the model has been handed the
        // animation.
        if (AssetHooks.Anim_Release) AssetHooks.Anim_Release(anim);
      }
    }
  }
  For_Each_Sub_Object(robj, [&](RenderObjClass* sub) { Set_Model_Animation_Fraction(sub, animation, fraction); });
}
