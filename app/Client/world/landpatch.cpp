// The land's patches, their level-of-detail index lists and the per-frame patch update.
#include "app/Client/world/landpatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Client/world/land.h"
#include "app/Client/world/land_decoration.h"
#include "app/Client/world/land_lod_lists.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/aabox.h"

namespace {

// Truncation towards zero that stays inside the int range for any float.
int Truncate(float v) {
  // NaN is the one value unequal to itself. std::clamp would let it through, and converting it to
  // int is undefined, so it becomes 0.
  if (!(v == v)) return 0;
  // Both limits fit in an int, so the cast is defined for infinities too; 2.9 becomes 2 and -0.5
  // becomes 0.
  return int(std::clamp(v, -2.0e9f, 2.0e9f));
}

// A static index buffer holding the list, or none for an empty list.
DX8IndexBufferClass* Make_Index_Buffer(const std::vector<uint16_t>& indices) {
  // The buffer takes its count in 16 bits, so a longer list would wrap. Callers must expect the
  // null.
  if (indices.empty() || indices.size() > 0xFFFF) return nullptr;
  auto* buffer = new DX8IndexBufferClass(uint16_t(indices.size()));
  IndexBufferClass::WriteLockClass lock(buffer);
  if (uint16_t* out = lock.Get_Index_Array()) std::memcpy(out, indices.data(), indices.size() * sizeof(uint16_t));
  return buffer;
}

}  // namespace

LandPatchClass::LandPatchClass(LandClass* land) : Land(land) {}

LandPatchClass::~LandPatchClass() {
  if (VertexBuffer != nullptr) VertexBuffer->Release_Ref();
}

std::vector<LandPatchVertex> LandPatchClass::Make_Vertices(int verts_per_side, int first_x, int first_y, int width,
                                                           float x_detail, float y_detail,
                                                           const std::function<float(int i, int j)>& raw_sample,
                                                           float& lowest, float& highest) {
  std::vector<LandPatchVertex> out;
  lowest = highest = 0.0f;
  if (verts_per_side <= 0 || width <= 0) return out;
  out.reserve(size_t(verts_per_side) * size_t(verts_per_side));
  const float w = float(width);
  bool first = true;
  for (int i = 0; i < verts_per_side; ++i)
    for (int c = 0; c < verts_per_side; ++c) {
      const float z = raw_sample(first_x + c, first_y + i);
      // The first sample sets both bounds. Comparing with the 0 above instead would report 0, not
      // 5, as the lowest of 5, 9 and 7.
      if (first || z < lowest) lowest = z;
      if (first || z > highest) highest = z;
      first = false;
      LandPatchVertex v;
      v.x = float(c);
      v.y = float(i);
      v.z = z;
      // Dividing by the width of the whole field gives a sample the same coordinates in whichever
      // patch holds it. With width 256, first_x 32 and c 16 this is 48 / 256 = 0.1875, and an
      // x_detail of 8 then makes tu1 1.5.
      v.tu0 = float(first_x + c) / w;
      v.tv0 = float(first_y + i) / w;
      v.tu1 = v.tu0 * x_detail;
      v.tv1 = v.tv0 * y_detail;
      out.push_back(v);
    }
  return out;
}

