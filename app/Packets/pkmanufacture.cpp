/*
 * Converts the mission, manufacturing, refinery and petition messages between member fields and
 * payload bytes. Constructors taking a RawPacketClass read the fields in the order and byte order
 * that Build_Raw_Packet writes, so both sides must be changed together. Most of the messages are a
 * fixed row of 32-bit numbers; the petition also carries three texts of variable length, which are
 * copied on creation, checked for their ending when read and measured anew for the payload size.
 * Only the manufacture set message calls a session handler here.
 */
#include "app/Packets/pkmanufacture.h"

#include <cstring>

#include "app/shared/game_def_text.h"
#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

namespace {

// Returns a copy owned by the caller, ending zero included, so "Error" takes 6 bytes. The
// replacement text must not be null itself, because its length is measured whenever text is null.
std::unique_ptr<char[]> Copy_Text(const char* text, const char* missing) {
  if (text == nullptr) text = missing;
  const size_t length = std::strlen(text);
  std::unique_ptr<char[]> copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

// A C string that must end inside the payload; otherwise the message is dropped.
bool Read_Terminated_Text(RawPacketClass& raw, std::unique_ptr<char[]>* text) {
  // After an earlier failed read nothing more is scanned, and the first failure stands as the
  // cause.
  if (raw.Read_Failed()) return false;
  const int remaining = raw.Remaining();
  const uint8_t* at = raw.Payload.Get_Buffer() + raw.Payload.Get_Position();
  // The search covers only the bytes left in the payload, so Read_String cannot run past its end
  // looking for a zero. With "abc" left and no zero after it, the text is refused. An empty text
  // still needs its one zero byte, so nothing left is a failure too. The test for a count of zero
  // or less comes first, since a negative count would turn into a huge size_t.
  if (remaining <= 0 || std::memchr(at, 0, static_cast<size_t>(remaining)) == nullptr) {
    raw.Fail_Read("text without its terminating zero");
    return false;
  }
  *text = raw.Read_String();
  // A null from Read_String also counts as failure, so true means that the caller's pointer holds
  // a text.
  return *text != nullptr;
}

}  // namespace

// ---- MissionForfeitPacketClass ----

MissionForfeitPacketClass::MissionForfeitPacketClass(RawPacketClass& raw) {
  // The _Net calls use most significant byte first. Reading with them and writing without them
  // would swap the bytes of each number.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(MissionID);
}

std::unique_ptr<RawPacketClass> MissionForfeitPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(MissionID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t MissionForfeitPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Mission Forfeit request {playerid=%d} Internal Mission ID = %d", PlayerID, MissionID);
}

// ---- MissionDismissPacketClass ----

MissionDismissPacketClass::MissionDismissPacketClass(RawPacketClass& raw) {
  // The same layout as the forfeit message; only the type number separates the two, so the fields
  // alone cannot show which was meant.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(MissionID);
}

std::unique_ptr<RawPacketClass> MissionDismissPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(MissionID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t MissionDismissPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Mission Dismiss request {playerid=%d} Internal Mission ID = %d", PlayerID, MissionID);
}

// ---- ManufactureCategoryRequestPacketClass ----

ManufactureCategoryRequestPacketClass::ManufactureCategoryRequestPacketClass(RawPacketClass& raw) {
  // Mode is taken as it comes, with no range check, so a received value may lie outside 1 to 3.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(Mode);
}

std::unique_ptr<RawPacketClass> ManufactureCategoryRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(Mode);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ManufactureCategoryRequestPacketClass::Describe(char* buffer, int32_t size) {
  char mode[32];
  // The mode is shown as text, not as a number. The buffer's size goes along with it, and the
  // buffer only has to last until Describe_Text has used it.
  Mfg_Mode_To_String(mode, sizeof mode, Mode);
  return Describe_Text(buffer, size, "Manufacture Item Category request {player=%d} Mode = %s", PlayerID, mode);
}

// ---- ManufactureCategoryPacketClass ----

ManufactureCategoryPacketClass::ManufactureCategoryPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(Category);
}

std::unique_ptr<RawPacketClass> ManufactureCategoryPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(Category);
  return Finish_Raw_Packet(std::move(raw));
}

// The text opens with the same words as that of type 113; the label Category in place of Mode
// tells the two apart in a log.
int32_t ManufactureCategoryPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Manufacture Item Category request {player=%d} Category = %d", PlayerID, Category);
}

// ---- ManufactureSetItemPacketClass ----

ManufactureSetItemPacketClass::ManufactureSetItemPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(ItemID);
}

std::unique_ptr<RawPacketClass> ManufactureSetItemPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // PlayerID goes first, as in the other manufacturing requests, and the constructor relies on
  // this order because the payload carries no field names.
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(ItemID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ManufactureSetItemPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Manufacture Set ItemID {player=%d} ItemID = %d", PlayerID, ItemID);
}

// ---- ManufactureActionPacketClass ----

