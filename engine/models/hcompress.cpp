/*
 * Loads compressed animations and evaluates them at fractional frames. HCompressedAnimClass::Load
 * reads the header, whose flavor decides whether channels are time-coded (keys at chosen frames)
 * or delta (each frame stored as a step from the one before), and hangs each usable channel on its
 * pivot's node; bit channels for visibility are read with either flavor. The getters look up the
 * node and pass the frame to its channel. Channels remember where they last read, which makes
 * forward play cheap, but it also means the const getters change state, so evaluating one
 * animation from several threads needs a lock outside.
 */
#include "engine/models/hcompress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// Appends count little-endian words read from the chunk; false on a short read. The array grows as
// the words arrive, so a count the file cannot back never allocates much.
bool Read_Words(ChunkReaderClass& reader, uint64_t count, std::vector<uint32_t>& out) {
  out.reserve(out.size() + size_t(std::min<uint64_t>(count, 65536)));
  uint8_t word[4];
  for (uint64_t i = 0; i < count; ++i) {
    if (reader.Read(word, 4) != 4) return false;
    out.push_back(bytes::Get_LE32(word));
  }
  return true;
}

// Types 0 to 2 are the single values x, y and z, and type 6 is a quaternion; 0 means the type has
// no slot on a node.
int Type_Vector_Len(int type) {
  if (type >= 0 && type <= 2) return 1;
  if (type == 6) return 4;
  return 0;
}

// A float frame as the whole frame a key search starts from (frames before 0 count as 0).
uint32_t Search_Frame(float f) { return f <= 0.0f ? 0u : uint32_t(f); }

}  // namespace

// ---------------------------------------------------------------- time-coded channels

bool TimeCodedChannelClass::Load(ChunkReaderClass& reader) {
  uint8_t head[FIXED_SIZE + 4];
  if (reader.Read(head, sizeof(head)) != sizeof(head)) return false;
  const uint32_t keys = bytes::Get_LE32(head);
  Pivot = bytes::Get_LE16(head + 4);
  VectorLen = head[6];
  Type = head[7];
  // The first data word was read together with the head, hence the + 1. With 28 bytes after the
  // head there are 8 words, which is room for two keys of three values.
  const uint64_t words = (uint64_t(reader.Cur_Chunk_Length()) - sizeof(head)) / 4 + 1;
  // A packet is one time word followed by its values.
  PacketSize = VectorLen + 1;
  // The product is taken in 64 bits, so a huge key count cannot wrap round and pass the check.
  if (keys == 0 || VectorLen < 1 || VectorLen > 4 || uint64_t(keys) * uint64_t(PacketSize) > words) {
    DEBUG_WARN("HAnim", "time-coded channel of pivot %d: %u keys of %d values in %llu words", Pivot, keys,
               VectorLen, static_cast<unsigned long long>(words));
    return false;
  }
  NumTimeCodes = int(keys);
  LastPacket = (NumTimeCodes - 1) * PacketSize;
  CachedPacket = 0;
  Data.clear();
  Data.push_back(bytes::Get_LE32(head + FIXED_SIZE));
  if (!Read_Words(reader, uint64_t(NumTimeCodes) * uint64_t(PacketSize) - 1, Data)) {
    Data.clear();
    return false;
  }
  return true;
}

float TimeCodedChannelClass::Value(int word, int k) const {
  float v;
  // The + 1 skips the packet's time word. The bits are copied into the float as they are, with no
  // number conversion.
  const uint32_t bits = Data[size_t(word + 1 + k)];
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

// Answers a word offset into Data, not a key index. With one value per key and keys at 0, 10, 20
// and 30, frame 15 narrows to key 2, the first one after it, and the answer is offset 2, the key
// at 10.
int TimeCodedChannelClass::Search_Packet(uint32_t frame) const {
  // Past this test the last key lies after the frame, so the search below is sure to have a key to
  // find.
  if (frame >= Time_Code(LastPacket)) return LastPacket;
  // The last key at or before the frame: the first key after it, minus one (the first key when the
  // frame comes before every key).
  int lo = 0;
  int hi = NumTimeCodes - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Time_Code(mid * PacketSize) > frame)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo > 0 ? (lo - 1) * PacketSize : 0;
}

