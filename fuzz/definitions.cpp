// Persistence and definitions: the definition manager's chunk loaded (Twiddlers and definitions that
// hold saved pointers, objects of other kinds among them), the definitions resolved, saved, and the
// saved chunk loaded again to the same table.

#include <vector>

#include "Qflib/definitionmgr.h"
#include "Qflib/twiddler.h"
#include "fuzz/fuzz_definitions.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/chunk_buffer.h"

namespace {

std::vector<uint32_t> Table_Ids() {
  std::vector<uint32_t> ids;
  for (int i = 0; i < DefinitionMgrClass::Get_Definition_Count(); ++i) {
    const DefinitionClass* d = DefinitionMgrClass::Get_Definition_At(i);
    FUZZ_CHECK(d != nullptr && d->Get_Table_Index() == i);
    FUZZ_CHECK(i == 0 || DefinitionMgrClass::Get_Definition_At(i - 1)->Get_ID() < d->Get_ID());
    ids.push_back(d->Get_ID());
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Linked_Definition_Factory();
  fuzz::Linked_Object_Factory();
  DefinitionMgrClass::Free_Definitions();

  MemoryFile file(Bytes(data, data + size));
  ChunkReaderClass reader(&file);
  TheDefinitionMgr.Load(reader);
  FUZZ_CHECK(SaveLoadSystemClass::Get_Remap_Request_Count() == 0);
  const std::vector<uint32_t> ids = Table_Ids();
  for (uint32_t id : ids) {
    DefinitionClass* d = DefinitionMgrClass::Find_Definition(id, true);
    if (auto* linked = dynamic_cast<fuzz::LinkedDefinition*>(DefinitionMgrClass::Find_Definition(id, false))) {
      // A remapped pointer names a loaded object or nothing; the objects that are no definitions
      // were deleted, so only definitions remain to be named.
      FUZZ_CHECK(linked->Target == nullptr || dynamic_cast<DefinitionClass*>(linked->Target) != nullptr);
    }
    (void)d;
  }

  MemoryFile saved;
  ChunkWriterClass writer(&saved);
  const bool wrote = TheDefinitionMgr.Save(writer);
  DefinitionMgrClass::Free_Definitions();
  if (wrote) {
    saved.Pos = 0;
    ChunkReaderClass again(&saved);
    FUZZ_CHECK(TheDefinitionMgr.Load(again));
    FUZZ_CHECK(Table_Ids() == ids);
  }
  DefinitionMgrClass::Free_Definitions();
  SaveLoadSystemClass::Reset();
  return 0;
}
