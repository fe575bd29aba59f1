// Fuzz entry for "slash_commands.ini", the help list of the chat commands: the input is read as the
// file and its entries are taken up to the first missing section number.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_options. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Slash_Commands.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/options/ui_slash_commands.h"

extern "C" int Tess_Fuzz_Slash_Commands(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  INIClass ini;
  BufferSourceClass source(data, static_cast<int>(size));
  ini.Load(source);
  const std::vector<SlashCommandEntry> entries = Read_Slash_Commands(ini);
  // Every entry is a section of its number, in order, and no more than the file holds.
  if (entries.size() > static_cast<size_t>(ini.Section_Count())) __builtin_trap();
  for (size_t n = 0; n < entries.size(); ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "SLASH-%03d", static_cast<int>(n));
    if (ini.Find_Section(section) == nullptr) __builtin_trap();
    if (entries[n].Command.empty() || entries[n].Desc.empty()) __builtin_trap();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Slash_Commands(data, size); }
#endif