// Tries the packet used last, then the one after it, and searches only when both miss. Steady
// forward play therefore rarely searches.
int TimeCodedChannelClass::Find_Packet(uint32_t frame) {
  const int c = CachedPacket;
  if (frame >= Time_Code(c)) {
    // There is no packet after the last one to compare with.
    if (c == LastPacket) return c;
    const int n = c + PacketSize;
    if (frame < Time_Code(n)) return c;
    // Stored before the test below; if that fails, the search overwrites it.
    CachedPacket = n;
    if (n == LastPacket || frame < Time_Code(n + PacketSize)) return n;
  }
  CachedPacket = Search_Packet(frame);
  return CachedPacket;
}

// Finds the packets on both sides of the frame. a equal to b means the value is held; otherwise t
// is the share of b. Keys at 10 and 20 with frame 12.5 give t = 0.25.
void TimeCodedChannelClass::Locate(float frame, int& a, int& b, float& t) {
  const float f = Clamp_Frame(frame);
  a = b = Find_Packet(Search_Frame(f));
  t = 0.0f;
  if (a == LastPacket || f < float(Time_Code(a))) return;  // after the last key, or before the first
  const int nx = a + PacketSize;
  if (Data[size_t(nx)] & 0x80000000u) return;  // the value steps at the next key
  const uint32_t span = Time_Code(nx) - Time_Code(a);
  // Keys that repeat a frame or run backwards would make the unsigned span zero or wrap round, so
  // the value at a is held.
  if (Time_Code(nx) <= Time_Code(a) || span == 0) return;
  b = nx;
  t = (f - float(Time_Code(a))) / float(span);
}

// out needs room for VectorLen floats, which can be four.
void TimeCodedChannelClass::Get_Vector(float frame, float* out) {
  int a, b;
  float t;
  Locate(frame, a, b, t);
  for (int k = 0; k < VectorLen; ++k) {
    const float va = Value(a, k);
    out[k] = a == b ? va : va + (Value(b, k) - va) * t;
  }
}

void TimeCodedChannelClass::Get_Quaternion(Quaternion& out, float frame) {
  if (VectorLen != 4) {
    out.Make_Identity();
    return;
  }
  int a, b;
  float t;
  Locate(frame, a, b, t);
  const Quaternion qa(Value(a, 0), Value(a, 1), Value(a, 2), Value(a, 3));
  out = a == b ? qa : Fast_Slerp(qa, Quaternion(Value(b, 0), Value(b, 1), Value(b, 2), Value(b, 3)), t);
}

// ---------------------------------------------------------------- time-coded bits

bool TimeCodedBitChannelClass::Load(ChunkReaderClass& reader) {
  uint8_t head[FIXED_SIZE + 4];
  if (reader.Read(head, sizeof(head)) != sizeof(head)) return false;
  const uint32_t keys = bytes::Get_LE32(head);
  Pivot = bytes::Get_LE16(head + 4);
  Type = head[6];
  DefaultValue = head[7];
  // Each key is a single word, the frame in the low 31 bits and the value in the top bit. The
  // first one came with the head, so keys - 1 are left to read.
  if (keys == 0 || uint64_t(keys) * 4 > uint64_t(reader.Cur_Chunk_Length()) - FIXED_SIZE) {
    DEBUG_WARN("HAnim", "time-coded bit channel of pivot %d: %u keys do not fit the chunk", Pivot, keys);
    return false;
  }
  NumTimeCodes = int(keys);
  CachedIndex = 0;
  Data.clear();
  Data.push_back(bytes::Get_LE32(head + FIXED_SIZE));
  if (!Read_Words(reader, keys - 1, Data)) {
    Data.clear();
    return false;
  }
  return true;
}

