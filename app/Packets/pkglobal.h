#pragma once
// Messages of the global server's protocol: server-to-server notes, greetings and status, and the
// two replies the client's login task receives (the ticket and the error report).
//
//   type 103  GlobalNotePacketClass          FirstID, SecondID (int64 net)                    16 bytes
//   type 104  GlobalConnectPacketClass       FirstText, SecondText (string32)     lengths + 10 bytes
//   type 106  GlobalTicketPacketClass        Status (int32 BE), ticket (52 bytes)              56 bytes
//   type 110  GlobalHelloPacketClass         Param1..3 (int32 BE), AccountName (65 bytes),
//                                            Param4, Param5 (int32 BE)                         85 bytes
//   type 111  GlobalPlayerStatusPacketClass  Param1 (int32 BE), AccountName (65 bytes),
//                                            AccountID (int64 net), Param2 (int32 BE)          81 bytes
//   type 112  GlobalErrorPacketClass         Param1, ErrorCode (int32 BE), ErrorText (C string)
//                                                                                  text length + 9 bytes
// Ticket status: below 1000 the ticket is valid; 1000 the user may not play the character; 1002 the
// galaxy is full. The describe text of each is its display name.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Packets/login_ticket.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkversion.h"

class GlobalNotePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 103;
  GlobalNotePacketClass(int64_t first_id, int64_t second_id) : FirstID(first_id), SecondID(second_id) {}
  explicit GlobalNotePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t FirstID = 0;
  int64_t SecondID = 0;
  int64_t Unsent = 0;  // kept by the servers, never sent
};

class GlobalConnectPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 104;
  // The texts are copied.
  GlobalConnectPacketClass(const char* first_text, const char* second_text);
  explicit GlobalConnectPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  const char* Get_First_Text() const { return FirstText ? FirstText.get() : ""; }
  const char* Get_Second_Text() const { return SecondText ? SecondText.get() : ""; }

  std::unique_ptr<char[]> FirstText;
  std::unique_ptr<char[]> SecondText;
};

class GlobalTicketPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 106;
  static constexpr int32_t STATUS_NOT_AUTHORIZED = 1000;
  static constexpr int32_t STATUS_SHARD_FULL = 1002;

  GlobalTicketPacketClass(int32_t status, const LoginTicketClass& ticket) : Status(status), Ticket(ticket) {}
  explicit GlobalTicketPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return Ticket.Get_Size() + 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Status = 0;
  LoginTicketClass Ticket;
};

class GlobalHelloPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 110;
  GlobalHelloPacketClass(int32_t p1, int32_t p2, int32_t p3, const char* account_name, int32_t p4, int32_t p5);
  explicit GlobalHelloPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 20 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t Param1 = 0;
  int32_t Param2 = 0;
  int32_t Param3 = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};
  int32_t Param4 = 0;
  int32_t Param5 = 0;
};

class GlobalPlayerStatusPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 111;
  GlobalPlayerStatusPacketClass(int32_t p1, const char* account_name, int64_t account_id, int32_t p2);
  explicit GlobalPlayerStatusPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t Param1 = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};
  int64_t AccountID = 0;
  int32_t Param2 = 0;
};

class GlobalErrorPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 112;
  GlobalErrorPacketClass(int32_t param1, int32_t error_code, const char* text);
  // A payload that ends before the text gives an empty text; one that cuts the text is dropped.
  explicit GlobalErrorPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param1 = 0;
  int32_t ErrorCode = 0;
  std::string ErrorText;
};
