#pragma once
// Whole messages as bytes: what a connection sends for a raw packet, and a message read back from them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/packet_base/pk.h"
#include "tests/support/packet_wire.h"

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
