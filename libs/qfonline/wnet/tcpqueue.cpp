/*
 * Keeps a byte stream in a row of heap chunks: Add writes to the back chunk, Remove and both peeks
 * read from the front one, and drained chunks pass through Spares so that later adds can reuse
 * them. Length must equal the sum of Used over Queue, and no queued chunk is empty. The front
 * chunk may be part full while others follow it, since bytes are added only at the back.
 */
#include "libs/qfonline/wnet/tcpqueue.h"

#include <algorithm>
#include <cstring>

#include "base/report/debug_report.h"

std::unique_ptr<TCPQueueClass::Chunk> TCPQueueClass::Take_Spare() {
  if (Spares.empty()) return std::make_unique<Chunk>();
  std::unique_ptr<Chunk> chunk = std::move(Spares.front());
  Spares.erase(Spares.begin());
  chunk->Used = 0;
  return chunk;
}

int TCPQueueClass::Add(const void* buffer, int length) {
  if (Report_If(buffer == nullptr, "!buffer", TESS_SOURCE_NAME, __LINE__)) return 0;
  if (Report_If(length < 0, "length < 0", TESS_SOURCE_NAME, __LINE__)) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  int done = 0;
  // With 1000 bytes in the last chunk, adding 1500 puts 24 there, 1024 in the next and 452 in a
  // third.
  while (done < length) {
    if (Queue.empty() || Queue.back()->Used == CHUNK_SIZE) Queue.push_back(Take_Spare());
    Chunk& last = *Queue.back();
    const int run = std::min(length - done, CHUNK_SIZE - last.Used);
    std::memcpy(last.Bytes + last.Used, bytes + done, static_cast<size_t>(run));
    last.Used += run;
    done += run;
  }
  Length += length;
  return length;
}

// The pointer reaches into the queue itself: it survives an Add, which moves no chunk, but not a
// Remove or Clear.
bool TCPQueueClass::Peek(const uint8_t** buffer, int* length) const {
  if (Report_If(buffer == nullptr, "!buffer", TESS_SOURCE_NAME, __LINE__)) return false;
  if (Report_If(length == nullptr, "!len", TESS_SOURCE_NAME, __LINE__)) return false;
  if (Queue.empty() || Length == 0) {
    *buffer = nullptr;
    *length = 0;
    return false;
  }
  *buffer = Queue.front()->Bytes;
  *length = Queue.front()->Used;
  return true;
}

int TCPQueueClass::Peek_Front(void* destination, int max) const {
  if (destination == nullptr || max <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  int done = 0;
  for (const std::unique_ptr<Chunk>& chunk : Queue) {
    if (done >= max) break;
    const int run = std::min(max - done, chunk->Used);
    std::memcpy(out + done, chunk->Bytes, static_cast<size_t>(run));
    done += run;
  }
  return done;
}

int TCPQueueClass::Remove(void* destination, int max) {
  if (Report_If(max < 0, "maxlen < 0", TESS_SOURCE_NAME, __LINE__)) return 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  int done = 0;
  while (done < max && Length > 0) {
    if (Queue.empty()) {
      // The count says bytes remain but no chunk holds them.
      Report_If(true, "Queue.length()==0", TESS_SOURCE_NAME, __LINE__);
      Length = 0;
      return 0;
    }
    Chunk& first = *Queue.front();
    const int run = std::min(max - done, first.Used);
    if (out != nullptr) std::memcpy(out + done, first.Bytes, static_cast<size_t>(run));
    done += run;
    Length -= run;
    // Holding 1024 and 476 bytes, a Remove of 1100 empties the first chunk, takes 76 from the
    // second and slides its other 400 down, so unread data starts at Bytes[0].
    if (run < first.Used) {
      std::memmove(first.Bytes, first.Bytes + run, static_cast<size_t>(first.Used - run));
      first.Used -= run;
      break;
    }
    first.Used = 0;
    Spares.push_back(std::move(Queue.front()));
    Queue.erase(Queue.begin());
    // Counted after the erase: with two chunks still queued, up to seven spares stay.
    const size_t allowed = Queue.size() + SPARE_ALLOWANCE;
    if (Spares.size() > allowed) Spares.resize(allowed);
  }
  return done;
}

// Unlike draining through Remove, this keeps no spares, so the next Add allocates.
void TCPQueueClass::Clear() {
  Queue.clear();
  Spares.clear();
  Length = 0;
}

int TCPQueueClass::Get_Chunk_Length(int index) const {
  return index >= 0 && index < Get_Chunk_Count() ? Queue[static_cast<size_t>(index)]->Used : 0;
}
