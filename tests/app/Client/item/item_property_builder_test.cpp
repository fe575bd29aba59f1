// The item property builder: the fixed order of a build, quality and structure, the comparison rules,
// the requirement and restriction lines, the maker, the effects and what a template without item info
// or with unknown kinds gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/item/item_property_builder.h"
#include "app/Client/item/item_property_classes.h"
#include "app/shared/effect_description.h"
#include "app/shared/item_info.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// Writes one line per property received, in order.
class LineConsumer : public ClientItemPropertyConsumer, public ClientItemPropertyVisitor {
 public:
  // Only the lines go; Kept still holds the properties received before a Reset, so the two lists
  // need not match afterwards.
  void Reset() override { Lines.clear(); }
  // Takes what the builder hands over. A null becomes a line of its own, so an expected list shows
  // the place where no property could be made; it adds nothing to Kept, whose indexes therefore
  // fall behind those of Lines.
  void Add_Property(RefPtr<ClientItemProperty> property) override {
    if (!property) {
      Lines.push_back("null");
      return;
    }
    // The reference outlives the build, so a test can later cast the property and read what its
    // line leaves out, such as the tooltip.
    Kept.push_back(property);
    // Accept calls back the Visit operation for the property's own kind, and that operation writes
    // the line.
    property->Accept(*this);
  }
  void Visit_Option(ClientItemPropertyOption& p) override { Lines.push_back("option " + p.Get_Label()); }
  void Visit_Special(ClientItemPropertySpecial& p) override {
    Lines.push_back("special " + std::to_string(p.Get_Sort_Order()) + " " + p.Get_Label_Text());
  }
  void Visit_Attribute(ClientItemPropertyAttribute& p) override {
    // The last number is the comparison: in the cases below 0 stands for worse, 1 for equal and 2
    // for better, with Range as the exception that gives 2 for equal too.
    Lines.push_back("attribute " + std::to_string(p.Get_Sort_Order()) + " " + p.Get_Label() + " " + p.Get_Value_Text() +
                    " " + std::to_string(p.Get_Comparison()));
  }
  void Visit_Description(ClientItemPropertyDescription& p) override { Lines.push_back("description " + p.Get_Text()); }
  void Visit_Type(ClientItemPropertyType& p) override {
    Lines.push_back("type " + std::to_string(p.Get_Tech_Level()) + " " + std::to_string(p.Get_Damage_Type()) + " " +
                    std::to_string(p.Get_Subcategory()));
  }
  void Visit_Category(ClientItemPropertyCategory& p) override { Lines.push_back("category " + std::to_string(p.Get_Subcategory())); }
  void Visit_Name(ClientItemPropertyName& p) override { Lines.push_back("name " + p.Get_Name()); }
  void Visit_Property(ClientItemProperty&) override { Lines.push_back("other"); }

