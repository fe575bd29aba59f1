#pragma once
// Updates of replicated trees. An update is a selector byte (0: indexed form, else tree form) and a
// body:
//  - indexed: N (int32), N times {serial index, the node's full value}, M (int32), M serial indexes
//    to invalidate;
//  - tree: the root's encoding; a container's encoding starts with a header byte (bit 0 whole, bit 1
//    values, bit 2 visits). Whole: invalidated (values 0) or followed by the full value (values 1).
//    Otherwise the header is the first byte of a bit set of 3 + n (values) + n (visits) bits, followed
//    by the encodings of the children marked in it: a container recursively, a leaf with its V bit
//    by its value, a leaf with only its W bit by nothing (it is invalidated).
// Numbers are little-endian. A short or malformed update ends decoding with false; what was applied
// before stays applied and changed.

#include <cstdint>

#include "app/shared/auxdata/delta.h"
#include "app/shared/linear_buffer.h"

class AuxDataIndexedDecoder {
 public:
  bool Decode(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref) const;
};

// Walks the tree's shape as a node visitor. Decode runs the walk on a fresh copy of the decoder, so
// the shared decoder keeps nothing between calls.
class AuxDataTreeDecoder : public DeltaVisitorClass {
 public:
  bool Decode(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref) const;
  // The header of the container at the buffer's position; the byte is left unread unless whole is
  // set. False when no byte remains.
  static bool Read_Header(LinearBuffer& buffer, bool* whole, bool* values, bool* visits);

  bool Visit_Item(DeltaClass* leaf) override;
  bool Visit_Container(DeltaContainerClass* container) override;

 private:
  LinearBuffer* Buffer = nullptr;
  const int64_t* TimeRef = nullptr;
  bool Error = false;
  bool ChangedBit = false;
};

// Reads the selector and runs the chosen decoder; true when the whole update was read.
bool Apply_Aux_Data(DeltaContainerClass* root, LinearBuffer& buffer, const int64_t* time_ref);
