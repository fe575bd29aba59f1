// Fuzz entry for the item effect lists of item messages: the input is read as an effect list; a list
// that reads is written again, must give its packed size, read back and write the same bytes, and
// its texts are formed with the values (the placeholders come from outside data).
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_common. The tests compile this file with
// TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Effect_List.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/shared/effect_description.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

std::vector<uint8_t> Bytes_Of(const ItemEffectDescription& list) {
  LinearBuffer out(0, 64);
  if (!list.Write(out)) Broken();
  if (out.Get_Size() != list.Get_Packed_Size()) Broken();
  return std::vector<uint8_t>(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

}  // namespace

extern "C" int Tess_Fuzz_Effect_List(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> input(data, data + size);
  LinearBuffer in(input.empty() ? nullptr : input.data(), static_cast<int>(input.size()), 16, false);
  ItemEffectDescription list;
  if (!list.Read(in)) return 0;
  std::vector<uint8_t> first = Bytes_Of(list);
  LinearBuffer again(first.data(), static_cast<int>(first.size()), 16, false);
  ItemEffectDescription back;
  if (!back.Read(again)) Broken();
  if (Bytes_Of(back) != first) Broken();
  for (const ItemEffect& effect : list.Effects) {
    (void)effect.Description.Get_Name();
    (void)effect.Description.Get_Description();
  }
  if (!list.Effects.empty()) list.Set_Summaries("1,2^3#^#4^5,6");
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Effect_List(data, size); }
#endif
