// Replicated-tree updates in the indexed form (serial index and value entries, then the indexes to
// invalidate) applied to the player's records and the object trees.

#include "tests/support/aux_update_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Fuzz_Aux_Update(AuxUpdateForm::Indexed, data, size);
}
