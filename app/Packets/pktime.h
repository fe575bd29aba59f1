#pragma once
// Small messages of the game session: the clock exchange (the client's time request and the server's
// answer), the render states of an object, the player's options and actions, and the sector's z band
// and bounding box. All fields are little-endian. Times are readings of the program clock
// (milliseconds since its first reading, unsigned 32 bits that wrap).
//
//   type 64  RequestTimePacketClass                  TimeSent; priority 63                     4 bytes
//   type 48  SetClientTimePacketClass                ClientSent, ServerReceived, ServerSent;
//                                                    priority 63                              12 bytes
//   type 43  InitRenderStatePacketClass              GameID, RenderStateID, LinkID            12 bytes
//   type 44  ActivateRenderStatePacketClass          GameID, RenderStateID                     8 bytes
//   type 45  ActivateNextRenderStateOncePacketClass  as type 44                                8 bytes
//   type 46  DeactivateRenderStatePacketClass        as type 44                                8 bytes
//   type 42  OptionPacketClass                       GameID, OptionType (int32), OptionVar (byte)
//                                                                                              9 bytes
//   type 41  ActionPacketClass                       GameID, Action, Target, OptionalVar      16 bytes
//   type 39  SetZBandPacketClass                     Min, Max (floats)                         8 bytes
//   type 40  SetBBoxPacketClass                      XMin, YMin, XMax, YMax (floats)          16 bytes
// The time messages stamp themselves: a build stores the sender's clock in the field it sends last,
// a read stores the receiver's clock in the field that is never sent. The client never receives
// types 41, 42 and 64.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"

class RequestTimePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 64;
  RequestTimePacketClass() = default;
  // Reads TimeSent and stamps TimeReceived with the receiver's clock.
  explicit RequestTimePacketClass(RawPacketClass& raw);

  // Stamps TimeSent with the clock, then writes it.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 63; }

  uint32_t TimeSent = 0;
  uint32_t TimeReceived = 0;  // never sent
};

class SetClientTimePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 48;
  // Reads the three times and stamps ClientReceived with the receiver's clock.
  explicit SetClientTimePacketClass(RawPacketClass& raw);

  // Stamps ServerSent with the clock, then writes the three times.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 63; }

  // The round trip: the client's wait less the server's, each a difference of one clock's readings
  // (right across the wrap of that clock). Negative only when the clocks disagree on their rates.
  int64_t Get_Round_Trip() const;
  // The server's clock less the client's, from the middles of the two waits: half of
  // (ServerReceived - ClientSent) + (ServerSent - ClientReceived), in signed 64 bits, so neither the
  // sums nor an offset of either sign wrap.
  int64_t Get_Clock_Correction() const;

  uint32_t ClientSent = 0;
  uint32_t ServerReceived = 0;
  uint32_t ServerSent = 0;
  uint32_t ClientReceived = 0;  // never sent
};

// The four render-state messages: an object, a render state, and for type 43 the linked one.
class RenderStatePacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  uint32_t RenderStateID = 0;
  int32_t Channel = -1;  // chosen by the sender; a received message keeps the default channel

 protected:
  RenderStatePacketClass(int16_t type, const char* name, RawPacketClass& raw);

  int16_t Type;
  const char* Name;
};

class InitRenderStatePacketClass : public RenderStatePacketClass {
 public:
  static constexpr int16_t TYPE = 43;
  explicit InitRenderStatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;

  uint32_t LinkID = 0;
};

class ActivateRenderStatePacketClass : public RenderStatePacketClass {
 public:
  static constexpr int16_t TYPE = 44;
  explicit ActivateRenderStatePacketClass(RawPacketClass& raw)
      : RenderStatePacketClass(TYPE, "Activate_Render_State", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class ActivateNextRenderStateOncePacketClass : public RenderStatePacketClass {
 public:
  static constexpr int16_t TYPE = 45;
  explicit ActivateNextRenderStateOncePacketClass(RawPacketClass& raw)
      : RenderStatePacketClass(TYPE, "Activate_Next_Render_State_Once", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class DeactivateRenderStatePacketClass : public RenderStatePacketClass {
 public:
  static constexpr int16_t TYPE = 46;
  explicit DeactivateRenderStatePacketClass(RawPacketClass& raw)
      : RenderStatePacketClass(TYPE, "Deactivate_Render_State", raw) {}
  bool Process_Packet(PacketSessionClass* instance) override;
};

class OptionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 42;
  OptionPacketClass(int32_t game_id, int32_t option_type, uint8_t option_var)
      : GameID(game_id), OptionType(option_type), OptionVar(option_var) {}
  explicit OptionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 9; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t OptionType = 0;
  uint8_t OptionVar = 0;
};

class ActionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 41;
  // The action code is a signed byte, widened with its sign.
  ActionPacketClass(int32_t game_id, int8_t action, int32_t target, int32_t optional_var)
      : GameID(game_id), Action(action), Target(target), OptionalVar(optional_var) {}
  explicit ActionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Action = 0;  // -128 to 127
  int32_t Target = 0;
  int32_t OptionalVar = 0;
};

class SetZBandPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 39;
  explicit SetZBandPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  float Min = 0.0f;
  float Max = 0.0f;
};

class SetBBoxPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 40;
  explicit SetBBoxPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  float XMin = 0.0f;
  float YMin = 0.0f;
  float XMax = 0.0f;
  float YMax = 0.0f;
};
