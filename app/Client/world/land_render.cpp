// The terrain's drawing: patches by level of detail, the sea, the projectors laid over the ground, the
// decorations.
#include "app/Client/world/land_render.h"

#include <algorithm>

#include "app/Client/world/dmap.h"
#include "app/Client/world/land.h"
#include "app/Client/world/land_lod_lists.h"
#include "app/Client/world/landpatch.h"
#include "engine/core/texproject.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/vertmat.h"

namespace land_render {

// The corners go counter-clockwise seen from above, starting at the lowest x and y. Sea_Indices
// depends on this order when it splits four consecutive points into two triangles.
void Append_Sea_Quad(std::vector<Vector3>& points, float x0, float y0, float wx, float wy, float z) {
  points.emplace_back(x0, y0, z);
  points.emplace_back(x0 + wx, y0, z);
  points.emplace_back(x0 + wx, y0 + wy, z);
  points.emplace_back(x0, y0 + wy, z);
}

// Lays rings of patch-sized quads around the land, appending 4 * SEA_SKIRT_RINGS * (grid_width +
// SEA_SKIRT_RINGS) quads in all. The inner edge meets the land only if grid_width patches span the
// same distance as twice e.
void Append_Sea_Skirt(std::vector<Vector3>& points, int grid_width, int width, float cell_x, float cell_y,
                      int patch_cells, float sea_level) {
  const float wx = float(patch_cells) * cell_x;
  const float wy = float(patch_cells) * cell_y;
  // Half the land's extent, with the origin at its centre. The division is an integer one: a width
  // of 257 with cells of 2 gives 128 * 2 = 256.
  const float e = float(width / 2) * cell_x;
  const int n = SEA_SKIRT_RINGS;
  for (int r = 0; r < n; ++r) {
    const float fr = float(r);
    for (int k = 0; k < grid_width; ++k) {
      const float fk = float(k);
      Append_Sea_Quad(points, fk * wx - e, fr * wy + e, wx, wy, sea_level);            // north
      Append_Sea_Quad(points, fr * wx + e, fk * wy - e, wx, wy, sea_level);            // east
      // A quad is placed by its lowest corner, so the south and west sides step back one patch
      // more than the north and east. In ring 0 the south quad covers y from -e - wy to -e.
      Append_Sea_Quad(points, fk * wx - e, -e - (fr + 1.0f) * wy, wx, wy, sea_level);  // south
      Append_Sea_Quad(points, -e - (fr + 1.0f) * wx, fk * wy - e, wx, wy, sea_level);  // west
    }
    // The sides are only as long as the land, so each corner is filled by a block of n by n quads;
    // without them the sea would have square gaps there.
    for (int k = 0; k < n; ++k) {
      const float fk = float(k);
      Append_Sea_Quad(points, (fk - float(n)) * wx - e, fr * wy + e, wx, wy, sea_level);       // north-west
      Append_Sea_Quad(points, fr * wx + e, fk * wy + e, wx, wy, sea_level);                    // north-east
      Append_Sea_Quad(points, fk * wx + e, -e - (fr + 1.0f) * wy, wx, wy, sea_level);          // south-east
      Append_Sea_Quad(points, -e - (fr + 1.0f) * wx, -e - (fk + 1.0f) * wy, wx, wy, sea_level);  // south-west
    }
  }
}

std::vector<uint16_t> Sea_Indices(int quads) {
  std::vector<uint16_t> out;
  if (quads <= 0) return out;
  out.reserve(size_t(quads) * 6);
  for (int q = 0; q < quads; ++q) {
    const int b = 4 * q;
    // Quad 0 gives 0, 1, 2, 0, 2, 3 and quad 1 gives 4, 5, 6, 4, 6, 7. Indices are 16 bits wide,
    // so a list may address at most 16384 quads before they wrap.
    for (int i : {b, b + 1, b + 2, b, b + 2, b + 3}) out.push_back(uint16_t(i));
  }
  return out;
}

void Sea_Texture_Coordinates(const Vector3& point, int width, float cell_x, float cell_y, float scale0,
                             float scale1, float out0[2], float out1[2]) {
  const float half = float(width / 2);
  const float w = float(width);
  // Coordinates follow from the position alone, so the texture continues unbroken across patches,
  // batches and the skirt. The land covers about 0..1 before scaling and the skirt lies outside
  // it. With a width of 256 and cells of 2, x = 0 gives 0.5, which a scale of 8 turns into 4.
  const float a = (point.x / cell_x + half) / w;
  const float b = (point.y / cell_y + half) / w;
  out0[0] = a * scale0;
  out0[1] = b * scale0;
  out1[0] = a * scale1;
  out1[1] = b * scale1;
}

}  // namespace land_render

