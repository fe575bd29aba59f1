#pragma once
// HTreeClass: the skeleton of a hierarchical model: named pivots, each with a parent of smaller
// index, a bind-pose transform relative to the parent and a world transform recomputed by every
// pose update. Masters are read from the Q3D hierarchy chunk (0x100); animated objects own private
// copies, so their pose, scale and bone control never touch the master.

#include <cstdint>

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ChunkReaderClass;
class HAnimClass;
class HAnimComboClass;

class HTreePivotClass {
 public:
  static constexpr int NAME_LENGTH = 16;

  // The owner's override: appended to the world transform, or (world space) its rotation appended
  // and its translation added in world space.
  void Apply_Control();

  char Name[NAME_LENGTH] = {};
  int Index = 0;
  HTreePivotClass* Parent = nullptr;
  Matrix3x4 BaseTransform;
  Matrix3x4 WorldTransform;
  bool IsVisible = true;
  bool IsControlled = false;
  Matrix3x4 ControlTransform;
  bool ControlInWorldSpace = false;
};

class HTreeClass {
 public:
  static constexpr int NAME_LENGTH = 16;
  // Chunk ids inside the hierarchy chunk, and the record sizes.
  enum : uint32_t { CHUNK_HIERARCHY = 0x100, CHUNK_HEADER = 0x101, CHUNK_PIVOTS = 0x102 };
  static constexpr uint32_t HEADER_SIZE = 36;
  static constexpr uint32_t PIVOT_RECORD_SIZE = 60;
  // Files older than this were written without the generated root pivot.
  static constexpr uint32_t ROOT_PIVOT_VERSION = 0x30000;
  // Pivots a tree may hold (a file may leave out the pivot records, so the chunk cannot bound them).
  static constexpr int MAX_PIVOTS = 4096;
  static constexpr const char* ROOT_NAME = "RootTransform";
  enum { LOAD_OK = 0, LOAD_ERROR = 1 };

  HTreeClass() = default;
  HTreeClass(const HTreeClass& source);
  HTreeClass& operator=(const HTreeClass&) = delete;
  ~HTreeClass() { Free(); }

  // Makes the asset manager's tree store read 0x0100 chunks into trees of this class.
  static void Install_Asset_Hooks();
  static void Remove_Asset_Hooks();

  void Init_Default();
  void Free();
  // Reads the sub-chunks of the open 0x100 chunk. 0, or 1 with an empty tree when the header is
  // missing or short, the pivot count reaches MAX_PIVOTS, or a pivot record is short or names
  // a parent that is not an earlier pivot (pivot 0 must have none).
  int Load(ChunkReaderClass& reader);
  bool Read_Pivots(ChunkReaderClass& reader, bool add_root);

  const char* Get_Name() const { return Name; }
  int Num_Pivots() const { return NumPivots; }
  float Get_Scale_Factor() const { return ScaleFactor; }
  // Indices outside the tree are reported and answered with the root (or nothing).
  int Get_Bone_Index(const char* name) const;
  const char* Get_Bone_Name(int index) const;
  int Get_Parent_Index(int index) const;
  const HTreePivotClass& Peek_Pivot(int index) const { return Pivots[index]; }
  const Matrix3x4& Get_Transform(int index) const { return Pivots[index].WorldTransform; }
  bool Get_Visibility(int index) const { return Pivots[index].IsVisible; }

  // The bind pose under the root transform.
  void Update_Pivots(const Matrix3x4& root);
  // The bind-pose world transform of one pivot under an object transform; false and the identity
  // for an index outside the tree.
  bool Evaluate_Pivot(int index, const Matrix3x4& object, Matrix3x4& out) const;

  // Poses from animations (htree_pose.cpp). Pivots the animations do not cover keep their bind
  // offset and their previous visibility; controlled pivots end with their control step, visible.
  void Update_Pivots_Animated(const Matrix3x4& root, const HAnimClass& anim, float frame);
  // Translations blended linearly and rotations by slerp with the percentage (0 the first, 1 the
  // second); a pivot is visible when either animation shows it.
  void Update_Pivots_Blended(const Matrix3x4& root, const HAnimClass& anim0, float frame0, const HAnimClass& anim1,
                             float frame1, float percentage);
  // Every entry of the combo with an animation, by its weight and pivot weights.
  void Update_Pivots_Combo(const Matrix3x4& root, const HAnimComboClass& combo);
  // The world transform of one pivot posed by the animation at the frame, without touching the
  // pivots; false and the identity without an animation or for an index outside the tree.
  bool Evaluate_Pivot(const HAnimClass* anim, int index, float frame, const Matrix3x4& object, Matrix3x4& out) const;

  void Take_Bone_Control(int index);
  void Release_Bone_Control(int index);
  bool Is_Bone_Controlled(int index) const;
  void Set_Controlled_Bone_Transform(int index, const Matrix3x4& transform, bool world_space = false);

  void Scale(float factor);
  // A copy whose bind translations are the source's posed offsets stretched by scale (arm bones
  // take the z factor for their y offset); owned by the caller.
  static HTreeClass* Clone_Scaled(const HTreeClass& source, const Vector3& scale);

 private:
  bool Valid_Index(int index) const;
  // The parent's world transform, or the root's for a pivot read without its parent.
  const Matrix3x4& Parent_World(const HTreePivotClass& pivot, const Matrix3x4& root) const {
    return pivot.Parent ? pivot.Parent->WorldTransform : root;
  }
  void Make_Root();

  char Name[NAME_LENGTH] = {};
  int NumPivots = 0;
  HTreePivotClass* Pivots = nullptr;
  float ScaleFactor = 1.0f;
};
