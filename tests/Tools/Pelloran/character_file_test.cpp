/*
 * Checks how the saved character of each of five slots is written to disk, read back, mended and
 * deleted, using real files in a temporary folder. RegistryScope points the registry at a private
 * store, from which Get_Character_Folder derives the folder that the other calls take. Character
 * fills the records with known values, and Golden_Bytes spells out the 564 bytes those values must
 * become, so layout, checksum and loading are all held to one hand-built image. Damage tests
 * change chosen bytes of that image, put the file in a slot and compare the records, the captured
 * reports and the bytes left on disk. The character folder first exists after a call to
 * Get_Character_Folder, so a test makes that call before it places a slot file.
 */
#include "Tools/Pelloran/character_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "Qflib/registry.h"
#include "Tools/Pelloran/program_reports.h"
#include "platform/registry/registry.h"
#include "tests/support/report_capture.h"
#include "tests/support/stranger_user.h"
#include "tests/support/temp_folder.h"

namespace {

// A temporary registry store, restored at the end.
class RegistryScope {
 public:
  // The earlier path is taken in the initialiser list, before the body replaces it; otherwise the
  // destructor would put back the temporary path. The folder must outlive this object, as the
  // store lies inside it.
  explicit RegistryScope(const TempFolder& folder) : Previous(plat::Get_Registry_Store_Path()) {
    Path = folder.File("registry.ini");
    plat::Set_Registry_Store_Path(Path);
  }
  ~RegistryScope() { plat::Set_Registry_Store_Path(Previous); }
  // Opening the stream empties the file first, so each call replaces the whole store. A key left
  // out of the text is therefore gone, which is how a test switches the character files off.
  void Write(const std::string& text) const {
    std::ofstream out(Path, std::ios::binary);
    out << text;
  }
  // The creator key, and "Common AppData" set to the given folder.
  void Enable(const std::string& common_app_data) const {
    // The creator key needs no values: its presence alone turns the character files on, while the
    // second key says where they go.
    Write("[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"
          "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
          "\"Common AppData\"=\"" +
          common_app_data + "\"\n");
  }

 private:
  std::string Previous;
  std::string Path;
};

// Builds bytes field by field from the file layout, independently of the records' own writers.
struct ByteBuilder {
  std::vector<uint8_t> Bytes;
  // Puts the low byte first whatever the machine's own byte order: 194040 is 0x0002F5F8 and
  // becomes F8 F5 02 00.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Byte(uint8_t v) { Bytes.push_back(v); }
  // Fills a field of fixed width: the text, then zeros up to the width. "Nova" in 25 bytes is 4
  // letters and 21 zeros. A text as long as the field or longer would be cut without an ending
  // zero.
  void Text(const char* text, size_t width) {
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i) Bytes.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
  }
  void Vec(float x, float y, float z) {
    F32(x);
    F32(y);
    F32(z);
  }
};

// The character of the golden file.
struct Character {
  AvatarDescClass Desc{AVATAR_TYPE_NAMED, nullptr};
  ShipCustomizationClass Ship;
  CharacterLabelClass Label;
  CharacterInfoClass Info;

  Character() {
    // The description is constructed as a named avatar and then made a player, whose kind is
    // stored as 0.
    Desc.Init(AVATAR_TYPE_PLAYER);
    // Given in lower case on purpose: the golden file holds "Character #1", so the capital is the
    // setter's work.
    Desc.Set_First_Name("character #1", true);
    Desc.race = 1;
    Desc.profession = 2;
    Desc.gender = 1;
    Desc.hair_num = 3;
    Desc.hair_color = Vector3(0.5f, 0.25f, 1.0f);
    Desc.shirt_primary_metal = 2;
    Desc.body_weight[0] = 0.5f;
    Desc.body_weight[3] = 0.5f;
    // Hull and wings are not set here, yet the golden bytes expect 2 for both.
    Ship.Set_Race(1);
    Ship.Set_Profession(2);
    Fixed_Width_Copy(Ship.ShipName, SHIP_NAME_LENGTH, "Nova");
    Ship.SelectedDecal = 3;
    // One matte surface in the second part shows that parts and settings are stored in the right
    // order; it is the single 1 among the golden matte bytes.
    Ship.PartAttributes[1].Settings[0].IsMatte = true;
    Label.Set_Text("The Long Night");
  }
};

