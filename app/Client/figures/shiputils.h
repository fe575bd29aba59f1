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

#include "app/shared/ship_decal_slot.h"
#include "engine/math/vector3.h"

class DecalMaterialManagerClass;
class EnvironmentMapManagerClass;
class RenderObjClass;

constexpr int MAX_NUM_DECAL_SLOTS = 16;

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

// ---------------------------------------------------------------- engine and damage effects
//
// Effect models (particle emitters, animated damage meshes) are created by name through the asset
// manager and hung on named bones:
//   "exhaust..."                 engine exhaust mount: shown or hidden with the engine trails
//   "eng" + digit (4 characters) engine point: carries the trail emitters "p-eng1".."p-eng4"
//   "part0q" + digit 0..3        damage quadrant of the hull
//   "tractor...", "~weap_..."    weapon and tractor mounts
// (all any case). A damage effect is a sub-object whose name begins "d4m" or "mobdam" (any case).

class ClientEffectHostClass;  // the game session's client (its effects and local effect ids)
class EffectListClass;        // a list of running effects of the game session

// What the effects need of the game session. Unset entries: nothing is stopped, no looping sound
// is started (reported). The game task's hook install fills the client's three; the effects' install
// fills Stop_Effect.
struct ShipEffectHooks {
  // Stops the effect with the id in the list, and the effects linked to it.
  void (*Stop_Effect)(EffectListClass* list, int effect_id) = nullptr;
  // Stops the client's effect with the id.
  void (*Stop_Client_Effect)(ClientEffectHostClass* client, int effect_id) = nullptr;
  // Decrements the client's counter of local effect ids and answers the new value.
  int (*Next_Local_Effect_Id)(ClientEffectHostClass* client) = nullptr;
  // Starts a looping sound effect (flag 0x80) with the id, following the object, under the client's
  // current time base. False when the client cannot run it (not a space client).
  bool (*Start_Looping_Sound)(ClientEffectHostClass* client, int effect_id, int object_id, const char* sound) = nullptr;
};
void Set_Ship_Effect_Hooks(const ShipEffectHooks& hooks);
const ShipEffectHooks& Get_Ship_Effect_Hooks();

enum : int {
  DAMAGE_PARTICLES_NO_CHANGE = 0,  // leave the effects as they are
  DAMAGE_PARTICLES_NONE = 1,       // remove them
  DAMAGE_PARTICLES_1 = 2,
  DAMAGE_PARTICLES_2 = 3,
  DAMAGE_PARTICLES_3 = 4,
};

// Shows (on) or hides the engine trails of a tree; engine points get their four emitters once.
void Attach_Ship_Engine_Effects(RenderObjClass* model, bool on);
// Sets the ship damage look of the hull quadrants and the weapon mounts; stops the effect `effect_id`
// of the list first (both given) and answers the id to keep (0 once stopped).
int Attach_Ship_Damage_Effects(RenderObjClass* model, const int quadrant_levels[4], int mount_level,
                               EffectListClass* effect_list, int effect_id);
// Sets a creature's damage look from "blood.ini"; answers the looping sound effect id to keep.
// Emitters of this engine carry no start-up block apart from what they were loaded with, so new
// effects keep their loaded state whatever `keep_emitter_state` says.
int Apply_Mob_Damage_Effects(RenderObjClass* model, int level, int object_number, int object_id, bool organic,
                             bool keep_emitter_state, ClientEffectHostClass* client, int looping_sound_id);
// Starts a looping sound effect that follows an object; its effect id, 0 without name or client.
int Create_Looping_Sound(const char* sound_name, ClientEffectHostClass* client, int object_id);

// The naming rules of the effects.
bool Is_Exhaust_Bone(const char* bone_name);
bool Is_Engine_Point(const char* bone_name);
// The quadrant 0..3 of a "part0q" bone, or -1.
int Damage_Quadrant_Of(const char* bone_name);
bool Is_Mount_Bone(const char* bone_name);
bool Is_Damage_Effect(const char* object_name);
// Reads "blood.ini" again on the next use (tests).
void Reset_Blood_Database();
