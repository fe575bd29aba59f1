// Fuzz entry for "ephemeral.ini", the message line's flavour lines: the input is read as the file,
// its definitions are taken up to the first missing section number, and each picks its style.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_hud. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Ephemeral_Ini.

#include <cstddef>
#include <cstdint>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/hud/ui_line_display.h"

extern "C" int Tess_Fuzz_Ephemeral_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  INIClass ini;
  BufferSourceClass source(data, static_cast<int>(size));
  ini.Load(source);
  RandomClass random(static_cast<uint32_t>(size));
  int count = 0;
  for (int i = 0; i <= ini.Section_Count(); ++i) {
    EphemeralDefClass def;
    if (!def.Load(ini, i)) break;
    ++count;
    // At most five styles, one running total each, and a pick is one of them or none.
    if (def.Fonts.size() > EphemeralDefClass::MAX_FONTS || def.Fonts.size() != def.Thresholds.size()) __builtin_trap();
    for (int k = 0; k < 4; ++k) {
      const std::string picked = def.Pick_Font(random);
      bool known = picked.empty();
      for (const std::string& font : def.Fonts) known = known || font == picked;
      if (!known) __builtin_trap();
    }
  }
  if (count > ini.Section_Count()) __builtin_trap();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Ephemeral_Ini(data, size); }
#endif
