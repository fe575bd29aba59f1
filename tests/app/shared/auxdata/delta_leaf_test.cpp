/*
 * Drives single leaves, the interpolator and the arrays through their byte form, their key/value
 * pairs and their time arithmetic, without a surrounding update. Bytes_Of and Read_From wrap
 * writing and reading, and most tests compare the resulting bytes, values and states with
 * literals. Assigning Value directly leaves the state alone, whereas reading or setting through a
 * pair moves it. Failed reads and refused texts are expected to leave the old value in place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/shared/auxdata/delta_array.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/report_capture.h"

namespace {

using LeafBytes = std::vector<uint8_t>;

// Serialises a node into a fresh buffer and returns a copy of the bytes. A failed write is
// recorded as a test failure but does not stop the test, so cases that expect a refusal call
// Write_All themselves. An empty result is handled apart, without touching the buffer pointer.
LeafBytes Bytes_Of(DeltaClass& node) {
  LinearBuffer out(0, 64);
  EXPECT_TRUE(node.Write_All(out));
  return out.Get_Size() ? LeafBytes(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size()) : LeafBytes{};
}

// Takes the bytes by value because the buffer wants a writable pointer; the copy lives until
// Read_All has returned. The result of Read_All is passed on, so callers can expect failure as
// well as success.
bool Read_From(DeltaClass& node, LeafBytes bytes, const int64_t* correction = nullptr) {
  LinearBuffer in(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), 16, true);
  return node.Read_All(in, correction);
}

TEST(DeltaLeaves, ValuesTravelAsTheirBytes) {
  DeltaTemplateClass<float> f("F");
  // Low byte first, these are 0x3F800000, the IEEE 754 pattern of 1.0f.
  ASSERT_TRUE(Read_From(f, {0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(f.Value, 1.0f);
  EXPECT_EQ(f.Get_State(), 2);

  DeltaTemplateClass<bool> b("B");
  EXPECT_EQ(Bytes_Of(b), LeafBytes{0});
  b.Value = true;
  EXPECT_EQ(Bytes_Of(b), LeafBytes{1});

  DeltaTemplateClass<int32_t> i("I", -2);
  EXPECT_EQ(Bytes_Of(i), (LeafBytes{0xFE, 0xFF, 0xFF, 0xFF}));

  DeltaTemplateClass<InvSlotStruct> slot("S");
  // A default slot is -1, -1, 0, sent as three 32-bit numbers in 12 bytes.
  EXPECT_EQ(Bytes_Of(slot), (LeafBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

  DeltaTemplateClass<ProjectedDecalClass> decal("D");
  const LeafBytes decal_bytes = Bytes_Of(decal);
  ASSERT_EQ(decal_bytes.size(), 20u);
  // Five fields of 4 bytes make up the 20. Byte 3 is the top byte of the first field, and byte 12
  // is the lowest byte of the fourth, the asset id.
  EXPECT_EQ(decal_bytes[3], 0x3F);  // 1.0f
  EXPECT_EQ(decal_bytes[12], 0xFF);  // -1
}

TEST(DeltaLeaves, ShortReadsKeepTheOldValue) {
  ReportCapture reports;
  DeltaTemplateClass<InvSlotStruct> slot("S");
  slot.Value.Values[0] = 7;
  // 8 of the 12 bytes would fill two of the three numbers. The old 7 and -1 must both survive, so
  // the value is not overwritten piece by piece.
  EXPECT_FALSE(Read_From(slot, LeafBytes(8, 0x11)));
  EXPECT_EQ(slot.Value.Values[0], 7);
  EXPECT_EQ(slot.Value.Values[1], -1);
  EXPECT_EQ(slot.Get_State(), 0);
  EXPECT_TRUE(reports.Contains("0"));

  DeltaStringClass text("T", "old");
  // The length byte promises 5 characters and 2 follow. The next call lacks even the length byte;
  // both keep "old".
  EXPECT_FALSE(Read_From(text, {5, 'a', 'b'}));
  EXPECT_STREQ(text.Get(), "old");
  EXPECT_FALSE(Read_From(text, {}));
  EXPECT_STREQ(text.Get(), "old");
  EXPECT_TRUE(Read_From(text, {2, 'h', 'i'}));
  EXPECT_STREQ(text.Get(), "hi");
}

TEST(DeltaLeaves, StringsCarryALengthByte) {
  ReportCapture reports;
  DeltaStringClass text("T", "Name");
  EXPECT_EQ(Bytes_Of(text), (LeafBytes{4, 'N', 'a', 'm', 'e'}));
  DeltaStringClass empty("E");
  EXPECT_EQ(Bytes_Of(empty), LeafBytes{0});
  // 255 is the largest length one byte can hold, giving 256 bytes with the length byte. It also
  // outgrows the 64 passed to the buffer in Bytes_Of.
  DeltaStringClass longest("L", std::string(255, 'x').c_str());
  EXPECT_EQ(Bytes_Of(longest).size(), 256u);
  EXPECT_EQ(reports.Count(), 0u);

  // 300 characters cannot be told in one byte: refused, nothing silently cut.
  DeltaStringClass too_long("L", std::string(300, 'x').c_str());
  LinearBuffer out(0, 64);
  EXPECT_FALSE(too_long.Write_All(out));
  // The length is checked before anything is written: not even the length byte may reach the
  // buffer, or a reader would take the following bytes for characters.
  EXPECT_EQ(out.Get_Size(), 0);
  EXPECT_TRUE(reports.Contains("String length <= 255"));

  reports.Clear();
  // A null text is reported and stored as an empty string, so Get still returns a usable pointer.
  text.Set(nullptr);
  EXPECT_STREQ(text.Get(), "");
  EXPECT_TRUE(reports.Contains("s"));
}

TEST(DeltaLeaves, PairsPrintParseAndTouchTheLeaf) {
  DeltaTemplateClass<InvSlotStruct> slot("Slot");
  DeltaTemplateClass<int32_t> number("Number");
  DeltaTemplateClass<ProjectedDecalClass> decal("Decal");
  DeltaTemplateClass<ManufacturingModeType> mode("Mode", static_cast<ManufacturingModeType>(0));
  KVList list;
  KVEncoderBase encoder(list);
  slot.Encode_KV(encoder);
  number.Encode_KV(encoder);
  decal.Encode_KV(encoder);
  mode.Encode_KV(encoder);
  ASSERT_EQ(list.Count(), 4);

  // A pair works on the leaf itself and holds no copy: setting its text changes slot.Value, and
  // later assignments to a leaf show in the pair's text.
  KVPair* pair = list.Find("Slot");
  ASSERT_NE(pair, nullptr);
  EXPECT_STREQ(pair->Type_Name(), "InvSlotStruct");
  char text[128];
  EXPECT_STREQ(pair->Get_Value_Text(text, sizeof text), "-1,-1,0");
  // Two numbers for a three-number slot are refused before any is stored, so Values[0] stays -1
  // and the state stays 0.
  EXPECT_FALSE(pair->Set_Value_Text("1,2"));
  EXPECT_EQ(slot.Value.Values[0], -1);
  EXPECT_EQ(slot.Get_State(), 0);
  EXPECT_TRUE(pair->Set_Value_Text("1,2,3"));
  EXPECT_EQ(slot.Value.Values[2], 3);
  EXPECT_EQ(slot.Get_State(), 1) << "a first local setting makes the value valid";
  // The pair already counts as changed here, although the leaf's state is 1; the second setting
  // takes the state to 2.
  EXPECT_TRUE(pair->Is_Changed());
  EXPECT_TRUE(pair->Set_Value_Text("1,2,4"));
  EXPECT_EQ(slot.Get_State(), 2);

  KVPair* d = list.Find("Decal");
  // Four of five fields are refused. In the full text the fourth number, 5, is the asset id.
  EXPECT_FALSE(d->Set_Value_Text("1,0,0,5"));
  EXPECT_EQ(decal.Value.ProjDecalAssetID, -1);
  EXPECT_TRUE(d->Set_Value_Text("0,1,0,5,2"));
  EXPECT_EQ(decal.Value.ProjDecalAssetID, 5);
  EXPECT_STREQ(d->Type_Name(), "ProjectedDecalClass");

  KVPair* m = list.Find("Mode");
  ReportCapture reports;
  // Values 0 and 4 have no name and print "error", while 2 prints "Analyze".
  EXPECT_STREQ(m->Get_Value_Text(text, sizeof text), "error");
  mode.Value = static_cast<ManufacturingModeType>(4);
  EXPECT_STREQ(m->Get_Value_Text(text, sizeof text), "error");
  mode.Value = static_cast<ManufacturingModeType>(2);
  EXPECT_STREQ(m->Get_Value_Text(text, sizeof text), "Analyze");
}

TEST(DeltaLeaves, AnEncoderThatGrantsNothingGetsNoPair) {
  DeltaTemplateClass<int32_t> number("Number");
  DeltaStringClass text("Text");
  KVList list;
  // An access mask of 0 grants nothing, so neither kind of leaf adds a pair.
  KVEncoderBase encoder(list, 0);
  number.Encode_KV(encoder);
  text.Encode_KV(encoder);
  EXPECT_EQ(list.Count(), 0);

  // The 207 mask drops the access bits 4, 5, 8 and 9.
  KVList narrow;
  // 0x330 has bits 4, 5, 8 and 9 set and 0xCF has bits 0 to 3, 6 and 7. They share no bit, so
  // nothing is granted.
  KVEncoderBase only_high(narrow, 0x330);
  number.Set_Access_Mask(0xCF);
  number.Encode_KV(only_high);
  EXPECT_EQ(narrow.Count(), 0);
}

TEST(DeltaTime, ServerTimesBecomeClientTimes) {
  ReportCapture reports;
  const int64_t correction = 1000;
  DeltaTimeClass t("T");
  ASSERT_TRUE(Read_From(t, {0x88, 0x13, 0, 0}, &correction));  // 5000
  EXPECT_EQ(t.Get_Time(), 4000);
  // A time of 0 is kept as 0 and not corrected to -1000.
  ASSERT_TRUE(Read_From(t, {0, 0, 0, 0}, &correction));
  EXPECT_EQ(t.Get_Time(), 0);
  t.Set_Time(1234);
  EXPECT_FALSE(Read_From(t, {1, 2}, &correction));
  EXPECT_EQ(t.Get_Time(), 1234);

  // Times are held in 64 bits but sent in 32. 3000000000 exceeds INT_MAX, so it is reported and
  // sent as 0x7FFFFFFF.
  t.Set_Time(3000000000LL);
  reports.Clear();
  EXPECT_EQ(Bytes_Of(t), (LeafBytes{0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_TRUE(reports.Contains("Time > INT_MAX"));
  reports.Clear();
  // Durations are limited to the 32-bit range too, but without a report: -3000000000 becomes
  // INT_MIN.
  EXPECT_EQ(Duration_To_Int32(-3000000000LL), INT_MIN);
  EXPECT_EQ(Duration_To_Int32(-5), -5);
  EXPECT_EQ(reports.Count(), 0u);
}

// A rising value aims at 1 and a falling one at 0 when EndTime is reached. The value is worked
// back from the end as the rate times the time left, and StartValue bounds it on the other side.
TEST(DeltaInterpolator, RampsBetweenStartValueAndEnd) {
  DeltaInterpolatorClass rising("Energy");
  rising.Attach_As_Root();
  const int64_t now = 10000;
  rising.EndTime.Set_Time(now + 1000);
  rising.ChangePerTick.Value = 0.001f;
  rising.StartValue.Value = 0.2f;
  // With 1000 left, 1 - 1000 * 0.001 = 0, which is below the start, so 0.2 is returned. With 500
  // left the result is 0.5.
  EXPECT_FLOAT_EQ(rising.Get_Value(now), 0.2f);
  EXPECT_FLOAT_EQ(rising.Get_Value(now + 500), 0.5f);
  EXPECT_FALSE(rising.Is_Finished());
  EXPECT_FLOAT_EQ(rising.Get_Value(now + 1000), 1.0f);
  // Is_Finished takes no time; it tells what the latest Get_Value call found, so the order of
  // these calls matters.
  EXPECT_TRUE(rising.Is_Finished());

  // An update of StartValue alone discards the finished state.
  ASSERT_TRUE(Read_From(rising.StartValue, {0, 0, 0, 0}));
  EXPECT_FALSE(rising.Is_Finished());
  EXPECT_EQ(rising.Get_State(), 2);

  DeltaInterpolatorClass falling("Shield");
  falling.EndTime.Set_Time(now + 2000);
  falling.ChangePerTick.Value = -0.001f;
  falling.StartValue.Value = 0.3f;
  // 100 are left, so the value is 100 * 0.001 = 0.1. With 2000 left the same product is 2.0, and
  // the start value of 0.3 limits it.
  EXPECT_FLOAT_EQ(falling.Get_Value(now + 1900), 0.1f);
  EXPECT_FLOAT_EQ(falling.Get_Value(now), 0.3f);
  EXPECT_FLOAT_EQ(falling.Get_Value(now + 2000), 0.0f);

  DeltaInterpolatorClass idle("Idle");
  idle.StartValue.Value = 0.7f;
  // With a rate of 0 there is no ramp, and StartValue is returned as it is.
  EXPECT_FLOAT_EQ(idle.Get_Value(now), 0.7f);

  // On the wire: EndTime, ChangePerTick, StartValue.
  EXPECT_EQ(Bytes_Of(idle).size(), 12u);
  EXPECT_EQ(idle.Get_Child(0), &idle.EndTime);
  EXPECT_EQ(idle.Get_Child(2), &idle.StartValue);
}

// The client's clock is 32 bits: a moment kept in 64 bits (server time less the correction) is
// compared with it by the signed 32-bit difference, also where one of them has wrapped.
TEST(DeltaInterpolator, AClientTimeIsTakenAgainstTheEndAcrossTheClocksWrap) {
  const struct {
    const char* Case;
    int64_t End;
    uint32_t Now;
    float Value;  // rising at 0.0001 per ms from 0
    // The low 32 bits of End less Now, read as signed. For the second case 500 - 0xFFFFFE0C wraps
    // to 1000, and the value is 1 - 1000 * 0.0001 = 0.9. Zero or less means the end is reached.
    int32_t Until;
  } cases[] = {
      {"plain", 11000, 10500u, 0.95f, 500},
      {"end past the wrap, now before it", (1LL << 32) + 500, 0xFFFFFE0Cu, 0.9f, 1000},
      {"the clock wrapped, end kept in 32 bits", 500, 0xFFFFFE0Cu, 0.9f, 1000},
      {"now past 2^31, end negative", INT32_MIN + 1000LL, 0x800001F4u, 0.95f, 500},
      {"end past the wrap reached", (1LL << 32) + 500, 600u, 1.0f, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(Client_Time_Until(c.End, c.Now), c.Until);
    // A new interpolator per case keeps the finished state of one case out of the next.
    // Get_Value_At has to run before Is_Finished is asked.
    DeltaInterpolatorClass shield("Shield");
    shield.EndTime.Set_Time(c.End);
    shield.ChangePerTick.Value = 0.0001f;
    EXPECT_NEAR(shield.Get_Value_At(c.Now), c.Value, 1e-5f);
    EXPECT_EQ(shield.Is_Finished(), c.Until <= 0);
  }
}

TEST(DeltaInterpolator, DescribesEndTimeRateAndCurrentValue) {
  DeltaInterpolatorClass energy("EnergyPercent");
  KVList list;
  KVEncoderBase encoder(list);
  energy.Encode_KV(encoder);
  EXPECT_NE(list.Find("EnergyPercent.EndTime"), nullptr);
  EXPECT_NE(list.Find("EnergyPercent.ChangePerTick"), nullptr);
  ASSERT_NE(list.Find("EnergyPercent.CurrentValue"), nullptr);
  // The pairs offer the value computed for the present in place of the stored StartValue.
  EXPECT_EQ(list.Find("EnergyPercent.StartValue"), nullptr);
  EXPECT_STREQ(list.Find("EnergyPercent.EndTime")->Type_Name(), "unsigned int");
}

TEST(DeltaArrays, ElementsAreNamedByIndexAndOwned) {
  DeltaArrayClass<InvSlotStruct> mounts("Mounts", 12);
  mounts.Attach_As_Root();
  // Elements exist as soon as the array is built, and each is named by its position in decimal,
  // which also becomes the last part of its path.
  ASSERT_EQ(mounts.Get_Child_Count(), 12);
  EXPECT_STREQ(mounts.Get_Child(0)->Get_Name().Get_Text(), "0");
  EXPECT_STREQ(mounts.Get_Child(11)->Get_Name().Get_Text(), "11");
  EXPECT_STREQ(mounts.Get_Child(11)->Get_Path().Get_Text(), "Mounts.11");
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(mounts.Get_Element(i)->Value, InvSlotStruct{}) << i;
    EXPECT_EQ(mounts.Get_Element(i)->Get_State(), 0);
  }
  DeltaArrayClass<float> quadrants("Q", 4, 0.5f);
  EXPECT_EQ(quadrants.Get_Element(3)->Value, 0.5f);
  EXPECT_EQ(Bytes_Of(quadrants).size(), 16u);

  DeltaItemArrayClass<DeltaStringClass> names("Names", 3);
  // Three empty strings are three zero length bytes; no element count is sent, so both sides must
  // agree on the array's size.
  EXPECT_EQ(Bytes_Of(names), (LeafBytes{0, 0, 0}));
  EXPECT_EQ(Delta_Cast<DeltaItemArrayClass<DeltaStringClass>>(&names), &names);
  EXPECT_EQ(Delta_Cast<DeltaContainerClass>(&names), nullptr);
}

}  // namespace
