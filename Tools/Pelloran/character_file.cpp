#include "Tools/Pelloran/character_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/rawfile.h"
#include "Qflib/registry.h"
#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"

namespace {

constexpr const char* REPORT_HEADING = "Character Files";
constexpr const char* CREATOR_KEY = "SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival";
constexpr const char* const FolderSteps[] = {"Quillfen Studios", "Zeltrane", "Tessival"};

// A disk file that remembers whether any operation failed (the base class only calls its error hook).
class CheckedDiskFile : public DiskFileClass {
 public:
  explicit CheckedDiskFile(const char* name) : DiskFileClass(name) {}
  void Error(int error, bool, const char*) override {
    Failed = true;
    LastError = error;
  }
  bool Failed = false;
  int LastError = 0;
};

bool Read_Whole_File(const char* name, std::vector<uint8_t>& bytes, bool& opened) {
  CheckedDiskFile file(name);
  opened = file.Open(FileClass::READ);
  if (!opened) return false;
  const int size = file.Size();
  if (size < CHARACTER_FILE_SIZE) {
    file.Close();
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s has %d bytes, fewer than %d", name, size,
                CHARACTER_FILE_SIZE);
    return false;
  }
  // The character is the file's first 564 bytes; anything after them is not read.
  bytes.assign(CHARACTER_FILE_SIZE, 0);
  const int got = file.Read(bytes.data(), CHARACTER_FILE_SIZE);
  file.Close();
  if (got != CHARACTER_FILE_SIZE) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s could not be read whole (%d of %d bytes)", name,
                got, CHARACTER_FILE_SIZE);
    return false;
  }
  return true;
}

bool Checksum_Matches(const std::vector<uint8_t>& bytes, const char* name) {
  const uint32_t stored = bytes::Get_LE32(bytes.data());
  const uint32_t computed = Character_File_Checksum(bytes.data() + 4, CHARACTER_PAYLOAD_SIZE);
  if (stored == computed) return true;
  Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s has checksum %u, expected %u", name, stored,
              computed);
  return false;
}

// ---- Range checks --------------------------------------------------------------------------------

class RangeChecker {
 public:
  explicit RangeChecker(const char* source) : Source(source ? source : "") {}

  template <class T>
  void Clamp(T& value, T low, T high, const char* field) {
    if (value >= low && value <= high) return;
    const T mended = value < low ? low : high;
    Report(field, static_cast<double>(value), static_cast<double>(mended));
    value = mended;
  }
  // A value outside low..high becomes replacement (a stand-in rather than the nearest end).
  template <class T>
  void Replace(T& value, T low, T high, T replacement, const char* field) {
    if (value >= low && value <= high) return;
    Report(field, static_cast<double>(value), static_cast<double>(replacement));
    value = replacement;
  }
  void Unit(float& value, const char* field) {
    if (std::isnan(value)) {
      Report(field, 0.0, 0.0);
      value = 0.0f;
      return;
    }
    Clamp(value, 0.0f, 1.0f, field);
  }
  void Colour(Vector3& colour, const char* field) {
    Unit(colour.x, field);
    Unit(colour.y, field);
    Unit(colour.z, field);
  }
  // A fixed-width text whose last byte is not zero gets a zero there.
  void Ended(char* text, int size, const char* field) {
    if (text[size - 1] == 0) return;
    ++Changes;
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: %s has no terminating zero; its last byte %d set to 0",
                Source, field, static_cast<unsigned char>(text[size - 1]));
    text[size - 1] = 0;
  }
  bool Mended() const { return Changes != 0; }
  void Count_Change() { ++Changes; }

 private:
  void Report(const char* field, double was, double now) {
    ++Changes;
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: %s %g is out of range; %g used", Source, field,
                was, now);
  }
  const char* Source;
  int Changes = 0;
};

}  // namespace

// ---- Label ---------------------------------------------------------------------------------------

void CharacterLabelClass::Set_Text(const char* text) { Fixed_Width_Copy(Text, LABEL_SIZE, text); }

bool CharacterLabelClass::Write(LinearBuffer& buffer) { return RecordWire::Put_Bytes(buffer, Text, LABEL_SIZE); }

bool CharacterLabelClass::Read(LinearBuffer& buffer) {
  char bytes[LABEL_SIZE];
  if (!RecordWire::Get_Bytes(buffer, bytes, LABEL_SIZE)) return false;
  std::memcpy(Text, bytes, LABEL_SIZE);
  Text[LABEL_SIZE - 1] = 0;
  return true;
}

