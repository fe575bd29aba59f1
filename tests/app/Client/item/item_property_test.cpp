// The item properties: the visitor's fall-through, ordering, value texts, creation checks, the labels
// of race and profession masks, the requirements asked of the player's record, and the auto-fire
// switch's request on the wire.

#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/item/item_property.h"
#include "app/Client/item/item_property_classes.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/effect_description.h"
#include "app/shared/auxdata/delta_template.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// Counts what reaches each operation.
class SpecialOnlyVisitor : public ClientItemPropertyVisitor {
 public:
  void Visit_Special(ClientItemPropertySpecial& special) override { Specials.push_back(special.Get_Label_Text()); }
  // Reached by the kinds whose own Visit operation this class does not override, since the base
  // visitor passes them on to the plain one.
  void Visit_Property(ClientItemProperty&) override { ++Others; }
  std::vector<std::string> Specials;
  int Others = 0;
};

// An instance in perfect state with no texts of its own; only the inventory type and the state
// bits can be varied, which is what the auto-fire option reads.
class FixedSource : public ItemInstanceSource {
 public:
  int32_t Get_Inventory_Type() const override { return Type; }
  float Get_Quality(int32_t) override { return 1.0f; }
  float Get_Structure(int32_t) override { return 1.0f; }
  std::string Get_Builder_Name(int32_t) override { return ""; }
  std::string Get_Instance_Info(int32_t) override { return ""; }
  std::string Get_Activated_Effect_Info(int32_t) override { return ""; }
  std::string Get_Equip_Effect_Info(int32_t) override { return ""; }
  uint32_t Get_Item_State(int32_t) override { return State; }
  int32_t Type = ITEM_SOURCE_EQUIPPED_INVENTORY;
  uint32_t State = 0;
};

TEST(ItemPropertyModel, AVisitorOfSpecialsSeesEveryOtherKindAsAPlainProperty) {
  invtest::TestClient client;
  std::vector<RefPtr<ClientItemProperty>> all;
  // Create returns a handle of the property's own type that lasts until the end of the statement;
  // the vector's handle of the base type holds its own reference and keeps the property alive.
  all.emplace_back(ClientItemPropertyName::Create("Laser").Peek());
  all.emplace_back(ClientItemPropertyCategory::Create(100).Peek());
  all.emplace_back(ClientItemPropertyType::Create(5, 100).Peek());
  all.emplace_back(ClientItemPropertyDescription::Create("d").Peek());
  all.emplace_back(ClientItemPropertySpecialMaker::Create("Quillworks", 1).Peek());
  all.emplace_back(ClientItemPropertyAttributeInteger::Create(5, "Damage", "units", "t", 0, 1, 2, 2).Peek());
  RefPtr<FixedSource> source = RefPtr<FixedSource>::Adopt(new FixedSource);
  all.emplace_back(ClientItemPropertyOptionAutoFire::Create(&client, source.Peek(), 0).Peek());
  SpecialOnlyVisitor visitor;
  for (auto& p : all) p->Accept(visitor);
  EXPECT_EQ(visitor.Specials, std::vector<std::string>{"Manufactured by: Quillworks"});
  // Seven properties went in and only the maker is a special; name, category, type, description,
  // attribute and option make up the six.
  EXPECT_EQ(visitor.Others, 6);
}

TEST(ItemPropertyModel, OrderingBySortOrderTakesNullOnEitherSide) {
  ReportCapture reports;
  RefPtr<ClientItemPropertySpecial> a(ClientItemPropertySpecialText::Create(3, "a", "", 0, 1).Peek());
  // A maker sorts at 110, well after the 3 of the text above.
  RefPtr<ClientItemPropertySpecial> b(ClientItemPropertySpecialMaker::Create("m", 0).Peek());  // 110
  RefPtr<ClientItemPropertySpecial> none;
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  // Null counts as the largest: it is never before a property, and a property is before it. Both
  // cases are reported, each naming the side that was null.
  EXPECT_FALSE(none < a);
  EXPECT_TRUE(reports.Has("ERROR: !lhs"));
  EXPECT_TRUE(a < none);
  EXPECT_TRUE(reports.Has("ERROR: !rhs"));
}

