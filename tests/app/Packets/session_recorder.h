/*
 * Keeps one short string per recorded callback, in call order, made of a label and a number from
 * the message, so that tests can compare whole sequences of calls.
 */
#pragma once
// A session that records what the received messages hand it.

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"

struct SessionRecorder : PacketSessionClass {
  void On_Version_Response(int32_t status) override { Calls.push_back("version " + std::to_string(status)); }
  void On_Ticket(const GlobalTicketPacketClass& m) override { Calls.push_back("ticket " + std::to_string(m.Status)); }
  void On_Global_Error(const GlobalErrorPacketClass& m) override {
    Calls.push_back("error " + std::to_string(m.ErrorCode) + " " + m.ErrorText);
  }
  void On_Character_List(const AvatarListPacketClass& m) override {
    // Records how many galaxies came, not what they hold.
    Calls.push_back("list " + std::to_string(m.Galaxies.size()));
  }
  std::vector<std::string> Calls;
};
