#include "engine/mesh/sortingrenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_statistics.h"
#include "engine/mesh/shader.h"

bool SortingRenderer::DrawEnabled = true;

namespace {

using RenderState = DX8Wrapper::RenderStateStruct;

// One deferred batch: the device state it was inserted with and what to draw of the bound buffers.
struct SortingStateNode {
  RenderState State;
  SphereClass Sphere;
  Vector3 ViewCenter;
  unsigned short StartIndex = 0;
  unsigned short PolygonCount = 0;
  unsigned short MinVertexIndex = 0;
  unsigned short VertexCount = 0;
};

// One pooled triangle: its indices in the merged vertex range and its batch's slot in the pool.
struct PolygonItem {
  unsigned short Indices[3];
  unsigned short Slot;
};

struct SortingData {
  std::vector<std::unique_ptr<SortingStateNode>> Nodes;  // every node ever made
  std::vector<SortingStateNode*> Sorted;  // waiting for Flush, in insertion order
  std::vector<SortingStateNode*> Batches;  // Flush's working copy, ordered by depth
  std::vector<SortingStateNode*> Clean;   // free nodes, reused from the back
  std::vector<SortingStateNode*> Pool;    // the sorting batches of the pool being filled
  unsigned PoolVertices = 0;
  unsigned PoolPolygons = 0;
  // Scratch arrays kept from flush to flush.
  std::vector<float> PolygonDepths;
  std::vector<PolygonItem> Items;
  std::vector<float> VertexDepths;
  std::vector<unsigned> Order;
};

SortingData& Data() {
  static SortingData data;
  return data;
}

bool Is_Sorting_Buffer(uint32_t type) { return type == BUFFER_TYPE_SORTING || type == BUFFER_TYPE_DYNAMIC_SORTING; }

void Recycle(SortingStateNode* node) {
  node->State.Release();
  Data().Clean.push_back(node);
}

// The view-space position of a point under world then view.
Vector3 To_View(const RenderState& state, const Vector3& p) {
  const Matrix4 m = state.view * state.world;
  const Vector4 v = m * Vector4(p.x, p.y, p.z, 1.0f);
  return Vector3(v.x, v.y, v.z);
}

// Whether two saved states leave the device the same after Apply_Render_State: shader, material,
// the textures of the stages the device has, the enabled lights up to the first disabled one, world
// and view. Pooled triangles of batches that agree draw in one run.
bool Same_Applied_State(const RenderState& a, const RenderState& b, int stages) {
  if (a.Shader != b.Shader || a.material != b.material) return false;
  for (int i = 0; i < stages; ++i)
    if (a.Textures[i] != b.Textures[i]) return false;
  for (unsigned i = 0; i < unsigned(DX8Wrapper::MAX_LIGHTS); ++i) {
    if (a.LightEnable[i] != b.LightEnable[i]) return false;
    if (!a.LightEnable[i]) break;
    if (std::memcmp(&a.Lights[i], &b.Lights[i], sizeof(D3DLIGHT8)) != 0) return false;
  }
  return a.world == b.world && a.view == b.view;
}

int Texture_Stages() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return caps ? std::min(caps->Get_Max_Textures_Per_Pass(), int(DX8Wrapper::MAX_TEXTURE_STAGES)) : 0;
}

// Partial restore of a pooled batch's state: shader, material, textures, lights and transforms
// through the device layer, which sends only what differs from what the device has.
void Apply_Render_State(const RenderState& state) {
  DX8Wrapper::Set_Shader(state.Shader);
  DX8Wrapper::Set_Material(state.material);
  const int stages = Texture_Stages();
  for (int i = 0; i < stages; ++i) DX8Wrapper::Set_Texture(unsigned(i), state.Textures[i]);
  for (unsigned i = 0; i < unsigned(DX8Wrapper::MAX_LIGHTS); ++i) {
    if (!state.LightEnable[i]) {
      DX8Wrapper::Set_Light(i, static_cast<const DX8LightDescClass*>(nullptr));
      break;
    }
    DX8Wrapper::Set_Light(i, state.Lights[i]);
  }
  DX8Wrapper::Set_Transform(D3DTS_WORLD, state.world);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, state.view);
}

