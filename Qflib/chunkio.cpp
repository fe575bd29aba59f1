/*
 * Writes and reads nested chunks, each an 8-byte head of type and size followed by its payload,
 * plus small micro-chunks with a 2-byte head inside them. The writer puts down a head with size 0,
 * counts bytes as they pass, and goes back to fill in the size when the chunk ends, which also
 * adds the finished chunk to its parent. The reader keeps the open heads on a stack together with
 * the bytes consumed of each, and refuses anything reaching past the enclosing chunk or the file.
 * In both, chunks must be closed in the reverse order of opening, and a micro-chunk must be closed
 * before another chunk or micro-chunk is opened.
 */
#include "Qflib/chunkio.h"

#include <cstring>

#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

constexpr uint32_t CHUNK_SIZE_MASK = 0x7FFFFFFFu;
// Shares the size field: 0x80000010 means 16 bytes of payload that contain further chunks. Sizes
// therefore have to be masked before any arithmetic.
constexpr uint32_t CHUNK_HOLDS_CHUNKS = 0x80000000u;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer

ChunkWriterClass::ChunkWriterClass(FileClass* file)
    : File(file), StackIndex(0), PositionStack{}, HeaderStack{}, InMicroChunk(false), MicroChunkPosition(0), MCHeader{} {}

bool ChunkWriterClass::Write_Header_At_Current(const ChunkHeader& header) {
  unsigned char bytes[8];
  bytes::Put_LE32(bytes, header.ChunkType);
  bytes::Put_LE32(bytes + 4, header.ChunkSize);
  return File->Write(bytes, 8) == 8;
}

bool ChunkWriterClass::Begin_Chunk(uint32_t id) {
  if (File == nullptr) return false;
  if (StackIndex >= MAX_CHUNK_DEPTH) {
    DEBUG_WARN("chunk", "chunk 0x%X refused: more than %d nested chunks", id, MAX_CHUNK_DEPTH);
    return false;
  }
  if (InMicroChunk) {
    DEBUG_WARN("chunk", "chunk 0x%X refused: a micro-chunk is open", id);
    return false;
  }
  if (StackIndex > 0) HeaderStack[StackIndex - 1].ChunkSize |= CHUNK_HOLDS_CHUNKS;
  // Remembers where the head starts so that End_Chunk can return and overwrite it; the file has to
  // be seekable.
  PositionStack[StackIndex] = File->Tell();
  HeaderStack[StackIndex] = ChunkHeader{id, 0};
  // Pushed before the head is written, so when that write fails the chunk is on the stack although
  // false is returned.
  ++StackIndex;
  return Write_Header_At_Current(HeaderStack[StackIndex - 1]);
}

bool ChunkWriterClass::Try_Begin_Chunk(uint32_t id) {
  const int depth = StackIndex;
  if (Begin_Chunk(id)) return true;
  // The depth tells a refusal, which pushed nothing, from a failed head write, which left an entry
  // to be taken off again.
  if (StackIndex > depth) End_Chunk();
  return false;
}

bool ChunkWriterClass::End_Chunk() {
  if (File == nullptr || StackIndex <= 0) {
    DEBUG_WARN("chunk", "End_Chunk without an open chunk");
    return false;
  }
  if (InMicroChunk) {
    DEBUG_WARN("chunk", "chunk 0x%X ended inside a micro-chunk; the micro-chunk is ended first",
               HeaderStack[StackIndex - 1].ChunkType);
    End_Micro_Chunk();
  }
  // Taken after a pending micro-chunk has been ended, as this is the end of the data to which the
  // file must return.
  const int offset = File->Tell();
  // The chunk leaves the stack before its head is rewritten, so it counts as closed even when
  // false is returned.
  --StackIndex;
  const ChunkHeader header = HeaderStack[StackIndex];
  File->Seek(PositionStack[StackIndex], FileClass::SEEK_FROM_START);
  if (!Write_Header_At_Current(header)) return false;
  if (StackIndex > 0) {
    ChunkHeader& outer = HeaderStack[StackIndex - 1];
    // The parent grows by the child's payload and its head: a child of 10 bytes adds 18. The sum
    // is made in 64 bits because two sizes near the maximum would wrap in 32 and pass the check.
    const uint64_t grown = uint64_t(outer.ChunkSize & CHUNK_SIZE_MASK) + (header.ChunkSize & CHUNK_SIZE_MASK) + 8;
    if (grown > CHUNK_SIZE_MASK) {
      DEBUG_WARN("chunk", "chunk 0x%X would exceed the largest chunk size", outer.ChunkType);
      File->Seek(offset, FileClass::SEEK_FROM_START);
      return false;
    }
    outer.ChunkSize = (outer.ChunkSize & CHUNK_HOLDS_CHUNKS) | uint32_t(grown);
  }
  File->Seek(offset, FileClass::SEEK_FROM_START);
  return true;
}

