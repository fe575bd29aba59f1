#pragma once
// LinearBuffer: the growable byte buffer through which records, character files and messages are
// written and read.
//
// One contiguous block, a count of the bytes in use (Size, from the start of the block) and a single
// read/write position. Writes go to the position and grow the block by whole grow steps; reads take
// bytes from the position and never go past Size. A buffer either owns its block or refers to a block
// that the caller owns (and keeps alive); a borrowed block is replaced by an owned copy on the first
// growth, never written beyond its known length.
//
// Bad arguments are reported (G_ASSERT) and answered with -1 (or the unchanged position for
// Seek_Relative); the buffer is then unchanged. Reading past the end is not an error: Read returns
// fewer bytes than asked, 0 at the end.
//
// 64-bit values that messages declare in network order travel as the high 32-bit word and then the
// low word, each word in little-endian byte order (Host_To_Net_64 / Net_To_Host_64).

#include <cstdint>
#include <memory>

class LinearBuffer {
 public:
  // An owning buffer; capacity 0 gives an empty buffer that allocates on its first write.
  LinearBuffer(int capacity, int grow_step);
  // A buffer over size existing bytes: an owned copy when copy is true, else the caller's block,
  // which writes within its length then change.
  LinearBuffer(void* data, int size, int grow_step, bool copy);
  ~LinearBuffer();

  LinearBuffer(const LinearBuffer&) = delete;
  LinearBuffer& operator=(const LinearBuffer&) = delete;

  // Copies up to len bytes from the position; returns the count (0 at or past the end, -1 for bad
  // arguments).
  int Read(void* buf, int len);
  // The next n bytes (n > 0) at the position, taken: the position moves past them. Null when fewer
  // than n remain; nothing is taken then.
  const uint8_t* Take(int n) {
    if (Position >= Size || Size - Position < n || n <= 0) return nullptr;
    const uint8_t* bytes = Buffer + Position;
    Position += n;
    return bytes;
  }
  // The bytes from the position up to and including the next zero as a new text, or null when no
  // byte remains. Bytes without a terminator are reported and returned whole.
  std::unique_ptr<char[]> Read_String();

  // Copies len bytes to the position, growing first when needed; returns len, 0 for len 0, -1 for bad
  // arguments or when the buffer cannot grow (nothing written then). Bytes between the old size and a
  // position beyond it are zeroed.
  int Write(const void* buf, int len);
  // Writes the text and its terminating zero.
  int Write_String(const char* text);

  int Seek(int pos);
  int Seek_Relative(int delta);
  // Declares n as both size and capacity (the true length of a received block); a position at or
  // beyond n moves to n - 1, never below 0. n is bounded by the bytes the block really holds.
  void Set_Length(int n);
  // Reallocates the block to capacity bytes (0 frees it); returns capacity or -1.
  int Set_Capacity(int capacity);

  int Get_Size() const { return Size; }
  const uint8_t* Get_Buffer() const { return Buffer; }
  uint8_t* Get_Buffer() { return Buffer; }
  int Get_Capacity() const { return Capacity; }
  int Get_Grow_Step() const { return GrowStep; }
  int Get_Position() const { return Position; }
  bool Owns_Buffer() const { return Owns; }
  // Bytes left to read from the position.
  int Get_Remaining() const { return Position < Size ? Size - Position : 0; }

  static uint64_t Host_To_Net_64(uint64_t value);
  static uint64_t Net_To_Host_64(uint64_t value);

 private:
  void Make_Empty();

  uint8_t* Buffer = nullptr;
  int Size = 0;
  int Capacity = 0;
  int GrowStep = 0;
  int Position = 0;
  bool Owns = false;

  std::unique_ptr<uint8_t[]> Block;  // the owned block (Buffer points into it when Owns)
  int BlockLength = 0;               // bytes that Buffer really holds (owned or borrowed)
};
