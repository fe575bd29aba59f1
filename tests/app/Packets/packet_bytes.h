#pragma once
// Whole messages as bytes: what a connection sends for a raw packet, and a message read back from them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Packets/pk.h"

// The header and the Header.Size - 4 payload bytes of a raw packet.
inline std::vector<uint8_t> Wire_Bytes(const RawPacketClass& raw) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw.Header.Encode(bytes.data());
  const uint8_t* payload = raw.Payload.Get_Buffer();
  bytes.insert(bytes.end(), payload, payload + raw.Payload.Get_Size());
  return bytes;
}

// Builds the message and returns its wire bytes (empty when it could not be built).
inline std::vector<uint8_t> Wire_Bytes(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) return {};
  return Wire_Bytes(*raw);
}

// The message the factory makes of the bytes, as the given class (null when none or another class).
template <class T>
std::unique_ptr<T> Read_Back(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
  if (!packet) return nullptr;
  T* typed = dynamic_cast<T*>(packet.get());
  if (typed == nullptr) return nullptr;
  packet.release();
  return std::unique_ptr<T>(typed);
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
