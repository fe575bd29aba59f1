/*
 * Assembles a ship from separate render objects and dresses it with materials, decals and its
 * name. Engine clones go onto the mounts of hull, wing and profession part, the latter two are
 * hung on the hull, and the finishing steps then work through the hull alone. A part that cannot
 * be created stays null and the helpers skip it, so the rest of the ship is still built. The part
 * pointers each hold one reference, which Clear gives back.
 */
#include "app/Client/ship_model.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Client/decal.h"
#include "app/Client/env_map_manager.h"
#include "app/Client/shiputils.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

constexpr int STYLE_COUNT = 3;
constexpr int MAX_TECH_LEVEL = 8;  // the level digit is TechLevel + 1

// The loop ends with the shorter string, and the last comparison then demands that both have
// ended, so "~01" does not match "~01x". The casts are needed because tolower is undefined for
// negative char values.
bool Same_No_Case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The caller owns the returned reference. A name without a model gives a warning and null.
RenderObjClass* Create_Part(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (REPORT_IF(!assets)) return nullptr;
  RenderObjClass* part = assets->Create_Render_Obj(name);
  if (part == nullptr) DEBUG_WARN("ship", "no ship part \"%s\"", name);
  return part;
}

// Hangs a clone of the prototype on every numbered mount ("~03_01", "~03_02", ...) of the part,
// stopping at the first missing number.
void Attach_To_Mounts(RenderObjClass* part, const char* format, RenderObjClass* prototype) {
  if (part == nullptr || prototype == nullptr) return;
  for (int n = 1; n < 100; ++n) {
    char bone_name[32];
    std::snprintf(bone_name, sizeof(bone_name), format, n);
    const int bone = Find_Bone_Exact(part, bone_name);
    if (bone < 0) break;
    RenderObjClass* clone = prototype->Clone();
    if (REPORT_IF(!clone)) break;
    REPORT_IF(!part->Attach_To_Bone(clone, bone));
    // Gives back the reference from Clone whether or not attaching worked; an attached clone lives
    // on through its bone.
    clone->Release_Ref();
  }
}

// Walks the same numbering as Attach_To_Mounts, so it clears the same bones and stops at the same
// gap.
void Detach_From_Mounts(RenderObjClass* part, const char* format) {
  if (part == nullptr) return;
  for (int n = 1; n < 100; ++n) {
    char bone_name[32];
    std::snprintf(bone_name, sizeof(bone_name), format, n);
    const int bone = Find_Bone_Exact(part, bone_name);
    if (bone < 0) break;
    part->Detach_From_Bone(bone);
  }
}

void Attach_Part(RenderObjClass* hull, RenderObjClass* part, const char* bone_name) {
  if (hull == nullptr || part == nullptr) return;
  const int bone = Find_Bone_Exact(hull, bone_name);
  // The index is tested first, so a missing bone never reaches Attach_To_Bone.
  const bool result = bone >= 0 && hull->Attach_To_Bone(part, bone);
  if (!result) DEBUG_WARN("ship", "result: %s not attached to the hull's bone \"%s\"", part->Get_Name(), bone_name);
}

// Setting the caller's pointer to null makes a second release harmless, which lets Clear run on an
// object that is already empty.
void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// Negative numbers other than NO_DECAL count swatches from 1: with 5 swatches, -5 is held and -6
// is not. Numbers from 0 index the textures, and from SECRET_DECALS on they index the secret
// decals, starting at 0 again.
bool Decal_Is_Held(int decal, const DecalMaterialManagerClass& decals) {
  if (decal == DecalMaterialManagerClass::NO_DECAL) return true;
  if (decal < 0) return -decal <= decals.Swatch_Count();
  if (decal < DecalMaterialManagerClass::SECRET_DECALS) return decal < decals.Texture_Count();
  return decal - DecalMaterialManagerClass::SECRET_DECALS < decals.Secret_Count();
}

}  // namespace

int Find_Bone_Exact(const RenderObjClass* model, const char* bone_name) {
  if (model == nullptr || bone_name == nullptr) return -1;
  for (int b = 0; b < model->Get_Num_Bones(); ++b) {
    const char* name = model->Get_Bone_Name(b);
    if (name != nullptr && Same_No_Case(name, bone_name)) return b;
  }
  return -1;
}

// Builds "S", race letter, kind letter, style digit and level digit: race 1, a wing, style 2 and
// level 4 give "SOW35". The name lives in one static buffer that the next call overwrites, so it
// must be used or copied before then.
const char* ShipModelClass::Make_Part_Name(int race, int kind, int style, int level) {
  static char name[32];
  static constexpr char RACE_LETTER[3] = {'T', 'O', 'K'};
  static constexpr char KIND_LETTER[4] = {'H', 'P', 'W', 'E'};
  const char race_letter = race >= 0 && race < 3 ? RACE_LETTER[race] : 'T';
  const char kind_letter = kind >= 0 && kind < 4 ? KIND_LETTER[kind] : 'H';
  int style_digit = 0;
  switch (kind) {
    // Professions 0 and 1 have their digits swapped: 0, 1 and 2 give 2, 1 and 3.
    case PART_PROFESSION: style_digit = style == 0 ? 2 : style == 1 ? 1 : style == 2 ? 3 : style + 1; break;
    case PART_ENGINE: style_digit = 0; break;
    default: style_digit = style + 1; break;
  }
  std::snprintf(name, sizeof(name), "S%c%c%d%d", race_letter, kind_letter, style_digit, level + 1);
  return name;
}

