// A sector opening over real TCP on the loopback address: the client asks for the time, the scripted
// peer answers with the sector's parameters, updates of a ship's and of the player's replicated data
// and the client's time. Each message arrives equal and in order, the aux data applies to the
// client's trees, and the client's time request reaches the peer equal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pktime.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/player_records.h"
#include "tests/app/Packets/sector_golden.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

std::vector<uint8_t> Aux_Payload(int32_t game_id, const std::vector<uint8_t>& update) {
  return Cat({LE32({static_cast<uint32_t>(game_id)}),
              {static_cast<uint8_t>(update.size()), static_cast<uint8_t>(update.size() >> 8)}, update});
}

std::unique_ptr<PacketClass> Message_Of(const std::vector<uint8_t>& bytes) {
  return Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
}

// The client's session: records each operation and applies aux data to the client's own trees.
struct ClientSession : SectorRecorder {
  ClientSession() : Ship(77) {
    Ship.Attach_As_Root();
    Player.Attach_As_Root();
  }
  void On_Aux_Data(const AuxDataPacketClass& m) override {
    SectorRecorder::On_Aux_Data(m);
    Applied.push_back(Apply(Ship, m));
  }
  void On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass& m) override {
    SectorRecorder::On_Aux_Data_Player_Var(m);
    Applied.push_back(Apply(Player, m));
  }
  static bool Apply(DeltaContainerClass& root, const AuxDataPacketClass& m) {
    std::vector<uint8_t> data = m.Data;
    LinearBuffer in(data.empty() ? nullptr : data.data(), static_cast<int>(data.size()), 16, false);
    const int64_t correction = 0;
    return Apply_Aux_Data(&root, in, &correction);
  }
  ShipRecordClass Ship;
  PlayerRecordClass Player;
  std::vector<bool> Applied;
};

TEST(SectorSetupLoopbackTest, SectorOpeningArrivesEqualAndInOrder) {
  FixedProgramClock clock(5000);

  // What the server's trees hold, as the updates the peer sends.
  ShipRecordClass ship(77);
  ship.Attach_As_Root();
  ship.Name->Set("Kestrel");
  ship.Inventory->Cargo->Get_Element(5)->StackCount->Value = 20;
  AuxUpdateWriter ship_update;
  ship_update.Send(ship.Name);
  ship_update.Send(ship.Inventory->Cargo->Get_Element(5)->StackCount);
  PlayerRecordClass player;
  player.Attach_As_Root();
  player.Money->Value = 123456u;
  AuxUpdateWriter player_update;
  player_update.Send(player.Money);

  const std::vector<uint8_t> parameters = Message_Bytes(
      ServerParametersPacketClass::TYPE,
      Cat({LEF({-100, 100, -5000, -4000, 5000, 4000, 800, 1200}), LE32({2}), {1, 0, 1}, LEF({900, 1500, 0.5f}), {1},
           LEF({2, 0.75f, 0.125f}), {7, 0}, LE32({31})}));
  const std::vector<uint8_t> ship_aux = Message_Bytes(AuxDataPacketClass::TYPE, Aux_Payload(77, ship_update.Tree(&ship)));
  const std::vector<uint8_t> player_aux =
      Message_Bytes(AuxDataPlayerVarPacketClass::TYPE, Aux_Payload(0, player_update.Indexed()));

  ScriptedPeer peer;
  ASSERT_TRUE(peer.Is_Listening());
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  ClientSession session;
  std::vector<std::unique_ptr<PacketClass>> got;
  auto drain = [&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) {
      EXPECT_TRUE(packet->Process_Packet(&session));
      got.push_back(std::move(packet));
    }
  };
  peer.Set_Client_Step(drain);

  // The peer tells a message's type by building it again, and a time request stamps every build: the
  // clock stands still until the request has arrived, so the rebuilt stamp is the client's.
  RequestTimePacketClass request;
  ASSERT_TRUE(client.Send_Packet(&request));
  const uint32_t sent = request.TimeSent;
  const std::vector<uint8_t> request_bytes = Message_Bytes(RequestTimePacketClass::TYPE, LE32({sent}));

  peer.Expect(RequestTimePacketClass::TYPE,
              [&](PacketClass& p) {
                auto& r = static_cast<RequestTimePacketClass&>(p);
                return r.TimeSent == sent && r.TimeReceived == sent && Wire_Bytes(r) == request_bytes;
              })
      .Send([&] { return Message_Of(parameters); })
      .Send([&] { return Message_Of(ship_aux); })
      .Send([&] { return Message_Of(player_aux); })
      .Advance_Clock(5)
      .Send([&]() -> std::unique_ptr<PacketClass> {
        auto& asked = static_cast<RequestTimePacketClass&>(*peer.Get_Received().back());
        return Message_Of(Message_Bytes(SetClientTimePacketClass::TYPE, LE32({asked.TimeSent, asked.TimeReceived, 0})));
      })
      .Advance_Clock(20);
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  for (int i = 0; i < 20 && got.size() < 4; ++i) drain();

  ASSERT_EQ(got.size(), 4u) << peer.Transcript_Text();
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"server parameters", "aux data", "player var aux data", "client time"}));
  EXPECT_EQ(Wire_Bytes(*got[0]), parameters);
  EXPECT_EQ(Wire_Bytes(*got[1]), ship_aux);
  EXPECT_EQ(Wire_Bytes(*got[2]), player_aux);

  // The replicated data took the server's values.
  EXPECT_EQ(session.Applied, (std::vector<bool>{true, true}));
  EXPECT_STREQ(session.Ship.Name->Get(), "Kestrel");
  EXPECT_EQ(session.Ship.Inventory->Cargo->Get_Element(5)->StackCount->Value, 20);
  EXPECT_EQ(session.Player.Money->Value, 123456u);

  // The clock exchange: the client's stamp came back with the peer's receipt and send stamps, and the
  // client stamped its receipt: 25 ms passed at the client, of which the server held the request 5.
  auto* time = dynamic_cast<SetClientTimePacketClass*>(got[3].get());
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->ClientSent, sent);
  EXPECT_EQ(time->ServerReceived, sent);
  EXPECT_EQ(time->ServerSent, sent + 5);
  EXPECT_EQ(time->ClientReceived, sent + 25);
  EXPECT_EQ(time->Get_Round_Trip(), 20);
  EXPECT_EQ(time->Get_Clock_Correction(), -10);
  Release_Network_INI();
}

}  // namespace
