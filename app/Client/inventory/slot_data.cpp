/*
 * Keeps a window's slot list in step with replicated data and tells listeners when it changes.
 * Update polls, Bind_And_Rebuild finds the data if needed and lets the subclass rebuild, and
 * Emit_Change sends the result. The two lists are inverse lookups, so they have to be cleared and
 * rebuilt together.
 */
#include "app/Client/inventory/slot_data.h"

#include "app/Client/interface/signal_map.h"

SignalMap& Get_Slot_Data_Signal_Map() {
  static SignalMap map;
  return map;
}

SlotDataClass::SlotDataClass(SpaceClientClass* client) : Client(client) {}

SlotDataClass::~SlotDataClass() = default;

int SlotDataClass::On_Client_Object_Destroyed() {
  Data_Root = nullptr;
  Observe(nullptr);
  // Emptied before the event, so that a listener asking for slots already sees none.
  Clear_Slots();
  Emit_Change(SlotDataEventDataChange::CHANGE_SLOTS);
  return 0;
}

void SlotDataClass::Clear_Slots() {
  SlotToPosition.clear();
  PositionToSlot.clear();
}

void SlotDataClass::Emit_Change(int32_t kind) {
  SlotDataEventDataChange event;
  event.Kind = kind;
  Get_Slot_Data_Signal_Map().Emit<SlotDataClass>(this, &event);
}

bool SlotDataClass::Bind_And_Rebuild() {
  if (Data_Root == nullptr) {
    Data_Root = Find_Data();
    if (Data_Root == nullptr) return false;
  }
  Emit_Change(Rebuild_Slots() ? SlotDataEventDataChange::CHANGE_SLOTS : SlotDataEventDataChange::CHANGE_CONTENTS);
  return true;
}

bool SlotDataClass::Update() {
  // Without data the change test is skipped, so every poll tries to bind again.
  if (Data_Root != nullptr && !Has_Changed()) return false;
  return Bind_And_Rebuild();
}

bool SlotDataClass::Refresh() {
  Data_Root = nullptr;
  Observe(nullptr);
  Clear_Slots();
  return Bind_And_Rebuild();
}

int32_t SlotDataClass::Get_Slot_Entry(int position) const {
  if (position < 0 || position >= Get_Slot_Count()) return NO_SLOT;
  return PositionToSlot[static_cast<size_t>(position)];
}

int32_t SlotDataClass::Get_Slot_Position(int32_t slot) const {
  if (slot < 0 || slot >= static_cast<int32_t>(SlotToPosition.size())) return -1;
  return SlotToPosition[static_cast<size_t>(slot)];
}
