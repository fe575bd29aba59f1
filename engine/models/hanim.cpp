/*
 * Reads raw keyed animations and evaluates them per pivot at fractional frames.
 * HRawAnimClass::Load takes the header, looks up the hierarchy tree for the number of pivots, and
 * files each channel in the node of its pivot, so the tree has to be in the asset manager first.
 * At playback a frame is split into two keys and a fraction; translations are blended linearly and
 * rotations with Fast_Slerp, while visibility takes the bit of a single key. The channel classes
 * supply default values outside their frame range, so an animation may have channels that cover
 * only part of it.
 */
#include "engine/models/hanim.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/models/htree.h"
#include "platform/kernel/byte_order.h"

namespace {

// Exact as a float and well inside int, so neither the conversion to a key nor the next key, b +
// 1, can overflow.
constexpr float FRAME_LIMIT = 1073741824.0f;  // 2^30

}  // namespace

float Clamp_Frame(float frame) {
  // Only NaN differs from itself. It has to be caught here, since both comparisons below are false
  // for it.
  if (!(frame == frame)) return 0.0f;
  if (frame > FRAME_LIMIT) return FRAME_LIMIT;
  if (frame < -FRAME_LIMIT) return -FRAME_LIMIT;
  return frame;
}

// The conversion cuts toward zero: 3.9 gives key 3 and -0.5 gives key 0.
int Frame_To_Key(float frame) { return int(Clamp_Frame(frame)); }

// ---------------------------------------------------------------- the interface

void HAnimClass::Get_Transform(Matrix3x4& out, int pivot, float frame) const {
  Vector3 t;
  Quaternion q;
  Get_Translation(t, pivot, frame);
  Get_Orientation(q, pivot, frame);
  // This assignment overwrites the whole matrix, so the translation has to be set after it.
  out = Build_Matrix3D_From_Quaternion(q);
  out.Set_Translation(t);
}

void HAnimClass::Copy_Field_Name(char (&dst)[16], const uint8_t* field) {
  // Sixteen bytes must be readable at field. A name that fills them all has no zero of its own and
  // loses its last character to the one written here.
  std::memcpy(dst, field, 16);
  dst[15] = '\0';
}

void HAnimClass::Set_Full_Name(const uint8_t* tree_field, const uint8_t* anim_field) {
  char tree[16];
  char anim[16];
  Copy_Field_Name(tree, tree_field);
  Copy_Field_Name(anim, anim_field);
  // 15 + 1 + 15 characters and the zero fit the 32 bytes.
  std::snprintf(Name, sizeof(Name), "%s.%s", tree, anim);
}

int HAnimClass::Tree_Pivot_Count(const char* tree_name, const char* anim_name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  HTreeClass* tree = assets ? assets->Get_HTree(tree_name) : nullptr;
  if (tree == nullptr) {
    DEBUG_WARN("HAnim", "animation %s: no hierarchy tree %s", anim_name, tree_name);
    // Negative, so that a missing tree stays distinct from a tree with no pivots.
    return -1;
  }
  return tree->Num_Pivots();
}

// ---------------------------------------------------------------- keyed channels

int KeyedChannelClass::Type_Vector_Len(int type) {
  if (type >= X && type <= ZR) return 1;
  if (type == Q) return 4;
  return 0;
}