ManufactureActionPacketClass::ManufactureActionPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(ActionID);
}

std::unique_ptr<RawPacketClass> ManufactureActionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Two numbers of 4 bytes each make up the 8 bytes that Get_Payload_Size promises.
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(ActionID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ManufactureActionPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Manufacture Action {player=%d} ActionID = %d", PlayerID, ActionID);
}

// ---- RefinerySetItemPacketClass ----

RefinerySetItemPacketClass::RefinerySetItemPacketClass(RawPacketClass& raw) {
  // Plain Read_Long, not the _Net form: an ItemID of 1 travels as 01 00 00 00 here, but as 00 00
  // 00 01 in the manufacturing message. Build_Raw_Packet below must stay with the plain form as
  // well.
  raw.Read_Long(PlayerID);
  raw.Read_Long(ItemID);
}

std::unique_ptr<RawPacketClass> RefinerySetItemPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(ItemID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RefinerySetItemPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Refinery Set ItemID {player=%d} ItemID = %d", PlayerID, ItemID);
}

// ---- ManufactureSetSlotPacketClass ----

ManufactureSetSlotPacketClass::ManufactureSetSlotPacketClass(RawPacketClass& raw) {
  // PlayerID fills bytes 0 to 3, CargoSlotID 4 to 7 and VaultSlotID 8 to 11. Swapping the two slot
  // reads would go unnoticed, as both are plain numbers.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Long_Net(CargoSlotID);
  raw.Read_Long_Net(VaultSlotID);
}

std::unique_ptr<RawPacketClass> ManufactureSetSlotPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Long_Net(CargoSlotID);
  raw->Write_Long_Net(VaultSlotID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ManufactureSetSlotPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Manufacture Set SlotID {player=%d} CargoSlotID = %d VaultSlotID = %d", PlayerID,
                       CargoSlotID, VaultSlotID);
}

// ---- ManufactureSetPacketClass ----

ManufactureSetPacketClass::ManufactureSetPacketClass(RawPacketClass& raw) { raw.Read_Long_Net(ManufactureID); }

std::unique_ptr<RawPacketClass> ManufactureSetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(ManufactureID);
  return Finish_Raw_Packet(std::move(raw));
}

bool ManufactureSetPacketClass::Process_Packet(PacketSessionClass* instance) {
  // Without a session there is nobody to hand the message to. The return keeps the null pointer
  // from being used should the assertion let execution continue, and the result is true either
  // way.
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Manufacture_Set(*this);
  return true;
}

int32_t ManufactureSetPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Manufacture Set ManufactureID = %d", ManufactureID);
}

// ---- PetitionStuckPacketClass ----

PetitionStuckPacketClass::PetitionStuckPacketClass(int32_t game_id, int32_t second_game_id, const char* subject,
                                                   const char* complaint, const char* player_list)
    : GameID(game_id),
      SecondGameID(second_game_id),
      Subject(Copy_Text(subject, "Error")),
      Complaint(Copy_Text(complaint, "Error")),
      PlayerList(Copy_Text(player_list, "")) {}

PetitionStuckPacketClass::PetitionStuckPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(SecondGameID);
  // Each text starts where the one before it ended, so reading stops at the first that fails. The
  // texts not reached stay null, and their getters then give the empty text.
  if (Read_Terminated_Text(raw, &Subject) && Read_Terminated_Text(raw, &Complaint)) {
    Read_Terminated_Text(raw, &PlayerList);
  }
}

std::unique_ptr<RawPacketClass> PetitionStuckPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(SecondGameID);
  // The getters are used instead of the pointers, so a text that was never set is written as an
  // empty one and the reader still finds three texts.
  raw->Write_String(Get_Subject());
  raw->Write_String(Get_Complaint());
  raw->Write_String(Get_Player_List());
  return Finish_Raw_Packet(std::move(raw));
}

// Measured from the present texts on each call, through the same getters as the build. With
// "Error", "Error" and an empty player list it is 8 + 6 + 6 + 1 = 21 bytes.
int32_t PetitionStuckPacketClass::Get_Payload_Size() {
  // The cast makes the whole sum 64 bits wide, so very long texts cannot overflow it.
  const int64_t size = 8 + int64_t(C_String_Size(Get_Subject())) + C_String_Size(Get_Complaint()) +
                       C_String_Size(Get_Player_List());
  // An oversized message is given as one byte over the limit: still recognisable as too large, yet
  // small enough for the int32_t result.
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE + 1 : static_cast<int32_t>(size);
}

int32_t PetitionStuckPacketClass::Describe(char* buffer, int32_t size) {
  // Each text is cut to 20 characters, which keeps the line short however long the complaint is.
  // SecondGameID appears under the label Category.
  return Describe_Text(buffer, size,
                       "PetitionStuck {GameID=%d Category=%d Subject = %.20s Complaint = %.20s PlayerList = %.20s}",
                       GameID, SecondGameID, Get_Subject(), Get_Complaint(), Get_Player_List());
}
