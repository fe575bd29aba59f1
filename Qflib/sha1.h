#pragma once
// SHA1Class: the SHA-1 message digest (FIPS 180-1), fed in pieces of any size.
//
//   Update  absorbs bytes: fills the pending block, compresses every full 64-byte block and keeps
//           the rest for the next call.
//   Final   pads the message (0x80, zeros, the length in bits as a big-endian 64-bit value), runs
//           the last compression and copies the 20 digest bytes out; returns 20. Final again gives
//           the same digest; an Update after Final starts a new message.
//
// The length is counted in 64 bits, so messages of any size digest correctly.

#include <cstddef>
#include <cstdint>

class SHA1Class {
 public:
  static constexpr int DIGEST_SIZE = 20;
  static constexpr int BLOCK_SIZE = 64;

  SHA1Class();

  void Update(const void* data, size_t count);
  int Final(uint8_t digest[DIGEST_SIZE]);

  bool Is_Finished() const { return Finished; }

 private:
  void Restart();
  // Copies as much of the input as the pending block takes; returns the bytes taken.
  size_t Fill_Block(const uint8_t* data, size_t count);
  void Transform(const uint8_t block[BLOCK_SIZE]);

  bool Finished;
  uint8_t Digest[DIGEST_SIZE];  // the last result, in the byte order it is copied out
  uint32_t H[5];
  uint64_t Length;     // bytes hashed in full blocks
  uint32_t BlockFill;  // bytes waiting in Block
  uint8_t Block[BLOCK_SIZE];
};
