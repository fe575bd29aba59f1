// The corpus of the TCP exchange's fuzz entry, written from the program's own writers (the public-key
// message, the key reply, messages ciphered with the connection key), and the entry run over every seed,
// every cut of it and every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Qflib/entropy.h"
#include "Qflib/rc4.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {



std::vector<uint8_t> Seed(uint8_t mode, std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out = {mode};
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> Ciphered(std::vector<uint8_t> bytes) {
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  RC4Class cipher;
  cipher.Set_Key(key, 8);
  cipher.Crypt(bytes.data(), bytes.size());
  return bytes;
}

std::map<std::string, Bytes> Make_Seeds() {
  TCPListenerKeys keys;
  EXPECT_TRUE(netpeer::Load_Key_File(netpeer::Test_Key_Path(), &keys));
  VersionResponsePacketClass accepted(0);
  GlobalErrorPacketClass error(0, 4, "Account closed.");
  LoginTicketClass ticket;
  ticket.Grant = 99;
  GlobalTicketPacketClass granted(0, ticket);
  std::vector<uint8_t> stream = Wire_Bytes(accepted);
  const std::vector<uint8_t> second = Wire_Bytes(error);
  stream.insert(stream.end(), second.begin(), second.end());
  const uint32_t zero[KEY_NUMBER_WORDS] = {};

  // A reply as a client makes it for the test key, with the random source fixed.
  const EntropySourceReader previous = Set_Entropy_Source_Reader(&Counting_Random);
  Counting_Random_Next() = 1;
  PublicKeyMessage key;
  const std::vector<uint8_t> key_message = Write_Public_Key_Message(keys.N, keys.E);
  EXPECT_EQ(Read_Public_Key_Message(key_message.data(), static_cast<int>(key_message.size()), &key),
            KeyMessageStatus::COMPLETE);
  uint64_t connection_key = 0;
  uint32_t reply[KEY_NUMBER_WORDS];
  EXPECT_TRUE(Make_Key_Reply(key, true, &connection_key, reply));
  Set_Entropy_Source_Reader(previous);

  std::map<std::string, Bytes> seeds;
  seeds["client_test_key"] = Seed(0x01, {key_message, Ciphered(stream)});
  seeds["client_no_encrypt"] = Seed(0x03, {key_message, Wire_Bytes(granted)});
  seeds["client_keyless"] = Seed(0x01, {Write_Public_Key_Message(zero, zero), Ciphered(Wire_Bytes(granted))});
  seeds["listener_reply"] = Seed(0x00, {Write_Key_Reply(reply)});
  seeds["listener_zero"] = Seed(0x00, {Write_Key_Reply(zero)});
  return seeds;
}

const std::filesystem::path Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "tcp_exchange";
}

TEST(TCPExchangeFuzzTest, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Corpus(), Make_Seeds()); }

TEST(TCPExchangeFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;  // the variants are meant to be refused
  fuzzseeds::Run_Seeds_And_Variants(Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(LLVMFuzzerTestOneInput(data, size), 0);
  });
}

}  // namespace