// The sizes add up as 4 for the checksum, 239 for the avatar, 193 for the ship and 128 for the
// label, 564 in all. The avatar thus starts at offset 4, the ship at 243 and the label at 436, and
// the damage tests rely on these offsets.
std::vector<uint8_t> Golden_Bytes() {
  ByteBuilder b;
  b.U32(194040);  // 560 * 'C' + 560 * 559 / 2
  // Avatar description.
  b.Text("Character #1", 20);
  b.Text("", 20);
  b.I32(0);   // player
  b.Byte(2);  // version
  b.I32(1);   // race
  b.I32(2);   // profession
  b.I32(1);   // gender
  b.I32(0);   // mood
  // One byte each, at avatar offsets 61 to 74. The 3 is hair_num at offset 66, and body_type is
  // the third byte, at 63.
  const uint8_t numbers[14] = {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint8_t n : numbers) b.Byte(n);
  b.Vec(0, 0, 1);           // tattoo offset
  b.Vec(0.5f, 0.25f, 1.0f);  // hair
  // Seven more vectors fill avatar offsets 99 to 182; eye_color is the second of them, at 111.
  for (int i = 0; i < 7; ++i) b.Vec(0, 0, 0);
  // Four metals from avatar offset 183: the primary shirt metal is 2, and the other three hold -1,
  // which loading accepts as a sound value.
  b.I32(2);
  b.I32(-1);
  b.I32(-1);
  b.I32(-1);
  const float body[5] = {0.5f, 0, 0, 0.5f, 0};
  for (float w : body) b.F32(w);
  const float head[5] = {1, 0, 0, 0, 0};
  for (float w : head) b.F32(w);
  // Ship customisation.
  b.I32(1);  // race
  b.I32(2);  // profession
  b.I32(2);  // hull
  b.I32(2);  // wings
  b.I32(3);  // decal
  b.Text("Nova", 25);
  b.Vec(1, 1, 1);
  // A part is two settings of 17 bytes, each a vector (12), a matte byte (1) and a metal (4). Four
  // parts take 136 bytes, starting at ship offset 57.
  for (int part = 0; part < 4; ++part) {
    b.Vec(0.0f, 0.26f, 0.086f);
    b.Byte(part == 1 ? 1 : 0);
    b.I32(-1);
    b.Vec(0, 0, 0);
    b.Byte(0);
    b.I32(0);
  }
  // Label.
  b.Text("The Long Night", 128);
  return b.Bytes;
}

class CharacterFileTest : public ::testing::Test {
 protected:
  // Registry is built from Folder, which works because Folder is declared first. The data folder
  // is made here, but not the character folder below it: creating that is left to
  // Get_Character_Folder.
  CharacterFileTest() : Registry(Folder) {
    Data = Folder.File("data");
    std::filesystem::create_directories(Data);
    Registry.Enable(Data);
  }
  std::string Character_Folder() const { return Data + "/Quillfen Studios/Zeltrane/Tessival/"; }
  // Slots count from 0 and file names from 1, so slot 3 is Avatar4.dat.
  std::string Slot_File(int slot) const { return Character_Folder() + "Avatar" + std::to_string(slot + 1) + ".dat"; }

  // A file that cannot be opened gives an empty vector, the same as an empty file, so tests that
  // need to know whether a file is there ask the filesystem instead.
  std::vector<uint8_t> Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file was made with the standard library, behind the platform layer's back, so anything
    // that layer remembers about the folder has to be dropped before the next call looks for the
    // file.
    plat::Forget_Folder_Cache();
  }

  // The order of these members matters: they are destroyed in reverse, so the registry path is
  // restored while the folder that holds the store still exists.
  TempFolder Folder;
  RegistryScope Registry;
  std::string Data;
  ReportCapture Reports;
};

TEST_F(CharacterFileTest, FolderFollowsTheRegistry) {
  // Key and value: the folder below "Common AppData", created.
  EXPECT_EQ(std::string(Get_Character_Folder().Peek_Buffer()), Character_Folder());
  EXPECT_TRUE(std::filesystem::is_directory(Character_Folder()));

  // A data folder that does not exist yet (a new account): made with every folder above it.
  const std::string fresh = Folder.File("fresh/home/.local/share");
  Registry.Enable(fresh);
  EXPECT_EQ(std::string(Get_Character_Folder().Peek_Buffer()), fresh + "/Quillfen Studios/Zeltrane/Tessival/");
  EXPECT_TRUE(std::filesystem::is_directory(fresh + "/Quillfen Studios/Zeltrane/Tessival"));
  Registry.Enable(Data);

  // Key and an empty value: beside the program.
  Registry.Write("[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"
                 "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
                 "\"Common AppData\"=\"\"\n");
  // The link names the running test program, and its parent is the folder expected. The slash is
  // added because callers append the file name directly to the folder.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(std::string(Get_Character_Folder().Peek_Buffer()), program);

  // A folder that cannot be made: empty, reported.
  Write(Folder.File("plain-file"), {1});
  // An ordinary file stands where the data folder should be, so no folder can be made below it and
  // the system answers "Not a directory".
  Registry.Enable(Folder.File("plain-file"));
  Reports.Clear();
  EXPECT_TRUE(Get_Character_Folder().Is_Empty());
  EXPECT_TRUE(Reports.Has("(Not a directory)"));

  // No key: switched off.
  Registry.Write("[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
                 "\"Common AppData\"=\"" + Data + "\"\n");
  EXPECT_TRUE(Get_Character_Folder().Is_Empty());
}

