/*
 * Turns small session messages into fields and back, and hands most received ones to the session.
 * A constructor taking the raw message reads the fields in wire order, Build_Raw_Packet writes
 * them in that same order, and the two must change together, along with the payload size the class
 * reports. Process_Packet, where defined here, passes the decoded message to the session handler
 * for its type. The two time messages also read the program clock while being read or built, and
 * the round trip and clock correction are worked out from those stamps.
 */
#include "app/Packets/pktime.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "app/dbgmgr/program_clock.h"
#include "base/report/debug_report.h"

// ---- Time request ----

RequestTimePacketClass::RequestTimePacketClass(RawPacketClass& raw) {
  Read_Unsigned(raw, TimeSent);
  // Taken while the message is decoded, so any time it waited before this constructor ran counts
  // as travel time.
  TimeReceived = Get_Program_Time_Ms();
}

// Each build overwrites TimeSent, so building the same object twice gives two messages with
// different times.
std::unique_ptr<RawPacketClass> RequestTimePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // The stamp has to come before the write; after it, the message would carry the old value, 0 on
  // a first build.
  TimeSent = Get_Program_Time_Ms();
  // The cast only changes the type for the writer, the 32 bits stay: a reading of 3000000000 is
  // passed as -1294967296.
  raw->Write_Long(static_cast<int32_t>(TimeSent));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RequestTimePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {TimeSent=%u TimeReceived=%u}", "Request_Time", TimeSent, TimeReceived);
}

// ---- Client time ----

SetClientTimePacketClass::SetClientTimePacketClass(RawPacketClass& raw) {
  Read_Unsigned(raw, ClientSent);
  Read_Unsigned(raw, ServerReceived);
  Read_Unsigned(raw, ServerSent);
  // The fourth time of the exchange. It closes the client's wait that ClientSent opened, so both
  // calculations below depend on it being read here and not later.
  ClientReceived = Get_Program_Time_Ms();
}

std::unique_ptr<RawPacketClass> SetClientTimePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Stamped as late as possible, so that the server's own delay falls between ServerReceived and
  // ServerSent and can be taken out of the round trip. The other two times go out as they stand.
  ServerSent = Get_Program_Time_Ms();
  raw->Write_Long(static_cast<int32_t>(ClientSent));
  raw->Write_Long(static_cast<int32_t>(ServerReceived));
  raw->Write_Long(static_cast<int32_t>(ServerSent));
  return Finish_Raw_Packet(std::move(raw));
}

// Without a session the message is reported and dropped. The result is true in both cases, so the
// caller cannot tell from it whether a handler ran.
bool SetClientTimePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Set_Client_Time(*this);
  return true;
}

// With ClientSent=1000, ServerReceived=5040, ServerSent=5050 and ClientReceived=1100, the client
// waited 100 ms and the server held the message for 10, which gives 90. The offset between the two
// clocks drops out, because no subtraction mixes them.
int64_t SetClientTimePacketClass::Get_Round_Trip() const {
  // Unsigned subtraction carries over a wrap: sent at 4294967290 and received at 20 gives 26.
  const uint32_t client_wait = ClientReceived - ClientSent;
  const uint32_t server_wait = ServerSent - ServerReceived;
  // Widened before subtracting, so a server wait that is 5 longer than the client's gives -5 and
  // not a number near 4 billion.
  return static_cast<int64_t>(client_wait) - static_cast<int64_t>(server_wait);
}

// With the times 1000, 5040, 5050 and 1100 the differences are 4040 and 3950, and their half sum
// is 3995. Travel time adds to the first and takes from the second, so it cancels when both
// directions take equally long; otherwise half the difference stays in the result.
int64_t SetClientTimePacketClass::Get_Clock_Correction() const {
  const int64_t at_arrival = static_cast<int64_t>(ServerReceived) - static_cast<int64_t>(ClientSent);
  const int64_t at_answer = static_cast<int64_t>(ServerSent) - static_cast<int64_t>(ClientReceived);
  // The division drops the fraction toward zero: a sum of -3 gives -1.
  return (at_arrival + at_answer) / 2;
}

int32_t SetClientTimePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {ClientSent=%u ServerReceived=%u ServerSent=%u ClientReceived=%u}",
                       "Set_Client_Time", ClientSent, ServerReceived, ServerSent, ClientReceived);
}

// ---- Render states ----