TEST(ItemPropertyModel, ValueTextsOfTheAttributeClasses) {
  struct Case {
    RefPtr<ClientItemPropertyAttribute> Property;
    const char* Text;
    const char* Units;
  };
  // The text comes from the instance's number, the one before the comparison: 1.0 and 0.5 give
  // "100%" and "50%". Distances are divided by 1000 and rounded to one decimal, so 2500 reads
  // "2.5K" and 999 already "1.0K".
  const Case cases[] = {
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributePercent::Create(0, "Q", "t", 0, 1.0f, 1.0f, 1).Peek()), "100%", ""},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributePercent::Create(0, "Q", "t", 0, 1.0f, 0.5f, 1).Peek()), "50%", ""},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeDistance::Create(6, "R", "t", 0, 0, 2500, 1).Peek()), "2.5K", "units"},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeDistance::Create(6, "R", "t", 0, 0, 0, 1).Peek()), "0.0K", "units"},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeDistance::Create(6, "R", "t", 0, 0, 999, 1).Peek()), "1.0K", "units"},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeSeconds::Create(6, "S", "t", 0, 0, 1.5f, 1).Peek()), "1.5", "seconds"},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeFloat::Create(6, "F", "u/s", "t", 0, 0, 2.0f, 1).Peek()), "2.0", "u/s"},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeInteger::Create(6, "I", "", "t", 0, 0, -42, 1).Peek()), "-42", ""},
      {RefPtr<ClientItemPropertyAttribute>(ClientItemPropertyAttributeString::Create(10, "Ammo", "", "t", 0, "Slug").Peek()), "Slug", ""},
  };
  for (const Case& c : cases) {
    // Create may refuse and return null, so the handle is checked before it is used.
    ASSERT_TRUE(c.Property);
    EXPECT_EQ(c.Property->Get_Value_Text(), c.Text);
    EXPECT_EQ(c.Property->Get_Units(), c.Units);
  }
}

TEST(ItemPropertyModel, AttributesWithoutLabelOrTooltipAreRefused) {
  ReportCapture reports;
  // Both texts are empty, but the label is checked first and ends the creation, so the tooltip is
  // not reported.
  EXPECT_FALSE(ClientItemPropertyAttributeInteger::Create(6, "", "", "", 0, 0, 0, 1));
  EXPECT_TRUE(reports.Has("ERROR: label.empty()"));
  EXPECT_FALSE(reports.Has("ERROR: tooltip.empty()"));
  EXPECT_FALSE(ClientItemPropertyAttributePercent::Create(0, "Quality", "", 0, 1.0f, 1.0f, 1));
  EXPECT_TRUE(reports.Has("ERROR: tooltip.empty()"));
  EXPECT_FALSE(ClientItemPropertyIcon::Create(nullptr));
  EXPECT_TRUE(reports.Has("ERROR: !icon_texture"));
  // The last argument of these two may be 0 or 1, as elsewhere in these tests; 2 is refused.
  EXPECT_FALSE(ClientItemPropertySpecialMaker::Create("x", 2));
  EXPECT_FALSE(ClientItemPropertySpecialSkillRequirement::Create(nullptr, "x", 1, 2));
}

