/*
 * Tracks which axis-aligned boxes overlap and reports each start and end of an overlap to the
 * boxes interested in it. Every listed box has a low and a high corner linked into three circular
 * chains, one per axis, sorted by coordinate around a sentinel. Inserting, removing or moving a
 * box, or changing its type or interest, walks these chains to find the boxes affected. Callbacks
 * run in the middle of such walks, so they must not relink corners. The last part keeps an ordered
 * list of process nodes that may change while it is being run, and a stack of such lists.
 */
#include "app/shared/physics/px.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"

namespace {

// Bounds are inclusive, so boxes that merely touch overlap: 0..1 and 1..2 do on that axis. The tie
// order in the chains matches this.
bool Boxes_Overlap(const Vector3& alow, const Vector3& ahigh, const Vector3& blow, const Vector3& bhigh) {
  for (int i = 0; i < 3; ++i) {
    if (ahigh[i] < blow[i] || bhigh[i] < alow[i]) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PxBox

PxBox::PxBox(void* owner) : Owner(owner) {
  HighCorner.Box = this;
  HighCorner.End = 1;
  LowCorner.Box = this;
  LowCorner.End = 0;
}

// Copies only the type and interest; the corners and the list membership of the source are not
// taken over.
PxBox::PxBox(void* owner, const PxBox& source) : PxBox(owner) {
  Type = source.Type;
  Match = source.Match;
  Mask = source.Mask;
}

PxBox::~PxBox() {
  // A box still in a list would leave its corners in the chains: take it out first.
  FAIL_IF(List != nullptr);
  // Any derived part is already destroyed here, so this box's exit reports run PxBox::On_Exit. A
  // derived class that wants its own must leave the list earlier.
  if (List != nullptr) List->Remove(this);
}

void PxBox::On_Enter(PxBox* other) {
  std::printf("PxBox::On_Enter(this=%p, b=%p)\n", static_cast<void*>(this), static_cast<void*>(other));
}

void PxBox::On_Exit(PxBox* other) {
  std::printf("PxBox::On_Exit (this=%p, b=%p)\n", static_cast<void*>(this), static_cast<void*>(other));
}

void PxBox::Set_Type(uint32_t bits) {
  // A listed box goes through the list, so that overlapping boxes hear of the change; an unlisted
  // one has nobody to tell.
  if (List != nullptr) {
    List->Set_Type(this, bits);
  } else {
    Type = bits;
  }
}

void PxBox::Set_Match(uint32_t bits) { Set_Interest(bits, Mask); }
void PxBox::Set_Mask(uint32_t bits) { Set_Interest(Match, bits); }

// A box is interested in a type when (type & mask) == match. With mask 6 and match 2, types 2 and
// 3 qualify and 6 does not. Setting both values together avoids reports for a half-changed pair.
void PxBox::Set_Interest(uint32_t match, uint32_t mask) {
  if (List != nullptr) {
    List->Set_Interest(this, match, mask);
  } else {
    Match = match;
    Mask = mask;
  }
}

void PxBox::Set_Corners(const Vector3& low, const Vector3& high) {
  const bool bad_low = !low.Is_Valid();
  const bool bad_high = !high.Is_Valid();
  FAIL_IF(bad_low);
  FAIL_IF(bad_high);
  if (bad_low || bad_high) return;
  Vector3 new_low = low;
  Vector3 new_high = high;
  // The chain walks need low <= high on each axis, so reversed coordinates are exchanged axis by
  // axis: x from 5 to 2 becomes 2 to 5.
  for (int i = 0; i < 3; ++i) {
    const bool swapped = new_low[i] > new_high[i];
    FAIL_IF(swapped);
    if (swapped) std::swap(new_low[i], new_high[i]);
  }
  if (List != nullptr) {
    List->Set_Corners(this, new_low, new_high);
  } else {
    for (int i = 0; i < 3; ++i) {
      LowCorner.Coord[i] = new_low[i];
      HighCorner.Coord[i] = new_high[i];
    }
  }
}

bool PxBox::Overlaps(const PxBox& other) const {
  return Boxes_Overlap(Get_Low(), Get_High(), other.Get_Low(), other.Get_High());
}

// ---------------------------------------------------------------------------------------------
// PxList

PxList::PxList() {
  // An empty chain is the sentinel linked to itself, so linking and unlinking need no special case
  // for either end.
  for (int a = 0; a < 3; ++a) {
    Sentinel.Next[a] = &Sentinel;
    Sentinel.Prev[a] = &Sentinel;
  }
}

PxList::~PxList() {
  FAIL_IF(!Is_Empty());
  Clear();
}

void PxList::Clear() {
  while (!Is_Empty()) Remove(Sentinel.Next[0]->Box);
}

void PxList::Unlink(PxCorner* c, int axis) {
  c->Prev[axis]->Next[axis] = c->Next[axis];
  c->Next[axis]->Prev[axis] = c->Prev[axis];
  c->Next[axis] = nullptr;
  c->Prev[axis] = nullptr;
}

void PxList::Link_Before(PxCorner* c, PxCorner* at, int axis) {
  c->Next[axis] = at;
  c->Prev[axis] = at->Prev[axis];
  at->Prev[axis]->Next[axis] = c;
  at->Prev[axis] = c;
}

// With the sentinel as "at", this links at the front of the chain.
void PxList::Link_After(PxCorner* c, PxCorner* at, int axis) { Link_Before(c, at->Next[axis], axis); }

void PxList::Insert(PxBox* box) {
  ProfileScopeClass scope("PxList::Insert");
  FAIL_IF(box == nullptr);
  if (box == nullptr) return;
  FAIL_IF(box->List != nullptr);
  if (box->List != nullptr) return;
  Busy = true;
  // The low corner goes before equal coordinates and the high corner after them. Inserting 5..8
  // into a chain holding 0..5 gives low 0, low 5, high 5, high 8, so touching boxes interleave as
  // overlapping ones do.
  for (int a = 0; a < 3; ++a) {
    PxCorner* n = Sentinel.Next[a];
    while (n != &Sentinel && n->Coord[a] < box->LowCorner.Coord[a]) n = n->Next[a];
    Link_Before(&box->LowCorner, n, a);
    while (n != &Sentinel && !(n->Coord[a] > box->HighCorner.Coord[a])) n = n->Next[a];
    Link_Before(&box->HighCorner, n, a);
  }
  box->List = this;
  // A box that overlaps this one has its low x at or below this high x, so its low corner comes
  // before HighCorner. Looking at low corners alone meets each candidate once.
  for (PxCorner* n = Sentinel.Next[0]; n != &box->HighCorner; n = n->Next[0]) {
    PxBox* b = n->Box;
    if (n->End != 0 || b == box) continue;
    const bool mine = box->Is_Interested_In(*b);
    const bool theirs = b->Is_Interested_In(*box);
    if ((mine || theirs) && box->Overlaps(*b)) {
      if (mine) box->On_Enter(b);
      if (theirs) b->On_Enter(box);
    }
  }
  Busy = false;
}

void PxList::Remove(PxBox* box) {
  FAIL_IF(box == nullptr);
  if (box == nullptr) return;
  FAIL_IF(box->List != this);
  if (box->List != this) return;
  Busy = true;
  // Exits are reported while the box is still linked and has its coordinates, since the overlap
  // test and the walk use both.
  for (PxCorner* n = box->HighCorner.Prev[0]; n != &Sentinel;) {
    PxCorner* prev = n->Prev[0];
    PxBox* b = n->Box;
    if (n->End == 0 && b != box) {
      const bool mine = box->Is_Interested_In(*b);
      const bool theirs = b->Is_Interested_In(*box);
      if ((mine || theirs) && box->Overlaps(*b)) {
        if (mine) box->On_Exit(b);
        if (theirs) b->On_Exit(box);
      }
    }
    n = prev;
  }
  for (int a = 0; a < 3; ++a) {
    Unlink(&box->LowCorner, a);
    Unlink(&box->HighCorner, a);
  }
  box->List = nullptr;
  Busy = false;
}

// Only the other boxes' interest depends on this box's type, so only they are told. Going from
// type 1 to 2, a box with mask 3 and match 1 gets On_Exit while Type is still 1, and one with
// match 2 gets On_Enter while Type is 2. The old value is put back between reports.
void PxList::Set_Type(PxBox* box, uint32_t type) {
  FAIL_IF(box == nullptr);
  if (box == nullptr || box->Type == type) return;
  Busy = true;
  const uint32_t old_type = box->Type;
  for (PxCorner* n = box->HighCorner.Prev[0]; n != &Sentinel; n = n->Prev[0]) {
    PxBox* b = n->Box;
    if (n->End != 0 || b == box) continue;
    const bool was = (old_type & b->Mask) == b->Match;
    const bool will = (type & b->Mask) == b->Match;
    if (was == will || !box->Overlaps(*b)) continue;
    if (was) {
      box->Type = old_type;
      b->On_Exit(box);
    } else {
      box->Type = type;
      b->On_Enter(box);
      box->Type = old_type;
    }
  }
  box->Type = type;
  Busy = false;
}

// The mirror of Set_Type: only this box's own interest changes, so only it is told. It holds the
// old pair during On_Exit and the new pair during On_Enter.
void PxList::Set_Interest(PxBox* box, uint32_t match, uint32_t mask) {
  FAIL_IF(box == nullptr);
  if (box == nullptr || (box->Match == match && box->Mask == mask)) return;
  Busy = true;
  const uint32_t old_match = box->Match;
  const uint32_t old_mask = box->Mask;
  for (PxCorner* n = box->HighCorner.Prev[0]; n != &Sentinel; n = n->Prev[0]) {
    PxBox* b = n->Box;
    if (n->End != 0 || b == box) continue;
    const bool was = (b->Type & old_mask) == old_match;
    const bool will = (b->Type & mask) == match;
    if (was == will || !box->Overlaps(*b)) continue;
    if (was) {
      box->On_Exit(b);
    } else {
      box->Match = match;
      box->Mask = mask;
      box->On_Enter(b);
      box->Match = old_match;
      box->Mask = old_mask;
    }
  }
  box->Match = match;
  box->Mask = mask;
  Busy = false;
}

// A move can cross the same box's corners on several axes; the sorted Notified list limits it to
// one report per move. The entry is made before the callbacks run.
void PxList::Notify(PxBox* box, PxBox* b, bool enter) {
  // Ordered by std::less: a full pointer order, never an address cut to fewer bits.
  auto it = std::lower_bound(Notified.begin(), Notified.end(), b, std::less<PxBox*>());
  if (it != Notified.end() && *it == b) return;
  Notified.insert(it, b);
  const bool mine = box->Is_Interested_In(*b);
  const bool theirs = b->Is_Interested_In(*box);
  if (enter) {
    if (mine) box->On_Enter(b);
    if (theirs) b->On_Enter(box);
  } else {
    if (mine) box->On_Exit(b);
    if (theirs) b->On_Exit(box);
  }
}

// An overlap can change only where a corner of this box passes an opposite corner of another. Low
// moving up past a high, or high moving down past a low, can end one; the reverse directions can
// start one. Moving x 0..2 to 4..6 takes the low corner past the high of a box at 1..3, giving an
// exit if they overlapped before. The box must be in this list, with new_low <= new_high on each
// axis.
void PxList::Set_Corners(PxBox* box, const Vector3& new_low, const Vector3& new_high) {
  ProfileScopeClass scope("PxList::Set_Corners");
  FAIL_IF(box == nullptr);
  if (box == nullptr) return;
  Busy = true;
  // The corners are rewritten one coordinate at a time below, so overlaps are tested against this
  // saved position or the new one, never the half-moved box. A callback reading the box's corners
  // can see such a mixture.
  const Vector3 old_low = box->Get_Low();
  const Vector3 old_high = box->Get_High();
  Notified.clear();
  Notified.push_back(box);

  // b is worth a report when either box is interested in the other and b is not yet told.
  auto interest = [box](const PxBox* b) { return box->Is_Interested_In(*b) || b->Is_Interested_In(*box); };
  auto overlapped_old = [&](const PxBox* b) { return Boxes_Overlap(old_low, old_high, b->Get_Low(), b->Get_High()); };
  auto overlaps_new = [&](const PxBox* b) { return Boxes_Overlap(new_low, new_high, b->Get_Low(), b->Get_High()); };
  auto told = [this](PxBox* b) { return std::binary_search(Notified.begin(), Notified.end(), b, std::less<PxBox*>()); };

  for (int a = 0; a < 3; ++a) {
    // The low corner.
    PxCorner* c = &box->LowCorner;
    const float lo = new_low[a];
    if (c->Coord[a] <= lo) {
      PxCorner* n = c->Next[a];
      // If no neighbour is passed, the corner keeps its place in the chain and only its coordinate
      // changes.
      if (n != &Sentinel && n->Coord[a] < lo) {
        while (n != &Sentinel && n->Coord[a] < lo) {
          PxBox* b = n->Box;
          if (n->End == 1 && b != box && interest(b) && overlapped_old(b) && !told(b)) Notify(box, b, false);
          n = n->Next[a];
        }
        Unlink(c, a);
        Link_Before(c, n, a);
      }
    } else {
      PxCorner* n = c->Prev[a];
      if (n != &Sentinel && !(n->Coord[a] < lo)) {
        while (n != &Sentinel && n->Coord[a] >= lo) {
          PxBox* b = n->Box;
          if (n->End == 1 && b != box && interest(b) && overlaps_new(b) && !told(b)) Notify(box, b, true);
          n = n->Prev[a];
        }
        Unlink(c, a);
        Link_After(c, n, a);
      }
    }
    c->Coord[a] = lo;

    // The high corner.
    c = &box->HighCorner;
    // Passing equal coordinates on the way up and stopping at them on the way down keeps the high
    // corner behind its equals, as Insert places it.
    const float hi = new_high[a];
    if (c->Coord[a] <= hi) {
      PxCorner* n = c->Next[a];
      if (n != &Sentinel && !(n->Coord[a] > hi)) {
        while (n != &Sentinel && n->Coord[a] <= hi) {
          PxBox* b = n->Box;
          if (n->End == 0 && b != box && interest(b) && overlaps_new(b) && !told(b)) Notify(box, b, true);
          n = n->Next[a];
        }
        Unlink(c, a);
        Link_Before(c, n, a);
      }
    } else {
      PxCorner* n = c->Prev[a];
      if (n != &Sentinel && n->Coord[a] > hi) {
        while (n != &Sentinel && n->Coord[a] > hi) {
          PxBox* b = n->Box;
          if (n->End == 0 && b != box && interest(b) && overlapped_old(b) && !told(b)) Notify(box, b, false);
          n = n->Prev[a];
        }
        Unlink(c, a);
        Link_After(c, n, a);
      }
    }
    c->Coord[a] = hi;
  }
  Notified.clear();
  Busy = false;
}

// ---------------------------------------------------------------------------------------------
// Process list and the current-list stack

PxProcessNode::~PxProcessNode() {
  const bool linked = Next || Prev;
  FAIL_IF(linked);
  if (linked && Next && Prev) {
    Prev->Next = Next;
    Next->Prev = Prev;
  }
  Next = Prev = nullptr;
}

PxProcessList::PxProcessList() {
  Root.Next = &Root;
  Root.Prev = &Root;
}

PxProcessList::~PxProcessList() {
  FAIL_IF(Root.Next != &Root);
  // The nodes are not owned: they are only detached, and the null links let their destructors see
  // them as unlisted.
  while (Root.Next != &Root) {
    PxProcessNode* n = Root.Next;
    Root.Next = n->Next;
    n->Next = n->Prev = nullptr;
  }
  Root.Next = Root.Prev = nullptr;
}

void PxProcessList::Add(PxProcessNode* node) {
  FAIL_IF(!node);
  if (!node) return;
  // Null links mark a node as unlisted; in a list both are set, because Root closes the ring. New
  // nodes go to the end, so they run in the order added.
  FAIL_IF(node->Next || node->Prev);
  if (node->Next || node->Prev) return;
  node->Prev = Root.Prev;
  node->Next = &Root;
  Root.Prev->Next = node;
  Root.Prev = node;
}

void PxProcessList::Remove(PxProcessNode* node) {
  FAIL_IF(!node);
  if (!node) return;
  FAIL_IF(node->Next == 0 || node->Prev == 0);
  if (node->Next == nullptr || node->Prev == nullptr) return;
  // Keeps a running walk on live nodes. With A, B and C, if A's Process removes B, WalkNext
  // becomes C; if it removes C, WalkStop falls back to B.
  if (Walking) {
    if (node == WalkNext) WalkNext = node->Next;
    if (node == WalkStop) WalkStop = node->Prev;
  }
  node->Prev->Next = node->Next;
  node->Next->Prev = node->Prev;
  node->Next = node->Prev = nullptr;
}

void PxProcessList::Process_All() {
  if (Walking) return;
  Walking = true;
  // The walk ends at the node that is last now, so nodes added during it wait for the next call. A
  // nested call returns at once.
  WalkStop = Root.Prev;
  PxProcessNode* node = Root.Next;
  // WalkStop reaches Root when everything up to the stop has been removed. If A adds D and then
  // removes A and B, WalkNext is D but the walk ends here.
  while (node != &Root && WalkStop != &Root) {
    // Noted before Process, because a last node that removes itself moves WalkStop back to one
    // already run. The node is not dereferenced after Process.
    const bool last = node == WalkStop;
    WalkNext = node->Next;
    node->Process();
    if (last || node == WalkStop) break;
    node = WalkNext;
  }
  WalkNext = WalkStop = nullptr;
  Walking = false;
}

namespace PxProcessStack {
namespace {
std::vector<PxProcessList*>& Stack() {
  // Built at the first use, so lists can be pushed during static initialisation. The stack holds
  // plain pointers and does not own the lists.
  static std::vector<PxProcessList*> stack;
  return stack;
}
}  // namespace

void Push(PxProcessList* list) { Stack().push_back(list); }

void Pop() {
  FAIL_IF(Stack().empty());
  if (!Stack().empty()) Stack().pop_back();
}

PxProcessList* Top() { return Stack().empty() ? nullptr : Stack().back(); }
}  // namespace PxProcessStack