// The key before or at the frame decides the bit. DefaultValue counts only while no keys are
// loaded; a frame before the first key gets that key's bit.
bool TimeCodedBitChannelClass::Get_Bit(int frame) {
  if (Data.empty()) return DefaultValue != 0;
  const int64_t f = frame;
  auto key_frame = [this](int i) { return int64_t(Data[size_t(i)] & 0x7FFFFFFFu); };
  int i = CachedIndex;
  // Starts again from key 0 when time ran backwards, else just after the cached key. The loop
  // stops at the first key past the frame and the next line steps back one: keys at 0, 10 and 20
  // with frame 12 stop at key 2 and use key 1.
  i = f < key_frame(i) ? 0 : i + 1;
  while (i < NumTimeCodes && f >= key_frame(i)) ++i;
  i = std::max(i - 1, 0);
  CachedIndex = i;
  return (Data[size_t(i)] & 0x80000000u) != 0;
}

// ---------------------------------------------------------------- delta channels

const float* DeltaChannelClass::Filter_Table() {
  // Step sizes that a filter byte selects. Entries 0 to 15 are powers of ten from 1e-8 to 1e7, so
  // entry 8 is 1. The other 240 are 1 - sin(x) with x going from 0 towards 90 degrees: entry 136
  // (i = 120, 45 degrees) is about 0.293.
  static const auto table = [] {
    std::vector<float> t(256);
    for (int e = 0; e < 16; ++e) t[size_t(e)] = float(std::pow(10.0, e - 8));
    for (int i = 0; i < 240; ++i) {
      const float x = float(i) * 0.0041666669f * 90.0f * 0.017453293f;
      t[size_t(16 + i)] = 1.0f - std::sin(x);
    }
    return t;
  }();
  return table.data();
}

// Builds the shared table when a channel is made instead of during the first evaluation.
DeltaChannelClass::DeltaChannelClass() { Filter_Table(); }

bool DeltaChannelClass::Load(ChunkReaderClass& reader) {
  uint8_t head[FIXED_SIZE + 4];
  if (reader.Read(head, sizeof(head)) != sizeof(head)) return false;
  NumFrames = bytes::Get_LE32(head);
  Pivot = bytes::Get_LE16(head + 4);
  VectorLen = head[6];
  Type = head[7];
  Scale = bytes::Get_LE_Float(head + 8);
  // Values decoded from earlier data must not answer for the new data.
  HasCache = false;
  const uint64_t available = ((uint64_t(reader.Cur_Chunk_Length()) - sizeof(head)) / 4 + 1) * 4;
  // Frame 0 is stored as plain floats, so only NumFrames - 1 deltas follow, in blocks of 16. Each
  // block has 9 bytes per value: a filter byte and 16 half-byte deltas. 33 frames of 4 values make
  // 2 blocks and 16 + 72 = 88 bytes.
  const uint64_t blocks = NumFrames > 0 ? (uint64_t(NumFrames) - 1 + 15) / 16 : 0;
  const uint64_t needed = 4 * uint64_t(VectorLen) + 9 * blocks * uint64_t(VectorLen);
  if (NumFrames == 0 || VectorLen < 1 || VectorLen > 4 || needed > available) {
    DEBUG_WARN("HAnim", "delta channel of pivot %d: %u frames of %d values need %llu bytes, the chunk has %llu",
               Pivot, NumFrames, VectorLen, static_cast<unsigned long long>(needed),
               static_cast<unsigned long long>(available));
    return false;
  }
  Data.assign(head + FIXED_SIZE, head + FIXED_SIZE + 4);
  uint8_t piece[4096];
  // The first 4 bytes came with the head. needed is at least 4 here, as VectorLen is at least 1,
  // so the subtraction cannot wrap.
  for (uint64_t left = needed - 4; left > 0;) {
    const uint32_t n = uint32_t(std::min<uint64_t>(left, sizeof(piece)));
    if (reader.Read(piece, n) != n) {
      Data.clear();
      return false;
    }
    Data.insert(Data.end(), piece, piece + n);
    left -= n;
  }
  return true;
}

