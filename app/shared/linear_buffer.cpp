#include "app/shared/linear_buffer.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/report/debug_report.h"

namespace {

std::unique_ptr<uint8_t[]> Allocate_Block(int size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

}  // namespace

LinearBuffer::LinearBuffer(int capacity, int grow_step) : GrowStep(grow_step) {
  if (capacity < 0) {
    G_ASSERT(capacity >= 0);
    return;
  }
  if (capacity > 0) {
    Block = Allocate_Block(capacity);
    if (!Block) {
      G_ASSERT(Block);
      Make_Empty();
      return;
    }
    Buffer = Block.get();
    Capacity = capacity;
    BlockLength = capacity;
    Owns = true;
  }
}

LinearBuffer::LinearBuffer(void* data, int size, int grow_step, bool copy) : GrowStep(grow_step) {
  if (!(data != 0 && size > 0)) {
    G_ASSERT(data != 0 && size > 0);
    return;
  }
  if (copy) {
    Block = Allocate_Block(size);
    if (!Block) {
      G_ASSERT(Block);
      Make_Empty();
      return;
    }
    std::memcpy(Block.get(), data, static_cast<size_t>(size));
    Buffer = Block.get();
    Owns = true;
  } else {
    // The caller keeps the bytes alive; the first growth replaces them by an owned copy.
    Buffer = static_cast<uint8_t*>(data);
    Owns = false;
  }
  Size = size;
  Capacity = size;
  BlockLength = size;
  Position = 0;
}

LinearBuffer::~LinearBuffer() = default;

void LinearBuffer::Make_Empty() {
  Block.reset();
  Buffer = nullptr;
  Size = 0;
  Capacity = 0;
  Position = 0;
  BlockLength = 0;
  Owns = false;
}

int LinearBuffer::Read(void* buf, int len) {
  if (!(buf != 0 && len >= 0)) {
    G_ASSERT(buf != 0 && len >= 0);
    return -1;
  }
  if (len == 0 || Position >= Size) return 0;
  const int count = len < Size - Position ? len : Size - Position;
  std::memcpy(buf, Buffer + Position, static_cast<size_t>(count));
  Position += count;
  return count;
}

std::unique_ptr<char[]> LinearBuffer::Read_String() {
  if (Position >= Size) return nullptr;

  const void* zero = std::memchr(Buffer + Position, 0, static_cast<size_t>(Size - Position));
  int terminator;
  if (zero == nullptr) {
    G_ASSERT(false);
    terminator = Size - 1;  // the last byte in use stands for the terminator: every byte is text
  } else {
    terminator = static_cast<int>(static_cast<const uint8_t*>(zero) - Buffer);
  }
  const int size = terminator - Position + 1;
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!text) {
    G_ASSERT(text);
    return nullptr;
  }
  const int read = Read(text.get(), size);
  G_ASSERT(read == size);
  text[read > 0 ? read : 0] = '\0';
  return text;
}

int LinearBuffer::Write(const void* buf, int len) {
  if (!(buf != 0 && len >= 0)) {
    G_ASSERT(buf != 0 && len >= 0);
    return -1;
  }
  if (len == 0) return 0;
  if (len > INT_MAX - Position) {
    G_ASSERT(len <= INT_MAX - Position);
    return -1;
  }
  const int needed = Position + len;
  if (needed > Capacity) {
    // Grow by whole steps; a buffer without a positive step cannot grow and refuses the write.
    if (GrowStep <= 0) {
      G_ASSERT(GrowStep > 0);
      return -1;
    }
    const int64_t steps = (static_cast<int64_t>(needed) - Capacity + GrowStep - 1) / GrowStep;
    const int64_t new_capacity = Capacity + steps * GrowStep;
    if (new_capacity > INT_MAX) {
      G_ASSERT(new_capacity <= INT_MAX);
      return -1;
    }
    if (Set_Capacity(static_cast<int>(new_capacity)) < 0) return -1;
  }
  // Bytes skipped by a seek beyond the data are zeroed, so nothing stale reaches a file or the wire.
  if (Position > Size) std::memset(Buffer + Size, 0, static_cast<size_t>(Position - Size));
  std::memmove(Buffer + Position, buf, static_cast<size_t>(len));
  Position += len;
  if (Position > Size) Size = Position;
  return len;
}

int LinearBuffer::Write_String(const char* text) {
  if (text == nullptr) {
    G_ASSERT(text != 0);
    return -1;
  }
  const size_t length = std::strlen(text) + 1;
  if (length > static_cast<size_t>(INT_MAX)) {
    G_ASSERT(length <= static_cast<size_t>(INT_MAX));
    return -1;
  }
  return Write(text, static_cast<int>(length));
}

int LinearBuffer::Seek(int pos) {
  if (pos < 0) {
    G_ASSERT(pos >= 0);
    return -1;
  }
  Position = pos;
  return Position;
}

int LinearBuffer::Seek_Relative(int delta) {
  const int64_t pos = static_cast<int64_t>(Position) + delta;
  if (pos < 0) {
    G_ASSERT(pos >= 0);
    return Position;
  }
  if (pos > INT_MAX) {
    G_ASSERT(pos <= INT_MAX);
    return Position;
  }
  Position = static_cast<int>(pos);
  return Position;
}

void LinearBuffer::Set_Length(int n) {
  if (n < 0) {
    G_ASSERT(n >= 0);
    n = 0;
  }
  // The block cannot be declared longer than the bytes it really holds.
  if (n > BlockLength) {
    G_ASSERT(n <= BlockLength);
    n = BlockLength;
  }
  Size = n;
  Capacity = n;
  if (Position >= n) Position = n > 0 ? n - 1 : 0;
}

int LinearBuffer::Set_Capacity(int capacity) {
  if (capacity < 0) {
    G_ASSERT(capacity >= 0);
    return -1;
  }
  std::unique_ptr<uint8_t[]> block;
  if (capacity > 0) {
    block = Allocate_Block(capacity);
    if (!block) {
      G_ASSERT(block);
      return -1;
    }
  }
  // Only a cut into the bytes in use moves the position; a position past the data (after a seek)
  // stays where it is when the data still fits, and the next write grows the block to reach it.
  if (capacity < Size) {
    Size = capacity;
    if (Position > capacity) Position = capacity;
  }
  if (block && Buffer != nullptr && Size > 0) std::memcpy(block.get(), Buffer, static_cast<size_t>(Size));

  Block = std::move(block);  // frees the old owned block; a borrowed one stays the caller's
  Buffer = Block.get();
  Capacity = capacity;
  BlockLength = capacity;
  Owns = capacity > 0;
  return capacity;
}

namespace {

bool Host_Is_Big_Endian() {
  const uint32_t probe = 0x12345678u;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  return first == 0x12;
}

uint64_t Exchange_Halves(uint64_t value) {
  if (Host_Is_Big_Endian()) return value;
  return (value << 32) | (value >> 32);
}

}  // namespace

uint64_t LinearBuffer::Host_To_Net_64(uint64_t value) { return Exchange_Halves(value); }

uint64_t LinearBuffer::Net_To_Host_64(uint64_t value) { return Exchange_Halves(value); }
