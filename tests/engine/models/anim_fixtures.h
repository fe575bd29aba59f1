/*
 * Builds animation files byte by byte in memory, loads them through a fresh asset manager and
 * supplies reference poses to check the result against. The header and channel builders return
 * plain payloads, the Write_ functions nest these in chunks, and AnimAssets::Load puts them behind
 * the tree in one file that the manager reads. The builders do not check that counts, ranges and
 * data agree, so a test can also write malformed input. Write_Skel and Bind describe the same tree
 * and have to be changed together.
 */
#pragma once
// Animation chunks (0x200 raw, 0x280 compressed, 0x2c0 morph) written with the chunk writer, a small
// tree to pose, the asset manager they load into, and an independent pose computation in doubles to
// compare bone transforms with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/qfmath.h"
#include "engine/models/hanim.h"
#include "engine/models/htree.h"
#include "htree_fixtures.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"

namespace animtest {

// Low byte first whatever the host's byte order; bits above 16 are dropped. 0x1234 becomes 34 12.
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bit pattern, so the float reaches the file exactly, special values included.
inline void PutF(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, u);
}
// A fixed field of 16 bytes, padded with zeros. A name of 16 or more characters is cut and fills
// the field without a terminating zero.
inline void PutName(Bytes& b, const char* name) {
  char field[16] = {};
  std::memcpy(field, name, std::min<size_t>(std::strlen(name), 16));
  b.insert(b.end(), field, field + 16);
}
inline void Chunk(ChunkWriterClass& w, uint32_t id, const Bytes& payload) {
  w.Begin_Chunk(id);
  if (!payload.empty()) w.Write(payload.data(), uint32_t(payload.size()));
  w.End_Chunk();
}

// ---- raw 0x200 ----
inline Bytes Raw_Header(uint32_t version, const char* anim, const char* tree, uint32_t frames, uint32_t rate) {
  Bytes b;
  Put32(b, version);
  PutName(b, anim);
  PutName(b, tree);
  Put32(b, frames);
  Put32(b, rate);
  return b;
}
// A 0x202 payload; values frame after frame.
inline Bytes Raw_Channel(uint16_t first, uint16_t last, uint16_t vector_len, uint16_t type, uint16_t pivot,
                         const std::vector<float>& values) {
  // The final zero brings the header to 12 bytes, so the floats start on a word boundary.
  Bytes b;
  Put16(b, first);
  Put16(b, last);
  Put16(b, vector_len);
  Put16(b, type);
  Put16(b, pivot);
  Put16(b, 0);
  for (float v : values) PutF(b, v);
  return b;
}
inline Bytes Raw_Bits(uint16_t first, uint16_t last, uint16_t type, uint16_t pivot, uint8_t def,
                      const std::vector<uint8_t>& bits) {
  // The header is 9 bytes long and the bits follow at once, without padding.
  Bytes b;
  Put16(b, first);
  Put16(b, last);
  Put16(b, type);
  Put16(b, pivot);
  b.push_back(def);
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}
struct RawChannel {
  uint32_t id;  // 0x202 or 0x203
  Bytes payload;
};
// An animation chunk of the id: its header chunk (id + 1), then the channel chunks.
inline void Write_Anim(ChunkWriterClass& w, uint32_t id, const Bytes& header, const std::vector<RawChannel>& channels) {
  // The header's id is derived: 0x200 gives 0x201 and 0x280 gives 0x281. Channels keep the order
  // given.
  w.Begin_Chunk(id);
  Chunk(w, id + 1, header);
  for (const RawChannel& c : channels) Chunk(w, c.id, c.payload);
  w.End_Chunk();
}
inline void Write_Raw(ChunkWriterClass& w, const Bytes& header, const std::vector<RawChannel>& channels) {
  Write_Anim(w, 0x200, header, channels);
}

