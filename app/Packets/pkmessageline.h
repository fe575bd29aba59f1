#pragma once
// Message-line messages: the server puts text on the client's message lines (the heads-up
// display's lines) or clears them. The client builds none of them.
//
//   type 31  QueueMessageLinePacketClass  String, Ephemeral_Type (C strings), TimeMS (int32 LE)
//   type 32  PushMessageLinePacketClass   as type 31             lengths of the texts + 6 bytes
//   type 33  SuperLinePacketClass         String (C string)           length of the text + 1 bytes
//   type 34  ClearMessageLinePacketClass  nothing                                          0 bytes
// A received text that runs to the payload's end without its zero drops the message.

#include <cstdint>
#include <string>

#include "app/packet_base/pk.h"

// The queued and the pushed line: one layout, told apart by Get_Type and Get_Name.
class EphemeralMessageLinePacketClass : public PacketClass {
 public:
  static constexpr int DESCRIBE_TEXT_LIMIT = 127;

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }
  virtual int16_t Get_Type() { return 0; }
  virtual const char* Get_Name() { return nullptr; }

  std::string String;
  std::string Ephemeral_Type;
  int32_t TimeMS = 0;

 protected:
  explicit EphemeralMessageLinePacketClass(RawPacketClass& raw);
};

class QueueMessageLinePacketClass : public EphemeralMessageLinePacketClass {
 public:
  static constexpr int16_t TYPE = 31;
  explicit QueueMessageLinePacketClass(RawPacketClass& raw) : EphemeralMessageLinePacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "QueueMessage"; }
};

class PushMessageLinePacketClass : public EphemeralMessageLinePacketClass {
 public:
  static constexpr int16_t TYPE = 32;
  explicit PushMessageLinePacketClass(RawPacketClass& raw) : EphemeralMessageLinePacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "PushMessage"; }
};

class SuperLinePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 33;
  explicit SuperLinePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }
  virtual int16_t Get_Type() { return TYPE; }

  std::string String;
};

class ClearMessageLinePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 34;
  explicit ClearMessageLinePacketClass(RawPacketClass&) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }
};