// ---- Names ---------------------------------------------------------------------------------------

uint32_t Character_File_Checksum(const uint8_t* payload, int length) {
  if (payload == nullptr || length <= 0) return 0;
  // The sum of (b0 + i) for i = 0 .. length - 1, modulo 2^32.
  const uint64_t l = static_cast<uint64_t>(length);
  return static_cast<uint32_t>(l * payload[0] + l * (l - 1) / 2);
}

StringClass Get_Character_Folder(std::string* problem) {
  if (problem != nullptr) problem->clear();
  RegistryClass creator(CREATOR_KEY);
  if (!creator.Is_Open()) return StringClass();

  RegistryClass shell(plat::SHELL_FOLDERS_KEY);
  StringClass common;
  shell.Get_String(common, plat::COMMON_APP_DATA_VALUE, "");
  if (common.Is_Empty()) {
    // An empty value in the store puts the files beside the program. No value at all is a user without
    // a home, and so without a data folder of its own: no folder, never one that other users share.
    plat::RegKey key;
    plat::RegValue value;
    const bool given = plat::Reg_Open_Key(plat::SHELL_FOLDERS_KEY, plat::RegAccess::READ, key) == plat::REG_RESULT_SUCCESS &&
                       plat::Reg_Query_Value(key, plat::COMMON_APP_DATA_VALUE, value) == plat::REG_RESULT_SUCCESS;
    plat::Reg_Close_Key(key);
    if (given) return StringClass(plat::Program_Folder().c_str());
    const std::string why = "there is no folder of the user's own for them (HOME is not set and the password "
                            "database gives no home)";
    static bool said = false;
    if (!said) {
      said = true;
      Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "the character files are not kept: %s", why.c_str());
    }
    if (problem != nullptr) *problem = why;
    return StringClass();
  }

  std::string folder = common.Peek_Buffer();
  for (const char* step : FolderSteps) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    folder += step;
  }
  // With every folder above it: on a new account even the user's data folder may not exist yet.
  if (!plat::Create_Folders(folder)) {
    const std::string why = std::string("the folder ") + folder + " cannot be made (" + std::strerror(errno) + ")";
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s", why.c_str());
    if (problem != nullptr) *problem = why;
    return StringClass();
  }
  folder += '/';
  return StringClass(folder.c_str());
}

const char* Character_Files_Key() { return CREATOR_KEY; }

std::string Character_Files_Off_Reason() {
  plat::RegKey key;
  const LONG result = plat::Reg_Open_Key(CREATOR_KEY, plat::RegAccess::READ, key);
  plat::Reg_Close_Key(key);
  const std::string store = plat::Get_Registry_Store_Path();
  if (result == plat::REG_RESULT_SUCCESS) return "";
  if (store.empty())
    return std::string("there is no home folder (HOME is not set and the password database gives none) to keep "
                       "the registry in, so the registry key \"") + CREATOR_KEY + "\" is not found";
  if (result == plat::REG_RESULT_NOT_FOUND)
    return std::string("the registry key \"") + CREATOR_KEY + "\" is not in " + store;
  return "the registry store " + store + " cannot be read, so the registry key \"" + CREATOR_KEY +
         "\" is not found";
}

StringClass Get_Character_File_Name(const char* folder, int slot) {
  if (folder == nullptr || slot < 0 || slot >= CHARACTER_FILE_SLOTS) return StringClass();
  // Joined rather than formatted, so that a long folder is never cut.
  StringClass name(folder);
  name += "Avatar";
  name += static_cast<char>('1' + slot);
  name += ".dat";
  return name;
}

// ---- Range checks of records read from outside ---------------------------------------------------

