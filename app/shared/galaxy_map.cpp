// The galaxy map's records and their container.

#include "app/shared/galaxy_map.h"

#include <algorithm>
#include <cstring>

#include "app/shared/linear_buffer.h"
#include "base/report/debug_report.h"

namespace {

// Builds the value from four bytes, lowest first, so the result does not depend on the host's byte
// order: 01 02 00 00 gives 513. A short read returns false before value is touched, which lets a
// cut record keep its old fields.
template <typename T>
bool Read_Field(LinearBuffer& buffer, T& value) {
  static_assert(sizeof(T) == 4, "records hold 32-bit fields");
  uint8_t bytes[4];
  if (buffer.Read(bytes, 4) != 4) return false;
  const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  // The bits are copied, not converted, so one template serves integers and floats alike.
  std::memcpy(&value, &bits, 4);
  return true;
}

// The mirror of Read_Field: 513 goes out as 01 02 00 00.
template <typename T>
void Write_Field(LinearBuffer& buffer, const T& value) {
  static_assert(sizeof(T) == 4, "records hold 32-bit fields");
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  buffer.Write(bytes, 4);
}

// The && chain reads x, y and z in wire order and stops at the first failure, so a cut vector may
// have its first components replaced and the rest unchanged.
bool Read_Vector(LinearBuffer& buffer, Vector3& v) {
  return Read_Field(buffer, v.x) && Read_Field(buffer, v.y) && Read_Field(buffer, v.z);
}

void Write_Vector(LinearBuffer& buffer, const Vector3& v) {
  Write_Field(buffer, v.x);
  Write_Field(buffer, v.y);
  Write_Field(buffer, v.z);
}

// A zero-terminated text; false when the buffer ended before its terminator.
bool Read_Text(LinearBuffer& buffer, std::string& text) {
  const int start = buffer.Get_Position();
  const int remaining = buffer.Get_Remaining();
  const uint8_t* at = buffer.Get_Buffer() != nullptr ? buffer.Get_Buffer() + start : nullptr;
  if (at == nullptr || remaining <= 0) return false;
  // The search is bounded by the remaining bytes, so a text without a terminator never leads past
  // the end of the buffer.
  const void* end = std::memchr(at, 0, size_t(remaining));
  if (end == nullptr) {
    // With no terminator the rest of the buffer is consumed and the text stays as it was.
    buffer.Seek(start + remaining);
    return false;
  }
  const size_t length = size_t(static_cast<const uint8_t*>(end) - at);
  text.assign(reinterpret_cast<const char*>(at), length);
  // The extra 1 steps over the terminator: "Sol" starting at 20 has length 3, and the next field
  // is read from 24.
  buffer.Seek(start + int(length) + 1);
  return true;
}

// The length plus 1 sends the terminator that c_str() supplies. A name with a zero byte inside
// would be read back only up to that byte, and its remainder would be taken for the next fields.
void Write_Text(LinearBuffer& buffer, const std::string& text) { buffer.Write(text.c_str(), int(text.size()) + 1); }

}  // namespace

// ---- records ----

GalaxyMapObject::~GalaxyMapObject() { G_ASSERT(!Is_In_Galaxy_Map()); }

// The id read here is the slot that a later Add_ call will ask for; -1 leaves the choice to the
// container. Load a record before filing it, since the id and the hash id are the keys it is filed
// under.
bool GalaxyMapObject::Load(LinearBuffer& buffer) { return Read_Field(buffer, GalaxyMapID); }

void GalaxyMapObject::Save(LinearBuffer& buffer) const { Write_Field(buffer, GalaxyMapID); }

bool GalaxyMapSystem::Load(LinearBuffer& buffer) {
  // The order of this chain is the wire layout, and it ends at the first field that cannot be
  // read. Save must write the same fields in the same order.
  return GalaxyMapObject::Load(buffer) && Read_Field(buffer, HashID) && Read_Text(buffer, Name) &&
         Read_Vector(buffer, Color) && Read_Vector(buffer, Position) && Read_Field(buffer, PositionScale) &&
         Read_Field(buffer, LabelSide);
}

void GalaxyMapSystem::Save(LinearBuffer& buffer) const {
  GalaxyMapObject::Save(buffer);
  Write_Field(buffer, HashID);
  Write_Text(buffer, Name);
  Write_Vector(buffer, Color);
  Write_Vector(buffer, Position);
  Write_Field(buffer, PositionScale);
  Write_Field(buffer, LabelSide);
}

bool GalaxyMapSector::Load(LinearBuffer& buffer) {
  return GalaxyMapObject::Load(buffer) && Read_Field(buffer, HashID) && Read_Field(buffer, SystemHashID) &&
         Read_Text(buffer, Name) && Read_Field(buffer, Kind) && Read_Vector(buffer, Offset);
}

