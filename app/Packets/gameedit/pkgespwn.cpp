/*
 * Packs a request for one planet unit type into a raw packet and formats the same field as
 * readable text.
 */
#include "app/Packets/gameedit/pkgespwn.h"

std::unique_ptr<RawPacketClass> GameEditorRequestPlanetUnitDetailsPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // A packet that could not be started ends the build here, before anything is written to it.
  if (!raw) return nullptr;
  raw->Write_Long(UnitType);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorRequestPlanetUnitDetailsPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {UnitType=%d}", "GameEditorRequestPlanetUnitDetails", UnitType);
}