bool ChunkWriterClass::Begin_Micro_Chunk(uint8_t id) {
  if (File == nullptr || StackIndex <= 0 || InMicroChunk) {
    DEBUG_WARN("chunk", "micro-chunk %u refused: %s", id,
               InMicroChunk ? "micro-chunks do not nest" : "no chunk is open");
    return false;
  }
  ChunkHeader& top = HeaderStack[StackIndex - 1];
  if ((top.ChunkSize & CHUNK_SIZE_MASK) + 2u > CHUNK_SIZE_MASK) return false;
  MCHeader = MicroChunkHeader{id, 0};
  MicroChunkPosition = File->Tell();
  const unsigned char bytes[2] = {id, 0};
  if (File->Write(bytes, 2) != 2) return false;
  // The micro-chunk's head is payload to the enclosing chunk, so a micro-chunk of 5 bytes adds 7
  // to it in all.
  top.ChunkSize += 2;
  InMicroChunk = true;
  return true;
}

bool ChunkWriterClass::End_Micro_Chunk() {
  if (File == nullptr || !InMicroChunk) return false;
  const int offset = File->Tell();
  File->Seek(MicroChunkPosition, FileClass::SEEK_FROM_START);
  // Both head bytes are written again, now with the final size. The enclosing chunk needs no
  // adjustment, because Write counted the data as it came.
  const unsigned char bytes[2] = {MCHeader.ChunkType, MCHeader.ChunkSize};
  if (File->Write(bytes, 2) != 2) return false;
  File->Seek(offset, FileClass::SEEK_FROM_START);
  InMicroChunk = false;
  return true;
}

// Takes all of the data or reports 0, and nothing is counted unless the file took everything. A
// count of 0 also returns 0, so for empty data that result is not a failure.
uint32_t ChunkWriterClass::Write(const void* data, uint32_t count) {
  if (File == nullptr || StackIndex <= 0) {
    DEBUG_WARN("chunk", "write of %u bytes outside any chunk refused", count);
    return 0;
  }
  ChunkHeader& top = HeaderStack[StackIndex - 1];
  if (InMicroChunk && uint32_t(MCHeader.ChunkSize) + count > MAX_MICRO_CHUNK_SIZE) {
    DEBUG_WARN("chunk", "micro-chunk %u refused %u more bytes: at most %u fit", MCHeader.ChunkType, count,
               MAX_MICRO_CHUNK_SIZE);
    return 0;
  }
  // The limit on count itself also keeps the casts to int below from turning negative.
  if (uint64_t(top.ChunkSize & CHUNK_SIZE_MASK) + count > CHUNK_SIZE_MASK || count > 0x7FFFFFFFu) {
    DEBUG_WARN("chunk", "chunk 0x%X would exceed the largest chunk size", top.ChunkType);
    return 0;
  }
  if (count == 0) return 0;
  if (File->Write(data, static_cast<int>(count)) != static_cast<int>(count)) return 0;
  top.ChunkSize += count;
  // These bytes were already added to the enclosing chunk; they count in both sizes.
  if (InMicroChunk) MCHeader.ChunkSize = static_cast<uint8_t>(MCHeader.ChunkSize + count);
  return count;
}

// ---------------------------------------------------------------------------------------------
// Reader

ChunkReaderClass::ChunkReaderClass(FileClass* file)
    : File(file), StackIndex(0), PositionStack{}, HeaderStack{}, InMicroChunk(false), MicroChunkPosition(0), MCHeader{} {}

