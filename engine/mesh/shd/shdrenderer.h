#pragma once
// ShdRendererClass: collects the sub-meshes of the shader meshes rendered during a frame and draws
// them after the ordinary meshes, grouped by shader kind and by pass, so that each kind's per-pass
// device state is set once per pass. It also owns the moments at which the shader kinds create
// and drop their programs: device creation, around every device reset, and device release.
//
// One instance exists from device creation to device release (Init / Shutdown, called through the
// device layer's hooks). A mesh instance asks it for one render node per sub-mesh at its first
// render and queues the nodes at every render; Flush draws what was queued, once per pass.

#include "Qflib/multilist.h"
#include "Qflib/refcount.h"
#include "engine/core/lightenv.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdimpl.h"

class IndexBufferClass;
class RenderContextClass;
class ShdSubMeshClass;
class VertexBufferClass;

using ShdPassListClass = MultiLinkListClass;

class ShdRenderBucketClass : public RefCountedClass {
 public:
  static constexpr int MAX_PASSES = 4;
  ShdRenderBucketClass() = default;
  ~ShdRenderBucketClass() override;
  ShdPassListClass PassLists[MAX_PASSES];
};

class ShdRenderNodeClass : public MultiLinkObjectClass {
 public:
  // Builds the node's vertex and index buffers from the sub-mesh in its implementation's layout.
  ShdRenderNodeClass(ShdRenderBucketClass* bucket, ShdNodeMeshClass* mesh, ShdSubMeshClass* sub_mesh);
  ShdRenderNodeClass(const ShdRenderNodeClass&) = delete;
  ShdRenderNodeClass& operator=(const ShdRenderNodeClass&) = delete;
  ~ShdRenderNodeClass() override;

  // Records the context (and a copy of its light environment, when it has one) and puts the node
  // at the tail of its bucket's list of every pass it takes; a node already there stays once.
  void Queue(RenderContextClass& context);
  void Begin_Pass(int pass);
  void Render(int pass);

  ShdSubMeshClass* Peek_Sub_Mesh() const { return SubMesh; }
  VertexBufferClass* Peek_Vertex_Buffer(int stream = 0) const { return VertexBuffers[stream & 1]; }
  IndexBufferClass* Peek_Index_Buffer() const { return IndexBuffer; }

 private:
  ShdRenderBucketClass* Bucket;
  ShdNodeMeshClass* Mesh;  // the mesh owns the node
  ShdSubMeshClass* SubMesh;
  ShdImplClass* Impl;      // the sub-mesh's, at the node's construction
  static constexpr int MAX_STREAMS = 2;  // the streams the device wrapper binds
  VertexBufferClass* VertexBuffers[MAX_STREAMS] = {};
  IndexBufferClass* IndexBuffer = nullptr;
  LightingEnvironmentClass LightEnv;
  RenderContextClass* Context = nullptr;  // valid from Queue to the Flush of that frame
};

class ShdRendererClass {
 public:
  ShdRendererClass() = default;
  ShdRendererClass(const ShdRendererClass&) = delete;
  ShdRendererClass& operator=(const ShdRendererClass&) = delete;
  virtual ~ShdRendererClass();

  // Device creation: makes the renderer and has every kind create its programs.
  static void Init();
  // Device release: releases the programs and deletes the renderer.
  static void Shutdown();
  // Around every device reset: every kind releases, then creates again, its programs.
  static void Release_Resources();
  static void Reacquire_Resources();
  // The one renderer, or null outside Init .. Shutdown.
  static ShdRendererClass* Peek_Instance() { return Instance; }
  // Fills the device layer's and the frame's hooks of the renderer; Remove_Hooks clears them.
  static void Install_Hooks();
  static void Remove_Hooks();

  // A new node (owned by the caller) for a sub-mesh of a mesh instance, in the bucket of the
  // sub-mesh's shader kind; null for a sub-mesh without implementation or of an unknown kind.
  virtual ShdRenderNodeClass* Get_Render_Node(ShdNodeMeshClass* mesh, ShdSubMeshClass* sub_mesh);
  // Draws every queued node: bucket by bucket, pass by pass, in the order of their Queue calls.
  virtual void Flush();

 private:
  static void Flush_Hook();

  ShdRenderBucketClass* Buckets[SHD_TYPE_COUNT] = {};
  static ShdRendererClass* Instance;
};
