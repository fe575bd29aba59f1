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
//
// The compression function has several implementations giving the same digests; the first use
// picks the fastest the processor has. SHA1_SHA_EXTENSIONS runs the rounds and the message schedule
// on the processor's SHA instructions (with SSE4.1); SHA1_VECTOR_SCHEDULE computes the schedule
// four words at a time in vector registers beside rounds in general registers (AVX2, BMI2);
// SHA1_PORTABLE runs on every processor.

#include <cstddef>
#include <cstdint>

enum class SHA1Path { SHA1_PORTABLE, SHA1_VECTOR_SCHEDULE, SHA1_SHA_EXTENSIONS };

// Whether this processor (and the build) can run the path.
bool SHA1_Path_Supported(SHA1Path path);

// The path the digests use now.
SHA1Path SHA1_Active_Path();

// For tests and benchmarks: makes every digest use the path. False, and nothing changes, when the
// processor cannot run it.
bool SHA1_Use_Path(SHA1Path path);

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
  // Compresses one block into H.
  void Transform(const uint8_t block[BLOCK_SIZE]);

  bool Finished;
  uint8_t Digest[DIGEST_SIZE];  // the last result, in the byte order it is copied out
  uint32_t H[5];
  uint64_t Length;     // bytes hashed in full blocks
  uint32_t BlockFill;  // bytes waiting in Block
  uint8_t Block[BLOCK_SIZE];
};