  // The lines that start with the text.
  std::vector<std::string> With(const std::string& start) const {
    std::vector<std::string> out;
    // A search from the back limited to position 0 can only match at the start, so this is a
    // prefix test; the hits keep their build order.
    for (const std::string& l : Lines)
      if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> Lines;
  std::vector<RefPtr<ClientItemProperty>> Kept;
};

// An item instance whose answers are plain fields. The slot is ignored, so a test changes a field
// between two builds and the next builder reads the new value.
class Instance : public ItemInstanceSource {
 public:
  int32_t Get_Inventory_Type() const override { return Type; }
  float Get_Quality(int32_t) override { return Quality; }
  float Get_Structure(int32_t) override { return Structure; }
  std::string Get_Builder_Name(int32_t) override { return Builder; }
  std::string Get_Instance_Info(int32_t) override { return Info; }
  std::string Get_Activated_Effect_Info(int32_t) override { return Activated; }
  std::string Get_Equip_Effect_Info(int32_t) override { return Equip; }
  uint32_t Get_Item_State(int32_t) override { return 0; }
  // 1 is not the equipped inventory; the auto-fire option appears only once a test sets 2.
  int32_t Type = 1;
  // With -1 a build has neither a quality nor a structure line, so tests about other lines need
  // not filter them out.
  float Quality = -1.0f;
  float Structure = -1.0f;
  std::string Builder, Info, Activated, Equip;
};

// Holds what a build needs: the client with its templates, the item info of the template and the
// instance. A test fills Info and Source first and then calls Build, or makes a builder itself to
// run just one part of the build.
class ItemPropertyBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    Info = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
    Source = RefPtr<Instance>::Adopt(new Instance());
  }
  // The factory is set for the whole program, not for one fixture, so it is taken out here or
  // later tests would create their item infos with it.
  void TearDown() override { Set_Item_Effect_List_Factory(nullptr); }
  // The lines of a build of template 500 (with the info) in slot 4.
  std::vector<std::string> Build(invtest::Template t) {
    t.Info(Info.Peek());
    // The template is found again by its id. Tests that call Build more than once give each
    // template a new id, such as 500 and then 501.
    Client.Add_Template(t);
    LineConsumer consumer;
    ClientItemPropertyBuilder builder(&Client, Client.Find_Item(t.ID), Source.Peek(), 4);
    builder.Build(consumer);
    // The copy shares the properties with the local consumer and replaces the result of the build
    // before, so Consumer always describes the latest Build.
    Consumer = consumer;
    return consumer.Lines;
  }

  invtest::TestClient Client;
  RefPtr<ItemInfoClass> Info;
  RefPtr<Instance> Source;
  LineConsumer Consumer;
};

TEST_F(ItemPropertyBuild, ABuildFollowsTheFixedOrder) {
  ReportCapture reports;
  Info->Set_Int(6, 3);  // damage type: Energy
  Info->Set_Int(5, 40);
  Info->Set_Text(1, "Slug");
  Source->Quality = 1.25f;
  Source->Structure = 0.75f;
  // The instance's own value for kind 5: 30 against the template's 40, hence "Damage 30" with
  // comparison 0.
  Source->Info = "5:30";
  const auto lines = Build(invtest::Template(500).Subcategory(100).Tech(5).Flags(0x01 | 0x80 | 0x40).Texts(
      "Laser", "A beam.", "Quillworks"));
  // The type line joins three sources: tech level 5, damage type 3 from kind 6 and subcategory
  // 100. Kind 6 therefore gives no attribute line, although it comes first in the template's list.
  const std::vector<std::string> expected = {
      "name Laser",
      "category 100",
      "null",  // the template has no icon
      "type 5 3 100",
      "description A beam.",
      "attribute 0 Quality 125% 2",
      "attribute 6 Structure 75% 1",
      "special 110 Manufactured by: Quillworks",
      "attribute 5 Damage 30 0",   // the template's list order: 6, 5, 1
      "attribute 10 Ammo Slug 1",
      "special 3 Not Tradable",
      "special 3 Not Manufacturable",
  };
  // The whole list is compared, so an added, missing or moved line fails the test.
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(reports.Has("ERROR: !icon_texture"));
}

TEST_F(ItemPropertyBuild, QualityMinusOneHidesQualityAndStructure) {
  Source->Quality = -1.0f;
  // A structure of 0.2 would be worth a line by itself; the quality of -1 is what suppresses it.
  Source->Structure = 0.2f;
  Build(invtest::Template(500));
  EXPECT_TRUE(Consumer.With("attribute").empty());
}

