/*
 * Reads zero-ended texts and sized blocks out of a received payload, and measures text held in
 * fixed-size buffers. Both block overloads run one template, which checks the size against the
 * bytes left before it touches storage. The length helpers all end in Text_Length, which looks no
 * further than the smaller of the size and the limit.
 */
#include "app/Packets/pk_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

template <class Byte>
bool Read_Block_Into(RawPacketClass& raw, int32_t size, std::vector<Byte>& block) {
  // Cleared ahead of the checks, so a refused size also drops what the caller's vector held
  // before.
  block.clear();
  if (size < 0) {
    raw.Fail_Read("block of negative size");
    return false;
  }
  if (size > raw.Remaining()) {
    raw.Fail_Read("block larger than the payload");
    // Moves to the end, so later reads find no bytes left to take for fields.
    raw.Payload.Seek(raw.Payload.Get_Size());
    return false;
  }
  block.resize(static_cast<size_t>(size));
  if (size > 0) raw.Read(block.data(), size);
  return true;
}

}  // namespace

bool Read_Text_Field(RawPacketClass& raw, std::string& text) {
  text.clear();
  const int remaining = raw.Remaining();
  if (remaining <= 0) {
    raw.Fail_Read("payload ends before a text");
    return false;
  }
  const uint8_t* start = raw.Payload.Get_Buffer() + raw.Payload.Get_Position();
  // Looked up before Read_String, since the string it hands back does not show whether the zero
  // came from the payload.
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
  return Read_Block_Into(raw, size, block);
}

bool Read_Block_Field(RawPacketClass& raw, int32_t size, std::vector<uint8_t>& block) {
  return Read_Block_Into(raw, size, block);
}

int Block_Text_Length(const std::vector<char>& block, int limit) {
  return Text_Length(block.data(), static_cast<int>(block.size()), limit);
}

int Text_Length(const char* bytes, int size, int limit) {
  // Size 200 with limit 127 gives 127; a negative size or limit gives 0, and memchr is then
  // skipped.
  const int bound = bytes == nullptr ? 0 : std::max(0, std::min(size, limit));
  const void* zero = bound > 0 ? std::memchr(bytes, 0, static_cast<size_t>(bound)) : nullptr;
  return zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : bound;
}

std::string Text_Block_Preview(const char* block, int size) {
  constexpr int PREVIEW_LENGTH = 127;
  return std::string(block != nullptr ? block : "", static_cast<size_t>(Text_Length(block, size, PREVIEW_LENGTH)));
}
