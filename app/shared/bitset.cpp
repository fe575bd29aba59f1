/*
 * Holds bits in a byte vector sized once in the constructor, from either a bit count or received
 * bytes. A constructor that gives up leaves NumBits at 0, so Check then refuses each position.
 * Is_Set and Set go through Check before they touch a byte.
 */
#include "app/shared/bitset.h"

#include <cstring>
#include <new>

#include "base/report/debug_report.h"

BitSet::BitSet(int32_t size) {
  if (size <= 0) {
    G_ASSERT(size > 0);
    return;
  }
  try {
    // Rounds up to whole bytes: 9 bits take 9 / 8 + 1 = 2 bytes, 16 bits exactly 2.
    Buffer.assign(static_cast<size_t>(size / 8 + (size % 8 != 0 ? 1 : 0)), 0);
  } catch (const std::bad_alloc&) {
    Buffer.clear();
  }
  G_ASSERT(!Buffer.empty());
  if (!Buffer.empty()) NumBits = size;
}

BitSet::BitSet(const uint8_t* buffer, int32_t buff_size) {
  if (buff_size < 1) {
    FAIL_IF(buff_size < 1);
    buff_size = 1;
  }
  // Keeps buff_size * 8 below within an int32_t.
  if (buff_size > INT32_MAX / 8) {
    G_ASSERT(buff_size <= INT32_MAX / 8);
    return;
  }
  try {
    Buffer.assign(static_cast<size_t>(buff_size), 0);
  } catch (const std::bad_alloc&) {
    Buffer.clear();
  }
  if (Buffer.empty()) {
    G_ASSERT(!Buffer.empty());
    return;
  }
  if (buffer == nullptr)
    G_ASSERT(buffer);
  else
    std::memcpy(Buffer.data(), buffer, static_cast<size_t>(buff_size));
  NumBits = buff_size * 8;
}

bool BitSet::Check(int32_t pos) const {
  const bool inside = !Buffer.empty() && pos >= 0 && pos < NumBits;
  G_ASSERT(inside);
  return inside;
}

bool BitSet::Is_Set(int32_t pos) const {
  if (!Check(pos)) return false;
  // Bit 10 is byte 1, shifted right by 2.
  return (Buffer[static_cast<size_t>(pos / 8)] >> (pos % 8)) & 1u;
}

void BitSet::Set(int32_t pos) {
  if (!Check(pos)) return;
  Buffer[static_cast<size_t>(pos / 8)] |= static_cast<uint8_t>(1u << (pos % 8));
}
