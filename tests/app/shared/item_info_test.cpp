/*
 * Takes item records through their text form and their byte form and checks that damaged input is
 * refused without touching the target. Info_Wire turns a record into bytes and Info_Read feeds
 * bytes back, so the wire tests are round trips or one-sided failures built on these two helpers.
 * The effect list factory is shared state outside the records: the last test installs one and
 * clears it again, and the byte counts in the other tests hold only while none is installed.
 */
#include "app/shared/item_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

using InfoBytes = std::vector<uint8_t>;

// Besides returning the bytes, this checks that Get_Packed_Size agrees with what Write really
// produced, so each test that serialises a record also guards the size calculation.
InfoBytes Info_Wire(const ItemInfoClass& info) {
  LinearBuffer out(0, 64);
  EXPECT_TRUE(info.Write(out));
  EXPECT_EQ(out.Get_Size(), info.Get_Packed_Size());
  return InfoBytes(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

// Takes the bytes by value so that the buffer gets a writable pointer that stays valid for the
// whole read. An empty vector is passed as a null pointer with size 0.
bool Info_Read(ItemInfoClass& info, InfoBytes bytes) {
  LinearBuffer in(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), 16, false);
  return info.Read(in);
}

TEST(ItemInfo, ParsesTheTextForm) {
  ItemInfoClass info;
  // Entries are separated by ^ and a colon splits the field number from its value. Field 9 holds a
  // float, and 0.00005 is close enough to zero to be dropped like a zero value.
  info.Set_From_Text("2:5^9:0.00005^1:Laser");
  int32_t v = 0;
  EXPECT_TRUE(info.Get_Int(2, &v));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(info.Get_Value_Text(1), "Laser");
  EXPECT_FALSE(info.Has_Field(9));
  EXPECT_EQ(info.Get_Field_Count(), 2);
  // Get_Field_Kind takes a position, not a field number. Positions follow the order of the text,
  // and one past the end answers -1.
  EXPECT_EQ(info.Get_Field_Kind(0), 2);
  EXPECT_EQ(info.Get_Field_Kind(1), 1);
  EXPECT_EQ(info.Get_Field_Kind(2), -1);

  ReportCapture reports;
  // A second parse replaces the first, so fields 2 and 1 are gone. Only 9 and 19 survive: zero,
  // empty and colonless entries are skipped, while -1 and 35 fall outside the range and are
  // reported.
  info.Set_From_Text("9:2.5^19:4000^3:0^11:^-1:4^35:1^nocolon");
  EXPECT_EQ(info.Get_Value_Text(9), "2.50");
  EXPECT_EQ(info.Get_Value_Text(19), "4000");
  EXPECT_FALSE(info.Has_Field(3));
  EXPECT_FALSE(info.Has_Field(11));
  EXPECT_EQ(info.Get_Field_Count(), 2);
  EXPECT_TRUE(reports.Contains("item_info <= ITEM_INFO_NONE"));
  EXPECT_TRUE(reports.Contains("item_info >= NUM_ITEM_INFO"));
  float f = 0;
  EXPECT_FALSE(info.Get_Float(19, &f));
  EXPECT_TRUE(reports.Contains("!_ItemField.Is_Float(field->ItemInfo)"));
  EXPECT_TRUE(info.Get_Float(9, &f));
  EXPECT_EQ(f, 2.5f);
}

TEST(ItemInfo, WireFormIsByteExactAndReadsBack) {
  ItemInfoClass empty;
  // One byte for the field count, then a four-byte count for each of two effect lists, gives nine
  // zeros.
  EXPECT_EQ(Info_Wire(empty), (InfoBytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));

  ItemInfoClass info;
  info.Set_From_Text("2:5^1:Laser^9:2.5");
  const InfoBytes bytes = Info_Wire(info);
  // Field numbers and values are little-endian: 2.5 is 0x40200000 and is stored as 00 00 20 40. A
  // text carries a 16-bit length that includes its terminator, so Laser has 6.
  const InfoBytes expected = {3,
                              2, 0, 0, 0, 5, 0, 0, 0,
                              1, 0, 0, 0, 6, 0, 'L', 'a', 's', 'e', 'r', 0,
                              9, 0, 0, 0, 0x00, 0x00, 0x20, 0x40,
                              0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);

  ItemInfoClass copy;
  ASSERT_TRUE(Info_Read(copy, bytes));
  EXPECT_EQ(copy.Get_Value_Text(1), "Laser");
  EXPECT_EQ(copy.Get_Value_Text(9), "2.50");
  EXPECT_EQ(Info_Wire(copy), bytes);
}

TEST(ItemInfo, BadRecordsAreRefusedWhole) {
  ItemInfoClass info;
  info.Set_From_Text("2:7");
  const InfoBytes good = Info_Wire(info);
  ReportCapture reports;
  // Rows such as field 35 and the repeated field have their full length, so they fail for the
  // named reason and not because the bytes run out.
  const struct {
    const char* why;
    InfoBytes bytes;
  } cases[] = {
      {"field 35", {1, 35, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"field -1", {1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"text length 40000", {1, 1, 0, 0, 0, 0x40, 0x9C, 'a', 0}},
      {"text length 0", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"text without terminator", {1, 1, 0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"repeated field", {2, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"effect list count", {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    ItemInfoClass target;
    target.Set_From_Text("3:9");
    EXPECT_FALSE(Info_Read(target, c.bytes)) << c.why;
    EXPECT_EQ(target.Get_Value_Text(3), "9") << c.why << ": the record stays as it was";
  }
  // Tries each proper prefix of a 17-byte record, cuts 0 to 16, so a read that stops within any
  // part must fail.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ItemInfoClass target;
    EXPECT_FALSE(Info_Read(target, InfoBytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;
  }
  EXPECT_TRUE(reports.Contains("item effect descriptions cannot be read here"));
  EXPECT_TRUE(reports.Contains("outside 0..34"));

  // A text too long for its 16-bit length is not sent.
  ItemInfoClass big;
  big.Set_Text(1, std::string(40000, 'x').c_str());
  LinearBuffer out(0, 64);
  EXPECT_FALSE(big.Write(out));
}

// A list body that holds one byte after a count of 1, to show the installed maker is used.
class OneByteEffects : public ItemEffectListBody {
 public:
  // Must equal the number of bytes Write emits, because Info_Wire compares the totals.
  int Get_Packed_Size() const override { return 5; }
  bool Write(LinearBuffer& buffer) const override {
    const uint8_t bytes[5] = {0, 0, 0, 1, Value};
    return buffer.Write(bytes, 5) == 5;
  }
  bool Read(LinearBuffer& buffer) override {
    uint8_t bytes[5];
    if (buffer.Read(bytes, 5) != 5) return false;
    Value = bytes[4];
    return true;
  }
  std::unique_ptr<ItemEffectListBody> Clone() const override { return std::make_unique<OneByteEffects>(*this); }
  uint8_t Value = 0;
};

TEST(ItemInfo, EffectListsUseTheInstalledMaker) {
  EXPECT_EQ(ItemEffectDescriptionList().Get_Body(), nullptr);
  // The factory has to be in place before the record is constructed, since the cast below relies
  // on EquipEffects already holding a body from it.
  Set_Item_Effect_List_Factory([]() -> std::unique_ptr<ItemEffectListBody> { return std::make_unique<OneByteEffects>(); });
  ItemInfoClass info;
  static_cast<OneByteEffects*>(info.EquipEffects.Get_Body())->Value = 9;
  const InfoBytes bytes = Info_Wire(info);
  // After the zero field count come two five-byte lists. The first keeps Value 0 and the second,
  // EquipEffects, ends in 9. Their counts are big-endian, unlike the field numbers.
  EXPECT_EQ(bytes, (InfoBytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 9}));
  ItemInfoClass copy;
  EXPECT_TRUE(Info_Read(copy, bytes));
  EXPECT_EQ(static_cast<OneByteEffects*>(copy.EquipEffects.Get_Body())->Value, 9);
  // Without this reset the factory would leak into other tests, which expect lists without a body.
  // Clearing it also makes its single hook slot read 0.
  Set_Item_Effect_List_Factory(nullptr);
  ASSERT_EQ(Item_Info_Hook_Slots().size(), 1u);
  EXPECT_EQ(Item_Info_Hook_Slots()[0].Peek(), 0u);
}

}  // namespace
