// The space client's busiest messages through the handlers, as the packet loop runs them:
// - BM_Session_Packet_Frame: one frame's drain of 1,000 advanced positional updates and 200 aux-data
//   updates (a ship's name) for 500 ships, each message already read from its bytes. The figure to
//   read is the counter share_of_16ms (the frame's handler work against a 16 ms frame); there is no
//   outside library doing this job to compare with.
// - BM_Session_Recorded_Stream: a recording of what a sector server sends a client in flight, as the
//   bytes arrive on the connection: 10 seconds of a sector with 50 ships, each ship's motion 10 times a
//   second (advanced positional updates), a replicated-data update of 5 ships a second (a name) and a
//   chat event every 2 seconds, 5,055 messages in all. Each pass reads every message from the stream
//   (header, then the factory's decode of its bytes) and, with the argument 1, hands it to its handler
//   as the packet loop does (argument 0: decode only). The counter messages_per_second is the rate
//   per second of the thread's processor time (the figure of a shared machine's wall clock is not);
//   times_recorded_rate sets it against the rate the recording was sent at (505.5 a second), and
//   times_crowded_sector_rate against a server sending the motion of 500 objects 10 times a second
//   (5,050 a second with the same share of other messages), the busiest sector the client is measured
//   for. The server's 10 updates a second per moving object is the assumption behind both rates: a
//   ship's motion between updates is the client's own extrapolation from the last one.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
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
  BenchClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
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

constexpr int kStreamShips = 50;
constexpr int kStreamSeconds = 10;
constexpr int kUpdatesPerSecond = 10;
constexpr double kCrowdedSectorRate = 5050.0;

// The recording: the messages in the order the server sent them, one byte stream.
std::vector<uint8_t> Recorded_Stream(int* count) {
  std::vector<uint8_t> stream;
  *count = 0;
  auto add = [&](const std::vector<uint8_t>& message) {
    stream.insert(stream.end(), message.begin(), message.end());
    ++*count;
  };
  const uint32_t start = 100000;
  for (int tick = 0; tick < kStreamSeconds * kUpdatesPerSecond; ++tick) {
    const uint32_t now = start + uint32_t(tick) * (1000u / kUpdatesPerSecond);
    for (int ship = 0; ship < kStreamShips; ++ship) {
      const float t = float(tick) * 0.1f;
      Bytes b;
      b.U32(uint32_t(1000 + ship)).U32(now);
      for (float f : {float(ship) * 100.0f + 50.0f * t, 20.0f * t, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}) b.F32(f);
      for (float f : {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) b.F32(f);
      for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) b.F32(f);
      b.U32(0).U32(100);
      add(Message_Bytes(AdvancedPositionalUpdatePacketClass::TYPE, b.B));
    }
    if (tick % kUpdatesPerSecond == 0) {
      for (int k = 0; k < 5; ++k) {
        const uint32_t id = uint32_t(1000 + (tick + k * 10) % kStreamShips);
        std::unique_ptr<AuxRecordNode> server = Create_Aux_Data(0, id);
        auto* ship = dynamic_cast<ShipAuxData*>(server.get());
        ship->Name->Set(("Ship " + std::to_string(tick) + "-" + std::to_string(k)).c_str());
        AuxUpdateWriter writer;
        writer.Send(ship->Name);
        const std::vector<uint8_t> update = writer.Indexed();
        Bytes a;
        a.U32(id);
        a.B.push_back(uint8_t(update.size()));
        a.B.push_back(uint8_t(update.size() >> 8));
        a.B.insert(a.B.end(), update.begin(), update.end());
        add(Message_Bytes(AuxDataPacketClass::TYPE, a.B));
      }
    }
    if (tick % (2 * kUpdatesPerSecond) == 0) {
      ClientChatEventPacketClass chat;
      chat.EventType = 3;  // a line on a channel
      chat.PlayerName = "Vex";
      chat.ChannelName = "Sector_1";
      chat.Text = "holding position at the gate";
      add(Wire_Bytes(chat));
    }
  }
  return stream;
}

void BM_Session_Recorded_Stream(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const bool dispatch = state.range(0) != 0;
  BenchClient client;
  client.Set_Current_Time(100000);
  for (int i = 0; i < kStreamShips; ++i) client.Add_Object(new ClientObjectClass(client.Get_Object_Session(), 0, 1000 + i));
  int count = 0;
  const std::vector<uint8_t> stream = Recorded_Stream(&count);
  int64_t handled = 0;
  // The thread's processor time: the machine may be shared, and the rate is the client's own work.
  auto cpu_seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double cpu_start = cpu_seconds();
  for (auto _ : state) {
    size_t at = 0;
    while (at + PACKET_HEADER_SIZE <= stream.size()) {
      const PacketHeaderStruct header = PacketHeaderStruct::Decode(&stream[at]);
      if (header.Size < PACKET_HEADER_SIZE || at + header.Size > stream.size()) break;
      std::unique_ptr<PacketClass> packet = Packet_From_Bytes(&stream[at], header.Size);
      at += header.Size;
      if (!packet) {
        state.SkipWithError("a message was not read");
        return;
      }
      if (dispatch) benchmark::DoNotOptimize(packet->Process_Packet(&client));
      ++handled;
    }
  }
  const double cpu = cpu_seconds() - cpu_start;
  const double recorded_rate = double(count) / double(kStreamSeconds);
  const double rate = cpu > 0.0 ? double(handled) / cpu : 0.0;
  state.counters["messages"] = double(count);
  state.counters["bytes"] = double(stream.size());
  state.counters["messages_per_second"] = rate;
  state.counters["times_recorded_rate"] = rate / recorded_rate;
  state.counters["times_crowded_sector_rate"] = rate / kCrowdedSectorRate;
}
BENCHMARK(BM_Session_Recorded_Stream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
