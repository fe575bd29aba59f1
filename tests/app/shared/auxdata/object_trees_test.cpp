/*
 * Builds the auxiliary data tree of an object kind and checks what depends on its shape: node
 * counts, serial indexes, access masks and defaults. Nodes are numbered depth first from the root
 * at 0, so adding, removing or moving a member shifts the indexes after it and fails a literal
 * here. Trees constructed directly are attached as root before their counts or lookups are read.
 * The last test finds leaves by path and then reads and writes them as text through key-value
 * pairs.
 */
#include "app/shared/auxdata/object_trees.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/report_capture.h"

namespace {

TEST(ObjectTrees, KindsPickTheirTrees) {
  // Several kinds share one tree, such as 34, 37 and 41. A node count of 0 leaves the count
  // unchecked in this table; the ManufacturingLab sum is worked out in HulkAndOtherTrees.
  const struct {
    int kind;
    const char* name;
    int nodes;
  } kinds[] = {{0, "Ship", 1173},      {1, "Ship", 1173},         {3, "Planet", 2},
               {4, "Component", 2},    {8, "Light", 8},           {11, "Stargate", 2},
               {12, "Starbase", 2},    {25, "Hulk", 615},         {34, "Decoration", 4},
               {37, "Decoration", 4},  {41, "Decoration", 4},     {38, "Harvestable", 444},
               {39, "ManufacturingLab", 0}};
  for (const auto& k : kinds) {
    std::unique_ptr<AuxRecordNode> tree = Create_Aux_Data(k.kind, 42);
    ASSERT_NE(tree, nullptr) << k.kind;
    EXPECT_STREQ(tree->Get_Name().Get_Text(), k.name);
    EXPECT_EQ(tree->Get_Owner_ID(), 42u);
    if (k.nodes) {
      EXPECT_EQ(tree->Get_Descendant_Count(), k.nodes) << k.name;
    }
    // Nothing in this loop attaches the tree, so a lookup with one entry per node, root included,
    // shows that Create_Aux_Data did it.
    EXPECT_EQ(tree->Get_Lookup()->Get_Count(), tree->Get_Descendant_Count()) << "attached";
  }
  for (int kind : {2, 10, 24, 28, 29, 35, -1, 200}) EXPECT_EQ(Create_Aux_Data(kind, 1), nullptr) << kind;
}

TEST(ObjectTrees, ShipTreeNumbering) {
  ShipAuxData ship(9);
  ship.Attach_As_Root();
  // The count includes the root, so the indexes run from 0 to 1172 and GuildRank, checked below,
  // is the last node.
  EXPECT_EQ(ship.Get_Descendant_Count(), 1173);
  EXPECT_EQ(ship.Get_Child_Count(), 49);
  EXPECT_EQ(ship.Name->Get_Serial_Index(), 1);
  // A container takes its own index and its members follow at once: EnergyPercent is 5 and its
  // first three members are 6, 7 and 8.
  EXPECT_EQ(ship.EnergyPercent->Get_Serial_Index(), 5);
  EXPECT_EQ(ship.EnergyPercent->EndTime.Get_Serial_Index(), 6);
  EXPECT_EQ(ship.EnergyPercent->ChangePerTick.Get_Serial_Index(), 7);
  EXPECT_EQ(ship.EnergyPercent->StartValue.Get_Serial_Index(), 8);
  EXPECT_EQ(ship.Shake->Get_Serial_Index(), 41);
  EXPECT_EQ(ship.Inventory->Get_Serial_Index(), 46);
  EXPECT_EQ(ship.GuildRank->Get_Serial_Index(), 1172);
  EXPECT_GT(ship.TradeMoney->Get_Serial_Index(), ship.BuffArray->Get_Serial_Index());
  EXPECT_GT(ship.BaseStats->Get_Serial_Index(), ship.TradeMoney->Get_Serial_Index());
  EXPECT_GT(ship.CurrentStats->Get_Serial_Index(), ship.BaseStats->Get_Serial_Index());
  EXPECT_EQ(ship.Legos->Scale->Value, 1.0f);
  EXPECT_EQ(ship.DamageSpot->Get_Element(14)->Value, ProjectedDecalClass{});
  EXPECT_EQ(ship.DamageSpot->Get_Element(14)->Value.ProjDecalAssetID, -1);

  // Members that keep the full mask; every other member of the root has 207. Nodes inside keep 1023.
  const std::set<std::string> full = {"Name", "AutoLevel", "VisibleQuadrantDamagePercent", "DamageSpot", "DamageLine",
                                      "DamageBlotch"};
  int narrow = 0;
  for (int i = 0; i < ship.Get_Child_Count(); ++i) {
    DeltaClass* member = ship.Get_Child(i);
    const bool is_full = full.count(member->Get_Name().Get_Text()) > 0;
    EXPECT_EQ(member->Get_Access_Mask(), is_full ? 1023u : 207u) << member->Get_Name().Get_Text();
    narrow += is_full ? 0 : 1;
  }
  // 49 members less the 6 names in the set; a name that matched no member would make this 44.
  EXPECT_EQ(narrow, 43);
  EXPECT_EQ(ship.Inventory->CargoSpace->Get_Access_Mask(), 1023u);
  EXPECT_EQ(ship.EnergyPercent->EndTime.Get_Access_Mask(), 1023u);
}

TEST(ObjectTrees, HulkAndOtherTrees) {
  HulkAuxData hulk(3);
  hulk.Attach_As_Root();
  EXPECT_EQ(hulk.Get_Descendant_Count(), 615);
  EXPECT_EQ(hulk.DamageSpot->Get_Serial_Index(), 8);
  EXPECT_EQ(hulk.Equipped->Get_Serial_Index(), 41);
  EXPECT_EQ(hulk.Cargo->Get_Serial_Index(), 174);
  EXPECT_EQ(hulk.Equipped->Get_Access_Mask(), 207u);
  EXPECT_EQ(hulk.Cargo->Get_Access_Mask(), 207u);
  EXPECT_EQ(hulk.Owner->Get_Access_Mask(), 1023u);

  HarvestableAuxData field(4);
  field.Attach_As_Root();
  EXPECT_STREQ(field.Name->Get(), "Harvestable");
  EXPECT_EQ(field.PercentFull->Value, 1.0f);
  EXPECT_EQ(field.PercentFull->Get_State(), 0);

  ManufacturingLabAuxData lab(5);
  lab.Attach_As_Root();
  EXPECT_STREQ(lab.Name->Get(), "Manufacturing Lab");
  EXPECT_EQ(lab.Mode->Value, 1);
  EXPECT_EQ(lab.Difficulty->Value, 6);
  EXPECT_EQ(lab.CurrentItemCategory->Value, -1);
  EXPECT_EQ(lab.PrimaryCategories->Get_Element(0)->Categories->Get_Element(0)->Subcategories->Get_Count(), 5);
  // 128 formulas in a subtree of 513 nodes: one node for the array and four for each formula.
  EXPECT_EQ(lab.KnownFormula->Get_Count(), 128);
  EXPECT_EQ(Delta_Cast<MfgFormulaArrayClass>(lab.PreviousAttempts), lab.PreviousAttempts);
  // Root, five leaves, the item arrays (23, 67), two costs, the categories (1 + 2 * (2 + 1 + 5 * 24)),
  // the formula arrays (513, 21) and the current category.
  EXPECT_EQ(lab.Get_Descendant_Count(), 1 + 5 + 23 + 67 + 2 + 247 + 513 + 21 + 1);

  LightAuxData light(6);
  light.Attach_As_Root();
  EXPECT_EQ(light.Get_Descendant_Count(), 8);
}

TEST(ObjectTrees, MemberTypesLookupsAndTexts) {
  // Declared before the tree so that reports from building it count too; the check for 0 further
  // down then covers construction, the empty lookup and the refused cast.
  ReportCapture reports;
  ShipAuxData ship(1);
  ship.Attach_As_Root();
  EXPECT_EQ(Find_Delta<BoolLeaf>(&ship, "IsOrganic"), ship.IsOrganic);
  // The leaf exists, as the line above shows, but it has been given no value in this tree, and
  // this lookup answers null without a report.
  EXPECT_EQ(Find_Valid_Delta<BoolLeaf>(&ship, "IsOrganic"), nullptr);
  EXPECT_EQ(Find_Delta<DeltaContainerClass>(&ship, "ShieldPercent"), ship.ShieldPercent);
  // Paths leave out the root's name and give an array element by its index; the encoder's keys
  // below do start with the root's name.
  EXPECT_EQ(Find_Delta<DeltaStringClass>(&ship, "Inventory.MountBoneNames.3"), ship.Inventory->MountBoneNames->Get_Element(3));
  EXPECT_EQ(Delta_Cast<FloatArrayClass>(ship.VisibleQuadrantDamagePercent), ship.VisibleQuadrantDamagePercent);
  EXPECT_EQ(Delta_Cast<DamageDecalArrayClass>(ship.DamageLine), ship.DamageLine);
  EXPECT_EQ(Delta_Cast<ShipBuffArrayClass>(ship.BuffArray), ship.BuffArray);
  EXPECT_EQ(Delta_Cast<DeltaItemArrayClass<BuffRecord>>(ship.BuffArray), nullptr);
  EXPECT_EQ(reports.Count(), 0u);

  // A member of another kind is reported.
  struct OddTree : AuxRecordRoot {
    // The member is added before the tree is attached, so the lookup holds the name and the
    // failure comes from the leaf's type.
    OddTree() : AuxRecordRoot(0, "Ship") {
      Add<IntLeaf>("IsOrganic");
      Attach_As_Root();
    }
  } odd;
  EXPECT_EQ(Find_Delta<BoolLeaf>(&odd, "IsOrganic"), nullptr);
  EXPECT_EQ(reports.Count(), 1u);

  std::set<int32_t> ids = {DeltaTemplateClass<GuildRankType>::Type_Id(), DeltaTemplateClass<QF3DLightAttenuationType>::Type_Id(),
                           DeltaTemplateClass<Vector3>::Type_Id(), DeltaTemplateClass<ItemCategoryType>::Type_Id(),
                           DeltaTemplateClass<ManufacturingModeType>::Type_Id(), DeltaTemplateClass<ProjectedDecalClass>::Type_Id(),
                           DeltaTemplateClass<int32_t>::Type_Id(), ShipBuffArrayClass::Type_Id()};
  EXPECT_EQ(ids.size(), 8u);

  // Texts of the leaf types through their pairs.
  LightAuxData light(2);
  light.Attach_As_Root();
  light.Attenuation->Value = static_cast<QF3DLightAttenuationType>(2);
  ship.GuildRank->Value = static_cast<GuildRankType>(4);
  KVList list;
  KVEncoderBase encoder(list);
  // Two trees share one list; the root's name at the front of each key keeps them apart. Setting a
  // pair's text writes to its leaf, so the trees must still exist when the pairs are used.
  light.Encode_KV(encoder);
  ship.Encode_KV(encoder);
  char text[256];
  ASSERT_NE(list.Find("Light.Attenuation"), nullptr);
  EXPECT_STREQ(list.Find("Light.Attenuation")->Type_Name(), "QF3DLightAttenuationType");
  EXPECT_STREQ(list.Find("Light.Attenuation")->Get_Value_Text(text, sizeof text), "OpenGLSimple");
  // Enum text is matched without regard to case, and the new value lands in the leaf itself.
  EXPECT_TRUE(list.Find("Light.Attenuation")->Set_Value_Text("openglfull"));
  EXPECT_EQ(light.Attenuation->Value, 3);
  EXPECT_STREQ(list.Find("Light.DiffuseRGB")->Type_Name(), "Vector3");
  ASSERT_NE(list.Find("Ship.GuildRank"), nullptr);
  EXPECT_STREQ(list.Find("Ship.GuildRank")->Get_Value_Text(text, sizeof text), "Officer");
  EXPECT_NE(list.Find("Ship.Inventory.Cargo.3.Price"), nullptr);
  EXPECT_NE(list.Find("Ship.EnergyPercent.CurrentValue"), nullptr);

  // The narrow mask keeps access bits 0 to 3, 6 and 7 only.
  KVList narrow;
  // 0x330 is bits 4, 5, 8 and 9. Owner has mask 207, or 0xCF, and 0x330 & 0xCF is 0, so it is
  // skipped; AutoLevel has 1023 and shares the four bits.
  KVEncoderBase high(narrow, 0x330);
  ship.Encode_KV(high);
  EXPECT_EQ(narrow.Find("Ship.Owner"), nullptr);
  EXPECT_NE(narrow.Find("Ship.AutoLevel"), nullptr);
}

}  // namespace
