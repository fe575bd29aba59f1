/*
 * Checks avatar descriptions and character records in their byte form, their key-value form and,
 * for avatars, against the defaults file. A description fills itself from a section of
 * avatardef.ini chosen by its type, and for players by gender, race and profession. The loaded
 * file is state shared by the descriptions: it stays until Release_Defaults_INI, the morph and
 * palette getters read it, and Save_Defaults needs it. The byte tests pin sizes and offsets as
 * literals, then read the bytes back, also from buffers that are too short.
 */
#include "app/shared/avatar_desc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "tests/support/temp_folder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Each section serves a case. TattooTexture and TattooTextureNum differ to show which key is read,
// the third number of long_narrow has no use in a head scale, and Gender=5 and ShirtPrimaryMetal=9
// are out of range.
const char* const DefaultsText =
    "[male_terran_warrior]\n"
    "Gender=0\n"
    "BodyType=258\n"  // the low 8 bits: 2
    "PantsType=1\n"
    "HeadType=3\n"
    "HeadTextureNum=2\n"
    "TattooTexture=3\n"
    "TattooTextureNum=9\n"
    "HairNum=4\n"
    "BeardNum=1\n"
    "EarNum=2\n"
    "GoggleNum=1\n"
    "Personality=5\n"
    "NLP=1\n"
    "HairColor=0.5,0.25,0.125\n"
    "EyeColor=0,0,1\n"
    "SkinColor=0.8,0.6,0.4\n"
    "ShirtPrimaryColor=1,0,0\n"
    "ShirtPrimaryMetal=1\n"
    "TattooOffset=0.25,0.75,1\n"
    "HairOffset=0.125,0.875,0\n"
    "[female_ossimar_explorer]\n"
    "Gender=1\n"
    "HairNum=2\n"
    "[male_kaldri_warrior]\n"
    "Gender=5\n"
    "ShirtPrimaryMetal=9\n"
    "HairNum=1\n"
    "[narrator]\n"
    "BodyType=1\n"
    "HeadType=7\n"
    "[Captain Vell]\n"
    "HeadType=4\n"
    "[male_terran_morph]\n"
    "short_skinny=0.9,1.1,0.8\n"
    "long_narrow=1.2,0.7,5\n"
    "[FacialFeature-03]\n"
    "Movable=yes\n"
    "Scale=3\n";

class AvatarDescTest : public ::testing::Test {
 protected:
  // The loaded defaults file is shared by the whole class, so it is dropped before a test, which
  // could otherwise see an earlier test's sections, and again afterwards.
  void SetUp() override { AvatarDescClass::Release_Defaults_INI(); }
  void TearDown() override { AvatarDescClass::Release_Defaults_INI(); }
  void With_Defaults() { Folder.Write_Text("avatardef.ini", DefaultsText); }
  TempFolder Folder;
};

std::vector<uint8_t> Bytes_Of(AvatarDescClass& desc) { return Written_Bytes(desc, 512); }

// Compares what goes on the wire. It works on copies because Bytes_Of takes a non-const reference.
bool Same(const AvatarDescClass& a, const AvatarDescClass& b) {
  // Equal descriptions write equal bytes.
  AvatarDescClass x = a;
  AvatarDescClass y = b;
  return Bytes_Of(x) == Bytes_Of(y);
}

TEST_F(AvatarDescTest, WithoutTheDefaultsFileTheInitialValuesStandAndItIsReported) {
  ReportCapture reports;
  AvatarDescClass desc;
  EXPECT_TRUE(reports.Has("avatardef.ini file not found"));
  EXPECT_NE(reports.Texts()[0].find("Avatar Descriptions"), std::string::npos);
  EXPECT_STREQ(desc.avatar_first_name, "player");
  EXPECT_EQ(desc.avatar_version, 2);
  EXPECT_EQ(desc.tattoo_offset.z, 1.0f);
  EXPECT_EQ(desc.pants_secondary_metal, -1);
  EXPECT_EQ(desc.body_weight[0], 1.0f);
  EXPECT_EQ(desc.head_weight[4], 0.0f);

  // The next description tries the file again.
  With_Defaults();
  AvatarDescClass later;
  EXPECT_EQ(later.body_type, 2);
}

