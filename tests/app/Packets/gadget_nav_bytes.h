#pragma once
// Byte helpers for the tests of the gadget, message-line, editor, server and navigation messages:
// payloads written field by field, and a message read from bytes and built again.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "packet_bytes.h"

namespace gnbytes {

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Put_BE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Put_Float(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

// The int64 net form: the high word, then the low word, each little-endian.
inline void Put_Net64(std::vector<uint8_t>& b, int64_t v) {
  Put32(b, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  Put32(b, static_cast<uint32_t>(v));
}

// The text's bytes and its zero.
inline void Put_Text(std::vector<uint8_t>& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

inline void Put_Bytes(std::vector<uint8_t>& b, const std::string& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); }

inline std::vector<uint8_t> Payload_Of(const std::vector<uint8_t>& wire) {
  return wire.size() < PACKET_HEADER_SIZE ? std::vector<uint8_t>{}
                                          : std::vector<uint8_t>(wire.begin() + PACKET_HEADER_SIZE, wire.end());
}

// The message the factory makes of the bytes (any class), or null.
inline std::unique_ptr<PacketClass> Read_Any(const std::vector<uint8_t>& bytes) {
  return Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
}

// The bytes the message read from these bytes builds again (empty when it was not read or built).
inline std::vector<uint8_t> Rebuilt(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<PacketClass> packet = Read_Any(bytes);
  return packet ? Wire_Bytes(*packet) : std::vector<uint8_t>{};
}

inline std::string Describe_Of(PacketClass& packet, int size = 512) {
  std::vector<char> text(static_cast<size_t>(size), '\x7F');
  packet.Describe(text.data(), size);
  return std::string(text.data());
}

}  // namespace gnbytes
