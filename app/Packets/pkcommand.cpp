/*
 * Reads, writes and describes the ship control messages: steering, moving, targeting and debug
 * commands. The raw constructors read all their fields without checking in between, and
 * Build_Raw_Packet writes them back in the same order. Steering and target requests each serve two
 * message types with one class, so the type number and display name are given at construction.
 * Describe turns move and debug codes into names through two tables indexed by the code itself.
 * Set_Target also has a handler here that passes it to the session.
 */
#include "app/Packets/pkcommand.h"

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

namespace {

// Indexed by move type, so the order is part of the meaning: 0 is Move_Forward and 3 is Stop. Too
// many names do not compile, but too few leave null entries at the end.
constexpr const char* Move_Names[MOVE_TYPE_COUNT] = {
    "Move_Forward",      "Move_Backward",          "Move_Run",      "Stop",
    "Debug_Move_Forward", "Debug_Move_Backward",   "Debug_StopJump_Forward", "Jump_Backward",
    "Jump_To",           "Autopilot",              "Autofollow toggle", "Autolevel toggle",
};

// Indexed by command number: 0 is Create_Ship and 10 is Refuel_Ship. Inserting a label anywhere
// but at the end renames the commands behind it.
constexpr const char* Debug_Labels[DEBUG_COMMAND_COUNT] = {
    "Create_Ship",
    "Create_Planet",
    "Create_Nebula",
    "Create_Stargate",
    "Create_Drones",
    "Create_Star_Base",
    "Create_Planet_Cargo_Transport",
    "Create_Planet_Personel_Transport",
    "Create_Planet_Rover",
    "Create_Planet_Ore",
    "Refuel_Ship",
    "Inc_Pos_Updates",
    "Dec_Pos_Updates",
    "Next_Hull",
    "Prev_Hull",
    "Create_Component",
    "Toggle_Autolevel",
    "Inc_Max_Pitch",
    "Dec_Max_Pitch",
    "Inc_Zband_Width",
    "Dec_Zband_Width",
    "Next_Sector",
    "Toggle_Rotate_Interp",
    "Fill_Inventory",
    "Kill_Server",
    "Toggle_Reporters",
    "Test_Script",
    "Script_Interactive",
    "Create_Test_Component",
    "Give_money_100000",
    "Toggle_invulnerability,Buff_skills",
    "Set_debug_mode",
    "Apply_damage",
    "Snoop",
    "Set_super_client",
};

}  // namespace

const char* Get_Move_Name(int move_type) {
  // A received move type can be any byte value, so numbers outside the table quietly become
  // unknown.
  return move_type >= 0 && move_type < MOVE_TYPE_COUNT ? Move_Names[move_type] : "unknown";
}

const char* Get_Debug_Command_Label(int32_t command) {
  const int32_t DebugIdx = command;
  constexpr int32_t label_count = DEBUG_COMMAND_COUNT;
  // Unlike a move type, a command outside the table is also reported by the assert before unknown
  // is returned.
  if (!(DebugIdx >= 0 && DebugIdx < label_count)) {
    G_ASSERT(DebugIdx >= 0 && DebugIdx < label_count);
    return "unknown";
  }
  return Debug_Labels[DebugIdx];
}

// ---- Turn, Tilt ----

SteerPacketClass::SteerPacketClass(int16_t type, const char* name, RawPacketClass& raw) : Type(type), Name(name) {
  raw.Read_Long(GameID);
  raw.Read_Float(Intensity);
}

std::unique_ptr<RawPacketClass> SteerPacketClass::Build_Raw_Packet() {
  // Uses the Type member given at construction, not a class constant, since the same layout goes
  // out under two numbers.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Float(Intensity);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t SteerPacketClass::Describe(char* buffer, int32_t size) {
  // The %f format takes a double.
  return Describe_Text(buffer, size, "%s {GameID=%d Intensity=%f}", Name, GameID, static_cast<double>(Intensity));
}

// ---- Move ----

MovePacketClass::MovePacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Byte(MoveType);
}

std::unique_ptr<RawPacketClass> MovePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Byte(MoveType);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t MovePacketClass::Describe(char* buffer, int32_t size) {
  // MoveType 2 shows as Move_Run.
  return Describe_Text(buffer, size, "%s {GameID=%d MoveType=%s}", "Move", GameID, Get_Move_Name(MoveType));
}

// ---- Request_Target, Request_Target_Target ----

TargetRequestPacketClass::TargetRequestPacketClass(int16_t type, const char* name, RawPacketClass& raw)
    : Type(type), Name(name) {
  // GameID comes first here, the reverse of Set_Target.
  raw.Read_Long(GameID);
  raw.Read_Long(TargetID);
}

std::unique_ptr<RawPacketClass> TargetRequestPacketClass::Build_Raw_Packet() {
  // As with steering, the number comes from the object, so a message goes out under the type it
  // was made with.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(TargetID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t TargetRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d TargetID=%d}", Name, GameID, TargetID);
}

// ---- Set_Target ----

SetTargetPacketClass::SetTargetPacketClass(RawPacketClass& raw) {
  // TargetID comes before GameID. Both are 32-bit, so swapping them would still read without an
  // error but exchange the two ids; the writes below must keep this order.
  raw.Read_Long(TargetID);
  raw.Read_Long(GameID);
}

std::unique_ptr<RawPacketClass> SetTargetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(TargetID);
  raw->Write_Long(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

bool SetTargetPacketClass::Process_Packet(PacketSessionClass* instance) {
  // A missing session is reported and the message dropped, still with the result true.
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Set_Target(*this);
  return true;
}

int32_t SetTargetPacketClass::Describe(char* buffer, int32_t size) {
  // GameID is sent but not shown in this text.
  return Describe_Text(buffer, size, "%s {TargetID=%d}", "Set_Target", TargetID);
}

// ---- Debug ----

DebugPacketClass::DebugPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(Command);
  raw.Read_Long(UserData);
}

std::unique_ptr<RawPacketClass> DebugPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  // The command is written as it stands; its range is tested only when a label is looked up.
  raw->Write_Long(Command);
  raw->Write_Long(UserData);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t DebugPacketClass::Describe(char* buffer, int32_t size) {
  // Command 10 shows as Refuel_Ship. Describing a command outside the table raises the assert in
  // the label lookup.
  return Describe_Text(buffer, size, "%s {GameID=%d Command=%s UserData=%d}", "Debug", GameID,
                       Get_Debug_Command_Label(Command), UserData);
}
