#pragma once
// Ship (and clothing) appearance: functions that change the look of a built model tree by the naming
// conventions of the art, without knowing which ship or figure it is.
//
//   mesh name (after the first '.')  "decalNN"      decal slot NN (any case)
//                                    "namedecal..."  name plate (any case)
//                                    "SHIRT"+digit, "ARM"+digit, "HEAD"+more: clothing region 0;
//                                    "PANT"+digit: clothing region 1 (case-sensitive)
//   bone name                        "~NN..."       what hangs below belongs to colour region NN
//                                    "~weap..."     weapon mount (any case)
//   vertex material name             "~s1", "~s2", "~sk" (any case): primary, secondary, skin colour
//
// Every check reports and skips only the object in hand; nothing is written outside the 16 decal
// slots or the region list.

#include <vector>

#include "engine/math/vector3.h"

class DecalMaterialManagerClass;
class EnvironmentMapManagerClass;
class RenderObjClass;

constexpr int MAX_NUM_DECAL_SLOTS = 16;

struct ShipDecalSlot {
  int slot_id = 0;
  int decal = 0x7FFFFFF;  // a decal number of the decal material manager; 0x7FFFFFF none
  float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // tint red, green, blue, alpha; each clamped to 0..1
};

struct RegionMaterialSetting {
  // 0 and up: metal number; -1 glossy paint in the colour; -2 matte paint in the colour.
  int metal = -1;
  Vector3 color{1.0f, 1.0f, 1.0f};
};

struct RegionMaterialDef {
  RegionMaterialSetting primary;
  RegionMaterialSetting secondary;
};

// The decal list of a ship's selected decal: slots 1 and 2 with the decal number itself (the stored
// number, negative for swatches; 0x7FFFFFF for none) and an untinted white.
std::vector<ShipDecalSlot> Ship_Decal_List(int selected_decal);

void Apply_Ship_Decals(RenderObjClass* robj, const std::vector<ShipDecalSlot>& decals,
                       const DecalMaterialManagerClass* manager);
void Apply_Ship_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                          const EnvironmentMapManagerClass* env_maps);
void Apply_Region_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                            int current_region, int axis);
void Apply_Mesh_Region_Material(RenderObjClass* mesh, const std::vector<RegionMaterialDef>& reg_mat_defs,
                                int current_region, int axis, const Vector3& skin_color);
void Color_Weapon_Mounts(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs);
void Apply_Clothing_Materials(RenderObjClass* robj, const std::vector<RegionMaterialDef>& reg_mat_defs,
                              const EnvironmentMapManagerClass* env_maps, const Vector3& skin_color);
void Set_Ship_Name_Texture(RenderObjClass* robj, const char* name, const Vector3& color);
void Set_Model_Animation_Fraction(RenderObjClass* robj, int animation, float fraction);

// ---- the naming rules, for the callers and the tests ----
// The part of a mesh name after the first '.', else the whole name.
const char* Mesh_Short_Name(const char* name);
// The decal slot of a mesh name ("decal" and two digits, any case), or -1.
int Decal_Slot_Of(const char* mesh_name);
bool Is_Name_Plate(const char* mesh_name);
// The region of a bone name ("~" and two digits), or -1.
int Region_Of_Bone(const char* bone_name);
bool Is_Weapon_Bone(const char* bone_name);
// The clothing region of a mesh name (0 shirt, arms, head; 1 pants), or -1.
int Clothing_Region_Of(const char* mesh_name);
// 0 primary ("~s1"), 1 secondary ("~s2"), 2 skin ("~sk"), -1 other.
int Material_Role_Of(const char* material_name);
// Shader word with the detail-colour value in bits 20..23.
inline unsigned With_Detail_Color(unsigned word, unsigned value) { return (word & 0xFF0FFFFFu) | (value << 20); }

// The colour a weapon mount of a metal takes: "R", "G", "B" of "Metal-%02d" in
// "metal_equivalent_rgbs.ini" (read once), each 1.0 when absent.
Vector3 Metal_Equivalent_Color(int metal);
