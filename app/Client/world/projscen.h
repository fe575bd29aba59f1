#pragma once
// ProjectorSceneClass: the scene in which render-state tracks cast shadows onto each other. It owns
// a projector manager (left out under "-NOPROJECTORS"), the shadow definition its shadow sources are
// made with, a box tree for the cull objects of stationary tracks and a grid for the rest. A track's
// flags decide, when it enters, whether it gets a cull object, a shadow source and a projection
// target. Once a frame Update_Projectors finds the visible targets and has the manager lay the
// visible projectors onto them.
//
// Tear-down: every object leaves the culling systems and the projector lists while these still
// exist, and the scene's reference to it is dropped exactly once; the definition goes with the
// manager.

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/math/vector3.h"

class BoxTreeCullSystemClass;
class CameraClass;
class GridCullSystemClass;
class ProjectionDefClass;
class ProjectorManagerClass;
class RenderObjClass;

class ProjectorSceneClass : public SceneClass {
 public:
  static constexpr int SCENE_ID_SPACE = 0x10002;
  static constexpr int TRACK_CLASS_ID = 0x10001;
  static constexpr const char* NO_PROJECTORS_SWITCH = "-NOPROJECTORS";

  ProjectorSceneClass();
  ~ProjectorSceneClass() override;

  // Runs the destructor and, when bit 0 of flags is set, gives the memory back; answers the object.
  ProjectorSceneClass* Destroy(uint32_t flags);

  int Get_Scene_ID() const override { return SCENE_ID_SPACE; }
  void Add_Render_Object(RenderObjClass* obj) override;
  void Remove_Render_Object(RenderObjClass* obj) override;
  void Remove_All_Render_Objects() override;
  virtual void Update_Projectors(CameraClass* camera);

  void Enable_Projectors();
  void Enable_Static_Culling();
  // The grid keeps its own default partition: the box and grain are accepted for the callers' sake.
  void Enable_Dynamic_Culling(const Vector3& min, const Vector3& max, float grain);

  ProjectorManagerClass* Peek_Projector_Manager() const { return ProjectorManager; }
  ProjectionDefClass* Peek_Default_Shadow_Def() const { return DefaultShadowDef; }
  BoxTreeCullSystemClass* Peek_Static_Culling_System() const { return StaticCullingSystem; }
  GridCullSystemClass* Peek_Dynamic_Culling_System() const { return DynamicCullingSystem; }

 protected:
  void Setup_Projection(RenderObjClass* obj);
  void Add_To_Static_Culling(RenderObjClass* obj);
  void Add_To_Dynamic_Culling(RenderObjClass* obj);

  ProjectorManagerClass* ProjectorManager = nullptr;
  ProjectionDefClass* DefaultShadowDef = nullptr;
  BoxTreeCullSystemClass* StaticCullingSystem = nullptr;
  GridCullSystemClass* DynamicCullingSystem = nullptr;
};
