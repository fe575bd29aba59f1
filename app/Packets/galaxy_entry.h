#pragma once
// GalaxyEntryClass: one galaxy of the account's character list.
//
// Wire form, 78 bytes, little-endian: name (64 bytes, zero-padded, at most 64 characters), two 32-bit
// values of the galaxy screen (the available flag, 0 when the galaxy cannot be entered, then the player
// count), galaxy id (16 bits), master server address (IPv4, 32 bits; 0 when the galaxy names none and
// the game takes the master server from "network.ini"). The name is always ended in memory, also when
// all 64 bytes are text.

#include <cstdint>

#include "app/shared/serializable.h"

class GalaxyEntryClass : public SerializableClass {
 public:
  static constexpr int WIRE_SIZE = 78;
  static constexpr int NAME_SIZE = 64;

  GalaxyEntryClass() = default;
  GalaxyEntryClass(const GalaxyEntryClass&) = default;
  GalaxyEntryClass& operator=(const GalaxyEntryClass&) = default;

  void Set_Name(const char* text);
  const char* Get_Name() const { return Name; }

  bool Write(LinearBuffer& buffer) override;
  // Reads the 78 bytes; false (entry unchanged) when fewer remain.
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return WIRE_SIZE; }

  char Name[NAME_SIZE + 1] = {};
  int32_t Available = 0;
  int32_t PlayerCount = 0;
  uint16_t GalaxyID = 0;
  uint32_t MasterAddress = 0;  // host byte order
};