TEST_F(ItemPropertyBuild, StructureTextsAtTheirBoundaries) {
  struct Case {
    float Structure;
    int Comparison;
    const char* Tooltip;
  };
  // Each row fixes one point: 1.0 is perfect, 0.75 damaged, 0.5 severely damaged, and 0 or
  // anything below it such as -0.5 is broken. The rows do not settle where between 0.5 and 0.75
  // the text changes.
  const Case cases[] = {
      {1.0f, 2, "This item is functioning perfectly."},
      {0.75f, 1, "This item has taken damage but is still functioning."},
      {0.5f, 0, "This item has been severely damaged but is still functioning."},
      {0.0f, 0, "This item is no longer operational and must be repaired."},
      {-0.5f, 0, "This item is no longer operational and must be repaired."},
  };
  Client.Add_Template(invtest::Template(500).Info(Info.Peek()));
  for (const Case& c : cases) {
    // Any quality other than -1 would do; with the default there would be no structure line to
    // look at.
    Source->Quality = 1.0f;
    Source->Structure = c.Structure;
    LineConsumer consumer;
    ClientItemPropertyBuilder(&Client, Client.Find_Item(500), Source.Peek(), 0).Build_Basic_Properties(consumer);
    RefPtr<ClientItemPropertyAttribute> structure;
    // The tooltip is not part of the recorded line, so the structure property is looked up by its
    // label among those kept.
    for (auto& p : consumer.Kept) {
      auto* a = dynamic_cast<ClientItemPropertyAttribute*>(p.Peek());
      if (a != nullptr && a->Get_Label() == "Structure") structure = RefPtr<ClientItemPropertyAttribute>(a);
    }
    // Stops the test before the null pointer would be used below.
    ASSERT_TRUE(structure) << c.Structure;
    EXPECT_EQ(structure->Get_Comparison(), c.Comparison) << c.Structure;
    EXPECT_EQ(structure->Get_Tooltip(), c.Tooltip) << c.Structure;
  }
}

TEST_F(ItemPropertyBuild, ComparisonRulesOfTheNumbers) {
  // Template values, then the instance's own: equal, better, worse by each rule.
  Info->Set_Int(5, 10);      // H
  // Kind 9 is better when lower: 1.5 against 2.0 gives 2, and 2.5 gives 0.
  Info->Set_Float(9, 2.0f);  // L
  // Kind 19 knows no "equal": 1000 against 1000 already gives 2, as 1200 does, and 900 gives 0.
  Info->Set_Int(19, 1000);   // N
  Info->Set_Float(34, 3.0f); // Warp Drain: a drain, lower is better
  Info->Set_Int(31, 50);     // H, no own value
  struct Case {
    const char* Own;
    std::vector<std::string> Lines;
  };
  // The instance text is a list of kind:value fields joined by '^'. Kind 31 is in none of them, so
  // Thrust keeps the template's 50 with comparison 1 in each row. The lines follow the order in
  // which the kinds were set, which is why 34 comes before 31.
  const Case cases[] = {
      {"5:10^9:2.0^19:1000^34:3.0",
       {"attribute 5 Damage 10 1", "attribute 6 Energy Use 2.0 1", "attribute 6 Range 1.0K 2",
        "attribute 6 Warp Drain 3.0 1", "attribute 6 Thrust 50 1"}},
      {"5:12^9:1.5^19:1200^34:2.5",
       {"attribute 5 Damage 12 2", "attribute 6 Energy Use 1.5 2", "attribute 6 Range 1.2K 2",
        "attribute 6 Warp Drain 2.5 2", "attribute 6 Thrust 50 1"}},
      {"5:8^9:2.5^19:900^34:3.5",
       {"attribute 5 Damage 8 0", "attribute 6 Energy Use 2.5 0", "attribute 6 Range 0.9K 0",
        "attribute 6 Warp Drain 3.5 0", "attribute 6 Thrust 50 1"}},
  };
  Client.Add_Template(invtest::Template(500).Info(Info.Peek()));
  for (const Case& c : cases) {
    Source->Info = c.Own;
    LineConsumer consumer;
    // Runs only the item info part, so the name, category and other basic lines do not get into
    // the comparison.
    ClientItemPropertyBuilder(&Client, Client.Find_Item(500), Source.Peek(), 0).Build_Item_Info_Properties(consumer);
    EXPECT_EQ(consumer.Lines, c.Lines) << c.Own;
  }
}

