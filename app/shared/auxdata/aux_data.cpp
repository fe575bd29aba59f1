/*
 * Applies one encoded update to an attached tree. After the selector byte, the indexed decoder
 * finds nodes by number through the root's lookup, while the tree decoder visits the nodes
 * themselves and learns at each container which children to enter. Both end in Read_All or
 * Invalidate on a node, which passes the news up its parents. The buffer's position is shared by
 * the whole walk, so one wrong read length would misplace everything after it.
 */
#include "app/shared/auxdata/aux_data.h"

#include "app/shared/auxdata/delta_values.h"
#include "app/shared/bitset.h"
#include "base/report/debug_report.h"

namespace {

bool Read_Int32(LinearBuffer& buffer, int32_t* value) {
  uint8_t bytes[4];
  if (buffer.Read(bytes, 4) != 4) return false;
  *value = static_cast<int32_t>(Delta_Get_U32(bytes));
  return true;
}

}  // namespace

bool AuxDataIndexedDecoder::Decode(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref) const {
  if (root == nullptr) return false;
  DeltaLookupClass* lookup = root->Get_Lookup();
  if (lookup == nullptr) return false;
  int32_t count = 0;
  if (!Read_Int32(buffer, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = 0;
    if (!Read_Int32(buffer, &index)) return false;
    DeltaClass* node = lookup->Get(index);
    if (node == nullptr) return false;  // an index outside the tree ends the update
    // The number of a container brings the values of its whole subtree, so this call may consume
    // many nodes' values.
    if (!node->Read_All(buffer, time_ref)) return false;
  }
  int32_t invalid = 0;
  if (!Read_Int32(buffer, &invalid)) return false;
  for (int32_t i = 0; i < invalid; ++i) {
    int32_t index = 0;
    if (!Read_Int32(buffer, &index)) return false;
    DeltaClass* node = lookup->Get(index);
    if (node == nullptr) return false;
    // Invalidations follow the values, so a node listed in both parts ends with State 0.
    node->Invalidate();
  }
  return true;
}

bool AuxDataTreeDecoder::Read_Header(LinearBuffer& buffer, bool* whole, bool* values, bool* visits) {
  const int position = buffer.Get_Position();
  uint8_t byte = 0;
  if (buffer.Read(&byte, 1) != 1) return false;
  BitSet header(&byte, 1);
  *whole = header.Is_Set(0);
  *values = header.Is_Set(1);
  *visits = header.Is_Set(2);
  if (!*whole) buffer.Seek(position);
  return true;
}

bool AuxDataTreeDecoder::Decode(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref) const {
  if (root == nullptr) return false;
  AuxDataTreeDecoder walk;
  walk.Buffer = &buffer;
  walk.TimeRef = time_ref;
  root->Accept(walk);
  return !walk.Error;
}

bool AuxDataTreeDecoder::Visit_Item(DeltaClass* leaf) {
  if (ChangedBit) {
    if (!leaf->Read_All(*Buffer, TimeRef)) Error = true;
  } else {
    leaf->Invalidate();
  }
  return !Error;
}

bool AuxDataTreeDecoder::Visit_Container(DeltaContainerClass* container) {
  bool whole = false, values = false, visits = false;
  if (!Read_Header(*Buffer, &whole, &values, &visits)) {
    Error = true;
    return false;
  }
  if (whole) {
    if (values) {
      if (!container->Read_All(*Buffer, TimeRef)) Error = true;
    } else {
      container->Invalidate();
    }
    return !Error;
  }
  const int n = container->Get_Child_Count();
  // With n = 4 and both parts present the set has 11 bits: child 2 has its V bit at 3 + 2 = 5 and
  // its W bit at 3 + 2 + 4 = 9. Without values the W bits move down, and child 2 has its W bit at
  // 5.
  BitSet set(3 + (values ? n : 0) + (visits ? n : 0));
  if (set.Get_Buffer() == nullptr || Buffer->Read(set.Get_Buffer(), set.Get_Byte_Count()) != set.Get_Byte_Count()) {
    G_Assert_Failed("bit set cut short", TESS_SOURCE_NAME, __LINE__);
    Error = true;
    return false;
  }
  for (int i = 0; i < n && !Error; ++i) {
    const bool v = values && set.Is_Set(3 + i);
    const bool w = visits && set.Is_Set(3 + i + (values ? n : 0));
    if (!v && !w) continue;
    // Visit_Item takes this flag for the leaf being entered. It is set anew for each child because
    // a nested container overwrites it in its own loop.
    ChangedBit = v;
    container->Get_Child(i)->Accept(*this);
  }
  return !Error;
}

bool Apply_Aux_Data(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref) {
  static const AuxDataIndexedDecoder indexed;
  static const AuxDataTreeDecoder tree;
  uint8_t selector = 0;
  if (buffer.Read(&selector, 1) != 1) return false;
  return selector == 0 ? indexed.Decode(root, buffer, time_ref) : tree.Decode(root, buffer, time_ref);
}
