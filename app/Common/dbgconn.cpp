/*
 * Tallies message objects by name on their way to and from a wrapped connection. Both directions
 * go through Tally, which works out the name, finds or creates its entry in one process-wide table
 * and adds to the sent or the received side. Find_Packet_Stats looks into the same table without
 * creating entries.
 */
#include "app/Common/dbgconn.h"

#include <cstring>
#include <unordered_map>

#include "base/report/debug_report.h"

namespace {

std::unordered_map<std::string, PacketStats>& PacketStatsTable() {
  static std::unordered_map<std::string, PacketStats> table;
  return table;
}

std::string Message_Name(PacketClass& packet) {
  char text[2048] = {};
  packet.Describe(text, sizeof text);
  text[sizeof text - 1] = '\0';
  if (char* brace = std::strchr(text, '{')) *brace = '\0';
  return text;
}

void Tally(PacketClass& packet, bool sent) {
  const uint64_t bytes = static_cast<uint64_t>(packet.Get_Payload_Size() + PACKET_HEADER_SIZE);
  PacketStats& stats = PacketStatsTable()[Message_Name(packet)];
  if (sent) {
    stats.BytesSent += bytes;
    ++stats.MessagesSent;
  } else {
    stats.BytesReceived += bytes;
    ++stats.MessagesReceived;
  }
}

}  // namespace

const PacketStats* Find_Packet_Stats(const std::string& name) {
  auto it = PacketStatsTable().find(name);
  // The pointer stays good while other names are added, since unordered_map does not move its
  // elements; Clear_Packet_Stats ends it.
  return it != PacketStatsTable().end() ? &it->second : nullptr;
}

void Clear_Packet_Stats() { PacketStatsTable().clear(); }

DebugConnectionClass::DebugConnectionClass(std::unique_ptr<ConnectionClass> inner)
    : ConnectionWrapperClass(std::move(inner)) {
  G_ASSERT(Inner);
}

bool DebugConnectionClass::Send_Raw_Packet(RawPacketClass* raw) {
  G_ASSERT(0);
  return ConnectionWrapperClass::Send_Raw_Packet(raw);
}

bool DebugConnectionClass::Send_Packet(PacketClass* message) {
  // Counted before forwarding, so a send that the inner connection turns down is in the figures
  // too.
  if (message != nullptr) Tally(*message, true);
  return ConnectionWrapperClass::Send_Packet(message);
}

std::unique_ptr<PacketClass> DebugConnectionClass::Get_Packet() {
  std::unique_ptr<PacketClass> packet = ConnectionWrapperClass::Get_Packet();
  if (packet) Tally(*packet, false);
  return packet;
}
