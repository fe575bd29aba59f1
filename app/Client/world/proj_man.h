#pragma once
// The shadow machinery of the projector scene.
//
// ProjectorManagerClass keeps the scene's shadow projectors in a static list (stationary casters,
// over a box tree) and a dynamic list (the rest, over a grid) and once a frame lays every visible
// projector onto the visible projection targets its volume reaches. A projector is set up (its
// silhouette rendered) at most once a frame and only when it reaches a target; a caster never
// receives its own shadow.
//
// ShadowSourceClass is a track's caster side: it owns a ShadowProjectorClass aimed along the
// manager's shadow direction and fitted around the track's drawn object. Each frame the projector
// renders the caster as a black silhouette into a small render target, or, for simple shadows and
// where no render target can be made, shows the blob texture "shadow.tga".
//
// ProjectionTargetClass is a track's receiving side: it collects the projectors that reach it this
// frame and pushes their passes around the track's draw.

#include <cstdint>

#include "Qflib/multilist.h"
#include "Qflib/refcount.h"
#include "app/Client/world/rs_track.h"
#include "engine/core/texproject.h"
#include "engine/math/vector3.h"

class BoxTreeCullSystemClass;
class CameraClass;
class GridCullSystemClass;
class ShadowSourceClass;
class TextureClass;
class VertexMaterialClass;

// How the shadow projectors of a scene are made.
class ProjectionDefClass : public RefCountedClass {
 public:
  bool Additive = false;    // false: the shadow darkens
  float Intensity = 0.75f;
  int32_t TextureSize = 64;  // side of the shadow's render target in texels
};

class ShadowProjectorClass : public TexProjectClass {
 public:
  explicit ShadowProjectorClass(ShadowSourceClass* owner) : Owner(owner) {}
  void Pre_Render_Update(const Matrix3x4& camera) override;
  // The casting track, or null once the shadow source is gone.
  RenderStateTrackClass* Peek_Owner_Object() const;
  ShadowSourceClass* Peek_Owner() const { return Owner; }
  void Clear_Owner() { Owner = nullptr; }
  // Whether the projector has a picture to lay: its render target or the blob. One without (no
  // render target and no readable "shadow.tga") is laid nowhere, for it would darken its whole volume.
  bool Has_Picture() const;

 private:
  ShadowSourceClass* Owner;  // not referenced
};

class ProjectorManagerClass {
 public:
  static constexpr const char* SHADOW_BLOB_TEXTURE = "shadow.tga";
  static constexpr uint32_t SHADOW_SHADER = 0x84417;
  static constexpr uint32_t FLAG_SHADOW = 0x10;

  ProjectorManagerClass();
  ProjectorManagerClass(const ProjectorManagerClass&) = delete;
  ProjectorManagerClass& operator=(const ProjectorManagerClass&) = delete;
  virtual ~ProjectorManagerClass();

  void Add_Static_Projector(TexProjectClass* newprojector);
  void Add_Dynamic_Projector(TexProjectClass* newprojector);
  void Remove_Static_Projector(TexProjectClass* projector);
  void Remove_Dynamic_Projector(TexProjectClass* projector);
  void Remove_All_Projectors();

  void Set_Shadow_Direction(const Vector3& direction) { ShadowDirection = direction; }
  const Vector3& Get_Shadow_Direction() const { return ShadowDirection; }
  // With a reference added; made at the first call.
  CameraClass* Get_Shadow_Camera();
  VertexMaterialClass* Get_Shadow_Material();
  // The blob texture, loaded at the first call (null, reported once, when no picture of that name
  // can be read).
  TextureClass* Peek_Shadow_Blob_Texture();

  // Lays the visible projectors onto the visible targets (dynamic_targets D, static_targets S) of the
  // two receiver systems.
  void Apply_Projectors(CameraClass* camera, const MultiLinkListClass& dynamic_targets,
                        const MultiLinkListClass& static_targets, BoxTreeCullSystemClass* static_receivers,
                        GridCullSystemClass* dynamic_receivers);