// Ascending depth, equal depths in their order: kept as they are when already ordered, reversed when
// strictly descending, else sorted (the polygon count of one pool is at most 21845).
void Sort_Items(std::vector<unsigned>& order, const std::vector<float>& depth) {
  const size_t n = order.size();
  if (n < 2) return;
  size_t ordered = 0;
  for (size_t i = 1; i < n; ++i)
    if (!(depth[order[i]] < depth[order[i - 1]])) ++ordered;
  if (ordered == n - 1) return;
  if (ordered == 0) {
    std::reverse(order.begin(), order.end());
    return;
  }
  std::stable_sort(order.begin(), order.end(), [&depth](unsigned a, unsigned b) { return depth[a] < depth[b]; });
}

// Draws the pooled sorting batches as one merged range, their triangles farthest first, and empties
// the pool. Batches whose indices leave their own vertex range are reported and left out.
void Draw_Pool() {
  SortingData& d = Data();
  if (d.Pool.empty()) return;
  const unsigned total_vertices = d.PoolVertices;
  d.Items.clear();
  d.PolygonDepths.clear();
  d.Items.reserve(d.PoolPolygons);
  d.PolygonDepths.reserve(d.PoolPolygons);

  {
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, (unsigned short)total_vertices);
    VertexFormatXYZNDUV2* dst = nullptr;
    {
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      dst = lock.Get_Formatted_Vertex_Array();
      unsigned written = 0;
      for (size_t slot = 0; dst && slot < d.Pool.size(); ++slot) {
        SortingStateNode* node = d.Pool[slot];
        const RenderState& st = node->State;
        auto* svb = static_cast<SortingVertexBufferClass*>(st.vertex_buffers[0]);
        auto* sib = static_cast<SortingIndexBufferClass*>(st.index_buffer);
        const unsigned first_vertex = unsigned(st.vba_offset) + st.index_base_offset + node->MinVertexIndex;
        const unsigned first_index = unsigned(st.iba_offset) + node->StartIndex;
        if (REPORT_IF(!svb || !sib || first_vertex + node->VertexCount > svb->Get_Vertex_Count() ||
                      first_index + 3u * node->PolygonCount > sib->Get_Index_Count())) {
          node->VertexCount = 0;
          node->PolygonCount = 0;
          continue;
        }
        const Matrix4 m = st.view * st.world;
        const VertexFormatXYZNDUV2* src = svb->Get_Sorting_Vertex_Buffer() + first_vertex;
        d.VertexDepths.resize(std::max<size_t>(d.VertexDepths.size(), node->VertexCount));
        for (unsigned v = 0; v < node->VertexCount; ++v) {
          d.VertexDepths[v] = m[2].x * src[v].x + m[2].y * src[v].y + m[2].z * src[v].z + m[2].w;
          dst[written + v] = src[v];
        }
        const unsigned short* idx = sib->Get_Sorting_Index_Buffer() + first_index;
        const size_t items_before = d.Items.size();
        bool bad = false;
        for (unsigned p = 0; p < node->PolygonCount && !bad; ++p) {
          PolygonItem item{};
          float sum = 0.0f;
          for (int k = 0; k < 3; ++k) {
            const int local = int(idx[3 * p + k]) - int(node->MinVertexIndex);
            if (local < 0 || local >= int(node->VertexCount)) {
              bad = true;
              break;
            }
            sum += d.VertexDepths[local];
            item.Indices[k] = (unsigned short)(local + int(written));
          }
          item.Slot = (unsigned short)slot;
          d.Items.push_back(item);
          d.PolygonDepths.push_back(sum * 0.33333334f);
        }
        if (REPORT_IF(bad)) {
          d.Items.resize(items_before);
          d.PolygonDepths.resize(items_before);
          node->VertexCount = 0;
          node->PolygonCount = 0;
          continue;
        }
        node->MinVertexIndex = (unsigned short)written;
        written += node->VertexCount;
      }
    }

    if (dst && !d.Items.empty()) {
      d.Order.resize(d.Items.size());
      for (unsigned i = 0; i < d.Order.size(); ++i) d.Order[i] = i;
      Sort_Items(d.Order, d.PolygonDepths);

      IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, (unsigned short)(3 * d.Items.size()));
      bool locked = false;
      {
        IndexBufferLockClass::WriteLockClass lock(&indices);
        if (unsigned short* out = lock.Get_Index_Array()) {
          locked = true;
          for (unsigned i = 0; i < d.Order.size(); ++i)
            for (int k = 0; k < 3; ++k) out[3 * i + k] = d.Items[d.Order[i]].Indices[k];
        }
      }
      if (locked) {
        DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
        DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
        DX8Wrapper::Apply_Render_State_Changes();
        const bool was_enabled = DX8Wrapper::Is_Drawing_Enabled();
        DX8Wrapper::Enable_Drawing(SortingRenderer::DrawEnabled);
        // A run goes on across batches whose saved states leave the device the same (the layers of
        // one point or particle group, cut into buffers of their own): the triangles, their order
        // and the state they are drawn with stay as they are, only the draws are fewer. The run's
        // vertex range covers the ranges of all its batches.
        const int stages = Texture_Stages();
        size_t i = 0;
        while (i < d.Order.size()) {
          const unsigned short slot = d.Items[d.Order[i]].Slot;
          const SortingStateNode* node = d.Pool[slot];
          unsigned first_vertex = node->MinVertexIndex;
          unsigned end_vertex = first_vertex + node->VertexCount;
          unsigned short last_slot = slot;
          size_t end = i + 1;
          for (; end < d.Order.size(); ++end) {
            const unsigned short next = d.Items[d.Order[end]].Slot;
            if (next != last_slot) {
              const SortingStateNode* other = d.Pool[next];
              if (!Same_Applied_State(node->State, other->State, stages)) break;
              first_vertex = std::min<unsigned>(first_vertex, other->MinVertexIndex);
              end_vertex = std::max<unsigned>(end_vertex, unsigned(other->MinVertexIndex) + other->VertexCount);
              last_slot = next;
            }
          }
          Apply_Render_State(node->State);
          DX8Wrapper::Draw_Triangles(unsigned(3 * i), unsigned(end - i), first_vertex, end_vertex - first_vertex);
          i = end;
        }
        DX8Wrapper::Enable_Drawing(was_enabled);
      }
    }
  }

  for (SortingStateNode* node : d.Pool) Recycle(node);
  d.Pool.clear();
  d.PoolVertices = 0;
  d.PoolPolygons = 0;
}

