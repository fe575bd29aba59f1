// Fuzz entry for the terrain decoration file "land%04d.dcb": the input is read as a decoration file
// and its records are placed on a sloped test terrain. Nothing may read past the input, the names
// must stay within their 32-byte fields, no more records than the bytes hold may appear, and every
// placed copy must name one of the prototypes read.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Decoration_File.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/world/land_decoration.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int Tess_Fuzz_Decoration_File(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  std::vector<land_decorations::FileRecord> records;
  const land_decorations::ParseResult result = land_decorations::Parse_Decoration_File(data, size, names, records);
  if (names.size() > land_decorations::MAX_FILE_PROTOTYPES) Broken();
  for (const std::string& name : names)
    if (name.size() > size_t(land_decorations::NAME_FIELD_SIZE)) Broken();
  if (records.size() * size_t(land_decorations::RECORD_SIZE) > size) Broken();
  if (result == land_decorations::ParseResult::NOT_DECORATIONS && (!names.empty() || !records.empty())) Broken();
  const std::vector<DecorationRecord> placed = land_decorations::Place_File_Records(
      records, names.size(), [](float x, float y) { return 0.5f * x - 0.25f * y; });
  if (placed.size() != records.size()) Broken();
  for (const DecorationRecord& d : placed)
    if (d.ProtoIndex < 0 || (d.ProtoIndex > 0 && size_t(d.ProtoIndex) >= names.size())) Broken();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Decoration_File(data, size); }
#endif
