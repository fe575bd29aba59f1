/*
 * Exercises the ship customization record in three ways: its defaults and setters, its binary form
 * through Write and Read, and the named key list that Describe builds. The binary form is checked
 * at fixed byte offsets, so adding, moving or resizing a written field breaks these tests. The
 * record and its wire form are not the same set of fields: TechLevel and PaletteU exist in memory
 * but are not carried by Write and Read. The key list works on the live record, so setting a text
 * through a pair changes the ship itself.
 */
#include "app/shared/shipcust_desc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The 256 leaves room above the 193 bytes of a record, and the vector's size is the number of
// bytes written, which lets a test assert the exact length.
std::vector<uint8_t> Bytes_Of(ShipCustomizationClass& ship) { return Written_Bytes(ship, 256); }

TEST(ShipCustomization, NewRecordHasRaceZeroDefaultsAndWrites193Bytes) {
  ShipCustomizationClass ship;
  EXPECT_EQ(ship.Get_Size(), 193);
  EXPECT_EQ(ship.HullStyle, 1);
  EXPECT_EQ(ship.WingStyle, 1);
  EXPECT_EQ(ship.SelectedDecal, NO_DECAL);
  EXPECT_EQ(ship.SelectedDecal, 134217727);
  EXPECT_EQ(ship.ShipName[0], 0);
  for (const ShipPartAttributesClass& part : ship.PartAttributes) {
    EXPECT_EQ(part.Settings[0].Metal, 0);
    EXPECT_EQ(part.Settings[1].Color.z, 0.471f);
    EXPECT_EQ(part.Settings[1].Metal, -1);
  }

  const std::vector<uint8_t> bytes = Bytes_Of(ship);
  ASSERT_EQ(bytes.size(), 193u);
  EXPECT_EQ(U32_At(bytes, 0), 0u);                 // Race
  EXPECT_EQ(U32_At(bytes, 8), 1u);                 // HullStyle
  EXPECT_EQ(U32_At(bytes, 16), 134217727u);        // SelectedDecal
  EXPECT_EQ(F32_At(bytes, 45), 1.0f);              // ShipNameColor.x
  // Part 3, setting 1 lies at 57 + 17 * 7.
  const size_t last = 57 + 17 * 7;
  // A setting takes 17 bytes: 12 for the colour, 1 for IsMatte and 4 for Metal. Four parts of two
  // settings make eight, so the last one starts at 57 + 119 = 176 and ends at 193, the end of the
  // record.
  EXPECT_EQ(F32_At(bytes, last), 0.055f);
  EXPECT_EQ(bytes[last + 12], 0);                  // IsMatte
  EXPECT_EQ(U32_At(bytes, last + 13), 0xFFFFFFFFu);  // Metal -1
}

// Both setters feed the same style fields: with race 2, profession 1 gives hull 0 and profession 2
// then gives hull 2. Each profession call overwrites the styles chosen before it.
TEST(ShipCustomization, RaceThenProfessionPicksStylesAndColours) {
  ShipCustomizationClass ship;
  ship.Set_Race(2);
  ship.Set_Profession(1);
  EXPECT_EQ(ship.HullStyle, 0);
  EXPECT_EQ(ship.WingStyle, 0);
  EXPECT_EQ(ship.Race, 2);
  EXPECT_EQ(ship.Profession, 1);
  for (const ShipPartAttributesClass& part : ship.PartAttributes) {
    EXPECT_EQ(part.Settings[0].Color.x, 0.47f);
    EXPECT_EQ(part.Settings[0].Color.y, 0.025f);
    EXPECT_EQ(part.Settings[0].PaletteU, 0.577f);
  }
  ship.Set_Profession(2);
  EXPECT_EQ(ship.HullStyle, 2);
}

// A refused value leaves the record as the last accepted call made it, colours and styles
// included. The three reports come from races 3 and -1 and from profession 5.
TEST(ShipCustomization, OutOfRangeRaceAndProfessionAreRefused) {
  ReportCapture reports;
  ShipCustomizationClass ship;
  ship.Set_Race(1);
  ship.Set_Race(3);
  ship.Set_Race(-1);
  EXPECT_EQ(ship.Race, 1);
  EXPECT_EQ(ship.PartAttributes[0].Settings[0].Color.y, 0.26f);
  ship.Set_Profession(5);
  EXPECT_EQ(ship.Profession, 0);
  EXPECT_EQ(ship.HullStyle, 1);
  EXPECT_EQ(reports.Count(), 3u);
}

