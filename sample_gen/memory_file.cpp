/*
 * Reads, writes and seeks in a byte vector through one shared Position, which these methods keep
 * between 0 and the vector's size.
 */
#include "sample_gen/memory_file.h"

#include <algorithm>
#include <cstring>

int MemoryFileClass::Read(void* buffer, int count) {
  const int n = std::max(0, std::min(count, static_cast<int>(Data.size()) - Position));
  if (n > 0) std::memcpy(buffer, Data.data() + Position, static_cast<size_t>(n));
  Position += n;
  return n;
}

// Overwrites in place and grows only past the end: 8 bytes written at position 4 of 10 leave 12.
int MemoryFileClass::Write(const void* buffer, int count) {
  if (count <= 0 || buffer == nullptr) return 0;
  const size_t end = static_cast<size_t>(Position) + static_cast<size_t>(count);
  if (end > Data.size()) Data.resize(end);
  std::memcpy(Data.data() + Position, buffer, static_cast<size_t>(count));
  Position += count;
  return count;
}

int MemoryFileClass::Seek(int offset, int origin) {
  const long long base = origin == SEEK_FROM_START ? 0 : origin == SEEK_FROM_CURRENT ? Position : static_cast<long long>(Data.size());
  // Seeking outside the data stops at its nearer end.
  Position = static_cast<int>(std::clamp<long long>(base + offset, 0, static_cast<long long>(Data.size())));
  return Position;
}
