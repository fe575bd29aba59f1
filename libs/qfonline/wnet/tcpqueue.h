#pragma once
// TCPQueueClass: a byte queue in 1024-byte chunks, behind a TCP socket's input and output.
//
//   Add      appends the bytes: fills the last chunk up to 1024 bytes, then takes the first spare
//            chunk (or a new one) for the rest, chunk after chunk. Returns the length; a null
//            buffer or a negative length is reported and adds nothing (0).
//   Peek     the first chunk's bytes and length; false when the queue is empty.
//   Peek_Front
//            copies up to max bytes from the front, across chunks, without taking them; the count.
//   Remove   takes up to max bytes from the front (copying them when a destination is given) and
//            returns the count. A chunk with bytes left has them moved to its start; an emptied
//            chunk goes to the end of the spare chunks, and spares beyond the number of chunks in
//            use plus 5 are freed from the end.
//   Clear    removes everything and frees all spare chunks.
//
// Main thread, or under the owning socket's lock.

#include <cstdint>
#include <memory>
#include <vector>

class TCPQueueClass {
 public:
  static constexpr int CHUNK_SIZE = 1024;
  static constexpr int SPARE_ALLOWANCE = 5;

  TCPQueueClass() = default;
  TCPQueueClass(const TCPQueueClass&) = delete;
  TCPQueueClass& operator=(const TCPQueueClass&) = delete;

  int Add(const void* buffer, int length);
  bool Peek(const uint8_t** buffer, int* length) const;
  int Peek_Front(void* destination, int max) const;
  int Remove(void* destination, int max);
  void Clear();
  int Get_Length() const { return Length; }

  // The queue's shape, for tests.
  int Get_Chunk_Count() const { return static_cast<int>(Queue.size()); }
  int Get_Chunk_Length(int index) const;
  int Get_Spare_Count() const { return static_cast<int>(Spares.size()); }

 private:
  struct Chunk {
    uint8_t Bytes[CHUNK_SIZE];
    int Used = 0;
  };
  std::unique_ptr<Chunk> Take_Spare();

  std::vector<std::unique_ptr<Chunk>> Queue;
  int Length = 0;
  std::vector<std::unique_ptr<Chunk>> Spares;
};
