// The fuzz entries of the faction file and of the missions' records over their seeds, whole and cut at
// every length.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared/auxdata/player_records.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/report_capture.h"

// Runs the two fuzz entries as ordinary tests: each gets every prefix of its input, from no bytes
// up to the whole, and has to return 0. The faction input is read from the corpus. The mission
// input is built by Mission_Update from a server-side record and compared with the committed seed,
// so a change in how records are written shows up as a mismatch.
extern "C" int Tess_Fuzz_Faction_Ini(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_Mission_Records(const uint8_t* data, size_t size);

namespace {

std::string Seed(const char* target) {
  // A seed that cannot be opened gives an empty string instead of an error, which is why the
  // faction test asserts that it is not empty.
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/" + target + "/seed_0", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Two missions as the server sends them: one on stage 2 of 2 with a tag, one whose stage number lies
// past the stage array.
std::vector<uint8_t> Mission_Update() {
  PlayerRecordClass server;
  server.Attach_As_Root();
  AuxUpdateWriter writer;
  MissionRecord* a = server.Missions->Get_Element(0);
  a->Name->Set("Cargo <i>run</i>");
  a->StartTime->Set(30);
  a->StageCount->Set(2);
  a->Stage->Set(2);
  a->Stages->Get_Element(0)->Text->Set("Load");
  a->Stages->Get_Element(1)->Text->Set("Fly <b>home");
  MissionRecord* b = server.Missions->Get_Element(3);
  b->Name->Set("Lost");
  b->StartTime->Set(50);
  // The count of 40 lets stage 33 pass a check against the count alone; only a check against the
  // array itself stops it.
  b->StageCount->Set(40);
  b->Stage->Set(33);
  b->IsTimed->Set(true);
  for (DeltaClass* node : std::vector<DeltaClass*>{a->Name, a->StartTime, a->StageCount, a->Stage, a->Stages->Get_Element(0)->Text,
                                                   a->Stages->Get_Element(1)->Text, b->Name, b->StartTime, b->StageCount, b->Stage,
                                                   b->IsTimed})
    writer.Send(node);
  return writer.Indexed();
}

TEST(CharacterFuzz, FactionFileSeedAndCuts) {
  const std::string seed = Seed("faction_ini");
  ASSERT_FALSE(seed.empty());
  ReportCapture reports;
  for (size_t cut = 0; cut <= seed.size(); ++cut) EXPECT_EQ(Tess_Fuzz_Faction_Ini(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
}

TEST(CharacterFuzz, MissionRecordsSeedAndCuts) {
  const std::vector<uint8_t> update = Mission_Update();
  // Runs before the seed is read: with the variable set to the seed's path, the file is rewritten
  // and closed by the end of this statement, so the comparison below already sees the new bytes.
  if (const char* out = std::getenv("TESS_WRITE_MISSION_SEED")) std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(update.data()), std::streamsize(update.size()));
  const std::string seed = Seed("mission_records");
  EXPECT_EQ(std::vector<uint8_t>(seed.begin(), seed.end()), update) << "the committed seed is the update built here";
  ReportCapture reports;
  for (size_t cut = 0; cut <= update.size(); ++cut) EXPECT_EQ(Tess_Fuzz_Mission_Records(update.data(), cut), 0);
}

}  // namespace
