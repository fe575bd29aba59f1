#pragma once
// A connection for session tests that sends nothing and keeps the description of every message the
// session sends, in order.

#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Packets/pk.h"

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

 private:
  std::vector<std::string>* Sent;
};

}  // namespace sessiontest
