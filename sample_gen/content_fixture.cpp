// Avatar1.dat: the file a creator run saves for its first slot, written through the project's own
// record writers from the set's avatardef.ini, so tests of the used-slot flows start from a sound
// character without running the creator first.

#include <cstdio>
#include <cstring>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "Tools/Pelloran/character_file.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/shipcust_desc.h"
#include "platform/kernel/byte_order.h"
#include "sample_gen/sample_content.h"

namespace {

// Lends the set's avatardef.ini to the avatar descriptions while the fixture is made.
class DefaultsLoan {
 public:
  explicit DefaultsLoan(const SampleFile& file) {
    AvatarDescClass::Release_Defaults_INI();
    BufferSourceClass source(file.Data.data(), static_cast<int>(file.Data.size()));
    Loaded = AvatarDescClass::Get_Defaults_INI().Load(source);
  }
  ~DefaultsLoan() { AvatarDescClass::Release_Defaults_INI(); }
  DefaultsLoan(const DefaultsLoan&) = delete;
  DefaultsLoan& operator=(const DefaultsLoan&) = delete;

  bool Loaded = false;
};

}  // namespace

void Add_Character_Fixture(SampleSet& set) {
  const SampleFile* defaults = set.Find("avatardef.ini");
  if (defaults == nullptr) return set.Fail("Avatar1.dat needs avatardef.ini, which the set lacks");
  const DefaultsLoan loan(*defaults);
  if (!loan.Loaded) return set.Fail("Avatar1.dat: the set's avatardef.ini does not load");
  // The class-0 character (Terran warrior, male) with its defaults, as the creator saves it.
  AvatarDescClass desc(0, 0, 0);
  desc.Set_First_Name("Character #1", true);
  ShipCustomizationClass ship;
  ship.Set_Race(0);
  ship.Set_Profession(0);
  std::snprintf(ship.ShipName, sizeof ship.ShipName, "%s", "Dawn Runner");
  ship.SelectedDecal = 2;
  CharacterLabelClass label;
  label.Set_Text("A sample character");
  LinearBuffer payload(CHARACTER_PAYLOAD_SIZE, 64);
  if (!desc.Write(payload) || !ship.Write(payload) || !label.Write(payload) || payload.Get_Size() != CHARACTER_PAYLOAD_SIZE) {
    return set.Fail("Avatar1.dat: the records did not come to " + std::to_string(CHARACTER_PAYLOAD_SIZE) + " bytes");
  }
  ByteVector bytes(CHARACTER_FILE_SIZE);
  bytes::Put_LE32(bytes.data(), Character_File_Checksum(payload.Get_Buffer(), CHARACTER_PAYLOAD_SIZE));
  std::memcpy(bytes.data() + 4, payload.Get_Buffer(), CHARACTER_PAYLOAD_SIZE);
  set.Add_Beside(SAMPLE_CHARACTER_FILE, std::move(bytes));
  set.Note(std::string(SAMPLE_CHARACTER_FILE) + ": slot 1, \"Character #1\", Terran warrior, copy it into the character folder");
}
