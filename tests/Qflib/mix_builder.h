#pragma once
// Builds small "MIX1" archives in memory for tests: the header, the entry bytes, the index sorted
// by the CRC of the upper-cased names, and the name table.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/crc.h"

namespace mixtest {

inline void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline void Set32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

struct Entry {
  std::string name;
  std::string data;
};

// The archive bytes: header, data of each entry in the order given, index, name table.
inline std::vector<unsigned char> Build(const std::vector<Entry>& entries) {
  std::vector<unsigned char> out = {'M', 'I', 'X', '1'};
  Put32(out, 0);
  Put32(out, 0);
  struct Record {
    uint32_t crc, offset, size;
  };
  std::vector<Record> records;
  for (const Entry& e : entries) {
    records.push_back({CRC_String_No_Case(e.name.c_str(), 0), uint32_t(out.size()), uint32_t(e.data.size())});
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.crc < b.crc; });
  Set32(out, 4, uint32_t(out.size()));
  Put32(out, uint32_t(records.size()));
  for (const Record& r : records) {
    Put32(out, r.crc);
    Put32(out, r.offset);
    Put32(out, r.size);
  }
  Set32(out, 8, uint32_t(out.size()));
  Put32(out, uint32_t(entries.size()));
  for (const Entry& e : entries) {
    out.push_back(static_cast<unsigned char>(e.name.size() + 1));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
  }
  return out;
}

inline void Write_File(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace mixtest