// ---- the land's drawing -------------------------------------------------------------------------


namespace {

constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;

// The scratch lists of the drawing, kept for the whole run so that their storage is reused.
std::vector<Vector3>& Sea_Points() {
  // Each call returns the same list with whatever it last held, so the caller has to clear it
  // before filling it.
  static std::vector<Vector3> points;
  return points;
}
std::vector<Vector3>& Overlay_Points() {
  static std::vector<Vector3> points;
  return points;
}

// Draws the collected quads, four points each in the order of Append_Sea_Quad, once per sea pass
// and in batches small enough for dynamic buffers.
void Draw_Sea(const LandClass& land, const std::vector<Vector3>& points) {
  const HeightMapClass& map = *land.HeightMap;
  const int quads = int(points.size() / 4);
  if (quads == 0 || land.SeaPassCount <= 0) return;
  // One index pattern serves every batch: each batch counts its points from 0.
  const int batch_quads = std::min(quads, land_render::MAX_SEA_QUADS_PER_BATCH);
  const std::vector<uint16_t> pattern = land_render::Sea_Indices(batch_quads);
  // The count is passed as 16 bits, so at six indices per quad a batch must not exceed 10922
  // quads.
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, uint16_t(pattern.size()));
  {
    // The inner block ends the write lock before the buffer is bound and drawn from. The vertex
    // buffers below follow the same pattern.
    IndexBufferLockClass::WriteLockClass lock(&indices);
    if (uint16_t* out = lock.Get_Index_Array()) std::copy(pattern.begin(), pattern.end(), out);
  }
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
  DX8Wrapper::Set_World_Identity();
  for (int pass = 0; pass < std::min(land.SeaPassCount, 2); ++pass) {
    // Each pass has its own pair of scales, 0 and 1 for the first and 2 and 3 for the second, so
    // the vertices are written anew for every pass.
    const float scale0 = land.SeaDetailScales[pass * 2];
    const float scale1 = land.SeaDetailScales[pass * 2 + 1];
    for (int first = 0; first < quads; first += batch_quads) {
      // The last batch may be shorter: 250 quads in batches of 100 are drawn as 100, 100 and 50.
      // It then uses only the start of the index pattern.
      const int count = std::min(batch_quads, quads - first);
      VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, land_render::SEA_FVF, uint16_t(count * 4));
      {
        VertexBufferLockClass::WriteLockClass lock(&vertices);
        VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
        for (int k = 0; out != nullptr && k < count * 4; ++k) {
          const Vector3& p = points[size_t(first) * 4 + size_t(k)];
          VertexFormatXYZNDUV2& v = out[k];
          v.x = p.x;
          v.y = p.y;
          v.z = p.z;
          // The sea is flat, so every normal points straight up.
          v.nx = 0.0f;
          v.ny = 0.0f;
          v.nz = 1.0f;
          v.diffuse = OPAQUE_WHITE;
          float t0[2], t1[2];
          land_render::Sea_Texture_Coordinates(p, map.Width, map.CellSizeX, map.CellSizeY, scale0, scale1, t0, t1);
          v.u1 = t0[0];
          v.v1 = t0[1];
          v.u2 = t1[0];
          v.v2 = t1[1];
        }
      }
      DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
      DX8Wrapper::Set_Texture(0, land.SeaTextures[pass][0]);
      DX8Wrapper::Set_Texture(1, land.SeaTextures[pass][1]);
      DX8Wrapper::Set_Shader(land.SeaShaders[pass].Get_Bits());
      DX8Wrapper::Set_Material(land.SeaMaterials[pass]);
      DX8Wrapper::Draw_Triangles(0, unsigned(count * 2), 0, unsigned(count * 4));
    }
  }
}

