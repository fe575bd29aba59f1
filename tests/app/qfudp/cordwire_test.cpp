// The reliable-UDP datagrams byte for byte: numbers, handshake datagrams, data datagrams, checksum,
// cipher and ticket.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Qflib/rc4.h"
#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/wnet_shared.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The top bit of the first byte tells the two lengths apart. A short number takes one byte up to
// 127 and two up to 32767, so 128 becomes 80 80. A sequence number takes two bytes up to 32767 and
// four up to 0x7FFFFFFF, so 32768 becomes 80 00 80 00.
TEST(CordWireTest, VariableNumbersGoldenAndReadBack) {
  struct Case {
    bool Sequence;
    uint32_t Value;
    Bytes Wire;
  };
  const Case cases[] = {
      {false, 0, {0x00}},           {false, 127, {0x7F}},          {false, 128, {0x80, 0x80}},
      {false, 32767, {0xFF, 0xFF}}, {true, 0, {0x00, 0x00}},       {true, 32767, {0x7F, 0xFF}},
      {true, 32768, {0x80, 0x00, 0x80, 0x00}}, {true, 0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    const int n = c.Sequence ? cord::Write_Sequence_Number(out, c.Value) : cord::Write_Short_Number(out, c.Value);
    EXPECT_EQ(Bytes(out, out + n), c.Wire) << c.Value;
    // Starts at a value that is in none of the cases, so that reading back 0 proves the reader
    // stored it.
    uint32_t back = 0xDEAD;
    const int r = c.Sequence ? cord::Read_Sequence_Number(c.Wire.data(), n, &back)
                             : cord::Read_Short_Number(c.Wire.data(), n, &back);
    EXPECT_EQ(r, n);
    EXPECT_EQ(back, c.Value);
    // One byte short reads nothing.
    uint32_t cut = 0;
    // The readers return the number of bytes used, and 0 when the number is not all there. For a
    // one-byte number this is a read from zero bytes.
    EXPECT_EQ(c.Sequence ? cord::Read_Sequence_Number(c.Wire.data(), n - 1, &cut)
                         : cord::Read_Short_Number(c.Wire.data(), n - 1, &cut),
              0);
  }
}

TEST(CordWireTest, HandshakeDatagramsGolden) {
  cord::HandshakeSYN1 syn1;
  syn1.Connection = 0x1234;
  EXPECT_EQ(cord::Write_SYN1(syn1), (Bytes{0, 20, 0x12, 0x34}));

  cord::HandshakeACK2 ack2;
  ack2.Connection = 0x1234;
  ack2.ServerNumber = 0xABCD;
  ack2.DataPort = 3001;
  ack2.Window = 0x4000;
  // Fields of more than one byte go highest byte first: port 3001 is 0x0BB9 and window 0x4000
  // takes four bytes.
  const Bytes ack2_wire{3, 20, 0x12, 0x34, 0xAB, 0xCD, 0x0B, 0xB9, 0, 0, 0x40, 0};
  EXPECT_EQ(cord::Write_ACK2(ack2), ack2_wire);

  cord::GoAwayNotice go;
  go.Address = 0x7F000001;
  go.Port = 3755;
  go.Kind = 5;
  go.Connection = 0x0102;
  const Bytes go_wire{6, 0x7F, 0, 0, 1, 0x0E, 0xAB, 5, 1, 2};
  EXPECT_EQ(cord::Write_Go_Away(go), go_wire);

  // Sizes: a SYN1 is 4, an ACK2 12 and a Go_Away 10 bytes exactly.
  cord::HandshakeSYN1 s;
  cord::HandshakeACK2 a;
  cord::GoAwayNotice g;
  EXPECT_TRUE(cord::Read_ACK2(ack2_wire.data(), 12, &a));
  EXPECT_EQ(a.DataPort, 3001);
  Bytes long_ack2 = ack2_wire;
  long_ack2.push_back(0);
  // One extra byte is enough for a refusal, even though the first twelve are a valid ACK2.
  EXPECT_FALSE(cord::Read_ACK2(long_ack2.data(), 13, &a));
  Bytes long_go = go_wire;
  long_go.push_back(0);
  EXPECT_FALSE(cord::Read_Go_Away(long_go.data(), 11, &g));
  EXPECT_TRUE(cord::Read_Go_Away(go_wire.data(), 10, &g));
  EXPECT_EQ(g.Port, 3755);
  // The length is right for a SYN1, but the first byte is 3 where a SYN1 has 0.
  EXPECT_FALSE(cord::Read_SYN1(ack2_wire.data(), 4, &s));  // wrong kind

  // The notice names the connection only for data datagrams of at least 3 bytes.
  const Bytes data{5, 0x55, 0x66, 0};
  // In a data datagram the connection number is in bytes 1 and 2, so two bytes cannot hold it and
  // the notice carries 0.
  EXPECT_EQ(cord::Describe_Offender(data.data(), 4, 1, 2).Connection, 0x5566);
  EXPECT_EQ(cord::Describe_Offender(data.data(), 2, 1, 2).Connection, 0);
  const Bytes syn{0, 20, 0x55, 0x66};
  // A SYN1 has its connection number in bytes 2 and 3 instead; the notice leaves it at 0 rather
  // than read it from the wrong place.
  EXPECT_EQ(cord::Describe_Offender(syn.data(), 4, 1, 2).Connection, 0);
}

TEST(CordWireTest, NumbersTakeTheShortestFormAndLongFieldsAreRefused) {
  cord::HandshakeACK1 ack1;
  ack1.Connection = 7;
  ack1.ServerTime = 0x01020304;
  ack1.Ticket = 0xA0B0C0D0;
  // A 128-byte modulus whose first byte is 0xC3 goes as 129 bytes behind a zero byte.
  ack1.Modulus[31] = 0xC3000000;
  ack1.Modulus[0] = 0x11;
  ack1.Exponent[0] = 0x10001;
  const Bytes wire = cord::Write_ACK1(ack1);
  // Twelve bytes of fixed fields and two four-byte lengths make 20, followed by 129 bytes of
  // modulus and 3 of exponent. The exponent starts with 0x01, whose top bit is clear, so it needs
  // no zero in front.
  ASSERT_EQ(wire.size(), 20u + 129 + 3);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 12), (Bytes{1, 20, 0, 7, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0}));
  EXPECT_EQ(Bytes(wire.begin() + 12, wire.begin() + 18), (Bytes{0, 0, 0, 129, 0x00, 0xC3}));
  EXPECT_EQ(Bytes(wire.end() - 7, wire.end()), (Bytes{0, 0, 0, 3, 0x01, 0x00, 0x01}));
  cord::HandshakeACK1 back;
  ASSERT_TRUE(cord::Read_ACK1(wire.data(), static_cast<int>(wire.size()), &back));
  EXPECT_EQ(back.Modulus[31], 0xC3000000u);
  EXPECT_EQ(back.Exponent[0], 0x10001u);
  // A zero number is one zero byte.
  cord::HandshakeACK1 keyless;
  // The same 20 bytes, plus one zero byte for each of the two numbers.
  EXPECT_EQ(cord::Write_ACK1(keyless).size(), 22u);

  // A full 2048-bit number behind its zero byte loads; 257 significant bytes, or a length past the
  // datagram, are refused.
  uint32_t number[cord::NUMBER_WORDS];
  Bytes full(257, 0xFF);
  full[0] = 0;
  EXPECT_TRUE(cord::Load_Number(full.data(), 257, number));
  EXPECT_EQ(number[63], 0xFFFFFFFFu);
  // With a nonzero first byte all 257 bytes count, one more than the 64 words can hold.
  full[0] = 1;
  EXPECT_FALSE(cord::Load_Number(full.data(), 257, number));
  // Leading zeros are not counted, so 600 bytes with a single significant one still load.
  Bytes zeros(600, 0);
  zeros.back() = 9;
  EXPECT_TRUE(cord::Load_Number(zeros.data(), 600, number));
  EXPECT_EQ(number[0], 9u);

  cord::HandshakeSYN2 syn2;
  syn2.Window = 0x4000;
  syn2.Key[0] = 0x55;
  Bytes s2 = cord::Write_SYN2(syn2);
  // Sixteen bytes of fixed fields, a four-byte length and one byte of key.
  ASSERT_EQ(s2.size(), 21u);
  cord::HandshakeSYN2 s2back;
  EXPECT_TRUE(cord::Read_SYN2(s2.data(), 21, &s2back));
  EXPECT_EQ(s2back.Key[0], 0x55u);
  // Byte 19 is the lowest byte of the key's length; it now claims two bytes where only one
  // follows.
  s2[19] = 2;  // the key's length now runs past the datagram
  EXPECT_FALSE(cord::Read_SYN2(s2.data(), 21, &s2back));
  // Nineteen bytes end in the middle of the length field itself.
  EXPECT_FALSE(cord::Read_SYN2(s2.data(), 19, &s2back));
}