// Two 20-byte names fill 0 to 39, the type 40 to 43, the version byte 44, and race, profession,
// gender and mood 45 to 60. Fourteen single bytes, from personality to the tattoo texture, end at
// 74. Nine vectors of 12 bytes start at 75, four metals of 4 at 183 and ten weights of 4 at 199,
// which gives 199 + 40 = 239.
TEST_F(AvatarDescTest, WireFormIs239BytesAtTheGivenOffsets) {
  AvatarDescClass desc;
  desc.Set_First_Name("Nadia", false);
  Fixed_Width_Copy(desc.avatar_last_name, AVATAR_NAME_LENGTH, "Orr");
  desc.race = 2;
  desc.gender = 1;
  desc.mood_type = 3;
  desc.personality = -1;
  desc.tattoo_texture_num = 6;
  desc.tattoo_offset = Vector3(0.1f, 0.2f, 0.3f);
  desc.pants_secondary_color = Vector3(0.7f, 0.8f, 0.9f);
  desc.shirt_primary_metal = 2;
  desc.pants_secondary_metal = 1;
  desc.body_weight[1] = 0.25f;
  desc.head_weight[4] = 0.75f;

  const std::vector<uint8_t> b = Bytes_Of(desc);
  ASSERT_EQ(b.size(), 239u);
  EXPECT_EQ(desc.Get_Size(), 239);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "Nadia");
  EXPECT_EQ(b[19], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20])), "Orr");
  EXPECT_EQ(U32_At(b, 40), 0u);  // avatar_type
  EXPECT_EQ(b[44], 2);           // version
  EXPECT_EQ(U32_At(b, 45), 2u);  // race
  EXPECT_EQ(U32_At(b, 53), 1u);  // gender
  EXPECT_EQ(U32_At(b, 57), 3u);  // mood
  EXPECT_EQ(b[61], 0xFF);        // personality -1
  EXPECT_EQ(b[74], 6);           // tattoo texture
  EXPECT_EQ(F32_At(b, 75), 0.1f);
  EXPECT_EQ(F32_At(b, 179), 0.9f);  // pants secondary colour, z
  EXPECT_EQ(U32_At(b, 183), 2u);
  EXPECT_EQ(U32_At(b, 195), 1u);
  EXPECT_EQ(F32_At(b, 199), 1.0f);
  EXPECT_EQ(F32_At(b, 203), 0.25f);
  EXPECT_EQ(F32_At(b, 235), 0.75f);

  LinearBuffer buffer(b.data() ? const_cast<uint8_t*>(b.data()) : nullptr, static_cast<int>(b.size()), 64, true);
  // Starts as a named avatar, so its type as well as the edited fields must be overwritten for the
  // comparison to hold.
  AvatarDescClass back(AVATAR_TYPE_NAMED, nullptr);
  ASSERT_TRUE(back.Read(buffer));
  EXPECT_TRUE(Same(back, desc));
  EXPECT_STREQ(back.avatar_last_name, "Orr");
}

TEST_F(AvatarDescTest, ReadEndsUnterminatedNamesAndStopsAtAShortBuffer) {
  AvatarDescClass desc;
  std::vector<uint8_t> b = Bytes_Of(desc);
  std::memset(b.data(), 'A', 40);  // both names without a zero
  {
    LinearBuffer buffer(b.data(), static_cast<int>(b.size()), 64, true);
    AvatarDescClass back;
    ASSERT_TRUE(back.Read(buffer));
    // Read ends the name in its 20th byte, so a name without a zero keeps 19 characters.
    EXPECT_EQ(std::strlen(back.avatar_first_name), 19u);
    EXPECT_EQ(back.Get_Full_Name(), StringClass("AAAAAAAAAAAAAAAAAAA AAAAAAAAAAAAAAAAAAA"));
  }
  {
    // Up to and including two bytes of the race.
    LinearBuffer buffer(b.data(), 47, 64, true);
    AvatarDescClass back;
    // Set apart from their initial 0, so a race written from half its bytes, or a gender touched
    // after the stop, would show.
    back.race = 1;
    back.gender = 1;
    EXPECT_FALSE(back.Read(buffer));
    EXPECT_EQ(back.avatar_version, 2);
    EXPECT_EQ(back.race, 1);
    EXPECT_EQ(back.gender, 1);
  }
}

