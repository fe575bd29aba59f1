#pragma once
// Character files: each of the creator's five slots is kept in a file of its own, from which the full
// game imports the characters later, and CharacterLabelClass, the slot's free text label (the heading
// of its poster), the file's third record.
//
// The folder: empty (character files switched off) unless the registry key
// "SOFTWARE\Quillfen Studios\Zeltrane\Tessival" exists; then "<Common AppData>/Quillfen Studios/
// Zeltrane/Tessival/", created with every folder above it as needed, or the program's own folder when
// "Common AppData" is empty.
// File names: the folder, "Avatar", the slot number counted from 1, ".dat".
//
// File layout, 564 bytes:
//     0   4  checksum, unsigned 32-bit little-endian, over the payload
//     4 239  the avatar description as it writes itself
//   243 193  the ship customisation as it writes itself
//   436 128  the label text, raw
// The checksum of a payload of L bytes whose first byte is b0 is the sum of (b0 + i) for i = 0..L-1,
// modulo 2^32: only the first byte and the length enter it (194040 for a first byte "C"). Files
// already stored and the game that imports them rely on exactly this formula, so it cannot catch
// damage; loading therefore also checks every field of the records against its range.
//
// Loading refuses, with a report and without touching the file, a file shorter than 564 bytes or
// whose checksum is wrong; a longer file is read as its first 564 bytes. Values out of range (race,
// profession or gender outside its table: the first entry; part numbers, colours, metals, morph
// weights, IsMatte bytes other than 0 and 1, names and a label without their terminating zero) are
// brought into range with a report. Saving writes through the file layer's temporary file, which
// takes the name only when written whole, and reads the file back; a failed write is reported and the
// earlier file stays whole. A damaged file is never overwritten: a save moves it aside first.

#include <cstdint>
#include <string>

#include "Qflib/wwstring.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/serializable.h"
#include "app/shared/shipcust_desc.h"

class CharacterLabelClass : public SerializableClass {
 public:
  static constexpr int LABEL_SIZE = 128;

  // Copies at most 127 characters and fills the rest of the label with zero bytes.
  void Set_Text(const char* text);
  const char* Get_Text() const { return Text; }

  bool Write(LinearBuffer& buffer) override;
  // Reads the 128 bytes; the text always ends with a zero.
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return LABEL_SIZE; }

 private:
  char Text[LABEL_SIZE] = {};
};

constexpr int CHARACTER_FILE_SLOTS = 5;
constexpr int CHARACTER_PAYLOAD_SIZE = AvatarDescClass::WIRE_SIZE + ShipCustomizationClass::WIRE_SIZE +
                                       CharacterLabelClass::LABEL_SIZE;  // 560
constexpr int CHARACTER_FILE_SIZE = 4 + CHARACTER_PAYLOAD_SIZE;         // 564

// The checksum word of a payload (0 for an empty one).
uint32_t Character_File_Checksum(const uint8_t* payload, int length);

// The character folder, ending in a separator, or empty when character files are switched off or the
// folder cannot be made (then `problem`, when given, says why).
StringClass Get_Character_Folder(std::string* problem = nullptr);
// The registry key whose presence switches the character files on (an installer creates it).
const char* Character_Files_Key();
// Why the character files are switched off, in words for the user ("the registry key ... is not in
// <store>"); empty while the key is there.
std::string Character_Files_Off_Reason();
// The slot's file name in the folder ("Avatar1.dat" for slot 0); empty for a slot outside 0..4.
StringClass Get_Character_File_Name(const char* folder, int slot);

// What became of a save or a delete, in words for the user.
struct CharacterFileOutcome {
  std::string Problem;  // why the file could not be written or deleted; empty when nothing failed
  std::string KeptAs;   // a damaged file found in the slot's place was kept under this name
};

// Resets the slot's character info; then, when the slot's file is sound, reads the three records,
// marks the info used (avatar_id all ones, shard_id -1) and sets the ship's TechLevel to 0. True when
// a character was loaded; a missing file is no error, a damaged one is reported (and `damaged` set:
// a file is there that does not load). The records are changed only when the whole file was accepted.
bool Load_Character_File(const char* folder, int slot, CharacterInfoClass& info, AvatarDescClass& desc,
                         ShipCustomizationClass& ship, CharacterLabelClass& label, bool* damaged = nullptr);
// Writes the slot's file; true when it is in place. A damaged file in its place is first moved aside
// ("Avatar1.dat.damaged", then "-2", "-3"...), never overwritten; when it cannot be moved nothing is
// written. Failures are reported (an empty folder is not a failure: nothing is written and false is
// returned).
bool Save_Character_File(const char* folder, int slot, AvatarDescClass& desc, ShipCustomizationClass& ship,
                         CharacterLabelClass& label, CharacterFileOutcome* outcome = nullptr);
// Deletes the slot's file when it is a sound character file; a file that fails the check stays.
// True when a file was deleted; a sound file that could not be deleted sets the outcome's problem.
bool Delete_Character_File(const char* folder, int slot, CharacterFileOutcome* outcome = nullptr);
// Removes what saves of the slots' files left in the folder when the program died in the middle of
// one (temporary files of processes that are gone). Returns how many went.
int Remove_Stale_Character_Temporaries(const char* folder);

// Brings the fields of records read from outside into their ranges: a race, profession or gender
// outside its table becomes 0, other values the nearest sound one. Every value that had to be changed
// is reported, naming the source; true when nothing had to be changed.
bool Check_Character_Records(AvatarDescClass& desc, ShipCustomizationClass& ship, const char* source);
