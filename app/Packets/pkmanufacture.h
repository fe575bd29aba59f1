#pragma once
// Requests of the mission screen, the manufacturing and refinery terminal and the petition screen,
// and the server's choice of the terminal's manufacturing entry:
//
//   type 120  MissionForfeitPacketClass              PlayerID, MissionID (int32 BE)            8 bytes
//   type 121  MissionDismissPacketClass              PlayerID, MissionID (int32 BE)            8 bytes
//   type 113  ManufactureCategoryRequestPacketClass  PlayerID, Mode (int32 BE)                 8 bytes
//   type 114  ManufactureCategoryPacketClass         PlayerID, Category (int32 BE)             8 bytes
//   type 115  ManufactureSetItemPacketClass          PlayerID, ItemID (int32 BE)               8 bytes
//   type 116  RefinerySetItemPacketClass             PlayerID, ItemID (int32 LE)               8 bytes
//   type 117  ManufactureSetSlotPacketClass          PlayerID, CargoSlotID, VaultSlotID
//                                                    (int32 BE)                               12 bytes
//   type 118  ManufactureActionPacketClass           PlayerID, ActionID (int32 BE)             8 bytes
//   type 119  ManufactureSetPacketClass              ManufactureID (int32 BE)                  4 bytes
//   type 122  PetitionStuckPacketClass               GameID, SecondGameID (int32 LE), Subject,
//                                                    Complaint, PlayerList (C strings)
//                                                                            text lengths + 11 bytes
// The refinery's item choice travels least significant byte first, the manufacturing one most
// significant byte first. The client receives only type 119; the others it sends (117 travels
// between the servers alone), and their Process_Packet reports and drops them.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"

class MissionForfeitPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 120;
  MissionForfeitPacketClass(int32_t player_id, int32_t mission_id) : PlayerID(player_id), MissionID(mission_id) {}
  explicit MissionForfeitPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t MissionID = 0;
};

class MissionDismissPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 121;
  MissionDismissPacketClass(int32_t player_id, int32_t mission_id) : PlayerID(player_id), MissionID(mission_id) {}
  explicit MissionDismissPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t MissionID = 0;
};

class ManufactureCategoryRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 113;
  // Mode: 1 manufacture, 2 analyse, 3 dismantle.
  ManufactureCategoryRequestPacketClass(int32_t player_id, int32_t mode) : PlayerID(player_id), Mode(mode) {}
  explicit ManufactureCategoryRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t Mode = 0;
};

class ManufactureCategoryPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 114;
  ManufactureCategoryPacketClass(int32_t player_id, int32_t category) : PlayerID(player_id), Category(category) {}
  explicit ManufactureCategoryPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t Category = 0;
};

class ManufactureSetItemPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 115;
  ManufactureSetItemPacketClass(int32_t player_id, int32_t item_id) : PlayerID(player_id), ItemID(item_id) {}
  explicit ManufactureSetItemPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t ItemID = 0;
};

class ManufactureActionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 118;
  ManufactureActionPacketClass(int32_t player_id, int32_t action_id) : PlayerID(player_id), ActionID(action_id) {}
  explicit ManufactureActionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t ActionID = 0;
};

// Unlike the manufacturing requests, both fields travel in little-endian order.
class RefinerySetItemPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 116;
  RefinerySetItemPacketClass(int32_t player_id, int32_t item_id) : PlayerID(player_id), ItemID(item_id) {}
  explicit RefinerySetItemPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t ItemID = 0;
};

class ManufactureSetSlotPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 117;
  explicit ManufactureSetSlotPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t CargoSlotID = 0;
  int32_t VaultSlotID = 0;
};

class ManufactureSetPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 119;
  explicit ManufactureSetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ManufactureID = 0;
};

class PetitionStuckPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 122;
  // The texts are copied; a missing subject or complaint becomes "Error", a missing player list the
  // empty text.
  PetitionStuckPacketClass(int32_t game_id, int32_t second_game_id, const char* subject, const char* complaint,
                           const char* player_list);
  // Each text must end with its zero inside the payload, or the message is dropped.
  explicit PetitionStuckPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  const char* Get_Subject() const { return Subject ? Subject.get() : ""; }
  const char* Get_Complaint() const { return Complaint ? Complaint.get() : ""; }
  const char* Get_Player_List() const { return PlayerList ? PlayerList.get() : ""; }

  int32_t GameID = 0;
  int32_t SecondGameID = 0;
  std::unique_ptr<char[]> Subject;
  std::unique_ptr<char[]> Complaint;
  std::unique_ptr<char[]> PlayerList;
};
