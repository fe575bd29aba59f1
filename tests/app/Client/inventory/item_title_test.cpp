// The manufacturing category table and the item examination title's subtitle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/manufacturing_category_ui_util.h"
#include "app/Client/inventory/ui_item_examination_title.h"
#include "app/Client/item/item_property_classes.h"
#include "tests/support/report_capture.h"

namespace {

// Both lookups run over the same categories, since a category the table lacks must get an empty
// name and the default icon together. Different categories may share one icon: 130, 200 and 211
// all give im_03.tga.
TEST(ManufacturingCategories, NamesAndIconsByCategory) {
  struct Case {
    int32_t Category;
    const char* Name;
    const char* Icon;
    // True where the lookup must also raise an assertion report. -1 gets the same empty name and
    // default icon as 104, 212 and -5, but silently.
    bool Reported;
  };
  const Case cases[] = {
      {-1, "", "im_default.tga", false},    {100, "Beam Weapon", "im_000.tga", false},
      {103, "Ammunition", "im_003.tga", false}, {130, "Consumable", "im_03.tga", false},
      {142, "Computer", "im_102.tga", false},   {183, "Shell Casing", "im_143.tga", false},
      {200, "Optic Gem", "im_03.tga", false},   {211, "Core Metal", "im_03.tga", false},
      {104, "", "im_default.tga", true},        {212, "", "im_default.tga", true},
      {-5, "", "im_default.tga", true},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a report from one category can't count for the next.
    ReportCapture reports;
    EXPECT_STREQ(Get_Manufacturing_Category_Name(c.Category), c.Name) << c.Category;
    EXPECT_STREQ(Get_Manufacturing_Category_Icon(c.Category), c.Icon) << c.Category;
    EXPECT_EQ(reports.Has("ASSERTION FAILED: 0"), c.Reported) << c.Category;
    if (c.Reported) {
      EXPECT_TRUE(reports.Contains("manufacturing_category_ui_util")) << c.Category;
    }
  }
}

// Gives the subtitle's texts in child order. A child that is no text, or has no font, reads as
// "?", so the comparison fails instead of a null pointer being followed.
std::vector<std::string> Subtitle_Texts(const ItemExaminationTitle& title) {
  std::vector<std::string> texts;
  HorizontalDynamicWindow* subtitle = title.Peek_Subtitle();
  for (int i = 0; i < subtitle->Get_Child_Count(); ++i) {
    auto* text = dynamic_cast<DynamicTextWindow*>(subtitle->Peek_Child(i));
    texts.push_back(text != nullptr && text->Peek_Font() != nullptr ? text->Peek_Font()->Get_Text() : "?");
  }
  return texts;
}

TEST(ItemTitle, TheSubtitleReadsLevelDamageTypeAndCategory) {
  ReportCapture reports;
  auto title = RefPtr<ItemExaminationTitle>::Adopt(new ItemExaminationTitle());
  // Level 5, damage type 3 and category 100 give three children; the first two texts end in a
  // blank that parts them from the next.
  title->Set_Type(*ClientItemPropertyType::Create(5, 3, 100));
  EXPECT_EQ(Subtitle_Texts(*title), (std::vector<std::string>{"Level 5 ", "Energy ", "Beam Weapon"}));
  EXPECT_TRUE(title->Peek_Subtitle()->Peek_Child(0)->Has_Flags(DWF_ALIGN_RIGHT));

  // A second type replaces the subtitle; no damage type, or one without a name, leaves it out.
  title->Set_Type(*ClientItemPropertyType::Create(2, 121));
  EXPECT_EQ(Subtitle_Texts(*title), (std::vector<std::string>{"Level 2 ", "Engine"}));
  // A text object shows an empty text as one blank.
  title->Set_Type(*ClientItemPropertyType::Create(1, 7, -1));
  // Damage type 7 adds no child, so the lone blank is the empty name of category -1.
  EXPECT_EQ(Subtitle_Texts(*title), (std::vector<std::string>{"Level 1 ", " "}));
  // Has to come before category 104 is set, because this capture spans the whole test.
  EXPECT_FALSE(reports.Has("ASSERTION FAILED: 0"));
  title->Set_Type(*ClientItemPropertyType::Create(1, 104));
  EXPECT_EQ(Subtitle_Texts(*title), (std::vector<std::string>{"Level 1 ", " "}));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));

  title->Set_Name(*ClientItemPropertyName::Create("Laser"));
  ASSERT_NE(title->Peek_Name_Text(), nullptr);
  EXPECT_STREQ(title->Peek_Name_Text()->Peek_Font()->Get_Text(), "Laser");
  title->Clear();
  // Clearing keeps the name's text object, which then shows a blank, while the subtitle loses its
  // children.
  EXPECT_STREQ(title->Peek_Name_Text()->Peek_Font()->Get_Text(), " ");
  EXPECT_EQ(title->Peek_Subtitle()->Get_Child_Count(), 0);
}

}  // namespace
