#pragma once
// The reader of one named replicated array of records (items, skills, abilities): it binds to the array
// under a data root, takes the member index of each known field once from the first record (every
// record of an array has the same layout) and then reads a field of a slot by index. Status tells the
// outcome of the last read: PEEK_CHANGED (the node read is marked changed), PEEK_VALID, PEEK_MISSING (no
// slot, field or value; a member of another type counts as missing).
//
// The item, skill and ability readers (inv_data.h, skill_data.h) give the field tables and getters.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shared/auxdata/delta.h"

class SlotRecordPeek {
 public:
  enum : int32_t { PEEK_CHANGED = 0, PEEK_VALID = 1, PEEK_MISSING = 2 };

  // field_names: the known fields by number; record_report: the text reported for a missing record
  // or member ("!ditem", "!dskill").
  SlotRecordPeek(const char* array_name, std::vector<const char*> field_names, const char* record_report);
  virtual ~SlotRecordPeek() = default;

  // Binds to the array of that name under root (null, or an empty name: nothing).
  virtual void Attach(DeltaContainerClass* root);
  virtual void Detach();
  // True when the array is marked changed; false without an array.
  bool Has_Changed() const;
  // True when the record of the slot is marked changed.
  bool Has_Record_Changed(int32_t slot) const;

  const std::string& Get_Array_Name() const { return ArrayName; }
  DeltaContainerClass* Peek_Array() const { return Array; }
  int32_t Get_Slot_Count() const { return SlotCount; }
  int32_t Get_Field_Index(int field) const;
  int32_t Get_Status() const { return Status; }

  // The record of a slot (null past the count, reported when missing or not a container); sets Status.
  DeltaContainerClass* Peek_Slot(int32_t slot);
  // The member of a field of a slot; Status PEEK_MISSING first, then the record's and the member's state.
  DeltaClass* Peek_Field(int32_t slot, int field);
  void Resolve_Fields();

 protected:
  // Status from a node's state: 0 missing, 1 valid, 2 and above changed.
  void Set_Status_From(const DeltaClass* node);
  // The member of a field as class T; a member of another type is reported ("false") and missing.
  template <class T>
  T* Peek_Typed(int32_t slot, int field);
  // Marks the last read missing and gives the neutral value.
  template <class V>
  V Missing(V neutral) {
    Status = PEEK_MISSING;
    return neutral;
  }
  void Report_Wrong_Type();

  std::string ArrayName;
  std::vector<const char*> FieldNames;
  const char* RecordReport;
  DeltaContainerClass* Array = nullptr;
  int32_t SlotCount = 0;
  std::vector<int32_t> FieldIndex;
  int32_t Status = PEEK_MISSING;
};

template <class T>
T* SlotRecordPeek::Peek_Typed(int32_t slot, int field) {
  DeltaClass* node = Peek_Field(slot, field);
  if (node == nullptr) return nullptr;
  if (node->Get_Type_Id() != T::Type_Id()) {
    Report_Wrong_Type();
    Status = PEEK_MISSING;
    return nullptr;
  }
  return static_cast<T*>(node);
}
