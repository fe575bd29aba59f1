// Fuzz entry for the raw animation reader: trees and chunks 0x200 of the input load into an asset
// manager, and every animation that loads is evaluated and poses its tree (tests/support/anim_fuzz.h).
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_HAnim_Raw.

#include "tests/support/anim_fuzz.h"

extern "C" int Tess_Fuzz_HAnim_Raw(const uint8_t* data, size_t size) {
  return animfuzz::Run(data, size, {0x200});
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_HAnim_Raw(data, size); }
#endif
