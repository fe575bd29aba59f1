#pragma once
// Messages of the job board, ship emotes, camera control and incapacitated players.
//
//   type 133  JobListPacketClass        count (int32 LE), count x job: JobID, Category, Duration,
//                                       Number (int32 LE), three texts (C string)
//                                                          4 + per job 19 + the texts' lengths bytes
//   type 134  JobDescriptionPacketClass JobID (int32 LE), StillAvail (byte), Title, Description
//                                       (C string)                      the texts' lengths + 7 bytes
//   type 135  JobDeletePacketClass      JobID (int32 LE)                                     4 bytes
//   type 136  JobAcceptReplyPacketClass JobID, AcceptStatus, SecondsRemaining (int32 LE)    12 bytes
//   type 147  TriggerEmotePacketClass   GameID (int32 BE), Emote (int32 LE)                  8 bytes
//   type 148  NotifyEmotePacketClass    as type 147                                          8 bytes
//   type 132  CameraControlPacketClass  Message, GameID (int32 BE)                           8 bytes
//   type 127  IncapacitanceDetailsRequestPacket  GameID (int32 BE)                           4 bytes
//   type 128  IncapacitanceDistressBeaconPacket  GameID (int32 BE), On (byte)                5 bytes
//   type 129  RequestRescuePacket                GameID (int32 BE)                           4 bytes
//   type 130  IncapacitanceDetailsPacket  name (C string), avatar description (239), caption and six
//                                         lines (C string)          239 + each text's length + 1
//   type 131  IncapacitanceRescueConfirmationPacket  message (C string)        its length + 1 bytes
//
// The client sends 127, 128, 129 and 147; it receives the others. A job count below 0, or one that
// the rest of the payload cannot hold at 19 bytes a job, drops the message. A payload that ends
// before one of its texts drops the message; a text without its zero ends with the payload.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/shared/avatar_desc.h"

// One row of the job board.
struct JobEntryClass {
  static constexpr int FIXED_SIZE = 19;  // four numbers and three zeros

  int32_t JobID = 0;
  int32_t Category = 0;
  int32_t Duration = 0;  // 0 "Short", 1 "Medium", 2 "Long"
  int32_t Number = 0;
  std::string FirstText;
  std::string SecondText;
  std::string ThirdText;
};

class JobListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 133;
  explicit JobListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::vector<JobEntryClass> Jobs;
};

class JobDescriptionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 134;
  explicit JobDescriptionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t JobID = 0;
  uint8_t StillAvail = 0;  // 1: the job can still be taken
  std::string Title;
  std::string Description;
};

class JobDeletePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 135;
  explicit JobDeletePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t JobID = 0;
};

class JobAcceptReplyPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 136;
  enum : int32_t { ACCEPTED = 0, NOT_AVAILABLE = 1, TOO_MANY_MISSIONS = 2, MUST_WAIT = 3 };
  explicit JobAcceptReplyPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t JobID = 0;
  int32_t AcceptStatus = 0;
  uint32_t SecondsRemaining = 0;  // with MUST_WAIT, the seconds until another job can be accepted
};

// The name of an emote in the describe texts ("Wave" .. "Spin Left"; "Unknown" outside 0..6).
const char* Get_Emote_Name(int32_t emote);

class TriggerEmotePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 147;
  TriggerEmotePacketClass(int32_t game_id, int32_t emote) : GameID(game_id), Emote(emote) {}
  explicit TriggerEmotePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Emote = 0;
};

class NotifyEmotePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 148;
  explicit NotifyEmotePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;  // the ship that performs the emote
  int32_t Emote = 0;
  int32_t Channel = -1;  // never sent
};

class CameraControlPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 132;
  explicit CameraControlPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }
  virtual int16_t Get_Type() { return TYPE; }

  int32_t Message = -1;  // the camera command
  int32_t GameID = 0;    // the object the command concerns
  int32_t Channel = -1;  // never sent
};

class IncapacitanceDetailsRequestPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 127;
  explicit IncapacitanceDetailsRequestPacket(int32_t game_id) : GameID(game_id) {}
  explicit IncapacitanceDetailsRequestPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = -1;
};

class IncapacitanceDistressBeaconPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 128;
  IncapacitanceDistressBeaconPacket(int32_t game_id, bool on) : GameID(game_id), On(on) {}
  explicit IncapacitanceDistressBeaconPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = -1;
  bool On = true;  // switch the distress beacon on (or off)
};

class RequestRescuePacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 129;
  explicit RequestRescuePacket(int32_t game_id) : GameID(game_id) {}
  explicit RequestRescuePacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = -1;
};

class IncapacitanceDetailsPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 130;
  static constexpr int LINE_COUNT = 6;  // two details lists of three lines
  explicit IncapacitanceDetailsPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string Name;
  AvatarDescClass Avatar;
  std::string Caption;
  std::string Lines[LINE_COUNT];
};

class IncapacitanceRescueConfirmationPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 131;
  explicit IncapacitanceRescueConfirmationPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string Message;
};
