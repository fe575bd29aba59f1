/*
 * Converts the small session messages, among them sounds, damage and skill use, between objects
 * and raw packets. Each constructor reads the fields in the order its Build_Raw_Packet writes
 * them, and that order is the whole format, as no field is tagged. Messages that come from the
 * server also pass themselves to a session handler through Process_Packet. The sound message is
 * the only one of variable length; it and the sound command check the values they read and fail
 * the packet when these are out of range.
 */
#include "app/Packets/pksound_skill.h"

#include <cstring>

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

// ---- 101 ----

SoundPacketClass::SoundPacketClass(RawPacketClass& raw) {
  int32_t length = 0;
  // The length comes from the wire and is held in a local until the name has passed every check,
  // so SoundNameLength never describes a name that was refused.
  if (!raw.Read_Long(length)) return;
  // Must come before the allocation, where a negative length would turn into a huge size_t.
  if (length < 0) {
    raw.Fail_Read("sound name of negative length");
    return;
  }
  // Remaining no longer includes the four length bytes. The five bytes of Channel and Queue are
  // not set aside here; if the name takes them too, the reads after it come up short.
  if (length > raw.Remaining()) {
    raw.Fail_Read("sound name longer than the payload");
    return;
  }
  // Length 0 means no name: SoundName stays null and Get_Sound_Name returns the empty text.
  if (length > 0) {
    std::unique_ptr<char[]> name = std::make_unique<char[]>(static_cast<size_t>(length));
    if (raw.Read(name.get(), length) != length) return;
    // Get_Sound_Name hands the buffer out as a C string, and Describe prints it with %s, so
    // without a final zero they would run past its end. The length includes that zero: "beep"
    // travels as 5 bytes.
    if (name[length - 1] != '\0') {
      raw.Fail_Read("sound name without its terminating zero");
      return;
    }
    // Pointer and length are set together, since Build_Raw_Packet and Get_Payload_Size rely on
    // both.
    SoundName = std::move(name);
    SoundNameLength = length;
  }
  if (!raw.Read_Long(Channel) || !raw.Read_Byte(Queue)) return;
  // Tested last, when the fields are all read. Only the lower bound is checked, so channel 16
  // passes here and reaches the handler.
  if (Channel < 0) raw.Fail_Read("sound channel below 0");
}

std::unique_ptr<RawPacketClass> SoundPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // A null name or a length of 0 or less is sent as length 0. Get_Payload_Size uses the same
  // expression, and the two must stay alike or the announced size would differ from the bytes
  // written.
  const int32_t length = SoundName && SoundNameLength > 0 ? SoundNameLength : 0;
  raw->Write_Long(length);
  if (length > 0) raw->Write(SoundName.get(), length);
  raw->Write_Long(Channel);
  raw->Write_Byte(Queue);
  return Finish_Raw_Packet(std::move(raw));
}

bool SoundPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Sound(*this);
  return true;
}

int32_t SoundPacketClass::Get_Payload_Size() {
  const int32_t length = SoundName && SoundNameLength > 0 ? SoundNameLength : 0;
  // The 9 bytes are the length, Channel and Queue, so a 5-byte name gives 14. A length above
  // MAX_PACKET_SIZE returns a value just over the limit instead of a sum that could overflow
  // int32.
  return length > MAX_PACKET_SIZE ? MAX_PACKET_SIZE + 1 : length + 9;
}

int32_t SoundPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Client Sound Packet {SoundName=%s Channel=%d Queue=%d}", Get_Sound_Name(), Channel,
                       Queue);
}

// ---- 102 ----

SoundCommandPacketClass::SoundCommandPacketClass(RawPacketClass& raw) {
  // Both fields are read before the test because Command decides whether Channel matters: command
  // 2 with channel -1 is accepted, command 0 with channel -1 is not.
  if (!raw.Read_Long(Command) || !raw.Read_Long(Channel)) return;
  // Only the commands for one channel use it.
  if ((Command == COMMAND_STOP || Command == COMMAND_STOP_AND_CLEAR) && Channel < 0) {
    raw.Fail_Read("sound channel below 0");
  }
}

std::unique_ptr<RawPacketClass> SoundCommandPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Command);
  raw->Write_Long(Channel);
  return Finish_Raw_Packet(std::move(raw));
}

bool SoundCommandPacketClass::Process_Packet(PacketSessionClass* instance) {
  // A null session is asserted on and then answered with true, the same result as a handled
  // message.
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Sound_Command(*this);
  return true;
}

int32_t SoundCommandPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Client Sound Command Packet {Command=%d Channel=%d}", Command, Channel);
}

// ---- 100 ----

ClickIndicatorPacketClass::ClickIndicatorPacketClass(RawPacketClass& raw) {
  // One byte followed by an int32 without padding makes the 5 bytes of Get_Payload_Size.
  raw.Read_Byte(TurnOn);
  raw.Read_Long(ObjID);
}

std::unique_ptr<RawPacketClass> ClickIndicatorPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Byte(TurnOn);
  raw->Write_Long(ObjID);
  return Finish_Raw_Packet(std::move(raw));
}

bool ClickIndicatorPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Click_Indicator(*this);
  return true;
}

int32_t ClickIndicatorPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Click Indicator Packet {TurnOn=%d ObjID=%d}", TurnOn, ObjID);
}

// ---- 96 ----

UITriggerPacketClass::UITriggerPacketClass(RawPacketClass& raw) {
  raw.Read_Long(ID);
  // Action is taken as it comes; no range is checked here.
  raw.Read_Long(Action);
}

std::unique_ptr<RawPacketClass> UITriggerPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(ID);
  raw->Write_Long(Action);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t UITriggerPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {ID=%d Action=%d }", DISPLAY_NAME, ID, Action);
}

// ---- 95 ----

DamagePacketClass::DamagePacketClass(RawPacketClass& raw) {
  // Damage is a float and the other three are int32, all four bytes wide, so swapping two of them
  // would keep the size of 16 and go unnoticed by any length check.
  raw.Read_Float(Damage);
  raw.Read_Long(Type);
  raw.Read_Long(Source);
  raw.Read_Long(Victim);
}

std::unique_ptr<RawPacketClass> DamagePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Float(Damage);
  raw->Write_Long(Type);
  raw->Write_Long(Source);
  raw->Write_Long(Victim);
  return Finish_Raw_Packet(std::move(raw));
}

bool DamagePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Damage(*this);
  return true;
}

int32_t DamagePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Client Damage Packet {Damage=%f Type=%d Source=%d Victim=%d}",
                       static_cast<double>(Damage), Type, Source, Victim);
}

// ---- 83 ----

SkillPacketClass::SkillPacketClass(RawPacketClass& raw) {
  // The same layout as the ability message, three int32 in 12 bytes; the packet type alone tells
  // them apart on the wire.
  raw.Read_Long(GameID);
  raw.Read_Long(Action);
  raw.Read_Long(SkillIndex);
}

std::unique_ptr<RawPacketClass> SkillPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(Action);
  raw->Write_Long(SkillIndex);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t SkillPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Skill {GameID=%d Action=%d, SkillIndex=%d}", GameID, Action, SkillIndex);
}

// ---- 84 ----

AbilityPacketClass::AbilityPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(Action);
  // The index takes the third place, where the skill message has SkillIndex.
  raw.Read_Long(AbilityIndex);
}

std::unique_ptr<RawPacketClass> AbilityPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(Action);
  raw->Write_Long(AbilityIndex);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t AbilityPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Skill {GameID=%d Action=%d, AbilityIndex=%d}", GameID, Action, AbilityIndex);
}
