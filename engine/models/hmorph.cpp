/*
 * Plays an animation by blending between frames of other animations, its poses. Each pivot is
 * assigned one channel, and a channel pairs a pose animation with a key list that maps this
 * animation's frames to pose frames. A query goes from pivot to channel, from the channel's keys
 * to two pose frames and a blend factor, then samples the pose animation at both and interpolates.
 * Poses and KeyLists are parallel arrays indexed by channel, while PivotChannels is indexed by
 * pivot and holds channel numbers. The data comes either from Load or from Create followed by
 * Add_Key.
 */
#include "engine/models/hmorph.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "platform/kernel/byte_order.h"

namespace {

// The smallest a channel chunk can be: its header and the headers of its two sub-chunks.
constexpr uint32_t MIN_CHANNEL_CHUNK = 24;
constexpr uint32_t MAX_POSE_NAME = 255;

}  // namespace

// ---------------------------------------------------------------- keys

int MorphKeyListClass::Search_Key(float frame) const {
  const int n = Count();
  if (n == 0 || float(Keys[0].FrameNum) > frame) return 0;
  if (frame >= float(Keys[size_t(n - 1)].FrameNum)) return n - 1;
  int lo = 0;
  int hi = n;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (frame < float(Keys[size_t(mid)].FrameNum))
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// Tries the cached key and its successor before searching, which makes steady forward playback
// cheap. With keys at 0, 10, 20, 30 and key 1 cached, frame 12 stays on 1, frame 24 steps to 2,
// and frame 5 falls through to the search. The list must hold at least one key; Get_Poses calls
// this only with two or more.
int MorphKeyListClass::Find_Key(float frame) {
  const int n = Count();
  // The list may have shrunk since the index was cached, so an index past the end restarts at 0.
  const int c = CachedKey < n ? CachedKey : 0;
  if (float(Keys[size_t(c)].FrameNum) <= frame) {
    if (c == n - 1 || frame < float(Keys[size_t(c + 1)].FrameNum)) return c;
    CachedKey = c + 1;
    if (c + 1 == n - 1 || frame < float(Keys[size_t(c + 2)].FrameNum)) return c + 1;
  }
  CachedKey = Search_Key(frame);
  return CachedKey;
}

void MorphKeyListClass::Get_Poses(float frame, uint32_t& pose0, uint32_t& pose1, float& t) {
  // The early returns below leave t at 0 and both poses equal, so the result is a held pose.
  t = 0.0f;
  const int n = Count();
  if (n == 0) {
    pose0 = pose1 = 0;
    return;
  }
  const MorphKeyStruct& last = Keys[size_t(n - 1)];
  if (n == 1 || frame >= float(last.FrameNum)) {
    pose0 = pose1 = last.PoseFrame;
    return;
  }
  if (!(frame >= 0.0f)) {  // before the start (or not a number)
    pose0 = pose1 = Keys[0].PoseFrame;
    return;
  }
  const int i = std::min(Find_Key(frame), n - 2);
  const MorphKeyStruct& a = Keys[size_t(i)];
  const MorphKeyStruct& b = Keys[size_t(i + 1)];
  pose0 = a.PoseFrame;
  pose1 = b.PoseFrame;
  // Two keys on the same frame would divide by zero, and a frame before the first key would give a
  // negative factor; both keep t at 0 and hold the earlier pose. Otherwise keys at 10 and 20 with
  // frame 15 give 0.5.
  if (b.FrameNum > a.FrameNum && frame >= float(a.FrameNum))
    t = (frame - float(a.FrameNum)) / float(b.FrameNum - a.FrameNum);
}

// ---------------------------------------------------------------- the animation

void HMorphAnimClass::Free() {
  for (HAnimClass* pose : Poses)
    if (pose) pose->Release_Ref();
  Poses.clear();
  KeyLists.clear();
  PivotChannels.clear();
}

int HMorphAnimClass::Load(ChunkReaderClass& reader) {
  Free();
  NumChannels = 0;
  NumPivots = 0;
  uint8_t header[HEADER_SIZE];
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  const bool good = reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  reader.Close_Chunk();
  if (!good) {
    DEBUG_WARN("HAnim", "morph animation without its header");
    return LOAD_ERROR;
  }
  Copy_Field_Name(AnimName, header + 4);
  Copy_Field_Name(TreeName, header + 20);
  Set_Full_Name(header + 20, header + 4);
  const int pivots = Tree_Pivot_Count(TreeName, Name);
  if (pivots < 0) return LOAD_ERROR;
  const uint32_t channels = bytes::Get_LE32(header + 44);
  // Bounds the count by the bytes of the enclosing chunk before any array is sized from it: a
  // 240-byte chunk admits at most 10 channels.
  if (channels > reader.Cur_Chunk_Length() / MIN_CHANNEL_CHUNK) {
    DEBUG_WARN("HAnim", "morph animation %s: %u channels do not fit the chunk", Name, channels);
    return LOAD_ERROR;
  }
  NumPivots = pivots;
  // The cap keeps the unsigned file value positive once it is an int.
  NumFrames = int(std::min<uint32_t>(bytes::Get_LE32(header + 36), 1u << 30));
  FrameRate = bytes::Get_LE_Float(header + 40);
  NumChannels = int(channels);
  Poses.assign(size_t(NumChannels), nullptr);
  KeyLists.assign(size_t(NumChannels), MorphKeyListClass());
  PivotChannels.assign(size_t(NumPivots), 0);

  int channel = 0;
  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == CHUNK_CHANNEL) {
      if (channel >= NumChannels) {
        DEBUG_WARN("HAnim", "morph animation %s: channel chunk beyond the %d channels dropped", Name, NumChannels);
      } else {
        // The two sub-chunks are told apart by position, not by id: first the pose animation's
        // name, then the keys. A pose that cannot be found stays null, and pivots on that channel
        // then get the default transform.
        if (reader.Open_Chunk()) {
          char name[MAX_POSE_NAME + 1] = {};
          const uint32_t n = std::min(reader.Cur_Chunk_Length(), MAX_POSE_NAME);
          if (reader.Read(name, n) == n && name[0] != '\0') {
            QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
            Poses[size_t(channel)] = assets ? assets->Get_HAnim(name) : nullptr;
            if (!Poses[size_t(channel)]) DEBUG_WARN("HAnim", "morph animation %s: no pose animation %s", Name, name);
          }
          reader.Close_Chunk();
        }
        if (reader.Open_Chunk()) {
          MorphKeyListClass& keys = KeyLists[size_t(channel)];
          keys.Clear();
          const uint32_t count = reader.Cur_Chunk_Length() / 8;
          uint8_t rec[8];
          for (uint32_t k = 0; k < count && reader.Read(rec, 8) == 8; ++k)
            keys.Add({bytes::Get_LE32(rec), bytes::Get_LE32(rec + 4)});
          reader.Close_Chunk();
        }
      }
      // Counts every channel chunk, even one with missing parts, so later chunks keep their own
      // slots.
      ++channel;
    } else if (id == CHUNK_PIVOT_CHANNELS) {
      const uint32_t count = reader.Cur_Chunk_Length() / 4;
      if (count > uint32_t(NumPivots))
        DEBUG_WARN("HAnim", "morph animation %s: %u pivot channels for %d pivots", Name, count, NumPivots);
      uint8_t word[4];
      // Surplus words are ignored, and pivots without a word keep channel 0 from the assign above.
      for (uint32_t p = 0; p < count && p < uint32_t(NumPivots) && reader.Read(word, 4) == 4; ++p) {
        const uint32_t c = bytes::Get_LE32(word);
        if (c >= uint32_t(NumChannels)) {
          DEBUG_WARN("HAnim", "morph animation %s: pivot %u names channel %u of %d", Name, p, c, NumChannels);
          PivotChannels[p] = 0;
        } else {
          PivotChannels[p] = int(c);
        }
      }
    }
    reader.Close_Chunk();
  }
  return LOAD_OK;
}

