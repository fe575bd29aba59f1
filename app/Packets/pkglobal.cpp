/*
 * Converts the messages of the global server's protocol between objects and raw packets. The
 * reading constructors and Build_Raw_Packet mirror each other field by field, with integers going
 * through the _Net calls on both sides. Texts travel in three forms: counted strings, a
 * fixed-width account name, and a C string that closes the error message. The ticket and the error
 * report pass themselves to the session's handlers.
 */
#include "app/Packets/pkglobal.h"

#include <cstring>

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

namespace {

// Gives the caller its own terminated copy. Null becomes an empty text, so the result still points
// to one byte, the zero.
std::unique_ptr<char[]> Copy_Text(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  std::unique_ptr<char[]> copy(new char[length + 1]);
  // The extra byte copies the terminator along with the text.
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

}  // namespace

// ---- 103 ----

GlobalNotePacketClass::GlobalNotePacketClass(RawPacketClass& raw) {
  // The results are not checked: both ids start at 0 in the class, so a read that stores nothing
  // leaves that value.
  raw.Read_Int64_Net(FirstID);
  raw.Read_Int64_Net(SecondID);
}

std::unique_ptr<RawPacketClass> GlobalNotePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(FirstID);
  raw->Write_Int64_Net(SecondID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalNotePacketClass::Describe(char* buffer, int32_t size) { return Describe_Text(buffer, size, "Note:"); }

// ---- 104 ----

GlobalConnectPacketClass::GlobalConnectPacketClass(const char* first_text, const char* second_text)
    : FirstText(Copy_Text(first_text)), SecondText(Copy_Text(second_text)) {}

GlobalConnectPacketClass::GlobalConnectPacketClass(RawPacketClass& raw) {
  // The second text starts where the first one ends, so it is tried only after the first was read.
  // A pointer left null reads as an empty text through the getters.
  if (raw.Read_Counted_String(&FirstText)) raw.Read_Counted_String(&SecondText);
}

std::unique_ptr<RawPacketClass> GlobalConnectPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Going through the getters, not the pointers, lets a message with a null text still be written
  // as an empty string. Get_Payload_Size uses the same getters, so both work on the same text.
  raw->Write_Counted_String(Get_First_Text());
  raw->Write_Counted_String(Get_Second_Text());
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalConnectPacketClass::Get_Payload_Size() {
  // Added in 64 bits, so two long texts cannot overflow before the cap is applied. Texts of 3 and
  // 4 characters give 7 + 10 = 17 bytes.
  const int64_t size = int64_t(Counted_String_Size(Get_First_Text())) + Counted_String_Size(Get_Second_Text());
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE : static_cast<int32_t>(size);
}

int32_t GlobalConnectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Connect");
}

// ---- 106 ----

GlobalTicketPacketClass::GlobalTicketPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Status);
  // The ticket block is read whatever Status holds, and the writer sends it unconditionally too,
  // so a refusal has the same length as a grant.
  raw.Read_Sub_Object(&Ticket);
}

std::unique_ptr<RawPacketClass> GlobalTicketPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Status);
  raw->Write_Sub_Object(Ticket);
  return Finish_Raw_Packet(std::move(raw));
}

bool GlobalTicketPacketClass::Process_Packet(PacketSessionClass* task) {
  // A missing session is asserted and still answered with true, the same result as after a
  // delivery.
  if (task == nullptr) {
    G_ASSERT(task);
    return true;
  }
  task->On_Ticket(*this);
  return true;
}

int32_t GlobalTicketPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Ticket");
}

// ---- 110 ----

GlobalHelloPacketClass::GlobalHelloPacketClass(int32_t p1, int32_t p2, int32_t p3, const char* account_name,
                                               int32_t p4, int32_t p5)
    : Param1(p1), Param2(p2), Param3(p3), Param4(p4), Param5(p5) {
  // The array is one byte longer than the field and starts zeroed; that last byte is not part of
  // the message.
  Copy_Name_Field(AccountName, ACCOUNT_NAME_FIELD, account_name);
}

GlobalHelloPacketClass::GlobalHelloPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Param1);
  raw.Read_Long_Net(Param2);
  raw.Read_Long_Net(Param3);
  // The name lies between the third and the fourth number, so it has to be read here for Param4 to
  // start at the right byte.
  Read_Name_Field(raw, AccountName);
  raw.Read_Long_Net(Param4);
  raw.Read_Long_Net(Param5);
}

std::unique_ptr<RawPacketClass> GlobalHelloPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(Param1);
  raw->Write_Long_Net(Param2);
  raw->Write_Long_Net(Param3);
  // Writes the whole field however short the name is, which keeps the payload at the fixed 20 + 65
  // = 85 bytes.
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Long_Net(Param4);
  raw->Write_Long_Net(Param5);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalHelloPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Hello");
}

// ---- 111 ----

GlobalPlayerStatusPacketClass::GlobalPlayerStatusPacketClass(int32_t p1, const char* account_name,
                                                             int64_t account_id, int32_t p2)
    : Param1(p1), AccountID(account_id), Param2(p2) {
  Copy_Name_Field(AccountName, ACCOUNT_NAME_FIELD, account_name);
}

GlobalPlayerStatusPacketClass::GlobalPlayerStatusPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Param1);
  Read_Name_Field(raw, AccountName);
  // The name before it has a fixed width, so the id starts at 4 + 65 = 69 in the payload whatever
  // the name is.
  raw.Read_Int64_Net(AccountID);
  raw.Read_Long_Net(Param2);
}

std::unique_ptr<RawPacketClass> GlobalPlayerStatusPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(Param1);
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Int64_Net(AccountID);
  raw->Write_Long_Net(Param2);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalPlayerStatusPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GlobalPlayerStatus");
}

// ---- 112 ----

GlobalErrorPacketClass::GlobalErrorPacketClass(int32_t param1, int32_t error_code, const char* text)
    : Param1(param1), ErrorCode(error_code), ErrorText(text ? text : "") {}

GlobalErrorPacketClass::GlobalErrorPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Param1);
  if (!raw.Read_Long_Net(ErrorCode) || raw.Remaining() == 0) return;  // no text: an empty one
  // A text without its zero ends with the payload (reported by the reader); the payload bounds it.
  std::unique_ptr<char[]> text = raw.Read_String();
  // Copied into the string member; the temporary buffer is freed on return. A null result leaves
  // ErrorText empty.
  if (text) ErrorText = text.get();
}

std::unique_ptr<RawPacketClass> GlobalErrorPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Param1);
  raw->Write_Long_Net(ErrorCode);
  // The text goes last because no length precedes it: its zero marks the end.
  raw->Write_String(ErrorText.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool GlobalErrorPacketClass::Process_Packet(PacketSessionClass* task) {
  if (task == nullptr) {
    G_ASSERT(task);
    return true;
  }
  task->On_Global_Error(*this);
  return true;
}

int32_t GlobalErrorPacketClass::Get_Payload_Size() {
  // Counts the text with its zero; Param1 and ErrorCode add 8. The text "abc" gives 4 + 8 = 12.
  const int size = C_String_Size(ErrorText.c_str());
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE : size + 8;
}

int32_t GlobalErrorPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Error");
}