// A data datagram as a sender builds it: header, entries, pieces.
Bytes Data_Datagram(uint8_t flags, std::vector<cord::AckEntry> acks, std::vector<Bytes> pieces, uint8_t loss = 0) {
  Bytes d{5, 0x12, 0x34, 0x00, 0x07, 0, 0, 0, 0, flags};
  // The count byte is there only when the flag is set, which makes the header 12 bytes long with
  // it and 11 without. Entries passed without the flag would be read as pieces.
  if ((flags & cord::FLAG_ACKS) != 0) d.push_back(static_cast<uint8_t>(acks.size()));
  d.push_back(loss);
  for (const cord::AckEntry& a : acks) {
    uint8_t buf[4];
    d.push_back(a.Kind);
    int n = cord::Write_Short_Number(buf, a.Channel);
    d.insert(d.end(), buf, buf + n);
    n = cord::Write_Sequence_Number(buf, a.Sequence);
    d.insert(d.end(), buf, buf + n);
  }
  for (const Bytes& p : pieces) d.insert(d.end(), p.begin(), p.end());
  return d;
}

// length is what the header claims and payload is how many bytes really follow, so a piece can
// carry part of a message or contradict its own header.
Bytes Piece(uint32_t length, uint32_t channel, uint32_t sequence, uint8_t flags, int index, int payload) {
  Bytes p;
  cord::Append_Piece_Header(p, length, channel, sequence, flags, static_cast<uint8_t>(index));
  p.insert(p.end(), static_cast<size_t>(payload), uint8_t(0xAB));
  return p;
}