bool Check_Character_Records(AvatarDescClass& desc, ShipCustomizationClass& ship, const char* source) {
  RangeChecker check(source);
  // A race, profession or gender outside its table becomes the first entry, as the creation screens
  // pin it; the kind of avatar is kept as stored.
  check.Replace(desc.race, 0, AVATAR_RACE_COUNT - 1, 0, "race");
  check.Replace(desc.profession, 0, AVATAR_PLAYER_PROFESSION_COUNT - 1, 0, "profession");
  check.Replace(desc.gender, 0, AVATAR_GENDER_COUNT - 1, 0, "gender");
  check.Replace(ship.Race, 0, SHIP_RACE_COUNT - 1, 0, "ship Race");
  check.Replace(ship.Profession, 0, SHIP_PROFESSION_COUNT - 1, 0, "ship Profession");

  // Moods 0..3; shirt and pants styles 0..2; part, texture and weapon numbers are never negative.
  check.Replace(desc.mood_type, 0, 3, 0, "mood_type");
  check.Clamp<int8_t>(desc.body_type, 0, 2, "body_type");
  check.Clamp<int8_t>(desc.pants_type, 0, 2, "pants_type");
  const struct {
    int8_t* Member;
    const char* Name;
  } numbers[] = {{&desc.personality, "personality"},
                 {&desc.nlp, "nlp"},
                 {&desc.head_type, "head_type"},
                 {&desc.hair_num, "hair_num"},
                 {&desc.ear_num, "ear_num"},
                 {&desc.goggle_num, "goggle_num"},
                 {&desc.beard_num, "beard_num"},
                 {&desc.weapon_hip_num, "weapon_hip_num"},
                 {&desc.weapon_unique_num, "weapon_unique_num"},
                 {&desc.weapon_back_num, "weapon_back_num"},
                 {&desc.head_texture_num, "head_texture_num"},
                 {&desc.tattoo_texture_num, "tattoo_texture_num"}};
  for (const auto& n : numbers) check.Clamp<int8_t>(*n.Member, 0, INT8_MAX, n.Name);

  check.Unit(desc.tattoo_offset.x, "tattoo_offset");
  check.Unit(desc.tattoo_offset.y, "tattoo_offset");
  if (!std::isfinite(desc.tattoo_offset.z)) check.Replace(desc.tattoo_offset.z, 1.0f, 1.0f, 1.0f, "tattoo_offset");
  check.Colour(desc.hair_color, "hair_color");
  check.Colour(desc.beard_color, "beard_color");
  check.Colour(desc.eye_color, "eye_color");
  check.Colour(desc.skin_color, "skin_color");
  check.Colour(desc.shirt_primary_color, "shirt_primary_color");
  check.Colour(desc.shirt_secondary_color, "shirt_secondary_color");
  check.Colour(desc.pants_primary_color, "pants_primary_color");
  check.Colour(desc.pants_secondary_color, "pants_secondary_color");
  check.Replace(desc.shirt_primary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "shirt_primary_metal");
  check.Replace(desc.shirt_secondary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE,
                "shirt_secondary_metal");
  check.Replace(desc.pants_primary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "pants_primary_metal");
  check.Replace(desc.pants_secondary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE,
                "pants_secondary_metal");
  for (float* weights : {desc.body_weight, desc.head_weight}) {
    const char* name = weights == desc.body_weight ? "body_weight" : "head_weight";
    float sum = 0.0f;
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) {
      check.Unit(weights[i], name);
      sum += weights[i];
    }
    // The figure divides by the sum of its weights: all zero means the normal shape.
    if (sum <= 0.0f) {
      check.Count_Change();
      Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: %s all zero; the normal shape used",
                  source ? source : "", name);
      weights[0] = 1.0f;
    }
  }
  check.Ended(desc.avatar_first_name, AVATAR_NAME_LENGTH, "avatar_first_name");
  check.Ended(desc.avatar_last_name, AVATAR_NAME_LENGTH, "avatar_last_name");

  check.Clamp(ship.HullStyle, 0, 2, "HullStyle");
  check.Clamp(ship.WingStyle, 0, 2, "WingStyle");
  ship.ShipName[SHIP_NAME_LENGTH - 1] = 0;
  check.Colour(ship.ShipNameColor, "ShipNameColor");
  for (ShipPartAttributesClass& part : ship.PartAttributes) {
    for (ShipPartSettingsClass& setting : part.Settings) {
      check.Colour(setting.Color, "part Color");
      check.Replace<int32_t>(setting.Metal, SHIP_METAL_NONE, SHIP_METAL_COPPER, SHIP_METAL_NONE, "part Metal");
    }
  }
  return !check.Mended();
}

// ---- Load, save, delete --------------------------------------------------------------------------

namespace {

// The slot's file name; empty (with a report for a bad slot) when there is no folder or no such slot.
StringClass Slot_File_Name(const char* folder, int slot) {
  if (folder == nullptr || folder[0] == 0) return StringClass();
  StringClass name = Get_Character_File_Name(folder, slot);
  if (name.Is_Empty()) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "slot %d is not a character slot", slot);
  }
  return name;
}

}  // namespace