TEST_F(AvatarDescTest, PlayerDefaultsComeFromTheSectionOfGenderRaceAndProfession) {
  With_Defaults();
  AvatarDescClass desc;  // male_terran_warrior
  EXPECT_EQ(desc.body_type, 2);
  EXPECT_EQ(desc.pants_type, 1);
  EXPECT_EQ(desc.head_type, 3);
  EXPECT_EQ(desc.head_texture_num, 2);
  EXPECT_EQ(desc.tattoo_texture_num, 3);  // from TattooTexture, not TattooTextureNum
  EXPECT_EQ(desc.hair_num, 4);
  EXPECT_EQ(desc.beard_num, 1);
  EXPECT_EQ(desc.ear_num, 2);
  EXPECT_EQ(desc.goggle_num, 1);
  EXPECT_EQ(desc.personality, 5);
  EXPECT_EQ(desc.nlp, 1);
  // One key colours hair and beard alike.
  EXPECT_EQ(desc.hair_color.y, 0.25f);
  EXPECT_EQ(desc.beard_color.x, 0.5f);
  EXPECT_EQ(desc.beard_color.z, 0.125f);
  EXPECT_EQ(desc.skin_color.x, 0.8f);
  EXPECT_EQ(desc.shirt_primary_metal, 1);
  EXPECT_EQ(desc.tattoo_offset.y, 0.75f);
  // Absent keys keep the initial values.
  EXPECT_EQ(desc.pants_primary_color.x, 0.0f);
  EXPECT_EQ(desc.shirt_secondary_metal, -1);

  // The arguments are race, profession and gender, while the section name runs gender, race,
  // profession.
  AvatarDescClass explorer(1, 2, 1);  // female_ossimar_explorer
  EXPECT_EQ(explorer.gender, 1);
  EXPECT_EQ(explorer.hair_num, 2);
  // The section has no BodyType; the value stays at its initial 0 and is not borrowed from another
  // section.
  EXPECT_EQ(explorer.body_type, 0);
}

TEST_F(AvatarDescTest, NarratorAndNamedSections) {
  With_Defaults();
  AvatarDescClass narrator(AVATAR_TYPE_NARRATOR, "Captain Vell");  // the name is ignored
  EXPECT_EQ(narrator.avatar_type, AVATAR_TYPE_NARRATOR);
  EXPECT_EQ(narrator.head_type, 7);
  EXPECT_EQ(narrator.body_type, 1);
  // Whatever its race and gender.
  AvatarDescClass other(AVATAR_TYPE_NARRATOR, nullptr);
  other.race = 2;
  other.gender = 1;
  other.Load_Defaults(AVATAR_TYPE_NARRATOR);
  EXPECT_EQ(other.head_type, 7);

  AvatarDescClass named(AVATAR_TYPE_NAMED, "Captain Vell");
  EXPECT_EQ(named.head_type, 4);
  AvatarDescClass missing(AVATAR_TYPE_NAMED, "Nobody");
  EXPECT_EQ(missing.head_type, 0);
  AvatarDescClass unnamed(AVATAR_TYPE_NAMED, nullptr);
  EXPECT_EQ(unnamed.head_type, 0);
  // Type 7 is neither narrator nor named, so the name is not used to pick a section even though
  // one matches it.
  AvatarDescClass odd(7, "narrator");
  EXPECT_EQ(odd.head_type, 0);
}

