#pragma once
// The server side of chat: messages between the game's servers and the chat servers. The client
// only reads, writes and describes them.
//
// A name list is an int32 LE count followed by that many string16; an attached block an int32 LE
// size followed by that many bytes (none when 0). Each describes itself with its class name.
//
//   154 ChatProxyLogin         value (int32 LE), name (string16), code (int32 BE), two ids (int64
//                              net), two name lists                           32 bytes + strings
//   155 ChatProxyRequest       value, kind (int32 LE), five texts (string16), name list, block
//                                                                              16 bytes + strings + block
//   156 ChatProxyResponse      value, code (int32 LE)                           8 bytes
//   157 ChatProxyResponseList  two texts (string16), list kind (int32 LE), two name lists
//                                                                              12 bytes + strings
//   158 ChatProxyEvent         name list, event code (int32 LE), five texts (string16), block
//                                                                              12 bytes + strings + block
//   153 ChatBasicRequest       kind (int32 LE), two texts (string16)           4 bytes + strings

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

class ChatProxyLoginPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 154;
  ChatProxyLoginPacketClass() = default;
  explicit ChatProxyLoginPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t LoginValue = 0;
  std::string LoginName;
  int32_t LoginCode = 0;
  int64_t FirstID = 0;
  int64_t SecondID = 0;
  std::vector<std::string> FirstNames;
  std::vector<std::string> SecondNames;
};

class ChatProxyRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 155;
  static constexpr int TEXT_COUNT = 5;
  ChatProxyRequestPacketClass() = default;
  explicit ChatProxyRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t RequestValue = 0;
  int32_t RequestType = -1;
  std::string Texts[TEXT_COUNT];
  std::vector<std::string> Names;
  std::vector<uint8_t> AttachedData;  // empty = none
};

class ChatProxyResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 156;
  ChatProxyResponsePacketClass() = default;
  explicit ChatProxyResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ResponseValue = 0;
  int32_t ResponseCode = 0;
};

class ChatProxyResponseListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 157;
  ChatProxyResponseListPacketClass() = default;
  explicit ChatProxyResponseListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string FirstText;
  std::string SecondText;
  int32_t ListType = -1;
  std::vector<std::string> FirstNames;
  std::vector<std::string> SecondNames;
};

class ChatProxyEventPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 158;
  static constexpr int TEXT_COUNT = 5;
  ChatProxyEventPacketClass() = default;
  explicit ChatProxyEventPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::vector<std::string> Names;
  int32_t EventType = 0;
  std::string Texts[TEXT_COUNT];
  std::vector<uint8_t> AttachedData;  // empty = none
};

class ChatBasicRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 153;
  ChatBasicRequestPacketClass() = default;
  explicit ChatBasicRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t RequestType = 0;
  std::string FirstText;
  std::string SecondText;
};
