#include "Qflib/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/kernel/byte_order.h"

namespace {

constexpr uint32_t INITIAL_H[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

}  // namespace

SHA1Class::SHA1Class() { Restart(); }

void SHA1Class::Restart() {
  Finished = false;
  std::memset(Digest, 0, sizeof(Digest));
  std::memcpy(H, INITIAL_H, sizeof(H));
  Length = 0;
  BlockFill = 0;
  std::memset(Block, 0, sizeof(Block));
}

size_t SHA1Class::Fill_Block(const uint8_t* data, size_t count) {
  const size_t take = std::min<size_t>(count, BLOCK_SIZE - BlockFill);
  std::memcpy(Block + BlockFill, data, take);
  BlockFill += static_cast<uint32_t>(take);
  return take;
}

void SHA1Class::Update(const void* data, size_t count) {
  if (Finished) Restart();
  if (data == nullptr || count == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (BlockFill > 0) {
    const size_t take = Fill_Block(in, count);
    in += take;
    count -= take;
    if (BlockFill < BLOCK_SIZE) return;
    Transform(Block);
    Length += BLOCK_SIZE;
    BlockFill = 0;
  }
  while (count >= BLOCK_SIZE) {
    Transform(in);
    Length += BLOCK_SIZE;
    in += BLOCK_SIZE;
    count -= BLOCK_SIZE;
  }
  if (count > 0) Fill_Block(in, count);
}

int SHA1Class::Final(uint8_t digest[DIGEST_SIZE]) {
  if (!Finished) {
    const uint64_t bits = (Length + BlockFill) * 8u;
    Block[BlockFill++] = 0x80;
    if (BlockFill > BLOCK_SIZE - 8) {
      std::memset(Block + BlockFill, 0, BLOCK_SIZE - BlockFill);
      Transform(Block);
      BlockFill = 0;
    }
    std::memset(Block + BlockFill, 0, BLOCK_SIZE - 8 - BlockFill);
    bytes::Put_BE32(Block + 56, static_cast<uint32_t>(bits >> 32));
    bytes::Put_BE32(Block + 60, static_cast<uint32_t>(bits));
    Transform(Block);
    for (int i = 0; i < 5; ++i) bytes::Put_BE32(Digest + 4 * i, H[i]);
    // Nothing of the message stays behind in the object but its digest.
    std::memset(Block, 0, sizeof(Block));
    std::memcpy(H, INITIAL_H, sizeof(H));
    Length = 0;
    BlockFill = 0;
    Finished = true;
  }
  if (digest != nullptr) std::memcpy(digest, Digest, DIGEST_SIZE);
  return DIGEST_SIZE;
}

void SHA1Class::Transform(const uint8_t block[BLOCK_SIZE]) {
  // The message schedule in a ring of 16 words: word t (t >= 16) replaces word t - 16.
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = bytes::Get_BE32(block + 4 * t);
  auto word = [&w](int t) {
    if (t < 16) return w[t];
    const uint32_t next = std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = next;
    return next;
  };
  uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
  auto round = [&](uint32_t f, uint32_t k, uint32_t x) {
    const uint32_t temp = std::rotl(a, 5) + f + e + x + k;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
  };
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) round((b & c) | (~b & d), 0x5A827999u, word(t));
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ED9EBA1u, word(t));
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, word(t));
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xCA62C1D6u, word(t));
  H[0] += a;
  H[1] += b;
  H[2] += c;
  H[3] += d;
  H[4] += e;
}
