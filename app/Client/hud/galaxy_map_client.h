#pragma once
// The game client's galaxy map: the records the server sends (galaxy map messages, type 137 in, 138 out),
// the sectors the player knows, a change counter and the layout settings of "galaxy_map_c.ini" that turn
// record coordinates into map coordinates.
//
// Message data by type: 1 u32 ids to remove (size / 4 of them); 2 the known-sector bit set; 3 {u32 echo,
// u32 object count}, the start of a synchronisation, answered with type 0 {u32 echo, u32 n, n bytes: the
// bit set of the ids held}; 4 a system record; 5 to 7 a sector record; 8 a gate record.
//
// Version is 0 until the first synchronisation, 1 after it, and grows by one with every data message;
// readers compare it with the value they last saw.

#include <cstdint>
#include <memory>

#include "app/shared/galaxy_map.h"

class BitSet;
class LinearBuffer;

class ClientGalaxyMapClass : public GalaxyMapClass {
 public:
  static constexpr const char* SETTINGS_FILE = "galaxy_map_c.ini";
  static constexpr const char* SETTINGS_SECTION = "GalaxyMap";
  enum : int32_t {
    TYPE_ANSWER = 0,
    TYPE_REMOVE = 1,
    TYPE_KNOWN_SECTORS = 2,
    TYPE_SYNC = 3,
    TYPE_SYSTEM = 4,
    TYPE_SECTOR_FIRST = 5,
    TYPE_SECTOR_LAST = 7,
    TYPE_GATE = 8,
  };
  // The most known-sector bytes taken from one message (the bits of MAX_OBJECTS ids).
  static constexpr int32_t MAX_KNOWN_BYTES = MAX_OBJECTS / 8;

  ClientGalaxyMapClass();
  ~ClientGalaxyMapClass() override;

  void Load_Settings();

  // One message: its type and data. A synchronisation writes its answer's data into answer (not
  // touched otherwise; null reports and skips the synchronisation). False when the message was dropped
  // (an unknown type, a truncated record, a refused one).
  bool Process_Message(int32_t type, LinearBuffer& data, LinearBuffer* answer);
  bool Process_Sync(LinearBuffer& data, LinearBuffer* answer);
  bool Process_Remove(LinearBuffer& data);
  bool Process_Known_Sectors(LinearBuffer& data);
  bool Process_System(LinearBuffer& data);
  bool Process_Sector(LinearBuffer& data);
  bool Process_Gate(LinearBuffer& data);
  // A record of the type (4 to 8) read and added; the change counted.
  bool Process_Record(int32_t type, LinearBuffer& data);

  // Replaces the known-sector bits (a copy).
  void Set_Known_Sectors(const BitSet& bits);
  bool Is_Sector_Known(const GalaxyMapSector* sector) const;
  const BitSet* Peek_Known_Sectors() const { return KnownSectors.get(); }

  // Counts one change of the map (and reports data before any synchronisation).
  void Note_Change();

  Vector3 To_Map_Position(const Vector3& position) const;
  Vector3 To_System_Offset(const Vector3& offset) const;

  int32_t Version = 0;
  int32_t Size = 100;
  float SystemPosScale = 1.0f;
  float SectorPosScale = 1.0f;
  float GalaxyShiftX = 0.0f;
  float GalaxyShiftY = 0.0f;

 private:
  std::unique_ptr<BitSet> KnownSectors;
};