namespace {

// Where the ship record keeps its IsMatte bytes: its part settings start at 57, 17 bytes each, and
// IsMatte follows the three colour floats.
constexpr int SHIP_SETTINGS_OFFSET = 57;
constexpr int SHIP_SETTING_SIZE = 17;
constexpr int SHIP_SETTING_MATTE_OFFSET = 12;

// Reading the records brings some bytes into form and keeps no trace of the old value: an IsMatte
// byte other than 0 and 1 reads as 1, and the last bytes of the two names and of the label read as 0.
// They are reported from the payload bytes themselves.
void Report_Read_Changes(const uint8_t* payload, const char* source) {
  for (const auto& [field, end] : {std::pair<const char*, int>{"avatar_first_name", AVATAR_NAME_LENGTH - 1},
                                   {"avatar_last_name", 2 * AVATAR_NAME_LENGTH - 1}}) {
    if (payload[end] != 0) {
      Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__,
                  "%s: %s has no terminating zero; its last byte %u set to 0", source, field,
                  static_cast<unsigned>(payload[end]));
    }
  }
  const uint8_t* ship = payload + AvatarDescClass::WIRE_SIZE;
  for (int k = 0; k < SHIP_PART_COUNT * SHIP_PART_SETTING_COUNT; ++k) {
    const uint8_t matte = ship[SHIP_SETTINGS_OFFSET + SHIP_SETTING_SIZE * k + SHIP_SETTING_MATTE_OFFSET];
    if (matte > 1) {
      Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__,
                  "%s: part %d setting %d IsMatte %u is neither 0 nor 1; 1 used", source, k / SHIP_PART_SETTING_COUNT,
                  k % SHIP_PART_SETTING_COUNT, static_cast<unsigned>(matte));
    }
  }
  const uint8_t label_end = payload[CHARACTER_PAYLOAD_SIZE - 1];
  if (label_end != 0) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__,
                "%s: the label has no terminating zero; its last byte %u set to 0", source,
                static_cast<unsigned>(label_end));
  }
}

}  // namespace

bool Load_Character_File(const char* folder, int slot, CharacterInfoClass& info, AvatarDescClass& desc,
                         ShipCustomizationClass& ship, CharacterLabelClass& label, bool* damaged) {
  info = CharacterInfoClass();
  if (damaged != nullptr) *damaged = false;
  const StringClass name = Slot_File_Name(folder, slot);
  if (name.Is_Empty()) return false;

  std::vector<uint8_t> bytes;
  bool opened = false;
  if (!Read_Whole_File(name, bytes, opened) || !Checksum_Matches(bytes, name)) {
    // A missing file is an empty slot; one that is there and does not load is damaged.
    if (damaged != nullptr) *damaged = opened || plat::File_Exists(name.Peek_Buffer());
    return false;
  }

  // Read into copies, so that a refused file changes nothing.
  AvatarDescClass new_desc = desc;
  ShipCustomizationClass new_ship = ship;
  CharacterLabelClass new_label = label;
  LinearBuffer buffer(bytes.data() + 4, CHARACTER_PAYLOAD_SIZE, 1024, true);
  buffer.Seek(0);
  if (!new_desc.Read(buffer) || !new_ship.Read(buffer) || !new_label.Read(buffer)) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: the records could not be read", name.Peek_Buffer());
    if (damaged != nullptr) *damaged = true;
    return false;
  }
  Check_Character_Records(new_desc, new_ship, name);
  Report_Read_Changes(bytes.data() + 4, name);

  new_ship.TechLevel = 0;  // not carried by the file
  desc = new_desc;
  ship = new_ship;
  label = new_label;
  info.avatar_id = -1;  // all ones: the slot is used
  info.shard_id = -1;
  return true;
}

