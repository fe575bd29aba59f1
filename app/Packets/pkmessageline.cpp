/*
 * Converts message-line packets between raw payloads and fields, and passes received ones to the
 * session. Constructors read the fields in the order Build_Raw_Packet writes them, so the two must
 * change together, along with Get_Payload_Size. Queued and pushed lines share a base class for
 * this and differ in type number, name and session handler.
 */
#include "app/Packets/pkmessageline.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pkfields.h"
#include "base/report/debug_report.h"

namespace {

// A null session trips the assert; the false result then keeps Process_Packet from calling through
// the pointer where the assert lets execution go on.
bool Have_Session(PacketSessionClass* instance) {
  if (instance != nullptr) return true;
  G_ASSERT(instance);
  return false;
}

}  // namespace

// ---- 31, 32 ----

EphemeralMessageLinePacketClass::EphemeralMessageLinePacketClass(RawPacketClass& raw) {
  // Stops at the first text that fails to read, so the fields after it keep their defaults.
  if (!Read_Text_Field(raw, String)) return;
  if (!Read_Text_Field(raw, Ephemeral_Type)) return;
  raw.Read_Long(TimeMS);
}

std::unique_ptr<RawPacketClass> EphemeralMessageLinePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_String(String.c_str());
  raw->Write_String(Ephemeral_Type.c_str());
  raw->Write_Long(TimeMS);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t EphemeralMessageLinePacketClass::Get_Payload_Size() {
  // The 6 is a terminating zero for each text plus four bytes of TimeMS: texts of 5 and 3
  // characters give 5 + 3 + 6 = 14.
  return Payload_Size_Of(int64_t(String.size()) + int64_t(Ephemeral_Type.size()) + 6);
}

int32_t EphemeralMessageLinePacketClass::Describe(char* buffer, int32_t size) {
  const char* name = Get_Name();
  // The base Get_Name returns null, which must not reach %s.
  return Describe_Text(buffer, size, "%s {String=%.127s Ephemeral_Type=%.127s TimeMS=%d}", name ? name : "",
                       String.c_str(), Ephemeral_Type.c_str(), TimeMS);
}

bool QueueMessageLinePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Queue_Message_Line(*this);
  return true;
}

bool PushMessageLinePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Push_Message_Line(*this);
  return true;
}

// ---- 33 ----

SuperLinePacketClass::SuperLinePacketClass(RawPacketClass& raw) { Read_Text_Field(raw, String); }

std::unique_ptr<RawPacketClass> SuperLinePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_String(String.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool SuperLinePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Super_Line(*this);
  return true;
}

int32_t SuperLinePacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(String.size()) + 1); }

int32_t SuperLinePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {String=%.127s}", "SuperLine", String.c_str());
}

// ---- 34 ----

std::unique_ptr<RawPacketClass> ClearMessageLinePacketClass::Build_Raw_Packet() {
  // The type number is the whole message, so nothing is written between begin and finish.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  return Finish_Raw_Packet(std::move(raw));
}

bool ClearMessageLinePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Clear_Message_Line(*this);
  return true;
}

int32_t ClearMessageLinePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "ClearMessageLine {}");
}
