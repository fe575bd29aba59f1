#pragma once
// The player's steering, targeting and debug commands, and the server's confirmation of a target.
// Every field is written as it lies in memory: little-endian, floats as single precision, no padding.
//
//   type 17  TurnPacketClass                 GameID (int32), Intensity (float)           8 bytes  priority 127
//   type 18  TiltPacketClass                 GameID (int32), Intensity (float)           8 bytes  priority 127
//   type 19  MovePacketClass                 GameID (int32), MoveType (uint8)            5 bytes  priority 127
//   type 22  RequestTargetPacketClass        GameID, TargetID (int32)                    8 bytes  priority 127
//   type 23  RequestTargetTargetPacketClass  GameID, TargetID (int32)                    8 bytes  priority 127
//   type 24  SetTargetPacketClass            TargetID, GameID (int32)                    8 bytes
//   type 25  DebugPacketClass                GameID, Command, UserData (int32)          12 bytes
// All travel reliably on the default channel. The client sends all but Set_Target, which only the
// server sends; the client never receives the others, whose Process_Packet reports and drops them.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"

// Priority of the steering and targeting requests.
constexpr int32_t COMMAND_PRIORITY = 127;

// Move types (MoveType).
enum MoveTypeEnum : uint8_t {
  MOVE_FORWARD = 0,
  MOVE_BACKWARD = 1,
  MOVE_RUN = 2,
  MOVE_STOP = 3,
  MOVE_DEBUG_FORWARD = 4,
  MOVE_DEBUG_BACKWARD = 5,
  MOVE_DEBUG_STOP_JUMP_FORWARD = 6,
  MOVE_JUMP_BACKWARD = 7,
  MOVE_JUMP_TO = 8,
  MOVE_AUTOPILOT = 9,
  MOVE_AUTOFOLLOW_TOGGLE = 10,
  MOVE_AUTOLEVEL_TOGGLE = 11,
  MOVE_TYPE_COUNT = 12
};

// The name of a move type; "unknown" for a value without one.
const char* Get_Move_Name(int move_type);
// The label of a debug command (0 to 34); "unknown" (reported) for any other value.
const char* Get_Debug_Command_Label(int32_t command);
constexpr int DEBUG_COMMAND_COUNT = 35;

// Turn and Tilt share their form: an object and how hard to steer it.
class SteerPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return COMMAND_PRIORITY; }

  int32_t GameID = 0;
  float Intensity = 0.0f;

 protected:
  SteerPacketClass(int16_t type, const char* name, int32_t game_id, float intensity)
      : GameID(game_id), Intensity(intensity), Type(type), Name(name) {}
  SteerPacketClass(int16_t type, const char* name, RawPacketClass& raw);

 private:
  int16_t Type;
  const char* Name;
};

class TurnPacketClass : public SteerPacketClass {
 public:
  static constexpr int16_t TYPE = 17;
  TurnPacketClass(int32_t game_id, float intensity) : SteerPacketClass(TYPE, "Turn", game_id, intensity) {}
  explicit TurnPacketClass(RawPacketClass& raw) : SteerPacketClass(TYPE, "Turn", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class TiltPacketClass : public SteerPacketClass {
 public:
  static constexpr int16_t TYPE = 18;
  TiltPacketClass(int32_t game_id, float intensity) : SteerPacketClass(TYPE, "Tilt", game_id, intensity) {}
  explicit TiltPacketClass(RawPacketClass& raw) : SteerPacketClass(TYPE, "Tilt", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class MovePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 19;
  MovePacketClass(int32_t game_id, uint8_t move_type) : GameID(game_id), MoveType(move_type) {}
  explicit MovePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return COMMAND_PRIORITY; }

  int32_t GameID = 0;
  uint8_t MoveType = 0;
};

// Request_Target and Request_Target_Target share their form: an object and the target it asks for.
class TargetRequestPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return COMMAND_PRIORITY; }

  int32_t GameID = 0;
  int32_t TargetID = 0;

 protected:
  TargetRequestPacketClass(int16_t type, const char* name, int32_t game_id, int32_t target_id)
      : GameID(game_id), TargetID(target_id), Type(type), Name(name) {}
  TargetRequestPacketClass(int16_t type, const char* name, RawPacketClass& raw);

 private:
  int16_t Type;
  const char* Name;
};

class RequestTargetPacketClass : public TargetRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 22;
  RequestTargetPacketClass(int32_t game_id, int32_t target_id)
      : TargetRequestPacketClass(TYPE, "Request_Target", game_id, target_id) {}
  explicit RequestTargetPacketClass(RawPacketClass& raw) : TargetRequestPacketClass(TYPE, "Request_Target", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class RequestTargetTargetPacketClass : public TargetRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 23;
  RequestTargetTargetPacketClass(int32_t game_id, int32_t target_id)
      : TargetRequestPacketClass(TYPE, "Request_Target_Target", game_id, target_id) {}
  explicit RequestTargetTargetPacketClass(RawPacketClass& raw)
      : TargetRequestPacketClass(TYPE, "Request_Target_Target", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

// The server's word that an object now targets another; GameID -1 names no object.
class SetTargetPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 24;
  explicit SetTargetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t TargetID = 0;
  int32_t GameID = 0;
};

class DebugPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 25;
  DebugPacketClass(int32_t game_id, int32_t command, int32_t user_data)
      : GameID(game_id), Command(command), UserData(user_data) {}
  explicit DebugPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Command = 0;
  int32_t UserData = 0;
};
