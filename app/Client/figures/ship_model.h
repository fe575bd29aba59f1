#pragma once
// ShipModelClass: a ship built from its customisation record: the hull with the profession part on
// its bone "~01", the wings on "~02", engine clones on every "~03_NN" mount of the hull, wings and
// profession part (numbering stops at the first missing number), the weapon "PU43" on the
// "~weap_NN" mounts of a Kaldri warrior's profession part, the part colours and metals, the decal,
// the name plate and the (hidden) engine trails.
//
// Parts are art assets named "S<race><kind><style><level>" (race T, O, K; kind H hull, P profession
// part, W wing, E engine) made through the asset manager. A part that cannot be made, or that the
// record asks for with a style, profession or tech level outside the art's range, is reported and
// left out of the ship; a metal outside the record's metals leaves its region uncoloured; a decal
// the decal manager does not hold leaves the decal slots plain.
//
// The caller adds the hull to its scene; the model never adds or removes objects from a scene.

#include "app/shared/shipcust_desc.h"

class DecalMaterialManagerClass;
class EnvironmentMapManagerClass;
class RenderObjClass;

class ShipModelClass : public ShipCustomizationClass {
 public:
  enum PartKind { PART_HULL = 0, PART_PROFESSION = 1, PART_WING = 2, PART_ENGINE = 3 };

  // Copies the record and builds. `decal` is a decal number as the record stores it: negative for
  // swatches, NO_DECAL for none.
  ShipModelClass(const ShipCustomizationClass& record, const EnvironmentMapManagerClass* env_maps, int decal,
                 const DecalMaterialManagerClass* decals);
  ~ShipModelClass() override;
  ShipModelClass(const ShipModelClass&) = delete;
  ShipModelClass& operator=(const ShipModelClass&) = delete;

  // (Re)builds everything from the record.
  void Build(const EnvironmentMapManagerClass* env_maps, int decal, const DecalMaterialManagerClass* decals);
  // Detaches the clones and releases every part.
  void Clear();
  // Colours the built ship from the record's part settings.
  void Apply_Env_Maps(const EnvironmentMapManagerClass* env_maps);
  // Puts the decal on decal slots 1 and 2 (the other slots get the plain material).
  void Apply_Decal(int decal, const DecalMaterialManagerClass* decals);

  // "S%c%c%d%d" of the part, in a static buffer valid until the next call. Races other than 0..2
  // give 'T', kinds other than 0..3 'H'.
  static const char* Make_Part_Name(int race, int kind, int style, int level);

  // The parts, no reference added (null when not built).
  RenderObjClass* Peek_Hull() const { return Hull; }
  RenderObjClass* Peek_Engine() const { return Engine; }
  RenderObjClass* Peek_Wing() const { return Wing; }
  RenderObjClass* Peek_Profession_Part() const { return ProfessionPart; }
  RenderObjClass* Peek_Weapon() const { return Weapon; }

 private:
  RenderObjClass* Hull = nullptr;
  RenderObjClass* Engine = nullptr;
  RenderObjClass* Wing = nullptr;
  RenderObjClass* ProfessionPart = nullptr;
  RenderObjClass* Weapon = nullptr;
};

// The index of the bone with exactly this name (any case), or -1.
int Find_Bone_Exact(const RenderObjClass* model, const char* bone_name);
