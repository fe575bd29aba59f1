#pragma once
// A file in memory for the save and load tests of the math library, an object saved to and loaded
// from bytes through it, and a catcher of soft reports.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "Qflib/wwfile.h"
#include "app/dbgmgr/debug_report.h"

class MemoryFileClass : public FileClass {
 public:
  MemoryFileClass() = default;
  explicit MemoryFileClass(std::vector<uint8_t> data) : Data(std::move(data)) {}

  bool Is_Open() const override { return true; }
  int Read(void* buffer, int count) override {
    const int n = std::max(0, std::min(count, static_cast<int>(Data.size()) - Pos));
    if (n > 0) std::memcpy(buffer, Data.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
  }
  int Write(const void* buffer, int count) override {
    if (count <= 0) return 0;
    if (Pos + count > static_cast<int>(Data.size())) Data.resize(static_cast<size_t>(Pos + count));
    std::memcpy(Data.data() + Pos, buffer, static_cast<size_t>(count));
    Pos += count;
    return count;
  }
  int Seek(int offset, int origin) override {
    const int base = origin == SEEK_FROM_START ? 0 : origin == SEEK_FROM_CURRENT ? Pos : static_cast<int>(Data.size());
    Pos = std::clamp(base + offset, 0, static_cast<int>(Data.size()));
    return Pos;
  }
  int Size() override { return static_cast<int>(Data.size()); }

  std::vector<uint8_t> Data;
  int Pos = 0;
};

// An object's own data (its Save) as bytes, and those bytes read back into an object (its Load).
inline std::vector<uint8_t> Save_Object(PersistentObjectClass& obj) {
  MemoryFileClass file;
  ChunkWriterClass writer(&file);
  EXPECT_TRUE(obj.Save(writer));
  return file.Data;
}

template <class T>
bool Load_Object(T& obj, const std::vector<uint8_t>& data) {
  MemoryFileClass file(data);
  ChunkReaderClass reader(&file);
  return obj.Load(reader);
}

// Collects the soft reports made while it lives.
class ReportCatcherClass {
 public:
  ReportCatcherClass() {
    Reports().clear();
    Previous = Set_Debug_Report_Callback(&Catch);
  }
  ~ReportCatcherClass() { Set_Debug_Report_Callback(Previous); }
  ReportCatcherClass(const ReportCatcherClass&) = delete;
  ReportCatcherClass& operator=(const ReportCatcherClass&) = delete;

  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  static bool Any_Contains(const char* text) {
    for (const std::string& r : Reports()) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static int Catch(int, const char* text) {
    Reports().push_back(text);
    return 0;
  }
  DebugReportCallback Previous;
};

// Little-endian byte builders for hand-made chunk data.
inline void Put_Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put_Le_Float(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put_Le32(out, v);
}
// A chunk header and payload; holds_chunks sets bit 31 of the size word.
inline std::vector<uint8_t> Make_Chunk(uint32_t id, const std::vector<uint8_t>& payload, bool holds_chunks = false) {
  std::vector<uint8_t> out;
  Put_Le32(out, id);
  Put_Le32(out, static_cast<uint32_t>(payload.size()) | (holds_chunks ? 0x80000000u : 0u));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
inline std::vector<uint8_t> Make_Micro_Chunk(uint8_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out{id, static_cast<uint8_t>(payload.size())};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