bool KeyedChannelClass::Load(ChunkReaderClass& reader) {
  // The fixed part and the first value are read together, 12 + 4 = 16 bytes, so a channel without
  // any value fails here.
  uint8_t head[FIXED_SIZE + 4];
  if (reader.Read(head, sizeof(head)) != sizeof(head)) return false;
  FirstFrame = bytes::Get_LE16(head);
  LastFrame = bytes::Get_LE16(head + 2);
  VectorLen = bytes::Get_LE16(head + 4);
  Type = bytes::Get_LE16(head + 6);
  Pivot = bytes::Get_LE16(head + 8);
  if (LastFrame < FirstFrame || VectorLen < 1 || VectorLen > 4) {
    DEBUG_WARN("HAnim", "channel of pivot %d: frames %d..%d with %d values per frame", Pivot, FirstFrame, LastFrame,
               VectorLen);
    return false;
  }
  const size_t count = size_t(VectorLen) * size_t(LastFrame - FirstFrame + 1);  // at most 4 x 65536
  // Frames 0..9 with 4 values each make 40 values, so the chunk must hold 12 + 160 = 172 bytes.
  // The test comes before the allocation.
  if (reader.Cur_Chunk_Length() < FIXED_SIZE + 4 * count) {
    DEBUG_WARN("HAnim", "channel of pivot %d: %zu values do not fit the chunk", Pivot, count);
    return false;
  }
  Data.assign(count, 0.0f);
  Data[0] = bytes::Get_LE_Float(head + FIXED_SIZE);
  uint8_t word[4];
  for (size_t i = 1; i < count; ++i) {
    if (reader.Read(word, 4) != 4) {
      // Empty Data makes Get_Vector answer with its defaults instead of a partly read channel.
      Data.clear();
      return false;
    }
    Data[i] = bytes::Get_LE_Float(word);
  }
  return true;
}

// out needs room for VectorLen floats, and for 4 when the type is Q even if the frame is out of
// range.
void KeyedChannelClass::Get_Vector(int frame, float* out) const {
  if (frame < FirstFrame || frame > LastFrame || Data.empty()) {
    if (Type == Q) {
      out[0] = out[1] = out[2] = 0.0f;
      out[3] = 1.0f;
    } else {
      out[0] = 0.0f;
    }
    return;
  }
  // Values lie frame after frame: with FirstFrame 10 and 4 values per frame, frame 12 starts at
  // index 8.
  const size_t at = size_t(frame - FirstFrame) * size_t(VectorLen);
  for (int k = 0; k < VectorLen; ++k) out[k] = Data[at + size_t(k)];
}

bool KeyedBitChannelClass::Load(ChunkReaderClass& reader) {
  uint8_t head[FIXED_SIZE + 1];
  if (reader.Read(head, sizeof(head)) != sizeof(head)) return false;
  FirstFrame = bytes::Get_LE16(head);
  LastFrame = bytes::Get_LE16(head + 2);
  Type = bytes::Get_LE16(head + 4);
  Pivot = bytes::Get_LE16(head + 6);
  DefaultValue = head[8];
  if (LastFrame < FirstFrame) {
    DEBUG_WARN("HAnim", "bit channel of pivot %d: frames %d..%d", Pivot, FirstFrame, LastFrame);
    return false;
  }
  // Rounds up to whole bytes: frames 0..7 give 15 >> 3 = 1 byte and frames 0..8 give 16 >> 3 = 2.
  // The first of them was already read with the head.
  const size_t count = size_t(LastFrame - FirstFrame + 8) >> 3;
  Bits.assign(count, 0);
  Bits[0] = head[FIXED_SIZE];
  if (count > 1 && reader.Read(Bits.data() + 1, uint32_t(count - 1)) != count - 1) {
    Bits.clear();
    return false;
  }
  return true;
}

bool KeyedBitChannelClass::Get_Bit(int frame) const {
  if (frame < FirstFrame || frame > LastFrame || Bits.empty()) return DefaultValue == 1;
  const int k = frame - FirstFrame;
  // The lowest bit of a byte is the earliest frame: 10 frames after FirstFrame is byte 1, bit 2.
  return (Bits[size_t(k >> 3)] >> (k & 7)) & 1;
}

// ---------------------------------------------------------------- raw animations

void HRawAnimClass::Free() {
  Nodes.clear();
  // Cleared together with Nodes, so every pivot then evaluates as having no motion.
  NumPivots = 0;
}