TEST(ItemPropertyModel, RaceAndProfessionMasksGiveTheirLines) {
  ReportCapture reports;
  // A restriction comes either as a mask of barred races or, with a mask of 0, as a code that is
  // turned into one. Stored is the mask the property ends up with.
  struct RaceCase {
    int32_t Mask, Code;
    const char* Label;  // null: no property
    int32_t Stored;
  };
  // Bits 1, 2 and 4 bar Terran, Ossimar and Kaldri. One bit gives "Restricted", two bits name the
  // race left over: 3 bars Terran and Ossimar, so "Kaldri Only". Code 1 becomes mask 4 and code 2
  // mask 2. The label looks only at the low three bits: 9 reads like 1 but is stored as 9, while 8
  // alone bars nobody and gives no property, as does the unknown code 3.
  const RaceCase races[] = {
      {0, 1, "Kaldri Restricted", 4}, {0, 2, "Ossimar Restricted", 2}, {1, 0, "Terran Restricted", 1},
      {3, 0, "Kaldri Only", 3},       {5, 0, "Ossimar Only", 5},       {6, 0, "Terran Only", 6},
      {7, 0, "Race Restricted", 7},   {9, 0, "Terran Restricted", 9},  {8, 0, nullptr, 0},
      {0, 3, nullptr, 0},
  };
  for (const RaceCase& c : races) {
    auto p = ClientItemPropertySpecialRaceRequirement::Create(nullptr, c.Mask, c.Code);
    if (c.Label == nullptr) {
      EXPECT_FALSE(p) << c.Mask;
      continue;
    }
    ASSERT_TRUE(p) << c.Mask;
    EXPECT_EQ(p->Get_Label_Text(), c.Label);
    EXPECT_EQ(p->Get_Race_Mask(), c.Stored);
    EXPECT_EQ(p->Get_Sort_Order(), 4);
  }
  // Indexed by the mask: bit 1 bars warriors, 2 traders and 4 explorers. Mask 3 leaves only
  // explorers, 5 only tradesmen and 6 only warriors; 7 bars all three and 0 gives no property.
  const char* professions[8] = {nullptr,          "Warriors Restricted", "Trader Restricted", "Explorers Only",
                                "Explorers Restricted", "Tradesmen Only", "Warriors Only", "Profession Restricted"};
  for (int mask = 0; mask < 8; ++mask) {
    auto p = ClientItemPropertySpecialProfessionRequirement::Create(nullptr, mask);
    if (professions[mask] == nullptr) {
      EXPECT_FALSE(p);
    } else {
      ASSERT_TRUE(p);
      EXPECT_EQ(p->Get_Label_Text(), professions[mask]);
    }
  }
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));
}

TEST(ItemPropertyModel, LevelAndSkillLinesReadAsWritten) {
  // The client may be null here because only the texts are read; it is needed once Is_Usable looks
  // up the player's record.
  auto combat = ClientItemPropertySpecialLevelRequirement::Create(nullptr, 0, 7);
  EXPECT_EQ(combat->Get_Tooltip(), "You must have this level of Combat to use this item.");
  // The flag marks the parts that vary, the level's kind and its number, apart from the fixed
  // words around them. Get_Label_Text gives the same text in one piece.
  EXPECT_EQ(combat->Get_Label_Segments(), (std::vector<ClientItemPropertyTextSegment>{
                                              {"Requires ", false}, {"Combat", true}, {" level ", false}, {"7", true}}));
  // Kind 3 is the overall level, which has no name in the label and a tooltip of its own.
  auto overall = ClientItemPropertySpecialLevelRequirement::Create(nullptr, 3, 12);
  EXPECT_EQ(overall->Get_Tooltip(), "You must be this level to use.");
  EXPECT_EQ(overall->Get_Label_Text(), "Requires level 12");
  auto skill = ClientItemPropertySpecialSkillRequirement::Create(nullptr, "Gunnery", 3, 1);
  EXPECT_EQ(skill->Get_Sort_Order(), 1);
  EXPECT_EQ(skill->Get_Tooltip(), "You must have this skill level to activate this item.");
  EXPECT_EQ(skill->Get_Label_Text(), "Requires Gunnery level 3");
  ReportCapture reports;
  // Kind 4 is past the last known one: it yields a printable name and a report, not a read beyond
  // the names.
  EXPECT_STREQ(ClientItemPropertySpecialLevelRequirement::Get_Level_Kind_Name(4), "Unknown");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));
}

