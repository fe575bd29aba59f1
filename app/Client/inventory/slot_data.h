#pragma once
// Slot data: what every window of numbered slots reads (inventories, equipment, vault, vendor, trade,
// manufacturing and reward windows, the skill list). A slot-data object is bound to one replicated array
// of the session, decides which slots are listed and in which order, polls once a frame for changes and
// announces each change to its listeners with SlotDataEventDataChange on the slot-data signal map.
//
// A slot is an index into the replicated array; a position is an index into the list of slots shown.
// NO_SLOT (-1) means no slot.
//
// The poll (Update), once a frame whether the window shows or not:
//   bound and nothing changed   -> false, nothing emitted
//   unbound                     -> Find_Data; still nothing found -> false
//   then Rebuild_Slots          -> CHANGE_SLOTS when the slot list was rebuilt, else CHANGE_CONTENTS; true
// The change marks are the replicated data's own: the session clears them at the start of its frame and
// the frame's packets set them, so a poll made during the frame sees each update once.
//
// Main thread only. Reference counted: created with one reference, held through RefPtr.

#include <cstdint>
#include <vector>

#include "Qflib/refcount.h"
#include "app/Client/hud/client_object_observer.h"

class DeltaContainerClass;
class InvDataClass;
class SignalMap;
class SkillData;
class SpaceClientClass;

struct SlotDataEventDataChange {
  enum : int32_t {
    CHANGE_CONTENTS = 1,  // data of listed slots changed; the list is the same
    CHANGE_SLOTS = 2,     // the slot list was rebuilt, emptied or found again
  };
  int32_t Kind = CHANGE_CONTENTS;
};

class SlotDataClass : public ClientObjectObserverClass, public RefCountedClass {
 public:
  static constexpr int32_t NO_SLOT = -1;

  explicit SlotDataClass(SpaceClientClass* client);
  ~SlotDataClass() override;
  SlotDataClass(const SlotDataClass&) = delete;
  SlotDataClass& operator=(const SlotDataClass&) = delete;

  // The watched object died: unbound, lists emptied, CHANGE_SLOTS emitted.
  int On_Client_Object_Destroyed() override;
  virtual InvDataClass* As_Inv_Data() { return nullptr; }
  virtual SkillData* As_Skill_Data() { return nullptr; }
  // True when a watched array changed since the marks were last cleared.
  virtual bool Has_Changed() { return false; }
  // Locates the data root (observing its client object where there is one); null when none.
  virtual DeltaContainerClass* Find_Data() { return nullptr; }
  // Recomputes both lists; true when the list of slots was rebuilt.
  virtual bool Rebuild_Slots() { return false; }
  virtual void Clear_Slots();

  // The per-frame poll; true when an event was emitted.
  bool Update();
  // Forgets the binding and finds the data again (emits unless nothing is found).
  bool Refresh();

  SpaceClientClass* Get_Client() const { return Client; }
  DeltaContainerClass* Peek_Aux_Data() const { return Data_Root; }
  int Get_Slot_Count() const { return static_cast<int>(PositionToSlot.size()); }
  // The slot at a position; NO_SLOT outside the list.
  int32_t Get_Slot_Entry(int position) const;
  // The position of a slot; -1 when the slot is not listed.
  int32_t Get_Slot_Position(int32_t slot) const;

 protected:
  void Emit_Change(int32_t kind);
  // Find_Data and Rebuild_Slots with the event (steps 2 and 3 of the poll).
  bool Bind_And_Rebuild();

  SpaceClientClass* Client;
  DeltaContainerClass* Data_Root = nullptr;
  std::vector<int32_t> SlotToPosition;
  std::vector<int32_t> PositionToSlot;
};

// The map of the change events (sender SlotDataClass, event SlotDataEventDataChange); made on first use.
SignalMap& Get_Slot_Data_Signal_Map();
