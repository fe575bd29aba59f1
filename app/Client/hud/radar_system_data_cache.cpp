/*
 * Answers, for one client object at a time, whether the radar may target it and whether it is in
 * range, and fetches its bound data through DataBinder. The player's place and radius are read
 * once, in the constructor, so they stay fixed even if the player moves. Set_Object selects the
 * object and drops the previous answers; Is_Targetable must then run before Is_In_Range, which
 * reads its stored result.
 */
#include "app/Client/hud/radar_system_data_cache.h"

#include <cfloat>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

bool Is_Targetable_Object(ClientObjectClass* object) { return object != nullptr && object->Appears_In_Radar(); }

RadarSystemDataCache::RadarSystemDataCache(ClientObjectClass* player, float extra_range)
    : Player(player), ExtraRange(extra_range) {
  // Without a player the place stays at the origin, and Is_In_Range reports and returns false.
  if (player == nullptr) return;
  PlayerPosition = player->Get_Position();
  PlayerRadius = player->Get_Radius();
}

void RadarSystemDataCache::Set_Object(ClientObjectClass* object) {
  ClientObject = object;
  // The null test keeps an empty selection from matching an empty Player.
  IsPlayer = object != nullptr && object == Player;
  IsTargetable = IsTargetableComputed = false;
  InRange = InRangeComputed = false;
}

RadarDataClass* RadarSystemDataCache::Get_Radar_Data(bool create) {
  if (REPORT_IF(!ClientObject)) return nullptr;
  return DataBinder::Get_Radar_Data(ClientObject, create);
}

NavigationDataClass* RadarSystemDataCache::Get_Navigation_Data() {
  if (REPORT_IF(!ClientObject)) return nullptr;
  return DataBinder::Get_Navigation_Data(ClientObject, false);
}

ClientObjectDataClass* RadarSystemDataCache::Find_Data(int kind) {
  if (REPORT_IF(!ClientObject)) return nullptr;
  return DataBinder::Find_Data(ClientObject, kind);
}

bool RadarSystemDataCache::Is_Targetable() {
  if (IsTargetableComputed) return IsTargetable;
  if (REPORT_IF(!ClientObject)) return false;
  IsTargetable = Is_Targetable_Object(ClientObject);
  IsTargetableComputed = true;
  return IsTargetable;
}

bool RadarSystemDataCache::Is_In_Range() {
  if (InRangeComputed) return InRange;
  // Failures here are not stored, so a call made too early does no lasting harm.
  if (REPORT_IF(!IsTargetable)) return false;
  if (REPORT_IF(!ClientObject)) return false;
  if (REPORT_IF(!Player)) return false;
  float range = 0.0f;
  AuxRecordNode* aux = ClientObject->Peek_Aux_Data();
  if (ClientObject->Get_Object_Kind() == 37 && aux != nullptr) {
    auto* radar_range = Find_Delta<FloatLeaf>(aux, "RadarRange");
    range = radar_range != nullptr ? radar_range->Get() : 0.0f;
  } else {
    NavigationDataClass* nav = Get_Navigation_Data();
    // No navigation data, or a huge object, means in range at any distance.
    if (nav == nullptr || nav->IsHuge) {
      InRange = InRangeComputed = true;
      return true;
    }
    range = nav->Signature + ExtraRange;
  }
  // Tested before the sum below, which would overflow when squared.
  if (range == FLT_MAX) {
    InRange = InRangeComputed = true;
    return true;
  }
  const Vector3 d = ClientObject->Get_Position() - PlayerPosition;
  // With radii 10 and 20 and a range of 970 the reach is 1000: a distance of 999 is in, exactly
  // 1000 is out.
  const float reach = PlayerRadius + ClientObject->Get_Radius() + range;
  // A non-finite place or reach is out of range.
  InRange = (d.x * d.x + d.y * d.y + d.z * d.z) < reach * reach && reach > 0.0f;
  InRangeComputed = true;
  return InRange;
}
