#pragma once
// The galaxy map: the world's layout as records of star systems, the sectors inside them and the jump
// gates that link sectors, held by one container. Each record has two addresses: its GalaxyMapID, a
// small dense index into AllData, and its hash id, the key in the map of its kind (a gate's hash id is
// its GalaxyMapID). The container knows nothing of messages or drawing: the client's galaxy map fills it
// and the renderer reads it.
//
// Records are read and written field by field, packed little-endian (the wire's byte order):
//   system {s32 id, u32 hash, name\0, 3 f32 colour, 3 f32 position, f32 position scale, s32 label side}
//   sector {s32 id, u32 hash, u32 system hash, name\0, s32 kind, 3 f32 offset}
//   gate   {s32 id, u32 from sector, u32 to sector}
//
// Ids come from the server: an id below -1 or at or past MAX_OBJECTS is refused, so that no message
// can make the container allocate more than a few megabytes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class LinearBuffer;
class GalaxyMapSystem;
class GalaxyMapSector;
class GalaxyMapGate;

class GalaxyMapObject : public RefCountedClass {
 public:
  static constexpr int32_t NOT_IN_GALAXY_MAP = -1;

  ~GalaxyMapObject() override;

  virtual int32_t Get_Type() const { return -1; }
  // Reads the record from the buffer; false when the buffer ended before the record did (the fields
  // not reached keep their values).
  virtual bool Load(LinearBuffer& buffer);
  virtual void Save(LinearBuffer& buffer) const;
  virtual GalaxyMapSystem* As_System() { return nullptr; }
  virtual GalaxyMapSector* As_Sector() { return nullptr; }
  virtual GalaxyMapGate* As_Gate() { return nullptr; }
  virtual GalaxyMapObject* As_Starbase() { return nullptr; }
  virtual uint32_t Get_Hash_ID() const { return 0; }

  bool Is_In_Galaxy_Map() const { return GalaxyMapID != NOT_IN_GALAXY_MAP; }

  int32_t GalaxyMapID = NOT_IN_GALAXY_MAP;
};

class GalaxyMapSystem : public GalaxyMapObject {
 public:
  static constexpr int32_t TYPE = 4;
  enum { LABEL_LEFT = 0, LABEL_RIGHT = 1, LABEL_TOP = 2, LABEL_BOTTOM = 3 };

  int32_t Get_Type() const override { return TYPE; }
  bool Load(LinearBuffer& buffer) override;
  void Save(LinearBuffer& buffer) const override;
  GalaxyMapSystem* As_System() override { return this; }
  uint32_t Get_Hash_ID() const override { return HashID; }

  uint32_t HashID = 0xFFFFFFFFu;
  std::string Name;
  Vector3 Color{0.0f, 0.0f, 0.0f};
  Vector3 Position{0.0f, 0.0f, 0.0f};
  float PositionScale = 1.0f;
  int32_t LabelSide = LABEL_BOTTOM;
};

class GalaxyMapSector : public GalaxyMapObject {
 public:
  static constexpr int32_t SPACE = 5;
  static constexpr int32_t PLANET = 6;
  static constexpr int32_t PLANET_OTHER = 7;

  int32_t Get_Type() const override { return Kind; }
  bool Load(LinearBuffer& buffer) override;
  void Save(LinearBuffer& buffer) const override;
  GalaxyMapSector* As_Sector() override { return this; }
  uint32_t Get_Hash_ID() const override { return HashID; }

  uint32_t HashID = 0xFFFFFFFFu;
  uint32_t SystemHashID = 0xFFFFFFFFu;
  std::string Name;
  int32_t Kind = -1;
  Vector3 Offset{0.0f, 0.0f, 0.0f};
};

class GalaxyMapGate : public GalaxyMapObject {
 public:
  static constexpr int32_t TYPE = 8;

  int32_t Get_Type() const override { return TYPE; }
  bool Load(LinearBuffer& buffer) override;
  void Save(LinearBuffer& buffer) const override;
  GalaxyMapGate* As_Gate() override { return this; }
  uint32_t Get_Hash_ID() const override { return uint32_t(GalaxyMapID); }

  uint32_t FromSector = 0;
  uint32_t ToSector = 0;
};

class GalaxyMapClass {
 public:
  // Far above any real map (a few hundred records), low enough that AllData stays small.
  static constexpr int32_t MAX_OBJECTS = 65536;
  using ObjectMap = std::unordered_map<uint32_t, GalaxyMapObject*>;

  GalaxyMapClass();
  virtual ~GalaxyMapClass();
  GalaxyMapClass(const GalaxyMapClass&) = delete;
  GalaxyMapClass& operator=(const GalaxyMapClass&) = delete;

  // File the object under its hash id and give it an id; false (reported) for a null object, a hash id
  // already held, or an id out of range. The container takes its own reference.
  bool Add_System(GalaxyMapSystem* system);
  bool Add_Sector(GalaxyMapSector* sector);
  bool Add_Gate(GalaxyMapGate* gate);
  // Takes the object with that id out; false (reported) for an id not held.
  bool Remove_Object(int32_t id);
  virtual void Clear();
  // Reads a 4-byte count into MaxDataObjects and grows AllData to it; a negative count or one past
  // MAX_OBJECTS is reported and bounded. False when the buffer held no count.
  bool Resize_Data(LinearBuffer& buffer);
  // Grows AllData to the count (never shrinks it) and sets MaxDataObjects, bounded as above.
  void Resize_To(int32_t count);
  // The object with that id, or null.
  GalaxyMapObject* Peek_Data(int32_t id) const;

  int32_t Get_Max_Data_Objects() const { return MaxDataObjects; }
  int32_t Get_Slot_Count() const { return int32_t(AllData.size()); }
  const ObjectMap& Get_Systems() const { return Systems; }
  const ObjectMap& Get_Sectors() const { return Sectors; }
  const ObjectMap& Get_Gates() const { return Gates; }
  const ObjectMap& Get_Starbases() const { return Starbases; }
  GalaxyMapSystem* Find_System(uint32_t hash) const;
  GalaxyMapSector* Find_Sector(uint32_t hash) const;

 protected:
  bool Add_Object(GalaxyMapObject* object);
  bool Add_To(ObjectMap& map, GalaxyMapObject* object, const char* duplicate_text);

  std::vector<GalaxyMapObject*> AllData;
  ObjectMap Systems;
  ObjectMap Sectors;
  ObjectMap Gates;
  ObjectMap Starbases;
  int32_t MaxDataObjects = 0;
};

// Walks one map of a galaxy map in the map's own order, holding a reference to the current object.
class GalaxyMapIterator {
 public:
  explicit GalaxyMapIterator(const GalaxyMapClass::ObjectMap& map);
  ~GalaxyMapIterator();
  GalaxyMapIterator(const GalaxyMapIterator&) = delete;
  GalaxyMapIterator& operator=(const GalaxyMapIterator&) = delete;

  GalaxyMapObject* Peek() const { return Current; }
  // Steps to the next entry; false (the reference dropped) at the end.
  bool Next();

 private:
  void Hold();
  const GalaxyMapClass::ObjectMap& Map;
  GalaxyMapClass::ObjectMap::const_iterator At;
  GalaxyMapObject* Current = nullptr;
};
