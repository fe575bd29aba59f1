#pragma once
// The hierarchy trees the shatter system cuts meshes with: a tree of a name is looked up in the asset
// manager, posed in its bind pose under the identity and handed over as a posed view. The mesh library
// cannot reach the trees itself (trees sit above it), so this module plugs them in.

#include <memory>

class ShatterTreeViewClass;

// The posed view of the tree of that name, or null without an asset manager or such a tree.
std::unique_ptr<ShatterTreeViewClass> Find_Shatter_Tree(const char* name);

// Makes Find_Shatter_Tree the shatter system's tree source; Remove takes it out again (only when it
// is still the source).
void Install_Shatter_Tree_Source();
void Remove_Shatter_Tree_Source();
