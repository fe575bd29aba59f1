#pragma once
// A file over a byte vector: the chunk writer writes models and animations into one of these, and the
// tests read them back through the chunk reader.

#include "Qflib/wwfile.h"
#include "sample_gen/byte_writer.h"

class MemoryFileClass : public FileClass {
 public:
  MemoryFileClass() = default;
  explicit MemoryFileClass(ByteVector data) : Data(std::move(data)) {}

  const char* Get_Name() const override { return "memory"; }
  bool Is_Available(bool /*forced*/ = false) override { return true; }
  bool Is_Open() const override { return true; }
  bool Open(int /*rights*/ = READ) override { return true; }
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Seek(int offset, int origin = SEEK_FROM_CURRENT) override;
  int Size() override { return static_cast<int>(Data.size()); }

  ByteVector Data;
  int Position = 0;
};