TEST_F(AvatarDescTest, OutOfRangeValuesInSectionsAndDescriptionsAreRefused) {
  With_Defaults();
  ReportCapture reports;
  // Each refused value makes one report and leaves the field as it was: gender from the argument,
  // metal at its initial -1. Reading goes on, so HairNum still arrives.
  AvatarDescClass kaldri(2, 0, 0);  // male_kaldri_warrior: Gender=5, metal 9
  EXPECT_EQ(kaldri.gender, 0);
  EXPECT_EQ(kaldri.shirt_primary_metal, -1);
  EXPECT_EQ(kaldri.hair_num, 1);
  EXPECT_EQ(reports.Count(), 2u);

  // No section is named from a race, profession or gender outside the tables.
  const int cases[][3] = {{3, 0, 0}, {-1, 0, 0}, {0, 5, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -1}};
  // A row is race, profession, gender, with one of them outside its table. The reports are cleared
  // per row so that a match belongs to that row's own text.
  for (const auto& c : cases) {
    reports.Clear();
    AvatarDescClass desc(c[0], c[1], c[2]);
    EXPECT_EQ(desc.body_type, 0) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_TRUE(reports.Has("no defaults section for gender " + std::to_string(c[2]) + ", race " +
                            std::to_string(c[0]) + ", profession " + std::to_string(c[1])));
    EXPECT_EQ(desc.Get_Hair_Offset().x, 0.5f);
  }
}

TEST_F(AvatarDescTest, MorphScalesFacialFeaturesAndPalettePositions) {
  {
    // Nothing loaded yet: the getters give their defaults and do not load the file.
    With_Defaults();
    AvatarDescClass desc(AVATAR_TYPE_NAMED, nullptr);
    // Constructing a description can load the file, so it is released again before the getters are
    // called.
    AvatarDescClass::Release_Defaults_INI();
    EXPECT_EQ(desc.Get_Body_Morph_Scale(1).x, 1.0f);
    // Both start away from the expected results, so the getter has to write them.
    bool movable = true;
    int scale = 0;
    desc.tattoo_texture_num = 3;
    desc.Get_Facial_Feature_Info(movable, scale);
    EXPECT_FALSE(movable);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(desc.Get_Hair_Offset().y, 0.5f);
  }
  AvatarDescClass desc;  // loads the file; male_terran
  const Vector3 body = desc.Get_Body_Morph_Scale(1);
  EXPECT_EQ(body.x, 0.9f);
  EXPECT_EQ(body.y, 1.1f);
  EXPECT_EQ(body.z, 0.8f);
  // Index 1 is the one body entry in that section; the other indexes, in range or not, give a
  // scale of 1, which leaves a size unchanged.
  for (int index : {0, 2, 5, -1}) {
    const Vector3 none = desc.Get_Body_Morph_Scale(index);
    EXPECT_EQ(none.x, 1.0f);
    EXPECT_EQ(none.y, 1.0f);
    EXPECT_EQ(none.z, 1.0f);
  }
  const Vector3 head = desc.Get_Head_Morph_Scale(4);  // long_narrow 1.2,0.7,5 as (1, x, y)
  EXPECT_EQ(head.x, 1.0f);
  EXPECT_EQ(head.y, 1.2f);
  EXPECT_EQ(head.z, 0.7f);
  EXPECT_EQ(desc.Get_Head_Morph_Scale(1).y, 1.0f);

  bool movable = false;
  int scale = 0;
  desc.Get_Facial_Feature_Info(movable, scale);  // tattoo 3 from the section
  EXPECT_TRUE(movable);
  EXPECT_EQ(scale, 3);
  desc.tattoo_texture_num = 4;
  // There is no section for tattoo 4; the outputs are reset to false and 1 and do not keep the
  // true and 3 of the previous call.
  desc.Get_Facial_Feature_Info(movable, scale);
  EXPECT_FALSE(movable);
  EXPECT_EQ(scale, 1);

  EXPECT_EQ(desc.Get_Hair_Offset().x, 0.125f);
  EXPECT_EQ(desc.Get_Hair_Offset().y, 0.875f);
  EXPECT_EQ(desc.Get_Eye_Offset().x, 0.5f);
}

