/*
 * Takes texts and sized blocks out of a raw payload and measures them for printing and sizing.
 * Both readers empty their output first and answer false after marking the packet failed. The two
 * helpers after them clamp their results.
 */
#include "app/Packets/pkfields.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

bool Read_Text_Field(RawPacketClass& raw, std::string& text) {
  text.clear();
  const int remaining = raw.Remaining();
  if (remaining <= 0) {
    raw.Fail_Read("payload ends before a text");
    return false;
  }
  const uint8_t* start = raw.Payload.Get_Buffer() + raw.Payload.Get_Position();
  // The search comes before the read, since Read_String moves on from these bytes.
  const bool ended = std::memchr(start, 0, static_cast<size_t>(remaining)) != nullptr;
  std::unique_ptr<char[]> read = raw.Read_String();
  if (read) text = read.get();
  if (!ended) {
    raw.Fail_Read("text without its terminating zero");
    return false;
  }
  return true;
}

bool Read_Block_Field(RawPacketClass& raw, int32_t size, std::vector<char>& block) {
  block.clear();
  if (size < 0) {
    raw.Fail_Read("block of negative size");
    return false;
  }
  if (size > raw.Remaining()) {
    raw.Fail_Read("block larger than the payload");
    // Skips to the end so that later reads find no bytes.
    raw.Payload.Seek(raw.Payload.Get_Size());
    return false;
  }
  block.resize(static_cast<size_t>(size));
  if (size > 0) raw.Read(block.data(), size);
  return true;
}

int Block_Text_Length(const std::vector<char>& block, int limit) {
  // A limit of zero or less gives 0; "ab" with limit 1 gives 1.
  const size_t bound = std::min(block.size(), static_cast<size_t>(limit > 0 ? limit : 0));
  const void* zero = bound > 0 ? std::memchr(block.data(), 0, bound) : nullptr;
  return static_cast<int>(zero ? static_cast<const char*>(zero) - block.data() : static_cast<std::ptrdiff_t>(bound));
}

int32_t Payload_Size_Of(int64_t size) {
  return size > MAX_PACKET_SIZE || size < 0 ? MAX_PACKET_SIZE : static_cast<int32_t>(size);
}
