#pragma once
// The shared body of the animation readers' fuzz entries: the input is read as a Q3D file whose
// hierarchy trees (0x100) and animation chunks of the wanted ids go into a fresh asset manager. Every
// animation that loads is then evaluated at telling frames for every pivot (and some outside the
// tree), and poses a copy of its tree alone, blended with itself and in a combo. Nothing may crash,
// hang or read outside the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/math/qfmath.h"
#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/htree.h"
#include "tests/support/chunk_buffer.h"

namespace animfuzz {

inline void Evaluate(HAnimClass& anim, QF3DAssetManager& assets) {
  const float n = float(anim.Get_Frame_Count());
  const float frames[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f, 2.0f, n - 1.0f, n - 0.5f, n, 1e9f, -1e9f, std::nanf("")};
  const int pivots = anim.Get_Pivot_Count();
  Vector3 t;
  Quaternion q;
  Matrix3x4 m;
  for (float f : frames) {
    for (int p = -1; p <= pivots && p < 64; ++p) {
      anim.Get_Translation(t, p, f);
      anim.Get_Orientation(q, p, f);
      anim.Get_Transform(m, p, f);
      anim.Get_Visibility(p, f);
      anim.Has_Pivot_Motion(p);
    }
  }
  anim.Get_Duration();
  const HTreeClass* master = assets.Get_HTree(anim.Get_Tree_Name());
  if (!master) return;
  HTreeClass tree(*master);
  HAnimComboClass combo(2);
  combo.Set_Motion(0, &anim);
  combo.Set_Motion(1, &anim);
  combo.Set_Frame(1, 2.5f);
  combo.Normalize_Weights();
  for (float f : frames) {
    tree.Update_Pivots_Animated(Matrix3x4(), anim, f);
    tree.Update_Pivots_Blended(Matrix3x4(), anim, f, anim, 1.0f, 0.5f);
    combo.Set_Frame(0, f);
    tree.Update_Pivots_Combo(Matrix3x4(), combo);
    tree.Evaluate_Pivot(&anim, tree.Num_Pivots() - 1, f, Matrix3x4(), m);
  }
}

inline int Run(const uint8_t* data, size_t size, std::initializer_list<uint32_t> kinds) {
  static const bool ready = (QFMath::Init(), true);
  (void)ready;
  HTreeClass::Install_Asset_Hooks();
  HAnimClass::Install_Asset_Hooks();
  QF3DAssetManager assets;
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == HTreeClass::CHUNK_HIERARCHY) {
      assets.Tree_Manager().Load_Tree(reader);
    } else {
      for (uint32_t kind : kinds)
        if (id == kind) assets.Anim_Manager().Load_Anim(reader);
    }
    reader.Close_Chunk();
  }
  for (int i = 0; i < assets.Anim_Manager().Count(); ++i) Evaluate(*assets.Anim_Manager().Peek_By_Index(i), assets);
  return 0;
}

}  // namespace animfuzz
