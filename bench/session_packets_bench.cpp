// The space client's busiest messages through the handlers, as the packet loop runs them:
// - BM_Session_Packet_Frame: one frame's drain of 1,000 advanced positional updates and 200 aux-data
//   updates (a ship's name) for 500 ships, each message already read from its bytes. The figure to
//   read is the counter share_of_16ms (the frame's handler work against a 16 ms frame); there is no
//   outside library doing this job to compare with.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pk.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkpositional.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "engine/math/qfmath.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"

namespace {

constexpr int kObjects = 500;
constexpr int kPositional = 1000;
constexpr int kAux = 200;

struct Bytes {
  std::vector<uint8_t> B;
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
};

std::unique_ptr<PacketClass> Read(int16_t type, const std::vector<uint8_t>& payload) {
  const std::vector<uint8_t> wire = Message_Bytes(type, payload);
  return Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
}

class BenchClient : public SpaceClientClass {
 public:
  BenchClient() : SpaceClientClass(nullptr) {
    PlayerData = std::make_unique<PlayerRecordClass>();
    PlayerData->Attach_As_Root();
    ShipData = std::make_unique<ShipRecordClass>(1u);
    ShipData->Attach_As_Root();
  }
};

void BM_Session_Packet_Frame(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  BenchClient client;
  client.Set_Current_Time(100000);
  for (int i = 0; i < kObjects; ++i) client.Add_Object(new ClientObjectClass(client.Get_Object_Session(), 0, 1000 + i));

  std::vector<std::unique_ptr<PacketClass>> frame;
  for (int i = 0; i < kPositional; ++i) {
    Bytes b;
    b.U32(uint32_t(1000 + i % kObjects)).U32(100000 - 40);
    for (float f : {float(i), 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}) b.F32(f);        // position, orientation
    for (float f : {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) b.F32(f);           // steering
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) b.F32(f);                 // imparted
    b.U32(0).U32(100);
    frame.push_back(Read(AdvancedPositionalUpdatePacketClass::TYPE, b.B));
    if (i % (kPositional / kAux) == 0) {
      std::unique_ptr<AuxRecordNode> server = Create_Aux_Data(0, uint32_t(1000 + i % kObjects));
      auto* ship = dynamic_cast<ShipAuxData*>(server.get());
      ship->Name->Set(("Ship " + std::to_string(i)).c_str());
      AuxUpdateWriter writer;
      writer.Send(ship->Name);
      const std::vector<uint8_t> update = writer.Indexed();
      Bytes a;
      a.U32(uint32_t(1000 + i % kObjects));
      a.B.push_back(uint8_t(update.size()));
      a.B.push_back(uint8_t(update.size() >> 8));
      a.B.insert(a.B.end(), update.begin(), update.end());
      frame.push_back(Read(AuxDataPacketClass::TYPE, a.B));
    }
  }
  for (const auto& p : frame)
    if (!p) {
      state.SkipWithError("a message was not read");
      return;
    }
  for (auto _ : state) {
    for (const auto& p : frame) benchmark::DoNotOptimize(p->Process_Packet(&client));
  }
  state.counters["messages"] = double(frame.size());
  state.counters["share_of_16ms"] =
      benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Session_Packet_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
