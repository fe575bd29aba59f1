// Fuzz entry for the player's options file "player<n>_options.ini": the first byte picks the player,
// the rest is the file. The options are loaded over their defaults, saved, loaded into a second
// database and saved again: every option must still be there, both saves must succeed, and the
// second file must be the first one byte for byte (what a save writes reads back as it was written).
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_options. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Options_Ini.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Qflib/ffactory.h"
#include "app/kernel/options.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Read_Whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Same_Counts(const OptionsClass& a, const OptionsClass& b) {
  return a.Count_Bool() == b.Count_Bool() && a.Count_Int() == b.Count_Int() && a.Count_Float() == b.Count_Float() &&
         a.Count_Vector3() == b.Count_Vector3() && a.Count_String() == b.Count_String();
}

}  // namespace

extern "C" int Tess_Fuzz_Options_Ini(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int player = in.Byte() % 8;
  FileFactoryClass* previous_read = TheFileFactory;
  FileFactoryClass* previous_write = TheWritingFileFactory;
  fuzz::Use_Scratch_Factory();
  const std::string path = fuzz::Scratch_File(OptionsClass::File_Name(player).c_str());
  FUZZ_CHECK(fuzz::Write_File(path, in.Rest(), in.Rest_Size()));

  OptionsClass defaults;
  defaults.Register_Options(ClientRenderSettings{});
  OptionsClass first;
  first.Load(player, ClientRenderSettings{});
  FUZZ_CHECK(Same_Counts(first, defaults));
  FUZZ_CHECK(first.Save());
  const std::string written = Read_Whole(path);

  OptionsClass second;
  second.Load(player, ClientRenderSettings{});
  FUZZ_CHECK(Same_Counts(second, defaults));
  FUZZ_CHECK(second.Save());
  FUZZ_CHECK(Read_Whole(path) == written);

  std::remove(path.c_str());
  TheFileFactory = previous_read;
  TheWritingFileFactory = previous_write;
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Options_Ini(data, size); }
#endif
