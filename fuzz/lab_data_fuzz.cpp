// Fuzz entry for a manufacturing lab's replicated data as the starbase terminals read it: the input is an
// update of the lab's tree (either form), applied as the aux-data message applies it; then the category
// tree is walked at every path (in range and out), each subcategory ID is looked up again, and both
// recipe lists are read up to their first unnamed entry and at every position.
//
// Build: libFuzzer (-fsanitize=fuzzer) with app_client_inventory. The tests compile this file with
// TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Lab_Data.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Client/inventory/lab_data.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"

extern "C" int Tess_Fuzz_Lab_Data(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  ManufacturingLabAuxData lab(700);
  lab.Attach_As_Root();
  if (size > 0) {
    LinearBuffer in(const_cast<uint8_t*>(data), static_cast<int>(size), 16, false);
    Apply_Aux_Data(&lab, in, nullptr);
  }
  size_t seen = 0;
  if (LabCategoryArray* tops = Lab_Categories(&lab)) {
    for (int32_t i = -1; i <= tops->Get_Count(); ++i) {
      seen += Lab_Top_Offers(tops->Get_Element(i)) ? 1 : 0;
      for (int32_t j = -1; j <= 6; ++j)
        for (int32_t k = -1; k <= 6; ++k) {
          seen += Lab_Category_Visible(Lab_Subcategory(&lab, i, j, k)) ? 1 : 0;
          int32_t path[3] = {-1, -1, -1};
          if (Lab_Find_Category(&lab, Lab_Third_Level_ID(&lab, i, j, k), path)) seen += size_t(path[0] + path[1] + path[2]);
        }
    }
  }
  static std::string names[128];
  for (const char* list : {"KnownFormula", "PreviousAttempts"}) {
    const int count = Lab_Recipe_Names(&lab, list, names, 128);
    for (int i = 0; i < count; ++i) seen += names[i].size();
    for (int32_t position = -1; position <= 129; ++position)
      if (MfgFormulaRecord* entry = Lab_Recipe(&lab, list, position)) seen += size_t(entry->ItemID->Get() & 1);
  }
  return seen == size_t(-1) ? 1 : 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Lab_Data(data, size); }
#endif
