/*
 * Finds edges where two triangles meet at the same positions through different vertices, and
 * bridges each with two filler triangles. Build_For marks positions held by several vertices, then
 * walks the triangle edges between them, matching each with an earlier edge through a table keyed
 * on position bits. Add_Polygon extends the look arrays that the constructor found in the model's
 * description, in step with the triangle list, and Shrink trims the storage at the end. Textures
 * and materials are borrowed, so they must outlive the filler.
 */
#include "engine/mesh/ngapfill.h"

#include <cstring>
#include <unordered_map>

#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/meshdata.h"

namespace {

// Positions compare by their three coordinates; edges by the bytes of their two positions.
struct PositionKey {
  float X, Y, Z;
  bool operator==(const PositionKey& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
};

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct PositionHash {
  size_t operator()(const PositionKey& k) const {
    // Equal coordinates with different bits (0 and -0) must land together.
    auto norm = [](float f) { return f == 0.0f ? 0u : Bits(f); };
    return (size_t(norm(k.X)) * 73856093u) ^ (size_t(norm(k.Y)) * 19349663u) ^ (size_t(norm(k.Z)) * 83492791u);
  }
};

struct EdgeKey {
  uint32_t Bytes[6];
  bool operator==(const EdgeKey& o) const { return std::memcmp(Bytes, o.Bytes, sizeof(Bytes)) == 0; }
};

struct EdgeHash {
  size_t operator()(const EdgeKey& k) const {
    size_t h = 1469598103934665603ull;
    for (uint32_t b : k.Bytes) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

// An edge met earlier and its triangle; C and D are vertex indices in that triangle's winding
// order.
struct OpenEdge {
  uint16_t C, D;
  int Triangle;
};

// The order value of one position: ((X * 37 + Y) * 37 + Z) over the raw bits, wrapping.
int32_t Order_Value(const Vector3& p) {
  // Unsigned, because the products overflow and signed overflow would be undefined.
  uint32_t v = Bits(p.x);
  v = v * 37u + Bits(p.y);
  v = v * 37u + Bits(p.z);
  return int32_t(v);
}

// Gives both directions of an edge one key, since neighbouring triangles usually run along it in
// opposite directions. With order values 5 and 9, the position with 5 goes first whichever
// argument it is.
EdgeKey Make_Edge_Key(const Vector3& a, const Vector3& b) {
  const Vector3* first = &b;
  const Vector3* second = &a;
  if (Order_Value(a) < Order_Value(b)) first = &a, second = &b;
  EdgeKey k;
  k.Bytes[0] = Bits(first->x), k.Bytes[1] = Bits(first->y), k.Bytes[2] = Bits(first->z);
  k.Bytes[3] = Bits(second->x), k.Bytes[4] = Bits(second->y), k.Bytes[5] = Bits(second->z);
  return k;
}

}  // namespace

NPatchGapFillerClass::NPatchGapFillerClass(MeshDataClass* model) : Model(model) {
  const MeshMaterialDescClass& d = *model->Peek_Current_Material_Desc();
  // Upper bound: 3 edges per triangle, each adding at most 2 fillers, so 100 triangles reserve
  // 600.
  const size_t capacity = size_t(model->Get_Polygon_Count()) * 6;
  Polys.reserve(capacity);
  for (int p = 0; p < MAX_PASSES; ++p) {
    HasShaders[p] = d.Has_Shader_Array(p);
    HasMaterials[p] = d.Has_Material_Array(p);
    if (HasShaders[p]) Shaders[p].reserve(capacity);
    if (HasMaterials[p]) Materials[p].reserve(capacity);
    for (int s = 0; s < MAX_STAGES; ++s) {
      HasTextures[p][s] = d.Has_Texture_Array(p, s);
      if (HasTextures[p][s]) Textures[p][s].reserve(capacity);
    }
  }
}

void NPatchGapFillerClass::Add_Polygon(int source, uint16_t a, uint16_t b, uint16_t c) {
  const MeshMaterialDescClass& d = *Model->Peek_Current_Material_Desc();
  Polys.push_back(TriIndex{a, b, c});
  // Materials are per vertex in the description but per triangle here, so the source triangle's
  // first corner decides.
  const uint16_t first = Model->Get_Polygon_Array()[source].I;
  for (int p = 0; p < d.Get_Pass_Count() && p < MAX_PASSES; ++p) {
    if (HasShaders[p]) Shaders[p].push_back(d.Get_Shader(source, p));
    if (HasMaterials[p]) Materials[p].push_back(d.Peek_Material(first, p));
    for (int s = 0; s < MAX_STAGES; ++s)
      if (HasTextures[p][s]) Textures[p][s].push_back(d.Peek_Texture(source, p, s));
  }
}

void NPatchGapFillerClass::Shrink() {
  Polys.shrink_to_fit();
  for (int p = 0; p < MAX_PASSES; ++p) {
    Shaders[p].shrink_to_fit();
    Materials[p].shrink_to_fit();
    for (auto& t : Textures[p]) t.shrink_to_fit();
  }
}

TextureClass* const* NPatchGapFillerClass::Get_Texture_Array(int pass, int stage) const {
  if (pass < 0 || pass >= MAX_PASSES || stage < 0 || stage >= MAX_STAGES || !HasTextures[pass][stage]) return nullptr;
  return Textures[pass][stage].data();
}

VertexMaterialClass* const* NPatchGapFillerClass::Get_Material_Array(int pass) const {
  if (pass < 0 || pass >= MAX_PASSES || !HasMaterials[pass]) return nullptr;
  return Materials[pass].data();
}

const ShaderClass* NPatchGapFillerClass::Get_Shader_Array(int pass) const {
  if (pass < 0 || pass >= MAX_PASSES || !HasShaders[pass]) return nullptr;
  return Shaders[pass].data();
}

void NPatchGapFillerClass::Build_For(MeshDataClass* model) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  Build_For(model, DX8Wrapper::Is_Initted() && caps && caps->Support_NPatches());
}

void NPatchGapFillerClass::Build_For(MeshDataClass* model, bool device_supports_npatches) {
  if (!model || !device_supports_npatches || !model->Get_Flag(MeshGeometryClass::ALLOW_NPATCHES) ||
      model->GapFiller)
    return;
  const Vector3* positions = model->Get_Vertex_Array();
  const TriIndex* polys = model->Get_Polygon_Array();
  if (!positions || !polys) return;
  const int vcount = model->Get_Vertex_Count();

  // The tables live for one build; the filler never holds pointers into them.
  static std::unordered_map<PositionKey, int, PositionHash> seen;
  static std::unordered_map<PositionKey, bool, PositionHash> seams;
  static std::unordered_map<EdgeKey, OpenEdge, EdgeHash> open_edges;
  // Static tables outlive the call, so they start empty here, and two builds must not run at the
  // same time.
  seen.clear(), seams.clear(), open_edges.clear();

  auto key = [&](int v) { return PositionKey{positions[v].x, positions[v].y, positions[v].z}; };
  for (int v = 0; v < vcount; ++v) {
    const PositionKey k = key(v);
    // The first vertex at a position goes into seen; any later one marks that position as a seam.
    if (seen.count(k)) seams.emplace(k, true);
    else seen.emplace(k, v);
  }

  NPatchGapFillerClass* filler = nullptr;
  for (int t = 0; t < model->Get_Polygon_Count(); ++t) {
    const uint16_t corner[3] = {polys[t].I, polys[t].J, polys[t].K};
    bool on_seam[3];
    for (int k = 0; k < 3; ++k) on_seam[k] = seams.count(key(corner[k])) != 0;
    for (int e = 0; e < 3; ++e) {
      const int ia = e, ib = (e + 1) % 3;
      if (!on_seam[ia] || !on_seam[ib]) continue;
      const uint16_t a = corner[ia], b = corner[ib];
      const EdgeKey k = Make_Edge_Key(positions[a], positions[b]);
      auto found = open_edges.find(k);
      if (found == open_edges.end()) {
        open_edges.emplace(k, OpenEdge{a, b, t});
        continue;
      }
      const OpenEdge& o = found->second;
      // An ordinary inner edge uses the same vertices on both sides and cannot open, so edges with
      // a vertex in common are not bridged.
      if (a == o.C || a == o.D || b == o.C || b == o.D) continue;
      if (!filler) {
        // Created at the first match, so a model without one keeps GapFiller null.
        filler = new NPatchGapFillerClass(model);
        model->GapFiller = filler;
      }
      // Example: triangle 0 stored edge 0 to 1, and triangle 1 runs from 4 to 3, with 3 placed on
      // 0 and 4 on 1. The fillers are (3, 1, 0) with the look of triangle 1 and (4, 1, 3) with
      // that of triangle 0. Each has two corners at one position, hence no area until
      // tessellation.
      filler->Add_Polygon(t, b, o.D, o.C);
      filler->Add_Polygon(o.Triangle, a, o.D, b);
    }
  }
  seen.clear(), seams.clear(), open_edges.clear();
  if (filler) filler->Shrink();
}
