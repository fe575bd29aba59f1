/*
 * Shows what a harvestable object still holds as a centred block of text lines. Resources lists
 * the slots worth showing, and CurrentIndexMap gives each line a slot, or -1 for a blank one.
 * Update edits the list from the changed slots and rebuilds the map; Line_Changed compares it with
 * PreviousIndexMap, which must therefore be copied last.
 */
#include "app/Client/hud/ui_mfd_extended_context_harvestable.h"

#include <algorithm>
#include <cstdio>

#include "base/report/debug_report.h"

// ---- the resources of a harvestable object ----

MFDExtendedContextHarvestableClass::MFDExtendedContextHarvestableClass(ClientObjectClass* target,
                                                                       MFDResourceSource* source, MFDInterface* owner)
    : MFDExtendedContextStringsClass(owner), Target(target), Source(source) {
  Create_Fonts();
  for (int i = 0; Source != nullptr && i < Source->Slot_Count(); ++i)
    if (Slot_Has_Resource(i)) Resources.push_back(i);
  // Get_Line_Text rejects lines outside the map, so the map is built before the strings are
  // initialized.
  Build_Index_Map();
  PreviousIndexMap = CurrentIndexMap;
  Init_Strings();
}

MFDExtendedContextHarvestableClass::~MFDExtendedContextHarvestableClass() { delete Source; }

// True for a slot with a template id of 0 or more, a known template and a count above 0. An id
// without a template is reported and treated as empty. Source must not be null.
bool MFDExtendedContextHarvestableClass::Slot_Has_Resource(int slot) {
  const int32_t id = Source->Get_Template_ID(slot);
  if (id < 0) return false;
  std::string name;
  if (!Source->Get_Template_Name(slot, name)) {
    Fail_If_Reported("0 == item", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Source->Get_Stack_Count(slot) > 0;
}

// Centres a short list and fills the rest with -1: two slots on five lines start at (5 - 2) / 2 =
// 1, leaving one blank line above and two below. A longer list loses the entries beyond the last
// line, and a negative line count gives an empty map.
std::vector<int32_t> MFDExtendedContextHarvestableClass::Index_Map(int lines, const std::vector<int32_t>& listed) {
  std::vector<int32_t> map(size_t(std::max(lines, 0)), -1);
  const int m = int(listed.size());
  if (m < lines) {
    for (int i = 0; i < m; ++i) map[size_t((lines - m) / 2 + i)] = listed[size_t(i)];
  } else {
    for (int i = 0; i < lines; ++i) map[size_t(i)] = listed[size_t(i)];
  }
  return map;
}

void MFDExtendedContextHarvestableClass::Build_Index_Map() { CurrentIndexMap = Index_Map(Line_Count(), Resources); }

void MFDExtendedContextHarvestableClass::Update() {
  if (Source == nullptr || !Source->Is_Data_Present()) return;
  for (int i = 0; i < Source->Slot_Count(); ++i) {
    if (!Source->Slot_Changed(i)) continue;
    auto at = std::find(Resources.begin(), Resources.end(), i);
    if (Slot_Has_Resource(i)) {
      // Appended, not sorted: if slots 0 and 2 are listed and slot 1 fills, the order becomes 0,
      // 2, 1.
      if (at == Resources.end()) Resources.push_back(i);
    } else if (at != Resources.end()) {
      Resources.erase(at);
    }
  }
  Build_Index_Map();
  // Runs while PreviousIndexMap still holds the old lines; copying it earlier would hide slots
  // that moved to another line.
  Update_Strings();
  PreviousIndexMap = CurrentIndexMap;
}

std::string MFDExtendedContextHarvestableClass::Get_Font_Name(int line) {
  char name[32];
  std::snprintf(name, sizeof name, "TEXT%02d_HARV", line);
  return name;
}

// A line changes when it shows another slot or when its slot's content changed; a line that stays
// blank does not. Maps of different sizes are reported and count as changed, before the older one
// could be read past its end.
bool MFDExtendedContextHarvestableClass::Line_Changed(int line) {
  if (line < 0 || line >= int(CurrentIndexMap.size())) {
    Fail_If_Reported("line_index >= CurrentIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (CurrentIndexMap.size() != PreviousIndexMap.size()) {
    Fail_If_Reported("CurrentIndexMap.size() == PreviousIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  const int32_t slot = CurrentIndexMap[size_t(line)];
  if (slot != PreviousIndexMap[size_t(line)]) return true;
  if (slot == -1) return false;
  return Source != nullptr && Source->Slot_Changed(slot);
}

std::string MFDExtendedContextHarvestableClass::Get_Line_Text(int line) {
  if (line < 0 || line >= int(CurrentIndexMap.size())) {
    Fail_If_Reported("line_index >= CurrentIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return std::string();
  }
  const int32_t slot = CurrentIndexMap[size_t(line)];
  // Id, name and count are checked again, because the map may be older than the source's data.
  if (slot == -1 || Source == nullptr || Source->Get_Template_ID(slot) < 0) return std::string();
  std::string name;
  if (!Source->Get_Template_Name(slot, name)) {
    Fail_If_Reported("0 == item", TESS_SOURCE_NAME, __LINE__);
    return std::string();
  }
  const int32_t count = Source->Get_Stack_Count(slot);
  if (count <= 0) return std::string();
  char text[LINE_CHARS + 1];
  // Gives text like "Ore (12)", cut at LINE_CHARS, so a very long name can push out the count.
  std::snprintf(text, sizeof text, "%s (%d)", name.c_str(), count);
  return text;
}
