#pragma once
// Lego bone maps: for each base asset that can carry pieces, its mount points (named bones of its model
// with their index in the model's hierarchy) and its base bounding radius, read from the client asset
// table "cbasset.ini":
//   [BASE-<id>]            Radius (float, 1.0), RadiusAdjust (float, 0.0), added together
//   [BASE-<id>/Mount00] .. BoneName (text), BoneIndex (int, 1 or more)
// Mount sections are read from Mount00 up to the first missing number; a BoneIndex below 1 (or absent)
// is reported and ends the list there. A later section with the same BoneName replaces the earlier one.
// Each asset's map is built once between Init_Lego_Bone_Maps and Shutdown_Lego_Bone_Maps and shared by
// every piece that shows the asset. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "Qflib/ref_ptr.h"
#include "Qflib/refcount.h"
#include "Qflib/wwstring.h"

class LegoMount : public RefCountedClass {
 public:
  LegoMount(const char* bone_name, int32_t bone_index) : BoneName(bone_name), BoneIndex(bone_index) {}
  StringClass BoneName;
  int32_t BoneIndex;
};

class LegoBoneMap : public RefCountedClass {
 public:
  // The mount of the bone name (exact comparison), or null.
  RefPtr<LegoMount> Find_Mount(const char* bone_name) const;
  float Get_Radius() const { return Radius; }
  int Mount_Count() const { return int(Mounts.size()); }

  std::map<std::string, RefPtr<LegoMount>> Mounts;
  float Radius = 0.0f;
};

// Loads the lego table from the file (through the reading factory); a table or maps left from an earlier
// call are reported and dropped.
void Init_Lego_Bone_Maps(const char* file_name);
// Drops every map and the table; maps still held by pieces live on.
void Shutdown_Lego_Bone_Maps();
// The map of the base asset, built on first request. Never null; without a table it is empty with radius 0.
RefPtr<LegoBoneMap> Get_Lego_Bone_Map(int32_t base_asset_id);
