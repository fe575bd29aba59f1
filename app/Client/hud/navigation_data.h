#pragma once
// What the server tells of a navigation point (a place the star map and the radar treat as a
// destination): its detection signature, whether the player has been there, its kind and whether it is
// very large.

#include <cstdint>

#include "app/Client/hud/co_data.h"

class NavigationPacketClass;

class NavigationDataClass : public ClientObjectDataClass {
 public:
  static constexpr int BINDER_KIND = 3;
  explicit NavigationDataClass(ClientObjectClass* object) : ClientObjectDataClass(object) {}

  // Copies the four facts from the message; a null message is reported and changes nothing.
  void Set_From_Packet(const NavigationPacketClass* packet);

  float Signature = 0.0f;
  bool PlayerHasVisited = false;
  int32_t NavType = -1;
  bool IsHuge = false;
};
