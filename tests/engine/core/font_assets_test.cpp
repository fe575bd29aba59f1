// Shared fonts by name: one font data per picture name whatever its case, new instances over it,
// one system font per face, size and weight, and all let go at shut-down.

#include "engine/core/font_assets.h"

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/device/font3d.h"

#include <string>
#include <vector>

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

// With an asset manager, its own font tables answer: font data shared by name whatever the case, new
// data at the head of its list, unused data let go by Free_Unused_Assets, everything by Free_Assets.
TEST_F(FontAssetsTest, TheAssetManagerKeepsTheSharedFonts) {
  QF3DAssetManager manager;
  Font3DDataClass* a = manager.Get_Font3DData("font12.tga");
  Font3DDataClass* b = FontAssetsClass::Get_Font3DData("FONT12.TGA");  // the engine's lookup goes to the manager
  Font3DDataClass* c = manager.Get_Font3DData("font16.tga");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Num_Refs(), 3);
  EXPECT_EQ(manager.Get_Font3DData(nullptr), nullptr);
  EXPECT_EQ(manager.Num_Font3DData(), 2);
  EXPECT_EQ(FontAssetsClass::Font_Data_Count(), 0);

  AssetIterator* it = manager.Create_Font3DData_Iterator();
  std::vector<std::string> names;
  for (it->First(); !it->Is_Done(); it->Next()) names.push_back(it->Current_Item_Name());
  manager.Release_Iterator(it);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], c->Get_Name().Peek_Buffer());  // the newest first

  FontCharsClass* c1 = manager.Get_FontChars("Arial", 10, false);
  FontCharsClass* c2 = FontAssetsClass::Get_FontChars("arial", 10, false);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(manager.Num_FontChars(), 1);

  c->Release_Ref();
  manager.Free_Unused_Assets();  // font16 is held by nobody else; font12 is
  EXPECT_EQ(manager.Num_Font3DData(), 1);
  EXPECT_EQ(a->Num_Refs(), 3);

  a->Add_Ref();
  manager.Free_Assets();
  EXPECT_EQ(manager.Num_Font3DData(), 0);
  EXPECT_EQ(manager.Num_FontChars(), 0);
  EXPECT_EQ(a->Num_Refs(), 3);  // the list's reference is gone, the holders' stay
  for (RefCountedClass* r : std::initializer_list<RefCountedClass*>{a, a, b, c1, c2}) r->Release_Ref();
}
