#pragma once
// Small messages of the game session: sounds and sound-channel commands, the click indicator and
// damage reports from the server; interface triggers and skill and ability use from the client.
// Every field travels least significant byte first.
//
//   type 101  SoundPacketClass           name length (int32), SoundName (that many bytes, the
//                                        zero included), Channel (int32), Queue (byte)
//                                                                        name length + 9 bytes
//   type 102  SoundCommandPacketClass    Command, Channel (int32)                          8 bytes
//   type 100  ClickIndicatorPacketClass  TurnOn (byte), ObjID (int32)                      5 bytes
//   type  96  UITriggerPacketClass       ID, Action (int32)                                8 bytes
//   type  95  DamagePacketClass          Damage (float32), Type, Source, Victim (int32)   16 bytes
//   type  83  SkillPacketClass           GameID, Action, SkillIndex (int32)               12 bytes
//   type  84  AbilityPacketClass         GameID, Action, AbilityIndex (int32)             12 bytes
//
// The sound manager has 16 channels. A received sound whose channel is negative, or a stop command
// (0 or 1) for a negative channel, is dropped as malformed; channels above 15 are left to the
// session's handler, which must refuse them. A sound name must fit the payload and end with its zero.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"

constexpr int32_t SOUND_CHANNEL_COUNT = 16;

class SoundPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 101;
  explicit SoundPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  // The name, or the empty text when the message carries none.
  const char* Get_Sound_Name() const { return SoundName ? SoundName.get() : ""; }
  bool Is_Queued() const { return Queue != 0; }

  int32_t SoundNameLength = 0;        // bytes of SoundName, its zero included; 0: no name
  std::unique_ptr<char[]> SoundName;  // null when SoundNameLength is 0
  int32_t Channel = 0;
  uint8_t Queue = 0;  // non-zero: queue behind the channel's current sound; zero: play at once
};

class SoundCommandPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 102;
  static constexpr int32_t COMMAND_STOP = 0;
  static constexpr int32_t COMMAND_STOP_AND_CLEAR = 1;
  static constexpr int32_t COMMAND_STOP_AND_CLEAR_ALL = 2;  // every channel; Channel is ignored

  explicit SoundCommandPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Command = 0;
  int32_t Channel = 0;
};

class ClickIndicatorPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 100;
  explicit ClickIndicatorPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;

  bool Is_On() const { return TurnOn != 0; }

  uint8_t TurnOn = 0;  // non-zero shows the indicator, zero hides it
  int32_t ObjID = 0;
};

class UITriggerPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 96;
  static constexpr const char* DISPLAY_NAME = "UITrigger";

  UITriggerPacketClass(int32_t id, int32_t action) : ID(id), Action(action) {}
  explicit UITriggerPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ID = 0;
  int32_t Action = 0;
};

class DamagePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 95;
  explicit DamagePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  float Damage = 0.0f;
  int32_t Type = 0;
  int32_t Source = 0;
  int32_t Victim = 0;
};

class SkillPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 83;
  SkillPacketClass(int32_t game_id, int32_t action, int32_t skill_index)
      : GameID(game_id), Action(action), SkillIndex(skill_index) {}
  explicit SkillPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Action = 0;
  int32_t SkillIndex = 0;
};

class AbilityPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 84;
  AbilityPacketClass(int32_t game_id, int32_t action, int32_t ability_index)
      : GameID(game_id), Action(action), AbilityIndex(ability_index) {}
  explicit AbilityPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Action = 0;
  int32_t AbilityIndex = 0;
};
