#pragma once
// Starbase avatar, warp, navigation and galaxy-map messages. All numbers travel little-endian.
//
//   type 143  StarbaseAvatarChangePacketClass      AvatarID, RoomType, Orient, Position (3 floats),
//                                                  ActionFlag                              28 bytes
//   type 144  StarbaseAvatarUpdatePacketClass      AvatarID, Orient, Position, ActionFlag, Room  28
//   type 145  StarbaseRoomChangePacketClass        AvatarID, NewRoom, OldRoom              12 bytes
//   type 146  StarbaseAvatarRoomUpdatePacketClass  as type 145                             12 bytes
//   type 141  WarpPacketClass                      PlayerID, the route (NavigationList)  6 + 4 per id
//   type 142  WarpIndexPacketClass                 Index                                    4 bytes
//   type 139  NavigationPacketClass                GameID, Signature (float), PlayerHasVisited
//                                                  (byte), NavType, IsHuge (byte)          14 bytes
//   type 140  NavDeletePacketClass                 GameID                                   4 bytes
//   type 137  GalaxyMapPacketClass                 Type, Size, Data (Size bytes)     Size + 8 bytes
//   type 138  GalaxyMapRequestPacketClass          as type 137
// The client sends 138, 141, 143 and 145 and handles the others. Where Get_Channel answers a member,
// the member does not travel; the sender sets it. A route count or a galaxy-map Size beyond the
// payload, or a negative Size, drops the message.

#include <cstdint>
#include <vector>

#include "app/Packets/navigation_list.h"
#include "app/packet_base/pk.h"

class LinearBuffer;

struct StarbasePosition {
  float X = 0;
  float Y = 0;
  float Z = 0;
  bool operator==(const StarbasePosition&) const = default;
};

class StarbaseAvatarChangePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 143;
  StarbaseAvatarChangePacketClass(int32_t avatar_id, int32_t room_type, float orient,
                                  const StarbasePosition& position, int32_t action_flag)
      : AvatarID(avatar_id), RoomType(room_type), Orient(orient), Position(position), ActionFlag(action_flag) {}
  explicit StarbaseAvatarChangePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 28; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t AvatarID = 0;
  int32_t RoomType = 0;
  float Orient = 0;
  StarbasePosition Position;
  int32_t ActionFlag = 0;
};

class StarbaseAvatarUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 144;
  explicit StarbaseAvatarUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 28; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return AvatarID; }

  int32_t AvatarID = 0;
  float Orient = 0;
  StarbasePosition Position;
  int32_t ActionFlag = 0;
  int32_t Room = 0;
};

// The room change of the player's avatar (145) and of another avatar (146): one layout.
class StarbaseRoomChangePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 145;
  StarbaseRoomChangePacketClass(int32_t avatar_id, int32_t new_room, int32_t old_room)
      : AvatarID(avatar_id), NewRoom(new_room), OldRoom(old_room) {}
  explicit StarbaseRoomChangePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t AvatarID = 0;
  int32_t NewRoom = 0;
  int32_t OldRoom = 0;

 protected:
  virtual int16_t Get_Room_Type_Number() { return TYPE; }
  virtual const char* Get_Room_Name() { return "Starbase_Room_Change"; }
};

class StarbaseAvatarRoomUpdatePacketClass : public StarbaseRoomChangePacketClass {
 public:
  static constexpr int16_t TYPE = 146;
  explicit StarbaseAvatarRoomUpdatePacketClass(RawPacketClass& raw) : StarbaseRoomChangePacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Channel() override { return AvatarID; }

 protected:
  int16_t Get_Room_Type_Number() override { return TYPE; }
  const char* Get_Room_Name() override { return "Starbase_Room_Update"; }
};

class WarpPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 141;
  // Takes a copy of the route.
  WarpPacketClass(int32_t player_id, const NavigationList& route) : PlayerID(player_id), Route(route) {}
  explicit WarpPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  NavigationList Route;
};

class WarpIndexPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 142;
  explicit WarpIndexPacketClass(RawPacketClass& raw) { raw.Read_Long(Index); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Index = -1;
};

class NavigationPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 139;
  explicit NavigationPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 14; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  float Signature = 0;
  uint8_t PlayerHasVisited = 0;
  int32_t NavType = -1;
  uint8_t IsHuge = 0;
  int32_t Channel = -1;  // set by the sender; not sent
};

class NavDeletePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 140;
  explicit NavDeletePacketClass(RawPacketClass& raw) { raw.Read_Long(GameID); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  int32_t Channel = -1;  // set by the sender; not sent
};

class GalaxyMapPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 137;
  static constexpr int DESCRIBE_DATA_LIMIT = 40;

  explicit GalaxyMapPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return PlayerID; }
  virtual int16_t Get_Type() { return TYPE; }

  int32_t Type = -1;
  int32_t Size = 0;
  std::vector<char> Data;
  int32_t PlayerID = 0;  // the player the data is for, the send channel; not sent

 protected:
  GalaxyMapPacketClass() = default;
};

class GalaxyMapRequestPacketClass : public GalaxyMapPacketClass {
 public:
  static constexpr int16_t TYPE = 138;
  // The used bytes of the buffer become the data; Type and the channel are 0.
  explicit GalaxyMapRequestPacketClass(const LinearBuffer& buffer);
  explicit GalaxyMapRequestPacketClass(RawPacketClass& raw) : GalaxyMapPacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
};