int HRawAnimClass::Load(ChunkReaderClass& reader) {
  Free();
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  uint8_t header[HEADER_SIZE];
  const bool good = reader.Cur_Chunk_ID() == CHUNK_HEADER && reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  // Closed whether or not the header was good, so the reader is back in the enclosing chunk on
  // both paths.
  reader.Close_Chunk();
  if (!good) {
    DEBUG_WARN("HAnim", "raw animation without its header");
    return LOAD_ERROR;
  }
  const bool old_pivots = bytes::Get_LE32(header) < ROOT_PIVOT_VERSION;
  Set_Full_Name(header + 20, header + 4);
  Copy_Field_Name(TreeName, header + 20);
  const int pivots = Tree_Pivot_Count(TreeName, Name);
  if (pivots < 0) return LOAD_ERROR;
  NumPivots = pivots;
  const uint32_t frames = bytes::Get_LE32(header + 36);
  // Larger counts would turn negative or overflow as an int, so they are held at 2^30.
  NumFrames = frames > uint32_t(FRAME_LIMIT) ? int(FRAME_LIMIT) : int(frames);
  FrameRate = float(bytes::Get_LE32(header + 40));
  // Sized before any channel is read, because Add_Channel and the visibility branch index Nodes by
  // pivot.
  Nodes.resize(size_t(NumPivots));

  bool failed = false;
  while (!failed && reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == CHUNK_CHANNEL) {
      auto channel = std::make_unique<KeyedChannelClass>();
      if (!channel->Load(reader)) {
        failed = true;
      } else {
        // Older files do not count the root pivot, so their pivot 0 is pivot 1 of the tree.
        if (old_pivots) ++channel->Pivot;
        Add_Channel(std::move(channel));
      }
    } else if (id == CHUNK_BIT_CHANNEL) {
      auto channel = std::make_unique<KeyedBitChannelClass>();
      if (!channel->Load(reader)) {
        failed = true;
      } else {
        if (old_pivots) ++channel->Pivot;
        // Pivots come from an unsigned 16-bit field, so only the upper bound needs a test. A bit
        // channel of another type is passed over without a report, and a second one for the same
        // pivot replaces the first.
        if (channel->Pivot < NumPivots && channel->Type == 0) {
          Nodes[size_t(channel->Pivot)].Vis = std::move(channel);
        } else if (channel->Pivot >= NumPivots) {
          DEBUG_WARN("HAnim", "animation %s: bit channel of pivot %d dropped (%d pivots)", Name, channel->Pivot,
                     NumPivots);
        }
      }
    }
    // Also runs after a failed channel, which keeps opens and closes paired, and skips chunks of
    // other ids.
    reader.Close_Chunk();
  }
  if (failed) {
    DEBUG_WARN("HAnim", "animation %s: a channel is cut short", Name);
    // Channels already filed are dropped too, so a failed load leaves no half-animated tree. The
    // names and the frame count remain.
    Free();
    return LOAD_ERROR;
  }
  return LOAD_OK;
}

void HRawAnimClass::Add_Channel(std::unique_ptr<KeyedChannelClass> channel) {
  if (!channel) return;
  if (channel->Pivot < 0 || channel->Pivot >= NumPivots) {
    DEBUG_WARN("HAnim", "animation %s: channel of pivot %d dropped (%d pivots)", Name, channel->Pivot, NumPivots);
    return;
  }
  const int need = KeyedChannelClass::Type_Vector_Len(channel->Type);
  if (need == 0) return;  // a type nothing evaluates
  // The evaluators pass a buffer of 4 floats and read either v[0] or all four, so the length has
  // to match the type exactly.
  if (channel->VectorLen != need) {
    DEBUG_WARN("HAnim", "animation %s: channel of type %d with %d values per frame dropped", Name, channel->Type,
               channel->VectorLen);
    return;
  }
  RawNodeMotionStruct& node = Nodes[size_t(channel->Pivot)];
  // The order must follow the enum X..Q, since Type is the index; the nonzero length above proves
  // it lies in 0..6. A later channel of the same pivot and type replaces the earlier one.
  std::unique_ptr<KeyedChannelClass>* slots[] = {&node.X, &node.Y, &node.Z, &node.XR, &node.YR, &node.ZR, &node.Q};
  *slots[channel->Type] = std::move(channel);
}

