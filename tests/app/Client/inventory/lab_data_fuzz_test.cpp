// The fuzz entry of a lab's replicated data runs over its seeds (updates of the lab written by the update
// writer: a category tree with a visible path, recipes with an unnamed entry among them, recent attempts)
// and their cuts and changed bytes; and the readers' answers on such a lab.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/Client/inventory/lab_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Lab_Data(const uint8_t* data, size_t size);

namespace {

void Fill_Lab(ManufacturingLabAuxData& lab) {
  MfgSubcategoryRecord* third = lab.PrimaryCategories->Get_Element(1)->Categories->Get_Element(3)->Subcategories->Get_Element(4);
  third->ID->Set(ItemCategoryType(183));
  third->Visible->Set(true);
  lab.KnownFormula->Get_Element(0)->ItemName->Set("Pulse Laser");
  lab.KnownFormula->Get_Element(0)->ItemID->Set(5001);
  lab.KnownFormula->Get_Element(2)->ItemName->Set("After the gap");
  lab.PreviousAttempts->Get_Element(0)->ItemName->Set("Ion Drive");
  lab.CurrentItemCategory->Set(ItemCategoryType(183));
}

std::map<std::string, Bytes> Lab_Seeds() {
  ManufacturingLabAuxData lab(700);
  lab.Attach_As_Root();
  Fill_Lab(lab);
  AuxUpdateWriter writer;
  writer.Send(lab.PrimaryCategories);
  writer.Send(lab.KnownFormula);
  writer.Send(lab.PreviousAttempts);
  writer.Send(lab.CurrentItemCategory);
  return {{"seed_indexed", writer.Indexed()}, {"seed_tree", writer.Tree(&lab)}};
}

const std::filesystem::path Corpus() { return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "lab_data"; }

TEST(LabData, ReadersWalkTheTreeAndTheListsOfALab) {
  ManufacturingLabAuxData lab(700);
  lab.Attach_As_Root();
  Fill_Lab(lab);
  EXPECT_FALSE(Lab_Top_Offers(lab.PrimaryCategories->Get_Element(0)));
  EXPECT_TRUE(Lab_Top_Offers(lab.PrimaryCategories->Get_Element(1)));
  EXPECT_EQ(Lab_Third_Level_ID(&lab, 1, 3, 4), 183);
  EXPECT_EQ(Lab_Third_Level_ID(&lab, 1, 5, 4), -1);  // past the categories
  EXPECT_EQ(Lab_Third_Level_ID(&lab, -1, 0, 0), -1);
  int32_t path[3] = {};
  ASSERT_TRUE(Lab_Find_Category(&lab, 183, path));
  EXPECT_EQ(path[0] * 100 + path[1] * 10 + path[2], 134);
  EXPECT_FALSE(Lab_Find_Category(&lab, 999, path));
  std::string names[128];
  EXPECT_EQ(Lab_Recipe_Names(&lab, "KnownFormula", names, 128), 1);  // up to the unnamed entry
  EXPECT_EQ(names[0], "Pulse Laser");
  EXPECT_EQ(Lab_Recipe_Names(&lab, "PreviousAttempts", names, 128), 1);
  EXPECT_EQ(Lab_Recipe(&lab, "KnownFormula", 128), nullptr);
  EXPECT_EQ(Lab_Recipe_Names(nullptr, "KnownFormula", names, 128), 0);
}

TEST(LabDataFuzz, SeedsAreTheWritersUpdates) {
  if (std::getenv("TESS_WRITE_SEEDS") != nullptr) std::filesystem::create_directories(Corpus());
  fuzzseeds::Expect_Seeds_Match(Corpus(), Lab_Seeds());
}

TEST(LabDataFuzz, EntryRunsOverItsSeedsAndTheirVariants) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Lab_Data(data, size), 0);
  }, 7);
}

}  // namespace
