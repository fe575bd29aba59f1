// The shader renderer: buckets per shader kind, pass lists, render nodes and the device hooks.

#include "engine/mesh/shd/shdrenderer.h"

#include "base/report/debug_report.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shd/shdsubmesh.h"

// Draws the queued shader sub-meshes grouped by shader type and by pass. Get_Render_Node picks a
// bucket from the definition's type ID and builds a node with its own vertex and index buffers;
// Queue links the node into one list per pass, and Flush empties those lists, letting the first
// node of each set up the pass for the rest. A node holds references on its bucket, sub-mesh and
// implementation but only plain pointers to mesh and context, so both must live until the Flush.
ShdRendererClass* ShdRendererClass::Instance = nullptr;

// ---------------------------------------------------------------------------------------------
// Buckets and nodes.

ShdRenderBucketClass::~ShdRenderBucketClass() {
  // A dying node releases its bucket before its base destructor unlinks it, so the last release
  // can arrive here with that node still in a list. Emptying the lists first keeps it from
  // unlinking itself from freed memory.
  for (ShdPassListClass& list : PassLists)
    while (list.Remove_Head()) {
    }
}

ShdRenderNodeClass::ShdRenderNodeClass(ShdRenderBucketClass* bucket, ShdNodeMeshClass* mesh,
                                       ShdSubMeshClass* sub_mesh)
    : Bucket(bucket), Mesh(mesh), SubMesh(sub_mesh), Impl(sub_mesh->Peek_Impl()) {
  Bucket->Add_Ref();
  SubMesh->Add_Ref();
  // Referenced apart from the sub-mesh, because Set_Impl can swap the sub-mesh's implementation
  // later while these buffers stay in this one's layout.
  Impl->Add_Ref();

  const ShdVertexSource source = SubMesh->Get_Vertex_Source();
  const int vertex_count = SubMesh->Get_Vertex_Count();
  const int poly_count = SubMesh->Get_Polygon_Count();
  const uint32_t usage = Impl->Uses_Hardware_Processing() ? USAGE_DEFAULT : USAGE_SOFTWAREPROCESSING;
  int streams = Impl->Get_Stream_Count();
  if (REPORT_IF(streams > MAX_STREAMS)) streams = MAX_STREAMS;
  // The buffer pointers stay null from their initialisers, which Render checks before drawing.
  if (vertex_count <= 0 || poly_count <= 0) return;  // nothing to draw: no buffers
  for (int i = 0; i < streams; ++i) {
    const int size = Impl->Get_Vertex_Size(i);
    auto* vb = new DX8VertexBufferClass(0, (unsigned short)(vertex_count), usage, uint32_t(size));
    {
      VertexBufferClass::WriteLockClass lock(vb);
      if (lock.Get_Vertex_Array()) Impl->Fill_Vertices(i, lock.Get_Vertex_Array(), source, vertex_count);
    }
    VertexBuffers[i] = vb;
  }
  const int index_count = 3 * poly_count;
  // 21845 triangles give 65535 indices and pass; 21846 give 65538 and are refused. IndexBuffer
  // then stays null and the node draws nothing.
  if (REPORT_IF(index_count > 0xFFFF)) return;  // the index buffer counts 16 bits
  IndexBuffer = new DX8IndexBufferClass((unsigned short)(index_count), usage);
  IndexBufferClass::WriteLockClass lock(IndexBuffer);
  unsigned short* out = lock.Get_Index_Array();
  const TriIndex* polys = SubMesh->Get_Polygon_Array();
  if (!out || !polys) return;
  for (int i = 0; i < poly_count; ++i) {
    out[3 * i] = polys[i].I;
    out[3 * i + 1] = polys[i].J;
    out[3 * i + 2] = polys[i].K;
  }
}

ShdRenderNodeClass::~ShdRenderNodeClass() {
  for (VertexBufferClass*& vb : VertexBuffers)
    if (vb) vb->Release_Ref();
  if (IndexBuffer) IndexBuffer->Release_Ref();
  Impl->Release_Ref();
  SubMesh->Release_Ref();
  Bucket->Release_Ref();
  // The base destructor takes the node out of the pass lists.
}

void ShdRenderNodeClass::Queue(RenderContextClass& context) {
  Context = &context;
  if (context.light_environment) LightEnv = *context.light_environment;
  const int passes = Impl->Get_Pass_Count();
  // An implementation reporting 6 passes is queued for passes 0 to 3 only, since the bucket has 4
  // lists.
  for (int p = 0; p < passes && p < ShdRenderBucketClass::MAX_PASSES; ++p) Bucket->PassLists[p].Add_Tail(this, true);
}

// Flush calls this on the first node of a list only, so what it sets must suit every node in that
// list. Starting from the default state keeps settings of the previous pass or kind from leaking
// in.
void ShdRenderNodeClass::Begin_Pass(int pass) {
  DX8Wrapper::Apply_Default_State();
  if (Context) Impl->Begin_Pass(pass, *Context);
}

