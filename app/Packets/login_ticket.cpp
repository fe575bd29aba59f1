/*
 * Converts the login ticket to and from its 52-byte wire form, with Write and Read going through
 * the fields in the same order, so a change to one needs the same change in the other.
 */
#include "app/Packets/login_ticket.h"

#include <algorithm>

LoginTicketClass::LoginTicketClass(uint32_t first_word) : FirstWord(first_word) {}

// The chain stops at the first put that fails; words already put are not taken back.
bool LoginTicketClass::Write(LinearBuffer& buffer) {
  const uint64_t grant = static_cast<uint64_t>(Grant);
  // The high word goes first: a grant of 0x0000000100000002 travels as 01 00 00 00 02 00 00 00.
  return RecordWire::Put_U32_BE(buffer, FirstWord) && RecordWire::Put_U32_BE(buffer, SecondWord) &&
         RecordWire::Put_U32_BE(buffer, ThirdWord) &&
         RecordWire::Put_U32_LE(buffer, static_cast<uint32_t>(grant >> 32)) &&
         RecordWire::Put_U32_LE(buffer, static_cast<uint32_t>(grant)) && RecordWire::Put_U32_BE(buffer, Sector) &&
         RecordWire::Put_U32_BE(buffer, SixthWord) && RecordWire::Put_U32_BE(buffer, SeventhWord) &&
         RecordWire::Put_Bytes(buffer, Block, BLOCK_SIZE);
}

bool LoginTicketClass::Read(LinearBuffer& buffer) {
  // Checking the whole size first is what lets the reads below ignore their results.
  if (buffer.Get_Remaining() < WIRE_SIZE) return false;
  uint32_t high = 0;
  uint32_t low = 0;
  RecordWire::Get_U32_BE(buffer, FirstWord);
  RecordWire::Get_U32_BE(buffer, SecondWord);
  RecordWire::Get_U32_BE(buffer, ThirdWord);
  RecordWire::Get_U32_LE(buffer, high);
  RecordWire::Get_U32_LE(buffer, low);
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  Grant = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  RecordWire::Get_U32_BE(buffer, Sector);
  RecordWire::Get_U32_BE(buffer, SixthWord);
  RecordWire::Get_U32_BE(buffer, SeventhWord);
  RecordWire::Get_Bytes(buffer, Block, BLOCK_SIZE);
  // Derived from the bytes just read; the flag itself does not travel.
  BlockEmpty = std::all_of(Block, Block + BLOCK_SIZE, [](uint8_t b) { return b == 0; });
  return true;
}
