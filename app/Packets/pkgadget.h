#pragma once
// Gadget control and fire messages: two pairs of twins, each pair one layout and one implementation
// that differ in their type number and display name (Get_Type, Get_Name).
//
//   type 98  GadgetPacketClass         Size (int16 LE), Function (int32 LE), Name (Size bytes with
//                                      its zero)                               Size + 6 bytes
//   type 99  RequestGadgetPacketClass  as type 98, then PlayerID (int32 LE)    Size + 10 bytes
//   type 20  FirePacketClass           GameID (int32 LE), Slot (signed byte)        5 bytes
//   type 21  FireEquippedPacketClass   as type 20
// The server drives a gadget of the client's interface by name with type 98 (Function bits: 1 and 2
// switch a display state on and off, 4 and 8 enable and disable, 16 and 32 start and stop flashing);
// the client reports about a gadget with type 99 and asks to fire with type 20. A received name is
// always ended in memory; a Size that is negative or beyond the payload drops the message.

#include <cstdint>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

class GadgetPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 98;
  static constexpr int DESCRIBE_NAME_LIMIT = 127;

  explicit GadgetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }
  virtual int16_t Get_Type() { return TYPE; }
  virtual const char* Get_Name() { return "Gadget Control"; }

  // The name as text (up to its first zero).
  std::string Get_Gadget_Name() const;

  int16_t Size = 0;             // bytes of Name, its zero included
  int32_t Function = 0;
  std::vector<char> Name;       // Size bytes as they travel

 protected:
  GadgetPacketClass(int32_t function, const char* name);
  // The fields after the header's, as types 98 and 99 share them.
  void Write_Gadget_Fields(RawPacketClass& raw);
};

class RequestGadgetPacketClass : public GadgetPacketClass {
 public:
  static constexpr int16_t TYPE = 99;
  static constexpr int32_t FUNCTION_TOOLTIP = 16;

  // The name is taken with its zero; Size is its length + 1.
  RequestGadgetPacketClass(int32_t player_id, int32_t function, const char* name);
  explicit RequestGadgetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "Request Gadget Control"; }

  int32_t PlayerID = 0;
};

class FirePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 20;

  FirePacketClass(int32_t game_id, int8_t slot) : GameID(game_id), Slot(slot) {}
  explicit FirePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 127; }
  virtual int16_t Get_Type() { return TYPE; }
  virtual bool Get_Fire_Flag() { return true; }
  virtual const char* Get_Name() { return "Fire"; }

  int32_t GameID = 0;
  int8_t Slot = 0;
};

// Read by the fire message's reader; it differs only in its identity.
class FireEquippedPacketClass : public FirePacketClass {
 public:
  static constexpr int16_t TYPE = 21;

  FireEquippedPacketClass(int32_t game_id, int8_t slot) : FirePacketClass(game_id, slot) {}
  explicit FireEquippedPacketClass(RawPacketClass& raw) : FirePacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  bool Get_Fire_Flag() override { return false; }
  const char* Get_Name() override { return "FireEquipped"; }
};
