/*
 * Turns sections of a loaded ini table into shared mount maps, one for each base asset id. A
 * request first looks in the cache and builds from the table on a miss, so the table must be
 * loaded before the first request. Loading and shutting down both empty the cache, and reference
 * counting keeps maps already handed out alive.
 */
#include "app/Client/world/lego_bone_map.h"

#include <cstdio>
#include <memory>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"

namespace {

struct LegoTables {
  std::unique_ptr<INIClass> _CBASSET_INI;  // the lego table, null outside Init..Shutdown
  std::map<int32_t, RefPtr<LegoBoneMap>> _Global_Bone_Maps;  // by base asset id, built on first request
};

LegoTables& Tables() {
  static LegoTables tables;
  return tables;
}

RefPtr<LegoBoneMap> Build_Bone_Map(int32_t id) {
  RefPtr<LegoBoneMap> map = RefPtr<LegoBoneMap>::Adopt(new LegoBoneMap);
  const INIClass* ini = Tables()._CBASSET_INI.get();
  FAIL_IF(ini == nullptr);
  // The empty map returned here is cached by the caller like any other, so later requests for that
  // id get it until the cache is cleared.
  if (ini == nullptr) return map;
  char section[32];
  std::snprintf(section, sizeof(section), "BASE-%d", int(id));
  // A Radius of 2.5 with a RadiusAdjust of -0.5 gives 2.0; a section with neither gives 1.0.
  map->Radius = ini->Get_Float(section, "Radius", 1.0f) + ini->Get_Float(section, "RadiusAdjust", 0.0f);
  for (int k = 0;; ++k) {
    // Names past 31 characters are cut, as the table's section names are.
    char mount_section[32];
    char full[64];
    std::snprintf(full, sizeof(full), "%s/Mount%02d", section, k);
    std::snprintf(mount_section, sizeof(mount_section), "%.31s", full);
    // For id 12 the first name tried is "BASE-12/Mount00"; a gap in the numbers hides the mounts
    // after it.
    if (ini->Find_Section(mount_section) == nullptr) break;
    StringClass name = ini->Get_String(mount_section, "BoneName", "");
    const int index = ini->Get_Int(mount_section, "BoneIndex", -1);
    if (index < 1) {
      FAIL_IF(index < 1);
      break;
    }
    map->Mounts[std::string(name.Peek_Buffer())] = RefPtr<LegoMount>::Adopt(new LegoMount(name, index));
  }
  return map;
}

}  // namespace

RefPtr<LegoMount> LegoBoneMap::Find_Mount(const char* bone_name) const {
  // A null name is looked up as the empty string, because std::string cannot be built from null.
  auto it = Mounts.find(bone_name != nullptr ? bone_name : "");
  return it == Mounts.end() ? RefPtr<LegoMount>() : it->second;
}

void Init_Lego_Bone_Maps(const char* file_name) {
  LegoTables& t = Tables();
  FAIL_IF(t._CBASSET_INI != nullptr);
  t._CBASSET_INI.reset();
  t._CBASSET_INI = std::make_unique<INIClass>(file_name);
  FAIL_IF(!t._Global_Bone_Maps.empty());
  t._Global_Bone_Maps.clear();
}

void Shutdown_Lego_Bone_Maps() {
  LegoTables& t = Tables();
  t._Global_Bone_Maps.clear();
  t._CBASSET_INI.reset();
}

RefPtr<LegoBoneMap> Get_Lego_Bone_Map(int32_t base_asset_id) {
  LegoTables& t = Tables();
  auto it = t._Global_Bone_Maps.find(base_asset_id);
  if (it != t._Global_Bone_Maps.end()) return it->second;
  RefPtr<LegoBoneMap> map = Build_Bone_Map(base_asset_id);
  t._Global_Bone_Maps.emplace(base_asset_id, map);
  return map;
}
