// The client's galaxy map and the handling of the server's galaxy map messages.

#include "app/Client/hud/galaxy_map_client.h"

#include <algorithm>

#include "Qflib/ini.h"
#include "app/shared/bitset.h"
#include "app/shared/linear_buffer.h"
#include "base/report/debug_report.h"

ClientGalaxyMapClass::ClientGalaxyMapClass() { Load_Settings(); }

ClientGalaxyMapClass::~ClientGalaxyMapClass() = default;

void ClientGalaxyMapClass::Load_Settings() {
  INIClass ini;
  ini.Load_File(SETTINGS_FILE);
  // Each member's present value is passed as the default, so a missing key leaves that setting as
  // it was.
  Size = ini.Get_Int(SETTINGS_SECTION, "Size", Size);
  SystemPosScale = ini.Get_Float(SETTINGS_SECTION, "SystemPosScale", SystemPosScale);
  SectorPosScale = ini.Get_Float(SETTINGS_SECTION, "SectorPosScale", SectorPosScale);
  GalaxyShiftX = ini.Get_Float(SETTINGS_SECTION, "GalaxyShiftX", GalaxyShiftX);
  GalaxyShiftY = ini.Get_Float(SETTINGS_SECTION, "GalaxyShiftY", GalaxyShiftY);
}

// Passes each message to its handler by type number. The types between the first and last sector
// type share one path, since Process_Record treats that range alike. Only the sync needs the
// answer buffer, so the others may come with a null one.
bool ClientGalaxyMapClass::Process_Message(int32_t type, LinearBuffer& data, LinearBuffer* answer) {
  switch (type) {
    case TYPE_REMOVE: return Process_Remove(data);
    case TYPE_KNOWN_SECTORS: return Process_Known_Sectors(data);
    case TYPE_SYNC: return Process_Sync(data, answer);
    case TYPE_SYSTEM:
    case 5:
    case 6:
    case TYPE_SECTOR_LAST:
    case TYPE_GATE: return Process_Record(type, data);
    default: G_ASSERT(false); return false;
  }
}

