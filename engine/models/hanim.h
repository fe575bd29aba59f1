#pragma once
// HAnimClass: motion of the pivots of one hierarchy tree over a number of frames. Per pivot it gives a
// translation and an orientation relative to the bind pose and a visibility, at any (fractional)
// frame counted from 0. Three kinds exist: raw keyed animations (chunk 0x200, below), compressed
// ones (0x280, hcompress.h) and morph animations made of poses (0x2c0, hmorph.h). Animations are
// shared and reference counted; the asset manager's animation store keeps them by their full name
// "TREE.ANIM".
//
// Pivot numbers outside 0 .. Get_Pivot_Count() - 1 evaluate to no motion (zero translation, the
// identity rotation, visible) in every kind.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class ChunkReaderClass;

class HAnimClass : public RefCountedClass {
 public:
  static constexpr int NAME_LENGTH = 32;
  enum { LOAD_OK = 0, LOAD_ERROR = 1 };

  HAnimClass() = default;
  HAnimClass(const HAnimClass&) = delete;
  HAnimClass& operator=(const HAnimClass&) = delete;
  ~HAnimClass() override = default;

  virtual const char* Get_Name() const { return Name; }
  virtual const char* Get_Tree_Name() const { return nullptr; }
  virtual int Get_Frame_Count() const { return 0; }
  virtual float Get_Frame_Rate() const { return 0.0f; }
  // Frame count over frame rate in seconds; 0 without a frame rate.
  virtual float Get_Duration() const {
    return Get_Frame_Rate() != 0.0f ? float(Get_Frame_Count()) / Get_Frame_Rate() : 0.0f;
  }
  virtual void Get_Translation(Vector3& out, int /*pivot*/, float /*frame*/) const { out = Vector3(0, 0, 0); }
  virtual void Get_Orientation(Quaternion& out, int /*pivot*/, float /*frame*/) const { out.Make_Identity(); }
  // The rotation matrix of the orientation with the translation (translation after the rotation).
  virtual void Get_Transform(Matrix3x4& out, int pivot, float frame) const;
  virtual bool Get_Visibility(int /*pivot*/, float /*frame*/) const { return true; }
  virtual int Get_Pivot_Count() const { return 0; }
  virtual bool Has_Pivot_Motion(int /*pivot*/) const { return false; }
  virtual bool Has_X_Channel(int /*pivot*/) const { return true; }
  virtual bool Has_Y_Channel(int /*pivot*/) const { return true; }
  virtual bool Has_Z_Channel(int /*pivot*/) const { return true; }
  virtual bool Has_Rotation_Channel(int /*pivot*/) const { return true; }
  virtual bool Has_Visibility_Channel(int /*pivot*/) const { return true; }

  // The pivot whose world transform places the animation's sounds; -1 for none.
  bool Has_Sound_Bone() const { return SoundBone >= 0; }
  void Set_Sound_Bone(int pivot) { SoundBone = pivot; }
  int Get_Sound_Bone() const { return SoundBone; }

  // Makes the asset manager's animation store read chunks 0x200, 0x280 and 0x2c0.
  static void Install_Asset_Hooks();
  static void Remove_Asset_Hooks();

 protected:
  // Name = tree name, a period and the animation name, each of the two taken from a 16-byte file
  // field (cut at its zero, at most 15 characters).
  void Set_Full_Name(const uint8_t* tree_field, const uint8_t* anim_field);
  // A 16-byte file field as a zero-ended name of at most 15 characters.
  static void Copy_Field_Name(char (&dst)[16], const uint8_t* field);
  // The pivot count of the named tree of the asset manager; -1 (reported) when there is none.
  static int Tree_Pivot_Count(const char* tree_name, const char* anim_name);

  int SoundBone = -1;
  char Name[NAME_LENGTH] = {};
};

// A frame as a safe whole key number: NaN gives 0 and the value is kept within +-2^30.
int Frame_To_Key(float frame);
// A float frame kept finite and within +-2^30 (NaN gives 0).
float Clamp_Frame(float frame);

