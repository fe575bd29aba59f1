// Chunk files: the reader walked over every chunk and micro-chunk, every read kept inside the chunk
// that is open.

#include <vector>

#include "Qflib/chunkio.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/chunk_buffer.h"

namespace {

// Walks the open chunk: chunks whose payload says it holds chunks are opened in turn, the others are
// read as micro-chunks (odd ids) or as raw bytes in pieces (even ids).
void Walk(ChunkReaderClass& reader, std::vector<uint8_t>& scratch) {
  while (reader.Open_Chunk()) {
    const int depth = reader.Cur_Chunk_Depth();
    const uint32_t length = reader.Cur_Chunk_Length();
    FUZZ_CHECK(depth > 0);
    if ((reader.Cur_Chunk_ID() & 0x80000000u) != 0 || (reader.Cur_Chunk_ID() & 3) == 3) {
      Walk(reader, scratch);
    } else if ((reader.Cur_Chunk_ID() & 1) != 0) {
      while (reader.Open_Micro_Chunk()) {
        const uint32_t micro = reader.Cur_Micro_Chunk_Length();
        FUZZ_CHECK(micro <= 255);
        scratch.resize(micro + 1);
        FUZZ_CHECK(reader.Read(scratch.data(), micro + 1) == 0);  // one byte too many: nothing
        reader.Read(scratch.data(), micro);
        reader.Close_Micro_Chunk();
      }
    } else {
      scratch.resize(length / 2 + 1);
      reader.Read(scratch.data(), length / 2);
      reader.Seek(1);
      reader.Read(scratch.data(), uint32_t(scratch.size()));
    }
    reader.Close_Chunk();
    FUZZ_CHECK(reader.Cur_Chunk_Depth() == depth - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(Bytes(data, data + size));
  ChunkReaderClass reader(&file);
  std::vector<uint8_t> scratch;
  Walk(reader, scratch);
  FUZZ_CHECK(reader.Cur_Chunk_Depth() == 0);
  return 0;
}