// Adds a sorting batch to the pool, drawing the pool first when the batch would take it past what
// 16-bit counts and indices can address, or past the batch limit.
void Add_To_Pool(SortingStateNode* node) {
  SortingData& d = Data();
  if (node->PolygonCount == 0 || node->VertexCount == 0) {
    Recycle(node);
    return;
  }
  const bool full = d.Pool.size() >= SortingRenderer::MAX_POOL_BATCHES ||
                    d.PoolVertices + node->VertexCount > 0xFFFFu ||
                    3u * (d.PoolPolygons + node->PolygonCount) > 0xFFFFu;
  if (full) Draw_Pool();
  d.Pool.push_back(node);
  d.PoolVertices += node->VertexCount;
  d.PoolPolygons += node->PolygonCount;
}

void Draw_Whole(SortingStateNode* node) {
  DX8Wrapper::Set_Render_State(node->State);
  DX8Wrapper::Draw_Triangles(node->StartIndex, node->PolygonCount, node->MinVertexIndex, node->VertexCount);
  DX8Wrapper::Release_Render_State();
  Recycle(node);
}

void Insert_Hook(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index, unsigned vertex_count) {
  // A batch too large for the 16-bit counts is drawn at once rather than cut short.
  if (start_index > 0xFFFF || polygon_count > 0xFFFF || min_vertex_index > 0xFFFF || vertex_count > 0xFFFF) {
    DX8Wrapper::Draw_Triangles(start_index, polygon_count, min_vertex_index, vertex_count);
    return;
  }
  SortingRenderer::Insert_Triangles((unsigned short)start_index, (unsigned short)polygon_count,
                                    (unsigned short)min_vertex_index, (unsigned short)vertex_count);
}

}  // namespace