void GalaxyMapSector::Save(LinearBuffer& buffer) const {
  GalaxyMapObject::Save(buffer);
  Write_Field(buffer, HashID);
  Write_Field(buffer, SystemHashID);
  Write_Text(buffer, Name);
  Write_Field(buffer, Kind);
  Write_Vector(buffer, Offset);
}

// The id read by the base class also serves as the gate's hash id, so no separate hash is on the
// wire.
bool GalaxyMapGate::Load(LinearBuffer& buffer) {
  return GalaxyMapObject::Load(buffer) && Read_Field(buffer, FromSector) && Read_Field(buffer, ToSector);
}

void GalaxyMapGate::Save(LinearBuffer& buffer) const {
  GalaxyMapObject::Save(buffer);
  Write_Field(buffer, FromSector);
  Write_Field(buffer, ToSector);
}

// ---- the container ----

GalaxyMapClass::GalaxyMapClass() {
  for (ObjectMap* map : {&Systems, &Sectors, &Gates, &Starbases}) map->reserve(100);
}

// Derived parts are already gone when this runs, so only this class's own Clear can be called; the
// qualified name makes that plain.
GalaxyMapClass::~GalaxyMapClass() { GalaxyMapClass::Clear(); }

bool GalaxyMapClass::Add_System(GalaxyMapSystem* system) {
  FAIL_IF(!system);
  if (system == nullptr) return false;
  return Add_To(Systems, system, "Systems.find(system->Get_Hash_ID()) != Systems.end()");
}

bool GalaxyMapClass::Add_Sector(GalaxyMapSector* sector) {
  FAIL_IF(!sector);
  if (sector == nullptr) return false;
  return Add_To(Sectors, sector, "Sectors.find(sector->Get_Hash_ID()) != Sectors.end()");
}

bool GalaxyMapClass::Add_Gate(GalaxyMapGate* gate) {
  FAIL_IF(!gate);
  if (gate == nullptr) return false;
  // A gate's key is its id: one the server did not give yet is handed out first.
  if (gate->GalaxyMapID == GalaxyMapObject::NOT_IN_GALAXY_MAP) {
    // Add_To would test for a duplicate under the key of -1, 0xFFFFFFFF, before the real id
    // exists. Add_Object therefore runs first and the key is taken afterwards.
    if (!Add_Object(gate)) return false;
    if (Gates.count(gate->Get_Hash_ID()) != 0) {
      Fail_If_Reported("Gates.find(gate->Get_Hash_ID()) != Gates.end()", TESS_SOURCE_NAME, __LINE__);
      Remove_Object(gate->GalaxyMapID);
      return false;
    }
    gate->Add_Ref();
    Gates[gate->Get_Hash_ID()] = gate;
    return true;
  }
  return Add_To(Gates, gate, "Gates.find(gate->Get_Hash_ID()) != Gates.end()");
}

