#pragma once
// Model files for the asset tests, written with the project's chunk writer, and a reading factory
// over files in memory that notes every name asked for.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/ffactory.h"
#include "engine/core/keyframe.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"

namespace assettest {

// A file in memory that the factory hands out; available when it has bytes.
class MemFile : public MemoryFile {
 public:
  explicit MemFile(Bytes data, bool available) : MemoryFile(std::move(data)), Available(available) {}
  bool Is_Available(bool = false) override { return Available; }
  bool Open(int = READ) override {
    Pos = 0;
    return Available;
  }
  bool Available;
};

class MemFactory : public FileFactoryClass {
 public:
  MemFactory() : Previous(TheFileFactory) { TheFileFactory = this; }
  ~MemFactory() override { TheFileFactory = Previous; }
  FileClass* Get_File(const char* name) override {
    Asked.push_back(name);
    auto it = Files.find(name);
    return new MemFile(it == Files.end() ? Bytes{} : it->second, it != Files.end());
  }
  void Return_File(FileClass* file) override { delete file; }

  std::map<std::string, Bytes> Files;
  std::vector<std::string> Asked;
  FileFactoryClass* Previous;
};

inline void Put_Name(uint8_t* field, int size, const char* name) {
  std::memset(field, 0, size_t(size));
  std::memcpy(field, name, std::min(size_t(size), std::strlen(name)));
}

inline void Put_Vector(uint8_t* p, float x, float y, float z) {
  bytes::Put_LE_Float(p, x), bytes::Put_LE_Float(p + 4, y), bytes::Put_LE_Float(p + 8, z);
}

// Chunks appended one after another to one file.
class Q3DWriter {
 public:
  Q3DWriter() : Writer(&File) {}
  void Raw_Chunk(uint32_t id, const uint8_t* data, uint32_t size) {
    Writer.Begin_Chunk(id);
    Writer.Write(data, size);
    Writer.End_Chunk();
  }
  void Null(const char* name) {
    uint8_t r[48] = {};
    Put_Name(r + 16, 32, name);
    Raw_Chunk(0x750, r, 48);
  }
  // attributes: bit 0 oriented, bits 4..10 collision types.
  void Box(const char* name, uint32_t attributes, const uint8_t rgb[3], Vector3 center, Vector3 extent) {
    uint8_t r[68] = {};
    bytes::Put_LE32(r + 4, attributes);
    Put_Name(r + 8, 32, name);
    r[40] = rgb[0], r[41] = rgb[1], r[42] = rgb[2];
    Put_Vector(r + 44, center.x, center.y, center.z);
    Put_Vector(r + 56, extent.x, extent.y, extent.z);
    Raw_Chunk(0x740, r, 68);
  }
  template <class T>
  void Channel(uint32_t sub_id, const KeyframeChannelClass<T>& channel) {
    Writer.Begin_Chunk(sub_id);
    channel.Save(Writer);
    Writer.End_Chunk();
  }
  ChunkWriterClass& W() { return Writer; }
  Bytes Data() const { return File.Data; }

  MemoryFile File;
  ChunkWriterClass Writer;
};

}  // namespace assettest