void Draw_Decoration_Pass(const LandClass& land, bool shadows) {
  DX8Wrapper::Set_Texture(0, land.DecorationTexture);
  // Decorations use a single texture; this clears the second stage, which the ground or the sea
  // may have left bound.
  DX8Wrapper::Set_Texture(1, nullptr);
  DX8Wrapper::Set_Shader((shadows ? land.ShadowShader : land.DecorationShader).Get_Bits());
  DX8Wrapper::Set_Material(shadows ? land.ShadowMaterial : land.DecorationMaterial);
  // Shadows lie on the ground, so the depth bias helps them win over terrain at the same depth. It
  // is set back to 0 after the loop, since render states persist and would affect later drawing.
  if (shadows) DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 1);
  for (const auto& record : land.PatchRenderRecords) {
    // Decorations and their shadows are drawn only for visible patches at levels 0 to 2; coarser,
    // more distant patches go without.
    if (record == nullptr || !record->Visible || record->LODLevel >= 3) continue;
    const int vertices = shadows ? record->ShadowVertexCount : record->DecorationVertexCount;
    const int indices = shadows ? record->ShadowIndexCount : record->DecorationIndexCount;
    if (vertices <= 0) continue;
    DX8Wrapper::Set_Vertex_Buffer(shadows ? record->ShadowVertexBuffer : record->DecorationVertexBuffer);
    DX8Wrapper::Set_Index_Buffer(shadows ? record->ShadowIndexBuffer : record->DecorationIndexBuffer, 0);
    DX8Wrapper::Draw_Triangles(0, unsigned(indices / 3), 0, unsigned(vertices));
  }
  if (shadows) DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 0);
}

}  // namespace

void LandClass::Render(RenderContextClass& context) {
  if (HeightMap == nullptr || GridWidth <= 0) return;
  const HeightMapClass& map = *HeightMap;

  // 1. The terrain material.
  DX8Wrapper::Set_Texture(0, Lightmaps[FrontLightmap & 1]);
  DX8Wrapper::Set_Texture(1, DetailTexture);
  DX8Wrapper::Set_Shader(Shader.Get_Bits());
  DX8Wrapper::Set_Material(Material);
  // Filled while the patches are walked and drawn afterwards in one go, so the sea's textures and
  // shader do not disturb the terrain material between patches.
  std::vector<Vector3>& sea = Sea_Points();
  sea.clear();

  // 2. The displacement-mapped path draws the ground itself when it is active.
  bool displaced = false;
  if (DisplacementMapClass* dmap = Peek_Displacement_Map()) {
    dmap->Render(context);
    displaced = dmap->Is_Active();
  }

  // 3. The patches, level by level so that one strip list stays bound.
  const float cx = map.CellSizeX, cy = map.CellSizeY, vs = map.HeightScale;
  const float wx = float(PatchCells) * cx, wy = float(PatchCells) * cy;
  // The patch list is scanned once per level. A patch whose level lies outside 0..LOD_LEVELS - 1
  // matches no scan and gets neither ground nor sea.
  for (int level = 0; level < LOD_LEVELS; ++level) {
    const size_t l = size_t(level);
    for (LandPatchClass* patch : Patches) {
      if (patch == nullptr || !patch->Visible || patch->LODLevel != level) continue;
      const Vector3& o = patch->Origin;
      // When the displacement map has drawn the ground, the loop still runs, because the sea quads
      // of the visible patches are gathered in it.
      if (!displaced && LODIndexBuffers[l] != nullptr && patch->VertexBuffer != nullptr) {
        // Patch vertices are in cells and raw heights; this matrix scales them and moves them to
        // the patch's origin. With cells of 2 and an origin of (100, 200), local (3, 5) lands at
        // (106, 210).
        DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Vector4(cx, 0.0f, 0.0f, o.x), Vector4(0.0f, cy, 0.0f, o.y),
                                                       Vector4(0.0f, 0.0f, vs, o.z), Vector4(0.0f, 0.0f, 0.0f, 1.0f)));
        // Bound again for every patch, because drawing the seams of the previous one may have
        // replaced it with the seam list.
        DX8Wrapper::Set_Index_Buffer(LODIndexBuffers[l], 0);
        DX8Wrapper::Set_Vertex_Buffer(patch->VertexBuffer);
        DX8Wrapper::Draw_Strip(0, unsigned(LODIndexCounts[l]), 0, unsigned(patch->VertexCount & 0xFFFF));
        if (level > 0 && patch->SeamBits != 0 && SeamIndexBuffers[l] != nullptr) {
          DX8Wrapper::Set_Index_Buffer(SeamIndexBuffers[l], 0);
          patch->Draw_Seams();
        }
      }
      if (HasSea) land_render::Append_Sea_Quad(sea, o.x, o.y, wx, wy, SeaLevel);
    }
  }

  // 4 and 5. The skirt around the land, and the sea.
  if (HasSea) {
    // The skirt is added whole, whatever patches are visible, while the sea over the land comes
    // only from visible ones.
    land_render::Append_Sea_Skirt(sea, GridWidth, map.Width, cx, cy, PatchCells, SeaLevel);
    Draw_Sea(*this, sea);
  }

  // 6. The projectors laid over the ground.
  if (!Projectors.empty()) {
    // The collected triangles are drawn with an identity world matrix, so the scale and offset of
    // the last patch must not remain in place.
    DX8Wrapper::Set_World_Identity();
    std::vector<Vector3>& overlay = Overlay_Points();
    for (TexProjectClass* projector : Projectors) {
      if (projector == nullptr) continue;
      // Emptied for each projector; otherwise its material would also be drawn over the triangles
      // of the projectors before it.
      overlay.clear();
      map.Collect_Triangles(projector->Get_Bounding_Volume(), overlay);
      if (MaterialPassClass* pass = projector->Peek_Material_Pass()) pass->Install_Materials();
      // The callee takes over the list it is given, so it gets a copy and the scratch list keeps
      // its storage for the next projector.
      Draw_Terrain_Overlay(std::vector<Vector3>(overlay));
    }
  }

  // 7. The decorations.
  if (ShowDecorations && (HasDecorations || HasDecorationShadows)) {
    // Set again because the patch loop leaves its own matrix behind when there is neither a sea
    // nor a projector.
    DX8Wrapper::Set_World_Identity();
    if (HasDecorations) Draw_Decoration_Pass(*this, false);
    if (HasDecorationShadows) Draw_Decoration_Pass(*this, true);
  }
}

