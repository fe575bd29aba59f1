#pragma once
// ZLTSceneClass: the scene of the game world during a session. Besides the projector scene's work it
// keeps side registers of what is added: the planets (names beginning "plt"), the cloud layers (names
// beginning "clouds"), the one land (class id 35) and the objects the camera may not pass through
// (meshes, hierarchical models, the land and tracks showing either). Each side list holds one
// reference per object and runs from the newest object to the oldest; the land is held once more.
//
// The land draws the scene's shadow projectors on the terrain and takes part in every camera sweep;
// the land object (app/Client/world/land) fills SpaceSceneLandHooks for the first at the client's install.

#include "Qflib/hook_census.h"
#include "Qflib/multilist.h"
#include "app/Client/world/projscen.h"
#include "engine/math/castresult.h"
#include "engine/math/obbox.h"

class TexProjectClass;

struct SpaceSceneLandHooks {
  // Empties the land's projector list.
  void (*Clear_Projectors)(RenderObjClass* land) = nullptr;
  // Appends a projector to the land's list (the land takes its own reference).
  void (*Add_Projector)(RenderObjClass* land, TexProjectClass* projector) = nullptr;
};
void Set_Space_Scene_Land_Hooks(const SpaceSceneLandHooks& hooks);
const SpaceSceneLandHooks& Get_Space_Scene_Land_Hooks();
HookSlotTable Space_Scene_Hook_Slots();

class ZLTSceneClass : public ProjectorSceneClass {
 public:
  static constexpr int LAND_CLASS_ID = 35;
  static constexpr uint32_t CAMERA_COLLISION_TYPE = 16;

  ZLTSceneClass();
  ~ZLTSceneClass() override;

  void Add_Render_Object(RenderObjClass* obj) override;
  void Remove_Render_Object(RenderObjClass* obj) override;
  void Remove_All_Render_Objects() override;
  void Update_Projectors(CameraClass* camera) override;

  void Set_Planet_Phases(const Vector3& light_direction, const Vector3& camera_position);
  void Set_Cloud_Color(const Vector3& color);
  // Sweeps the start box along move against the colliders, keeping the earliest hit in result. The
  // land is always tested, even as the ignored object; test_all off adds a finer test per object.
  void Sweep_Camera_Box(const OrientedBoxClass& start_box, const OrientedBoxClass& end_box, const Vector3& move,
                        CastResult& result, RenderObjClass* ignore, bool test_all);

  const MultiLinkListClass& Peek_Planets() const { return Planets; }
  const MultiLinkListClass& Peek_Clouds() const { return Clouds; }
  const MultiLinkListClass& Peek_Colliders() const { return Colliders; }
  RenderObjClass* Peek_Land() const { return Land; }

 private:
  void Empty_Side_Lists();

  MultiLinkListClass Planets;
  MultiLinkListClass Clouds;
  RenderObjClass* Land = nullptr;
  MultiLinkListClass Colliders;
};

// The day/night phase of a planet model (objects whose name begins "plt", any case; null is ignored).
void Set_Planet_Phase(RenderObjClass* object, float phase);
void Set_Planet_Phase_From_Light(RenderObjClass* object, const Vector3& light_direction,
                                 const Vector3& camera_position);
void Apply_Planet_Phase(RenderObjClass* object, float phase);
// Gives every colour key but the last the colour, the last black, on each particle emitter in object.
void Tint_Cloud_Emitters(RenderObjClass* object, const Vector3& color);