// In the reader PositionStack holds the payload bytes consumed so far, not file positions as in
// the writer. While a child is open its parent's figure stands still and is caught up by
// Close_Chunk.
uint32_t ChunkReaderClass::Remaining() const {
  if (StackIndex <= 0) return 0;
  return (HeaderStack[StackIndex - 1].ChunkSize & CHUNK_SIZE_MASK) - PositionStack[StackIndex - 1];
}

void ChunkReaderClass::Step_Back(uint32_t count) {
  if (count > 0) File->Seek(-static_cast<int>(count), FileClass::SEEK_FROM_CURRENT);
}

bool ChunkReaderClass::Open_Chunk() {
  if (File == nullptr) return false;
  // The ordinary end of a loop over sub-chunks, so it gives no warning.
  if (StackIndex > 0 && Remaining() == 0) return false;  // the whole payload is consumed
  if (InMicroChunk) {
    DEBUG_WARN("chunk", "Open_Chunk inside a micro-chunk refused");
    return false;
  }
  if (StackIndex >= MAX_CHUNK_DEPTH) {
    DEBUG_WARN("chunk", "chunk refused: more than %d nested chunks", MAX_CHUNK_DEPTH);
    return false;
  }
  if (StackIndex > 0 && Remaining() < 8) {
    DEBUG_WARN("chunk", "chunk 0x%X: %u bytes left are too few for a chunk header",
               HeaderStack[StackIndex - 1].ChunkType, Remaining());
    return false;
  }
  unsigned char bytes[8];
  const int got = File->Read(bytes, 8);
  if (got != 8) {
    if (got > 0) {
      Step_Back(uint32_t(got));
      DEBUG_WARN("chunk", "chunk header cut short at the end of the file");
    }
    return false;
  }
  const ChunkHeader header{bytes::Get_LE32(bytes), bytes::Get_LE32(bytes + 4)};
  const uint32_t size = header.ChunkSize & CHUNK_SIZE_MASK;
  // The payload must lie inside the enclosing chunk, or inside the file at the top level.
  uint64_t room;
  if (StackIndex > 0) {
    // The child's head comes out of the parent's payload too: with 30 bytes left, the child may
    // hold at most 22.
    room = Remaining() - 8u;
  } else {
    const int64_t left = int64_t(File->Size()) - File->Tell();
    room = left > 0 ? uint64_t(left) : 0;
  }
  if (size > room) {
    DEBUG_WARN("chunk", "chunk 0x%X of %u bytes reaches past the end of its %s (%llu bytes left)", header.ChunkType,
               size, StackIndex > 0 ? "enclosing chunk" : "file", static_cast<unsigned long long>(room));
    // Puts the file back in front of the head, so that its position still agrees with the parent's
    // unchanged count.
    Step_Back(8);
    return false;
  }
  HeaderStack[StackIndex] = header;
  PositionStack[StackIndex] = 0;
  ++StackIndex;
  return true;
}

bool ChunkReaderClass::Close_Chunk() {
  if (File == nullptr || StackIndex <= 0) return false;
  // Has to come before Remaining is taken, because skipping the rest of the micro-chunk advances
  // this chunk's count.
  if (InMicroChunk) Close_Micro_Chunk();
  const uint32_t rest = Remaining();
  bool ok = true;
  if (rest > 0) {
    const int before = File->Tell();
    const int after = File->Seek(static_cast<int>(rest), FileClass::SEEK_FROM_CURRENT);
    if (int64_t(after) - before != int64_t(rest)) {
      DEBUG_WARN("chunk", "chunk 0x%X: the file ends before the chunk", HeaderStack[StackIndex - 1].ChunkType);
      ok = false;
    }
  }
  --StackIndex;
  if (StackIndex > 0) {
    // The popped slot still holds the closed chunk's head. The parent advances by the full size
    // plus 8, however little of the child was read.
    PositionStack[StackIndex - 1] += (HeaderStack[StackIndex].ChunkSize & CHUNK_SIZE_MASK) + 8u;
  }
  return ok;
}

uint32_t ChunkReaderClass::Cur_Chunk_ID() const { return StackIndex > 0 ? HeaderStack[StackIndex - 1].ChunkType : 0; }

uint32_t ChunkReaderClass::Cur_Chunk_Length() const {
  return StackIndex > 0 ? HeaderStack[StackIndex - 1].ChunkSize & CHUNK_SIZE_MASK : 0;
}