// frame must be 1 or more, as frame 0 has no delta. Frame 18 is in block 1, nibble 1, the high
// half of the first byte after the filter byte.
int DeltaChannelClass::Delta(uint32_t frame, int k) const {
  const uint32_t block = (frame - 1) / 16;
  const uint32_t nibble = (frame - 1) % 16;
  const size_t record = 4 * size_t(VectorLen) + 9 * (size_t(block) * size_t(VectorLen) + size_t(k));
  const uint8_t byte = Data[record + 1 + nibble / 2];
  const int n = (nibble & 1) ? byte >> 4 : byte & 0xF;
  // Sign-extends four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  return n >= 8 ? n - 16 : n;
}

// Adds up the deltas after from_frame through to_frame, so from_values must be the decoded values
// at from_frame. A filter byte of 8 with Scale 0.5 and delta -3 changes the value by -1.5.
void DeltaChannelClass::Decode_Step(uint32_t from_frame, const float* from_values, uint32_t to_frame,
                                    float* values) const {
  const float* table = Filter_Table();
  for (int k = 0; k < VectorLen; ++k) {
    float v = from_values[k];
    for (uint32_t j = from_frame + 1; j <= to_frame; ++j) {
      const uint32_t block = (j - 1) / 16;
      const uint8_t filter = Data[4 * size_t(VectorLen) + 9 * (size_t(block) * size_t(VectorLen) + size_t(k))];
      v += table[filter] * Scale * float(Delta(j, k));
    }
    values[k] = v;
  }
}

// Sums from frame 0, so the cost grows with the frame number; Get_Value calls it only when it
// cannot go on from its cache.
void DeltaChannelClass::Decode(uint32_t frame, float* values) const {
  float start[4];
  for (int k = 0; k < VectorLen; ++k) start[k] = bytes::Get_LE_Float(&Data[4 * size_t(k)]);
  Decode_Step(0, start, frame, values);
}

// Cache holds all values of two neighbouring frames, CachedFrame in the first half and the next
// frame in the second. Frames past the end count as the last one.
float DeltaChannelClass::Get_Value(uint32_t frame, int k) {
  if (Data.empty() || k < 0 || k >= VectorLen) return 0.0f;
  const uint32_t last = NumFrames - 1;
  const uint32_t f = std::min(frame, last);
  float* first = Cache;
  float* second = Cache + VectorLen;
  if (HasCache && f == CachedFrame) return first[k];
  // The second half is left unfilled when CachedFrame is the last frame, but f never exceeds the
  // last, so this test cannot match then.
  if (HasCache && f == CachedFrame + 1) return second[k];
  // Deltas only run forward, so going back means decoding from frame 0 again.
  if (!HasCache || f < CachedFrame) {
    Decode(f, first);
    if (f != last) Decode_Step(f, first, f + 1, second);
    CachedFrame = f;
    HasCache = true;
    return first[k];
  }
  // The usual step of forward play: with 5 and 6 cached, asking for 7 moves 6 to the first half
  // and decodes a single frame.
  if (f == CachedFrame + 2) {
    std::memcpy(first, second, sizeof(float) * size_t(VectorLen));
    ++CachedFrame;
    Decode_Step(CachedFrame, first, f, second);
    return second[k];
  }
  // A longer jump goes on from the second half: with 5 and 6 cached, frame 9 adds the deltas of 7,
  // 8 and 9. CachedFrame must change only after this call, which still needs the old one.
  Decode_Step(CachedFrame + 1, second, f, first);
  CachedFrame = f;
  if (f != last) Decode_Step(f, first, f + 1, second);
  return first[k];
}

