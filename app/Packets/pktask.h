#pragma once
// Task and sector messages, spoken among the servers: greetings of a task and of a sector, the
// start, stop and request of a task, ping and pong, a player's status, and the list of sectors. The
// client neither builds nor handles them.
//
//   type 5000  TaskHelloPacketClass          the first 528 bytes of a SectorInfo (to Param4)
//   type 5001  SectorHelloPacketClass        a whole SectorInfo                        536 bytes
//   type 5002  TaskStartPacketClass          Type, Num (int32 LE)                        8 bytes
//   type 5003  TaskStopPacketClass           as 5002
//   type 5004  TaskRequestPacketClass        as 5002
//   type 5005  TaskPingPacketClass           Ip (uint32 LE), Port (uint16 LE), Size (int16 LE),
//                                            Data (Size bytes)                    Size + 8 bytes
//   type 5006  TaskPongPacketClass           as 5005 (the ping's data comes back)
//   type 5009  PlayerStatusPacketClass       Name (string32), CharacterObjectID (8 bytes LE),
//                                            Account (string32), AccountID (int64 net), Ip
//                                            (uint32 LE), Port (uint16 LE), Sector (int32 BE),
//                                            Status (int32 LE), Extra (8 bytes)
//                                                             lengths of the texts + 48 bytes
//   type 5010  SectorListPacketClass         Count (int32 LE), Count SectorInfo records
//                                                                         Count x 536 + 4 bytes
//   type 5011  RequestSectorListPacketClass  nothing                                    0 bytes
// A received list whose count is negative or beyond its payload (at most 61 records fit the largest
// message), a block size beyond the payload, or a SectorInfo text without its zero drops the message.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

// A sector's description, 536 bytes on the wire:
//   0 Param1 (int32 LE), 4 Param2 (int32 LE), 8 Param3 (int16 LE), 10 Text1 (256 bytes),
//   266 Text2 (256 bytes), 522 two padding bytes (written as zero), 524 Param4, 528 Param5,
//   532 Param6 (int32 LE each).
// Each text is zero-terminated within its 256 bytes; the texts are set with at most 255 characters.
struct SectorInfo {
  static constexpr int TEXT_SIZE = 256;
  static constexpr int WIRE_SIZE = 536;
  static constexpr int HELLO_SIZE = 528;  // up to and including Param4

  int32_t Param1 = 0;
  int32_t Param2 = 0;
  int16_t Param3 = 0;
  char Text1[TEXT_SIZE] = {};
  char Text2[TEXT_SIZE] = {};
  int32_t Param4 = 0;
  int32_t Param5 = 0;
  int32_t Param6 = 0;

  void Set_Text1(const char* text) { Set_Text(Text1, text); }
  void Set_Text2(const char* text) { Set_Text(Text2, text); }

  // Appends the first length bytes of the wire form (WIRE_SIZE or HELLO_SIZE).
  void Write(RawPacketClass& raw, int length) const;
  // Reads the first length bytes; false (packet failed) when the payload is short or a text has no
  // zero within its 256 bytes.
  bool Read(RawPacketClass& raw, int length);

  bool operator==(const SectorInfo& other) const;

 private:
  static void Set_Text(char (&field)[TEXT_SIZE], const char* text);
};

// The task messages that carry a kind of task and its number.
class TaskCommandPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() = 0;
  virtual const char* Get_Name() = 0;

  int32_t Type = 0;
  int32_t Num = 0;

 protected:
  TaskCommandPacketClass(int32_t type, int32_t num) : Type(type), Num(num) {}
  explicit TaskCommandPacketClass(RawPacketClass& raw);
};

// Ping and pong: an address and port as held in memory, and an opaque block the pong returns.
class TaskEchoPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() = 0;
  virtual const char* Get_Name() = 0;

  uint32_t Ip = 0;
  uint16_t Port = 0;
  int16_t Size = 0;
  std::vector<char> Data;

 protected:
  explicit TaskEchoPacketClass(RawPacketClass& raw);
};

class TaskHelloPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5000;
  explicit TaskHelloPacketClass(const SectorInfo& info) : Info(info) {}
  explicit TaskHelloPacketClass(RawPacketClass& raw) { Info.Read(raw, SectorInfo::HELLO_SIZE); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return SectorInfo::HELLO_SIZE; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  SectorInfo Info;  // Param5 and Param6 do not travel
};

class SectorHelloPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5001;
  explicit SectorHelloPacketClass(const SectorInfo& info) : Info(info) {}
  explicit SectorHelloPacketClass(RawPacketClass& raw) { Info.Read(raw, SectorInfo::WIRE_SIZE); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return SectorInfo::WIRE_SIZE; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  SectorInfo Info;
};

class TaskStartPacketClass : public TaskCommandPacketClass {
 public:
  static constexpr int16_t TYPE = 5002;
  TaskStartPacketClass(int32_t type, int32_t num) : TaskCommandPacketClass(type, num) {}
  explicit TaskStartPacketClass(RawPacketClass& raw) : TaskCommandPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Task Start"; }
};

class TaskStopPacketClass : public TaskCommandPacketClass {
 public:
  static constexpr int16_t TYPE = 5003;
  TaskStopPacketClass(int32_t type, int32_t num) : TaskCommandPacketClass(type, num) {}
  explicit TaskStopPacketClass(RawPacketClass& raw) : TaskCommandPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Task Stop"; }
};

class TaskRequestPacketClass : public TaskCommandPacketClass {
 public:
  static constexpr int16_t TYPE = 5004;
  TaskRequestPacketClass(int32_t type, int32_t num) : TaskCommandPacketClass(type, num) {}
  explicit TaskRequestPacketClass(RawPacketClass& raw) : TaskCommandPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Task Request"; }
};

class TaskPingPacketClass : public TaskEchoPacketClass {
 public:
  static constexpr int16_t TYPE = 5005;
  explicit TaskPingPacketClass(RawPacketClass& raw) : TaskEchoPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Task Ping"; }
};

class TaskPongPacketClass : public TaskEchoPacketClass {
 public:
  static constexpr int16_t TYPE = 5006;
  explicit TaskPongPacketClass(RawPacketClass& raw) : TaskEchoPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Task Pong"; }
};

class PlayerStatusPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5009;
  explicit PlayerStatusPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  std::string Name;
  int64_t CharacterObjectID = 0;
  std::string Account;
  int64_t AccountID = 0;
  uint32_t Ip = 0;
  uint16_t Port = 0;
  int32_t Sector = 0;
  int32_t Status = 0;
  std::array<uint8_t, 8> Extra = {};
};

class SectorListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5010;
  // The most records the largest message holds.
  static constexpr int MAX_RECORDS = (MAX_PACKET_PAYLOAD - 4) / SectorInfo::WIRE_SIZE;

  SectorListPacketClass() = default;
  explicit SectorListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  std::vector<SectorInfo> Sectors;
};

class RequestSectorListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5011;
  RequestSectorListPacketClass() = default;
  explicit RequestSectorListPacketClass(RawPacketClass&) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }
};
