/*
 * Pins the 52-byte wire form of LoginTicketClass by comparing written bytes with literal ones,
 * then reads them back into a second ticket. The cases also cover the flag that Read sets for an
 * all-zero block, copying and self-assignment, and a buffer too short to hold a ticket.
 */
#include "app/Packets/login_ticket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/record_bytes.h"

namespace {

TEST(LoginTicketTest, DefaultTicketIsZeroButTheFirstWord) {
  LoginTicketClass ticket(0x01020304);
  std::vector<uint8_t> expected(52, 0);
  expected[0] = 0x01;
  expected[1] = 0x02;
  expected[2] = 0x03;
  expected[3] = 0x04;
  EXPECT_EQ(Written_Bytes(ticket, 16), expected);
  EXPECT_EQ(ticket.Get_Size(), 52);
}

TEST(LoginTicketTest, EveryFieldIsByteExactAndReadsBack) {
  LoginTicketClass ticket(1);
  ticket.SecondWord = 2;
  ticket.ThirdWord = 3;
  // Eight different bytes make a swapped word or byte visible. The high word 0x01020304 goes
  // first, and each word is little-endian, unlike the big-endian fields around it.
  ticket.Grant = 0x0102030405060708LL;
  ticket.Sector = 0x0A0B0C0D;
  ticket.SixthWord = 6;
  ticket.SeventhWord = 7;
  for (int i = 0; i < LoginTicketClass::BLOCK_SIZE; ++i) ticket.Block[i] = static_cast<uint8_t>(0xB0 + i);

  const std::vector<uint8_t> bytes = Written_Bytes(ticket, 1024);
  std::vector<uint8_t> expected = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,
                                   0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,  // grant: high word, low word
                                   0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 6, 0, 0, 0, 7};
  // The seven fields take 32 bytes, so the block fills the remaining 20 of 52.
  for (int i = 0; i < LoginTicketClass::BLOCK_SIZE; ++i) expected.push_back(static_cast<uint8_t>(0xB0 + i));
  EXPECT_EQ(bytes, expected);

  std::vector<uint8_t> copy = bytes;
  LinearBuffer in(copy.data(), static_cast<int>(copy.size()), 16, false);
  LoginTicketClass back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_EQ(back.FirstWord, 1u);
  EXPECT_EQ(back.SecondWord, 2u);
  EXPECT_EQ(back.ThirdWord, 3u);
  EXPECT_EQ(back.Get_Grant(), 0x0102030405060708LL);
  EXPECT_EQ(back.Sector, 0x0A0B0C0Du);
  EXPECT_EQ(back.SixthWord, 6u);
  EXPECT_EQ(back.SeventhWord, 7u);
  EXPECT_EQ(std::memcmp(back.Block, ticket.Block, LoginTicketClass::BLOCK_SIZE), 0);
  EXPECT_FALSE(back.Is_Block_Empty());
}

TEST(LoginTicketTest, ZeroBlockSetsTheEmptyFlagAndCopiesKeepIt) {
  // The block is left at its default zeros, which is what makes Read set the flag.
  LoginTicketClass ticket(9);
  std::vector<uint8_t> bytes = Written_Bytes(ticket, 64);
  LinearBuffer in(bytes.data(), static_cast<int>(bytes.size()), 16, false);
  LoginTicketClass back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_TRUE(back.Is_Block_Empty());
  LoginTicketClass copy(back);
  EXPECT_TRUE(copy.Is_Block_Empty());
  EXPECT_EQ(copy.FirstWord, 9u);
  // Assigns the ticket to itself through a reference; its value must survive.
  const LoginTicketClass& self = copy;
  copy = self;
  EXPECT_EQ(copy.FirstWord, 9u);
}

// At 51 bytes the buffer is one short of a ticket. Read must fail as a whole: the target keeps 77
// and the position stays at 0, with no field consumed.
TEST(LoginTicketTest, ShortBufferLeavesTheTicketUnchanged) {
  LoginTicketClass source(5);
  std::vector<uint8_t> bytes = Written_Bytes(source, 64);
  bytes.resize(51);
  LinearBuffer in(bytes.data(), static_cast<int>(bytes.size()), 16, false);
  LoginTicketClass back(77);
  EXPECT_FALSE(back.Read(in));
  EXPECT_EQ(back.FirstWord, 77u);
  EXPECT_EQ(in.Get_Position(), 0);
}

}  // namespace
