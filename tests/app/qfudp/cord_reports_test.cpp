// What a hostile peer can make the reliable UDP report: pieces of messages that never complete,
// pieces that claim another message's length, one-byte pieces on dozens of channels, and datagrams
// for a connection that was lost and then deleted, sent from port after port. Each reaches the
// program's own managers over loopback sockets, for minutes of the manual clock; what reaches the
// installed report callback stays within the report layer's bound for each place in the code, and
// what was left out is told.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"
#include "tests/support/report_capture.h"
#include "tests/support/report_places.h"

namespace cordreports {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t LOOP = plat::net::LOOPBACK_ADDRESS;
constexpr int32_t REPORTS_LISTEN_KEY = 9;
// The hostile datagrams: this many, this many a second of the manual clock (a peer on a slow line).
constexpr int DATAGRAMS = 3000;
constexpr int PER_SECOND = 20;

class CordReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 5000);
    Reset_Flow_Allowances();
    Server = std::make_unique<CordMgr>();
    ASSERT_EQ(Server->Open_Listen_Socket(LOOP, 0, REPORTS_LISTEN_KEY), 0);
    Client = std::make_unique<CordMgr>();
    const int handle = Client->Connect(LOOP, Server->Get_Listen_Port(REPORTS_LISTEN_KEY), false);
    for (int i = 0; i < 20 && ClientEnd == nullptr; ++i) {
      Pump();
      ClientEnd = Client->Get_Connected(handle);
    }
    ASSERT_NE(ClientEnd, nullptr);
    ServerEnd = Server->Get_Accepted(REPORTS_LISTEN_KEY);
    ASSERT_NE(ServerEnd, nullptr);
    for (UDPSocketClass& s : Hostile) ASSERT_EQ(s.Bind(LOOP, 0), 0);
    Reports.emplace();
  }
  void TearDown() override {
    Reports.reset();
    Client.reset();
    Server.reset();
    plat::Set_Manual_Clock(false);
  }
  void Pump() {
    Client->Pump();
    Server->Pump();
    plat::Advance_Manual_Clock(10);
  }

  // Who a datagram of the peer goes to: the kind, connection number and key of the end.
  struct Addressee {
    uint8_t Kind = 0;
    uint16_t Number = 0;
    uint64_t Key = 0;
  };
  static Addressee Of(const CordCon& end) {
    return {end.Is_Server() ? cord::KIND_DATA_FROM_CLIENT : cord::KIND_DATA_FROM_SERVER, end.Get_Connection_Number(),
            end.Get_Connection_Key()};
  }
  // A datagram of the peer: its header, the pieces, the checksum and the cipher.
  static Bytes Datagram(const Addressee& to, uint16_t sequence, const std::function<void(Bytes&)>& pieces) {
    Bytes d{to.Kind, static_cast<uint8_t>(to.Number >> 8), static_cast<uint8_t>(to.Number),
            static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence), 0, 0, 0, 0, 0, 0};
    pieces(d);
    const int size = static_cast<int>(d.size());
    EXPECT_LE(size, cord::MAX_DATAGRAM);
    cord::Set_Header_CRC(d.data(), size);
    cord::Encrypt_Data(d.data(), size, to.Key);
    return d;
  }

  // DATAGRAMS datagrams at PER_SECOND, the n-th made by `make`, from port after port of the peer's
  // sockets to the end's port; both managers take what came after each. The milliseconds it took.
  uint32_t Send_From_The_Peer(uint16_t to_port, const std::function<Bytes(int)>& make) {
    const uint32_t start = plat::timeGetTime();
    for (int n = 0; n < DATAGRAMS; ++n) {
      const Bytes d = make(n);
      UDPSocketClass& from = Hostile[size_t(n) % std::size(Hostile)];
      EXPECT_EQ(from.Send_To(d.data(), static_cast<int>(d.size()), LOOP, to_port), static_cast<int>(d.size()));
      Client->Pump();
      Server->Pump();
      plat::Advance_Manual_Clock(1000 / PER_SECOND);
      // What the ends send back is of no interest.
      uint8_t buffer[2048];
      uint32_t address = 0;
      uint16_t port = 0;
      while (from.Receive_From(buffer, sizeof buffer, &address, &port) > 0) {
      }
    }
    return plat::timeGetTime() - start;
  }

  // Every place's reports over a run of `run_ms`, once the counts left out are told: at most the
  // layer's bound for each interval the run spans (under two a second), and a count told for what was
  // left out. The places that reached their bound.
  static std::vector<std::string> Expect_Bounded(uint32_t run_ms) {
    Debug_Report_Tell_Left_Out();
    std::vector<std::string> flooded;
    for (const auto& [place, t] : reportplaces::Tally_Places(ReportCapture::Texts())) {
      EXPECT_LE(t.Handed, reportplaces::Most_Handed_In(run_ms)) << place << " over " << run_ms << " ms";
      EXPECT_LE(t.Handed * 1000.0 / run_ms, 3.0) << place << ": reports a second";
      if (t.Handed < DEBUG_REPORT_SITE_LIMIT) continue;
      flooded.push_back(place);
      EXPECT_GT(t.LeftOut, 0) << place << ": what was left out is told";
    }
    return flooded;
  }
  // The bound starts afresh for what follows, and the reports so far are forgotten.
  void Reports_Afresh() {
    Reports.reset();
    Reports.emplace();
  }
  uint16_t Client_Port() const {
    uint32_t address = 0;
    uint16_t port = 0;
    ClientEnd->Get_Socket()->Get_Local(&address, &port);
    return port;
  }

  std::unique_ptr<CordMgr> Server;
  std::unique_ptr<CordMgr> Client;
  CordCon* ClientEnd = nullptr;
  CordCon* ServerEnd = nullptr;
  UDPSocketClass Hostile[8];
  std::optional<ReportCapture> Reports;
};