// On success the array's references now belong to this object and Free releases them; on
// LOAD_ERROR none are taken. Frame rate and pivot count come from the first pose alone, so a null
// first pose leaves no pivots to animate. The frame count stays 0 until keys are added.
int HMorphAnimClass::Create(int channel_count, HAnimClass** pose_anims) {
  Free();
  NumChannels = channel_count;
  NumFrames = 0;
  if (!pose_anims || channel_count < 1) {
    NumChannels = std::max(channel_count, 0);
    NumPivots = 0;
    return LOAD_ERROR;
  }
  FrameRate = pose_anims[0] ? pose_anims[0]->Get_Frame_Rate() : 0.0f;
  NumPivots = pose_anims[0] ? pose_anims[0]->Get_Pivot_Count() : 0;
  Poses.assign(pose_anims, pose_anims + channel_count);  // the caller's references pass to us
  KeyLists.assign(size_t(NumChannels), MorphKeyListClass());
  PivotChannels.assign(size_t(NumPivots), 0);
  for (int i = 0; i < NumPivots; ++i) {
    // Runs from the last channel down so that the highest one moving the pivot wins: if channels 0
    // and 2 both move it, it gets 2. A pivot that none moves stays on channel 0.
    for (int j = NumChannels - 1; j >= 0; --j) {
      if (Poses[size_t(j)] && Poses[size_t(j)]->Has_Pivot_Motion(i)) {
        PivotChannels[size_t(i)] = j;
        break;
      }
    }
  }
  return LOAD_OK;
}

