// Fuzz entry for the missions the server sends in the player's record: the input is applied to a player
// record as an indexed update of its replicated data, then every mission is listed, its row line, detail
// text and end time built, whatever its stage number, stage count and texts hold. The list is ordered by
// start time, newest first.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_character. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Mission_Records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/character/character_texts.h"
#include "app/Client/character/ui_missn.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"

extern "C" int Tess_Fuzz_Mission_Records(const uint8_t* data, size_t size) {
  PlayerRecordClass record;
  record.Attach_As_Root();
  std::vector<uint8_t> bytes(data, data + size);
  LinearBuffer in(bytes.data(), static_cast<int>(bytes.size()), 16, false);
  Apply_Aux_Data(&record, in, nullptr);
  std::vector<int32_t> starts;
  std::vector<bool> named;
  for (int i = 0; i < record.Missions->Get_Count(); ++i) {
    MissionRecord* m = record.Missions->Get_Element(i);
    starts.push_back(m->StartTime->Is_Valid() ? m->StartTime->Value : 0);
    named.push_back(m->Name->Get() != nullptr && m->Name->Get()[0] != '\0');
    const std::string row = Mission_Row_Description(*m);
    const std::string detail = Mission_Detail_Text(*m);
    if (detail.find("Mission Steps:\n") == std::string::npos) __builtin_trap();
    (void)row;
    (void)Mission_End_Time(*m);
  }
  const std::vector<int> order = Sort_Missions(starts, named);
  for (size_t i = 1; i < order.size(); ++i)
    if (starts[size_t(order[i - 1])] < starts[size_t(order[i])]) __builtin_trap();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Mission_Records(data, size); }
#endif