// The server's datagrams to the client's connection, in three patterns that each make the connection
// report for every datagram (or every piece) it is sent.
struct PiecePattern {
  const char* Name;
  const char* Report;  // what the connection says for each
  void (*Pieces)(Bytes& d, int n);
};
const PiecePattern PIECE_PATTERNS[] = {
    // Each datagram begins a message of 32767 bytes with one piece of it: the incomplete messages are
    // dropped as they can no longer complete, or to make room for newer ones.
    {"PiecesOfMessagesThatNeverComplete", "is dropped",
     [](Bytes& d, int n) {
       cord::Append_Piece_Header(d, 32767, 2, 4u * uint32_t(n) + 1, 1 | cord::PIECE_SPLIT, 1);
       d.insert(d.end(), cord::PIECE_SIZE, uint8_t(0x11));
     }},
    // A message of 250 bytes begun, then again and again a piece of it that claims 2000 bytes.
    {"PiecesThatClaimAnotherMessagesLength", "does not belong",
     [](Bytes& d, int n) {
       const uint32_t length = n == 0 ? 250 : 2000;
       const uint8_t index = n == 0 ? 1 : 9;
       cord::Append_Piece_Header(d, length, 4, 0x40u + index, 1 | cord::PIECE_SPLIT, index);
       d.insert(d.end(), size_t(cord::Piece_Payload_Length(length, true, index)), uint8_t(0x22));
     }},
    // Forty-eight pieces of one byte, each the last of a message of 201 bytes on a channel of its own.
    {"OneBytePiecesOn48Channels", "is dropped",
     [](Bytes& d, int n) {
       for (uint32_t ch = 0; ch < 48; ++ch) {
         cord::Append_Piece_Header(d, 201, 2 * ch + 2, 2u * uint32_t(n) + 1, 1 | cord::PIECE_SPLIT, 1);
         d.push_back(0x33);
       }
     }},
};

