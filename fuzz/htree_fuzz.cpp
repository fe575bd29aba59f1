// Fuzz entry for the hierarchy tree reader: every top-level chunk 0x100 is loaded as a tree. A tree
// that loads must be well formed (each pivot's parent an earlier pivot, names ended), and its copy,
// bind pose and scaled clone must work on it. Nothing may crash or read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models (which brings qfmath, qflib
// and dbgreport). The tests compile this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_HTree.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Qflib/chunkio.h"
#include "engine/models/htree.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check(const HTreeClass& tree) {
  for (int i = 0; i < tree.Num_Pivots(); ++i) {
    const HTreePivotClass& p = tree.Peek_Pivot(i);
    if (p.Index != i || std::memchr(p.Name, 0, sizeof(p.Name)) == nullptr) Broken();
    if (p.Parent && p.Parent->Index >= i) Broken();
    if (i == 0 && p.Parent) Broken();
  }
}

}  // namespace

extern "C" int Tess_Fuzz_HTree(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == HTreeClass::CHUNK_HIERARCHY) {
      HTreeClass tree;
      if (tree.Load(reader) == HTreeClass::LOAD_OK) {
        Check(tree);
        tree.Update_Pivots(Matrix3x4());
        HTreeClass copy(tree);
        Check(copy);
        tree.Scale(2.0f);
        HTreeClass* scaled = HTreeClass::Clone_Scaled(tree, Vector3(1, 2, 3));
        Check(*scaled);
        delete scaled;
        Matrix3x4 out;
        for (int i = -1; i <= tree.Num_Pivots(); ++i) tree.Evaluate_Pivot(i, Matrix3x4(), out);
      } else if (tree.Num_Pivots() != 0) {
        Broken();
      }
    }
    reader.Close_Chunk();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_HTree(data, size); }
#endif