void SortingRenderer::Insert_Triangles(const SphereClass& bounding_sphere, unsigned short start_index,
                                       unsigned short polygon_count, unsigned short min_vertex_index,
                                       unsigned short vertex_count) {
  if (!QF3D::Is_Sorting_Enabled()) {
    DX8Wrapper::Draw_Triangles(start_index, polygon_count, min_vertex_index, vertex_count);
    return;
  }
  FrameStatistics::Record_Sorting_Statistics(polygon_count, vertex_count);
  SortingData& d = Data();
  SortingStateNode* node;
  if (!d.Clean.empty()) {
    node = d.Clean.back();
    d.Clean.pop_back();
  } else {
    d.Nodes.push_back(std::make_unique<SortingStateNode>());
    node = d.Nodes.back().get();
  }
  DX8Wrapper::Get_Render_State(node->State);
  node->Sphere = bounding_sphere;
  node->ViewCenter = To_View(node->State, bounding_sphere.Center);
  node->StartIndex = start_index;
  node->PolygonCount = polygon_count;
  node->MinVertexIndex = min_vertex_index;
  node->VertexCount = vertex_count;
  // Kept in insertion order: Flush orders the batches by depth with a stable sort, which gives
  // batches at one depth the order they came in, as a list kept sorted at every insertion would,
  // without the walk along the list that made each insertion cost more as the frame filled.
  d.Sorted.push_back(node);
}

void SortingRenderer::Insert_Triangles(unsigned short start_index, unsigned short polygon_count,
                                       unsigned short min_vertex_index, unsigned short vertex_count) {
  Insert_Triangles(SphereClass(Vector3(0.0f, 0.0f, 0.0f), 0.0f), start_index, polygon_count, min_vertex_index,
                   vertex_count);
}

void SortingRenderer::Flush() {
  ProfileScopeClass scope("SortingRenderer::Flush");
  SortingData& d = Data();
  Matrix4 old_view, old_world;
  if (DX8Wrapper::Is_View_Identity()) old_view.Make_Identity();
  else DX8Wrapper::Get_Transform(D3DTS_VIEW, old_view);
  if (DX8Wrapper::Is_World_Identity()) old_world.Make_Identity();
  else DX8Wrapper::Get_Transform(D3DTS_WORLD, old_world);

  // Farthest first, so that translucent batches drawn whole cover what lies behind them; batches at
  // one depth keep the order they came in.
  std::vector<SortingStateNode*>& batches = d.Batches;
  batches.clear();
  batches.swap(d.Sorted);  // the two arrays trade their memory from frame to frame
  std::stable_sort(batches.begin(), batches.end(),
                   [](const SortingStateNode* a, const SortingStateNode* b) { return a->ViewCenter.z < b->ViewCenter.z; });
  for (SortingStateNode* node : batches) {
    if (Is_Sorting_Buffer(node->State.index_buffer_type) && Is_Sorting_Buffer(node->State.vertex_buffer_types[0]))
      Add_To_Pool(node);
    else
      Draw_Whole(node);
  }
  Draw_Pool();

  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  IndexBufferLockClass::Reset(false);
  VertexBufferLockClass::Reset(false);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, old_view);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, old_world);
}

void SortingRenderer::Deinit() {
  SortingData& d = Data();
  for (SortingStateNode* node : d.Sorted) node->State.Release();
  for (SortingStateNode* node : d.Pool) node->State.Release();
  d.Sorted.clear();
  d.Batches.clear();
  d.Pool.clear();
  d.Clean.clear();
  d.Nodes.clear();
  d.PoolVertices = d.PoolPolygons = 0;
  d.PolygonDepths = {};
  d.Items = {};
  d.VertexDepths = {};
  d.Order = {};
}

unsigned SortingRenderer::Get_Pending_Count() { return unsigned(Data().Sorted.size()); }

void SortingRenderer::Install_Hooks() {
  DX8Hooks.Sorting_Insert_Triangles = &Insert_Hook;
  DX8Hooks.Sorting_Renderer_Deinit = &SortingRenderer::Deinit;
  QF3DHooks.Sorting_Renderer_Flush = &SortingRenderer::Flush;
}

void SortingRenderer::Remove_Hooks() {
  DX8Hooks.Sorting_Insert_Triangles = nullptr;
  DX8Hooks.Sorting_Renderer_Deinit = nullptr;
  QF3DHooks.Sorting_Renderer_Flush = nullptr;
}
