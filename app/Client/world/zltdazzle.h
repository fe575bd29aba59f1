#pragma once
// ZLTDazzleClass: how much of a lens flare or glare the game session lets through. The main view
// installs one as the dazzles' visibility handler. It combines the orbital manager's occlusion of a
// sun by the other bodies with a test of sixteen points on the dazzle's bounding sphere: a point
// outside the camera's view, or whose line of sight runs into an object of the world scene (the land
// always, other objects when their bounding spheres come near the line of sight), hides a sixteenth.
//
// The sixteen sample directions are shared by all handlers and live while one exists; the list of
// candidate occluders is shared working memory. Main thread only; not re-entrant.

#include <array>

#include "engine/core/dazzle.h"
#include "engine/math/vector3.h"

class MainViewInterface;

class ZLTDazzleClass : public DazzleVisibilityClass {
 public:
  static constexpr int SAMPLE_COUNT = 16;
  static constexpr unsigned OCCLUDER_COLLISION_TYPE = 16;

  explicit ZLTDazzleClass(MainViewInterface* view);
  ~ZLTDazzleClass() override;
  ZLTDazzleClass(const ZLTDazzleClass&) = delete;
  ZLTDazzleClass& operator=(const ZLTDazzleClass&) = delete;

  float Compute_Dazzle_Visibility(RenderContextClass& context, DazzleRenderObjClass* dazzle,
                                  const Vector3& point) const override;

  // The shared sample directions (unit vectors); empty while no handler exists.
  static const std::array<Vector3, SAMPLE_COUNT>* Peek_Samples();
  static int Get_Instances();

 private:
  MainViewInterface* Client;
};
