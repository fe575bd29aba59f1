// Decoding what a sector server sends a client, against protobuf and flatbuffers decoding the same
// fields, on the same recording in the same run.
//
// The recording is that of bench/session_packets_bench.cpp: 10 seconds of a sector with 50 ships, each
// ship's motion 10 times a second (advanced positional updates, 100 bytes each in our form), a
// replicated-data update of 5 ships a second (a ship's name) and a chat event every 2 seconds: 5,055
// messages. The same messages are written three times, each message framed by the same 4-byte header
// (size, type): once in our wire form, once as protobuf messages of the same fields
// (bench/session_decode.proto, 32-bit words as fixed-width fields), once as flatbuffers tables
// (bench/session_decode.fbs). The argument 1 runs a stream of the positional updates alone.
//
//   Ours          every message read from the stream by the factory (Packet_From_Bytes: header, type,
//                 the message object with its fields, checked against the payload) and dropped, as
//                 the packet loop takes them.
//   Protobuf      every message parsed (ParseFromArray) into one message object per type, kept
//                 across the stream (protobuf's fastest use: no allocation once the strings have
//                 grown).
//   Flatbuffers   every buffer verified (a receiver's check of untrusted bytes) and its fields read
//                 into one plain structure per type, kept across the stream.
//   Copy          the stream copied (a floor: the cost of touching the bytes once).
//
// The counter ns_per_message is the time of one message; after the usual output the ratios of the
// pairs are printed (peer time / our time, above 1: ours is faster).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <session_decode.pb.h>
#include <session_decode_generated.h>

#include "app/packet_base/pk.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkpositional.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "tests/support/peer_ratio.h"

