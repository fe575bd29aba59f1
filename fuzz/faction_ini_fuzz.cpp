// Fuzz entry for the faction table's file ("cfaction_t.ini"): the input is read as the INI file, each
// section becomes a faction, and every key read back gives a name and a description (the key itself when
// a value is missing); a key that is not in the table gives the key.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_character. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Faction_Ini.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/character/faction_db.h"

extern "C" int Tess_Fuzz_Faction_Ini(const uint8_t* data, size_t size) {
  FactionDatabase::Clear();
  INIClass ini;
  BufferSourceClass source(data, static_cast<int>(size));
  ini.Load(source);
  FactionDatabase::Read(ini);
  for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
    const char* key = section->Get_Name();
    if (key == nullptr) continue;
    const std::string name = FactionDatabase::Get_Name(key);
    const std::string description = FactionDatabase::Get_Description(key);
    if (ini.Find_Entry(key, "Name") == nullptr && name != key) __builtin_trap();
    (void)description;
  }
  if (FactionDatabase::Get_Name("\x01 no such faction") != "\x01 no such faction") __builtin_trap();
  FactionDatabase::Clear();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Faction_Ini(data, size); }
#endif