void HMorphAnimClass::Add_Key(int channel, uint32_t frame_num, uint32_t pose_frame) {
  if (REPORT_IF(channel < 0 || channel >= int(KeyLists.size()))) return;
  KeyLists[size_t(channel)].Add({frame_num, pose_frame});
  // The frame count is the highest key frame seen, whatever the channel.
  NumFrames = std::max(NumFrames, int(std::min<uint32_t>(frame_num, 1u << 30)));
}

// Poses and pivot assignments survive, so new keys can be added without another Create.
void HMorphAnimClass::Clear_Keys() {
  for (MorphKeyListClass& keys : KeyLists) keys.Clear();
  NumFrames = 0;
}

// Returns false, with the outputs unset, when the pivot is out of range or its channel lacks a
// pose or keys; callers then supply a default. Though const, it may move the key list's cached
// index.
bool HMorphAnimClass::Poses_At(int pivot, float frame, const HAnimClass*& pose, uint32_t& pose0, uint32_t& pose1,
                               float& t) const {
  if (pivot < 0 || pivot >= NumPivots || size_t(pivot) >= PivotChannels.size()) return false;
  const int c = PivotChannels[size_t(pivot)];
  if (c < 0 || size_t(c) >= Poses.size() || !Poses[size_t(c)] || KeyLists[size_t(c)].Count() == 0) return false;
  pose = Poses[size_t(c)];
  KeyLists[size_t(c)].Get_Poses(Clamp_Frame(frame), pose0, pose1, t);
  return true;
}

void HMorphAnimClass::Get_Translation(Vector3& out, int pivot, float frame) const {
  const HAnimClass* pose;
  uint32_t p0, p1;
  float t;
  if (!Poses_At(pivot, frame, pose, p0, p1, t)) {
    out = Vector3(0, 0, 0);
    return;
  }
  Vector3 a, b;
  // Pose frames are whole numbers, so the blending between them happens here: x going from 2 to 6
  // with t 0.25 gives 3.
  pose->Get_Translation(a, pivot, float(p0));
  pose->Get_Translation(b, pivot, float(p1));
  out = Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

void HMorphAnimClass::Get_Orientation(Quaternion& out, int pivot, float frame) const {
  const HAnimClass* pose;
  uint32_t p0, p1;
  float t;
  if (!Poses_At(pivot, frame, pose, p0, p1, t)) {
    out.Make_Identity();
    return;
  }
  Quaternion a, b;
  pose->Get_Orientation(a, pivot, float(p0));
  pose->Get_Orientation(b, pivot, float(p1));
  // Rotations are blended as quaternions by slerp, since a plain componentwise blend would not
  // keep unit length.
  out = Fast_Slerp(a, b, t);
}

