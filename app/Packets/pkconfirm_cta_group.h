#pragma once
// Confirmed actions (a yes/no offer of the server and the player's answer), the requests of the
// client's group window and the server's replies, and the messages between the game servers and
// the group server.
//
//   176 ConfirmedActionOffer    Type, ID (int32 BE), Message (string16)                server -> client
//   177 ConfirmedActionTimeout  Type, ID (int32 BE)                          8 bytes  server -> client
//   178 ConfirmedActionResponse AvatarID, ID, Response (int32 BE)           12 bytes  client -> server
//   174 CTARequest              AvatarID, TargetID, RequestType (int32 LE)  12 bytes  client -> server
//   175 CTAResponse             AvatarID, RequestType (int32 LE), Success (byte)
//                                                                            9 bytes  server -> client
//   159 GroupServerLogin        value (int32 BE), name (string16), two ids (int64 net)
//   160 GroupServerRequest      code (int32 BE), value (int32 LE), two ids (int64 net)   24 bytes
//   161 GroupServerResponse     code (int32 BE), value (int32 LE)                         8 bytes
//   162 GroupServerCreate       group id (int64 net), two member lists each led by a one-byte count,
//                               flag (byte); a member is a name (string16) and two ids (int64 net)
//   163 GroupServerUpdate       subject id (int64 net), code (int32 LE), name (string16), two ids
//                               (int64 net), flag (byte)
// The group-server messages pass among servers only; each describes itself with its class name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

// Kinds of offer: 0 asks in the confirmation dialog, 1 is listed outside it.
constexpr int32_t ACTIONTYPE_MAX = 2;

class ConfirmedActionOfferPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 176;
  ConfirmedActionOfferPacketClass() = default;
  explicit ConfirmedActionOfferPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Type = 0;
  int32_t ID = 0;
  std::string Message;
};

class ConfirmedActionTimeoutPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 177;
  ConfirmedActionTimeoutPacketClass() = default;
  explicit ConfirmedActionTimeoutPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Type = 0;
  int32_t ID = 0;
};

// Response is held as a flag: sent as 1 or 0; a received value above 0 reads as accepted.
class ConfirmedActionResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 178;
  ConfirmedActionResponsePacketClass(int32_t avatar_id, int32_t offer_id, bool accepted)
      : AvatarID(avatar_id), ID(offer_id), Response(accepted) {}
  explicit ConfirmedActionResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t AvatarID = 0;
  int32_t ID = 0;
  bool Response = false;
};

class CTARequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 174;
  CTARequestPacketClass(int32_t avatar_id, int32_t target_id, int32_t request_type)
      : AvatarID(avatar_id), TargetID(target_id), RequestType(request_type) {}
  explicit CTARequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t AvatarID = -1;
  int32_t TargetID = -1;
  int32_t RequestType = -1;
};

// Travels on the channel of the avatar it concerns.
class CTAResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 175;
  CTAResponsePacketClass() = default;
  explicit CTAResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 9; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return AvatarID; }

  int32_t AvatarID = 0;
  int32_t RequestType = 0;
  bool Success = false;
};

class GroupServerLoginPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 159;
  GroupServerLoginPacketClass() = default;
  explicit GroupServerLoginPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t LoginValue = 0;
  std::string LoginName;
  int64_t FirstID = 0;
  int64_t SecondID = 0;
};

class GroupServerRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 160;
  GroupServerRequestPacketClass() = default;
  explicit GroupServerRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 24; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t RequestCode = 0;
  int32_t RequestValue = 0;
  int64_t FirstID = 0;
  int64_t SecondID = 0;
};

class GroupServerResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 161;
  GroupServerResponsePacketClass() = default;
  explicit GroupServerResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ResponseCode = 0;
  int32_t ResponseValue = 0;
};

struct GroupMemberEntry {
  std::string Name;
  int64_t FirstID = 0;
  int64_t SecondID = 0;
};

// Each list is led by a one-byte count, so a list holds at most 255 members; a message with a
// longer list is not built.
class GroupServerCreatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 162;
  static constexpr size_t MAX_LIST_MEMBERS = 255;
  GroupServerCreatePacketClass() = default;
  explicit GroupServerCreatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t GroupID = 0;
  std::vector<GroupMemberEntry> FirstList;
  std::vector<GroupMemberEntry> SecondList;
  uint8_t Flag = 0;
};

class GroupServerUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 163;
  GroupServerUpdatePacketClass() = default;
  explicit GroupServerUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t SubjectID = 0;
  int32_t UpdateCode = 0;
  std::string Name;
  int64_t FirstID = 0;
  int64_t SecondID = 0;
  uint8_t Flag = 0;
};
