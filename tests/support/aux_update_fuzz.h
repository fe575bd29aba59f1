#pragma once
// The body of the two update fuzz targets (and of the tests that replay their corpora). The first
// input byte picks the tree (player record, ship record, "Ship" tree, "Hulk" tree); the rest is an
// update body for the decoder of the given form. Whatever the bytes, the decoder must stop inside
// them, and the tree must afterwards write a full value that reads back into a fresh tree of the same
// kind and writes the same bytes again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"

enum class AuxUpdateForm { Indexed, Tree };

inline std::unique_ptr<DeltaContainerClass> Aux_Fuzz_Tree(uint8_t which) {
  std::unique_ptr<DeltaContainerClass> tree;
  switch (which % 4) {
    case 0:
      tree = std::make_unique<PlayerRecordClass>();
      break;
    case 1:
      tree = std::make_unique<ShipRecordClass>(5);
      break;
    case 2:
      tree = std::make_unique<ShipAuxData>(6);
      break;
    default:
      tree = std::make_unique<HulkAuxData>(7);
      break;
  }
  tree->Attach_As_Root();
  return tree;
}

#define AUX_FUZZ_CHECK(cond)                                                        \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

inline std::vector<uint8_t> Aux_Fuzz_Full_Value(DeltaContainerClass& tree) {
  LinearBuffer out(0, 4096);
  AUX_FUZZ_CHECK(tree.Write_All(out));
  return std::vector<uint8_t>(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

inline int Fuzz_Aux_Update(AuxUpdateForm form, const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  std::unique_ptr<DeltaContainerClass> tree = Aux_Fuzz_Tree(data[0]);
  // The body in a block of its own size, so that any read past it is caught.
  std::vector<uint8_t> body(data + 1, data + size);
  LinearBuffer in(body.empty() ? nullptr : body.data(), static_cast<int>(body.size()), 16, false);
  const int64_t correction = 250;
  if (form == AuxUpdateForm::Indexed) {
    AuxDataIndexedDecoder().Decode(tree.get(), in, &correction);
  } else {
    AuxDataTreeDecoder().Decode(tree.get(), in, &correction);
  }
  AUX_FUZZ_CHECK(in.Get_Position() <= static_cast<int>(body.size()));

  const std::vector<uint8_t> full = Aux_Fuzz_Full_Value(*tree);
  std::unique_ptr<DeltaContainerClass> copy = Aux_Fuzz_Tree(data[0]);
  std::vector<uint8_t> again_bytes = full;
  LinearBuffer again(again_bytes.data(), static_cast<int>(again_bytes.size()), 16, false);
  AUX_FUZZ_CHECK(copy->Read_All(again, nullptr));
  AUX_FUZZ_CHECK(again.Get_Remaining() == 0);
  AUX_FUZZ_CHECK(Aux_Fuzz_Full_Value(*copy) == full);
  return 0;
}
