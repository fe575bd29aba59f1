#pragma once
// Bytes of messages as they travel, and a predictable stand-in for the operating system's random
// source, for tests of connections and their peers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/packet_base/pk.h"

// The header and the Header.Size - 4 payload bytes of a raw packet.
inline std::vector<uint8_t> Wire_Bytes(const RawPacketClass& raw) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw.Header.Encode(bytes.data());
  bytes.insert(bytes.end(), raw.Payload.Get_Buffer(), raw.Payload.Get_Buffer() + raw.Payload.Get_Size());
  return bytes;
}

// A whole message as it goes on the wire: its header, then its payload (empty when the message
// cannot be built).
inline std::vector<uint8_t> Wire_Bytes(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) return {};
  return Wire_Bytes(*raw);
}

// A check that a received message is this one, byte for byte as it goes on the wire.
inline std::function<bool(PacketClass&)> Same_As(PacketClass&& wanted) {
  const std::vector<uint8_t> bytes = Wire_Bytes(wanted);
  return [bytes](PacketClass& got) { return Wire_Bytes(got) == bytes; };
}

// A message of that type and payload, header included.
inline std::vector<uint8_t> Message_Bytes(int16_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  PacketHeaderStruct header;
  header.Type = type;
  header.Size = static_cast<uint16_t>(payload.size() + PACKET_HEADER_SIZE);
  header.Encode(bytes.data());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// A random source that hands out 1, 2, 3, ... in turn; Counting_Random_Next() = 1 starts it again, so
// the first connection key drawn is 0x0807060504030201.
inline uint8_t& Counting_Random_Next() {
  static uint8_t next = 1;
  return next;
}
inline bool Counting_Random(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) out[i] = Counting_Random_Next()++;
  return true;
}