// Blends the first value only; Usable lets no channel with more values through for types 0 to 2.
// On the last frame a + 1 is clamped to a, so the value holds.
void DeltaChannelClass::Get_Vector(float frame, float* out) {
  const float f = std::max(Clamp_Frame(frame), 0.0f);
  const uint32_t a = uint32_t(f);
  const float v = Get_Value(a, 0);
  const float w = Get_Value(a + 1, 0);
  out[0] = v + (w - v) * (f - float(a));
}

void DeltaChannelClass::Get_Quaternion(Quaternion& out, float frame) {
  if (VectorLen != 4) {
    out.Make_Identity();
    return;
  }
  const float f = std::max(Clamp_Frame(frame), 0.0f);
  const uint32_t a = uint32_t(f);
  Quaternion qa, qb;
  // Reading frame a before a + 1 suits the two-frame cache: going from 5.5 to 6.5 finds 6 there
  // and decodes only 7.
  for (int k = 0; k < 4; ++k) qa[k] = Get_Value(a, k);
  for (int k = 0; k < 4; ++k) qb[k] = Get_Value(a + 1, k);
  out = Fast_Slerp(qa, qb, f - float(a));
}

// ---------------------------------------------------------------- the animation

bool HCompressedAnimClass::Pivot_In_Tree(int pivot) const {
  if (pivot >= 0 && pivot < NumPivots) return true;
  DEBUG_WARN("HAnim", "animation %s: channel of pivot %d dropped (%d pivots)", Name, pivot, NumPivots);
  return false;
}

int HCompressedAnimClass::Load(ChunkReaderClass& reader) {
  Nodes.clear();
  NumPivots = 0;
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  uint8_t header[HEADER_SIZE];
  const bool good = reader.Cur_Chunk_ID() == CHUNK_HEADER && reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  // Closed before the result is looked at, so the reader is left balanced on failure too.
  reader.Close_Chunk();
  if (!good) {
    DEBUG_WARN("HAnim", "compressed animation without its header");
    return LOAD_ERROR;
  }
  Set_Full_Name(header + 20, header + 4);
  Copy_Field_Name(TreeName, header + 20);
  const int pivots = Tree_Pivot_Count(TreeName, Name);
  if (pivots < 0) return LOAD_ERROR;
  NumPivots = pivots;
  // The cap keeps the frame count positive when it becomes an int.
  NumFrames = int(std::min<uint32_t>(bytes::Get_LE32(header + 36), 1u << 30));
  FrameRate = float(bytes::Get_LE16(header + 40));
  Flavor = bytes::Get_LE16(header + 42);
  Nodes.resize(size_t(NumPivots));
  for (CompressedNodeMotionStruct& node : Nodes) node.Flavor = Flavor;

  bool failed = false;
  while (!failed && reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == CHUNK_CHANNEL && Flavor == FLAVOR_TIMECODED) {
      auto channel = std::make_unique<TimeCodedChannelClass>();
      if (channel->Load(reader))
        Add_Channel(std::move(channel));
      else
        failed = true;
    } else if (id == CHUNK_CHANNEL && Flavor == FLAVOR_DELTA) {
      auto channel = std::make_unique<DeltaChannelClass>();
      if (channel->Load(reader))
        Add_Channel(std::move(channel));
      else
        failed = true;
    } else if (id == CHUNK_BIT_CHANNEL) {
      auto channel = std::make_unique<TimeCodedBitChannelClass>();
      if (!channel->Load(reader)) {
        failed = true;
      } else if (Pivot_In_Tree(channel->Pivot) && channel->Type == 0) {
        Nodes[size_t(channel->Pivot)].Vis = std::move(channel);
      }
    }
    // Also reached after a failed channel and for chunks of no known kind, which are skipped by
    // closing them.
    reader.Close_Chunk();
  }
  if (failed) {
    DEBUG_WARN("HAnim", "animation %s: a channel is cut short or malformed", Name);
    // Drops the channels read so far, so a failed animation is left with no pivots instead of some
    // of its motion.
    Nodes.clear();
    NumPivots = 0;
    return LOAD_ERROR;
  }
  return LOAD_OK;
}

