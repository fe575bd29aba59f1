#pragma once
// A relay for reliable-UDP tests that loses, repeats and reorders datagrams by a fixed seed.
//
// The client talks to the relay's front port instead of the server's listening port; the relay
// forwards through a socket of its own, so the server sees the relay as the client. An ACK2 from the
// server names the server's data port: the relay opens a second pair of sockets for it and puts its
// own front port into the ACK2, so data datagrams pass the relay too. Each datagram, either way, is
// dropped, sent twice, or held back until after the next pump's datagrams, by percentages drawn from
// a generator with the given seed (which may change as the run goes, e.g. to lose everything for a
// while); everything else passes at once. Pump forwards what waits.
// One client and one connection at a time. Main thread only.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/net/net.h"

namespace netpeer {

class LossyRelay {
 public:
  struct Odds {
    int DropPercent = 10;
    int DuplicatePercent = 5;
    int HoldPercent = 10;
  };

  LossyRelay(uint16_t server_port, uint32_t seed, Odds odds) : Random(seed), Chances(odds) {
    Listen = Make_Pair(server_port);
  }

  uint16_t Get_Port() const { return Listen != nullptr ? Listen->FrontPort : 0; }
  // New odds for the datagrams of the pumps from now on (those held back still pass with the next).
  void Set_Odds(Odds odds) { Chances = odds; }
  int Get_Dropped() const { return Dropped; }
  int Get_Duplicated() const { return Duplicated; }
  int Get_Held() const { return Held; }
  int Get_Forwarded() const { return Forwarded; }

  void Pump() {
    std::vector<Outgoing> now;
    uint8_t buffer[2048];
    // Copies: Make_Pair may add a pair while the loop runs.
    for (size_t i = 0; i < Pairs.size(); ++i) {
      Pair* pair = Pairs[i].get();
      for (;;) {
        uint32_t address = 0;
        uint16_t port = 0;
        const int got = pair->Front.Receive_From(buffer, sizeof buffer, &address, &port);
        if (got < 0) break;
        if (got == 0) continue;
        ClientAddress = address;
        ClientPort = port;
        now.push_back(Outgoing{&pair->Back, plat::net::LOOPBACK_ADDRESS, pair->ServerPort,
                               std::vector<uint8_t>(buffer, buffer + got)});
      }
      for (;;) {
        uint32_t address = 0;
        uint16_t port = 0;
        const int got = pair->Back.Receive_From(buffer, sizeof buffer, &address, &port);
        if (got < 0) break;
        if (got == 0 || ClientPort == 0) continue;
        std::vector<uint8_t> d(buffer, buffer + got);
        Pair* via = pair;
        if (d[0] == cord::KIND_ACK2 && got == cord::ACK2_SIZE) {
          const uint16_t data_port = static_cast<uint16_t>((d[6] << 8) | d[7]);
          if (Data == nullptr || Data->ServerPort != data_port) Data = Make_Pair(data_port);
          if (Data != nullptr) {
            d[6] = static_cast<uint8_t>(Data->FrontPort >> 8);
            d[7] = static_cast<uint8_t>(Data->FrontPort);
          }
        } else if (d[0] == cord::KIND_DATA_FROM_SERVER && Data != nullptr) {
          via = Data;  // data always reaches the client from the data port it knows
        }
        now.push_back(Outgoing{&via->Front, ClientAddress, ClientPort, std::move(d)});
      }
    }
    std::vector<Outgoing> later;
    for (Outgoing& o : now) {
      const int roll = static_cast<int>(Random() % 100);
      if (roll < Chances.DropPercent) {
        ++Dropped;
      } else if (roll < Chances.DropPercent + Chances.DuplicatePercent) {
        ++Duplicated;
        Send(o);
        Send(o);
      } else if (roll < Chances.DropPercent + Chances.DuplicatePercent + Chances.HoldPercent) {
        ++Held;
        later.push_back(std::move(o));
      } else {
        Send(o);
      }
    }
    for (Outgoing& o : Waiting) Send(o);
    Waiting = std::move(later);
  }

 private:
  struct Pair {
    UDPSocketClass Front;
    UDPSocketClass Back;
    uint16_t FrontPort = 0;
    uint16_t ServerPort = 0;
  };
  struct Outgoing {
    UDPSocketClass* From;
    uint32_t Address;
    uint16_t Port;
    std::vector<uint8_t> Bytes;
  };

  Pair* Make_Pair(uint16_t server_port) {
    auto pair = std::make_unique<Pair>();
    if (pair->Front.Bind(plat::net::LOOPBACK_ADDRESS, 0) != 0 || pair->Back.Bind(plat::net::LOOPBACK_ADDRESS, 0) != 0)
      return nullptr;
    uint32_t address = 0;
    pair->Front.Get_Local(&address, &pair->FrontPort);
    pair->ServerPort = server_port;
    Pairs.push_back(std::move(pair));
    return Pairs.back().get();
  }
  void Send(const Outgoing& o) {
    o.From->Send_To(o.Bytes.data(), static_cast<int>(o.Bytes.size()), o.Address, o.Port);
    ++Forwarded;
  }

  std::mt19937 Random;
  Odds Chances;
  std::vector<std::unique_ptr<Pair>> Pairs;
  Pair* Listen = nullptr;
  Pair* Data = nullptr;
  uint32_t ClientAddress = 0;
  uint16_t ClientPort = 0;
  std::vector<Outgoing> Waiting;
  int Dropped = 0;
  int Duplicated = 0;
  int Held = 0;
  int Forwarded = 0;
};

}  // namespace netpeer
