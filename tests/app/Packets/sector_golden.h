#pragma once
// Golden messages of the sector set-up, render-state, clock, dialog and aux-data families: a table
// row names a type and its payload, and the checks read it through the factory, rebuild it, describe
// it, and hand it to a session that records which operation it reached.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/packet_base/pk.h"
#include "app/dbgmgr/program_clock.h"
#include "packet_bytes.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"

// Records the session operation each received message calls.
struct SectorRecorder : PacketSessionClass {
  void On_Starbase_Set(const StarbaseSetPacketClass&) override { Calls.push_back("starbase set"); }
  void On_Starbase_Tow(const StarbaseTowPacketClass&) override { Calls.push_back("starbase tow"); }
  void On_Mode_Change(const ModeChangePacketClass&) override { Calls.push_back("mode change"); }
  void On_Create_Attachment(const CreateAttachmentPacketClass&) override { Calls.push_back("attachment"); }
  void On_Dialog(const DialogPacketClass&) override { Calls.push_back("dialog"); }
  void On_Client_Ship(const ClientShipPacketClass&) override { Calls.push_back("client ship"); }
  void On_Server_Parameters(const ServerParametersPacketClass&) override { Calls.push_back("server parameters"); }
  void On_Set_Client_Type(const SetClientTypePacketClass&) override { Calls.push_back("client type"); }
  void On_Spline(const SplinePacketClass&) override { Calls.push_back("spline"); }
  void On_Client_Avatar(const ClientAvatarPacketClass&) override { Calls.push_back("client avatar"); }
  void On_Set_Client_Time(const SetClientTimePacketClass&) override { Calls.push_back("client time"); }
  void On_Init_Render_State(const InitRenderStatePacketClass&) override { Calls.push_back("init render state"); }
  void On_Activate_Render_State(const ActivateRenderStatePacketClass&) override {
    Calls.push_back("activate render state");
  }
  void On_Activate_Next_Render_State_Once(const ActivateNextRenderStateOncePacketClass&) override {
    Calls.push_back("activate next render state once");
  }
  void On_Deactivate_Render_State(const DeactivateRenderStatePacketClass&) override {
    Calls.push_back("deactivate render state");
  }
  void On_Set_ZBand(const SetZBandPacketClass&) override { Calls.push_back("z band"); }
  void On_Set_BBox(const SetBBoxPacketClass&) override { Calls.push_back("bounding box"); }
  void On_Group_Action(const GroupPacketClass&) override { Calls.push_back("group action"); }
  void On_Message_String(const MessageStringPacketClass&) override { Calls.push_back("message string"); }
  void On_Aux_Data(const AuxDataPacketClass&) override { Calls.push_back("aux data"); }
  void On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass&) override { Calls.push_back("player var aux data"); }
  std::vector<std::string> Calls;
};

template <class T>
bool Is_Class(PacketClass& packet) {
  return dynamic_cast<T*>(&packet) != nullptr;
}

struct GoldenCase {
  const char* Name;
  int16_t Type;
  std::vector<uint8_t> Payload;
  bool (*Class)(PacketClass&);
  std::string Describe;
  int32_t Channel;
  int32_t Priority;
  const char* Handled;  // the session operation, or null for a type the client never receives
};

// The factory makes the case's class from its bytes; it rebuilds exactly those bytes with the case's
// transport values, describes itself as given, and reaches its session operation (a type the client
// never receives, or a session without the operation, is reported and the message consumed).
inline void Expect_Golden(const GoldenCase& c) {
  SCOPED_TRACE(c.Name);
  const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_NE(packet, nullptr);
  EXPECT_TRUE(c.Class(*packet));
  EXPECT_EQ(packet->Get_Payload_Size(), static_cast<int32_t>(c.Payload.size()));
  std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(Wire_Bytes(*raw), bytes);
  EXPECT_EQ(raw->Channel, c.Channel);
  EXPECT_EQ(raw->Priority, c.Priority);
  EXPECT_TRUE(raw->Reliable);
  EXPECT_FALSE(raw->Close_Channel);
  char text[512] = {};
  packet->Describe(text, sizeof text);
  EXPECT_EQ(std::string(text), c.Describe);

  SectorRecorder session;
  ReportCapture reports;
  EXPECT_TRUE(packet->Process_Packet(&session));
  if (c.Handled != nullptr) {
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.Handled});
    EXPECT_EQ(reports.Count(), 0u);
    // A session that does not handle the type, and no session at all: a report, and the message is
    // consumed.
    PacketSessionClass plain;
    EXPECT_TRUE(packet->Process_Packet(&plain));
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(packet->Process_Packet(nullptr));
    EXPECT_EQ(reports.Count(), 2u);
  } else {
    EXPECT_TRUE(session.Calls.empty());
    EXPECT_EQ(reports.Count(), 1u);
  }
}

// Little-endian bytes of 32-bit values and floats, for payload tables.
inline std::vector<uint8_t> LE32(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}
inline std::vector<uint8_t> LEF(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint32_t v = 0;
    static_assert(sizeof v == sizeof f);
    __builtin_memcpy(&v, &f, sizeof v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return out;
}
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Holds the program clock at a known reading while it lives: the manual clock runs, and the program
// clock's base is taken afresh, so every reading answers `now` until the test moves the clock.
class FixedProgramClock {
 public:
  explicit FixedProgramClock(uint32_t now) {
    plat::Set_Manual_Clock(true, 100000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();  // takes the base: 0
    plat::Advance_Manual_Clock(now);
  }
  ~FixedProgramClock() {
    plat::Set_Manual_Clock(false);
    Reset_Program_Clock();
  }
  FixedProgramClock(const FixedProgramClock&) = delete;
  FixedProgramClock& operator=(const FixedProgramClock&) = delete;
  void Advance(uint32_t ms) { plat::Advance_Manual_Clock(ms); }
};

inline std::vector<uint8_t> Text_Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
