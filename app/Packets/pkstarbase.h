#pragma once
// Small messages of the game session around skills, starbases and the cockpit view: the client asks
// for its skill texts, asks a starbase for an action and asks to switch its view; the server sets the
// starbase state, offers tow destinations, confirms a view mode and attaches one object to another.
//
//   type 77  RequestSkillStringsPacketClass  PlayerID, Request (int32 LE)                  8 bytes
//   type 74  StarbaseRequestPacketClass      PlayerID, StarbaseID (int32 LE), Action (byte)  9 bytes
//   type 75  StarbaseSetPacketClass          StarbaseID (int32 LE), Action, ExitMode (byte)  6 bytes
//   type 76  StarbaseTowPacketClass          StarbaseID1..3, TowCost1..3 (int32 LE)         24 bytes
//   type 71  ModeRequestPacketClass          PlayerID, Mode (int32 LE); priority 127         8 bytes
//   type 72  ModeChangePacketClass           as type 71                                      8 bytes
//   type 70  CreateAttachmentPacketClass     Parent_ID, Child_ID, MountSlot (int32 BE)      12 bytes
// The client never receives types 71, 74 and 77; their Process_Packet reports and drops them.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"

// View modes of the space client.
constexpr int32_t MODE_COCKPIT = 0;
constexpr int32_t MODE_RESOURCE = 1;

class RequestSkillStringsPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 77;
  RequestSkillStringsPacketClass(int32_t player_id, int32_t request) : PlayerID(player_id), Request(request) {}
  explicit RequestSkillStringsPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t Request = 0;
};

class StarbaseRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 74;
  // The arguments come in the order player, action, starbase; the wire order is player, starbase,
  // action.
  StarbaseRequestPacketClass(int32_t player_id, uint8_t action, int32_t starbase_id)
      : PlayerID(player_id), StarbaseID(starbase_id), Action(action) {}
  explicit StarbaseRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 9; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t StarbaseID = 0;
  uint8_t Action = 0;
};

class StarbaseSetPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 75;
  explicit StarbaseSetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 6; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t StarbaseID = 0;
  uint8_t Action = 0;
  uint8_t ExitMode = 0;  // the sector type left into: 0 space, 1 planet, 2 gas giant
};

class StarbaseTowPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 76;
  explicit StarbaseTowPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 24; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t StarbaseID1 = 0;
  int32_t StarbaseID2 = 0;
  int32_t StarbaseID3 = 0;
  int32_t TowCost1 = 0;
  int32_t TowCost2 = 0;
  int32_t TowCost3 = 0;
};

// The request (type 71) and the server's confirmation (type 72) share their form.
class ModePacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 127; }

  int32_t PlayerID = 0;
  int32_t Mode = 0;

 protected:
  ModePacketClass(int16_t type, int32_t player_id, int32_t mode) : PlayerID(player_id), Mode(mode), Type(type) {}
  ModePacketClass(int16_t type, RawPacketClass& raw);

 private:
  int16_t Type;
};

class ModeRequestPacketClass : public ModePacketClass {
 public:
  static constexpr int16_t TYPE = 71;
  ModeRequestPacketClass(int32_t player_id, int32_t mode) : ModePacketClass(TYPE, player_id, mode) {}
  explicit ModeRequestPacketClass(RawPacketClass& raw) : ModePacketClass(TYPE, raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
};

class ModeChangePacketClass : public ModePacketClass {
 public:
  static constexpr int16_t TYPE = 72;
  explicit ModeChangePacketClass(RawPacketClass& raw) : ModePacketClass(TYPE, raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
};

class CreateAttachmentPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 70;
  explicit CreateAttachmentPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t Parent_ID = 0;
  int32_t Child_ID = 0;
  int32_t MountSlot = 0;
  int32_t Channel = -1;  // chosen by the sender; a received message keeps the default channel
};

// The name of a view mode: "Cockpit", "Resource", "Unknown" for any other value.
const char* Get_Mode_Name(int32_t mode);
