/*
 * Walks tables of hook slots, asks each slot for its value at the time of the call, and collects
 * the names of those that are empty though needed at that stage; the reporting function takes both
 * its messages and its answer from that one list.
 */
#include "Qflib/hook_census.h"

#include <string>

#include "Qflib/message_pump.h"
#include "base/report/debug_report.h"

std::vector<const char*> Empty_Required_Hook_Slots(std::span<const HookSlotTable> tables, bool after_start_up) {
  std::vector<const char*> empty;
  for (const HookSlotTable& table : tables) {
    for (const HookSlot& slot : table) {
      // Platform and Running slots are not required at either stage, so a 0 there is skipped.
      const bool required = slot.Need == HookNeed::Client || (after_start_up && slot.Need == HookNeed::StartUp);
      if (required && slot.Peek() == 0) empty.push_back(slot.Name);
    }
  }
  return empty;
}

bool Report_Empty_Hook_Slots(std::span<const HookSlotTable> tables, bool after_start_up) {
  const std::vector<const char*> empty = Empty_Required_Hook_Slots(tables, after_start_up);
  for (const char* name : empty) {
    const std::string text = std::string("hook slot left empty: ") + name;
    Fail_If_Reported(text.c_str(), TESS_SOURCE_NAME, __LINE__);
  }
  return empty.empty();
}

HookSlotTable Base_Library_Hook_Slots() {
  // The window layer's pump step, installed when the input layer starts on the program's window.
  static constexpr std::array<HookSlot, 1> SLOTS = {
      TESS_HOOK_SLOT("Pump_Messages hook", Get_Pump_Messages_Hook(), StartUp),
  };
  return SLOTS;
}
