#pragma once
// The work record of the radar's walk over the client objects in one frame: the player's place and size,
// and for the object under test the answers that several consumers ask for (targetable, in range, its
// bound data), each computed at most once per object.

#include <cstdint>

#include "engine/math/vector3.h"

class ClientObjectClass;
class ClientObjectDataClass;
class NavigationDataClass;
class RadarDataClass;

class RadarSystemDataCache {
 public:
  RadarSystemDataCache(ClientObjectClass* player, float extra_range);

  void Set_Object(ClientObjectClass* object);
  ClientObjectClass* Peek_Object() const { return ClientObject; }
  ClientObjectClass* Peek_Player() const { return Player; }
  bool Is_Player() const { return IsPlayer; }

  RadarDataClass* Get_Radar_Data(bool create);
  NavigationDataClass* Get_Navigation_Data();
  // Data of a kind whose class this record does not know (the gutter's, the star map's); never made.
  ClientObjectDataClass* Find_Data(int kind);

  bool Is_Targetable();
  // Needs Is_Targetable first (reported and false otherwise).
  bool Is_In_Range();

 private:
  ClientObjectClass* Player;
  Vector3 PlayerPosition{0.0f, 0.0f, 0.0f};
  float PlayerRadius = 0.0f;
  bool IsPlayer = false;
  float ExtraRange;
  ClientObjectClass* ClientObject = nullptr;
  bool IsTargetable = false;
  bool IsTargetableComputed = false;
  bool InRange = false;
  bool InRangeComputed = false;
};

// An object shows on the radar and can be targeted (kinds 0-4, 11, 12, 24, 25, 34, 35, 38; a
// decoration by its AppearsInRadar flag).
bool Is_Targetable_Object(ClientObjectClass* object);
