#pragma once
// Sort-and-sweep physics boxes.
//
// A PxBox is an axis-aligned box with two corner nodes. A PxList keeps, for each world axis, one
// chain of all corner nodes of its boxes in ascending coordinate order. Inserting, removing or
// moving a box walks the chains past the end points it crosses and tells the interested boxes when
// an overlap begins (On_Enter) or ends (On_Exit); touching boxes overlap. Box A is interested in
// box B when (B.type & A.mask) == A.match.
//
// The same module holds the process list (nodes whose Process runs once per physics step) and the
// stack of process lists that names the current one.

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

class PxBox;
class PxList;

// One end of a box on all three axes; the list's sentinel has no box.
struct PxCorner {
  PxBox* Box = nullptr;
  PxCorner* Next[3] = {nullptr, nullptr, nullptr};
  PxCorner* Prev[3] = {nullptr, nullptr, nullptr};
  float Coord[3] = {0.0f, 0.0f, 0.0f};
  uint32_t End = 0;  // 1 for the high corner, 0 for the low corner
};

class PxBox {
 public:
  explicit PxBox(void* owner);
  // Takes the source box's type, match and mask bits.
  PxBox(void* owner, const PxBox& source);
  virtual ~PxBox();
  PxBox(const PxBox&) = delete;
  PxBox& operator=(const PxBox&) = delete;

  virtual void On_Enter(PxBox* other);
  virtual void On_Exit(PxBox* other);

  void Set_Type(uint32_t bits);
  void Set_Match(uint32_t bits);
  void Set_Mask(uint32_t bits);
  void Set_Interest(uint32_t match, uint32_t mask);
  // Invalid corners are refused; an axis with low above high is swapped.
  void Set_Corners(const Vector3& low, const Vector3& high);

  uint32_t Get_Type() const { return Type; }
  uint32_t Get_Match() const { return Match; }
  uint32_t Get_Mask() const { return Mask; }
  Vector3 Get_Low() const { return {LowCorner.Coord[0], LowCorner.Coord[1], LowCorner.Coord[2]}; }
  Vector3 Get_High() const { return {HighCorner.Coord[0], HighCorner.Coord[1], HighCorner.Coord[2]}; }
  void* Get_Owner() const { return Owner; }
  bool Is_Interested_In(const PxBox& other) const { return (other.Type & Mask) == Match; }
  bool Overlaps(const PxBox& other) const;

  PxList* List = nullptr;

 private:
  friend class PxList;
  void* Owner;
  PxCorner HighCorner;
  PxCorner LowCorner;
  uint32_t Type = 0;
  uint32_t Match = 0xFFFFFFFFu;
  uint32_t Mask = 0;
};

class PxList {
 public:
  PxList();
  // A list still holding boxes is reported and emptied, with the exit reports.
  ~PxList();
  PxList(const PxList&) = delete;
  PxList& operator=(const PxList&) = delete;

  void Insert(PxBox* box);
  void Remove(PxBox* box);
  void Set_Corners(PxBox* box, const Vector3& low, const Vector3& high);
  void Set_Type(PxBox* box, uint32_t type);
  void Set_Interest(PxBox* box, uint32_t match, uint32_t mask);
  bool Is_Empty() const { return Sentinel.Next[0] == &Sentinel; }
  bool Is_Busy() const { return Busy; }
  // Removes every box, with its reports.
  void Clear();

 private:
  static void Unlink(PxCorner* c, int axis);
  static void Link_Before(PxCorner* c, PxCorner* at, int axis);
  static void Link_After(PxCorner* c, PxCorner* at, int axis);
  // Reports an entry or exit between box and b, once per Set_Corners call.
  void Notify(PxBox* box, PxBox* b, bool enter);

  PxCorner Sentinel;
  bool Busy = false;
  std::vector<PxBox*> Notified;  // sorted, the boxes told during one Set_Corners
};

class PxProcessNode {
 public:
  PxProcessNode() = default;
  // A node still linked is reported and unlinks itself.
  virtual ~PxProcessNode();
  PxProcessNode(const PxProcessNode&) = delete;
  PxProcessNode& operator=(const PxProcessNode&) = delete;
  virtual void Process() {}
  bool Is_Linked() const { return Next != nullptr && Prev != nullptr; }

  PxProcessNode* Next = nullptr;
  PxProcessNode* Prev = nullptr;
};

class PxProcessList {
 public:
  PxProcessList();
  ~PxProcessList();
  PxProcessList(const PxProcessList&) = delete;
  PxProcessList& operator=(const PxProcessList&) = delete;

  void Add(PxProcessNode* node);
  void Remove(PxProcessNode* node);
  bool Is_Empty() const { return Root.Next == &Root; }
  // One physics step: Process of every linked node in order. A node may leave the list (or others
  // may join at the tail) during its own Process; the walk keeps to the nodes linked at the start.
  void Process_All();

  PxProcessNode Root;

 private:
  PxProcessNode* WalkNext = nullptr;  // the next node of a running Process_All
  PxProcessNode* WalkStop = nullptr;  // the last node that was linked when it started
  bool Walking = false;
};

// The stack of process lists; the top is the list that boxes gaining or losing neighbours join or
// leave.
namespace PxProcessStack {
void Push(PxProcessList* list);
void Pop();
PxProcessList* Top();
}  // namespace PxProcessStack