TEST(CordWireTest, DataDatagramParsesAndRefusesEveryBadField) {
  // Piece header golden: length 201 (2 bytes), channel 3, sequence 9, reliable, split, index 1.
  EXPECT_EQ(Piece(201, 3, 9, 3 | cord::PIECE_SPLIT, 1, 0), (Bytes{0x80, 0xC9, 3, 0, 9, 0x13, 1}));

  // Mixes the short and long number forms: channel 128 takes two bytes and sequence 40000 four, so
  // a wrong step over either would upset everything parsed after it.
  const Bytes good = Data_Datagram(cord::FLAG_ACKS, {{2, 1, 5}, {1, 128, 40000}},
                                   {Piece(201, 3, 9, 3 | cord::PIECE_SPLIT, 1, 1), Piece(2, 1, 0, 3, 0, 2)}, 17);
  cord::DatagramView view;
  ASSERT_TRUE(cord::Parse_Datagram(good.data(), static_cast<int>(good.size()), &view));
  EXPECT_EQ(view.Connection, 0x1234);
  EXPECT_EQ(view.Sequence, 7);
  EXPECT_EQ(view.LossFigure, 17);
  ASSERT_EQ(view.Acks.size(), 2u);
  EXPECT_EQ(view.Acks[1].Channel, 128u);
  EXPECT_EQ(view.Acks[1].Sequence, 40000u);
  ASSERT_EQ(view.Pieces.size(), 2u);
  // Index 1 starts at byte 200 of the message, so a message of 201 bytes leaves one byte for this
  // piece.
  EXPECT_EQ(view.Pieces[0].PayloadLength, 1);
  EXPECT_EQ(view.Pieces[1].PayloadLength, 2);

  // Forty entries are the most a datagram may carry; the table tries both sides of that limit.
  std::vector<cord::AckEntry> forty_one(41, cord::AckEntry{0, 1, 1});
  std::vector<cord::AckEntry> forty(40, cord::AckEntry{0, 1, 1});
  // Each refused datagram is meant to break one rule, with valid neighbours beside some of them,
  // such as piece kind 1 next to kind 0. Index 2 of a 400-byte message is refused because indexes
  // 0 and 1 already cover it. The last two cases show that the pieces must end exactly where the
  // datagram does.
  struct Case {
    const char* Name;
    Bytes Datagram;
    bool Valid;
  };
  const Case cases[] = {
      {"13 bytes", Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"16 bytes, one empty message", Data_Datagram(0, {}, {Piece(0, 0, 1, 5, 0, 0), Bytes{}}), true},
      {"501 bytes", Data_Datagram(0, {}, {Piece(200, 1, 1, 3, 0, 200), Piece(200, 3, 1, 3, 0, 200),
                                          Piece(75, 5, 1, 3, 0, 75)}), false},
      {"kind 3", [] { Bytes b = Data_Datagram(0, {}, {Piece(1, 1, 1, 3, 0, 1)}); b[0] = 3; return b; }(), false},
      {"flags 4", Data_Datagram(4, {}, {Piece(1, 1, 1, 3, 0, 1), Piece(1, 1, 2, 3, 0, 1)}), false},
      {"loss 101", Data_Datagram(0, {}, {Piece(1, 1, 1, 3, 0, 1), Piece(1, 1, 2, 3, 0, 1)}, 101), false},
      {"40 entries", Data_Datagram(1, forty, {}), true},
      {"41 entries", Data_Datagram(1, forty_one, {}), false},
      {"entry kind 3", Data_Datagram(1, {{3, 1, 1}}, {Piece(1, 1, 1, 3, 0, 1)}), false},
      {"piece kind 0", Data_Datagram(0, {}, {Piece(10, 2, 0, 0, 0, 10)}), false},
      {"piece kind 1", Data_Datagram(0, {}, {Piece(10, 2, 0, 1, 0, 10)}), true},
      {"piece kind 6", Data_Datagram(0, {}, {Piece(1, 1, 1, 6, 0, 1), Piece(1, 1, 2, 3, 0, 1)}), false},
      {"index 2 of 400 bytes", Data_Datagram(0, {}, {Piece(400, 1, 1, 3 | cord::PIECE_SPLIT, 2, 0)}), false},
      {"payload past the end", [] { Bytes b = Data_Datagram(0, {}, {Piece(9, 1, 1, 3, 0, 9)}); b.pop_back(); return b; }(), false},
      {"bytes after the last piece", [] { Bytes b = Data_Datagram(0, {}, {Piece(2, 1, 1, 3, 0, 2)}); b.push_back(0); return b; }(), false},
  };
  for (const Case& c : cases) {
    cord::DatagramView v;
    EXPECT_EQ(cord::Parse_Datagram(c.Datagram.data(), static_cast<int>(c.Datagram.size()), &v), c.Valid) << c.Name;
  }
}

