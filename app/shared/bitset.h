#pragma once
// BitSet: a fixed number of bits packed into bytes, bit i in byte i / 8 at bit position i % 8 counted
// from the least significant bit. Built empty for a number of bits, or from bytes received in a
// message. Its users move the byte block through byte buffers themselves.

#include <cstdint>
#include <vector>

class BitSet {
 public:
  // size bits, all zero. A size below 1 is reported and gives an empty set.
  explicit BitSet(int32_t size);
  // A copy of byte_count received bytes (byte_count * 8 bits). A count below 1 is reported and taken
  // as 1; a null source is reported and gives zeroed bytes.
  BitSet(const uint8_t* buffer, int32_t buff_size);

  // A bit outside 0 .. NumBits - 1 is reported; Is_Set answers false and Set does nothing.
  bool Is_Set(int32_t pos) const;
  void Set(int32_t pos);

  int32_t Get_Num_Bits() const { return NumBits; }
  int32_t Get_Byte_Count() const { return static_cast<int32_t>(Buffer.size()); }
  const uint8_t* Get_Buffer() const { return Buffer.empty() ? nullptr : Buffer.data(); }
  uint8_t* Get_Buffer() { return Buffer.empty() ? nullptr : Buffer.data(); }

 private:
  bool Check(int32_t pos) const;

  std::vector<uint8_t> Buffer;
  int32_t NumBits = 0;
};
