#pragma once
// Messages of the game session that carry a dialog text, the client's ship, the client's version
// request, and two that pass between the servers (a broadcast text, a transform change).
//
//   type 94  BroadcastPacketClass               Size (int16 LE), String (Size bytes), Param1 (int32 BE)
//                                                                                          Size + 6 bytes
//   type 93  DialogPacketClass                  Size (int16 LE), Type (int32 LE), String (Size bytes);
//                                               channel -2                                 Size + 6 bytes
//   type 67  ClientShipPacketClass              ShipID (int32 LE)                                4 bytes
//   type 65  RequestVersionPacketClass          no fields; priority 127                          0 bytes
//   type 63  RequestTransformChangePacketClass  PlayerID, GameID (int32 LE), Position (3 floats),
//                                               Orientation (4 floats), Velocity (3 floats)     48 bytes
// A text block holds 0 to 32767 bytes; a received block whose size is negative or longer than the
// payload drops the message. The client never receives types 63, 65 and 94.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

// Dialog box kinds of a dialog message.
constexpr int32_t DIALOG_OK = 0;
constexpr int32_t DIALOG_YES_NO = 1;
constexpr int32_t DIALOG_OK_CANCEL = 2;


class BroadcastPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 94;
  explicit BroadcastPacketClass(RawPacketClass& raw);

  // Null (reported) when Size does not match the text held.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return static_cast<int32_t>(String.size()) + 6; }
  int32_t Describe(char* buffer, int32_t size) override;

  int16_t Size = 0;
  std::vector<char> String;  // Size bytes, not ended by a zero of its own
  int32_t Param1 = 0;
};

class DialogPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 93;
  explicit DialogPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return static_cast<int32_t>(String.size()) + 6; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  // The text up to its first zero byte (or all Size bytes).
  std::string Get_Text() const;

  int16_t Size = 0;
  int32_t Type = DIALOG_OK;  // any value above 2 asks for a server message box
  std::vector<char> String;
};

class ClientShipPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 67;
  explicit ClientShipPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ShipID = 0;
};

class RequestVersionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 65;
  RequestVersionPacketClass() = default;
  explicit RequestVersionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 127; }
};

class RequestTransformChangePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 63;
  explicit RequestTransformChangePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 48; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  int32_t GameID = 0;
  float Position[3] = {};
  float Orientation[4] = {};  // a quaternion x, y, z, w
  float Velocity[3] = {};
};
