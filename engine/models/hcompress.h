#pragma once
// HCompressedAnimClass: animations read from chunk 0x280 that keep each pivot's motion in one of two
// compressed forms, chosen per animation by its flavor. Flavor 0 keeps key frames with time codes
// and interpolates between them; flavor 1 keeps every frame as 4-bit deltas with a scale per block of
// 16 frames. Visibility is kept as time-coded bits in both. Pivot numbers always count the root.
//
// The channels cache what they found last (the key, or the values of two neighbouring frames), so
// evaluation writes to the animation: one animation must not be evaluated from two threads at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/models/hanim.h"

// Key frames with time codes: bits 0..30 the frame, bit 31 set when the value steps to this key
// (the previous key's value holds up to it).
class TimeCodedChannelClass {
 public:
  static constexpr uint32_t FIXED_SIZE = 8;

  // Reads the open 0x282 chunk of flavor 0. False for a short chunk, no keys, a value length other
  // than 1..4, or keys that the chunk does not hold whole.
  bool Load(ChunkReaderClass& reader);
  void Get_Vector(float frame, float* out);
  void Get_Quaternion(Quaternion& out, float frame);
  // The word index of the key that holds at the frame (from the cached key when close).
  int Find_Packet(uint32_t frame);
  // The same by halving; the first key for a frame before it.
  int Search_Packet(uint32_t frame) const;

  int Pivot = 0;
  int Type = 0;
  int VectorLen = 0;
  int PacketSize = 0;
  int NumTimeCodes = 0;
  int LastPacket = 0;
  int CachedPacket = 0;
  std::vector<uint32_t> Data;

 private:
  uint32_t Time_Code(int word) const { return Data[size_t(word)] & 0x7FFFFFFFu; }
  float Value(int word, int k) const;
  // Key words a and b and the blend between them at the frame (b = a when the value holds).
  void Locate(float frame, int& a, int& b, float& t);
};

// Bits with time codes: each key holds its bit (bit 31) from its frame (bits 0..30) on.
class TimeCodedBitChannelClass {
 public:
  static constexpr uint32_t FIXED_SIZE = 8;

  // Reads the open 0x283 chunk; false for a short chunk or no keys.
  bool Load(ChunkReaderClass& reader);
  bool Get_Bit(int frame);

  int Pivot = 0;
  int Type = 0;
  int DefaultValue = 0;
  int NumTimeCodes = 0;
  int CachedIndex = 0;
  std::vector<uint32_t> Data;
};

// Every frame as a signed 4-bit delta: the frame-0 values, then for each block of 16 frames and each
// component a 9-byte record {filter index, 16 nibbles}; a nibble n changes the component by
// FilterTable[filter] * Scale * n.
class DeltaChannelClass {
 public:
  static constexpr uint32_t FIXED_SIZE = 12;

  DeltaChannelClass();
  // Reads the open 0x282 chunk of flavor 1. False for a short chunk, no frames, a value length other
  // than 1..4, or delta blocks that the chunk does not hold whole.
  bool Load(ChunkReaderClass& reader);
  void Get_Vector(float frame, float* out);
  void Get_Quaternion(Quaternion& out, float frame);
  // Component k at the frame (frames past the last give the last).
  float Get_Value(uint32_t frame, int k);
  void Decode(uint32_t frame, float* values) const;
  void Decode_Step(uint32_t from_frame, const float* from_values, uint32_t to_frame, float* values) const;

  static const float* Filter_Table();

  int Pivot = 0;
  int Type = 0;
  int VectorLen = 0;
  uint32_t NumFrames = 0;
  float Scale = 0.0f;
  std::vector<uint8_t> Data;  // the frame-0 floats, then the delta records

 private:
  int Delta(uint32_t frame, int k) const;  // frame >= 1
  bool HasCache = false;
  uint32_t CachedFrame = 0;
  float Cache[8] = {};  // frame CachedFrame, then CachedFrame + 1
};

struct CompressedNodeMotionStruct {
  int Flavor = 0;
  std::unique_ptr<TimeCodedChannelClass> TX, TY, TZ, TQ;  // flavor 0
  std::unique_ptr<DeltaChannelClass> DX, DY, DZ, DQ;      // flavor 1
  std::unique_ptr<TimeCodedBitChannelClass> Vis;
  bool Has_X() const { return TX || DX; }
  bool Has_Y() const { return TY || DY; }
  bool Has_Z() const { return TZ || DZ; }
  bool Has_Q() const { return TQ || DQ; }
};

class HCompressedAnimClass : public HAnimClass {
 public:
  enum : uint32_t { CHUNK_ANIMATION = 0x280, CHUNK_HEADER = 0x281, CHUNK_CHANNEL = 0x282, CHUNK_BIT_CHANNEL = 0x283 };
  enum { FLAVOR_TIMECODED = 0, FLAVOR_DELTA = 1 };
  static constexpr uint32_t HEADER_SIZE = 44;

  // 0, or 1 (and no channels) when the header is missing or short, the tree is not in the asset
  // manager, or a channel is cut short or malformed.
  int Load(ChunkReaderClass& reader);
  void Add_Channel(std::unique_ptr<TimeCodedChannelClass> channel);
  void Add_Channel(std::unique_ptr<DeltaChannelClass> channel);

  const char* Get_Tree_Name() const override { return TreeName; }
  int Get_Frame_Count() const override { return NumFrames; }
  float Get_Frame_Rate() const override { return FrameRate; }
  void Get_Translation(Vector3& out, int pivot, float frame) const override;
  void Get_Orientation(Quaternion& out, int pivot, float frame) const override;
  bool Get_Visibility(int pivot, float frame) const override;
  int Get_Pivot_Count() const override { return NumPivots; }
  bool Has_Pivot_Motion(int pivot) const override;
  bool Has_X_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Has_X(); }
  bool Has_Y_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Has_Y(); }
  bool Has_Z_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Has_Z(); }
  bool Has_Rotation_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Has_Q(); }
  bool Has_Visibility_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Vis; }
  int Get_Flavor() const { return Flavor; }

 private:
  CompressedNodeMotionStruct* Node(int pivot) const {
    return pivot >= 0 && pivot < NumPivots && size_t(pivot) < Nodes.size() ? &Nodes[size_t(pivot)] : nullptr;
  }
  bool Pivot_In_Tree(int pivot) const;
  // The channel's pivot is in the tree and its value length fits its type (reported otherwise).
  template <class Channel>
  bool Usable(const Channel& channel) const;

  char TreeName[16] = {};
  int NumFrames = 0;
  int NumPivots = 0;
  int Flavor = 0;
  float FrameRate = 0.0f;
  mutable std::vector<CompressedNodeMotionStruct> Nodes;  // the channels' caches change as they are read
};
