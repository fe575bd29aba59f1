/*
 * Gives three editing-tool requests their type numbers and decodes each from the raw packet in its
 * constructor. The first two inherit packing, processing and describing from the shared bases,
 * which leave the type number and the text as pure virtual getters; the third carries an integer
 * of its own and overrides the packet interface directly.
 */
#pragma once
// Game-editor messages on spawn data and planet units. Numbers travel as int32 LE.
//
//   type 30017  GameEditorRequestSpawnDefaultsPacketClass      DataSize, Data (the spawn location
//                                                              template's name; absent when 0)
//                                                                                DataSize + 4 bytes
//   type 30023  GameEditorRequestPlanetUnitTypesPacketClass    nothing                  0 bytes
//   type 30025  GameEditorRequestPlanetUnitDetailsPacketClass  UnitType                 4 bytes

#include <cstdint>

#include "app/Packets/gameedit/pkgeobj.h"

class GameEditorRequestSpawnDefaultsPacketClass : public GameEditorBlockPacketClass {
 public:
  static constexpr int16_t TYPE = 30017;
  explicit GameEditorRequestSpawnDefaultsPacketClass(RawPacketClass& raw) : GameEditorBlockPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GameEditorRequestSpawnDefaults"; }

 protected:
  // Selects the labelled form of the describe text; the null default of the base would show the
  // block without a label.
  const char* Get_Block_Label() override { return "SpawnLocationTemplateName"; }
};

class GameEditorRequestPlanetUnitTypesPacketClass : public GameEditorEmptyPacketClass {
 public:
  static constexpr int16_t TYPE = 30023;
  // The parameter stays unnamed because there is no payload to read.
  explicit GameEditorRequestPlanetUnitTypesPacketClass(RawPacketClass&) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Describe_Text() override { return "GameEditorRequestPlanetUnitTypes {NO DATA}"; }
};

class GameEditorRequestPlanetUnitDetailsPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30025;
  explicit GameEditorRequestPlanetUnitDetailsPacketClass(RawPacketClass& raw) { raw.Read_Long(UnitType); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  // Must stay equal to what Build_Raw_Packet writes, a single int32.
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t UnitType = 0;
};