TEST(CordWireTest, ChecksumAndCipherFollowTheirRecipe) {
  Bytes d = Data_Datagram(0, {}, {Piece(3, 1, 1, 3, 0, 3)});
  // The checksum goes in before any ciphering, since it lies in the part that is ciphered and
  // covers the plain bytes.
  cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
  // The CRC of the datagram with bytes 5-8 zero, no final inversion, stored big-endian.
  Bytes zeroed = d;
  for (int i = 5; i < 9; ++i) zeroed[size_t(i)] = 0;
  const uint32_t crc = CRC32_Update(zeroed.data(), static_cast<int>(zeroed.size()), 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(d.begin() + 5, d.begin() + 9),
            (Bytes{uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}));
  EXPECT_TRUE(cord::Check_Checksum(d.data(), static_cast<int>(d.size())));

  // The per-datagram key: key low word, high word, ciphered length, sequence, two zero bytes.
  uint8_t key[16];
  // The sequence passed here must be the one in the datagram's header, 7 from Data_Datagram,
  // because Encrypt_Data gets no sequence and the results are compared below.
  cord::Datagram_Cipher_Key(0x1122334455667788ull, static_cast<int>(d.size()), 7, key);
  // The datagram is 11 bytes of header, 5 of piece header and 3 of payload, 19 in all, so 14 are
  // ciphered. The cast to one byte suffices only because the datagram is this small.
  const uint8_t length = static_cast<uint8_t>(d.size() - 5);
  EXPECT_EQ(Bytes(key, key + 16),
            (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, length, 0, 0, 0, 7, 0, 0, 0}));

  Bytes ciphered = d;
  cord::Encrypt_Data(ciphered.data(), static_cast<int>(ciphered.size()), 0x1122334455667788ull);
  Bytes expected = d;
  RC4Class rc4;
  rc4.Set_Key(key, 16);
  rc4.Crypt(expected.data() + 5, expected.size() - 5);
  EXPECT_EQ(ciphered, expected);
  // Kind, connection number and sequence stay readable, so a receiver can find the link and build
  // the datagram's key before deciphering.
  EXPECT_EQ(Bytes(ciphered.begin(), ciphered.begin() + 5), Bytes(d.begin(), d.begin() + 5));
  // RC4 XORs a key stream onto the data, so the same call also deciphers. The key comes out the
  // same because length and sequence have not changed.
  cord::Encrypt_Data(ciphered.data(), static_cast<int>(ciphered.size()), 0x1122334455667788ull);
  EXPECT_EQ(ciphered, d);
  // Key 0 ciphers nothing; a changed byte fails the checksum.
  cord::Encrypt_Data(ciphered.data(), static_cast<int>(ciphered.size()), 0);
  EXPECT_EQ(ciphered, d);
  ciphered.back() ^= 1;
  EXPECT_FALSE(cord::Check_Checksum(ciphered.data(), static_cast<int>(ciphered.size())));
}