bool ChunkReaderClass::Open_Micro_Chunk() {
  if (File == nullptr || StackIndex <= 0) return false;
  if (InMicroChunk) {
    DEBUG_WARN("chunk", "micro-chunks do not nest");
    return false;
  }
  unsigned char bytes[2];
  // Going through Read counts the two head bytes as consumed in the chunk. At the end of the
  // payload it returns 0, which ends a loop over micro-chunks.
  if (Read(bytes, 2) != 2) return false;
  if (bytes[1] > Remaining()) {
    DEBUG_WARN("chunk", "micro-chunk %u of %u bytes reaches past the end of chunk 0x%X", bytes[0], bytes[1],
               HeaderStack[StackIndex - 1].ChunkType);
    // The count and the file position are taken back together; changing only one would misplace
    // every later read in this chunk.
    PositionStack[StackIndex - 1] -= 2;
    Step_Back(2);
    return false;
  }
  MCHeader = MicroChunkHeader{bytes[0], bytes[1]};
  MicroChunkPosition = 0;
  InMicroChunk = true;
  return true;
}

bool ChunkReaderClass::Close_Micro_Chunk() {
  if (!InMicroChunk) return false;
  InMicroChunk = false;
  const uint32_t rest = MCHeader.ChunkSize - MicroChunkPosition;
  if (rest > 0) {
    const int before = File->Tell();
    const int after = File->Seek(static_cast<int>(rest), FileClass::SEEK_FROM_CURRENT);
    const int64_t moved = int64_t(after) - before;
    // Advances by the distance really moved, so the count matches the file even when the file ends
    // early.
    if (moved > 0) PositionStack[StackIndex - 1] += uint32_t(moved);
    if (moved != int64_t(rest)) {
      DEBUG_WARN("chunk", "micro-chunk %u: the file ends before the micro-chunk", MCHeader.ChunkType);
      return false;
    }
  }
  return true;
}

uint32_t ChunkReaderClass::Cur_Micro_Chunk_ID() const { return InMicroChunk ? MCHeader.ChunkType : 0; }

uint32_t ChunkReaderClass::Cur_Micro_Chunk_Length() const { return InMicroChunk ? MCHeader.ChunkSize : 0; }

uint32_t ChunkReaderClass::Read(void* buffer, uint32_t count) {
  if (File == nullptr || StackIndex <= 0 || count == 0 || buffer == nullptr) return 0;
  // A request beyond the payload is refused whole rather than shortened: with 3 bytes left, asking
  // for 4 delivers nothing and moves nothing.
  if (count > Remaining()) return 0;
  if (InMicroChunk && uint64_t(MicroChunkPosition) + count > MCHeader.ChunkSize) return 0;
  const int got = File->Read(buffer, static_cast<int>(count));
  if (got != static_cast<int>(count)) {
    // The file gave fewer bytes: put it back where it was so later reads stay aligned.
    if (got > 0) Step_Back(uint32_t(got));
    DEBUG_WARN("chunk", "chunk 0x%X: the file ends before the chunk", HeaderStack[StackIndex - 1].ChunkType);
    return 0;
  }
  PositionStack[StackIndex - 1] += count;
  if (InMicroChunk) MicroChunkPosition += count;
  return count;
}

// Skips forward only, under the same limits as Read, and returns the number of bytes skipped or 0.
uint32_t ChunkReaderClass::Seek(uint32_t count) {
  if (File == nullptr || StackIndex <= 0 || count == 0) return 0;
  if (count > Remaining()) return 0;
  if (InMicroChunk && uint64_t(MicroChunkPosition) + count > MCHeader.ChunkSize) return 0;
  const int before = File->Tell();
  const int after = File->Seek(static_cast<int>(count), FileClass::SEEK_FROM_CURRENT);
  if (int64_t(after) - before != int64_t(count)) {
    // Undoes a skip that fell short, leaving the file where the unchanged counts say it is.
    File->Seek(before, FileClass::SEEK_FROM_START);
    DEBUG_WARN("chunk", "chunk 0x%X: the file ends before the chunk", HeaderStack[StackIndex - 1].ChunkType);
    return 0;
  }
  PositionStack[StackIndex - 1] += count;
  if (InMicroChunk) MicroChunkPosition += count;
  return count;
}