  // Both start on, so that shadows take effect.
  bool StaticProjectionEnabled = true;
  bool DynamicProjectionEnabled = true;

  const MultiLinkListClass& Peek_Static_Projector_List() const { return StaticProjectorList; }
  const MultiLinkListClass& Peek_Dynamic_Projector_List() const { return DynamicProjectorList; }
  BoxTreeCullSystemClass* Peek_Static_Projector_Culling_System() const { return StaticProjectorCullingSystem; }
  GridCullSystemClass* Peek_Dynamic_Projector_Culling_System() const { return DynamicProjectorCullingSystem; }
  // Projector set-ups (silhouette renders or blob choices) since the manager was made.
  int Get_Setup_Count() const { return SetupCount; }

 private:
  void Apply_List(CameraClass* camera, CullSystemClass* projectors, const MultiLinkListClass& dynamic_targets,
                  const MultiLinkListClass& static_targets, BoxTreeCullSystemClass* static_receivers,
                  GridCullSystemClass* dynamic_receivers);

  TextureClass* ShadowBlobTexture = nullptr;
  bool ShadowBlobMissing = false;
  CameraClass* ShadowCamera = nullptr;
  VertexMaterialClass* ShadowMaterial = nullptr;
  BoxTreeCullSystemClass* StaticProjectorCullingSystem = nullptr;
  GridCullSystemClass* DynamicProjectorCullingSystem = nullptr;
  Vector3 ShadowDirection{0.0f, 0.0f, 1.0f};
  MultiLinkListClass StaticProjectorList;
  MultiLinkListClass DynamicProjectorList;
  int SetupCount = 0;
};

class ShadowSourceClass : public TrackShadowSourceClass, public MultiLinkObjectClass {
 public:
  ShadowSourceClass(RenderStateTrackClass* track, ProjectionDefClass* definition, ProjectorManagerClass* manager);
  ~ShadowSourceClass() override;

  void Update() override;
  // The track's drawn object (null when the track wraps none).
  virtual RenderObjClass* Peek_Render_Object() const;
  virtual const Matrix3x4& Get_Transform() const;
  virtual RenderStateTrackClass* Peek_Owner() const { return Owner; }

  bool Is_Simple_Shadow() const { return SimpleShadow; }
  ShadowProjectorClass* Peek_Projection() const { return Projection; }
  ProjectorManagerClass* Peek_Manager() const { return Manager; }

 private:
  void Build_Projector();

  bool SimpleShadow = false;
  ShadowProjectorClass* Projection = nullptr;
  ProjectionDefClass* ProjectionDef = nullptr;
  ProjectorManagerClass* Manager;
  RenderStateTrackClass* Owner;
};

class ProjectionTargetClass : public TrackProjectionTargetClass, public MultiLinkObjectClass {
 public:
  ProjectionTargetClass(RenderStateTrackClass* owner, TrackCullObjectClass* cull_object,
                        ProjectorManagerClass* manager);
  ~ProjectionTargetClass() override;

  // Whether the projector was new to this frame's list.
  virtual bool Add_Projector(TexProjectClass* texProject);
  virtual bool Intersects(const AlignedBoxClass& box) const;
  virtual RenderStateTrackClass* Peek_Owner() const { return Owner; }

  void Pre_Render(RenderContextClass& context) override;
  void Post_Render(RenderContextClass& context) override;

  const MultiLinkListClass& Peek_Projectors() const { return Projectors; }
  TrackCullObjectClass* Peek_Cull_Object() const { return CullObject; }

 private:
  TrackCullObjectClass* CullObject;
  [[maybe_unused]] ProjectorManagerClass* Manager;  // kept with the object; nothing reads it yet
  MultiLinkListClass Projectors;
  RenderStateTrackClass* Owner;
};

// The target a track's cull object leads to, or null.
ProjectionTargetClass* Peek_Projection_Target_Of(const Cullable* cull_object);

// The track makers of the projector scene (the client's hook installation).
void Install_Projector_Track_Hooks();
void Remove_Projector_Track_Hooks();