TEST(ShipCustomization, WriteAndReadRoundTrip) {
  ShipCustomizationClass ship;
  ship.Set_Race(1);
  ship.Set_Profession(2);
  ship.SelectedDecal = -2;
  ship.TechLevel = 4;
  std::memcpy(ship.ShipName, "ABCDEFGHIJKLMNOPQRSTUVWXY", 26);  // 25 characters and the zero
  ship.ShipNameColor = Vector3(0.1f, 0.2f, 0.3f);
  ship.PartAttributes[2].Settings[1].IsMatte = true;
  ship.PartAttributes[2].Settings[1].Metal = 2;
  ship.PartAttributes[3].Settings[0].Color = Vector3(0.25f, 0.5f, 0.75f);
  ship.PartAttributes[3].Settings[0].PaletteU = 0.9f;

  // Seek(0) is needed before reading because Write and Read share the buffer's one position.
  LinearBuffer buffer(0, 256);
  ASSERT_TRUE(ship.Write(buffer));
  buffer.Seek(0);

  ShipCustomizationClass back;
  back.TechLevel = 9;
  back.ShipName[25] = 'Z';  // the receiving record's last byte is not on the wire
  ASSERT_TRUE(back.Read(buffer));
  EXPECT_EQ(back.Race, 1);
  EXPECT_EQ(back.Profession, 2);
  EXPECT_EQ(back.HullStyle, 2);
  EXPECT_EQ(back.SelectedDecal, -2);
  EXPECT_EQ(back.TechLevel, 9);  // not on the wire
  EXPECT_STREQ(back.ShipName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(back.ShipNameColor.z, 0.3f);
  EXPECT_TRUE(back.PartAttributes[2].Settings[1].IsMatte);
  EXPECT_EQ(back.PartAttributes[2].Settings[1].Metal, 2);
  EXPECT_EQ(back.PartAttributes[3].Settings[0].Color.y, 0.5f);
  EXPECT_EQ(back.PartAttributes[3].Settings[0].PaletteU, 0.5f);  // palette positions stay
}

// Read fills fields in wire order and stops at the first one that is incomplete. Ten bytes cover
// Race (0 to 3), Profession (4 to 7) and half of HullStyle, so Race arrives while HullStyle keeps
// its 77 whole.
TEST(ShipCustomization, ShortBufferLeavesFieldsNotReachedAndSaysSo) {
  ShipCustomizationClass ship;
  ship.Set_Race(2);
  const std::vector<uint8_t> bytes = Bytes_Of(ship);
  // Race, Profession and two bytes of HullStyle.
  std::vector<uint8_t> part(bytes.begin(), bytes.begin() + 10);
  LinearBuffer buffer(part.data(), static_cast<int>(part.size()), 64, true);
  ShipCustomizationClass back;
  back.HullStyle = 77;
  EXPECT_FALSE(back.Read(buffer));
  EXPECT_EQ(back.Race, 2);
  EXPECT_EQ(back.HullStyle, 77);
}

TEST(ShipCustomization, DescribesItsKeysInOrder) {
  ShipCustomizationClass ship;
  KVList list;
  KVEncoderBase encoder(list);
  ship.Describe(encoder);
  // Seven ship keys come first, then three for each of the 4 * 2 settings, 31 in all. Race is
  // written to the wire but has no key here.
  ASSERT_EQ(list.Count(), 7 + 4 * 2 * 3);
  const char* first[] = {"Profession", "TechLevel", "HullStyle", "WingStyle", "SelectedDecal", "ShipName",
                         "ShipNameColor"};
  const char* types[] = {"ProfessionType", "int", "int", "int", "int", "char *", "Vector3"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(list.Get(i)->Get_Key(), first[i]);
    EXPECT_STREQ(list.Get(i)->Type_Name(), types[i]);
  }
  EXPECT_STREQ(list.Get(7)->Get_Key(), "PartAttributes0.Settings0.Color");
  EXPECT_STREQ(list.Get(8)->Get_Key(), "PartAttributes0.Settings0.IsMatte");
  EXPECT_STREQ(list.Get(8)->Type_Name(), "bool");
  EXPECT_STREQ(list.Get(9)->Get_Key(), "PartAttributes0.Settings0.Metal");
  EXPECT_STREQ(list.Get(9)->Type_Name(), "ShipCustomizationMetal");
  // A setting's key index is 7 + (part * 2 + setting) * 3 + field, so Metal of part 3, setting 1
  // is 7 + 21 + 2 = 30.
  EXPECT_STREQ(list.Get(30)->Get_Key(), "PartAttributes3.Settings1.Metal");

  // The texts reach the members.
  KVPair* profession = list.Find("Profession");
  EXPECT_TRUE(profession->Set_Value_Text("mErChAnT"));
  EXPECT_EQ(ship.Profession, 1);
  KVPair* name = list.Find("ShipName");
  // A text that is too long is cut to 25 characters and still counts as accepted.
  EXPECT_TRUE(name->Set_Value_Text("A name longer than the twenty-five bytes"));
  EXPECT_EQ(std::strlen(ship.ShipName), 25u);
  KVPair* matte = list.Find("PartAttributes1.Settings0.IsMatte");
  EXPECT_TRUE(matte->Set_Value_Text("yes please"));
  EXPECT_TRUE(ship.PartAttributes[1].Settings[0].IsMatte);
  EXPECT_TRUE(matte->Set_Value_Text("0"));
  EXPECT_FALSE(ship.PartAttributes[1].Settings[0].IsMatte);
  EXPECT_FALSE(matte->Set_Value_Text("maybe"));
}

TEST(ShipCustomization, MetalTexts) {
  int32_t metal = 1;
  KVList list;
  KVEncoderBase encoder(list);
  Add_Ship_Metal(encoder, 1023, "Metal", &metal);
  KVPair* pair = list.Find("Metal");
  ASSERT_NE(pair, nullptr);
  char text[32];
  EXPECT_STREQ(pair->Get_Value_Text(text, sizeof(text)), "bronze");
  EXPECT_TRUE(pair->Set_Value_Text("COPPER"));
  EXPECT_EQ(metal, 2);
  EXPECT_TRUE(pair->Set_Value_Text("None"));
  EXPECT_EQ(metal, -1);

  ReportCapture reports;
  EXPECT_FALSE(pair->Set_Value_Text("gold"));
  EXPECT_EQ(metal, -1);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));
  // The next check looks for the same report text, so the one left by "gold" has to go first or it
  // would satisfy that check.
  reports.Clear();
  // A value outside the table still yields a usable text, "none", along with the report; the
  // stored 7 is not asserted afterwards.
  metal = 7;
  EXPECT_STREQ(pair->Get_Value_Text(text, sizeof(text)), "none");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));
}

}  // namespace