// ---- compressed 0x280 ----
inline Bytes Compressed_Header(const char* anim, const char* tree, uint32_t frames, uint16_t rate, uint16_t flavor) {
  // Rate and flavor take 16 bits each, together the space of the raw header's 32-bit rate, so both
  // headers are 44 bytes long.
  Bytes b;
  Put32(b, 0x40000);
  PutName(b, anim);
  PutName(b, tree);
  Put32(b, frames);
  Put16(b, rate);
  Put16(b, flavor);
  return b;
}
struct Key {
  uint32_t frame;
  std::vector<float> values;
  bool step = false;
};
inline Bytes Timecoded_Channel(uint16_t pivot, uint8_t type, uint8_t vector_len, const std::vector<Key>& keys,
                               int claimed_keys = -1) {
  Bytes b;
  // A claimed_keys of zero or more replaces the true count, which lets a test announce more or
  // fewer keys than follow.
  Put32(b, claimed_keys < 0 ? uint32_t(keys.size()) : uint32_t(claimed_keys));
  Put16(b, pivot);
  b.push_back(vector_len);
  b.push_back(type);
  for (const Key& k : keys) {
    // The step flag shares the word with the frame: frame 5 with step is written as 0x80000005.
    Put32(b, k.frame | (k.step ? 0x80000000u : 0u));
    for (float v : k.values) PutF(b, v);
  }
  return b;
}
// Here the top bit of each word is the key's on/off value, not a step flag, and the type byte
// comes before the last header byte instead of being it.
inline Bytes Bit_Keys(uint16_t pivot, uint8_t type, const std::vector<std::pair<uint32_t, bool>>& keys,
                      int claimed_keys = -1) {
  Bytes b;
  Put32(b, claimed_keys < 0 ? uint32_t(keys.size()) : uint32_t(claimed_keys));
  Put16(b, pivot);
  b.push_back(type);
  b.push_back(1);
  for (const auto& [frame, on] : keys) Put32(b, frame | (on ? 0x80000000u : 0u));
  return b;
}
// Delta records per block and component: {filter, 16 nibbles of frames 16b+1 .. 16b+16}.
struct DeltaBlock {
  uint8_t filter;
  std::vector<int> deltas;  // up to 16, each -8..7
};
// After a 12-byte header and the start values come records of 9 bytes, block by block and within a
// block component by component. One component with one block gives 12 + 4 + 9 = 25 bytes, padded
// to 28.
inline Bytes Delta_Channel(uint16_t pivot, uint8_t type, uint8_t vector_len, uint32_t frames, float scale,
                           const std::vector<float>& start, const std::vector<std::vector<DeltaBlock>>& blocks) {
  Bytes b;
  Put32(b, frames);
  Put16(b, pivot);
  b.push_back(vector_len);
  b.push_back(type);
  PutF(b, scale);
  for (float v : start) PutF(b, v);
  for (const auto& per_component : blocks) {  // blocks[b][k]
    for (const DeltaBlock& rec : per_component) {
      b.push_back(rec.filter);
      uint8_t nib[8] = {};
      for (size_t i = 0; i < rec.deltas.size() && i < 16; ++i) {
        // Keeps the low four bits in two's complement; even indices go to the low half of a byte.
        // Deltas 1, -2 become 0x1 and 0xE, stored as 0xE1. Deltas not given stay zero.
        const uint8_t n = uint8_t(rec.deltas[i] & 0xF);
        nib[i / 2] |= (i & 1) ? uint8_t(n << 4) : n;
      }
      b.insert(b.end(), nib, nib + 8);
    }
  }
  while (b.size() % 4) b.push_back(0);  // the data is read as whole words
  return b;
}
inline void Write_Compressed(ChunkWriterClass& w, const Bytes& header, const std::vector<RawChannel>& channels) {
  Write_Anim(w, 0x280, header, channels);
}

// ---- morph 0x2c0 ----
inline Bytes Morph_Header(const char* anim, const char* tree, uint32_t frames, float rate, uint32_t channels) {
  Bytes b;
  Put32(b, 0x40000);
  PutName(b, anim);
  PutName(b, tree);
  Put32(b, frames);
  PutF(b, rate);
  Put32(b, channels);
  return b;
}
struct MorphChannel {
  std::string pose;
  std::vector<std::pair<uint32_t, uint32_t>> keys;
};
inline void Write_Morph(ChunkWriterClass& w, const Bytes& header, const std::vector<MorphChannel>& channels,
                        const std::vector<uint32_t>& pivot_channels) {
  w.Begin_Chunk(0x2c0);
  Chunk(w, 0x2c1, header);
  for (const MorphChannel& c : channels) {
    w.Begin_Chunk(0x2c2);
    Bytes name(c.pose.begin(), c.pose.end());
    // Pose names have variable length and end in a zero, unlike the 16-byte name fields of the
    // header.
    name.push_back(0);
    Chunk(w, 0x2c3, name);
    Bytes keys;
    for (const auto& [f, p] : c.keys) {
      Put32(keys, f);
      Put32(keys, p);
    }
    Chunk(w, 0x2c4, keys);
    w.End_Chunk();
  }
  // An empty table leaves the chunk out altogether instead of writing one of size zero.
  if (!pivot_channels.empty()) {
    Bytes table;
    for (uint32_t c : pivot_channels) Put32(table, c);
    Chunk(w, 0x2c5, table);
  }
  w.End_Chunk();
}