namespace {

// These constants fix the mix of the recording: 50 ships x 10 seconds x 10 updates give 5,000
// positional messages, the names add 5 in each of 10 seconds, and the chat adds one at ticks 0,
// 20, 40, 60 and 80, which makes 5,055. The 0.1f step in Recording is written for 10 updates a
// second and has to change together with kUpdatesPerSecond.
constexpr int kStreamShips = 50;
constexpr int kStreamSeconds = 10;
constexpr int kUpdatesPerSecond = 10;

// One message of the recording, as values.
struct Recorded {
  // Type decides which of the fields below mean anything. The three stream writers branch on it,
  // and whatever is neither positional nor aux data is written as chat.
  int16_t Type = 0;
  // Advanced positional update: GameID, TimeStamp, 20 floats, MovementID, UpdatePeriod.
  int32_t GameID = 0;
  uint32_t TimeStamp = 0;
  // The order is shared by every writer and by the flatbuffers reader: 0-2 position, 3-6
  // orientation (x, y, z, w), 7 acceleration, 8-9 desired y and z, 10 current speed, 11 set speed,
  // 12-13 rotation y and z, 14-16 imparted velocity, 17-19 imparted spin, roll and pitch. Our form
  // writes the array straight through, so moving an entry changes the wire layout.
  float F[20] = {};
  uint32_t MovementID = 0;
  uint32_t UpdatePeriod = 0;
  // Aux data: GameID and the update's bytes.
  std::vector<uint8_t> Data;
  // Chat event.
  int32_t EventType = 0;
  std::string PlayerName, ChannelName, Text;
};

// Builds the messages from the loop counters alone, with no clock or random source, so every run
// decodes the same values. Within a tick the order is motion, then names, then chat.
std::vector<Recorded> Recording(bool positional_only) {
  std::vector<Recorded> out;
  const uint32_t start = 100000;
  for (int tick = 0; tick < kStreamSeconds * kUpdatesPerSecond; ++tick) {
    // A tick is 1000 / 10 = 100 ms, so tick 3 is stamped 100300.
    const uint32_t now = start + uint32_t(tick) * (1000u / kUpdatesPerSecond);
    for (int ship = 0; ship < kStreamShips; ++ship) {
      const float t = float(tick) * 0.1f;
      Recorded r;
      r.Type = AdvancedPositionalUpdatePacketClass::TYPE;
      r.GameID = 1000 + ship;
      r.TimeStamp = now;
      // Each ship starts 100 units from the next along x and drifts with time: ship 3 at tick 20
      // (t = 2) has x = 300 + 100 = 400 and y = 40. The 1.0f at index 6 is the w of an identity
      // orientation.
      const float f[20] = {float(ship) * 100.0f + 50.0f * t, 20.0f * t, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                           0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      std::memcpy(r.F, f, sizeof(f));
      r.MovementID = 0;
      r.UpdatePeriod = 100;
      out.push_back(std::move(r));
    }
    // Skipping here leaves exactly the 5,000 positional messages for the argument 1.
    if (positional_only) continue;
    if (tick % kUpdatesPerSecond == 0) {
      for (int k = 0; k < 5; ++k) {
        // The tick is a multiple of 10 here, so the five ids of one second are distinct: tick 0
        // gives 1000, 1010, 1020, 1030, 1040, and tick 10 gives 1010, 1020, 1030, 1040, 1000.
        const uint32_t id = uint32_t(1000 + (tick + k * 10) % kStreamShips);
        std::unique_ptr<AuxRecordNode> server = Create_Aux_Data(0, id);
        auto* ship = dynamic_cast<ShipAuxData*>(server.get());
        // Tick and k together make each name different, for example "Ship 10-2". The cast result
        // is used at once, so the category 0 passed above has to yield a ShipAuxData.
        ship->Name->Set(("Ship " + std::to_string(tick) + "-" + std::to_string(k)).c_str());
        AuxUpdateWriter writer;
        writer.Send(ship->Name);
        Recorded r;
        r.Type = AuxDataPacketClass::TYPE;
        r.GameID = int32_t(id);
        // Only the encoded bytes are kept; the record tree they came from is freed at the end of
        // this pass.
        r.Data = writer.Indexed();
        out.push_back(std::move(r));
      }
    }
    if (tick % (2 * kUpdatesPerSecond) == 0) {
      Recorded r;
      r.Type = ClientChatEventPacketClass::TYPE;
      r.EventType = 3;  // a line on a channel
      r.PlayerName = "Vex";
      r.ChannelName = "Sector_1";
      r.Text = "holding position at the gate";
      out.push_back(std::move(r));
    }
  }
  return out;
}

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put_U32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Size counts the header as well as the payload, which is what lets Walk step from one message to
// the next. It is a 16-bit field, so header and payload together must not exceed 65,535 bytes. A
// positional update in our form has 4 + 4 + 80 + 4 + 4 = 96 payload bytes and is framed with Size
// 100.
void Append_Framed(std::vector<uint8_t>& stream, int16_t type, const void* payload, size_t size) {
  PacketHeaderStruct header;
  header.Type = type;
  header.Size = static_cast<uint16_t>(size + PACKET_HEADER_SIZE);
  uint8_t h[PACKET_HEADER_SIZE];
  header.Encode(h);
  stream.insert(stream.end(), h, h + PACKET_HEADER_SIZE);
  const auto* p = static_cast<const uint8_t*>(payload);
  stream.insert(stream.end(), p, p + size);
}

std::vector<uint8_t> Ours_Stream(const std::vector<Recorded>& recording) {
  std::vector<uint8_t> stream;
  for (const Recorded& r : recording) {
    std::vector<uint8_t> b;
    if (r.Type == AdvancedPositionalUpdatePacketClass::TYPE) {
      Put_U32(b, uint32_t(r.GameID));
      Put_U32(b, r.TimeStamp);
      for (float f : r.F) {
        uint32_t u;
        // Copies the float's bit pattern, so the value survives exactly; a cast to uint32_t would
        // convert the number instead.
        std::memcpy(&u, &f, 4);
        Put_U32(b, u);
      }
      Put_U32(b, r.MovementID);
      Put_U32(b, r.UpdatePeriod);
      Append_Framed(stream, r.Type, b.data(), b.size());
    } else if (r.Type == AuxDataPacketClass::TYPE) {
      Put_U32(b, uint32_t(r.GameID));
      // The update's length goes in front of its bytes as 16 bits, low byte first: 300 would be
      // written as 2C 01.
      b.push_back(uint8_t(r.Data.size()));
      b.push_back(uint8_t(r.Data.size() >> 8));
      b.insert(b.end(), r.Data.begin(), r.Data.end());
      Append_Framed(stream, r.Type, b.data(), b.size());
    } else {
      ClientChatEventPacketClass chat;
      chat.EventType = r.EventType;
      chat.PlayerName = r.PlayerName;
      chat.ChannelName = r.ChannelName;
      chat.Text = r.Text;
      // Wire_Bytes gives the message with its header already on it, so it goes into the stream
      // without Append_Framed.
      const std::vector<uint8_t> wire = Wire_Bytes(chat);
      stream.insert(stream.end(), wire.begin(), wire.end());
    }
  }
  return stream;
}

std::vector<uint8_t> Protobuf_Stream(const std::vector<Recorded>& recording) {
  std::vector<uint8_t> stream;
  // Reused for every message: SerializeToString replaces the previous contents, so nothing carries
  // over from one message to the next.
  std::string bytes;
  for (const Recorded& r : recording) {
    if (r.Type == AdvancedPositionalUpdatePacketClass::TYPE) {
      tessbench::AdvancedPosition m;
      m.set_game_id(r.GameID);
      m.set_time_stamp(r.TimeStamp);
      m.set_position_x(r.F[0]);
      m.set_position_y(r.F[1]);
      m.set_position_z(r.F[2]);
      m.set_orientation_x(r.F[3]);
      m.set_orientation_y(r.F[4]);
      m.set_orientation_z(r.F[5]);
      m.set_orientation_w(r.F[6]);
      m.set_acceleration(r.F[7]);
      m.set_desired_y(r.F[8]);
      m.set_desired_z(r.F[9]);
      m.set_current_speed(r.F[10]);
      m.set_set_speed(r.F[11]);
      m.set_rot_y(r.F[12]);
      m.set_rot_z(r.F[13]);
      m.set_imparted_velocity_x(r.F[14]);
      m.set_imparted_velocity_y(r.F[15]);
      m.set_imparted_velocity_z(r.F[16]);
      m.set_imparted_spin(r.F[17]);
      m.set_imparted_roll(r.F[18]);
      m.set_imparted_pitch(r.F[19]);
      m.set_movement_id(r.MovementID);
      m.set_update_period(r.UpdatePeriod);
      m.SerializeToString(&bytes);
    } else if (r.Type == AuxDataPacketClass::TYPE) {
      tessbench::AuxData m;
      m.set_game_id(r.GameID);
      m.set_data(std::string(r.Data.begin(), r.Data.end()));
      m.SerializeToString(&bytes);
    } else {
      tessbench::ChatEvent m;
      m.set_event_type(r.EventType);
      m.set_player_name(r.PlayerName);
      m.set_channel_name(r.ChannelName);
      m.set_text(r.Text);
      m.SerializeToString(&bytes);
    }
    // Protobuf bytes do not say which message they hold, so the type in our header is what tells
    // the reader which parser to use.
    Append_Framed(stream, r.Type, bytes.data(), bytes.size());
  }
  return stream;
}

std::vector<uint8_t> Flatbuffers_Stream(const std::vector<Recorded>& recording) {
  namespace fb = tessbench::fb;
  std::vector<uint8_t> stream;
  for (const Recorded& r : recording) {
    flatbuffers::FlatBufferBuilder builder(256);
    if (r.Type == AdvancedPositionalUpdatePacketClass::TYPE) {
      // Vec3 and Quat are flatbuffers structs, stored inline in the table and passed by address,
      // so unlike strings and vectors they need no offset made beforehand.
      const fb::Vec3 position(r.F[0], r.F[1], r.F[2]);
      const fb::Quat orientation(r.F[3], r.F[4], r.F[5], r.F[6]);
      const fb::Vec3 imparted(r.F[14], r.F[15], r.F[16]);
      builder.Finish(fb::CreateAdvancedPosition(builder, r.GameID, r.TimeStamp, &position, &orientation, r.F[7],
                                                r.F[8], r.F[9], r.F[10], r.F[11], r.F[12], r.F[13], &imparted, r.F[17],
                                                r.F[18], r.F[19], r.MovementID, r.UpdatePeriod));
    } else if (r.Type == AuxDataPacketClass::TYPE) {
      // CreateVector runs as an argument, before CreateAuxData opens its table. A builder cannot
      // write a vector or string while a table is under construction.
      builder.Finish(fb::CreateAuxData(builder, r.GameID, builder.CreateVector(r.Data)));
    } else {
      // For the same reason all the strings and the vector are finished first and only their
      // offsets are handed to CreateChatEvent.
      const auto player = builder.CreateString(r.PlayerName);
      const auto other = builder.CreateString("");
      const auto channel = builder.CreateString(r.ChannelName);
      const auto text = builder.CreateString(r.Text);
      const auto extra = builder.CreateString("");
      const auto attached = builder.CreateVector(std::vector<uint8_t>());
      builder.Finish(fb::CreateChatEvent(builder, r.EventType, 0, player, other, channel, text, extra, attached));
    }
    // Framed as ours; the payloads keep the 4-byte alignment their tables need.
    Append_Framed(stream, r.Type, builder.GetBufferPointer(), builder.GetSize());
  }
  return stream;
}

// The same recording in the three encodings. Count is the number of messages, equal for all three,
// and divides the time in Finish.
struct Streams {
  int Count = 0;
  std::vector<uint8_t> Ours, Protobuf, Flatbuffers;
};

// Builds each of the two recordings once, on first use, and keeps it for the life of the program,
// so the returned reference stays valid. The benchmark library may call a benchmark function
// several times while it settles the iteration count, and the later calls find the streams ready.
// Callers fetch them before their timing loop, so the building is not measured. There is no lock
// around the filling, so first use belongs to one thread.
const Streams& Get_Streams(bool positional_only) {
  static Streams sets[2];
  Streams& s = sets[positional_only ? 1 : 0];
  // A Count of 0 marks a set not yet built; both recordings have messages, so a built set is never
  // taken for an empty one.
  if (s.Count == 0) {
    const std::vector<Recorded> recording = Recording(positional_only);
    s.Count = static_cast<int>(recording.size());
    s.Ours = Ours_Stream(recording);
    s.Protobuf = Protobuf_Stream(recording);
    s.Flatbuffers = Flatbuffers_Stream(recording);
  }
  return s;
}

// Walks the framed stream and hands each message's type and payload to decode; false when decode
// refused one.
template <class Decode>
bool Walk(const std::vector<uint8_t>& stream, Decode&& decode) {
  size_t at = 0;
  // Fewer bytes than a header at the end stop the walk without an error.
  while (at + PACKET_HEADER_SIZE <= stream.size()) {
    const PacketHeaderStruct header = PacketHeaderStruct::Decode(&stream[at]);
    // A Size below the header's own would leave the position stuck (0) or put it inside the same
    // header, and a Size beyond the end would let decode read past the stream.
    if (header.Size < PACKET_HEADER_SIZE || at + header.Size > stream.size()) return false;
    // decode receives the whole message, header included, and size counts both; readers that want
    // the payload alone skip PACKET_HEADER_SIZE themselves.
    if (!decode(header.Type, &stream[at], int(header.Size))) return false;
    at += header.Size;
  }
  return true;
}

void Finish(benchmark::State& state, const Streams& s, size_t bytes) {
  state.counters["messages"] = double(s.Count);
  state.counters["bytes"] = double(bytes);
  // The invariant rate multiplies the value by the iterations and divides by the time, and kInvert
  // turns that over, leaving time / (iterations x messages x 1e-9). A pass of 505.5 microseconds
  // over 5,055 messages thus shows as 100.
  state.counters["ns_per_message"] = benchmark::Counter(double(s.Count) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state) {
  const Streams& s = Get_Streams(state.range(0) != 0);
  for (auto _ : state) {
    // The type is ignored because the factory reads it from the header itself. The packet is freed
    // when the lambda returns, so each message's allocation and destruction are part of the
    // measured time.
    const bool ok = Walk(s.Ours, [](int16_t, const uint8_t* message, int size) {
      std::unique_ptr<PacketClass> packet = Packet_From_Bytes(message, size);
      benchmark::DoNotOptimize(packet.get());
      return packet != nullptr;
    });
    if (!ok) {
      state.SkipWithError("a message was not read");
      // The loop must be left after SkipWithError; a partly walked stream would otherwise count as
      // a full pass.
      return;
    }
  }
  Finish(state, s, s.Ours.size());
}

void Protobuf(benchmark::State& state) {
  const Streams& s = Get_Streams(state.range(0) != 0);
  // Declared outside the timing loop so that strings keep their capacity from message to message;
  // ParseFromArray clears the old values before it reads new ones.
  tessbench::AdvancedPosition position;
  tessbench::AuxData aux;
  tessbench::ChatEvent chat;
  for (auto _ : state) {
    const bool ok = Walk(s.Protobuf, [&](int16_t type, const uint8_t* message, int size) {
      const uint8_t* payload = message + PACKET_HEADER_SIZE;
      const int length = size - PACKET_HEADER_SIZE;
      bool parsed;
      if (type == AdvancedPositionalUpdatePacketClass::TYPE) {
        parsed = position.ParseFromArray(payload, length);
        // Letting the address escape makes the compiler treat the parsed fields as used, so the
        // parse cannot be dropped.
        benchmark::DoNotOptimize(&position);
      } else if (type == AuxDataPacketClass::TYPE) {
        parsed = aux.ParseFromArray(payload, length);
        benchmark::DoNotOptimize(&aux);
      } else {
        parsed = chat.ParseFromArray(payload, length);
        benchmark::DoNotOptimize(&chat);
      }
      return parsed;
    });
    if (!ok) {
      state.SkipWithError("a message was not parsed");
      return;
    }
  }
  Finish(state, s, s.Protobuf.size());
}

// The flatbuffers tables' fields, read out as a receiver keeps them.
struct PositionFields {
  int32_t GameID;
  uint32_t TimeStamp;
  float F[20];
  uint32_t MovementID, UpdatePeriod;
};
struct AuxFields {
  int32_t GameID;
  std::vector<uint8_t> Data;
};
struct ChatFields {
  int32_t EventType, SecondCode;
  std::string PlayerName, OtherName, ChannelName, Text, ExtraText;
  std::vector<uint8_t> AttachedData;
};

// The accessor of an absent field returns null. Clearing then keeps the previous message's text
// from staying in the reused structure, while assign reuses the capacity already there.
void Assign(std::string& out, const flatbuffers::String* s) {
  if (s != nullptr) out.assign(s->c_str(), s->size());
  else out.clear();
}

void Assign(std::vector<uint8_t>& out, const flatbuffers::Vector<uint8_t>* v) {
  if (v != nullptr) out.assign(v->begin(), v->end());
  else out.clear();
}

void Flatbuffers(benchmark::State& state) {
  namespace fb = tessbench::fb;
  const Streams& s = Get_Streams(state.range(0) != 0);
  PositionFields position{};
  AuxFields aux{};
  ChatFields chat{};
  for (auto _ : state) {
    const bool ok = Walk(s.Flatbuffers, [&](int16_t type, const uint8_t* message, int size) {
      const uint8_t* payload = message + PACKET_HEADER_SIZE;
      const size_t length = size_t(size - PACKET_HEADER_SIZE);
      // Bound to this message's payload only, so an offset leading into the next message fails the
      // check.
      flatbuffers::Verifier verifier(payload, length);
      if (type == AdvancedPositionalUpdatePacketClass::TYPE) {
        // GetRoot checks nothing and merely follows the first offset, so verification has to come
        // before it. The nullptr means that no file identifier is expected in the buffer.
        if (!verifier.VerifyBuffer<fb::AdvancedPosition>(nullptr)) return false;
        const fb::AdvancedPosition* m = flatbuffers::GetRoot<fb::AdvancedPosition>(payload);
        position.GameID = m->game_id();
        position.TimeStamp = m->time_stamp();
        // Struct fields come back as pointers into the buffer, null when the table lacks them,
        // hence the test before reading; the scalar accessors return the schema's default instead.
        if (const fb::Vec3* p = m->position()) {
          position.F[0] = p->x();
          position.F[1] = p->y();
          position.F[2] = p->z();
        }
        if (const fb::Quat* q = m->orientation()) {
          position.F[3] = q->x();
          position.F[4] = q->y();
          position.F[5] = q->z();
          position.F[6] = q->w();
        }
        position.F[7] = m->acceleration();
        position.F[8] = m->desired_y();
        position.F[9] = m->desired_z();
        position.F[10] = m->current_speed();
        position.F[11] = m->set_speed();
        position.F[12] = m->rot_y();
        position.F[13] = m->rot_z();
        if (const fb::Vec3* v = m->imparted_velocity()) {
          position.F[14] = v->x();
          position.F[15] = v->y();
          position.F[16] = v->z();
        }
        position.F[17] = m->imparted_spin();
        position.F[18] = m->imparted_roll();
        position.F[19] = m->imparted_pitch();
        position.MovementID = m->movement_id();
        position.UpdatePeriod = m->update_period();
        benchmark::DoNotOptimize(&position);
      } else if (type == AuxDataPacketClass::TYPE) {
        if (!verifier.VerifyBuffer<fb::AuxData>(nullptr)) return false;
        const fb::AuxData* m = flatbuffers::GetRoot<fb::AuxData>(payload);
        aux.GameID = m->game_id();
        Assign(aux.Data, m->data());
        benchmark::DoNotOptimize(&aux);
      } else {
        if (!verifier.VerifyBuffer<fb::ChatEvent>(nullptr)) return false;
        const fb::ChatEvent* m = flatbuffers::GetRoot<fb::ChatEvent>(payload);
        chat.EventType = m->event_type();
        chat.SecondCode = m->second_code();
        Assign(chat.PlayerName, m->player_name());
        Assign(chat.OtherName, m->other_name());
        Assign(chat.ChannelName, m->channel_name());
        Assign(chat.Text, m->text());
        Assign(chat.ExtraText, m->extra_text());
        Assign(chat.AttachedData, m->attached_data());
        benchmark::DoNotOptimize(&chat);
      }
      return true;
    });
    if (!ok) {
      state.SkipWithError("a buffer did not verify");
      return;
    }
  }
  Finish(state, s, s.Flatbuffers.size());
}

void Copy(benchmark::State& state) {
  const Streams& s = Get_Streams(state.range(0) != 0);
  // Sized before the loop, so the allocation is not part of the copy's time.
  std::vector<uint8_t> copy(s.Ours.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), s.Ours.data(), s.Ours.size());
    benchmark::DoNotOptimize(copy.data());
    // Forces the copied bytes to count as written to memory, so that the repeated identical copies
    // are not removed.
    benchmark::ClobberMemory();
  }
  // Reported with the message count of our stream, which puts the floor in the same unit as the
  // decoders' ns_per_message.
  Finish(state, s, s.Ours.size());
}

}  // namespace

// The function name and the argument form the registered name, such as "Ours/0" for the full
// recording and "Ours/1" for positional updates alone.
BENCHMARK(Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Protobuf)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Flatbuffers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Copy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Each entry holds a label, our benchmark and the peer it is set against. The names repeat those
  // registered above as plain strings, so renaming a function or changing its Arg values has to be
  // followed here.
  const std::vector<peer_ratio::Group> groups = {
      {"protobuf",
       {{"recorded sector stream", "Ours/0", "Protobuf/0"}, {"positional updates only", "Ours/1", "Protobuf/1"}}},
      {"flatbuffers",
       {{"recorded sector stream", "Ours/0", "Flatbuffers/0"},
        {"positional updates only", "Ours/1", "Flatbuffers/1"}}},
      {"a copy of the bytes", {{"recorded sector stream", "Ours/0", "Copy/0"}, {"positional updates only", "Ours/1", "Copy/1"}}},
  };
  return peer_ratio::Run_With_Ratios(argc, argv, groups);
}
