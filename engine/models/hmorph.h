#pragma once
// HMorphAnimClass: motion built out of poses. Each channel owns a pose animation (every frame of it
// one pose) and keys saying which pose frame is reached at which frame; each pivot follows one
// channel, moving from one key's pose to the next. Read from chunk 0x2c0, or built at run time from
// pose animations (Create, then Add_Key).
//
// A pivot whose channel has no pose animation or no keys does not move.

#include <cstdint>
#include <vector>

#include "engine/models/hanim.h"

struct MorphKeyStruct {
  uint32_t FrameNum = 0;   // frame of the morph animation
  uint32_t PoseFrame = 0;  // frame of the channel's pose animation reached there
};

class MorphKeyListClass {
 public:
  // The two pose frames around the frame and the blend between them (keys in rising frame order).
  // Without keys: pose frames 0 and t 0.
  void Get_Poses(float frame, uint32_t& pose0, uint32_t& pose1, float& t);
  int Find_Key(float frame);
  int Search_Key(float frame) const;

  void Add(const MorphKeyStruct& key) { Keys.push_back(key); }
  void Clear() {
    Keys.clear();
    Keys.shrink_to_fit();
    CachedKey = 0;
  }
  int Count() const { return int(Keys.size()); }
  const MorphKeyStruct& Key(int i) const { return Keys[size_t(i)]; }

 private:
  std::vector<MorphKeyStruct> Keys;
  int CachedKey = 0;
};

class HMorphAnimClass : public HAnimClass {
 public:
  enum : uint32_t { CHUNK_ANIMATION = 0x2c0, CHUNK_CHANNEL = 0x2c2, CHUNK_PIVOT_CHANNELS = 0x2c5 };
  static constexpr uint32_t HEADER_SIZE = 48;

  HMorphAnimClass() = default;
  ~HMorphAnimClass() override { Free(); }

  // Releases every pose animation and drops the keys and the pivot table.
  void Free();
  // 0, or 1 when the header is missing or short, the tree is not in the asset manager, or the
  // header claims more channels than the chunk can hold. Channel chunks beyond the header's count
  // and pivot-table entries beyond the tree's pivots are dropped with a report; a pivot naming a
  // channel that does not exist follows channel 0.
  int Load(ChunkReaderClass& reader);
  // Channels over the pose animations, taking over one reference to each (1 and nothing built when
  // pose_anims is null). Each pivot follows the last channel whose animation moves it.
  int Create(int channel_count, HAnimClass** pose_anims);
  void Add_Key(int channel, uint32_t frame_num, uint32_t pose_frame);
  void Clear_Keys();

  const char* Get_Tree_Name() const override { return TreeName; }
  const char* Get_Anim_Name() const { return AnimName; }
  int Get_Frame_Count() const override { return NumFrames; }
  float Get_Frame_Rate() const override { return FrameRate; }
  void Get_Translation(Vector3& out, int pivot, float frame) const override;
  void Get_Orientation(Quaternion& out, int pivot, float frame) const override;
  bool Get_Visibility(int /*pivot*/, float /*frame*/) const override { return true; }
  int Get_Pivot_Count() const override { return NumPivots; }
  bool Has_Pivot_Motion(int /*pivot*/) const override { return true; }
  bool Has_X_Channel(int /*pivot*/) const override { return true; }
  bool Has_Y_Channel(int /*pivot*/) const override { return true; }
  bool Has_Z_Channel(int /*pivot*/) const override { return true; }
  bool Has_Rotation_Channel(int /*pivot*/) const override { return true; }
  bool Has_Visibility_Channel(int /*pivot*/) const override { return true; }

  int Get_Num_Channels() const { return NumChannels; }
  int Get_Pivot_Channel(int pivot) const {
    return pivot >= 0 && size_t(pivot) < PivotChannels.size() ? PivotChannels[size_t(pivot)] : 0;
  }
  HAnimClass* Peek_Pose(int channel) const {
    return channel >= 0 && size_t(channel) < Poses.size() ? Poses[size_t(channel)] : nullptr;
  }
  const MorphKeyListClass* Peek_Keys(int channel) const {
    return channel >= 0 && size_t(channel) < KeyLists.size() ? &KeyLists[size_t(channel)] : nullptr;
  }

 private:
  // The pose animation and the pose frames of the pivot at the frame; false when it does not move.
  bool Poses_At(int pivot, float frame, const HAnimClass*& pose, uint32_t& pose0, uint32_t& pose1, float& t) const;

  char AnimName[16] = {};
  char TreeName[16] = {};
  int NumFrames = 0;
  float FrameRate = 0.0f;
  int NumChannels = 0;
  int NumPivots = 0;
  std::vector<HAnimClass*> Poses;                 // one reference each; null until filled
  mutable std::vector<MorphKeyListClass> KeyLists;  // the lists cache the key found last
  std::vector<int> PivotChannels;
};
