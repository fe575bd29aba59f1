// The galaxy map's records (their packed bytes) and the container's ids, duplicates, growth and removal.

#include "app/shared/galaxy_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/shared/linear_buffer.h"
#include "tests/support/report_capture.h"

namespace {

std::vector<uint8_t> Bytes_Of(const GalaxyMapObject& object) {
  LinearBuffer out(0, 64);
  object.Save(out);
  return std::vector<uint8_t>(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

template <typename T>
T* Make(int32_t id, uint32_t hash) {
  T* object = new T;
  object->GalaxyMapID = id;
  if constexpr (!std::is_same_v<T, GalaxyMapGate>) object->HashID = hash;
  return object;
}

}  // namespace

// Each record is its fields back to back, little-endian, the name zero-terminated.
TEST(GalaxyMapRecords, FieldsArePackedLittleEndian) {
  GalaxyMapSystem system;
  system.GalaxyMapID = 2;
  system.HashID = 0x01020304;
  system.Name = "Vy";
  system.Color = Vector3(1.0f, 0.5f, 0.0f);
  system.Position = Vector3(2.0f, -1.0f, 0.0f);
  system.PositionScale = 1.0f;
  system.LabelSide = 1;
  const std::vector<uint8_t> expected = {
      2,    0,    0,    0,    4,    3,    2,    1,    'V', 'y', 0,    0,    0,    0x80, 0x3f, 0,    0,    0,    0x3f,
      0,    0,    0,    0,    0,    0,    0,    0x40, 0,   0,   0x80, 0xbf, 0,    0,    0,    0,    0,    0,    0x80,
      0x3f, 1,    0,    0,    0};
  EXPECT_EQ(Bytes_Of(system), expected);

  GalaxyMapSector sector;
  sector.GalaxyMapID = 3;
  sector.HashID = 7;
  sector.SystemHashID = 0x01020304;
  sector.Name = "A";
  sector.Kind = 6;
  sector.Offset = Vector3(0.0f, 0.0f, 1.0f);
  EXPECT_EQ(Bytes_Of(sector), (std::vector<uint8_t>{3, 0, 0, 0, 7, 0, 0, 0, 4, 3, 2, 1, 'A', 0, 6, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f}));

  GalaxyMapGate gate;
  gate.GalaxyMapID = 9;
  gate.FromSector = 7;
  gate.ToSector = 0x100;
  EXPECT_EQ(Bytes_Of(gate), (std::vector<uint8_t>{9, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0}));

  // Read back, every kind gives the same bytes; a record cut anywhere short is reported as such.
  for (GalaxyMapObject* object : {static_cast<GalaxyMapObject*>(&system), static_cast<GalaxyMapObject*>(&sector),
                                  static_cast<GalaxyMapObject*>(&gate)}) {
    std::vector<uint8_t> bytes = Bytes_Of(*object);
    GalaxyMapObject* back = object->As_System() ? static_cast<GalaxyMapObject*>(new GalaxyMapSystem)
                            : object->As_Sector() ? static_cast<GalaxyMapObject*>(new GalaxyMapSector)
                                                  : static_cast<GalaxyMapObject*>(new GalaxyMapGate);
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    EXPECT_TRUE(back->Load(in));
    EXPECT_EQ(Bytes_Of(*back), bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      GalaxyMapSystem shortened_system;
      GalaxyMapSector shortened_sector;
      GalaxyMapGate shortened_gate;
      GalaxyMapObject* shortened = object->As_System()   ? static_cast<GalaxyMapObject*>(&shortened_system)
                                   : object->As_Sector() ? static_cast<GalaxyMapObject*>(&shortened_sector)
                                                         : static_cast<GalaxyMapObject*>(&shortened_gate);
      LinearBuffer part(bytes.data(), int(cut), 16, false);
      EXPECT_FALSE(shortened->Load(part)) << "cut at " << cut;
      shortened->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
    }
    back->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
    back->Release_Ref();
    object->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
  }
}

TEST(GalaxyMapContainer, IdsDuplicatesAndGrowth) {
  ReportCapture reports;
  GalaxyMapClass map;
  // Three objects without ids get 0, 1 and 2.
  GalaxyMapSystem* a = Make<GalaxyMapSystem>(-1, 10);
  GalaxyMapSector* b = Make<GalaxyMapSector>(-1, 20);
  GalaxyMapGate* c = Make<GalaxyMapGate>(-1, 0);
  EXPECT_TRUE(map.Add_System(a));
  EXPECT_TRUE(map.Add_Sector(b));
  EXPECT_TRUE(map.Add_Gate(c));
  EXPECT_EQ(a->GalaxyMapID, 0);
  EXPECT_EQ(b->GalaxyMapID, 1);
  EXPECT_EQ(c->GalaxyMapID, 2);
  EXPECT_EQ(map.Get_Gates().count(2), 1u) << "a gate is filed under its id";
  EXPECT_EQ(reports.Count(), 0u);

  // A second system with the same hash id is refused and changes nothing.
  GalaxyMapSystem* twin = Make<GalaxyMapSystem>(-1, 10);
  const size_t slots = map.Get_Slot_Count();
  EXPECT_FALSE(map.Add_System(twin));
  EXPECT_TRUE(reports.Has("Systems.find(system->Get_Hash_ID()) != Systems.end()"));
  EXPECT_EQ(map.Get_Max_Data_Objects(), 3);
  EXPECT_EQ(size_t(map.Get_Slot_Count()), slots);
  EXPECT_EQ(map.Find_System(10), a);
  twin->Release_Ref();

  // Removing a gate finds it under its id; a second removal of the same id reports "!data".
  EXPECT_TRUE(map.Remove_Object(2));
  EXPECT_EQ(c->GalaxyMapID, GalaxyMapObject::NOT_IN_GALAXY_MAP);
  EXPECT_TRUE(map.Get_Gates().empty());
  reports.Clear();
  EXPECT_FALSE(map.Remove_Object(2));
  EXPECT_TRUE(reports.Has("!data"));
  EXPECT_FALSE(map.Remove_Object(5000));
  EXPECT_TRUE(reports.Has("id >= AllData.size()"));

  // Clear keeps MaxDataObjects: the next object without an id gets it.
  map.Clear();
  EXPECT_EQ(a->GalaxyMapID, GalaxyMapObject::NOT_IN_GALAXY_MAP);
  EXPECT_EQ(map.Get_Max_Data_Objects(), 3);
  GalaxyMapSystem* next = Make<GalaxyMapSystem>(-1, 11);
  EXPECT_TRUE(map.Add_System(next));
  EXPECT_EQ(next->GalaxyMapID, 3);
  for (GalaxyMapObject* o : {static_cast<GalaxyMapObject*>(a), static_cast<GalaxyMapObject*>(b),
                             static_cast<GalaxyMapObject*>(c), static_cast<GalaxyMapObject*>(next)})
    o->Release_Ref();
}

TEST(GalaxyMapContainer, ServerIdsAreTakenWithinTheBound) {
  ReportCapture reports;
  GalaxyMapClass map;
  // Id 40 on an empty map: reported, MaxDataObjects 41, 82 slots.
  GalaxyMapSystem* forty = Make<GalaxyMapSystem>(40, 1);
  EXPECT_TRUE(map.Add_System(forty));
  EXPECT_TRUE(reports.Has("(int)id >= MaxDataObjects"));
  EXPECT_EQ(map.Get_Max_Data_Objects(), 41);
  EXPECT_EQ(map.Get_Slot_Count(), 82);
  EXPECT_EQ(map.Peek_Data(40), forty);
  EXPECT_EQ(map.Peek_Data(-3), nullptr);
  EXPECT_EQ(map.Peek_Data(1000), nullptr);

  // Ids below -1 or past the bound are refused whole: nothing grows.
  for (int32_t id : {-2, GalaxyMapClass::MAX_OBJECTS, 0x7fffffff, int32_t(0x80000000)}) {
    GalaxyMapSector* wild = Make<GalaxyMapSector>(id, 5);
    reports.Clear();
    EXPECT_FALSE(map.Add_Sector(wild)) << id;
    EXPECT_GT(reports.Count(), 0u) << id;
    EXPECT_EQ(map.Get_Slot_Count(), 82) << id;
    EXPECT_TRUE(map.Get_Sectors().empty()) << id;
    wild->GalaxyMapID = GalaxyMapObject::NOT_IN_GALAXY_MAP;
    wild->Release_Ref();
  }
  // A count read from the wire: lower sets the count but keeps the slots; negative or huge is bounded.
  struct Case {
    int32_t Count;
    int32_t Max;
    int32_t Slots;
    bool Reported;
  } cases[] = {{10, 10, 82, false}, {100, 100, 100, false}, {-4, 0, 100, true},
               {GalaxyMapClass::MAX_OBJECTS + 1, GalaxyMapClass::MAX_OBJECTS, GalaxyMapClass::MAX_OBJECTS, true}};
  for (const Case& c : cases) {
    reports.Clear();
    LinearBuffer in(const_cast<int32_t*>(&c.Count), 4, 16, false);
    EXPECT_TRUE(map.Resize_Data(in));
    EXPECT_EQ(map.Get_Max_Data_Objects(), c.Max) << c.Count;
    EXPECT_EQ(map.Get_Slot_Count(), c.Slots) << c.Count;
    EXPECT_EQ(reports.Count() > 0, c.Reported) << c.Count;
  }
  EXPECT_EQ(map.Peek_Data(40), forty) << "objects held survive resizing";
  forty->Release_Ref();
}

// A released object whose id is still set reports it.
TEST(GalaxyMapRecords, ReleasedWhileHeldIsReported) {
  ReportCapture reports;
  auto* gate = new GalaxyMapGate;
  gate->GalaxyMapID = 4;
  gate->Release_Ref();
  EXPECT_TRUE(reports.Has("!Is_In_Galaxy_Map()"));
}