class ItemRequirements : public ::testing::Test {
 protected:
  // The skill table is shared by the whole program, so the names one test loads are removed before
  // the next one runs.
  void TearDown() override { SkillNamesDatabase::Clear(); }
  invtest::TestClient Client;
};

TEST_F(ItemRequirements, RaceAndProfessionAreCheckedAgainstThePlayersRecord) {
  ReportCapture reports;
  // Mask 4 has bit 2 set and so bars race number 2, since 1 << 2 is 4. Mask 6 bars professions 1
  // and 2 and leaves 0, the warriors.
  auto kaldri_restricted = ClientItemPropertySpecialRaceRequirement::Create(&Client, 4, 0);
  auto warriors_only = ClientItemPropertySpecialProfessionRequirement::Create(&Client, 6);
  // No value received yet: unusable, reported.
  EXPECT_FALSE(kaldri_restricted->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: !race_aux_data"));
  EXPECT_FALSE(warriors_only->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: !profession_aux_data"));

  Client.Record()->RPGInfo->Race->Set(static_cast<RaceType>(2));
  Client.Record()->RPGInfo->Profession->Set(static_cast<ProfessionType>(0));
  EXPECT_FALSE(kaldri_restricted->Is_Usable());
  EXPECT_TRUE(warriors_only->Is_Usable());
  // Now the results swap: race 0 has bit 1, which is not in mask 4, and profession 1 has bit 2,
  // which is in mask 6.
  Client.Record()->RPGInfo->Race->Set(static_cast<RaceType>(0));
  Client.Record()->RPGInfo->Profession->Set(static_cast<ProfessionType>(1));
  EXPECT_TRUE(kaldri_restricted->Is_Usable());
  EXPECT_FALSE(warriors_only->Is_Usable());

  // A negative number from the server names no race: unusable and reported, never a shift by it.
  reports.Clear();
  Client.Record()->RPGInfo->Race->Set(static_cast<RaceType>(-3));
  EXPECT_FALSE(kaldri_restricted->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: race < 0"));
  Client.Record()->RPGInfo->Profession->Set(static_cast<ProfessionType>(-1));
  EXPECT_FALSE(warriors_only->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: profession < 0"));

  // Without a player's record there is nothing to check against, so the answer is again unusable,
  // with a report of its own.
  Client.Drop_Record();
  EXPECT_FALSE(kaldri_restricted->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: !aux_data"));
}

TEST_F(ItemRequirements, LevelsCountTheirKindAndTheOverallLevelIsTheSum) {
  ReportCapture reports;
  RPGInfoRecord* rpg = Client.Record()->RPGInfo;
  // The first number is the kind of level (0 combat, 2 trade, 3 overall), the second the level
  // asked for.
  auto combat5 = ClientItemPropertySpecialLevelRequirement::Create(&Client, 0, 5);
  auto trade2 = ClientItemPropertySpecialLevelRequirement::Create(&Client, 2, 2);
  auto overall12 = ClientItemPropertySpecialLevelRequirement::Create(&Client, 3, 12);
  // A level the server has not sent yet does not count as enough; it is reported and the item
  // stays unusable.
  EXPECT_FALSE(combat5->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: !level_aux_data"));
  rpg->CombatLevel->Set(4);
  rpg->TradeLevel->Set(2);
  rpg->ExploreLevel->Set(5);
  EXPECT_FALSE(combat5->Is_Usable());
  // Reaching the level exactly is enough: 2 against 2.
  EXPECT_TRUE(trade2->Is_Usable());
  // 4 + 2 + 5 = 11 is below 12: a record that merely exists does not pass.
  EXPECT_FALSE(overall12->Is_Usable());
  // 5 + 2 + 5 = 12, so one combat level meets both the combat and the overall requirement.
  rpg->CombatLevel->Set(5);
  EXPECT_TRUE(combat5->Is_Usable());
  EXPECT_TRUE(overall12->Is_Usable());
}

TEST_F(ItemRequirements, SkillsAreFoundByNameInTheSkillTable) {
  // The process id keeps test runs that share the temporary directory from writing to each other's
  // file.
  const std::string base = ::testing::TempDir() + "items74_" + std::to_string(::getpid()) + "_cskill_t.ini";
  {
    std::FILE* f = std::fopen(base.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[All Skills]\n0=Gunnery\n1=Shields\n", f);
    // Closing writes out the buffered text, which must be in the file before Load opens it.
    std::fclose(f);
  }
  SkillNamesDatabase::Load(base.c_str(), "");
  ASSERT_EQ(SkillNamesDatabase::Max_Skill(), 2u);
  ReportCapture reports;
  // Written in lower case on purpose: the lookup ignores case and finds "Shields" at index 1.
  auto shields3 = ClientItemPropertySpecialSkillRequirement::Create(&Client, "shields", 3, 0);
  auto unknown = ClientItemPropertySpecialSkillRequirement::Create(&Client, "Cooking", 1, 0);
  // The player's skills use the same index as the name table, so element 1 holds the level of
  // Shields.
  SkillRecord* record = Client.Record()->RPGInfo->Skills->Get_Element(1);
  record->Level->Set(2);
  EXPECT_FALSE(shields3->Is_Usable());
  record->Level->Set(3);
  EXPECT_TRUE(shields3->Is_Usable());
  // A name that is not in the table has no index to read a level from; it makes the item unusable
  // and is reported.
  EXPECT_FALSE(unknown->Is_Usable());
  EXPECT_TRUE(reports.Has("ERROR: skill_index < 0"));
  std::remove(base.c_str());
}

TEST_F(ItemRequirements, AutoFireShowsTheStateBitAndAsksTheServerOnEveryCall) {
  RefPtr<FixedSource> source = RefPtr<FixedSource>::Adopt(new FixedSource);
  auto option = ClientItemPropertyOptionAutoFire::Create(&Client, source.Peek(), 3);
  EXPECT_EQ(option->Get_Label(), "Auto Fire");
  EXPECT_FALSE(option->Get_State());
  // Bit 0x2000 is the auto-fire state. The extra 0x1 shows that other bits do not disturb the test
  // for it.
  source->State = 0x2000 | 0x1;
  EXPECT_TRUE(option->Get_State());

  // Set_State does not compare with the state shown and does not change it: two equal calls send
  // two requests, and source->State stays as the test set it.
  option->Set_State(true);
  option->Set_State(true);
  option->Set_State(false);
  ASSERT_EQ(Client.Sent.size(), 3u);
  // Type 38, 11 bytes: player id 77, state 0x2000, on, inventory 2, slot 3.
  const std::vector<uint8_t> payload_on = {77, 0, 0, 0, 0x00, 0x20, 0, 0, 1, 2, 3};
  // Differs from the request above only in the on/off byte. Numbers go low byte first, so 0x2000
  // is sent as 00 20 00 00.
  const std::vector<uint8_t> payload_off = {77, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 2, 3};
  EXPECT_EQ(Client.Sent[0], Message_Bytes(38, payload_on));
  EXPECT_EQ(Client.Sent[1], Message_Bytes(38, payload_on));
  EXPECT_EQ(Client.Sent[2], Message_Bytes(38, payload_off));

  // A slot that does not fit the request's byte would switch another item: refused.
  ReportCapture reports;
  // Cut to one byte, 300 would become 44. The property can still be created; it is Set_State that
  // refuses, so the count below stays at 3.
  auto far = ClientItemPropertyOptionAutoFire::Create(&Client, source.Peek(), 300);
  far->Set_State(true);
  EXPECT_EQ(Client.Sent.size(), 3u);
  EXPECT_TRUE(reports.Has("ERROR: Slot outside 0..255"));
}

}  // namespace
