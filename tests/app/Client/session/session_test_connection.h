#pragma once
// A connection for session tests that sends nothing and keeps the description of every message the
// session sends, in order; the messages queued on it arrive as the sector server's, in order.

#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/packet_base/pk.h"

namespace sessiontest {

class DescribingConnection : public ConnectionClass {
 public:
  explicit DescribingConnection(std::vector<std::string>* sent) : Sent(sent) {}
  bool Send_Packet(PacketClass* packet) override {
    char text[512];
    packet->Describe(text, sizeof(text));
    Sent->push_back(text);
    return true;
  }
  bool Is_Connected() override { return true; }
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Incoming.empty()) return nullptr;
    std::unique_ptr<PacketClass> first = std::move(Incoming.front());
    Incoming.erase(Incoming.begin());
    return first;
  }

  std::vector<std::unique_ptr<PacketClass>> Incoming;

 private:
  std::vector<std::string>* Sent;
};

}  // namespace sessiontest
