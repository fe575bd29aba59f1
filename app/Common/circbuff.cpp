/*
 * Keeps bytes in arrival order in a fixed block, with a read and a write position that follow each
 * other round it. The positions are equal both when the ring is empty and when it is full, so
 * BytesUsed tells the two apart and must change with them.
 */
#include "app/Common/circbuff.h"

#include <cstring>

#include "base/report/debug_report.h"

CircularBufferClass::CircularBufferClass(int size, uint8_t* block)
    : Buffer(block), BufferSize(size > 0 ? size : 0) {
  if (Buffer == nullptr) {
    // A size of 0 or less still allocates one byte, so Buffer is not null while the capacity stays
    // 0.
    Owned = std::make_unique<uint8_t[]>(static_cast<size_t>(BufferSize > 0 ? BufferSize : 1));
    Buffer = Owned.get();
  }
  ReadPos = Buffer;
  WritePos = Buffer;
}

int CircularBufferClass::Read(void* destination, int length) {
  if (length > BytesUsed) length = BytesUsed;
  if (length <= 0 || destination == nullptr) return 0;
  uint8_t* const end = Buffer + BufferSize;
  if (ReadPos == end) ReadPos = Buffer;
  // The bytes readable before the block ends. Equal positions mean a full ring here, because an
  // empty one has already returned.
  const int run = WritePos > ReadPos ? BytesUsed : static_cast<int>(end - ReadPos);
  BytesUsed -= length;
  G_ASSERT(BytesUsed >= 0);
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (run >= length) {
    std::memcpy(out, ReadPos, static_cast<size_t>(length));
    ReadPos += length;
  } else {
    std::memcpy(out, ReadPos, static_cast<size_t>(run));
    std::memcpy(out + run, Buffer, static_cast<size_t>(length - run));
    ReadPos = Buffer + (length - run);
  }
  return length;
}

int CircularBufferClass::Write(const void* source, int length) {
  if (length > Get_Free_Space()) return Get_Free_Space();
  if (length <= 0 || source == nullptr) return length > 0 ? 0 : length;
  uint8_t* const end = Buffer + BufferSize;
  if (WritePos == end) WritePos = Buffer;
  // Equal positions mean an empty ring here, so the whole stretch to the end is free.
  const int run = WritePos < ReadPos ? Get_Free_Space() : static_cast<int>(end - WritePos);
  BytesUsed += length;
  G_ASSERT(BytesUsed <= BufferSize);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  if (run >= length) {
    std::memcpy(WritePos, in, static_cast<size_t>(length));
    WritePos += length;
  } else {
    std::memcpy(WritePos, in, static_cast<size_t>(run));
    std::memcpy(Buffer, in + run, static_cast<size_t>(length - run));
    WritePos = Buffer + (length - run);
  }
  return length;
}

bool CircularBufferClass::Put_Back(int count) {
  if (count < 0 || count > BufferSize - BytesUsed) return false;
  if (count == 0) return true;
  const int offset = static_cast<int>(ReadPos - Buffer);
  // In a 16-byte ring, putting 8 back at offset 3 gives 3 - 8 + 16 = 11. The bytes there are still
  // those read only if no Write came in between.
  ReadPos = offset - count <= 0 ? ReadPos - count + BufferSize : ReadPos - count;
  BytesUsed += count;
  return true;
}