TEST_F(ItemPropertyBuild, RequirementAndRaceLines) {
  ReportCapture reports;
  Info->Set_Int(17, 1);
  Info->Set_Int(18, 0);  // with code 1: Kaldri restricted
  Info->Set_Int(3, 4);   // explorers restricted
  Info->Set_Int(4, 6);   // combat 6
  Info->Set_Int(14, 0);  // an overall level of 0 gives nothing
  // Kind 11 names a skill but has no level of its own; the level 3 in its line is the template's
  // tech level. Kind 27 takes its level, 2, from kind 28.
  Info->Set_Text(11, "Gunnery");
  Info->Set_Text(27, "Shields");
  Info->Set_Int(28, 2);
  Build(invtest::Template(500).Tech(3));
  // The lines stand in build order, not by their sort order: the 4s come before 0 and 1. Sorting
  // is left to whoever receives them.
  EXPECT_EQ(Consumer.With("special"), (std::vector<std::string>{
                                          "special 4 Kaldri Restricted", "special 4 Explorers Restricted",
                                          "special 4 Requires Combat level 6", "special 0 Requires Gunnery level 3",
                                          "special 1 Requires Shields level 2"}));
  EXPECT_TRUE(reports.Has("ERROR: total_level_required <= 0"));
}

TEST_F(ItemPropertyBuild, RaceLineNeedsKind18) {
  // Without kind 18 even a valid code of 1 gives no race line.
  Info->Set_Int(17, 1);
  Build(invtest::Template(500));
  EXPECT_TRUE(Consumer.With("special").empty());
}

TEST_F(ItemPropertyBuild, AutoFireOnlyForEquippedItems) {
  Info->Set_Int(2, 1);
  Source->Type = 1;
  Build(invtest::Template(500));
  EXPECT_TRUE(Consumer.With("option").empty());
  // 2 is the equipped inventory, the same value the auto-fire request carries.
  Source->Type = 2;
  Build(invtest::Template(501));
  EXPECT_EQ(Consumer.With("option"), std::vector<std::string>{"option Auto Fire"});
}

TEST_F(ItemPropertyBuild, ABuildersNameWinsOverTheManufacturer) {
  struct Case {
    const char* Builder;
    const char* Manufacturer;
    std::vector<std::string> Lines;
  };
  // The last row has neither name: the line is left out rather than written with nothing after the
  // colon.
  const Case cases[] = {
      {"Vessa", "Quillworks", {"special 110 Manufactured by: Vessa"}},
      {"", "Quillworks", {"special 110 Manufactured by: Quillworks"}},
      {"", "", {}},
  };
  int id = 600;
  for (const Case& c : cases) {
    Source->Builder = c.Builder;
    Build(invtest::Template(id++).Texts("I", "", c.Manufacturer));
    EXPECT_EQ(Consumer.With("special"), c.Lines) << c.Builder;
  }
}

TEST_F(ItemPropertyBuild, EffectsCarryTheInstancesValues) {
  // SetUp made its info before this factory was set, so a new one is made below with the factory
  // in place; the casts then find bodies of the expected type.
  Set_Item_Effect_List_Factory(&Create_Item_Effect_Description);
  RefPtr<ItemInfoClass> info = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
  Info = info;
  auto* activated = dynamic_cast<ItemEffectDescription*>(Info->ActivatedEffects.Get_Body());
  auto* equip = dynamic_cast<ItemEffectDescription*>(Info->EquipEffects.Get_Body());
  ASSERT_NE(activated, nullptr);
  ASSERT_NE(equip, nullptr);
  ItemEffect boost;
  // The 0 after "value" is the index into the values and ".0f" the number format, so 20 is written
  // as "20" and, with ".1f", 2.5 as "2.5".
  boost.Description.NameTemplate = "Boost %value0.0f%";
  boost.Description.DescriptionTemplate = "Adds %value0.1f% speed";
  boost.Description.NameValues = {10.0f};
  boost.Description.DescriptionValues = {1.5f};
  activated->Effects.push_back(boost);
  ItemEffect guard = boost;
  guard.Description.NameTemplate = "Guard";
  guard.Description.NameValues.clear();
  equip->Effects.push_back(guard);
  // The fields fill the name's values first and then the description's: 20 replaces 10 and 2.5
  // replaces 1.5. The equip effect has no instance text and keeps what its template says.
  Source->Activated = "20^2.5";
  Build(invtest::Template(500));
  EXPECT_EQ(Consumer.With("special"), (std::vector<std::string>{"special 100 Effect: Boost 20", "special 100 Effect: Guard"}));
  // The two effects are the last properties kept, the activated one before the equip one, so it is
  // second from the end.
  auto* first = dynamic_cast<ClientItemPropertySpecialEffect*>(Consumer.Kept[Consumer.Kept.size() - 2].Peek());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Get_Tooltip(), "Adds 2.5 speed");
  // The template keeps its own values.
  EXPECT_EQ(activated->Effects[0].Description.NameValues[0], 10.0f);
}