// ---- the tree every test poses: "Skel", 4 pivots (version 0x30000) ----
// RootTransform-like root "Root"; "Arm" on the root at (1, 0, 0); "Hand" on Arm at (0, 2, 0) turned
// 90 degrees about z; "Tip" on Hand at (0, 0, 3).
constexpr float S = 0.70710678f;
// Parents are given by index and stand before their children; the root's is 0xFFFFFFFF. In the
// bind pose Arm is at (1, 0, 0), Hand at (1, 2, 0) and Tip at (1, 2, 3), since Hand's turn about z
// leaves Tip's offset along z alone.
inline void Write_Skel(ChunkWriterClass& w, const char* name = "Skel") {
  treetest::Write_Tree(w, 0x30000, name,
                       {{"Root", 0xFFFFFFFFu}, {"Arm", 0, {1, 0, 0}}, {"Hand", 1, {0, 2, 0}, {0, 0, S, S}},
                        {"Tip", 2, {0, 0, 3}}});
}

// Trees and animations in a fresh asset manager.
class AnimAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    QFMath::Init();
    // Clears hooks left by an earlier test before installing the two sets needed here.
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
    HTreeClass::Install_Asset_Hooks();
    HAnimClass::Install_Asset_Hooks();
    Assets = std::make_unique<QF3DAssetManager>();
  }
  void TearDown() override {
    // The manager goes first, while the hooks it worked with are still installed.
    Assets.reset();
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  // Loads the chunks the body writes (after the tree "Skel").
  void Load(const std::function<void(ChunkWriterClass&)>& body, bool with_tree = true) {
    MemoryFile file;
    ChunkWriterClass w(&file);
    if (with_tree) Write_Skel(w);
    body(w);
    treetest::OpenableFile in(file.Data);
    Assets->Load_3D_Assets(in);
  }
  // The pointer returned is borrowed: it stays good while the manager keeps the animation, and
  // must not be released. Null when the name is not found.
  HAnimClass* Anim(const char* name) {
    HAnimClass* anim = Assets->Get_HAnim(name);
    if (anim) anim->Release_Ref();  // the store keeps its own reference
    return anim;
  }
  // A copy can be posed without changing the stored tree. "Skel" must have been loaded before, as
  // the result of the lookup is dereferenced.
  HTreeClass Skel_Copy() { return HTreeClass(*Assets->Get_HTree("Skel")); }

  std::unique_ptr<QF3DAssetManager> Assets;
};

// ---- the independent pose computation ----
struct M {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  static M T(double x, double y, double z) {
    M r;
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
  }
  // The rotation of a unit quaternion (x, y, z, w).
  static M Q(double x, double y, double z, double w) {
    M r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
  }
  // A quaternion takes half the angle, hence 360 and not 180: 90 degrees gives pi/4, whose sine
  // and cosine are both 0.7071, the S of Write_Skel.
  static M Rz(double degrees) {
    const double a = degrees * M_PI / 360.0;
    return Q(0, 0, std::sin(a), std::cos(a));
  }
  M operator*(const M& b) const {
    M r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        // The fourth row is implied as 0 0 0 1, so this matrix's translation enters column 3
        // alone. The product applies b first, then this one.
        double s = j == 3 ? m[i][3] : 0.0;
        for (int k = 0; k < 3; ++k) s += m[i][k] * b.m[k][j];
        r.m[i][j] = s;
      }
    return r;
  }
};

// The bind offsets of "Skel".
inline M Bind(int pivot) {
  // Offsets are relative to the parent, so a pose is the product down the chain: Bind(1) * Bind(2)
  // * Bind(3) puts Tip at (1, 2, 3). The root, like an unknown index, gets the identity.
  switch (pivot) {
    case 1:
      return M::T(1, 0, 0);
    case 2:
      return M::T(0, 2, 0) * M::Rz(90);
    case 3:
      return M::T(0, 0, 3);
    default:
      return M();
  }
}

inline void Expect_Near(const Matrix3x4& got, const M& want, double tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got[i][j], want.m[i][j], tolerance) << what << " element " << i << "," << j;
}

}  // namespace animtest