TEST_F(AvatarDescTest, SaveDefaultsWritesThePlayerSection) {
  With_Defaults();
  AvatarDescClass desc;
  desc.hair_num = 3;
  desc.pants_secondary_metal = 2;
  desc.body_weight[0] = 0.5f;
  desc.body_weight[2] = 0.5f;
  desc.eye_color = Vector3(0.25f, 0.5f, 1.0f);
  AvatarPaletteOffsets offsets;
  offsets.Hair = Vector2(0.25f, 0.75f);
  ASSERT_TRUE(desc.Save_Defaults(offsets));

  // Read back from disk into a separate INIClass, so the checks see the file and not the copy held
  // by the class.
  INIClass saved;
  ASSERT_TRUE(saved.Load_File("avatardef.ini"));
  const char* section = "male_terran_warrior";
  EXPECT_EQ(saved.Get_Int(section, "HairNum", -1), 3);
  EXPECT_EQ(saved.Get_Int(section, "TattooTextureNum", -1), 3);
  EXPECT_EQ(saved.Get_Int(section, "PantsSecondaryMetal", 0), 2);
  EXPECT_STREQ(saved.Get_Value(section, "EyeColor"), "0.250000,0.500000,1.000000");
  // Get_Hair_Offset gives the second number as it stands in the file, so the flip belongs to
  // saving.
  EXPECT_STREQ(saved.Get_Value(section, "HairOffset"), "0.250000,0.250000,0.000000");  // u, 1 - v, 0
  EXPECT_STREQ(saved.Get_Value(section, "BodyWeight2"), "0.500000");
  EXPECT_STREQ(saved.Get_Value(section, "HeadWeight0"), "1.000000");
  EXPECT_EQ(saved.Find_Entry(section, "Personality") != nullptr, true);  // kept from the file, not written
  // Other sections are kept.
  EXPECT_EQ(saved.Get_Int("narrator", "HeadType", 0), 7);
}

TEST_F(AvatarDescTest, SaveDefaultsWithoutALoadedFileWritesNothing) {
  ReportCapture reports;
  AvatarDescClass desc;
  // Saving works from the loaded file, which is how the other sections survive in the test above.
  // With none loaded it returns false and creates no file.
  EXPECT_FALSE(desc.Save_Defaults(AvatarPaletteOffsets{}));
  EXPECT_FALSE(Folder.Exists("avatardef.ini"));
}

TEST_F(AvatarDescTest, NamesAreFormattedCutAndJoined) {
  EXPECT_EQ(Format_Character_Name("cHARACTER #3"), StringClass("Character #3"));
  // Formatting raises the first letter, lowers the rest and cuts at 16 characters: the 20 letters
  // here come out as A to p.
  EXPECT_EQ(Format_Character_Name("aBCDEFGHIJKLMNOPQRST"), StringClass("Abcdefghijklmnop"));
  EXPECT_EQ(Format_Character_Name(""), StringClass(""));

  ReportCapture reports;
  AvatarDescClass desc;
  // Without formatting the case stays and the limit is the 20-byte field, which holds 19
  // characters and its zero.
  desc.Set_First_Name("ABCDEFGHIJKLMNOPQRSTUVWXY", false);
  EXPECT_STREQ(desc.avatar_first_name, "ABCDEFGHIJKLMNOPQRS");
  desc.Set_First_Name("vELL", true);
  EXPECT_STREQ(desc.avatar_first_name, "Vell");
  EXPECT_EQ(desc.Get_Full_Name(), StringClass("Vell"));  // no trailing blank
  Fixed_Width_Copy(desc.avatar_last_name, AVATAR_NAME_LENGTH, "Orr");
  StringClass full("old text");
  desc.Get_Full_Name(full);
  EXPECT_EQ(full, StringClass("Vell Orr"));
}