TEST_F(ItemPropertyBuild, AnEmptyItemInfoGivesOnlyTheBasicAndFlagLines) {
  ReportCapture reports;
  // Added directly, because Build would attach the fixture's info to the template.
  Client.Add_Template(invtest::Template(700).Flags(0x10));
  ClientItemClass* item = Client.Find_Item(700);
  ASSERT_NE(item, nullptr);
  LineConsumer consumer;
  ClientItemPropertyBuilder(&Client, item, Source.Peek(), 0).Build(consumer);
  EXPECT_EQ(consumer.With("special"), std::vector<std::string>{"special 3 Not Destroyable"});
  EXPECT_EQ(consumer.Lines.front(), "name Item");
}

TEST_F(ItemPropertyBuild, KindZeroIsReportedAndListOrderIsKept) {
  ReportCapture reports;
  // Kind 0 names no attribute: it is reported and skipped, and the kinds after it still get their
  // lines.
  Info->Set_Float(0, 1.0f);
  Info->Set_Int(24, 300);
  Info->Set_Int(22, 3);
  Build(invtest::Template(500));
  EXPECT_EQ(Consumer.With("attribute"),
            (std::vector<std::string>{"attribute 6 Capacity 300 1", "attribute 6 Rounds Fired 3 1"}));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));
}

TEST_F(ItemPropertyBuild, MalformedInstanceValuesAreReportedAndLeftOut) {
  Info->Set_Int(5, 10);
  Info->Set_Float(9, 2.0f);
  struct Case {
    const char* Own;
    const char* Report;
    std::vector<std::string> Lines;
  };
  // A bad field costs only itself. In the first three rows the template's 10 stays, with
  // comparison 1; in the last the good field before the bad one still counts, so Damage becomes 12
  // with comparison 2.
  const Case cases[] = {
      {"40:12", "ERROR: item_info >= NUM_ITEM_INFO", {"attribute 5 Damage 10 1", "attribute 6 Energy Use 2.0 1"}},
      {"-3:12", "ERROR: item_info <= ITEM_INFO_NONE", {"attribute 5 Damage 10 1", "attribute 6 Energy Use 2.0 1"}},
      {"5", "ERROR: no ':' in item info field", {"attribute 5 Damage 10 1", "attribute 6 Energy Use 2.0 1"}},
      {"5:12^x:1", "ERROR: item info field number", {"attribute 5 Damage 12 2", "attribute 6 Energy Use 2.0 1"}},
  };
  Client.Add_Template(invtest::Template(500).Info(Info.Peek()));
  for (const Case& c : cases) {
    // Made anew for each row, so that a report from an earlier row cannot satisfy the check of
    // this one.
    ReportCapture reports;
    Source->Info = c.Own;
    LineConsumer consumer;
    ClientItemPropertyBuilder(&Client, Client.Find_Item(500), Source.Peek(), 0).Build_Item_Info_Properties(consumer);
    EXPECT_EQ(consumer.Lines, c.Lines) << c.Own;
    EXPECT_TRUE(reports.Has(c.Report)) << c.Own;
  }
}

}  // namespace