TEST(CordWireTest, TicketFoldsTheDigestOfTheHandshakeFacts) {
  // The arguments of Compute_Ticks in order, highest byte first: two bytes of connection, four of
  // time, an address and port, the second address and port, and the four-byte last argument, 22
  // bytes in all. Port 3755 is 0x0EAB and port 3750 is 0x0EA6.
  const uint8_t input[22] = {0x12, 0x34, 0, 0, 0, 100, 0x7F, 0, 0, 1, 0x0E, 0xAB,
                             0x7F, 0, 0, 1, 0x0E, 0xA6, 0xCA, 0xFE, 0xBA, 0xBE};
  uint32_t words[5];
  SHA1_Digest(input, 22, words);
  const auto* digest = reinterpret_cast<const uint8_t*>(words);
  uint32_t expected = 0;
  // Folds the 20-byte digest into 32 bits by XORing its five groups of four, each read lowest byte
  // first. Going through bytes gives each group that order whatever the machine's own byte order
  // is.
  for (int g = 0; g < 5; ++g)
    expected ^= uint32_t(digest[4 * g]) | uint32_t(digest[4 * g + 1]) << 8 | uint32_t(digest[4 * g + 2]) << 16 |
                uint32_t(digest[4 * g + 3]) << 24;
  EXPECT_EQ(cord::Compute_Ticks(0x1234, 100, 0x7F000001, 3755, 0x7F000001, 3750, 0xCAFEBABE), expected);
  // Every fact counts.
  EXPECT_NE(cord::Compute_Ticks(0x1234, 101, 0x7F000001, 3755, 0x7F000001, 3750, 0xCAFEBABE), expected);
  EXPECT_NE(cord::Compute_Ticks(0x1234, 100, 0x7F000001, 3756, 0x7F000001, 3750, 0xCAFEBABE), expected);
}

}  // namespace
