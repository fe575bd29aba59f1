// Hierarchy trees in the asset manager's tree store: the loader of chunk 0x0100, deletion, names.

#include "engine/core/assetsub.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/models/htree.h"

namespace {

HTreeClass* Load_Tree(ChunkReaderClass& reader) {
  HTreeClass* tree = new HTreeClass;
  if (tree->Load(reader) != HTreeClass::LOAD_OK) {
    delete tree;
    return nullptr;
  }
  return tree;
}

void Delete_Tree(HTreeClass* tree) { delete tree; }

const char* Tree_Name(const HTreeClass* tree) { return tree ? tree->Get_Name() : nullptr; }

}  // namespace

void HTreeClass::Install_Asset_Hooks() {
  AssetHooks.Load_Tree = &Load_Tree;
  AssetHooks.Delete_Tree = &Delete_Tree;
  AssetHooks.Tree_Name = &Tree_Name;
}

void HTreeClass::Remove_Asset_Hooks() {
  AssetHooks.Load_Tree = nullptr;
  AssetHooks.Delete_Tree = nullptr;
  AssetHooks.Tree_Name = nullptr;
}