void PrintTo(const PiecePattern& pattern, std::ostream* out) { *out << pattern.Name; }

class CordPieceReportsTest : public CordReportsTest, public ::testing::WithParamInterface<PiecePattern> {};

TEST_P(CordPieceReportsTest, GiveAFewReportsASecond) {
  const PiecePattern& pattern = GetParam();
  const Addressee to = Of(*ClientEnd);
  const uint32_t run_ms = Send_From_The_Peer(Client_Port(), [&](int n) {
    return Datagram(to, static_cast<uint16_t>(n), [&](Bytes& d) { pattern.Pieces(d, n); });
  });
  EXPECT_FALSE(ClientEnd->Is_Closed()) << "the pattern keeps the connection";
  EXPECT_TRUE(Reports->Contains(pattern.Report));
  const std::vector<std::string> flooded = Expect_Bounded(run_ms);
  EXPECT_FALSE(flooded.empty()) << "some place reported for every datagram";
}

INSTANTIATE_TEST_SUITE_P(Patterns, CordPieceReportsTest, ::testing::ValuesIn(PIECE_PATTERNS),
                         [](const ::testing::TestParamInfo<PiecePattern>& info) { return std::string(info.param.Name); });

// A client's datagrams to the server's connection once it is lost (it took what waits past its bound),
// and once the manager has deleted it, from a port of its own each time: the manager reports each.
TEST_F(CordReportsTest, DatagramsForALostOrDeletedConnectionGiveAFewReportsASecond) {
  uint32_t address = 0;
  uint16_t server_port = 0;
  ServerEnd->Get_Socket()->Get_Local(&address, &server_port);
  const Addressee to = Of(*ServerEnd);
  // Whole pieces behind number 0 on one reliable channel after another, until the connection is lost.
  uint16_t sequence = 0;
  for (uint32_t ch = 101; ch < 400 && !ServerEnd->Is_Lost(); ++ch) {
    for (uint32_t q = 1; q < CordCon::RECEIVE_WINDOW && !ServerEnd->Is_Lost(); ++q) {
      const Bytes d = Datagram(to, sequence++, [&](Bytes& b) {
        cord::Append_Piece_Header(b, 480, ch, q, 3, 0);
        b.insert(b.end(), 480, uint8_t(0x3C));
      });
      Hostile[0].Send_To(d.data(), static_cast<int>(d.size()), LOOP, server_port);
      if (q % 50 == 0) Server->Pump();
    }
    Server->Pump();
  }
  ASSERT_TRUE(ServerEnd->Is_Lost());
  const auto more_data = [&](int n) {
    return Datagram(to, static_cast<uint16_t>(sequence + n), [&](Bytes& b) {
      cord::Append_Piece_Header(b, 20, 1, uint32_t(n), 3, 0);
      b.insert(b.end(), 20, uint8_t(0x44));
    });
  };
  Reports_Afresh();
  uint32_t run_ms = Send_From_The_Peer(server_port, more_data);
  EXPECT_TRUE(Reports->Contains("Packet failed validation"));
  std::vector<std::string> flooded = Expect_Bounded(run_ms);
  EXPECT_FALSE(flooded.empty());

  // The server lets the connection go; the manager deletes it.
  Server->Release(ServerEnd);
  ServerEnd = nullptr;
  for (int i = 0; i < 40 && Server->Get_Connection_Count() > 0; ++i) {
    Server->Pump();
    plat::Advance_Manual_Clock(1000);
  }
  ASSERT_EQ(Server->Get_Connection_Count(), 0);
  sequence = static_cast<uint16_t>(sequence + DATAGRAMS);
  Reports_Afresh();
  run_ms = Send_From_The_Peer(server_port, more_data);
  EXPECT_TRUE(Reports->Contains("Unexpected packet"));
  flooded = Expect_Bounded(run_ms);
  EXPECT_FALSE(flooded.empty());
}

}  // namespace cordreports
