// The galaxy map in the game session entered headless (tests/support/session_run.h): the program's
// start-up gives the session its client galaxy map; the sector server's galaxy map messages fill it, its
// synchronisation is answered byte for byte with the ids the client holds, removals and known sectors
// arrive, bad records are dropped, and a renderer over the session's map builds what arrived.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Packets/pknavigation.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace galaxysession {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put_F(Bytes& out, float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  Put(out, v);
}
void Put_Text(Bytes& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text) + 1);
}

Bytes System(uint32_t id, uint32_t hash, const char* name, float x) {
  Bytes b;
  Put(b, id);
  Put(b, hash);
  Put_Text(b, name);
  for (float v : {0.9f, 0.6f, 0.1f, x, 0.0f, 0.0f, 1.0f}) Put_F(b, v);
  Put(b, 3);
  return b;
}
Bytes Sector_Record(uint32_t id, uint32_t hash, uint32_t system, const char* name, uint32_t kind) {
  Bytes b;
  Put(b, id);
  Put(b, hash);
  Put(b, system);
  Put_Text(b, name);
  Put(b, kind);
  for (float v : {1.0f, -1.0f, 0.0f}) Put_F(b, v);
  return b;
}
Bytes Gate(uint32_t id, uint32_t from, uint32_t to) {
  Bytes b;
  Put(b, id);
  Put(b, from);
  Put(b, to);
  return b;
}

class GalaxyMapSessionRun : public sessiontest::SessionRun {
 protected:
  bool Open() { return Enter_Own_Ship_Sector(500); }
  // One galaxy map message from the server, then a few of the session's frames.
  void Send(int32_t type, const Bytes& data) {
    Sector->Send([type, data] {
      return sessionpeer::Built<GalaxyMapPacketClass>([&](GalaxyMapPacketClass& m) {
        m.Type = type;
        m.Size = int32_t(data.size());
        m.Data.assign(data.begin(), data.end());
      });
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(50);
  }
  struct Answer {
    int32_t Type;
    Bytes Data;
  };
  // The galaxy map answers (message 138) the client sent since the last look.
  std::vector<Answer> Answers() {
    std::vector<Answer> out;
    while (std::unique_ptr<PacketClass> p = Sector->Peek_Connection()->Get_Packet()) {
      auto* answer = dynamic_cast<GalaxyMapRequestPacketClass*>(p.get());
      if (answer != nullptr) out.push_back({answer->Type, Bytes(answer->Data.begin(), answer->Data.end())});
    }
    return out;
  }
  ClientGalaxyMapClass* Map() { return As_Client_Galaxy_Map(Space_Client()->Peek_Galaxy_Map()); }
};

TEST_F(GalaxyMapSessionRun, TheServersMessagesFillTheMapAndASynchronisationIsAnsweredExactly) {
  Expect_Reports({" galaxy_map.cpp 167", " galaxy_map_client.cpp 124"}, "a record cut short and a wild id");
  ASSERT_TRUE(Open());
  ClientGalaxyMapClass* map = Map();
  ASSERT_NE(map, nullptr) << "the start-up gives the session its galaxy map";
  EXPECT_EQ(map->Version, 0);

  // The synchronisation of an empty map announcing 10 objects: the echo, a count of 2 and two zero bytes.
  Bytes sync;
  Put(sync, 0xCAFE0001u);
  Put(sync, 10);
  Send(3, sync);
  std::vector<Answer> answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Type, 0);
  EXPECT_EQ(answers[0].Data,
            (Bytes{0x01, 0x00, 0xFE, 0xCA, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));

  // Two systems, three sectors, a gate each way and one within a system; sectors 1 and 3 known.
  Send(4, System(0, 100, "Vessa", 0.0f));
  Send(5, Sector_Record(1, 1001, 100, "Vessa Prime", 5));
  Send(6, Sector_Record(2, 1002, 100, "Vessa Deep", 6));
  Send(4, System(4, 200, "Orin", 40.0f));
  Send(5, Sector_Record(3, 2001, 200, "Orin Gate", 5));
  Send(8, Gate(5, 1001, 2001));
  Send(8, Gate(6, 2001, 1001));
  Send(8, Gate(7, 1001, 1002));
  Send(2, Bytes{0x0A});
  ASSERT_EQ(map->Get_Systems().size(), 2u);
  ASSERT_EQ(map->Get_Sectors().size(), 3u);
  ASSERT_EQ(map->Get_Gates().size(), 3u);
  EXPECT_EQ(map->Find_Sector(1002)->Name, "Vessa Deep");
  EXPECT_TRUE(map->Is_Sector_Known(map->Find_Sector(1001)));
  EXPECT_FALSE(map->Is_Sector_Known(map->Find_Sector(1002)));
  const int32_t version = map->Version;
  EXPECT_GT(version, 1);

  // A record cut short and a wild id are dropped; the map holds what it held.
  ReportCapture reports;
  Bytes cut = Sector_Record(8, 3001, 200, "Cut", 5);
  cut.resize(cut.size() - 6);
  Send(5, cut);
  Send(4, System(0x7FFFFFF0u, 300, "Wild", 80.0f));
  EXPECT_EQ(map->Get_Sectors().size(), 3u);
  EXPECT_EQ(map->Get_Systems().size(), 2u);
  EXPECT_LE(map->Get_Slot_Count(), 64) << "no slots for the wild id";
  EXPECT_GT(reports.Count(), 0u);

  // A removal of 10 bytes removes the gate inside Vessa and the planet sector.
  Bytes removal;
  Put(removal, 7);
  Put(removal, 2);
  removal.push_back(0);
  removal.push_back(0);
  Send(1, removal);
  EXPECT_EQ(map->Find_Sector(1002), nullptr);
  EXPECT_EQ(map->Get_Gates().count(7), 0u);

  // A second synchronisation answers with the ids still held: 0, 1, 3, 4, 5, 6.
  Bytes again;
  Put(again, 2);
  Put(again, 8);
  Send(3, again);
  answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Data,
            (Bytes{0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x00}));

  // A renderer over the session's map builds the systems and sectors that arrived.
  GalaxyMapRenderClass renderer(map);
  ASSERT_TRUE(renderer.Update(false));
  EXPECT_EQ(renderer.Get_System_Count(), 2u);
  EXPECT_EQ(renderer.Get_Sector_Count(), 2u);
  EXPECT_EQ(renderer.Get_Gate_Count(), 2u);
  EXPECT_TRUE(renderer.Set_Home_Sector(2001));
}

}  // namespace galaxysession