void HRawAnimClass::Keys(float frame, int& b, int& c, float& t) const {
  // Frame 2.25 gives b = 2, t = 0.25 and c = 3. With 10 frames, 9.5 gives b = 9, t = 0.5 and c =
  // 0. b itself is not wrapped; a key beyond the channel gets the defaults of Get_Vector.
  const float f = Clamp_Frame(frame);
  // The nearest whole number to f - 0.499999 (ties to even): the whole part for ordinary fractions.
  b = int(std::nearbyint(f - 0.499999f));
  t = f - float(b);
  c = b + 1;
  if (c >= NumFrames) c = 0;  // the last frame blends toward the first
}

Vector3 HRawAnimClass::Translation_At(const RawNodeMotionStruct& node, int key) const {
  float v[4] = {};
  // An axis without a channel stays at 0, so a pivot may move along one axis alone.
  Vector3 out(0, 0, 0);
  if (node.X) {
    node.X->Get_Vector(key, v);
    out.x = v[0];
  }
  if (node.Y) {
    node.Y->Get_Vector(key, v);
    out.y = v[0];
  }
  if (node.Z) {
    node.Z->Get_Vector(key, v);
    out.z = v[0];
  }
  return out;
}

Quaternion HRawAnimClass::Orientation_At(const RawNodeMotionStruct& node, int key) const {
  if (!node.Q) return Quaternion();
  float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  node.Q->Get_Vector(key, v);
  return Quaternion(v[0], v[1], v[2], v[3]);
}

void HRawAnimClass::Get_Translation(Vector3& out, int pivot, float frame) const {
  const RawNodeMotionStruct* node = Node(pivot);
  if (!node || (!node->X && !node->Y && !node->Z)) {
    out = Vector3(0, 0, 0);
    return;
  }
  int b, c;
  float t;
  Keys(frame, b, c, t);
  const Vector3 v0 = Translation_At(*node, b);
  // On an exact key the second lookup is saved; otherwise each axis is blended, so 4 and 8 at t =
  // 0.25 give 5.
  if (t == 0.0f) {
    out = v0;
    return;
  }
  const Vector3 v1 = Translation_At(*node, c);
  out = Vector3(v0.x + t * (v1.x - v0.x), v0.y + t * (v1.y - v0.y), v0.z + t * (v1.z - v0.z));
}

void HRawAnimClass::Get_Orientation(Quaternion& out, int pivot, float frame) const {
  const RawNodeMotionStruct* node = Node(pivot);
  if (!node || !node->Q) {
    out.Make_Identity();
    return;
  }
  int b, c;
  float t;
  Keys(frame, b, c, t);
  const Quaternion q0 = Orientation_At(*node, b);
  // Blends toward key c, which is key 0 after the last frame, so a loop closes smoothly.
  out = t == 0.0f ? q0 : Fast_Slerp(q0, Orientation_At(*node, c), t);
}

bool HRawAnimClass::Get_Visibility(int pivot, float frame) const {
  const RawNodeMotionStruct* node = Node(pivot);
  if (!node || !node->Vis) return true;
  // Bits cannot be blended, so the frame is cut to its key: 3.9 still uses the bit of frame 3.
  return node->Vis->Get_Bit(Frame_To_Key(frame));
}

bool HRawAnimClass::Has_Pivot_Motion(int pivot) const {
  const RawNodeMotionStruct* n = Node(pivot);
  // Counts XR, YR and ZR channels as motion as well, although Get_Orientation takes its rotation
  // from Q alone.
  return n && (n->X || n->Y || n->Z || n->XR || n->YR || n->ZR || n->Q || n->Vis);
}