void ShdRenderNodeClass::Render(int pass) {
  if (!Context || !Impl->Begin_Node(*Mesh, *Context, pass)) return;
  if (!VertexBuffers[0] || !IndexBuffer) return;  // an empty sub-mesh draws nothing
  const int streams = Impl->Get_Stream_Count();
  for (int i = 0; i < streams && i < MAX_STREAMS; ++i) DX8Wrapper::Set_Vertex_Buffer(VertexBuffers[i], unsigned(i));
  DX8Wrapper::Set_Index_Buffer(IndexBuffer, 0);
  // The transform is read at draw time, not at Queue time, so a mesh moved in between is drawn at
  // its latest place.
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Mesh->Get_Node_Transform()));

  // The implementation's light constants come from the copy taken at Queue time; the context
  // gets its own environment back afterwards, so that it never keeps a pointer into the node.
  LightingEnvironmentClass* const previous = Context->light_environment;
  Context->light_environment = &LightEnv;
  Impl->Render_Node(pass, *Context);
  Context->light_environment = previous;

  DX8Wrapper::Draw_Triangles(0, unsigned(SubMesh->Get_Polygon_Count()), 0, unsigned(SubMesh->Get_Vertex_Count()));
}

// ---------------------------------------------------------------------------------------------
// The renderer.

ShdRendererClass::~ShdRendererClass() {
  // This drops only the renderer's own reference; a bucket lives on while nodes still refer to it.
  for (ShdRenderBucketClass*& bucket : Buckets) {
    if (bucket) bucket->Release_Ref();
    bucket = nullptr;
  }
}

void ShdRendererClass::Init() {
  if (REPORT_IF(Instance != nullptr)) return;
  Instance = new ShdRendererClass;
  Reacquire_Resources();
}

void ShdRendererClass::Shutdown() {
  Release_Resources();
  delete Instance;
  Instance = nullptr;
}

void ShdRendererClass::Release_Resources() {
  for (uint32_t id = 1; id < SHD_TYPE_COUNT; ++id) {
    if (ShdDefClass* def = Create_Shd_Def(id)) {
      def->Release_Device_Resources();
      def->Release_Ref();
    }
  }
}

void ShdRendererClass::Reacquire_Resources() {
  // ID 0 is skipped, as Get_Render_Node refuses it too. Each definition is needed only for the one
  // call, so its reference is given back at once.
  for (uint32_t id = 1; id < SHD_TYPE_COUNT; ++id) {
    if (ShdDefClass* def = Create_Shd_Def(id)) {
      def->Create_Device_Resources();
      def->Release_Ref();
    }
  }
}

ShdRenderNodeClass* ShdRendererClass::Get_Render_Node(ShdNodeMeshClass* mesh, ShdSubMeshClass* sub_mesh) {
  if (REPORT_IF(!mesh || !sub_mesh || !sub_mesh->Peek_Impl() || !sub_mesh->Peek_Impl()->Peek_Definition()))
    return nullptr;
  const uint32_t index = sub_mesh->Peek_Impl()->Peek_Definition()->Get_Type_ID();
  if (REPORT_IF(index == 0 || index >= SHD_TYPE_COUNT)) return nullptr;
  // A bucket is made at the first node of its type. The reference from its creation belongs to the
  // renderer, and the node adds its own.
  if (!Buckets[index]) Buckets[index] = new ShdRenderBucketClass;
  return new ShdRenderNodeClass(Buckets[index], mesh, sub_mesh);
}

void ShdRendererClass::Flush() {
  DX8Wrapper::Invalidate_Cached_Render_States();
  DX8Wrapper::Apply_Default_State();
  DX8Wrapper::Apply_Render_State_Changes();
  for (ShdRenderBucketClass* bucket : Buckets) {
    if (!bucket) continue;
    for (int p = 0; p < ShdRenderBucketClass::MAX_PASSES; ++p) {
      ShdPassListClass& list = bucket->PassLists[p];
      // Removing before drawing leaves every list empty after the Flush, so a node must be queued
      // again to be drawn again. The cast holds because Queue is what fills these lists, with
      // render nodes.
      auto* first = static_cast<ShdRenderNodeClass*>(list.Remove_Head());
      if (!first) continue;
      first->Begin_Pass(p);
      first->Render(p);
      while (auto* node = static_cast<ShdRenderNodeClass*>(list.Remove_Head())) node->Render(p);
    }
  }
  DX8Wrapper::Invalidate_Cached_Render_States();
  DX8Wrapper::Apply_Default_State();
}

void ShdRendererClass::Flush_Hook() {
  // The hook is a plain function pointer, so this static function passes the call on to the
  // virtual Flush, and does nothing outside Init and Shutdown.
  if (Instance) Instance->Flush();
}

void ShdRendererClass::Install_Hooks() {
  DX8Hooks.Shader_Renderer_Init = &Init;
  DX8Hooks.Shader_Renderer_Shutdown = &Shutdown;
  DX8Hooks.Shader_Renderer_Release_Resources = &Release_Resources;
  DX8Hooks.Shader_Renderer_Reacquire_Resources = &Reacquire_Resources;
  QF3DHooks.Shader_Renderer_Flush = &Flush_Hook;
}

void ShdRendererClass::Remove_Hooks() {
  DX8Hooks.Shader_Renderer_Init = nullptr;
  DX8Hooks.Shader_Renderer_Shutdown = nullptr;
  DX8Hooks.Shader_Renderer_Release_Resources = nullptr;
  DX8Hooks.Shader_Renderer_Reacquire_Resources = nullptr;
  QF3DHooks.Shader_Renderer_Flush = nullptr;
}