namespace {

// Where a damaged file goes when a save needs its name: "<name>.damaged", or "-2", "-3"... after it
// when that is taken. Empty when none is free.
std::string Free_Damaged_Name(const std::string& name) {
  for (int n = 1; n < 100; ++n) {
    std::string candidate = name + ".damaged";
    if (n != 1) {
      candidate += '-';
      candidate += std::to_string(n);
    }
    if (!plat::File_Exists(candidate) && !plat::Folder_Exists(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

int Remove_Stale_Character_Temporaries(const char* folder) {
  if (folder == nullptr || folder[0] == 0) return 0;
  int removed = 0;
  for (int slot = 0; slot < CHARACTER_FILE_SLOTS; ++slot) {
    const std::string name = Get_Character_File_Name(folder, slot).Peek_Buffer();
    removed += plat::Remove_Stale_Temporaries(name);
    // Earlier versions wrote "AvatarN.dat.tmp" and renamed it: one left over is a save that died.
    if (plat::File_Exists(name + ".tmp") && plat::Delete_File(name + ".tmp")) ++removed;
  }
  if (removed > 0) DEBUG_WARN(REPORT_HEADING, "Removed %d unfinished save(s) from %s", removed, folder);
  return removed;
}

bool Save_Character_File(const char* folder, int slot, AvatarDescClass& desc, ShipCustomizationClass& ship,
                         CharacterLabelClass& label, CharacterFileOutcome* outcome) {
  CharacterFileOutcome ignored;
  CharacterFileOutcome& result = outcome != nullptr ? *outcome : ignored;
  result = CharacterFileOutcome();
  const StringClass name = Slot_File_Name(folder, slot);
  if (name.Is_Empty()) return false;

  LinearBuffer payload(CHARACTER_PAYLOAD_SIZE, 1024);
  if (!desc.Write(payload) || !ship.Write(payload) || !label.Write(payload) ||
      payload.Get_Size() != CHARACTER_PAYLOAD_SIZE) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: the records could not be assembled",
                name.Peek_Buffer());
    result.Problem = "its records could not be assembled";
    return false;
  }
  std::vector<uint8_t> bytes(CHARACTER_FILE_SIZE);
  const uint32_t checksum = Character_File_Checksum(payload.Get_Buffer(), CHARACTER_PAYLOAD_SIZE);
  bytes::Put_LE32(bytes.data(), checksum);
  std::memcpy(bytes.data() + 4, payload.Get_Buffer(), CHARACTER_PAYLOAD_SIZE);

  const auto fail = [&](const std::string& what) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s could not be saved: %s", name.Peek_Buffer(),
                what.c_str());
    result.Problem = what;
    return false;
  };
  Remove_Stale_Character_Temporaries(folder);

  // A file in the way that is not a sound character is kept: moved aside, never written over.
  if (plat::File_Exists(name.Peek_Buffer())) {
    std::vector<uint8_t> old;
    bool opened = false;
    if (!Read_Whole_File(name, old, opened) || !Checksum_Matches(old, name)) {
      const std::string kept = Free_Damaged_Name(name.Peek_Buffer());
      if (kept.empty() || !plat::Rename_File(name.Peek_Buffer(), kept))
        return fail("the damaged file in its place cannot be moved aside");
      result.KeptAs = kept;
      DEBUG_WARN(REPORT_HEADING, "%s was damaged; kept as %s", name.Peek_Buffer(), kept.c_str());
    }
  }
  {
    // The file layer writes a temporary file and renames it over the name only when it was written
    // whole, so the earlier file stays until then.
    CheckedDiskFile file(name);
    if (!file.Open(FileClass::WRITE)) {
      const int error = file.LastError != 0 ? file.LastError : errno;
      return fail(std::string("the file cannot be created (") + std::strerror(error) + ")");
    }
    const int written = file.Write(bytes.data(), CHARACTER_FILE_SIZE);
    const int write_error = errno;
    file.Close();
    if (written != CHARACTER_FILE_SIZE || file.Failed)
      return fail(std::string("writing failed (") + std::strerror(file.LastError != 0 ? file.LastError : write_error) + ")");
  }
  std::vector<uint8_t> check;
  bool opened = false;
  if (!Read_Whole_File(name, check, opened) || check != bytes) return fail("the written file reads back wrong");
  return true;
}

bool Delete_Character_File(const char* folder, int slot, CharacterFileOutcome* outcome) {
  if (outcome != nullptr) *outcome = CharacterFileOutcome();
  const StringClass name = Slot_File_Name(folder, slot);
  if (name.Is_Empty()) return false;
  // Opened for reading only: opening for reading and writing would create a missing file.
  std::vector<uint8_t> bytes;
  bool opened = false;
  if (!Read_Whole_File(name, bytes, opened)) {
    // A file that is there but cannot even be read cannot be checked: it stays, and so must its slot.
    if (!opened && outcome != nullptr && plat::File_Exists(name.Peek_Buffer()))
      outcome->Problem = std::string("it cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (!Checksum_Matches(bytes, name)) return false;  // a damaged file stays on disk
  CheckedDiskFile file(name);
  if (!file.Delete()) {
    const int error = file.LastError != 0 ? file.LastError : errno;
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s could not be deleted (%s)", name.Peek_Buffer(),
                std::strerror(error));
    if (outcome != nullptr) outcome->Problem = std::strerror(error);
    return false;
  }
  return true;
}