// Checks for a duplicate before Add_Object, so that a refused object leaves the container
// untouched. A filed object carries two references, one for its AllData slot and one for its map
// entry.
bool GalaxyMapClass::Add_To(ObjectMap& map, GalaxyMapObject* object, const char* duplicate_text) {
  if (map.count(object->Get_Hash_ID()) != 0) {
    Fail_If_Reported(duplicate_text, TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Add_Object(object)) return false;
  object->Add_Ref();
  map[object->Get_Hash_ID()] = object;
  return true;
}

// Without an id the object gets the next one, MaxDataObjects. With a chosen id, MaxDataObjects is
// raised past it where needed: at 3, an id of 7 makes it 8, so the next object without an id gets
// 8.
bool GalaxyMapClass::Add_Object(GalaxyMapObject* object) {
  int32_t id = object->GalaxyMapID;
  if (id == GalaxyMapObject::NOT_IN_GALAXY_MAP) {
    if (REPORT_IF(MaxDataObjects >= MAX_OBJECTS)) return false;
    id = MaxDataObjects++;
  } else {
    // An id chosen by the server is accepted inside the bound; anything else is refused whole.
    if (REPORT_IF(id < 0 || id >= MAX_OBJECTS)) return false;
    if (id >= MaxDataObjects) {
      FAIL_IF((int)id >= MaxDataObjects);
      MaxDataObjects = id + 1;
    }
  }
  // Grows to twice the id plus 2, so that rising ids do not resize at each step: id 5 gives 12
  // slots. The slot count can thus exceed MaxDataObjects, and the unused slots are null.
  if (size_t(id) >= AllData.size()) AllData.resize(size_t(id) * 2 + 2, nullptr);
  GalaxyMapObject*& slot = AllData[size_t(id)];
  if (slot != nullptr) {
    G_Assert_Failed("AllData[id] == 0", TESS_SOURCE_NAME, __LINE__);
    slot->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
    slot->Release_Ref();
  }
  object->GalaxyMapID = id;
  object->Add_Ref();
  slot = object;
  return true;
}

bool GalaxyMapClass::Remove_Object(int32_t id) {
  if (id < 0 || size_t(id) >= AllData.size()) {
    Fail_If_Reported("id >= AllData.size()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  GalaxyMapObject* data = AllData[size_t(id)];
  if (data == nullptr) {
    FAIL_IF(!data);
    return false;
  }
  // The kind decides which map holds the object; one that is no system, sector or gate is looked
  // for among the starbases.
  ObjectMap* map = nullptr;
  const char* missing = nullptr;
  if (data->As_System() != nullptr) {
    map = &Systems;
    missing = "sys_it == Systems.end()";
  } else if (data->As_Sector() != nullptr) {
    map = &Sectors;
    missing = "sect_it == Sectors.end()";
  } else if (data->As_Gate() != nullptr) {
    map = &Gates;
    missing = "gate_it == Gates.end()";
  } else {
    map = &Starbases;
    missing = "starbase_it == Starbases.end()";
  }
  // The lookup must come before the id is reset below, because a gate's key is its id.
  auto it = map->find(data->Get_Hash_ID());
  if (it == map->end() || it->second != data) {
    Fail_If_Reported(missing, TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  map->erase(it);
  AllData[size_t(id)] = nullptr;
  G_ASSERT(data->GalaxyMapID != GalaxyMapObject::NOT_IN_GALAXY_MAP);
  // Must precede the releases: either may destroy the object, and its destructor asserts that it
  // is no longer in the map.
  data->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
  data->Release_Ref();  // the map's
  data->Release_Ref();  // AllData's
  return true;
}

// Drops AllData's references and resets the ids first, then drops the maps' references. An object
// destroyed in the second pass thus already has the id its destructor expects.
void GalaxyMapClass::Clear() {
  for (GalaxyMapObject*& data : AllData) {
    if (data == nullptr) continue;
    G_ASSERT(data->GalaxyMapID != GalaxyMapObject::NOT_IN_GALAXY_MAP);
    data->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
    data->Release_Ref();
    data = nullptr;
  }
  AllData.clear();
  for (ObjectMap* map : {&Systems, &Sectors, &Gates, &Starbases}) {
    for (auto& entry : *map) entry.second->Release_Ref();
    map->clear();
  }
}

bool GalaxyMapClass::Resize_Data(LinearBuffer& buffer) {
  int32_t count = 0;
  if (!Read_Field(buffer, count)) {
    Fail_If_Reported("buffer.Read(&MaxDataObjects, 4) != 4", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Resize_To(count);
  return true;
}

void GalaxyMapClass::Resize_To(int32_t count) {
  // A count of 70000 is reported and becomes 65536; -5 becomes 0.
  if (REPORT_IF(count < 0 || count > MAX_OBJECTS)) count = std::clamp(count, 0, MAX_OBJECTS);
  MaxDataObjects = count;
  if (size_t(count) > AllData.size()) AllData.resize(size_t(count), nullptr);
}

// An id out of range and an empty slot both give null, without a report. No reference is added, so
// a caller that keeps the object must take its own.
GalaxyMapObject* GalaxyMapClass::Peek_Data(int32_t id) const {
  if (id < 0 || size_t(id) >= AllData.size()) return nullptr;
  return AllData[size_t(id)];
}

GalaxyMapSystem* GalaxyMapClass::Find_System(uint32_t hash) const {
  auto it = Systems.find(hash);
  return it != Systems.end() ? it->second->As_System() : nullptr;
}

GalaxyMapSector* GalaxyMapClass::Find_Sector(uint32_t hash) const {
  auto it = Sectors.find(hash);
  return it != Sectors.end() ? it->second->As_Sector() : nullptr;
}

// ---- the iterator ----

GalaxyMapIterator::GalaxyMapIterator(const GalaxyMapClass::ObjectMap& map) : Map(map), At(map.begin()) { Hold(); }

GalaxyMapIterator::~GalaxyMapIterator() {
  if (Current != nullptr) Current->Release_Ref();
}

// Moves the reference from the old entry to the one At points to, or to none at the end. The
// reference keeps the object alive but not At: during a walk the map must not erase the current
// entry or rehash.
void GalaxyMapIterator::Hold() {
  if (Current != nullptr) Current->Release_Ref();
  Current = At != Map.end() ? At->second : nullptr;
  if (Current != nullptr) Current->Add_Ref();
}

bool GalaxyMapIterator::Next() {
  if (At == Map.end()) return false;
  ++At;
  Hold();
  return Current != nullptr;
}
