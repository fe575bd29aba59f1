#pragma once
// Writes "MIX1" archives, the layout the project's archive reader (Qflib/mixfile.h) reads:
//   header      "MIX1", offset of the index, offset of the name table
//   data        the entries' bytes one after another, from offset 12 (no entry starts at 0)
//   index       count, then {CRC_String_No_Case(name), offset, size} sorted by unsigned CRC
//   name table  count, then per name a length byte (the zero counted) and the zero-ended name
// Entries are laid out in index order. Two names whose no-case CRCs are equal cannot both be found
// by the reader, so Add refuses the second one (the same name in another letter case included).

#include <cstdint>
#include <string>
#include <vector>

#include "sample_gen/byte_writer.h"

class MixWriterClass {
 public:
  static constexpr size_t MAX_NAME_LENGTH = 254;  // the length byte counts the terminating zero

  // False, with the reason in `error`, for an empty or too long name, a name holding a zero byte, an
  // entry too large for 32-bit offsets, or a name whose no-case CRC another entry already has.
  bool Add(const std::string& name, ByteVector data, std::string* error = nullptr);

  int Count() const { return static_cast<int>(Entries.size()); }
  // The whole archive. Empty (with the reason) when it would not fit in 32-bit offsets.
  ByteVector Build(std::string* error = nullptr) const;

 private:
  struct Entry {
    uint32_t CRC;
    std::string Name;
    ByteVector Data;
  };
  std::vector<Entry> Entries;
};
