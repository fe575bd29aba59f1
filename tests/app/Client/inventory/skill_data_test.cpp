// Skill slot data over the player's record: the list built once by availability, later changes as
// contents, the skill points and the progress of a skill power-up.

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/auxdata/delta_template.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// Checks how skill slot data follows the player's record. A test sets values in the fixture's
// Server tree, sends them as an update into the client's record and then calls Update on the slot
// data, which compares and fires its change events. SkillKinds listens to those events and keeps
// their kinds in order of arrival; it is declared after the data so that it disconnects while the
// data still exists. The fixture also loads a small file of skill names, since the names database
// is shared by the whole process and must be filled before a test and cleared after it.
class SkillKinds {
 public:
  explicit SkillKinds(SlotDataClass* data) : Data(data) {
    Get_Slot_Data_Signal_Map().Connect<SlotDataClass, SkillKinds, SlotDataEventDataChange>(Data, this, &SkillKinds::On);
  }
  ~SkillKinds() { Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, SkillKinds, SlotDataEventDataChange>(Data, this, &SkillKinds::On); }
  void On(SlotDataEventDataChange* e, SlotDataClass*) { Kinds.push_back(e->Kind); }
  SlotDataClass* Data;
  std::vector<int32_t> Kinds;
};

class SkillSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    Path = ::testing::TempDir() + "items74_skills_" + std::to_string(::getpid()) + "_cskill_t.ini";
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[All Skills]\n0=Gunnery\n1=Shields\n2=Trade\n3=Scanning\n", f);
    std::fclose(f);
    SkillNamesDatabase::Load(Path.c_str(), "");
    Server.Attach_As_Root();
  }
  void TearDown() override {
    SkillNamesDatabase::Clear();
    std::remove(Path.c_str());
  }
  // Sets the first availability level and sends just that node, so the other skills in the
  // client's record stay as they were.
  void Send_Availability(int skill, int32_t value) {
    SkillLevelAvailabilityStruct a;
    a.Levels[0] = value;
    auto* node = Server.RPGInfo->Skills->Get_Element(skill)->Availability;
    node->Value = a;
    ASSERT_TRUE(invtest::Send_Update({node}, Client.Record()));
  }

  std::string Path;
  invtest::TestClient Client;
  PlayerRecordClass Server;
};

// Skills 0 to 3 get the levels 2, 1, 3 and 0. Those with 2 and 3 are listed, so slot 0 is skill 0
// and slot 1 is skill 2, while skill 1 has no position and gives -1.
TEST_F(SkillSlots, SkillsAreListedByAvailabilityOnceAndThenChangeInContents) {
  Send_Availability(0, 2);
  Send_Availability(1, 1);
  Send_Availability(2, 3);  // skill 3 stays 0
  RefPtr<SkillData> data = RefPtr<SkillData>::Adopt(new SkillData(&Client));
  SkillKinds kinds(data.Peek());
  EXPECT_EQ(data->As_Skill_Data(), data.Peek());
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(kinds.Kinds, std::vector<int32_t>{SlotDataEventDataChange::CHANGE_SLOTS});
  ASSERT_EQ(data->Get_Slot_Count(), 2);
  EXPECT_EQ(data->Get_Slot_Entry(0), 0);
  EXPECT_EQ(data->Get_Slot_Entry(1), 2);
  EXPECT_EQ(data->Get_Slot_Position(1), -1);

  // The marks of the updates above would otherwise still be set, and the next Update would have
  // changes to act on.
  Client.Record()->Clear_Changed();
  EXPECT_FALSE(data->Update());

  Server.RPGInfo->Skills->Get_Element(2)->Level->Value = 4;
  ASSERT_TRUE(invtest::Send_Update({Server.RPGInfo->Skills->Get_Element(2)->Level}, Client.Record()));
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(kinds.Kinds.back(), SlotDataEventDataChange::CHANGE_CONTENTS);
  // The peek is asked by skill number, not by slot: skill 2 sits in slot 1.
  EXPECT_EQ(data->Get_Skill_Peek().Get_Level(2), 4);
  EXPECT_TRUE(data->Get_Skill_Peek().Has_Skill_Changed(2));

  // A refresh lists them again.
  kinds.Kinds.clear();
  EXPECT_TRUE(data->Refresh());
  EXPECT_EQ(kinds.Kinds, std::vector<int32_t>{SlotDataEventDataChange::CHANGE_SLOTS});
}

TEST_F(SkillSlots, SkillPointsAndPowerUpProgress) {
  ReportCapture reports;
  // Before the first Update the data is not bound to the record, so the points read as 0 with a
  // report. After it the record is there but holds no value, which gives 0 with a different
  // report.
  RefPtr<SkillData> data = RefPtr<SkillData>::Adopt(new SkillData(&Client));
  EXPECT_EQ(data->Get_Skill_Points(), 0);
  EXPECT_TRUE(reports.Has("ERROR: !Peek_Aux_Data()"));
  ASSERT_TRUE(data->Update());
  EXPECT_EQ(data->Get_Skill_Points(), 0);  // no value yet
  EXPECT_TRUE(reports.Has("ERROR: !int_ptr"));
  Server.RPGInfo->SkillPoints->Value = 7;
  Server.RPGInfo->SkillPowerupStart->Set_Time(1000);
  Server.RPGInfo->SkillPowerupEnd->Set_Time(5000);
  ASSERT_TRUE(invtest::Send_Update({Server.RPGInfo->SkillPoints, Server.RPGInfo->SkillPowerupStart, Server.RPGInfo->SkillPowerupEnd},
                                   Client.Record()));
  EXPECT_EQ(data->Get_Skill_Points(), 7);
  struct Case {
    uint32_t Now;
    float Progress;
  };
  // The power-up runs from 1000 to 5000, so 2000 gives (2000 - 1000) / 4000 = 0.25. Before the
  // start the progress is 0, and from the end on it is 0 again, not 1. The fractions are exact in
  // binary, which lets the check compare floats for equality.
  for (const Case& c : {Case{500, 0.0f}, Case{1000, 0.0f}, Case{2000, 0.25f}, Case{3000, 0.5f}, Case{5000, 0.0f}, Case{9000, 0.0f}}) {
    Client.Set_Current_Time(c.Now);
    EXPECT_EQ(data->Get_Skill_Powerup_Progress(), c.Progress) << c.Now;
  }
}

}  // namespace
