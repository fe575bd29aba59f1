#pragma once
// CircularBufferClass: a fixed ring of bytes in which a stream connection gathers what its transport
// received until a whole message is there. It never grows and never overwrites unread bytes.
//
//   Read      copies up to length bytes out, in order; the count copied (0 from an empty ring).
//   Write     copies all length bytes in and answers length, or writes nothing and answers the free
//             space when they do not fit (callers compare the result with length).
//   Put_Back  makes the last count bytes read readable again: true, or false (nothing changed) when
//             count exceeds the free space.
// A position may stand one past the last byte; the next operation that uses it goes on at the start.
// With a block given, the ring uses it and does not free it; otherwise it allocates its own.
// Main thread (one connection's ring).

#include <cstdint>
#include <memory>

class CircularBufferClass {
 public:
  CircularBufferClass(int size, uint8_t* block);
  ~CircularBufferClass() = default;
  CircularBufferClass(const CircularBufferClass&) = delete;
  CircularBufferClass& operator=(const CircularBufferClass&) = delete;

  int Get_Free_Space() const { return BufferSize - BytesUsed; }
  int Get_Bytes_Used() const { return BytesUsed; }
  int Get_Size() const { return BufferSize; }
  int Read(void* destination, int length);
  int Write(const void* source, int length);
  bool Put_Back(int count);

 private:
  std::unique_ptr<uint8_t[]> Owned;  // the block when the ring made it itself
  uint8_t* Buffer;
  int BufferSize;
  int BytesUsed = 0;
  uint8_t* ReadPos;
  uint8_t* WritePos;
};
