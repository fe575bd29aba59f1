/*
 * Checks how a record describes its members to an encoder, which adds a typed pair for each one to
 * a KVList, and how texts then read and write the live members through those pairs. A prefix stack
 * builds the dotted keys, and a flag mask decides whether a member takes part and with which
 * access. Pairs refer to the members themselves, so the record has to outlive the list. A change
 * means a difference between the member and the snapshot held by its pair.
 */
#include "app/shared/kv_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/report_capture.h"

namespace {

// An accessor that counts its own destruction.
class CountingAccessor : public KVTextAccessor {
 public:
  // The counter belongs to the test and must outlive the accessor, which increments it on
  // destruction.
  explicit CountingAccessor(int* destroyed, std::string text = "") : Destroyed(destroyed), Text(std::move(text)) {}
  ~CountingAccessor() override { ++*Destroyed; }
  const char* Get() override { return Text.c_str(); }
  void Set(const char* text) override { Text = text ? text : ""; }
  // Hands on the same counter, so destroying a clone is counted as well.
  std::unique_ptr<KVTextAccessor> Clone() const override {
    return std::make_unique<CountingAccessor>(Destroyed, Text);
  }

 private:
  int* Destroyed;
  std::string Text;
};

// A small record with one member of each kind, and a nested part.
struct Part : KVDescribableClass {
  float Color[3] = {1, 0.5f, 0};
  bool IsMatte = false;
  // Uses bare names. The part's own key is put in front by Add_Object, which lets two parts share
  // this code without clashing.
  void Describe(KVEncoderBase& e) override {
    e.Add_Color(1023, "Color", Color);
    e.Add_Bool(1023, "IsMatte", &IsMatte);
  }
};

struct Record : KVDescribableClass {
  int32_t Int = -5;
  // This is 2^32 + 2, so a value cut to 32 bits would print as 2.
  int64_t Quad = 4294967298LL;
  int32_t Long = 7;
  int8_t Char = -128;
  // Above the largest signed 32-bit value, so treating it as signed would print a negative number.
  uint32_t Unsigned = 4000000000u;
  float Float = 0.25f;
  bool Bool = true;
  // Add_Vector3 is given the address of this struct, while Add_Color gets an array. Both are
  // served as three floats and print in the same form.
  struct {
    float x, y, z;
  } Position{1, 2, 3};
  int32_t Profession = 1;
  int32_t Race = 8;
  char Name[8] = "Ship";
  Part Parts[2];
  // The order of these calls is the order of the pairs in the list, which the expected table
  // relies on.
  void Describe(KVEncoderBase& e) override {
    e.Add_Int(1023, "Int", &Int);
    e.Add_Quad(1023, "Quad", &Quad);
    e.Add_Long(1023, "Long", &Long);
    e.Add_Char(1023, "Char", &Char);
    e.Add_Unsigned(1023, "Unsigned", &Unsigned);
    e.Add_Float(1023, "Float", &Float);
    e.Add_Bool(1023, "Bool", &Bool);
    e.Add_Vector3(1023, "Position", &Position);
    e.Add_Profession(1023, "Profession", &Profession);
    e.Add_Race(1023, "Race", &Race);
    e.Add_String(1023, "Name", Name, sizeof(Name));
    e.Add_Object(1023, "PartAttributes0", &Parts[0]);
    // Mask 4 narrows the access of the pairs inside this part, although the part itself asks for
    // 1023.
    e.Add_Object(4, "PartAttributes1", &Parts[1]);
  }
};

TEST(KVEncoder, DescribesARecordAsTypedPairs) {
  ReportCapture reports;
  Record record;
  KVList list;
  KVEncoderBase encoder(list, KV_ALL_ACCESS);
  encoder.Push_Prefix("Ship");
  record.Describe(encoder);
  encoder.Pop_Prefix();

  struct Expected {
    const char* key;
    const char* type;
    const char* text;
  };
  const Expected table[] = {
      {"Ship.Int", "int", "-5"},
      {"Ship.Quad", "quad", "4294967298"},
      {"Ship.Long", "long", "7"},
      {"Ship.Char", "char", "-128"},
      {"Ship.Unsigned", "unsigned int", "4000000000"},
      {"Ship.Float", "float", "0.250000"},
      {"Ship.Bool", "bool", "true"},
      {"Ship.Position", "Vector3", "1.000000,2.000000,3.000000"},
      {"Ship.Profession", "ProfessionType", "Tradesman"},
      {"Ship.Race", "RaceType", "Other"},
      {"Ship.Name", "char *", "Ship"},
      {"Ship.PartAttributes0.Color", "Vector3", "1.000000,0.500000,0.000000"},
      {"Ship.PartAttributes0.IsMatte", "bool", "false"},
      {"Ship.PartAttributes1.Color", "Vector3", "1.000000,0.500000,0.000000"},
      {"Ship.PartAttributes1.IsMatte", "bool", "false"},
  };
  // Eleven direct members and two parts with two members each make 15 pairs. The count comes first
  // because the loop indexes the table by list position.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(table)));
  for (int i = 0; i < list.Count(); ++i) {
    KVPair* pair = list.Get(i);
    ASSERT_NE(pair, nullptr);
    EXPECT_STREQ(pair->Get_Key(), table[i].key);
    EXPECT_STREQ(pair->Type_Name(), table[i].type) << table[i].key;
    char text[64];
    EXPECT_STREQ(pair->Get_Value_Text(text, sizeof(text)), table[i].text) << table[i].key;
    // The snapshot is taken when the pair is made, so a fresh pair is unchanged.
    EXPECT_FALSE(pair->Is_Changed()) << table[i].key;
    EXPECT_EQ(list.Find(table[i].key), pair);
  }
  // The nested part described with mask 4 keeps only the even access kind.
  EXPECT_TRUE(list.Find("Ship.PartAttributes1.Color")->Get_Even_Access());
  EXPECT_FALSE(list.Find("Ship.PartAttributes1.Color")->Get_Odd_Access());
  EXPECT_TRUE(list.Find("Ship.PartAttributes0.Color")->Get_Odd_Access());
  // Add_Object changes the prefix and the mask while it describes a part, so both must be back to
  // their old values here.
  EXPECT_EQ(encoder.Get_Flags(), KV_ALL_ACCESS);
  EXPECT_STREQ(encoder.Get_Prefix(), "");
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(KVEncoder, TextsSetMembersAndChangesAreSeen) {
  Record record;
  KVList list;
  KVEncoderBase encoder(list);
  record.Describe(encoder);

  struct Case {
    const char* key;
    const char* text;
    bool accepted;
  };
  // The rows run in order on one record, and a refused text keeps the last accepted value. Char
  // refuses 200 because it exceeds 127, and Position refuses two numbers where it needs three. The
  // text merchant stands for 1, the same value that prints as Tradesman.
  const Case cases[] = {
      {"Int", "12", true},          {"Int", "x", false},         {"Quad", "-9000000000", true},
      {"Long", "99", true},         {"Char", "200", false},      {"Char", "-1", true},
      {"Unsigned", "-1", false},    {"Float", "1.5", true},      {"Bool", "off", true},
      {"Bool", "maybe", false},     {"Position", "1.5,2", false}, {"Position", "4,5,6", true},
      {"Profession", "merchant", true}, {"Profession", "Pilot", false}, {"Race", "kaldri", true},
  };
  for (const Case& c : cases) {
    KVPair* pair = list.Find(c.key);
    ASSERT_NE(pair, nullptr) << c.key;
    EXPECT_EQ(pair->Set_Value_Text(c.text), c.accepted) << c.key << " " << c.text;
  }
  EXPECT_EQ(record.Int, 12);
  EXPECT_EQ(record.Quad, -9000000000LL);
  EXPECT_EQ(record.Long, 99);
  EXPECT_EQ(record.Char, -1);
  EXPECT_EQ(record.Unsigned, 4000000000u);
  EXPECT_EQ(record.Float, 1.5f);
  EXPECT_FALSE(record.Bool);
  EXPECT_EQ(record.Position.x, 4.0f);
  EXPECT_EQ(record.Position.z, 6.0f);
  EXPECT_EQ(record.Profession, 1);
  EXPECT_EQ(record.Race, 2);

  KVPair* position = list.Find("Position");
  EXPECT_TRUE(position->Is_Changed());
  // Makes the current 4,5,6 the new baseline. The direct write to y below is then noticed without
  // going through the pair.
  position->Take_Snapshot();
  EXPECT_FALSE(position->Is_Changed());
  record.Position.y = 2.5f;
  EXPECT_TRUE(position->Is_Changed());

  // The refused -1 left the member alone, so there is no difference from the snapshot.
  KVPair* unchanged = list.Find("Unsigned");
  EXPECT_FALSE(unchanged->Is_Changed());

  // A clone reaches the same member and keeps the snapshot.
  std::unique_ptr<KVPair> clone = position->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->Get_Key(), position->Get_Key());
  EXPECT_EQ(clone->Get_Key(), position->Get_Key());  // the same interned text
  // The copied snapshot still has y as 5 while the member holds 2.5. A snapshot taken anew while
  // cloning would answer false here.
  EXPECT_TRUE(clone->Is_Changed());
  EXPECT_TRUE(clone->Set_Value_Text("0,0,0"));
  EXPECT_EQ(record.Position.x, 0.0f);
}

TEST(KVEncoder, TextMemberIsAFixedWidthField) {
  char buffer[20];
  std::memset(buffer, 0, sizeof(buffer));
  KVList list;
  KVEncoderBase encoder(list);
  // The pair works with the width given here, not with the length of the text, so the size must be
  // that of the real array.
  encoder.Add_String(1023, "Name", buffer, sizeof(buffer));
  KVPair* pair = list.Find("Name");
  ASSERT_NE(pair, nullptr);
  EXPECT_FALSE(pair->Is_Changed());

  std::memset(buffer, 'x', sizeof(buffer));  // stale bytes beyond the text must go
  EXPECT_TRUE(pair->Set_Value_Text("Hello"));
  EXPECT_STREQ(buffer, "Hello");
  for (size_t i = 5; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_TRUE(pair->Is_Changed());
  pair->Take_Snapshot();
  EXPECT_FALSE(pair->Is_Changed());

  // A text as long as the member or longer is cut and still terminated.
  EXPECT_TRUE(pair->Set_Value_Text("0123456789012345678901234"));
  EXPECT_EQ(std::strlen(buffer), 19u);
  // A member full to its last byte is read within its width.
  std::memset(buffer, 'y', sizeof(buffer));
  char text[64];
  EXPECT_EQ(std::string(pair->Get_Value_Text(text, sizeof(text))), std::string(20, 'y'));
  // The caller's buffer gets the text as a terminated fixed-width copy.
  char small[6];
  pair->Get_Value_Text(small, sizeof(small));
  EXPECT_STREQ(small, "yyyyy");
  // A null text is accepted and empties the member.
  EXPECT_TRUE(pair->Set_Value_Text(nullptr));
  EXPECT_STREQ(buffer, "");
}

TEST(KVEncoder, FlagsDecideTakingPartAndAccess) {
  ReportCapture reports;
  int32_t member = 3;
  char text[8] = "t";
  int destroyed = 0;
  {
    KVList list;
    KVEncoderBase encoder(list, 0);
    encoder.Add_Int(1023, "Int", &member);
    encoder.Add_String(1023, "Text", text, sizeof(text));
    // The encoder owns the accessor as soon as it is passed in. With mask 0 no pair is made, so
    // the accessor is destroyed at once, and the count is checked before the list goes out of
    // scope.
    encoder.Add_Pair(1023, "Own", std::make_unique<CountingAccessor>(&destroyed));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(destroyed, 1);
  }
  KVList list;
  KVEncoderBase encoder(list, KV_EVEN_ACCESS);
  encoder.Add_Int(1023, "Int", &member);
  encoder.Add_String(1023, "Text", text, sizeof(text));
  // A pair added with its own accessor gets both kinds of access even though the encoder allows
  // only the even kind. Int and Text above are limited by the mask.
  encoder.Add_Pair(1023, "Own", std::make_unique<CountingAccessor>(&destroyed, "abc"));
  // The odd mask shares no bit with the encoder's even flags, so no pair is added.
  encoder.Add_Int(KV_ODD_ACCESS, "Hidden", &member);
  ASSERT_EQ(list.Count(), 3);
  for (const char* key : {"Int", "Text"}) {
    EXPECT_TRUE(list.Find(key)->Get_Even_Access()) << key;
    EXPECT_FALSE(list.Find(key)->Get_Odd_Access()) << key;
  }
  EXPECT_TRUE(list.Find("Own")->Get_Even_Access());
  EXPECT_TRUE(list.Find("Own")->Get_Odd_Access());
  EXPECT_EQ(list.Find("Hidden"), nullptr);

  bool even = true;
  bool odd = true;
  // Mask 2 has nothing in common with the even flags, so both outputs are set to false. With the
  // odd flags, mask 3 still yields odd access. Starting from true shows that the outputs are
  // really written.
  encoder.Get_Access(0x002, &even, &odd);
  EXPECT_FALSE(even);
  EXPECT_FALSE(odd);
  encoder.Set_Flags(KV_ODD_ACCESS);
  encoder.Get_Access(0x003, &even, &odd);
  EXPECT_FALSE(even);
  EXPECT_TRUE(odd);
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(KVEncoder, StacksAndMisuse) {
  ReportCapture reports;
  KVList list;
  KVEncoderBase encoder(list, 0x3FF);
  encoder.Push_Prefix("A");
  encoder.Push_Prefix("B");
  // The stored prefix already ends in a dot, as Get_Prefix shows below, so a key is the prefix
  // with the name appended.
  EXPECT_STREQ(encoder.Make_Key("Speed"), "A.B.Speed");
  encoder.Pop_Prefix();
  EXPECT_STREQ(encoder.Get_Prefix(), "A.");
  encoder.Pop_Prefix();
  EXPECT_EQ(reports.Count(), 0u);
  // One pop too many is reported and leaves the prefix empty.
  encoder.Pop_Prefix();
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: Data->PrefixList.size() > 0"));
  EXPECT_STREQ(encoder.Get_Prefix(), "");

  // Saves the current mask, so Set_Flags can replace it freely until Pop_Flags brings back 0x3FF.
  encoder.Push_Flags();
  encoder.Set_Flags(4);
  encoder.Pop_Flags();
  EXPECT_EQ(encoder.Get_Flags(), 0x3FF);
  encoder.Set_Flags(0x155);
  // With nothing saved, the pop is reported and the mask in force stays.
  encoder.Pop_Flags();
  EXPECT_EQ(encoder.Get_Flags(), 0x155);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: Data->FlagList.size() > 0"));

  reports.Clear();
  // A null member, accessor, object or pair adds nothing to the list, so later lookups never meet
  // an empty entry.
  encoder.Add_Int(1023, "Null", nullptr);
  encoder.Add_Pair(1023, "NoAccessor", std::unique_ptr<KVTextAccessor>());
  encoder.Add_Object(1023, "NoObject", nullptr);
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: key && accessor"));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: item"));
  EXPECT_EQ(list.Get(0), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(KVList, SameKeyReplacesInPlace) {
  int destroyed = 0;
  KVList list;
  list.Add(std::make_unique<KVPairString>("A", std::make_unique<CountingAccessor>(&destroyed, "first"), true, true));
  list.Add(std::make_unique<KVPairString>("B", std::make_unique<CountingAccessor>(&destroyed, "b"), true, true));
  list.Add(std::make_unique<KVPairString>("A", std::make_unique<CountingAccessor>(&destroyed, "second"), true, true));
  // Only the first accessor for A is gone. The replacement takes its place at position 0, so B
  // stays at 1 and Find leads to the new pair.
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.Get(0)->Get_Key(), "A");
  char text[16];
  EXPECT_STREQ(list.Get(0)->Get_Value_Text(text, sizeof(text)), "second");
  EXPECT_EQ(list.Find("A"), list.Get(0));
  EXPECT_STREQ(list.Get(1)->Get_Key(), "B");
}

// An accessor that cannot be cloned.
class UnclonableInt : public KVValueAccessor<int32_t> {
 public:
  int32_t Get() const override { return 5; }
  void Set(const int32_t&) override {}
  // Stands for an accessor that cannot be copied. The pair must then give up its own clone.
  std::unique_ptr<KVValueAccessor<int32_t>> Clone() const override { return nullptr; }
};

TEST(KVPair, CloneWithoutAnAccessorCloneIsReported) {
  ReportCapture reports;
  KVPairInt pair("Count", std::make_unique<UnclonableInt>(), true, false);
  // Cloning gives null and a report instead of a pair without an accessor, and the original pair
  // goes on working.
  EXPECT_EQ(pair.Clone(), nullptr);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: Accessor"));
  char text[8];
  EXPECT_STREQ(pair.Get_Value_Text(text, sizeof(text)), "5");
}

TEST(KVPair, BaseAnswersNeutrally) {
  ReportCapture reports;
  // A null key is reported and replaced by an empty text, so Get_Key can still be used as a
  // string. The base class has no value behind it, so its other answers are null or false.
  KVPair pair(nullptr, false, false);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: key"));
  EXPECT_STREQ(pair.Get_Key(), "");
  EXPECT_EQ(pair.Clone(), nullptr);
  EXPECT_EQ(pair.Type_Name(), nullptr);
  char text[4];
  EXPECT_EQ(pair.Get_Value_Text(text, sizeof(text)), nullptr);
  EXPECT_FALSE(pair.Set_Value_Text("x"));
  EXPECT_FALSE(pair.Is_Changed());
}

}  // namespace
