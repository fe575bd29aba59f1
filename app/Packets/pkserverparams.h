#pragma once
// Messages with which a sector server sets up a client for its sector: the sector's parameters, the
// kind of sector, a block of spline data and the avatar the client plays; and the stop message that
// passes between the servers. All fields are little-endian; flags are one byte, non-zero for true.
//
//   type 62  ServerParametersPacketClass  ZBandMin, ZBandMax, XMin, YMin, XMax, YMax, FogNear, FogFar
//                                         (floats), DebrisMode (int32), LightBackdrop, FogBackdrop,
//                                         SwapBackdrop (bytes), BackdropFogNear, BackdropFogFar, MaxTilt
//                                         (floats), AutoLevel (byte), ImpulseRate, DecayVelocity,
//                                         DecaySpin (floats), BackdropBaseAsset (int16), SectorNum
//                                         (uint32)                                          70 bytes
//   type 57  ServerStopPacketClass        no fields                                          0 bytes
//   type 56  SetClientTypePacketClass     Type (int32): 0 space, 1 planet, 2 gas giant       4 bytes
//   type 52  SplinePacketClass            Blocksize (int32), the block             Blocksize + 4 bytes
//   type 51  ClientAvatarPacketClass      AvatarID (int32)                                   4 bytes
// A spline block whose size is negative or longer than the payload drops the message. The client
// never receives type 57.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/packet_base/pk.h"

class ServerParametersPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 62;
  explicit ServerParametersPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 70; }
  int32_t Describe(char* buffer, int32_t size) override;

  float ZBandMin = 0.0f;
  float ZBandMax = 0.0f;
  float XMin = 0.0f;
  float YMin = 0.0f;
  float XMax = 0.0f;
  float YMax = 0.0f;
  float FogNear = 0.0f;
  float FogFar = 0.0f;
  int32_t DebrisMode = 0;
  uint8_t LightBackdrop = 0;
  uint8_t FogBackdrop = 0;
  uint8_t SwapBackdrop = 0;
  float BackdropFogNear = 0.0f;
  float BackdropFogFar = 0.0f;
  float MaxTilt = 0.0f;
  uint8_t AutoLevel = 0;
  float ImpulseRate = 0.0f;
  float DecayVelocity = 0.0f;
  float DecaySpin = 0.0f;
  int16_t BackdropBaseAsset = 0;
  uint32_t SectorNum = 0;
};

class ServerStopPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 57;
  ServerStopPacketClass() = default;
  explicit ServerStopPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
};

class SetClientTypePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 56;
  explicit SetClientTypePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Type = 0;
};

class SplinePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 52;
  explicit SplinePacketClass(RawPacketClass& raw);

  // Null (reported) when Blocksize does not match the block held.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return static_cast<int32_t>(Block.size()) + 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Blocksize = 0;
  std::vector<uint8_t> Block;  // passed on unchanged
};

class ClientAvatarPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 51;
  explicit ClientAvatarPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t AvatarID = 0;
  int32_t Channel = -1;  // chosen by the sender; a received message keeps the default channel
};