// One animated value per frame over an inclusive frame range.
class KeyedChannelClass {
 public:
  enum { X = 0, Y, Z, XR, YR, ZR, Q };
  static constexpr uint32_t FIXED_SIZE = 12;

  // Reads the open 0x202 chunk. False for a short chunk, an empty frame range, or a value length
  // other than 1..4; bytes after the data are skipped.
  bool Load(ChunkReaderClass& reader);
  // The frame's values; outside the range (0, 0, 0, 1) for a quaternion and out[0] = 0 otherwise.
  void Get_Vector(int frame, float* out) const;
  // The value length the type needs (1, or 4 for the quaternion); 0 for types not used.
  static int Type_Vector_Len(int type);

  int Pivot = 0;
  int Type = 0;
  int VectorLen = 0;
  std::vector<float> Data;
  int FirstFrame = -1;
  int LastFrame = -1;
};

// One bit per frame over an inclusive frame range.
class KeyedBitChannelClass {
 public:
  static constexpr uint32_t FIXED_SIZE = 9;

  // Reads the open 0x203 chunk; false for a short chunk or an empty frame range.
  bool Load(ChunkReaderClass& reader);
  // Outside the range: DefaultValue == 1.
  bool Get_Bit(int frame) const;

  int Pivot = 0;
  int Type = 0;
  int DefaultValue = 0;
  int FirstFrame = -1;
  int LastFrame = -1;
  std::vector<uint8_t> Bits;
};

struct RawNodeMotionStruct {
  std::unique_ptr<KeyedChannelClass> X, Y, Z, XR, YR, ZR, Q;
  std::unique_ptr<KeyedBitChannelClass> Vis;
};

class HRawAnimClass : public HAnimClass {
 public:
  enum : uint32_t { CHUNK_ANIMATION = 0x200, CHUNK_HEADER = 0x201, CHUNK_CHANNEL = 0x202, CHUNK_BIT_CHANNEL = 0x203 };
  static constexpr uint32_t HEADER_SIZE = 44;
  // Files older than this count pivots without the generated root pivot.
  static constexpr uint32_t ROOT_PIVOT_VERSION = 0x30000;

  HRawAnimClass() = default;
  ~HRawAnimClass() override = default;

  // Reads the sub-chunks of the open 0x200 chunk; 0, or 1 (and no channels) when the header is
  // missing or short, the tree is not in the asset manager, or a channel is cut short.
  int Load(ChunkReaderClass& reader);
  // Files the channel under its pivot and type (a channel of an unused type, of a pivot outside the
  // tree or with a value length that does not fit its type is dropped with a report).
  void Add_Channel(std::unique_ptr<KeyedChannelClass> channel);

  const char* Get_Tree_Name() const override { return TreeName; }
  int Get_Frame_Count() const override { return NumFrames; }
  float Get_Frame_Rate() const override { return FrameRate; }
  void Get_Translation(Vector3& out, int pivot, float frame) const override;
  void Get_Orientation(Quaternion& out, int pivot, float frame) const override;
  bool Get_Visibility(int pivot, float frame) const override;
  int Get_Pivot_Count() const override { return NumPivots; }
  bool Has_Pivot_Motion(int pivot) const override;
  bool Has_X_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->X; }
  bool Has_Y_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Y; }
  bool Has_Z_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Z; }
  bool Has_Rotation_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Q; }
  bool Has_Visibility_Channel(int pivot) const override { return Node(pivot) && Node(pivot)->Vis; }

 private:
  const RawNodeMotionStruct* Node(int pivot) const {
    return pivot >= 0 && pivot < NumPivots && size_t(pivot) < Nodes.size() ? &Nodes[size_t(pivot)] : nullptr;
  }
  // Key index b, the next key c and the fraction t of a float frame.
  void Keys(float frame, int& b, int& c, float& t) const;
  Vector3 Translation_At(const RawNodeMotionStruct& node, int key) const;
  Quaternion Orientation_At(const RawNodeMotionStruct& node, int key) const;
  void Free();

  char TreeName[16] = {};
  int NumFrames = 0;
  int NumPivots = 0;
  float FrameRate = 0.0f;
  std::vector<RawNodeMotionStruct> Nodes;
};