// Sizes the map from the server's data and tells the server which objects the client already
// holds. The answer is the echoed number, a 4-byte length, then that many bytes of bits, where bit
// n stands for id n.
bool ClientGalaxyMapClass::Process_Sync(LinearBuffer& data, LinearBuffer* answer) {
  // Tested before anything is read, so a call without an answer buffer leaves the data and the map
  // as they were.
  if (answer == nullptr) {
    Fail_If_Reported("!client", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  uint32_t echo = 0;
  if (data.Read(&echo, 4) != 4) {
    Fail_If_Reported("data.Read(&echo, 4) != 4", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Resize_Data(data)) return false;
  // The bits of the ids held (an empty map answers with no bytes).
  const int32_t count = MaxDataObjects;
  G_ASSERT(count > 0);
  BitSet held(std::max(count, 0));
  for (int32_t id = 0; id < count; ++id)
    if (Peek_Data(id) != nullptr) held.Set(id);
  const uint32_t bytes = uint32_t(held.Get_Byte_Count());
  answer->Write(&echo, 4);
  answer->Write(&bytes, 4);
  if (bytes > 0) answer->Write(held.Get_Buffer(), int(bytes));
  // The count restarts at 1 instead of going up, which also satisfies the assertion in
  // Note_Change. A sync must therefore come before the other messages.
  Version = 1;
  return true;
}

void ClientGalaxyMapClass::Note_Change() {
  G_ASSERT(Version);
  ++Version;
}

bool ClientGalaxyMapClass::Process_Remove(LinearBuffer& data) {
  // The message is a plain run of 4-byte ids without a count. The division rounds down, so 10
  // bytes give two ids and the last 2 bytes are not read.
  const int32_t count = data.Get_Remaining() / 4;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    data.Read(&id, 4);
    Remove_Object(id);
  }
  // The version rises once per message, however many ids it removed.
  Note_Change();
  return true;
}

bool ClientGalaxyMapClass::Process_Known_Sectors(LinearBuffer& data) {
  int32_t size = data.Get_Remaining();
  if (size < 1) Fail_If_Reported("buff_size < 1", TESS_SOURCE_NAME, __LINE__);
  // More bytes than any map has sectors are cut to the bound.
  if (REPORT_IF(size > MAX_KNOWN_BYTES)) size = MAX_KNOWN_BYTES;
  // The bits are taken straight from the buffer at the read position, which does not move the
  // position; the Seek below does that.
  const uint8_t* bytes = data.Get_Buffer() != nullptr ? data.Get_Buffer() + data.Get_Position() : nullptr;
  if (size >= 1 && bytes != nullptr) {
    KnownSectors = std::make_unique<BitSet>(bytes, size);
  } else {
    // A single zero byte stands for an empty set, so KnownSectors is never null after this message
    // and its sectors read as unknown.
    const uint8_t zero = 0;
    KnownSectors = std::make_unique<BitSet>(&zero, 1);
  }
  // Skips everything that was left, including bytes cut off by the bound, so the message counts as
  // fully read.
  data.Seek(data.Get_Position() + data.Get_Remaining());
  Note_Change();
  return true;
}

bool ClientGalaxyMapClass::Process_System(LinearBuffer& data) { return Process_Record(TYPE_SYSTEM, data); }
// The first sector type stands for the whole range here, as Process_Record uses the number only to
// choose the record's class.
bool ClientGalaxyMapClass::Process_Sector(LinearBuffer& data) { return Process_Record(TYPE_SECTOR_FIRST, data); }
bool ClientGalaxyMapClass::Process_Gate(LinearBuffer& data) { return Process_Record(TYPE_GATE, data); }

// Creates the record for the type, loads it and offers it to the map. The result tells whether the
// map took it; false also covers an unknown type and a record that failed to load.
bool ClientGalaxyMapClass::Process_Record(int32_t type, LinearBuffer& data) {
  GalaxyMapObject* record = nullptr;
  if (type == TYPE_SYSTEM) record = new GalaxyMapSystem;
  else if (type >= TYPE_SECTOR_FIRST && type <= TYPE_SECTOR_LAST) record = new GalaxyMapSector;
  else if (type == TYPE_GATE) record = new GalaxyMapGate;
  if (record == nullptr) {
    G_ASSERT(false);
    return false;
  }
  bool added = false;
  // A record cut short is dropped whole rather than added half read.
  if (record->Load(data)) {
    if (GalaxyMapSystem* system = record->As_System()) {
      added = Add_System(system);
    } else if (GalaxyMapSector* sector = record->As_Sector()) {
      added = Add_Sector(sector);
    } else if (GalaxyMapGate* gate = record->As_Gate()) {
      added = Add_Gate(gate);
    }
    // A refused record may carry the id of a different object that the map holds. Its id is
    // cleared before the release, so the dying record cannot be mistaken for that object.
    if (!added && record->GalaxyMapID != GalaxyMapObject::NOT_IN_GALAXY_MAP && Peek_Data(record->GalaxyMapID) != record)
      record->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
  } else {
    Fail_If_Reported("!record->Load(buffer)", TESS_SOURCE_NAME, __LINE__);
    record->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
  }
  // Gives up the reference from new. The record lives on only if someone else, such as the map,
  // holds one.
  record->Release_Ref();
  // Counted even when the record was refused or failed to load, so a higher version does not prove
  // that the map's contents differ.
  Note_Change();
  return added;
}

// Copies the bits, cut to the same bound as the server's message, and leaves Version unchanged.
void ClientGalaxyMapClass::Set_Known_Sectors(const BitSet& bits) {
  const int32_t bytes = std::min(bits.Get_Byte_Count(), MAX_KNOWN_BYTES);
  if (bytes >= 1 && bits.Get_Buffer() != nullptr) {
    KnownSectors = std::make_unique<BitSet>(bits.Get_Buffer(), bytes);
  } else {
    const uint8_t zero = 0;
    KnownSectors = std::make_unique<BitSet>(&zero, 1);
  }
}

bool ClientGalaxyMapClass::Is_Sector_Known(const GalaxyMapSector* sector) const {
  if (sector == nullptr) {
    Fail_If_Reported("!sector", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Until a set of known sectors has arrived, every sector counts as unknown.
  if (KnownSectors == nullptr) return false;
  const int32_t pos = sector->GalaxyMapID;
  // The sector's map id is its bit number. An id outside the set, such as that of a sector not in
  // the map, is reported and answered with false.
  if (pos < 0 || pos >= KnownSectors->Get_Num_Bits()) {
    G_Assert_Failed("Buffer && pos >= 0 && pos < NumBits", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return KnownSectors->Is_Set(pos);
}

// Scales first, then shifts: with a scale of 2 and a shift of 10, x = 5 becomes 20. Height passes
// through unscaled.
Vector3 ClientGalaxyMapClass::To_Map_Position(const Vector3& p) const {
  return Vector3(p.x * SystemPosScale + GalaxyShiftX, p.y * SystemPosScale + GalaxyShiftY, p.z);
}

// Adds no galaxy shift, because the result is an offset to be added to a position that already
// contains it.
Vector3 ClientGalaxyMapClass::To_System_Offset(const Vector3& p) const {
  return Vector3(p.x * SectorPosScale, p.y * SectorPosScale, p.z);
}