void LandPatchClass::Build(int verts_per_side, int first_x, int first_y, float x_detail, float y_detail) {
  VertsPerSide = verts_per_side;
  VertexCount = verts_per_side * verts_per_side;
  // A rebuild drops the old buffer first. The pointer is cleared because the returns below would
  // otherwise leave it for the destructor to release a second time.
  if (VertexBuffer != nullptr) {
    VertexBuffer->Release_Ref();
    VertexBuffer = nullptr;
  }
  const HeightMapClass* map = Land != nullptr ? Land->Peek_Height_Map() : nullptr;
  if (map == nullptr || verts_per_side <= 0) return;
  // 255 vertices a side give 65025 and fit; 256 give 65536, which the 16-bit cast below would turn
  // into 0.
  if (VertexCount > 0xFFFF) {
    DEBUG_WARN("Terrain", "a patch of %d vertices is more than a vertex buffer holds", int(VertexCount));
    return;
  }
  float lowest = 0.0f, highest = 0.0f;
  const std::vector<LandPatchVertex> vertices =
      Make_Vertices(verts_per_side, first_x, first_y, map->Width, x_detail, y_detail,
                    [map](int i, int j) { return float(map->Get_Sample(i, j)); }, lowest, highest);
  // The middle is in raw sample units, so samples from 40 to 100 give 70; Update_Patches
  // multiplies it by HeightScale before measuring distances.
  MidHeight = (lowest + highest) / 2.0f;
  VertexBuffer = new DX8VertexBufferClass(LAND_PATCH_FVF, uint16_t(VertexCount));
  VertexBufferClass::WriteLockClass lock(VertexBuffer);
  if (void* out = lock.Get_Vertex_Array()) std::memcpy(out, vertices.data(), vertices.size() * sizeof(LandPatchVertex));
}

void LandPatchClass::Draw_Seams() {
  // A patch at level 0 cannot border a finer one, so it has no cracks to close.
  if (Land == nullptr || LODLevel <= 0 || LODLevel >= LandClass::LOD_LEVELS || SeamBits == 0) return;
  // The seam list is used as four equal runs, one for each bit of SeamBits. With 96 indices q is
  // 24, and bit 2 draws 24 / 3 = 8 triangles from index 48.
  const int q = Land->SeamIndexCounts[size_t(LODLevel)] / 4;
  if (q <= 0) return;
  for (int k = 0; k < 4; ++k)
    if (SeamBits & (1 << k))
      DX8Wrapper::Draw_Triangles(unsigned(k * q), unsigned(q / 3), 0, unsigned(VertexCount & 0xFFFF));
}

void LandClass::Build_LOD_Index_Lists(int verts_per_side) {
  for (int level = LOD_LEVELS - 1; level >= 0; --level) {
    const size_t l = size_t(level);
    if (LODIndexBuffers[l] != nullptr) LODIndexBuffers[l]->Release_Ref();
    if (SeamIndexBuffers[l] != nullptr) SeamIndexBuffers[l]->Release_Ref();
    const std::vector<uint16_t> strip = land_lod::Build_Strip_Indices(verts_per_side, level);
    LODIndexBuffers[l] = Make_Index_Buffer(strip);
    // This count is in primitives, while SeamIndexCounts below is in indices. Update_Patches reads
    // a count above 0 here as a level that can be drawn.
    LODIndexCounts[l] = land_lod::Strip_Primitive_Count(verts_per_side, level);
    const std::vector<uint16_t> seam = land_lod::Build_Seam_Indices(verts_per_side, level);
    SeamIndexBuffers[l] = Make_Index_Buffer(seam);
    SeamIndexCounts[l] = int32_t(seam.size());
  }
}

void LandClass::Limit_Patch_LOD_Steps(int start_x, int start_y) {
  const int g = GridWidth;
  if (g <= 0 || Patches.size() != size_t(g) * size_t(g)) return;
  std::vector<int> levels(Patches.size());
  // A missing patch counts as level 0, so the vector keeps the i + g * j positions of the grid.
  for (size_t i = 0; i < Patches.size(); ++i) levels[i] = Patches[i] != nullptr ? Patches[i]->LODLevel : 0;
  land_lod::Limit_LOD_Steps(levels, g, start_x, start_y);
  for (size_t i = 0; i < Patches.size(); ++i)
    if (Patches[i] != nullptr) {
      Patches[i]->LODLevel = levels[i];
      Patches[i]->Visited = true;
    }
}