TEST_F(AvatarDescTest, UpgradeVersionBringsOldPlayersUpToDate) {
  With_Defaults();
  AvatarDescClass old;
  old.avatar_version = 1;
  old.hair_num = 7;
  old.goggle_num = 6;
  old.ear_num = 3;
  old.head_type = 5;
  old.skin_color = Vector3(0, 0, 0);
  // The section holds HairNum 4, HeadType 3 and GoggleNum 1, so the 5, 0 and 4 below come from the
  // upgrade itself and not from a reload of the defaults. The ear, which the section would set to
  // 2, keeps its 3.
  old.Upgrade_Version();
  EXPECT_EQ(old.hair_num, 5);
  EXPECT_EQ(old.head_texture_num, 2);
  EXPECT_EQ(old.head_type, 0);
  EXPECT_EQ(old.goggle_num, 4);
  EXPECT_EQ(old.ear_num, 3);
  EXPECT_EQ(old.avatar_version, 2);
  EXPECT_EQ(old.skin_color.x, 0.8f);  // from the player's defaults

  AvatarDescClass low;
  low.avatar_version = 1;
  low.hair_num = 1;
  low.Upgrade_Version();
  EXPECT_EQ(low.hair_num, 1);
  // The section's HeadTextureNum is 2, so this 1 is the upgrade's own result for hair 1, where
  // hair 7 gave 2.
  EXPECT_EQ(low.head_texture_num, 1);

  AvatarDescClass current;
  current.hair_num = 7;
  current.head_type = 5;
  current.Upgrade_Version();
  EXPECT_EQ(current.hair_num, 7);
  EXPECT_EQ(current.head_type, 5);

  // The upgrade is for players: an old narrator keeps both its hair and its version 1.
  AvatarDescClass narrator(AVATAR_TYPE_NARRATOR, nullptr);
  narrator.avatar_version = 1;
  narrator.hair_num = 7;
  narrator.Upgrade_Version();
  EXPECT_EQ(narrator.hair_num, 7);
  EXPECT_EQ(narrator.avatar_version, 1);
}

TEST_F(AvatarDescTest, DescribesItsMembersInOrder) {
  ReportCapture reports;
  AvatarDescClass desc;
  KVList list;
  KVEncoderBase encoder(list);
  desc.Describe(encoder);
  // Two names, type and version, four ints from race to mood, 14 chars, nine vectors, four metals
  // and two weight arrays: 2 + 2 + 4 + 14 + 9 + 4 + 2 = 37.
  ASSERT_EQ(list.Count(), 37);
  const struct {
    int Index;
    const char* Key;
    const char* Type;
  } expected[] = {{0, "avatar_first_name", "char *"}, {1, "avatar_last_name", "char *"}, {2, "avatar_type", "int"},
                  {3, "avatar_version", "char"},      {4, "race", "int"},                {7, "mood_type", "int"},
                  {8, "personality", "char"},         {21, "tattoo_texture_num", "char"}, {22, "tattoo_offset", "Vector3"},
                  {30, "pants_secondary_color", "Vector3"}, {31, "shirt_primary_metal", "int"},
                  {34, "pants_secondary_metal", "int"}, {35, "body_weight", "char *"}, {36, "head_weight", "char *"}};
  for (const auto& e : expected) {
    EXPECT_STREQ(list.Get(e.Index)->Get_Key(), e.Key);
    EXPECT_STREQ(list.Get(e.Index)->Type_Name(), e.Type);
  }
  KVPair* version = list.Find("avatar_version");
  // A char takes -128 to 127: 200 is refused and the version stays 2, while the lowest value
  // passes.
  EXPECT_FALSE(version->Set_Value_Text("200"));
  EXPECT_EQ(desc.avatar_version, 2);
  EXPECT_TRUE(version->Set_Value_Text("-128"));
  EXPECT_EQ(desc.avatar_version, -128);
  char text[128];
  EXPECT_STREQ(list.Find("body_weight")->Get_Value_Text(text, sizeof(text)),
               "1.000000,0.000000,0.000000,0.000000,0.000000,");
  EXPECT_TRUE(list.Find("head_weight")->Set_Value_Text("0.5,0.5,"));
  EXPECT_EQ(desc.head_weight[0], 0.5f);
  EXPECT_EQ(desc.head_weight[1], 0.5f);
  // Text that is too long is cut to the field and still counts as set.
  EXPECT_TRUE(list.Find("avatar_first_name")->Set_Value_Text("A first name far too long for it"));
  EXPECT_EQ(std::strlen(desc.avatar_first_name), 19u);
  EXPECT_TRUE(list.Find("hair_color")->Set_Value_Text("0.5,0.25,1"));
  EXPECT_EQ(desc.hair_color.y, 0.25f);
}

// ---- Character info ------------------------------------------------------------------------------

