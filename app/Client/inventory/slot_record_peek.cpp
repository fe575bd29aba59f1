/*
 * Finds a named array below a data root and maps known field names to member positions, so that
 * later reads go by number instead of by name. Attach looks up the array and then resolves the
 * fields; Peek_Field combines the slot's record with the resolved index. Status is shared by all
 * reads, so it must be looked at before the next one.
 */
#include "app/Client/inventory/slot_record_peek.h"

#include "base/report/debug_report.h"

// FieldIndex takes its size from the member FieldNames, which must therefore stay declared before
// it in the class.
SlotRecordPeek::SlotRecordPeek(const char* array_name, std::vector<const char*> field_names, const char* record_report)
    : ArrayName(array_name != nullptr ? array_name : ""),
      FieldNames(std::move(field_names)),
      RecordReport(record_report),
      FieldIndex(FieldNames.size(), -1) {}

void SlotRecordPeek::Detach() {
  Array = nullptr;
  SlotCount = 0;
  FieldIndex.assign(FieldNames.size(), -1);
}

void SlotRecordPeek::Attach(DeltaContainerClass* root) {
  // Cleared first, so that any failed step of the lookup leaves the reader unbound instead of on
  // the former array.
  Array = nullptr;
  SlotCount = 0;
  if (root != nullptr && !ArrayName.empty()) {
    DeltaLookupClass* lookup = root->Get_Lookup();
    DeltaClass* node = lookup != nullptr ? lookup->Find(ArrayName.c_str()) : nullptr;
    Array = node != nullptr ? node->As_Container() : nullptr;
    if (Array != nullptr) SlotCount = Array->Get_Child_Count();
  }
  Resolve_Fields();
}

bool SlotRecordPeek::Has_Changed() const { return Array != nullptr && Array->Get_State() >= 2; }

bool SlotRecordPeek::Has_Record_Changed(int32_t slot) const {
  if (Array == nullptr || slot < 0 || slot >= SlotCount) return false;
  DeltaClass* record = Array->Get_Child(slot);
  return record != nullptr && record->Get_State() >= 2;
}

int32_t SlotRecordPeek::Get_Field_Index(int field) const {
  return field >= 0 && field < static_cast<int>(FieldIndex.size()) ? FieldIndex[static_cast<size_t>(field)] : -1;
}

void SlotRecordPeek::Resolve_Fields() {
  // A known name that the first record lacks keeps -1, and Peek_Field then answers missing without
  // touching the record.
  FieldIndex.assign(FieldNames.size(), -1);
  if (Array == nullptr) return;
  DeltaClass* first = Array->Get_Child(0);
  if (first == nullptr) {
    Fail_If_Reported(RecordReport, TESS_SOURCE_NAME, __LINE__);
    return;
  }
  DeltaContainerClass* record = first->As_Container();
  if (record == nullptr) {
    Fail_If_Reported("!dcont", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (int i = 0; i < record->Get_Child_Count(); ++i) {
    const char* name = record->Get_Child(i)->Get_Name().Get_Text();
    if (name == nullptr || name[0] == 0) {
      Fail_If_Reported("!field_name", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    for (size_t f = 0; f < FieldNames.size(); ++f) {
      if (std::string(FieldNames[f]) == name) FieldIndex[f] = i;
    }
  }
}

void SlotRecordPeek::Set_Status_From(const DeltaClass* node) {
  const int32_t state = node->Get_State();
  Status = state == 0 ? PEEK_MISSING : (state == 1 ? PEEK_VALID : PEEK_CHANGED);
}

// Status is written only when a record is returned; on a null return it keeps its former value,
// which is why Peek_Field sets it itself.
DeltaContainerClass* SlotRecordPeek::Peek_Slot(int32_t slot) {
  if (Array == nullptr || slot < 0 || slot >= SlotCount) return nullptr;
  DeltaClass* node = Array->Get_Child(slot);
  if (node == nullptr) {
    Fail_If_Reported(RecordReport, TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  DeltaContainerClass* record = node->As_Container();
  if (record == nullptr) {
    Fail_If_Reported("!dcont", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  Set_Status_From(record);
  return record;
}

DeltaClass* SlotRecordPeek::Peek_Field(int32_t slot, int field) {
  Status = PEEK_MISSING;
  const int32_t index = Get_Field_Index(field);
  if (index < 0) return nullptr;
  DeltaContainerClass* record = Peek_Slot(slot);
  if (record == nullptr) {
    Status = PEEK_MISSING;
    return nullptr;
  }
  DeltaClass* member = record->Get_Child(index);
  if (member == nullptr) {
    Fail_If_Reported(RecordReport, TESS_SOURCE_NAME, __LINE__);
    Status = PEEK_MISSING;
    return nullptr;
  }
  // Replaces the state Peek_Slot took from the record: in a changed record, a member with state 1
  // still reads as PEEK_VALID.
  Set_Status_From(member);
  return member;
}

void SlotRecordPeek::Report_Wrong_Type() { Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__); }
