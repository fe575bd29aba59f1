#pragma once
// DebugConnectionClass: wraps a connection and counts bytes and messages per message name in the
// process-wide PacketStatsTable (the "-PACKET_STATS" switch).
//
// A message's name is its Describe text (at most 2047 characters) cut at the first "{", keeping any
// blank before it ("Version_Request {...}" counts under "Version_Request "). Sending adds the message's
// size with its header to the name's sent bytes and counts one sent message; receiving does the same
// for the received side. Raw sends are reported ("0") and forwarded uncounted.
//
// The table lives from the first use to the end of the process; main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Common/connect.h"

struct PacketStats {
  uint64_t BytesReceived = 0;
  uint64_t BytesSent = 0;
  uint32_t MessagesReceived = 0;
  uint32_t MessagesSent = 0;
};

// The entry of a name (null when none), and a way to empty the table (tests).
const PacketStats* Find_Packet_Stats(const std::string& name);
void Clear_Packet_Stats();

class DebugConnectionClass : public ConnectionWrapperClass {
 public:
  explicit DebugConnectionClass(std::unique_ptr<ConnectionClass> inner);

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* message) override;
  std::unique_ptr<PacketClass> Get_Packet() override;
};
