#pragma once
// The sending side of replicated-tree updates, for tests, fuzz seeds and the loopback peer: builds the
// bytes of an update in either form from the values that the sender's own tree holds.
//
//   AuxUpdateWriter w;
//   w.Send(leaf);             // the node's full value (a container: its whole subtree)
//   w.Drop(other);            // the node is to be invalidated
//   auto bytes = w.Indexed();  // selector 0, or w.Tree(root) for the tree form
//
// The nodes must belong to an attached tree of the receiver's shape. Indexed_Raw writes serial
// indexes as given, valid or not.

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "app/shared/auxdata/delta.h"
#include "app/shared/bitset.h"
#include "app/shared/linear_buffer.h"

class AuxUpdateWriter {
 public:
  using Bytes = std::vector<uint8_t>;

  void Send(DeltaClass* node) { Sent.push_back(node); }
  void Drop(DeltaClass* node) { Dropped.push_back(node); }

  // Selector 0, the sent nodes in the order given with their values, then the dropped indexes.
  Bytes Indexed() const {
    LinearBuffer b(0, 256);
    Put_U8(b, 0);
    Put_I32(b, static_cast<int32_t>(Sent.size()));
    for (DeltaClass* node : Sent) {
      Put_I32(b, node->Get_Serial_Index());
      node->Write_All(b);
    }
    Put_I32(b, static_cast<int32_t>(Dropped.size()));
    for (DeltaClass* node : Dropped) Put_I32(b, node->Get_Serial_Index());
    return Take(b);
  }

  // The tree form over root: a sent or dropped container travels whole (header 0x03 or 0x01); other
  // containers with marked nodes below them get a bit set with the V bits of sent leaves and the W bits
  // of dropped leaves and of the containers to descend into. A marked root travels whole.
  Bytes Tree(DeltaContainerClass* root) const {
    LinearBuffer b(0, 256);
    Put_U8(b, 1);
    Encode(b, root);
    return Take(b);
  }

  // Selector 0 with the given serial indexes and raw value bytes (for malformed updates).
  static Bytes Indexed_Raw(const std::vector<std::pair<int32_t, Bytes>>& sent, const std::vector<int32_t>& dropped) {
    LinearBuffer b(0, 256);
    Put_U8(b, 0);
    Put_I32(b, static_cast<int32_t>(sent.size()));
    for (const auto& [index, value] : sent) {
      Put_I32(b, index);
      if (!value.empty()) b.Write(value.data(), static_cast<int>(value.size()));
    }
    Put_I32(b, static_cast<int32_t>(dropped.size()));
    for (int32_t index : dropped) Put_I32(b, index);
    return Take(b);
  }

 private:
  bool Is_Sent(const DeltaClass* n) const { return Contains(Sent, n); }
  bool Is_Dropped(const DeltaClass* n) const { return Contains(Dropped, n); }
  static bool Contains(const std::vector<DeltaClass*>& list, const DeltaClass* n) {
    for (const DeltaClass* x : list)
      if (x == n) return true;
    return false;
  }
  // True when the node or a node below it is marked.
  bool Marked_Below(DeltaClass* node) const {
    if (Is_Sent(node) || Is_Dropped(node)) return true;
    DeltaContainerClass* c = node->As_Container();
    if (!c) return false;
    for (int i = 0; i < c->Get_Child_Count(); ++i)
      if (Marked_Below(c->Get_Child(i))) return true;
    return false;
  }

  void Encode(LinearBuffer& b, DeltaContainerClass* c) const {
    if (Is_Sent(c)) {
      Put_U8(b, 0x03);
      c->Write_All(b);
      return;
    }
    if (Is_Dropped(c)) {
      Put_U8(b, 0x01);
      return;
    }
    const int n = c->Get_Child_Count();
    std::vector<bool> v(n, false), w(n, false);
    bool any_v = false, any_w = false;
    for (int i = 0; i < n; ++i) {
      DeltaClass* child = c->Get_Child(i);
      if (child->As_Container()) {
        w[i] = Marked_Below(child);
      } else if (Is_Sent(child)) {
        v[i] = true;
      } else if (Is_Dropped(child)) {
        w[i] = true;
      }
      any_v = any_v || v[i];
      any_w = any_w || w[i];
    }
    BitSet set(3 + (any_v ? n : 0) + (any_w ? n : 0));
    if (any_v) set.Set(1);
    if (any_w) set.Set(2);
    for (int i = 0; i < n; ++i) {
      if (any_v && v[i]) set.Set(3 + i);
      if (any_w && w[i]) set.Set(3 + i + (any_v ? n : 0));
    }
    b.Write(set.Get_Buffer(), set.Get_Byte_Count());
    for (int i = 0; i < n; ++i) {
      if (!v[i] && !w[i]) continue;
      DeltaClass* child = c->Get_Child(i);
      if (DeltaContainerClass* cc = child->As_Container()) {
        Encode(b, cc);
      } else if (v[i]) {
        child->Write_All(b);
      }
    }
  }

  static void Put_U8(LinearBuffer& b, uint8_t v) { b.Write(&v, 1); }
  static void Put_I32(LinearBuffer& b, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 24)};
    b.Write(bytes, 4);
  }
  static Bytes Take(const LinearBuffer& b) {
    return b.Get_Size() > 0 ? Bytes(b.Get_Buffer(), b.Get_Buffer() + b.Get_Size()) : Bytes{};
  }

  std::vector<DeltaClass*> Sent;
  std::vector<DeltaClass*> Dropped;
};
