// The land object: creation, the land file and loading.
#include "app/Client/world/land.h"

#include "app/Client/world/dmap.h"
#include "app/Client/world/land_decoration.h"
#include "app/Client/world/landpatch.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/texproject.h"

LandClass* LandClass::Create(const char* ini_name, bool overbright) {
  auto* land = new LandClass;
  if (!land->Load_Ini(ini_name, overbright)) {
    land->Release_Ref();
    return nullptr;
  }
  land->Overbright = overbright;
  return land;
}

LandClass::LandClass() = default;

LandClass::~LandClass() {
  Clear_Projectors();
  for (LandPatchClass* patch : Patches) delete patch;
  Release_Decorations();
  Destroy_Displacement_Map();
}

bool LandClass::Cast_Ray(RayCastTestClass& test) { return HeightMap && HeightMap->Cast_Ray(test); }
bool LandClass::Cast_AABox(AlignedBoxSweepTestClass& test) { return HeightMap && HeightMap->Cast_AABox(test); }
bool LandClass::Cast_OBBox(OrientedBoxSweepTestClass& test) { return HeightMap && HeightMap->Cast_OBBox(test); }

bool LandClass::Load_Ini(const char* /*ini_name*/, bool /*overbright*/) { return false; }
bool LandClass::Save_Shore_Map(const char* /*file_name*/) const { return false; }

void LandClass::Clear_Projectors() {
  for (TexProjectClass* projector : Projectors) projector->Release_Ref();
  Projectors.clear();
}

void LandClass::Add_Projector(TexProjectClass* projector) {
  if (projector == nullptr) return;
  projector->Add_Ref();
  Projectors.push_back(projector);
}

void Install_Land_Hooks() {
  SpaceSceneLandHooks hooks;
  hooks.Clear_Projectors = [](RenderObjClass* land) {
    if (land != nullptr && land->Class_ID() == LandClass::CLASS_ID) static_cast<LandClass*>(land)->Clear_Projectors();
  };
  hooks.Add_Projector = [](RenderObjClass* land, TexProjectClass* projector) {
    if (land != nullptr && land->Class_ID() == LandClass::CLASS_ID) static_cast<LandClass*>(land)->Add_Projector(projector);
  };
  Set_Space_Scene_Land_Hooks(hooks);
}

void Remove_Land_Hooks() { Set_Space_Scene_Land_Hooks(SpaceSceneLandHooks{}); }