std::vector<uint8_t> Bytes_Of(CharacterInfoClass& info) {
  // The bytes are copied out because the buffer ends with the function. The write is checked with
  // EXPECT, as a fatal ASSERT can only be used in a function returning void.
  LinearBuffer buffer(0, 256);
  EXPECT_TRUE(info.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

TEST(CharacterInfo, DefaultRecordIs133BytesWithZeroNumbers) {
  CharacterInfoClass info;
  EXPECT_EQ(info.Get_Size(), 133);
  const std::vector<uint8_t> b = Bytes_Of(info);
  ASSERT_EQ(b.size(), 133u);
  // 133 is 52 bytes of numbers and 81 of sector name. The loop runs to 53 to take in the zero that
  // ends the empty name; the bytes after it are not checked.
  for (size_t i = 0; i < 53; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(CharacterInfo, NumbersTravelInNetworkOrder) {
  CharacterInfoClass info;
  info.slot = 1;
  info.shard_id = -1;
  info.avatar_id = (int64_t{1} << 32) | 2;
  info.account_id = -2;
  info.exp_trade = 0x01020304;
  Fixed_Width_Copy(info.sector_name, CharacterInfoClass::SECTOR_NAME_LENGTH, "Vela Reach");
  const std::vector<uint8_t> b = Bytes_Of(info);
  ASSERT_EQ(b.size(), 133u);
  EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 8, b.begin() + 12)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  // A 64-bit number goes high half first, but each half has its low byte first: high 1 and low 2
  // give 1 0 0 0 2 0 0 0. The 32-bit numbers go high byte first, as 1 2 3 4 shows below.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 16, b.begin() + 24)), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 24, b.begin() + 32)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 48, b.begin() + 52)), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[52])), "Vela Reach");

  std::vector<uint8_t> copy = b;
  LinearBuffer buffer(copy.data(), static_cast<int>(copy.size()), 64, true);
  CharacterInfoClass back;
  ASSERT_TRUE(back.Read(buffer));
  EXPECT_EQ(back.slot, 1);
  EXPECT_EQ(back.shard_id, -1);
  EXPECT_EQ(back.avatar_id, info.avatar_id);
  EXPECT_EQ(back.account_id, -2);
  EXPECT_EQ(back.exp_trade, 0x01020304);
  EXPECT_STREQ(back.sector_name, "Vela Reach");
}

TEST(CharacterInfo, UnterminatedSectorNameAndShortBuffer) {
  CharacterInfoClass info;
  std::vector<uint8_t> b = Bytes_Of(info);
  std::memset(&b[52], 'S', 81);
  {
    LinearBuffer buffer(b.data(), static_cast<int>(b.size()), 64, true);
    CharacterInfoClass back;
    ASSERT_TRUE(back.Read(buffer));
    EXPECT_EQ(std::strlen(back.sector_name), 80u);
  }
  {
    // 20 bytes end in the middle of avatar_id, which takes 16 to 23; half a number is not stored,
    // and the 5 stands.
    LinearBuffer buffer(b.data(), 20, 64, true);
    CharacterInfoClass back;
    back.avatar_id = 5;
    EXPECT_FALSE(back.Read(buffer));
    EXPECT_EQ(back.avatar_id, 5);
  }
}

TEST(CharacterInfo, DescribesItsTwelveKeys) {
  CharacterInfoClass info;
  KVList list;
  KVEncoderBase encoder(list);
  info.Describe(encoder);
  ASSERT_EQ(list.Count(), 12);
  const char* keys[] = {"slot",        "sector",  "shard_id",    "save_count", "avatar_id",   "account_id",
                        "admin_level", "gm_flag", "sector_name", "exp_combat", "exp_explore", "exp_trade"};
  // quad marks the two 64-bit ids, while the fields named long take 4 bytes on the wire like the
  // ints: 9 * 4 + 2 * 8 = 52 bytes of numbers. The keys also differ from the wire in order, where
  // sector_name comes last.
  const char* types[] = {"int", "int", "int", "int", "quad", "quad", "long", "long", "char *", "int", "int", "int"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_STREQ(list.Get(i)->Get_Key(), keys[i]);
    EXPECT_STREQ(list.Get(i)->Type_Name(), types[i]);
  }
  EXPECT_TRUE(list.Find("avatar_id")->Set_Value_Text("-1"));
  EXPECT_EQ(info.avatar_id, -1);
}

}  // namespace