// The record is copied into the base class first, because Build reads race, styles, colours and
// name from there.
ShipModelClass::ShipModelClass(const ShipCustomizationClass& record, const EnvironmentMapManagerClass* env_maps,
                               int decal, const DecalMaterialManagerClass* decals)
    : ShipCustomizationClass(record) {
  Build(env_maps, decal, decals);
}

ShipModelClass::~ShipModelClass() { Clear(); }

void ShipModelClass::Build(const EnvironmentMapManagerClass* env_maps, int decal,
                           const DecalMaterialManagerClass* decals) {
  // Dropping the old parts first lets Build be called again on a finished ship. It also means that
  // a refused tech level leaves the object with no parts at all.
  Clear();
  REPORT_IF(Race < 0 || Race >= SHIP_RACE_COUNT);  // the art's first race stands in
  if (REPORT_IF(TechLevel < 0 || TechLevel > MAX_TECH_LEVEL)) return;

  if (!REPORT_IF(HullStyle < 0 || HullStyle >= STYLE_COUNT))
    Hull = Create_Part(Make_Part_Name(Race, PART_HULL, HullStyle, TechLevel));
  // This engine is only a prototype: clones of it go on the mounts, while the object itself is
  // never attached.
  Engine = Create_Part(Make_Part_Name(Race, PART_ENGINE, 0, TechLevel));
  Attach_To_Mounts(Hull, "~03_%02d", Engine);

  if (!REPORT_IF(WingStyle < 0 || WingStyle >= STYLE_COUNT))
    Wing = Create_Part(Make_Part_Name(Race, PART_WING, WingStyle, TechLevel));
  Attach_To_Mounts(Wing, "~03_%02d", Engine);

  if (!REPORT_IF(Profession < 0 || Profession >= SHIP_PROFESSION_COUNT))
    ProfessionPart = Create_Part(Make_Part_Name(Race, PART_PROFESSION, Profession, TechLevel));
  Attach_To_Mounts(ProfessionPart, "~03_%02d", Engine);

  // Only this race and profession carry the weapon, and its model name is the same at every tech
  // level.
  if (Race == 2 && Profession == 0) {
    Weapon = Create_Part("PU43");
    Attach_To_Mounts(ProfessionPart, "~weap_%02d", Weapon);
  }

  Attach_Part(Hull, ProfessionPart, "~01");
  Attach_Part(Hull, Wing, "~02");

  // Materials and decals are given only the hull, so the wing, profession part and engines must
  // already hang from it to be reached.
  Apply_Env_Maps(env_maps);
  Apply_Decal(decal, decals);
  if (Hull != nullptr) {
    char name[SHIP_NAME_LENGTH];
    std::memcpy(name, ShipName, sizeof(name));
    // Ends the copy even when the name fills all its bytes without a closing zero; the last byte
    // is given up for that.
    name[SHIP_NAME_LENGTH - 1] = '\0';
    Set_Ship_Name_Texture(Hull, name, ShipNameColor);
    Attach_Ship_Engine_Effects(Hull, false);
  }
}

void ShipModelClass::Clear() {
  // Mounts are found by bone name on the parts themselves, so the clones have to come off before
  // the parts are released.
  for (RenderObjClass* part : {Hull, Wing, ProfessionPart}) Detach_From_Mounts(part, "~03_%02d");
  if (Weapon != nullptr) Detach_From_Mounts(ProfessionPart, "~weap_%02d");
  Release(Wing);
  Release(ProfessionPart);
  Release(Engine);
  Release(Hull);
  Release(Weapon);
}

void ShipModelClass::Apply_Env_Maps(const EnvironmentMapManagerClass* env_maps) {
  if (REPORT_IF(env_maps == nullptr) || Hull == nullptr) return;
  std::vector<RegionMaterialDef> reg_mat_defs(SHIP_PART_COUNT);
  for (int part = 0; part < SHIP_PART_COUNT; ++part) {
    for (int s = 0; s < SHIP_PART_SETTING_COUNT; ++s) {
      const ShipPartSettingsClass& setting = PartAttributes[part].Settings[s];
      RegionMaterialSetting& out = s == 0 ? reg_mat_defs[size_t(part)].primary : reg_mat_defs[size_t(part)].secondary;
      // Paint is passed on as a negative metal number, -1 for plain and -2 for matte, with its own
      // colour. A real metal keeps its number and gets white in place of the setting's colour.
      if (setting.Metal == SHIP_METAL_NONE) {
        out.metal = setting.IsMatte ? -2 : -1;
        out.color = setting.Color;
      } else if (setting.Metal >= 0 && setting.Metal < SHIP_METAL_COUNT) {
        out.metal = setting.Metal;
        out.color = Vector3(1.0f, 1.0f, 1.0f);
      } else {
        // Not a metal, paint or matte paint: the colouring reports it and leaves the region as it is.
        DEBUG_WARN("ship", "part %d setting %d: metal %d is not a ship metal", part, s, int(setting.Metal));
        out.metal = -3;
      }
    }
  }
  Apply_Ship_Materials(Hull, reg_mat_defs, env_maps);
}

void ShipModelClass::Apply_Decal(int decal, const DecalMaterialManagerClass* decals) {
  if (REPORT_IF(decals == nullptr) || Hull == nullptr) return;
  if (!Decal_Is_Held(decal, *decals)) {
    DEBUG_WARN("ship", "decal %d is not held by the decal manager: no decal shown", decal);
    // An unknown decal is replaced and not returned on, so Apply_Ship_Decals still runs for the
    // hull.
    decal = DecalMaterialManagerClass::NO_DECAL;
  }
  Apply_Ship_Decals(Hull, Ship_Decal_List(decal), decals);
}