// A user without a home (HOME unset, no XDG folders, unknown to the password database) has no character
// folder, and is told why: the files never go to a folder that other users share. The registry is then
// kept in memory, so the creator key exists only when made there.
TEST(CharacterFileFolder, AUserWithoutAHomeHasNoCharacterFolder) {
  TempFolder folder;
  const std::string said_file = folder.File("said");
  // The steps run as another user and answer with a number instead of test macros: 1 is a failure
  // without the key, 2 means the key could not be made, 3 is a failure with the key. The messages
  // on the error stream come back through the file and are shown with the status.
  const int status = Run_As_Stranger(said_file, [] {
    plat::Set_Registry_Store_Path("");
    std::string problem;
    // Without the key: switched off, and the reason names the missing home.
    const std::string off = Character_Files_Off_Reason();
    if (!Get_Character_Folder(&problem).Is_Empty() || off.find("no home folder") == std::string::npos) {
      std::fprintf(stderr, "without the key: the files are off because \"%s\"\n", off.c_str());
      return 1;
    }
    // With the key: no folder, and why.
    plat::RegKey key;
    if (plat::Reg_Create_Key(Character_Files_Key(), key) != plat::REG_RESULT_SUCCESS) return 2;
    plat::Reg_Close_Key(key);
    const StringClass found = Get_Character_Folder(&problem);
    // The two texts have separate duties. Once the key exists the files count as switched on, so
    // the reason for being off must be empty, and the missing folder is explained through the
    // problem text alone.
    if (!found.Is_Empty() || problem.find("no folder of the user's own") == std::string::npos ||
        !Character_Files_Off_Reason().empty()) {
      std::fprintf(stderr, "with the key: the folder is \"%s\", the problem \"%s\"\n", found.Peek_Buffer(),
                   problem.c_str());
      return 3;
    }
    return 0;
  });
  if (status == STRANGER_UNAVAILABLE) GTEST_SKIP() << "the test cannot be a user the password database does not know";
  std::ifstream in(said_file);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << said;
}

TEST_F(CharacterFileTest, WithoutAFolderNothingIsReadWrittenOrDeleted) {
  Character c;
  EXPECT_FALSE(Save_Character_File("", 0, c.Desc, c.Ship, c.Label));
  // A value that is neither 0 (empty slot) nor -1 (loaded slot) shows that a failed load really
  // writes the slot's state.
  c.Info.avatar_id = 77;
  EXPECT_FALSE(Load_Character_File("", 0, c.Info, c.Desc, c.Ship, c.Label));
  EXPECT_EQ(c.Info.avatar_id, 0);  // the slot is empty
  EXPECT_FALSE(Delete_Character_File("", 0));
  EXPECT_FALSE(Delete_Character_File(nullptr, 0));
  EXPECT_TRUE(std::filesystem::is_empty(Data));
}

TEST_F(CharacterFileTest, FileNamesCountSlotsFromOne) {
  EXPECT_EQ(Get_Character_File_Name("f/", 0), StringClass("f/Avatar1.dat"));
  EXPECT_EQ(Get_Character_File_Name("f/", 4), StringClass("f/Avatar5.dat"));
  // Slots run from 0 to 4; a number on either side of that gives an empty name, not a file outside
  // the set.
  EXPECT_TRUE(Get_Character_File_Name("f/", 5).Is_Empty());
  EXPECT_TRUE(Get_Character_File_Name("f/", -1).Is_Empty());
  // A folder far longer than usual must not be cut: "Avatar3.dat" adds exactly 11 characters to
  // the 700.
  const std::string long_folder(700, 'x');
  EXPECT_EQ(Get_Character_File_Name(long_folder.c_str(), 2).Get_Length(), 700 + 11);
}

TEST_F(CharacterFileTest, ChecksumUsesTheFirstByteAndTheLength) {
  // The sum is the first byte times the length, plus 0 + 1 + ... up to the length less one. The
  // 0xEE filler would change the result if any later byte took part.
  std::vector<uint8_t> payload(560, 0xEE);
  payload[0] = 'C';
  EXPECT_EQ(Character_File_Checksum(payload.data(), 560), 194040u);
  payload[0] = 0;
  EXPECT_EQ(Character_File_Checksum(payload.data(), 560), 156520u);
  payload[0] = 255;
  // The first byte counts as unsigned: 255 * 3 + (0 + 1 + 2) is 768. Read as a signed -1 it would
  // give 0.
  EXPECT_EQ(Character_File_Checksum(payload.data(), 3), 255u * 3 + 3);
  EXPECT_EQ(Character_File_Checksum(payload.data(), 0), 0u);
}