RenderStatePacketClass::RenderStatePacketClass(int16_t type, const char* name, RawPacketClass& raw)
    : Type(type), Name(name) {
  raw.Read_Long(GameID);
  Read_Unsigned(raw, RenderStateID);
}

// Serves types 44, 45 and 46, which differ on the wire only in the Type their constructors hand
// down.
std::unique_ptr<RawPacketClass> RenderStatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(static_cast<int32_t>(RenderStateID));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RenderStatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d RenderStateID=%u}", Name, GameID, RenderStateID);
}

InitRenderStatePacketClass::InitRenderStatePacketClass(RawPacketClass& raw)
    : RenderStatePacketClass(TYPE, "Initialize_Render_State", raw) {
  // The base constructor has already consumed GameID and RenderStateID, so this read continues at
  // the ninth byte.
  Read_Unsigned(raw, LinkID);
}

// Repeats the base fields because the base build finishes the message before LinkID could be
// added. A field added to the base has to be added here too.
std::unique_ptr<RawPacketClass> InitRenderStatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(static_cast<int32_t>(RenderStateID));
  raw->Write_Long(static_cast<int32_t>(LinkID));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t InitRenderStatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d RenderStateID=%u, LinkID=%u}", Name, GameID, RenderStateID,
                       LinkID);
}

bool InitRenderStatePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Init_Render_State(*this);
  return true;
}

// The payload equals that of types 45 and 46; only the class, and so the handler called, tells the
// three apart.
bool ActivateRenderStatePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Activate_Render_State(*this);
  return true;
}

bool ActivateNextRenderStateOncePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Activate_Next_Render_State_Once(*this);
  return true;
}

bool DeactivateRenderStatePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Deactivate_Render_State(*this);
  return true;
}

// ---- Option ----

OptionPacketClass::OptionPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(OptionType);
  // A single byte after two 4-byte fields, hence the payload of 9; reading it as a long would run
  // past the end.
  raw.Read_Byte(OptionVar);
}

std::unique_ptr<RawPacketClass> OptionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(OptionType);
  raw->Write_Byte(OptionVar);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t OptionPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d OptionType=%d OptionVar=%d}", "Option", GameID, OptionType,
                       OptionVar);
}

// ---- Action ----

ActionPacketClass::ActionPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(Action);
  raw.Read_Long(Target);
  raw.Read_Long(OptionalVar);
}

std::unique_ptr<RawPacketClass> ActionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  // Sent as four bytes although the constructor takes one: an action of -2 goes out as -2, not as
  // 254.
  raw->Write_Long(Action);
  raw->Write_Long(Target);
  raw->Write_Long(OptionalVar);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ActionPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Action=%d Target %d OptionalVar %d}", "Action", GameID, Action,
                       Target, OptionalVar);
}

// ---- Z band ----

SetZBandPacketClass::SetZBandPacketClass(RawPacketClass& raw) {
  // The pair is taken as sent: nothing here compares or swaps the two.
  raw.Read_Float(Min);
  raw.Read_Float(Max);
}

std::unique_ptr<RawPacketClass> SetZBandPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Float(Min);
  raw->Write_Float(Max);
  return Finish_Raw_Packet(std::move(raw));
}

bool SetZBandPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Set_ZBand(*this);
  return true;
}

int32_t SetZBandPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Min=%f Max=%f}", "Set_ZBand", static_cast<double>(Min),
                       static_cast<double>(Max));
}

// ---- Bounding box ----

SetBBoxPacketClass::SetBBoxPacketClass(RawPacketClass& raw) {
  // The minimum corner comes first, then the maximum corner. All four are floats, so reading both
  // x values first would raise no error and would silently exchange YMin and XMax.
  raw.Read_Float(XMin);
  raw.Read_Float(YMin);
  raw.Read_Float(XMax);
  raw.Read_Float(YMax);
}

std::unique_ptr<RawPacketClass> SetBBoxPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Float(XMin);
  raw->Write_Float(YMin);
  raw->Write_Float(XMax);
  raw->Write_Float(YMax);
  return Finish_Raw_Packet(std::move(raw));
}

bool SetBBoxPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Set_BBox(*this);
  return true;
}

int32_t SetBBoxPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {XMin=%f YMin=%f XMax=%f YMax=%f}", "Set_BBox", static_cast<double>(XMin),
                       static_cast<double>(YMin), static_cast<double>(XMax), static_cast<double>(YMax));
}
