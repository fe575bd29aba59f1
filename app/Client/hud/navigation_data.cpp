/*
 * Copies a navigation packet's values into the object's data, turning its numeric flags into
 * bools, nonzero meaning true.
 */
#include "app/Client/hud/navigation_data.h"

#include "app/Packets/pknavigation.h"
#include "base/report/debug_report.h"

void NavigationDataClass::Set_From_Packet(const NavigationPacketClass* packet) {
  if (REPORT_IF(!packet)) return;
  Signature = packet->Signature;
  PlayerHasVisited = packet->PlayerHasVisited != 0;
  NavType = packet->NavType;
  IsHuge = packet->IsHuge != 0;
}
