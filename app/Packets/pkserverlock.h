#pragma once
// Messages the servers exchange among themselves: a GPS request and its response, taking and
// releasing directory locks and global locks, and passing a container of data between servers. The
// client neither builds nor handles them; each describes itself by its display name.
//
//   type 200  GPSRequestPacketClass               Text1..Text4 (C strings), Param1 (int32 BE)
//                                                                    lengths of the texts + 8 bytes
//   type 201  GPSResponsePacketClass              as type 200, then Param2 (int32 BE)   ... + 12 bytes
//   type 202  DirLockRequestPacketClass           Param1 (int32 BE), Text1 (C string), FirstID
//                                                 (int64 net), Extra (8 bytes)   length of Text1 + 21
//   type 203  DirLockResponseGlobalPacketClass    the lock fields, Param2, Param3 (int32 BE)     ... + 29
//   type 204  DirLockResponseSectorPacketClass    the lock fields, Param2 (int32 BE)             ... + 25
//   type 205  DirLockReleasePacketClass           the lock fields                                ... + 21
//   type 206  GlobalLockRequestPacketClass        FirstID (int64 net), Param1, Param2 (int32 BE)   16
//   type 207  GlobalLockResponsePacketClass       as type 206                                       16
//   type 208  GlobalLockReleasePacketClass        FirstID, Param1                                   12
//   type 209  GlobalContainerRequestPacketClass   FirstID (int64 net), Text1 (C string), SecondID
//                                                 (int64 net), Param1, DataSize (int32 BE), Data
//                                                           length of Text1 + DataSize + 25 bytes
//   type 210  GlobalContainerResponsePacketClass  as type 209
// A text without its zero, or a DataSize that is negative or beyond the payload, drops the message.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

class GPSRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 200;
  explicit GPSRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string Text1;
  std::string Text2;
  std::string Text3;
  std::string Text4;
  int32_t Param1 = 0;

 protected:
  void Write_GPS_Fields(RawPacketClass& raw);
  int64_t GPS_Fields_Size() const;
};

class GPSResponsePacketClass : public GPSRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 201;
  explicit GPSResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param2 = 0;
};

// The fields every directory-lock message starts with.
class DirLockPacketClass : public PacketClass {
 public:
  bool Process_Packet(PacketSessionClass* instance) override;
  // Appends Param1, Text1, FirstID and Extra.
  virtual void Write_Lock_Fields(RawPacketClass& raw);

  int32_t Param1 = 0;
  std::string Text1;
  int64_t FirstID = 0;
  std::array<uint8_t, 8> Extra = {};

 protected:
  explicit DirLockPacketClass(RawPacketClass& raw);
  int64_t Lock_Fields_Size() const { return int64_t(Text1.size()) + 21; }
};

class DirLockRequestPacketClass : public DirLockPacketClass {
 public:
  static constexpr int16_t TYPE = 202;
  explicit DirLockRequestPacketClass(RawPacketClass& raw) : DirLockPacketClass(raw) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
};

class DirLockResponseGlobalPacketClass : public DirLockPacketClass {
 public:
  static constexpr int16_t TYPE = 203;
  explicit DirLockResponseGlobalPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param2 = 0;
  int32_t Param3 = 0;
};

class DirLockResponseSectorPacketClass : public DirLockPacketClass {
 public:
  static constexpr int16_t TYPE = 204;
  explicit DirLockResponseSectorPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param2 = 0;
};

class DirLockReleasePacketClass : public DirLockPacketClass {
 public:
  static constexpr int16_t TYPE = 205;
  explicit DirLockReleasePacketClass(RawPacketClass& raw) : DirLockPacketClass(raw) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
};

// The fields every global-lock message starts with.
class GlobalLockPacketClass : public PacketClass {
 public:
  bool Process_Packet(PacketSessionClass* instance) override;
  // Appends FirstID and Param1.
  virtual void Write_Lock_Fields(RawPacketClass& raw);

  int64_t FirstID = 0;
  int32_t Param1 = 0;

 protected:
  explicit GlobalLockPacketClass(RawPacketClass& raw);
};

class GlobalLockRequestPacketClass : public GlobalLockPacketClass {
 public:
  static constexpr int16_t TYPE = 206;
  explicit GlobalLockRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param2 = 0;
};

class GlobalLockResponsePacketClass : public GlobalLockPacketClass {
 public:
  static constexpr int16_t TYPE = 207;
  explicit GlobalLockResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Param2 = 0;
};

class GlobalLockReleasePacketClass : public GlobalLockPacketClass {
 public:
  static constexpr int16_t TYPE = 208;
  explicit GlobalLockReleasePacketClass(RawPacketClass& raw) : GlobalLockPacketClass(raw) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;
};

// The container request and response: one form, told apart by Get_Type and the display name.
class GlobalContainerRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 209;
  explicit GlobalContainerRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int64_t FirstID = 0;
  std::string Text1;
  int64_t SecondID = 0;
  int32_t Param1 = 0;
  int32_t DataSize = 0;
  std::vector<char> Data;
};

class GlobalContainerResponsePacketClass : public GlobalContainerRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 210;
  explicit GlobalContainerResponsePacketClass(RawPacketClass& raw) : GlobalContainerRequestPacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;
  int16_t Get_Type() override { return TYPE; }
};
