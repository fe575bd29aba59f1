// Shared fonts by name: one font data per picture name whatever its case, new instances over it,
// one system font per face, size and weight, and all let go at shut-down.

#include "engine/core/font_assets.h"

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/device/font3d.h"

namespace {
class FontAssetsTest : public coretest::RecordingEngine {};
}  // namespace

TEST_F(FontAssetsTest, SharedByNameAndReleasedAtShutdown) {
  Font3DDataClass* a = FontAssetsClass::Get_Font3DData("font12.tga");
  Font3DDataClass* b = FontAssetsClass::Get_Font3DData("FONT12.TGA");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Num_Refs(), 3);
  EXPECT_EQ(FontAssetsClass::Get_Font3DData(""), nullptr);
  Font3DInstanceClass* inst = new Font3DInstanceClass("Font12.tga");  // through the engine's lookup
  EXPECT_EQ(inst->Peek_Font(), a);
  Font3DInstanceClass* other = FontAssetsClass::Get_Font3DInstance("font12.tga");
  EXPECT_NE(other, inst);
  EXPECT_EQ(other->Peek_Font(), a);
  EXPECT_EQ(FontAssetsClass::Font_Data_Count(), 1);

  FontCharsClass* c1 = FontAssetsClass::Get_FontChars("Arial", 10, false);
  FontCharsClass* c2 = FontAssetsClass::Get_FontChars("arial", 10, false);
  FontCharsClass* c3 = FontAssetsClass::Get_FontChars("Arial", 10, true);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1, c2);
  EXPECT_NE(c1, c3);
  EXPECT_EQ(FontAssetsClass::Font_Chars_Count(), 2);

  for (RefCountedClass* r : std::initializer_list<RefCountedClass*>{a, b, inst, other, c1, c2, c3}) r->Release_Ref();
  QF3D::Shutdown();
  EXPECT_EQ(FontAssetsClass::Font_Data_Count(), 0);
  EXPECT_EQ(FontAssetsClass::Font_Chars_Count(), 0);
  ASSERT_EQ(QF3D::Init(nullptr), 0);  // for the fixture's own shut-down
}