TEST_F(CharacterFileTest, SavedFileMatchesTheLayoutByteForByte) {
  Character c;
  const StringClass folder = Get_Character_Folder();
  ASSERT_TRUE(Save_Character_File(folder, 0, c.Desc, c.Ship, c.Label));
  const std::vector<uint8_t> saved = Read(Slot_File(0));
  ASSERT_EQ(saved.size(), 564u);
  EXPECT_EQ(saved, Golden_Bytes());
  // The file kept with the tests is the same character.
  EXPECT_EQ(saved, Read(std::string(TESS_TEST_DATA) + "/character_file/Avatar1.dat"));
  EXPECT_FALSE(std::filesystem::exists(Slot_File(0) + ".tmp"));
}

TEST_F(CharacterFileTest, StoredFileLoadsIntoTheSlot) {
  const StringClass folder = Get_Character_Folder();
  std::filesystem::copy_file(std::string(TESS_TEST_DATA) + "/character_file/Avatar1.dat", Slot_File(3));
  plat::Forget_Folder_Cache();

  AvatarDescClass desc(AVATAR_TYPE_NAMED, nullptr);
  ShipCustomizationClass ship;
  // TechLevel here and the sector below start at values other than 0, so that the checks can tell
  // a reset by the load from a field it never touched.
  ship.TechLevel = 4;
  CharacterLabelClass label;
  CharacterInfoClass info;
  info.sector = 9;
  // Constructing the records may itself report something, so the list is emptied just before the
  // load, which must add nothing.
  Reports.Clear();
  ASSERT_TRUE(Load_Character_File(folder, 3, info, desc, ship, label));
  EXPECT_EQ(info.avatar_id, -1);
  EXPECT_EQ(info.shard_id, -1);
  EXPECT_EQ(info.sector, 0);
  EXPECT_STREQ(desc.avatar_first_name, "Character #1");
  EXPECT_EQ(desc.race, 1);
  EXPECT_EQ(desc.hair_color.y, 0.25f);
  EXPECT_EQ(desc.body_weight[3], 0.5f);
  EXPECT_STREQ(ship.ShipName, "Nova");
  EXPECT_EQ(ship.SelectedDecal, 3);
  EXPECT_TRUE(ship.PartAttributes[1].Settings[0].IsMatte);
  EXPECT_EQ(ship.TechLevel, 0);
  EXPECT_STREQ(label.Get_Text(), "The Long Night");
  EXPECT_EQ(Reports.Count(), 0u);
}

TEST_F(CharacterFileTest, EverySlotSavesAndLoadsItsOwnFile) {
  const StringClass folder = Get_Character_Folder();
  for (int slot = 0; slot < 5; ++slot) {
    Character c;
    // The slot number is stored in the hair, so two slots that shared a file would show up when
    // they are read back. The 99 set before each load cannot pass for a loaded value.
    c.Desc.hair_num = static_cast<int8_t>(slot);
    ASSERT_TRUE(Save_Character_File(folder, slot, c.Desc, c.Ship, c.Label));
  }
  for (int slot = 0; slot < 5; ++slot) {
    Character c;
    c.Desc.hair_num = 99;
    ASSERT_TRUE(Load_Character_File(folder, slot, c.Info, c.Desc, c.Ship, c.Label));
    EXPECT_EQ(c.Desc.hair_num, slot);
  }
  // Saving again replaces the file whole.
  Character c;
  c.Label.Set_Text("Second");
  ASSERT_TRUE(Save_Character_File(folder, 2, c.Desc, c.Ship, c.Label));
  Character back;
  ASSERT_TRUE(Load_Character_File(folder, 2, back.Info, back.Desc, back.Ship, back.Label));
  EXPECT_STREQ(back.Label.Get_Text(), "Second");
}

