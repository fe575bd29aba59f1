// Replicated-tree updates in the tree form (header bytes and bit sets walking the tree's shape)
// applied to the player's records and the object trees.

#include "tests/support/aux_update_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Fuzz_Aux_Update(AuxUpdateForm::Tree, data, size);
}
