/*
 * Samples curves into named tables and keeps the shared tables in one list private to this file.
 * Init on the manager builds the default table and hands its ownership to the list; Shutdown
 * drains the list and gives those references back. Shutdown on an empty list does nothing, so the
 * second call at program exit is harmless.
 */
#include "engine/math/lookup_table.h"

#include "base/report/debug_report.h"

namespace {

// The list. Tables still in it at program exit are released before the list itself goes.
struct TableListClass : MultiLinkListClass {
  // A destructor body runs before the base class is destroyed, so Shutdown still works on a live
  // list.
  ~TableListClass() { LookupTableManagerClass::Shutdown(); }
};
TableListClass TableList;

}  // namespace

// ===================================================================================================
// LookupTableClass

LookupTableClass::LookupTableClass() : OutputSamples(DEFAULT_SAMPLE_COUNT) {
  // Init fills as many samples as exist here, so this loop fixes the table's resolution.
  for (int i = 0; i < DEFAULT_SAMPLE_COUNT; ++i) OutputSamples.Add(0.0f);
}

LookupTableClass::~LookupTableClass() = default;

void LookupTableClass::Init(const char* name, Curve1DClass* curve) {
  if (name != nullptr) Name = name;
  // Without a curve only the name changes; the range and samples keep their previous values.
  if (curve == nullptr) {
    Debug_Warn("LookupTable", "Init", TESS_SOURCE_NAME, __LINE__, "table \"%s\" given no curve", Get_Name());
    return;
  }
  MinInputValue = 0.0f;
  MaxInputValue = 0.0f;
  if (curve->Key_Count() > 0) {
    curve->Get_Key(0, nullptr, &MinInputValue, nullptr);
    curve->Get_Key(curve->Key_Count() - 1, nullptr, &MaxInputValue, nullptr);
  }
  const float range = MaxInputValue - MinInputValue;
  if (range > 0.0f) {
    OOMaxMinusMin = 1.0f / range;
  } else {
    Debug_Warn("LookupTable", "Init", TESS_SOURCE_NAME, __LINE__,
               "table \"%s\": the curve's keys span no time; the table has range 0", Get_Name());
    OOMaxMinusMin = 0.0f;
  }

  const int count = OutputSamples.Count();
  for (int i = 0; i < count; ++i) {
    // The first sample falls on the first key and the last on the last key: two samples over times
    // 0 to 4 are taken at 0 and 4. A single sample would divide by zero, so it uses the minimum.
    const float input = count > 1 ? (MaxInputValue - MinInputValue) * static_cast<float>(i) / static_cast<float>(count - 1) +
                                        MinInputValue
                                  : MinInputValue;
    curve->Evaluate(input, &OutputSamples[i]);
  }
}

// ===================================================================================================
// LookupTableManagerClass

void LookupTableManagerClass::Init() {
  LookupTableClass* table = new LookupTableClass;
  LinearCurve1DClass curve;
  curve.Add_Key(0.5f, 0.0f, 0);
  curve.Add_Key(0.5f, 1.0f, 0);
  table->Init("DefaultTable", &curve);
  // The list takes its own reference only if it accepted the table. The release below then drops
  // the creating reference, leaving the list as sole owner.
  if (TableList.Add(table, true)) table->Add_Ref();
  table->Release_Ref();
}

void LookupTableManagerClass::Shutdown() {
  while (!TableList.Is_Empty()) {
    auto* table = static_cast<LookupTableClass*>(TableList.Remove_Head());
    if (table != nullptr) table->Release_Ref();
  }
}

const MultiLinkListClass& LookupTableManagerClass::Get_Table_List() { return TableList; }

int LookupTableManagerClass::Get_Table_Count() {
  int count = 0;
  for (MultiListIteratorClass it(TableList); !it.Is_Done(); it.Next()) ++count;
  return count;
}
