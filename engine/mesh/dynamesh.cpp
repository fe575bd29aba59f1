/*
 * Builds triangle meshes vertex by vertex at run time and streams them to the device when drawn.
 * The mesh object holds the write position, strip state, colours and texture and material choices;
 * its model holds the arrays, the material description and the emitted counts. End_Vertex joins
 * the two: it commits the slot that Location and Set_UV wrote, may close a triangle, and passes
 * the new counts to the model, which marks bounds, planes and normals stale. Rendering reads the
 * emitted part and splits each pass into runs of equal state. At the end, a hook sends 2D screen
 * meshes through one shared scratch mesh.
 */
#include "engine/mesh/dynamesh.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/bitmap2d.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/colltest.h"
#include "engine/math/matrix4.h"
#include "engine/math/sphere.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"

namespace {

// Three indices a triangle, counted in 16 bits by the shared index buffer.
constexpr int MAX_POLYS = 65535 / 3;

// The limits matter to Render, which casts vertex and index counts to unsigned short: 21845
// triangles give 65535 indices, the largest count that still fits.
int Clamp_Capacity(int count, int limit, const char* what) {
  if (count < 0) return 0;
  if (count > limit) {
    DEBUG_WARN("Dynamic mesh", "%d %s asked for, %d kept", count, what, limit);
    return limit;
  }
  return count;
}

// Gives the caller an array it may write without changing other holders. A null array or one with
// a single reference is left as it is; otherwise the elements are copied before the shared
// reference is let go, since the source must still be alive while it is read.
template <class T>
void Make_Unique(MeshSharedArrayClass<T>*& array) {
  if (!array || array->Num_Refs() == 1) return;
  MeshSharedArrayClass<T>* copy = MeshSharedArrayClass<T>::Create(array->Get_Count());
  std::copy(array->Get_Array(), array->Get_Array() + array->Get_Count(), copy->Get_Array());
  array->Release_Ref();
  array = copy;
}

// Converts a 0..1 colour channel to a byte, cutting off the fraction: 0.5 gives 127.5 and so 127.
// The negated test sends NaN to 0 along with zero and negative values, so the cast below sees only
// values between 0 and 1.
uint8_t Channel(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint8_t(c * 255.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DynamicMeshModelClass

DynamicMeshModelClass::DynamicMeshModelClass(int max_polys, int max_verts)
    : MatDesc(new MeshMaterialDescClass), MatInfo(new MaterialInfoClass) {
  // The base Reset comes first because it sets PolyCount and VertexCount, from which the material
  // description is then sized.
  MeshGeometryClass::Reset(Clamp_Capacity(max_polys, MAX_POLYS, "polygons"),
                           Clamp_Capacity(max_verts, MAX_VERTICES, "vertices"));
  MatDesc->Reset(PolyCount, VertexCount, 1);
  Flags |= DIRTY_BOUNDS;
}

DynamicMeshModelClass::DynamicMeshModelClass(const DynamicMeshModelClass& src)
    : MeshGeometryClass(src), EmittedPolyCount(src.EmittedPolyCount), EmittedVertexCount(src.EmittedVertexCount),
      MatDesc(new MeshMaterialDescClass), MatInfo(new MaterialInfoClass(*src.MatInfo)) {
  // Both meshes go on writing their arrays in place, so nothing is shared.
  Make_Geometry_Unique();
  // The array getters are not const, hence the casts. They are called on the source without the
  // create argument and tested for null, so the copy gets UV and colour arrays only where the
  // source has them. The whole capacity is copied, not just the emitted vertices.
  const MeshMaterialDescClass& from = *src.MatDesc;
  MatDesc->Reset(PolyCount, VertexCount, from.Get_Pass_Count());
  for (int i = 0; i < 2; ++i) {
    if (Vector2* uv = const_cast<MeshMaterialDescClass&>(from).Get_UV_Array(i)) {
      Vector2* to = MatDesc->Get_UV_Array(i, true);
      std::copy(uv, uv + VertexCount, to);
    }
    if (uint32_t* c = const_cast<MeshMaterialDescClass&>(from).Get_Color_Array(i)) {
      uint32_t* to = MatDesc->Get_Color_Array(i, true);
      std::copy(c, c + VertexCount, to);
    }
  }
  // A pass has either one shader per polygon or a single one, and the copy keeps the same form,
  // because Render draws a pass without per-element arrays in one call.
  for (int p = 0; p < from.Get_Pass_Count(); ++p) {
    if (from.Has_Shader_Array(p)) {
      for (int t = 0; t < PolyCount; ++t) MatDesc->Set_Shader(t, from.Get_Shader(t, p), p);
    } else {
      MatDesc->Set_Single_Shader(from.Get_Single_Shader(p), p);
    }
  }
  // The new info holds its own list, so the description's materials and textures are carried over
  // through a remap from the old info to the new one instead of being copied directly.
  MaterialRemapClass remap(src.MatInfo, MatInfo);
  remap.Remap(from, *MatDesc);
}

DynamicMeshModelClass::~DynamicMeshModelClass() {
  delete MatDesc;
  MatInfo->Release_Ref();
}

// The material info is replaced and not emptied, so anyone still holding a reference to the old
// one keeps its contents.
void DynamicMeshModelClass::Reset() {
  MeshGeometryClass::Reset(PolyCount, VertexCount);
  MatDesc->Reset(PolyCount, VertexCount, 1);
  MatInfo->Release_Ref();
  MatInfo = new MaterialInfoClass;
  EmittedPolyCount = EmittedVertexCount = 0;
  Flags |= DIRTY_BOUNDS;
}

// The dirty flags are set even when the counts stay the same. Move_Vertex relies on this to
// announce a changed position.
void DynamicMeshModelClass::Set_Emitted_Counts(int polys, int verts) {
  EmittedPolyCount = std::clamp(polys, 0, PolyCount);
  EmittedVertexCount = std::clamp(verts, 0, VertexCount);
  Flags |= DIRTY_BOUNDS | DIRTY_PLANES | DIRTY_VNORMALS;
}

void DynamicMeshModelClass::Set_Material_Info(MaterialInfoClass* info) {
  if (REPORT_IF(!info)) return;
  // The reference is added before the old one is released, so passing in the info already held
  // cannot destroy it halfway.
  info->Add_Ref();
  MatInfo->Release_Ref();
  MatInfo = info;
}

void DynamicMeshModelClass::Make_Geometry_Unique() {
  Make_Unique(Polys);
  Make_Unique(Vertices);
  Make_Unique(VertexNormals);
}

// The base class routines work from PolyCount and VertexCount, which normally hold the capacity.
// With room for 100 triangles and 2 emitted, work sees 2, and the 100 is put back afterwards. The
// work must not resize the mesh, as the saved counts would overwrite the new ones.
template <class Work>
void DynamicMeshModelClass::Over_Emitted_Part(Work work) {
  const int polys = PolyCount, verts = VertexCount;
  PolyCount = EmittedPolyCount;
  VertexCount = EmittedVertexCount;
  work();
  PolyCount = polys;
  VertexCount = verts;
}

// Limiting this to emitted vertices keeps the unused, zeroed slots from pulling the bounds towards
// the origin.
void DynamicMeshModelClass::Compute_Bounds(const Vector3* vertices) {
  Over_Emitted_Part([&] { MeshGeometryClass::Compute_Bounds(vertices); });
}

void DynamicMeshModelClass::Compute_Plane_Equations_Emitted(Vector4* out) {
  Over_Emitted_Part([&] { Compute_Plane_Equations(out); });
}

void DynamicMeshModelClass::Compute_Vertex_Normals_Emitted(Vector3* out) {
  Over_Emitted_Part([&] { Compute_Vertex_Normals(out); });
}

// Recomputes lazily: however many vertices were added or moved since the last call, the normals
// are worked out once here and the flag is cleared. Returns null if the model has no normal array,
// which Render turns into zero normals.
const Vector3* DynamicMeshModelClass::Get_Emitted_Vertex_Normals() {
  if (!VertexNormals) return nullptr;
  if (Flags & DIRTY_VNORMALS) {
    Compute_Vertex_Normals_Emitted(VertexNormals->Get_Array());
    Flags &= ~uint32_t(DIRTY_VNORMALS);
  }
  return VertexNormals->Get_Array();
}

void DynamicMeshModelClass::Render() {
  if (EmittedPolyCount <= 0 || EmittedVertexCount <= 0 || !Polys || !Vertices) return;
  const bool sorting = Get_Flag(SORT) && QF3D::Is_Sorting_Enabled();
  // The vertex and index buffers must be of the same kind as the draw call chosen further down, so
  // one type value serves both.
  const uint32_t type = sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8;
  const int polys = EmittedPolyCount, verts = EmittedVertexCount;

  VertexBufferLockClass vertices(type, SORTING_FVF, (unsigned short)verts);
  {
    // The inner block ends the write lock before the buffer is bound for drawing. The index buffer
    // below is handled the same way.
    VertexBufferLockClass::WriteLockClass lock(&vertices);
    VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
    if (!out) return;
    const Vector3* pos = Vertices->Get_Array();
    const Vector3* nrm = Get_Emitted_Vertex_Normals();
    const Vector2* uv0 = MatDesc->Get_UV_Array(0);
    const Vector2* uv1 = MatDesc->Get_UV_Array(1);
    const uint32_t* diffuse = MatDesc->Get_Color_Array(0);
    for (int v = 0; v < verts; ++v) {
      VertexFormatXYZNDUV2& o = out[v];
      o.x = pos[v].x, o.y = pos[v].y, o.z = pos[v].z;
      o.nx = nrm ? nrm[v].x : 0.0f, o.ny = nrm ? nrm[v].y : 0.0f, o.nz = nrm ? nrm[v].z : 0.0f;
      // Without a colour array the vertices are opaque white; missing texture coordinates become
      // zero.
      o.diffuse = diffuse ? diffuse[v] : 0xFFFFFFFFu;
      o.u1 = uv0 ? uv0[v].x : 0.0f, o.v1 = uv0 ? uv0[v].y : 0.0f;
      o.u2 = uv1 ? uv1[v].x : 0.0f, o.v2 = uv1 ? uv1[v].y : 0.0f;
    }
  }
  // The cast cannot overflow, because the constructor limits the capacity to 21845 triangles and
  // the emitted count is clamped to that capacity.
  IndexBufferLockClass indices(type, (unsigned short)(polys * 3));
  {
    IndexBufferLockClass::WriteLockClass lock(&indices);
    unsigned short* out = lock.Get_Index_Array();
    if (!out) return;
    const TriIndex* tris = Polys->Get_Array();
    for (int t = 0; t < polys; ++t) {
      *out++ = tris[t].I;
      *out++ = tris[t].J;
      *out++ = tris[t].K;
    }
  }
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);

  SphereClass sphere;
  Get_Bounding_Sphere(sphere.Center, sphere.Radius);
  const TriIndex* tris = Polys->Get_Array();
  // Takes a run in triangles and turns its start into an index position: a run starting at
  // triangle 4 begins at index 12. The lowest vertex and the span tell the device layer which
  // vertices the run touches. Sorted triangles are handed to the sorting renderer together with
  // the bounding sphere.
  auto draw = [&](int first, int count, unsigned lowest, unsigned span) {
    if (sorting) {
      SortingRenderer::Insert_Triangles(sphere, (unsigned short)(first * 3), (unsigned short)count,
                                        (unsigned short)lowest, (unsigned short)span);
    } else {
      DX8Wrapper::Draw_Triangles(unsigned(first * 3), unsigned(count), lowest, span);
    }
  };

  for (int pass = 0; pass < MatDesc->Get_Pass_Count(); ++pass) {
    const bool tex0 = MatDesc->Has_Texture_Array(pass, 0), tex1 = MatDesc->Has_Texture_Array(pass, 1);
    const bool mats = MatDesc->Has_Material_Array(pass), shaders = MatDesc->Has_Shader_Array(pass);
    auto texture = [&](int poly, int stage) { return MatDesc->Peek_Texture(poly, pass, stage); };
    // Materials are stored per vertex but drawn per triangle, so the first corner decides. A
    // triangle whose corners carry different materials is drawn with that of corner I.
    auto material = [&](int poly) { return MatDesc->Peek_Material(tris[poly].I, pass); };
    auto shader = [&](int poly) { return MatDesc->Get_Shader(poly, pass); };
    // The wrapper marks only what changed; the shader is applied whole when it is dirty.
    auto make_current = [&](int poly) {
      DX8Wrapper::Set_Texture(0, texture(poly, 0));
      DX8Wrapper::Set_Texture(1, texture(poly, 1));
      DX8Wrapper::Set_Material(material(poly));
      DX8Wrapper::Set_Shader(shader(poly).Get_Bits());
    };
    // The state of the first polygon must be set before either path below draws; later runs set
    // theirs when the previous run has been drawn.
    make_current(0);
    // With no per-element array every polygon shares the same state, so comparing neighbours is
    // pointless and the pass goes out as one draw.
    if (!tex0 && !tex1 && !mats && !shaders) {
      draw(0, polys, 0, unsigned(verts));
      continue;
    }
    int first = 0;
    // The range starts inverted so that the first triangle sets both ends. Triangles (4,5,6) and
    // (5,7,6) give lowest 4, highest 7 and a span of 4.
    unsigned lowest = unsigned(verts - 1), highest = 0;
    for (int t = 0; t < polys; ++t) {
      for (int k = 0; k < 3; ++k) {
        lowest = std::min<unsigned>(lowest, tris[t][k]);
        highest = std::max<unsigned>(highest, tris[t][k]);
      }
      const int next = t + 1;
      const bool last = next == polys;
      // Compares only what has an array in this pass, as the rest is equal for all polygons.
      // Testing last first keeps the material and shader lookups from reading past the final
      // triangle.
      const bool differs =
          !last && ((tex0 && texture(next, 0) != texture(t, 0)) || (tex1 && texture(next, 1) != texture(t, 1)) ||
                    (mats && material(next) != material(t)) || (shaders && shader(next) != shader(t)));
      if (!last && !differs) continue;
      // Textures A A B B B give two draws: triangles 0 to 1, then 2 to 4. The draw must come
      // before make_current, which already switches to the state of the next run.
      draw(first, next - first, lowest, highest >= lowest ? highest - lowest + 1 : 0);
      if (last) break;
      make_current(next);
      first = next;
      lowest = unsigned(verts - 1);
      highest = 0;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// DynamicMeshClass

DynamicMeshClass::DynamicMeshClass(int max_polys, int max_verts)
    : Model(new DynamicMeshModelClass(max_polys, max_verts)) {}

// The model is copied in depth, so the two meshes can be built on independently. Write positions
// and strip state are copied too, which lets the copy continue a strip the source had begun.
DynamicMeshClass::DynamicMeshClass(const DynamicMeshClass& src)
    : RenderObjClass(src), Model(new DynamicMeshModelClass(*src.Model)), PolyIndex(src.PolyIndex),
      VertexIndex(src.VertexIndex), StripVertexCount(src.StripVertexCount), SortLevel(src.SortLevel) {
  std::copy(std::begin(src.MaterialIndex), std::end(src.MaterialIndex), std::begin(MaterialIndex));
  std::copy(std::begin(src.PerVertexMaterial), std::end(src.PerVertexMaterial), std::begin(PerVertexMaterial));
  std::copy(std::begin(src.TextureIndex), std::end(src.TextureIndex), std::begin(TextureIndex));
  std::copy(std::begin(src.PerPolyTexture), std::end(src.PerPolyTexture), std::begin(PerPolyTexture));
  std::copy(std::begin(src.CurrentColor), std::end(src.CurrentColor), std::begin(CurrentColor));
  std::copy(std::begin(src.ColorArrayUsed), std::end(src.ColorArrayUsed), std::begin(ColorArrayUsed));
}

DynamicMeshClass::~DynamicMeshClass() { Model->Release_Ref(); }

// The selections must go back to -1 because the model now has a new, empty material info in which
// the old indices name nothing. The per-element flags are cleared with them, so the next texture
// or material is again a single one for the pass. Colour arrays are remade last, after the model's
// reset has dropped them.
void DynamicMeshClass::Reset() {
  Model->Reset();
  PolyIndex = VertexIndex = 0;
  std::fill(std::begin(MaterialIndex), std::end(MaterialIndex), -1);
  std::fill(std::begin(TextureIndex), std::end(TextureIndex), -1);
  std::fill(std::begin(PerVertexMaterial), std::end(PerVertexMaterial), false);
  std::fill(std::begin(PerPolyTexture), std::end(PerPolyTexture), false);
  Keep_Color_Arrays();
  Invalidate_Cached_Bounding_Volumes();
}

void DynamicMeshClass::Keep_Color_Arrays() {
  // The colours in force outlive the arrays: arrays in use are made again so that new vertices
  // still take their colour.
  for (int j = 0; j < 2; ++j)
    if (ColorArrayUsed[j]) Model->Peek_Material_Desc()->Get_Color_Array(j, true);
}

// Reset clears the counters and selections, but the colour arrays it remakes belong to the old
// model, so they are made again for the new one. Shader, pass count and SORT start afresh, and a
// model pointer obtained earlier no longer refers to this mesh's model.
void DynamicMeshClass::Resize(int max_polys, int max_verts) {
  Reset();
  Model->Release_Ref();
  Model = new DynamicMeshModelClass(max_polys, max_verts);
  Keep_Color_Arrays();
}

// VertexIndex is the slot being filled, not the last one finished, so it must be strictly below
// the capacity before anything is written.
bool DynamicMeshClass::Vertex_Fits() const {
  if (VertexIndex < Model->Get_Vertex_Count()) return true;
  DEBUG_WARN("Dynamic mesh", "vertex %d refused: the mesh holds %d", VertexIndex, Model->Get_Vertex_Count());
  return false;
}

// Packs as ARGB with alpha, taken from w, in the top byte: the colour (1, 0.5, 0, 1) becomes
// 0xFFFF7F00. Masking the index keeps it at 0 or 1.
uint32_t DynamicMeshClass::Packed(int array) const {
  const Vector4& c = CurrentColor[array & 1];
  return uint32_t(Channel(c.w)) << 24 | uint32_t(Channel(c.x)) << 16 | uint32_t(Channel(c.y)) << 8 | Channel(c.z);
}

// Writes the current slot without advancing, so a second call before End_Vertex simply overwrites
// the first.
bool DynamicMeshClass::Location(float x, float y, float z) {
  if (!Vertex_Fits()) return false;
  Model->Vertex_Array()[VertexIndex] = Vector3(x, y, z);
  return true;
}

void DynamicMeshClass::Set_UV(float u, float v) {
  if (!Vertex_Fits()) return;
  // The coordinate array is created on first use; a mesh that never sets coordinates goes without
  // one.
  Vector2* uv = Model->Peek_Material_Desc()->Get_UV_Array(0, true);
  if (uv) uv[VertexIndex] = Vector2(u, v);
}

// Commits the current vertex entirely or not at all. Both capacity checks come before the first
// write, so a refusal leaves counters and strip state as they were. The first two vertices of a
// strip only advance the counters; each later one also closes a triangle with the two before it.
bool DynamicMeshClass::End_Vertex() {
  if (!Vertex_Fits()) return false;
  const bool closes = StripVertexCount + 1 >= 3;
  if (closes && PolyIndex >= Model->Get_Polygon_Count()) {
    DEBUG_WARN("Dynamic mesh", "triangle %d refused: the mesh holds %d", PolyIndex, Model->Get_Polygon_Count());
    return false;
  }
  MeshMaterialDescClass* desc = Model->Peek_Material_Desc();
  MaterialInfoClass* info = Model->Peek_Material_Info();
  // Only passes that have switched to per-vertex materials need an entry here; otherwise the
  // single material set for the pass already covers the vertex.
  for (int pass = desc->Get_Pass_Count() - 1; pass >= 0; --pass)
    if (PerVertexMaterial[pass])
      desc->Set_Material(VertexIndex, info->Peek_Vertex_Material(MaterialIndex[pass]), pass);
  for (int j = 0; j < 2; ++j)
    if (ColorArrayUsed[j])
      if (uint32_t* colors = desc->Get_Color_Array(j)) colors[VertexIndex] = Packed(j);
  ++VertexIndex;
  // Must be counted before Flip_Winding is asked, since the answer depends on the parity including
  // this vertex. By default the third vertex gives (0,1,2) and the fourth gives (1,3,2), so both
  // triangles face the same way.
  ++StripVertexCount;
  if (closes) {
    const int n = VertexIndex;
    TriIndex& tri = Model->Polygon_Array()[PolyIndex];
    if (Flip_Winding()) {
      tri = {uint16_t(n - 3), uint16_t(n - 1), uint16_t(n - 2)};
    } else {
      tri = {uint16_t(n - 3), uint16_t(n - 2), uint16_t(n - 1)};
    }
    // The triangle takes the texture selected when it is closed, whatever was selected when its
    // earlier corners were emitted.
    for (int pass = desc->Get_Pass_Count() - 1; pass >= 0; --pass)
      if (PerPolyTexture[pass]) desc->Set_Texture(PolyIndex, info->Peek_Texture(TextureIndex[pass]), pass, 0);
    ++PolyIndex;
  }
  // Until this call the model does not know about the new vertex, so neither bounds nor drawing
  // would include it.
  Model->Set_Emitted_Counts(PolyIndex, VertexIndex);
  Invalidate_Cached_Bounding_Volumes();
  return true;
}

void DynamicMeshClass::Move_Vertex(int index, float x, float y, float z) {
  if (REPORT_IF(index < 0 || index >= VertexIndex)) return;
  Model->Vertex_Array()[index] = Vector3(x, y, z);
  // The counts are unchanged; the call is made for the dirty flags, so that bounds, planes and
  // normals follow the moved vertex.
  Model->Set_Emitted_Counts(PolyIndex, VertexIndex);
  Invalidate_Cached_Bounding_Volumes();
}

void DynamicMeshClass::Get_Vertex(int index, float& x, float& y, float& z) const {
  x = y = z = 0.0f;
  if (REPORT_IF(index < 0 || index >= VertexIndex)) return;
  const Vector3& v = Model->Vertex_Array()[index];
  x = v.x, y = v.y, z = v.z;
}

// Switches a colour array on at first use. Vertices already emitted are filled with the colour in
// force until now, so callers must change CurrentColor only afterwards. If no array can be had,
// the flag stays clear and the next call tries again. The index must already be checked, as it is
// not masked here.
void DynamicMeshClass::Use_Color_Array(int array) {
  if (ColorArrayUsed[array]) return;
  uint32_t* colors = Model->Peek_Material_Desc()->Get_Color_Array(array, true);
  if (!colors) return;
  std::fill(colors, colors + VertexIndex, Packed(array));
  ColorArrayUsed[array] = true;
}

void DynamicMeshClass::Set_Color(const Vector4& color, int array) {
  if (REPORT_IF(array < 0 || array > 1)) return;
  Use_Color_Array(array);
  CurrentColor[array] = color;
}

// Also makes the colour current, so vertices finished later take it until the next change, even if
// the vertex index itself is refused. The index is checked against the capacity, but a slot not
// yet emitted gets the current colour again when End_Vertex reaches it.
void DynamicMeshClass::Set_Vertex_Color(int vertex, const Vector4& color, int array) {
  if (REPORT_IF(array < 0 || array > 1)) return;
  Use_Color_Array(array);
  CurrentColor[array] = color;
  if (REPORT_IF(vertex < 0 || vertex >= Model->Get_Vertex_Count())) return;
  if (uint32_t* colors = Model->Peek_Material_Desc()->Get_Color_Array(array)) colors[vertex] = Packed(array);
}

// Moves a pass from no texture to a single one and then to one per polygon. Setting A lists it at
// index 0 as the single texture; setting B writes A to the polygons, turns the flag on and lists B
// at index 1; going back to A finds index 0 again. With no_search the list is not scanned, so a
// texture may be listed twice.
int DynamicMeshClass::Set_Texture(TextureClass* texture, bool no_search, int pass) {
  if (REPORT_IF(pass < 0 || pass >= MAX_PASSES) || REPORT_IF(!texture)) return -1;
  MeshMaterialDescClass* desc = Model->Peek_Material_Desc();
  MaterialInfoClass* info = Model->Peek_Material_Info();
  // The info may be empty, in which case a remembered index must not be looked up.
  const bool has_any = info->Texture_Count() > 0;
  TextureClass* current = has_any && TextureIndex[pass] != -1 ? info->Peek_Texture(TextureIndex[pass]) : nullptr;
  if (current == texture) return TextureIndex[pass];
  if (current && !PerPolyTexture[pass]) {
    // The pass switches to one texture per polygon; those already made keep the old one.
    for (int t = 0; t < Model->Get_Polygon_Count(); ++t) desc->Set_Texture(t, current, pass, 0);
    // The loop above covers the whole capacity, not just emitted triangles; later ones are
    // overwritten by End_Vertex as they close.
    PerPolyTexture[pass] = true;
  }
  int index = -1;
  if (!no_search)
    for (int i = 0; i < info->Texture_Count() && index < 0; ++i)
      if (info->Peek_Texture(i) == texture) index = i;
  if (index < 0) index = info->Add_Texture(texture);
  TextureIndex[pass] = index;
  if (!PerPolyTexture[pass]) desc->Set_Single_Texture(texture, pass, 0);
  return index;
}

// Works like Set_Texture, but per vertex. As Render takes a triangle's material from its first
// corner, which is its oldest vertex, a change in mid-strip shows late: changed before vertex 3,
// it first appears on the triangle closed by vertex 5.
int DynamicMeshClass::Set_Vertex_Material(VertexMaterialClass* material, bool no_search, int pass) {
  if (REPORT_IF(pass < 0 || pass >= MAX_PASSES) || REPORT_IF(!material)) return -1;
  MeshMaterialDescClass* desc = Model->Peek_Material_Desc();
  MaterialInfoClass* info = Model->Peek_Material_Info();
  const bool has_any = info->Vertex_Material_Count() > 0;
  VertexMaterialClass* current =
      has_any && MaterialIndex[pass] != -1 ? info->Peek_Vertex_Material(MaterialIndex[pass]) : nullptr;
  if (current == material) return MaterialIndex[pass];
  if (current && !PerVertexMaterial[pass]) {
    for (int v = 0; v < Model->Get_Vertex_Count(); ++v) desc->Set_Material(v, current, pass);
    PerVertexMaterial[pass] = true;
  }
  int index = -1;
  if (!no_search)
    for (int i = 0; i < info->Vertex_Material_Count() && index < 0; ++i)
      if (info->Peek_Vertex_Material(i) == material) index = i;
  if (index < 0) index = info->Add_Vertex_Material(material);
  MaterialIndex[pass] = index;
  if (!PerVertexMaterial[pass]) desc->Set_Single_Material(material, pass);
  return index;
}

// Applies to the whole pass, including triangles already emitted, unlike a texture or material
// switch.
void DynamicMeshClass::Set_Shader(ShaderClass shader, int pass) {
  if (REPORT_IF(pass < 0 || pass >= MAX_PASSES)) return;
  Model->Peek_Material_Desc()->Set_Single_Shader(shader, pass);
}

void DynamicMeshClass::Set_Pass_Count(int passes) { Model->Peek_Material_Desc()->Set_Pass_Count(passes); }

// Going back to level 0 does not set SORT again; the caller has to do that if the mesh should be
// sorted.
void DynamicMeshClass::Set_Sort_Level(int level) {
  SortLevel = level;
  if (level != 0) Model->Set_Flag(MeshGeometryClass::SORT, false);
}

MaterialInfoClass* DynamicMeshClass::Get_Material_Info() {
  MaterialInfoClass* info = Model->Peek_Material_Info();
  info->Add_Ref();
  return info;
}

// Bounds are brought up to date only when asked for, so adding many vertices costs one
// computation. Model is a pointer, which is why a const method can do this.
void DynamicMeshClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  if (Model->Get_Flag(MeshGeometryClass::DIRTY_BOUNDS)) Model->Compute_Bounds(nullptr);
  Model->Get_Bounding_Sphere(sphere.Center, sphere.Radius);
}

void DynamicMeshClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  if (Model->Get_Flag(MeshGeometryClass::DIRTY_BOUNDS)) Model->Compute_Bounds(nullptr);
  Model->Get_Bounding_Box(box);
}

// With static sort lists enabled, a mesh with a sort level is only queued; it is drawn by a call
// made while they are disabled. Otherwise the mesh is culled against the camera frustum, then the
// world transform is set, which the model's Render expects to be current.
void DynamicMeshClass::Render(RenderContextClass& context) {
  if (!Is_Shown() || PolyIndex == 0) return;
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel != 0) {
    QF3D::Add_To_Static_Sort_List(this, unsigned(SortLevel));
    return;
  }
  CameraClass& camera = context.Camera;
  camera.Update_Frustum();
  if (CollisionTests::Overlap_Test(camera.Get_Frustum(), Get_Bounding_Box()) == OUTSIDE) return;
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
  Model->Render();
}

// ---------------------------------------------------------------------------------------------
// Screen meshes drawn as dynamic meshes

namespace {

// Screen space has y pointing down, so its strips start with the other winding.
class ScreenStripMeshClass : public DynamicMeshClass {
 public:
  // Starts without capacity; Draw_Screen_Mesh sizes it for the first mesh that has vertices or
  // triangles.
  ScreenStripMeshClass() : DynamicMeshClass(0, 0) {}
  // The parity is the reverse of the base class: the third vertex gives (0,2,1) and the fourth
  // (1,2,3).
  bool Flip_Winding() const override { return (StripVertexCount & 1) != 0; }
};

// Returns a reference to the pointer itself, so that Draw_Screen_Mesh can fill it and Remove_Hooks
// can clear it.
ScreenStripMeshClass*& Screen_Scratch() {
  static ScreenStripMeshClass* mesh = nullptr;
  return mesh;
}

// Takes the bytes in the ARGB order that Packed writes and returns them as red, green, blue,
// alpha.
Vector4 Unpacked(uint32_t argb) {
  return Vector4(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f);
}

void Draw_Screen_Mesh(DynamicScreenMeshClass& screen, RenderContextClass& /*context*/) {
  ScreenStripMeshClass*& scratch = Screen_Scratch();
  if (!scratch) scratch = new ScreenStripMeshClass;
  const int verts = screen.Get_Vertex_Count();
  // The scratch mesh only grows, each capacity on its own: with room for 10 triangles and 40
  // vertices, a request for 20 and 30 makes it 20 and 40. Either branch leaves it empty.
  if (scratch->Get_Max_Vertices() < verts || scratch->Get_Max_Polys() < screen.Get_Num_Polys()) {
    scratch->Resize(std::max(screen.Get_Num_Polys(), scratch->Get_Max_Polys()),
                    std::max(verts, scratch->Get_Max_Vertices()));
  } else {
    scratch->Reset();
  }
  // Must follow the Resize or Reset above, which sets up the material description anew.
  scratch->Set_Shader(ShaderClass(screen.Get_Shader()));
  for (int s = 0; s < screen.Get_Strip_Count(); ++s) {
    // A strip without a texture keeps the one selected by the strip before it.
    if (TextureClass* texture = screen.Peek_Strip_Texture(s)) scratch->Set_Texture(texture);
    scratch->Begin_Tri_Strip();
    const int first = screen.Get_Strip_First(s);
    for (int v = first; v < first + screen.Get_Strip_Vertex_Count(s); ++v) {
      const Vector3& p = screen.Peek_Position(v);
      // The colour has to be set before End_Vertex, which stores the current colour with the
      // vertex.
      scratch->Set_Color(Unpacked(screen.Peek_Color(v)));
      scratch->Location(p.x, p.y, p.z);
      scratch->Set_UV(screen.Peek_UV(v).x, screen.Peek_UV(v).y);
      scratch->End_Vertex();
    }
    scratch->End_Tri_Strip();
  }
  DynamicMeshModelClass* model = scratch->Peek_Model();
  // Set for each draw, since the scratch mesh serves sorted and unsorted screen meshes in turn.
  model->Set_Flag(MeshGeometryClass::SORT, screen.Is_Sorted());
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(screen.Get_Transform()));
  model->Render();
  // The textures are not kept past the draw.
  scratch->Reset();
}

}  // namespace

void DynamicMeshClass::Install_Hooks() { DynamicScreenMeshClass::Draw_Hook = &Draw_Screen_Mesh; }

// The hook is taken out before the scratch mesh is released. Clearing the pointer lets a later
// Install_Hooks start over, as the next draw then creates a new scratch mesh.
void DynamicMeshClass::Remove_Hooks() {
  DynamicScreenMeshClass::Draw_Hook = nullptr;
  if (ScreenStripMeshClass*& scratch = Screen_Scratch()) {
    scratch->Release_Ref();
    scratch = nullptr;
  }
}