// Draws a plain triangle list with the material currently installed. The caller must have set the
// material and an identity world matrix and must not count on the contents of the list afterwards.
void LandClass::Draw_Terrain_Overlay(std::vector<Vector3>&& points) {
  std::vector<Vector3> owned = std::move(points);
  // Points beyond the limit are dropped, as counts and indices are 16 bits wide. The rest is
  // rounded down to whole triangles: 11 points give 3 triangles and use 9 points.
  const int n = int(std::min<size_t>(owned.size(), size_t(land_render::MAX_OVERLAY_POINTS)));
  const int triangles = n / 3;
  if (triangles == 0) return;
  const int used = triangles * 3;
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // The overlay coincides with the ground and would flicker against it. Where the device supports
  // a depth bias, the render state below settles that; elsewhere the points are raised slightly
  // instead.
  const float lift = caps != nullptr && caps->Support_ZBias() ? 0.0f : land_render::OVERLAY_LIFT;
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, uint16_t(used));
  {
    IndexBufferLockClass::WriteLockClass lock(&indices);
    // Triangles share no points in this list, so each index is simply its own position.
    if (uint16_t* out = lock.Get_Index_Array())
      for (int i = 0; i < used; ++i) out[i] = uint16_t(i);
  }
  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, land_render::SEA_FVF, uint16_t(used));
  {
    VertexBufferLockClass::WriteLockClass lock(&vertices);
    if (VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array())
      for (int i = 0; i < used; ++i) {
        VertexFormatXYZNDUV2& v = out[i];
        // Clears the fields not set below, such as the texture coordinates, since a freshly locked
        // buffer may hold old data.
        v = VertexFormatXYZNDUV2{};
        v.x = owned[size_t(i)].x;
        v.y = owned[size_t(i)].y;
        v.z = owned[size_t(i)].z + lift;
        v.nz = 1.0f;
        v.diffuse = OPAQUE_WHITE;
      }
  }
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 1);
  DX8Wrapper::Draw_Triangles(0, unsigned(triangles), 0, unsigned(used));
  // Restores the default, so that whatever is drawn next is not pulled forward as well.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 0);
}
