// The client galaxy map's messages: the synchronisation's answer, removals, known sectors, records
// before synchronisation, bad input, and the layout settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/Client/hud/galaxy_map_client.h"
#include "app/shared/bitset.h"
#include "tests/app/Client/hud/galaxy_map_fixture.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Galaxy_Map(const uint8_t* data, size_t size);

using namespace galaxytest;

namespace {

class GalaxyMapMessages : public GalaxyWorld {};

Bytes Answer(uint32_t echo, const Bytes& bits) {
  Bytes b;
  Put_U(b, echo);
  Put_U(b, uint32_t(bits.size()));
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

}  // namespace

TEST_F(GalaxyMapMessages, SynchronisationIsAnsweredWithTheIdsHeld) {
  ReportCapture reports;
  ClientGalaxyMapClass map;
  EXPECT_EQ(map.Version, 0);
  Bytes answer;
  // An empty map with count 0: the empty bit set is reported and the answer carries no bytes.
  ASSERT_TRUE(Feed(map, 3, Sync(0xA1B2C3D4u, 0), &answer));
  EXPECT_EQ(answer, Answer(0xA1B2C3D4u, {}));
  EXPECT_TRUE(reports.Has("count > 0"));
  EXPECT_EQ(map.Version, 1);

  Feed(map, 4, System(0, 100, "Vessa", {1, 0, 0}, {0, 0, 0}));
  Feed(map, 5, Sector(2, 1001, 100, "Prime", 5, {0, 0, 0}));
  Feed(map, 8, Gate(9, 1001, 1001));
  EXPECT_EQ(map.Version, 4) << "every data message counts once";
  // A second synchronisation announcing 12 objects: the slots grow, the held ids 0, 2 and 9 are set.
  ASSERT_TRUE(Feed(map, 3, Sync(7, 12), &answer));
  EXPECT_EQ(answer, Answer(7, {0x05, 0x02}));
  EXPECT_EQ(map.Get_Max_Data_Objects(), 12);
  EXPECT_GE(map.Get_Slot_Count(), 12);
  EXPECT_EQ(map.Version, 1);
  EXPECT_NE(map.Find_System(100), nullptr) << "a synchronisation keeps what is held";
  // A count past any real map is bounded: the answer never grows beyond it.
  reports.Clear();
  ASSERT_TRUE(Feed(map, 3, Sync(8, 0x7fffffff), &answer));
  EXPECT_TRUE(reports.Count() > 0);
  EXPECT_EQ(answer.size(), 8u + GalaxyMapClass::MAX_OBJECTS / 8);
  ASSERT_TRUE(Feed(map, 3, Sync(8, -1), &answer));
  EXPECT_EQ(answer, Answer(8, {})) << "a negative count describes nothing";
}

TEST_F(GalaxyMapMessages, DataMessagesRemoveAndMarkKnownSectors) {
  ReportCapture reports;
  ClientGalaxyMapClass map;
  // A system before any synchronisation: reported, added, Version 1.
  EXPECT_TRUE(Feed(map, 4, System(0, 100, "Vessa", {1, 0, 0}, {0, 0, 0})));
  EXPECT_TRUE(reports.Has("Version"));
  EXPECT_EQ(map.Version, 1);
  EXPECT_NE(map.Find_System(100), nullptr);
  for (int32_t id = 1; id <= 3; ++id) Feed(map, 5, Sector(id, 1000 + id, 100, "S", 5, {0, 0, 0}));
  Feed(map, 5, Sector(20, 1020, 100, "Far", 5, {0, 0, 0}));

  // A removal of 10 bytes removes two ids; the two stray bytes are ignored.
  Bytes removal;
  Put_U(removal, 1);
  Put_U(removal, 3);
  removal.push_back(0xFF);
  removal.push_back(0xFF);
  reports.Clear();
  EXPECT_TRUE(Feed(map, 1, removal));
  EXPECT_EQ(map.Find_Sector(1001), nullptr);
  EXPECT_NE(map.Find_Sector(1002), nullptr);
  EXPECT_EQ(map.Find_Sector(1003), nullptr);
  EXPECT_EQ(reports.Count(), 0u);

  // Known sectors: two bytes describe ids 0 to 15; id 20 lies past them (reported, not known).
  EXPECT_FALSE(map.Is_Sector_Known(map.Find_Sector(1002))) << "no known set yet";
  Feed(map, 2, Bytes{0x04, 0x00});
  EXPECT_TRUE(map.Is_Sector_Known(map.Find_Sector(1002)));
  reports.Clear();
  EXPECT_FALSE(map.Is_Sector_Known(map.Find_Sector(1020)));
  EXPECT_TRUE(reports.Has("Buffer && pos >= 0 && pos < NumBits"));
  reports.Clear();
  EXPECT_FALSE(map.Is_Sector_Known(nullptr));
  EXPECT_TRUE(reports.Has("!sector"));
  // An empty known set is reported and gives one byte of zeros.
  reports.Clear();
  Feed(map, 2, Bytes{});
  EXPECT_TRUE(reports.Has("buff_size < 1"));
  ASSERT_NE(map.Peek_Known_Sectors(), nullptr);
  EXPECT_EQ(map.Peek_Known_Sectors()->Get_Num_Bits(), 8);
}

// Records cut short, unknown types and wild ids: a report, the record dropped, nothing else held.
TEST_F(GalaxyMapMessages, BadInputIsReportedAndDropped) {
  ReportCapture reports;
  ClientGalaxyMapClass map;
  Feed(map, 3, Sync(1, 4));
  const Bytes whole = Sector(1, 1001, 100, "Prime", 5, {1, 2, 3});
  struct Case {
    const char* What;
    int32_t Type;
    Bytes Data;
  } cases[] = {
      {"sector without its offset", 5, Bytes(whole.begin(), whole.end() - 4)},
      {"sector cut inside its name", 6, Bytes(whole.begin(), whole.begin() + 14)},
      {"gate of four bytes", 8, Gate(2, 1, 1)},
      {"id far past the bound", 4, System(0x40000000, 5, "Huge", {1, 1, 1}, {0, 0, 0})},
      {"negative id", 7, Sector(-7, 1002, 100, "Neg", 7, {0, 0, 0})},
      {"unknown type", 9, Gate(3, 1, 1)},
      {"answer type from the server", 0, Sync(1, 1)},
  };
  cases[2].Data.resize(4);
  for (Case& c : cases) {
    reports.Clear();
    const int before = map.Get_Slot_Count();
    EXPECT_FALSE(Feed(map, c.Type, c.Data)) << c.What;
    EXPECT_GT(reports.Count(), 0u) << c.What;
    EXPECT_EQ(map.Get_Slot_Count(), before) << c.What;
    EXPECT_TRUE(map.Get_Systems().empty() && map.Get_Sectors().empty() && map.Get_Gates().empty()) << c.What;
  }
  // The fuzz entry over its seed shapes holds (it traps on a broken invariant).
  for (const Case& c : cases) {
    Bytes stream;
    Put_I(stream, 3);
    Put_U(stream, 8);
    const Bytes sync = Sync(2, 3);
    stream.insert(stream.end(), sync.begin(), sync.end());
    Put_I(stream, c.Type);
    Put_U(stream, uint32_t(c.Data.size()));
    stream.insert(stream.end(), c.Data.begin(), c.Data.end());
    EXPECT_EQ(Tess_Fuzz_Galaxy_Map(stream.data(), stream.size()), 0) << c.What;
  }
}

TEST_F(GalaxyMapMessages, SettingsPlaceSystemsAndSectors) {
  Write_Settings("SystemPosScale=2\nGalaxyShiftX=10\nSectorPosScale=3\n");
  ClientGalaxyMapClass map;
  const Vector3 system = map.To_Map_Position(Vector3(3, 4, 5));
  EXPECT_FLOAT_EQ(system.x, 16.0f);
  EXPECT_FLOAT_EQ(system.y, 8.0f);
  EXPECT_FLOAT_EQ(system.z, 5.0f);
  const Vector3 sector = map.To_System_Offset(Vector3(1, -2, 7));
  EXPECT_FLOAT_EQ(sector.x, 3.0f);
  EXPECT_FLOAT_EQ(sector.y, -6.0f) << "a sector offset is scaled, never shifted";
  EXPECT_FLOAT_EQ(sector.z, 7.0f);
  EXPECT_EQ(map.Size, 100);
  // Re-reading keeps the last value of a key that went missing.
  Write_Settings("GalaxyShiftY=4\n");
  map.Load_Settings();
  EXPECT_FLOAT_EQ(map.SystemPosScale, 2.0f);
  EXPECT_FLOAT_EQ(map.GalaxyShiftY, 4.0f);
}

// The fuzz entry over its seed corpus and every cut of each seed.
TEST(GalaxyMapFuzzSeeds, EverySeedAndEveryCutOfItHolds) {
  ReportCapture quiet;
  int seeds = 0;
  for (const char* name : {"seed_0", "seed_1", "seed_2"}) {
    FILE* f = std::fopen((std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/galaxy_map/" + name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    Bytes b;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) b.push_back(uint8_t(c));
    std::fclose(f);
    ++seeds;
    for (size_t cut = 0; cut <= b.size(); ++cut) EXPECT_EQ(Tess_Fuzz_Galaxy_Map(b.data(), cut), 0) << name << " " << cut;
  }
  EXPECT_EQ(seeds, 3);
}