TEST_F(CharacterFileTest, ShortFilesAreRefusedAndKeptLongOnesLoadTheirFirst564Bytes) {
  const StringClass folder = Get_Character_Folder();
  const std::vector<uint8_t> good = Golden_Bytes();
  // The sizes are an empty file, a checksum without payload and a file one byte short. Each is a
  // true beginning of a good file, so the length is the sole reason to refuse it.
  for (size_t size : {size_t{0}, size_t{4}, size_t{563}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(size));
    Write(Slot_File(1), bytes);
    Reports.Clear();
    Character c;
    c.Info.avatar_id = 5;
    c.Label.Set_Text("untouched");
    EXPECT_FALSE(Load_Character_File(folder, 1, c.Info, c.Desc, c.Ship, c.Label));
    EXPECT_EQ(c.Info.avatar_id, 0);
    EXPECT_STREQ(c.Label.Get_Text(), "untouched");
    EXPECT_TRUE(Reports.Has("has " + std::to_string(size) + " bytes, fewer than 564"));
    // Deleting applies the same check as loading, so a file that may still be worth rescuing stays
    // on disk.
    EXPECT_FALSE(Delete_Character_File(folder, 1));
    EXPECT_EQ(Read(Slot_File(1)), bytes);
  }
  // A longer file holds the character in its first 564 bytes; the tail is never read, and such a file
  // is deleted like any other.
  for (size_t size : {size_t{565}, size_t{2000}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes = good;
    // The checksum still covers 560 bytes. Had the real length been used, a file of 565 bytes
    // would be summed over 561 and fail against the stored 194040.
    bytes.resize(size, 0xA5);
    Write(Slot_File(1), bytes);
    Character c;  // (made first: a description's defaults may report a missing defaults file)
    Reports.Clear();
    ASSERT_TRUE(Load_Character_File(folder, 1, c.Info, c.Desc, c.Ship, c.Label));
    EXPECT_EQ(c.Info.avatar_id, -1);
    EXPECT_STREQ(c.Label.Get_Text(), "The Long Night");
    EXPECT_EQ(Reports.Count(), 0u);
    EXPECT_EQ(Read(Slot_File(1)), bytes) << "loading leaves the file as it is";
    EXPECT_TRUE(Delete_Character_File(folder, 1));
    EXPECT_FALSE(std::filesystem::exists(Slot_File(1)));
  }
}

TEST_F(CharacterFileTest, ChecksumCatchesOnlyTheFirstPayloadByte) {
  const StringClass folder = Get_Character_Folder();
  std::vector<uint8_t> bytes = Golden_Bytes();
  // Offset 4 is the first byte after the checksum. With 'D' (68) the sum becomes 560 * 68 + 156520
  // = 194600, while the file still says 194040.
  bytes[4] = 'D';
  Write(Slot_File(0), bytes);
  Character c;
  EXPECT_FALSE(Load_Character_File(folder, 0, c.Info, c.Desc, c.Ship, c.Label));
  EXPECT_TRUE(Reports.Has("has checksum 194040, expected 194600"));
  EXPECT_EQ(Read(Slot_File(0)), bytes);

  // A later byte (in the label) passes the checksum.
  bytes = Golden_Bytes();
  // Offset 436 is the first letter of the label. The sum does not see it, so the change is loaded
  // as if it were genuine.
  bytes[436] = 'A';
  Write(Slot_File(0), bytes);
  ASSERT_TRUE(Load_Character_File(folder, 0, c.Info, c.Desc, c.Ship, c.Label));
  EXPECT_STREQ(c.Label.Get_Text(), "Ahe Long Night");
}

// A damaged field; the checksum is unchanged by any byte after the first.
struct DamageCase {
  const char* What;
  // Counted from the start of the file, so it includes the 4 checksum bytes.
  size_t Offset;
  std::vector<uint8_t> Bytes;
  bool Loads;
};

// Low byte first, as the file stores its numbers: LE(3) is 3, 0, 0, 0.
std::vector<uint8_t> LE(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST_F(CharacterFileTest, FieldsOutOfRangeAreMendedWithAReport) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Avatar offsets are written as 4 plus the place in the description, ship offsets as 243 plus
  // the place in the ship. For example, 243 + 57 + 17 * 3 + 12 skips to the parts, passes three
  // settings and a colour, and lands on the matte byte of the second setting of the second part.
  // No case touches offset 4, so each file passes the checksum and reaches the range checks.
  const DamageCase cases[] = {
      {"race 3", 4 + 45, LE(3), true},
      {"race -1", 4 + 45, LE(0xFFFFFFFFu), true},
      {"profession 3", 4 + 49, LE(3), true},
      {"gender 2", 4 + 53, LE(2), true},
      {"ship race 7", 243 + 0, LE(7), true},
      {"ship profession -4", 243 + 4, LE(static_cast<uint32_t>(-4)), true},
      {"mood 40", 4 + 57, LE(40), true},
      {"hair_num -5", 4 + 66, {0xFB}, true},
      {"body_type 9", 4 + 63, {9}, true},
      {"hair colour 2.0", 4 + 87, LE(std::bit_cast<uint32_t>(2.0f)), true},
      {"eye colour NaN", 4 + 111, LE(std::bit_cast<uint32_t>(nan)), true},
      {"metal 7", 4 + 187, LE(7), true},
      {"body weight -3", 4 + 199, LE(std::bit_cast<uint32_t>(-3.0f)), true},
      {"hull style 12", 243 + 8, LE(12), true},
      {"ship metal 5", 243 + 57 + 13, LE(5), true},
      {"IsMatte 7", 243 + 57 + 17 * 3 + 12, {7}, true},
      {"first name unended", 4 + 19, {'x'}, true},
      {"last name unended", 4 + 39, {'y'}, true},
      {"label unended", 436 + 127, {'z'}, true},
  };
  const StringClass folder = Get_Character_Folder();
  for (const DamageCase& d : cases) {
    SCOPED_TRACE(d.What);
    std::vector<uint8_t> bytes = Golden_Bytes();
    std::copy(d.Bytes.begin(), d.Bytes.end(), bytes.begin() + static_cast<long>(d.Offset));
    Write(Slot_File(2), bytes);
    Reports.Clear();
    Character c;
    // Differs from the golden race of 1 and from the mended 0, so a race left as it was is told
    // apart from a loaded one.
    c.Desc.race = 2;
    EXPECT_EQ(Load_Character_File(folder, 2, c.Info, c.Desc, c.Ship, c.Label), d.Loads);
    EXPECT_GT(Reports.Count(), 0u);
    EXPECT_EQ(Read(Slot_File(2)), bytes);  // the file itself is never changed by loading
    if (!d.Loads) {
      EXPECT_EQ(c.Desc.race, 2);  // the records stay as they were
      EXPECT_EQ(c.Info.avatar_id, 0);
      continue;
    }
    EXPECT_EQ(c.Info.avatar_id, -1);
    // A race, profession or gender out of its table is the first entry; sound ones are kept.
    EXPECT_EQ(c.Desc.race, d.Offset == 4 + 45 ? 0 : 1);
    EXPECT_EQ(c.Desc.profession, d.Offset == 4 + 49 ? 0 : 2);
    EXPECT_EQ(c.Desc.gender, d.Offset == 4 + 53 ? 0 : 1);
    EXPECT_EQ(c.Ship.Race, d.Offset == 243 + 0 ? 0 : 1);
    EXPECT_EQ(c.Ship.Profession, d.Offset == 243 + 4 ? 0 : 2);
    EXPECT_GE(c.Desc.mood_type, 0);
    EXPECT_LE(c.Desc.mood_type, 3);
    EXPECT_GE(c.Desc.hair_num, 0);
    EXPECT_LE(c.Desc.body_type, 2);
    // A colour part above 1 is brought down to 1, not put back to a default: 2.0 loads as 1.0, and
    // in the other cases the stored 0.5 remains.
    EXPECT_EQ(c.Desc.hair_color.x, d.Offset == 4 + 87 ? 1.0f : 0.5f);
    // NaN compares false with every bound, so a plain clamp could let it through; here it must
    // come out as 0.
    EXPECT_EQ(c.Desc.eye_color.x, 0.0f);
    // For metals -1 is in range, so the lower bound is -1 where other fields have 0.
    EXPECT_GE(c.Desc.shirt_secondary_metal, -1);
    EXPECT_LE(c.Desc.shirt_secondary_metal, 2);
    EXPECT_GE(c.Desc.body_weight[0], 0.0f);
    EXPECT_LE(c.Ship.HullStyle, 2);
    EXPECT_LE(c.Ship.PartAttributes[0].Settings[0].Metal, 2);
    // An unended name is cut by a zero in its last byte, so it can be used as a string without
    // running into the next field.
    EXPECT_EQ(c.Desc.avatar_first_name[AVATAR_NAME_LENGTH - 1], 0);
    EXPECT_EQ(c.Desc.avatar_last_name[AVATAR_NAME_LENGTH - 1], 0);
    EXPECT_EQ(c.Label.Get_Text()[CharacterLabelClass::LABEL_SIZE - 1], 0);
  }

  // The kind of avatar is not checked: it loads as stored, without a report.
  std::vector<uint8_t> bytes = Golden_Bytes();
  const std::vector<uint8_t> named = LE(AVATAR_TYPE_NAMED);
  // The kind lies at avatar offset 40, right after the two names of 20 bytes.
  std::copy(named.begin(), named.end(), bytes.begin() + 4 + 40);
  Write(Slot_File(2), bytes);
  Character c;
  Reports.Clear();
  ASSERT_TRUE(Load_Character_File(folder, 2, c.Info, c.Desc, c.Ship, c.Label));
  EXPECT_EQ(c.Desc.avatar_type, AVATAR_TYPE_NAMED);
  EXPECT_EQ(Reports.Count(), 0u);
}

TEST_F(CharacterFileTest, AllZeroWeightsBecomeTheNormalShape) {
  const StringClass folder = Get_Character_Folder();
  std::vector<uint8_t> bytes = Golden_Bytes();
  // These 20 bytes are the five body weights. Each zero is in range by itself; only all five
  // together leave no shape, so this is a check on the group.
  for (size_t i = 4 + 199; i < 4 + 219; ++i) bytes[i] = 0;
  Write(Slot_File(0), bytes);
  Character c;
  ASSERT_TRUE(Load_Character_File(folder, 0, c.Info, c.Desc, c.Ship, c.Label));
  EXPECT_EQ(c.Desc.body_weight[0], 1.0f);
  EXPECT_EQ(c.Desc.body_weight[3], 0.0f);
  EXPECT_TRUE(Reports.Has("body_weight all zero; the normal shape used"));
}

TEST_F(CharacterFileTest, DeleteRemovesOnlySoundFiles) {
  const StringClass folder = Get_Character_Folder();
  Character c;
  ASSERT_TRUE(Save_Character_File(folder, 0, c.Desc, c.Ship, c.Label));
  EXPECT_TRUE(Delete_Character_File(folder, 0));
  EXPECT_FALSE(std::filesystem::exists(Slot_File(0)));

  // A missing file: nothing happens, and nothing is created.
  EXPECT_FALSE(Delete_Character_File(folder, 1));
  EXPECT_FALSE(std::filesystem::exists(Slot_File(1)));

  // A file that fails the check stays.
  std::vector<uint8_t> bytes = Golden_Bytes();
  // The stored checksum changes from 194040 to 194041 while the payload stays good, so the
  // mismatch is found from the other side too.
  bytes[0] ^= 1;
  Write(Slot_File(4), bytes);
  EXPECT_FALSE(Delete_Character_File(folder, 4));
  EXPECT_EQ(Read(Slot_File(4)), bytes);
}

TEST_F(CharacterFileTest, FailedSavesAreReportedAndKeepTheEarlierFile) {
  Character c;
  // A folder that does not exist.
  const std::string missing = Data + "/no such folder/";
  EXPECT_FALSE(Save_Character_File(missing.c_str(), 0, c.Desc, c.Ship, c.Label));
  EXPECT_TRUE(Reports.Contains("could not be saved: the file cannot be created"));
  // A save does not create its folder; making it belongs to Get_Character_Folder.
  EXPECT_FALSE(std::filesystem::exists(missing));

  // The name is taken by a folder: nothing is written, and nothing is left beside it.
  const StringClass folder = Get_Character_Folder();
  std::filesystem::create_directories(Slot_File(1));
  // With a file inside, the folder in the slot's place cannot be mistaken for an empty one and
  // quietly removed; the content is compared after the failed save.
  Write(Slot_File(1) + "/keep", {1, 2, 3});
  Reports.Clear();
  CharacterFileOutcome outcome;
  EXPECT_FALSE(Save_Character_File(folder, 1, c.Desc, c.Ship, c.Label, &outcome));
  EXPECT_TRUE(Reports.Contains("the file cannot be created"));
  EXPECT_EQ(outcome.Problem, "the file cannot be created (Is a directory)");
  EXPECT_EQ(Read(Slot_File(1) + "/keep"), (std::vector<uint8_t>{1, 2, 3}));
  // The folder itself must be the one entry left, which also proves that no temporary file, hidden
  // or not, remains.
  for (const auto& entry : std::filesystem::directory_iterator(Character_Folder()))
    EXPECT_EQ(entry.path().filename().string(), "Avatar2.dat");

  // An unknown slot.
  Reports.Clear();
  EXPECT_FALSE(Save_Character_File(folder, 5, c.Desc, c.Ship, c.Label));
  EXPECT_TRUE(Reports.Has("slot 5 is not a character slot"));
}

// A damaged file in the slot's place is never written over: it is moved aside, the first time to
// ".damaged", then to ".damaged-2"; a sound file is simply replaced.
TEST_F(CharacterFileTest, ASaveMovesADamagedFileAside) {
  const StringClass folder = Get_Character_Folder();
  Character c;
  std::vector<uint8_t> first = Golden_Bytes();
  // The two rounds use different kinds of damage: a wrong checksum first, then a file cut to 100
  // bytes. Both must count as damaged.
  first[4] = 'D';
  std::vector<uint8_t> second = Golden_Bytes();
  second.resize(100);
  const struct {
    const std::vector<uint8_t>* Damaged;
    const char* KeptAs;
  } rounds[] = {{&first, ".damaged"}, {&second, ".damaged-2"}};
  for (const auto& round : rounds) {
    Write(Slot_File(0), *round.Damaged);
    CharacterFileOutcome outcome;
    ASSERT_TRUE(Save_Character_File(folder, 0, c.Desc, c.Ship, c.Label, &outcome));
    EXPECT_EQ(outcome.KeptAs, Slot_File(0) + round.KeptAs);
    EXPECT_EQ(Read(Slot_File(0) + round.KeptAs), *round.Damaged);
    EXPECT_EQ(Read(Slot_File(0)), Golden_Bytes());
  }
  // The second round must pick a new name and not overwrite the copy kept by the first.
  EXPECT_EQ(Read(Slot_File(0) + ".damaged"), first);
  CharacterFileOutcome outcome;
  // The slot now holds a sound file from the last round, so this save replaces it and has no kept
  // copy to name.
  ASSERT_TRUE(Save_Character_File(folder, 0, c.Desc, c.Ship, c.Label, &outcome));
  EXPECT_EQ(outcome.KeptAs, "");

  // Loading says which slots hold a damaged file, apart from empty ones.
  Write(Slot_File(1), first);
  const struct {
    int Slot;
    bool Damaged;
  } loads[] = {{0, false}, {1, true}, {2, false}};
  for (const auto& l : loads) {
    Character loaded;
    // Starts as the opposite of the expected answer, so the load has to write the flag in both
    // cases, for sound and empty slots as well as for damaged ones.
    bool damaged = !l.Damaged;
    Load_Character_File(folder, l.Slot, loaded.Info, loaded.Desc, loaded.Ship, loaded.Label, &damaged);
    EXPECT_EQ(damaged, l.Damaged) << l.Slot;
  }
}

// What a save that died left behind goes at the next start (or save): temporary files of processes
// that are gone, and the older programs' "AvatarN.dat.tmp". A live process's temporary file stays.
TEST_F(CharacterFileTest, StaleTemporariesAreRemoved) {
  const StringClass folder = Get_Character_Folder();
  const pid_t gone = fork();
  // The child leaves at once by _exit, which skips the exit handlers and stream flushing it
  // inherited from the test program.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Waiting reaps the child. Until then its process number would still be taken and its temporary
  // file would look like a live one.
  waitpid(gone, nullptr, 0);
  const std::string dead = Character_Folder() + ".Avatar3.dat.tmp" + std::to_string(gone) + "-0";
  // The parent of the test program is a process other than this one that is still running, so its
  // unfinished save must be left alone.
  const std::string live = Character_Folder() + ".Avatar3.dat.tmp" + std::to_string(getppid()) + "-0";
  const std::string legacy = Slot_File(4) + ".tmp";
  for (const std::string& file : {dead, live, legacy}) Write(file, {1, 2, 3});
  Reports.Clear();
  EXPECT_EQ(Remove_Stale_Character_Temporaries(folder), 2);
  // The report says the count in its message, apart from the line number that ends its heading.
  ASSERT_EQ(Reports.Count(), 1u);
  const std::string line = Readable_Report(ReportCapture::Texts()[0].c_str());
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(character_file\.cpp \d+: Removed 2 unfinished save\(s\) from )"))) << line;
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_FALSE(std::filesystem::exists(legacy));
  EXPECT_TRUE(std::filesystem::exists(live));
  // A second pass finds nothing more to remove, although the live process's file is still there.
  EXPECT_EQ(Remove_Stale_Character_Temporaries(folder), 0);
}

TEST(CharacterLabel, TextIsCutTo127CharactersAndAlwaysEnded) {
  CharacterLabelClass label;
  EXPECT_STREQ(label.Get_Text(), "");
  EXPECT_EQ(label.Get_Size(), 128);
  const std::string long_text(200, 'L');
  label.Set_Text(long_text.c_str());
  EXPECT_EQ(std::string(label.Get_Text()), long_text.substr(0, 127));

  LinearBuffer buffer(0, 256);
  ASSERT_TRUE(label.Write(buffer));
  ASSERT_EQ(buffer.Get_Size(), 128);
  // The last letter is at 126 and the ending zero at 127: a label always fills its 128 bytes,
  // whatever the text's length.
  EXPECT_EQ(buffer.Get_Buffer()[126], 'L');
  EXPECT_EQ(buffer.Get_Buffer()[127], 0);

  // A label without any zero: reading must put one in the last byte, which leaves 127 letters of
  // the 128.
  std::vector<uint8_t> raw(128, 'R');
  LinearBuffer in(raw.data(), 128, 64, true);
  CharacterLabelClass back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_EQ(std::strlen(back.Get_Text()), 127u);

  // With 100 bytes the buffer cannot fill a label, so the read fails and must not leave a
  // half-replaced text.
  LinearBuffer short_buffer(raw.data(), 100, 64, true);
  CharacterLabelClass untouched;
  untouched.Set_Text("kept");
  EXPECT_FALSE(untouched.Read(short_buffer));
  EXPECT_STREQ(untouched.Get_Text(), "kept");
}

}  // namespace
