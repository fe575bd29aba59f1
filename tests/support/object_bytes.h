#pragma once
// An object's own data (its Save) as bytes, and those bytes read back into an object (its Load),
// through a chunk file in memory.

#include <gtest/gtest.h>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "tests/support/chunk_buffer.h"

inline Bytes Save_Object(PersistentObjectClass& obj) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  EXPECT_TRUE(obj.Save(writer));
  return file.Data;
}

template <class T>
bool Load_Object(T& obj, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  return obj.Load(reader);
}
