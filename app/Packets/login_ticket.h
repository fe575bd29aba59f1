#pragma once
// LoginTicketClass: the ticket the global server grants for entering a galaxy with a character. The
// login task keeps one, the "Global Ticket" message carries one, and the game-client task takes a
// copy at the hand-over.
//
// Wire form, 52 bytes, integers most significant byte first, the 64-bit grant value as the high
// 32-bit word then the low word, each word least significant byte first:
//    0 first word   4 second word   8 third word   12 grant value (8)   20 sector
//   24 sixth word  28 seventh word  32 block (20 bytes, copied unchanged)

#include <cstdint>

#include "app/shared/serializable.h"

class LoginTicketClass : public SerializableClass {
 public:
  static constexpr int WIRE_SIZE = 52;
  static constexpr int BLOCK_SIZE = 20;

  // The first word takes the argument; every other field is zero.
  explicit LoginTicketClass(uint32_t first_word = 0);
  LoginTicketClass(const LoginTicketClass&) = default;
  LoginTicketClass& operator=(const LoginTicketClass&) = default;

  bool Write(LinearBuffer& buffer) override;
  // Reads the 52 bytes; false (fields unchanged) when fewer remain. Sets the empty-block flag.
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return WIRE_SIZE; }

  // Not zero once a ticket was granted.
  int64_t Get_Grant() const { return Grant; }
  bool Is_Block_Empty() const { return BlockEmpty; }

  uint32_t FirstWord = 0;
  uint32_t SecondWord = 0;
  uint32_t ThirdWord = 0;
  int64_t Grant = 0;
  uint32_t Sector = 0;  // the sector to enter ("-SECT" replaces it)
  uint32_t SixthWord = 0;
  uint32_t SeventhWord = 0;
  uint8_t Block[BLOCK_SIZE] = {};
  bool BlockEmpty = false;
};