// Refusing a channel here does not fail the load; the pivot just goes without it.
template <class Channel>
bool HCompressedAnimClass::Usable(const Channel& channel) const {
  if (!Pivot_In_Tree(channel.Pivot)) return false;
  const int need = Type_Vector_Len(channel.Type);
  if (need == 0) return false;  // a type nothing evaluates
  if (channel.VectorLen == need) return true;
  DEBUG_WARN("HAnim", "animation %s: channel of type %d with %d values dropped", Name, channel.Type, channel.VectorLen);
  return false;
}

void HCompressedAnimClass::Add_Channel(std::unique_ptr<TimeCodedChannelClass> channel) {
  if (!channel || !Usable(*channel)) return;
  CompressedNodeMotionStruct& node = Nodes[size_t(channel->Pivot)];
  // Usable has limited the type to 0, 1, 2 or 6, so the index stays within 0 to 3. A later channel
  // of the same pivot and type replaces the earlier one.
  std::unique_ptr<TimeCodedChannelClass>* slots[] = {&node.TX, &node.TY, &node.TZ, &node.TQ};
  *slots[channel->Type == 6 ? 3 : channel->Type] = std::move(channel);
}

void HCompressedAnimClass::Add_Channel(std::unique_ptr<DeltaChannelClass> channel) {
  if (!channel || !Usable(*channel)) return;
  CompressedNodeMotionStruct& node = Nodes[size_t(channel->Pivot)];
  std::unique_ptr<DeltaChannelClass>* slots[] = {&node.DX, &node.DY, &node.DZ, &node.DQ};
  *slots[channel->Type == 6 ? 3 : channel->Type] = std::move(channel);
}

void HCompressedAnimClass::Get_Translation(Vector3& out, int pivot, float frame) const {
  // A component without a channel stays 0.
  out = Vector3(0, 0, 0);
  CompressedNodeMotionStruct* node = Node(pivot);
  if (!node) return;
  // Four floats, the most a time-coded channel can write.
  float v[4];
  auto component = [&](TimeCodedChannelClass* t, DeltaChannelClass* d, float& dst) {
    if (t) {
      t->Get_Vector(frame, v);
      dst = v[0];
    } else if (d) {
      d->Get_Vector(frame, v);
      dst = v[0];
    }
  };
  component(node->TX.get(), node->DX.get(), out.x);
  component(node->TY.get(), node->DY.get(), out.y);
  component(node->TZ.get(), node->DZ.get(), out.z);
}

void HCompressedAnimClass::Get_Orientation(Quaternion& out, int pivot, float frame) const {
  out.Make_Identity();
  CompressedNodeMotionStruct* node = Node(pivot);
  if (!node) return;
  if (node->TQ)
    node->TQ->Get_Quaternion(out, frame);
  else if (node->DQ)
    node->DQ->Get_Quaternion(out, frame);
}

bool HCompressedAnimClass::Get_Visibility(int pivot, float frame) const {
  CompressedNodeMotionStruct* node = Node(pivot);
  // Without a bit channel the pivot is visible.
  if (!node || !node->Vis) return true;
  return node->Vis->Get_Bit(Frame_To_Key(frame));
}

bool HCompressedAnimClass::Has_Pivot_Motion(int pivot) const {
  // Visibility alone counts as motion, so Build_Pivot_Map of a combo entry gives such a pivot
  // weight 1.
  const CompressedNodeMotionStruct* node = Node(pivot);
  return node && (node->Has_X() || node->Has_Y() || node->Has_Z() || node->Has_Q() || node->Vis);
}