void LandClass::Update_Patches(CameraClass* camera, int detail_setting) {
  const HeightMapClass* map = HeightMap.get();
  const int g = GridWidth;
  if (camera == nullptr || map == nullptr || g <= 0 || Patches.size() != size_t(g) * size_t(g)) return;
  const float p = map->CellSizeX * float(PatchCells);
  if (!(p > 0.0f)) return;
  const Vector3 c = camera->Get_Position();
  const int gx = Truncate(c.x / p), gy = Truncate(c.y / p), gz = Truncate(c.z / p);

  // Origins, levels and seams are worked out again when the camera enters another patch-sized cell
  // or an update is forced. A new detail_setting alone does not lead in here.
  if (ForcePatchUpdate || gx != CameraPatchX || gy != CameraPatchY || gz != CameraPatchZ) {
    ForcePatchUpdate = false;
    // A patch of fewer than 16 cells has no list for the coarsest levels: it stays at the coarsest
    // level it can draw.
    int coarsest = 0;
    while (coarsest + 1 < LOD_LEVELS && LODIndexCounts[size_t(coarsest + 1)] > 0) ++coarsest;
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i) {
        LandPatchClass* patch = Patches[size_t(i + g * j)];
        if (patch == nullptr) continue;
        float x, y;
        if (map->Wrapping) {
          // A repeating land is laid out around the camera: each patch moves by whole grid widths
          // to the copy nearest the camera's cell. With g = 8, GridMask = 7 and gx = 5, patch 0
          // gives (0 - 5) & 7 = 3, then 3 - 4 + 5 = 4, so it starts at 4p.
          x = p * float(((i - gx) & GridMask) - g / 2 + gx);
          y = p * float(((j - gy) & GridMask) - g / 2 + gy);
        } else {
          // A land that does not repeat stays centred on the world origin; with g = 8, patch 0
          // starts at -4p.
          x = p * float(i - g / 2);
          y = p * float(j - g / 2);
        }
        patch->Origin = Vector3(x, y, 0.0f);
        const Vector3 centre(x + p / 2.0f, y + p / 2.0f, map->HeightScale * patch->MidHeight);
        // Distance is counted in cells, from the camera to the patch's middle at its mid height,
        // so climbing coarsens the land as moving away does.
        const int cells = Truncate((c - centre).Length() / map->CellSizeX);
        patch->LODLevel = std::min(land_lod::LOD_For_Cells(cells, detail_setting), coarsest);
        patch->SeamBits = 0;
        patch->Visited = false;
      }
    // Levels are limited outwards from the camera's own patch. With g = 8, GridMask = 7 and gx = 5
    // that is (4 + 5) & 7 = 1, the patch which the wrapping above puts at 5p.
    Limit_Patch_LOD_Steps((g / 2 + gx) & GridMask, (g / 2 + gy) & GridMask);
    // The levels are read again because the limiting step has changed them; seam bits taken from
    // the earlier values would not match the neighbours as drawn.
    std::vector<int> levels(Patches.size());
    for (size_t i = 0; i < Patches.size(); ++i) levels[i] = Patches[i] != nullptr ? Patches[i]->LODLevel : 0;
    // Only a land that repeats has neighbours across its border.
    const std::vector<int> seams = land_lod::Compute_Seam_Bits(levels, g, map->Wrapping);
    for (size_t i = 0; i < Patches.size(); ++i)
      if (Patches[i] != nullptr) Patches[i]->SeamBits = seams[i];
    CameraPatchX = gx;
    CameraPatchY = gy;
    CameraPatchZ = gz;
  }

  const float top = float(map->MaxSample) * map->HeightScale;
  const Vector3 size(map->CellSizeX * float(PatchCells), map->CellSizeY * float(PatchCells), top);
  // Culling runs on every call, outside the block above, since turning the camera changes what is
  // visible without changing its cell.
  for (size_t i = 0; i < Patches.size(); ++i) {
    LandPatchClass* patch = Patches[i];
    if (patch == nullptr) continue;
    // The box takes a centre and half sizes; Origin has z = 0, so it reaches from height 0 up to
    // the land's highest scaled sample.
    const AlignedBoxClass box(patch->Origin + size * 0.5f, size * 0.5f);
    patch->Visible = !camera->Cull_Box(box);
    if (i < PatchRenderRecords.size() && PatchRenderRecords[i] != nullptr) {
      PatchRenderRecords[i]->Visible = patch->Visible;
      PatchRenderRecords[i]->LODLevel = patch->LODLevel;
    }
  }
}
