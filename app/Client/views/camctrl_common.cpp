/*
 * Supplies the cinematic camera controllers with their hooks, their factory, random draws, vector
 * helpers, temporary ship paths and ship effects. An install function first undoes an earlier
 * camera path, then takes the ship's own positional state and wraps it in a temporary one.
 * Restore_Camera_Path_State reverses this. For sequences with an effect, the id given by
 * Start_Ship_Effect is kept by the controller and passed to End_Ship_Path, which restores the
 * motion and stops the effect.
 */
#include "app/Client/views/camctrl_common.h"

#include <array>
#include <cmath>
#include <memory>

#include "Qflib/random.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"

namespace {

CinematicCameraHooks CinematicHooks;

constexpr std::array CINEMATIC_SLOTS = {
    // The star map's step gives the radar's warp route; without a route the warp camera places itself
    // along the ship's own course.
    TESS_HOOK_MEMBER(CinematicCameraHooks, Get_Cinematic_Camera_Hooks(), Get_Route_Waypoint, Client),
};
static_assert(Every_Member_Listed<CinematicCameraHooks>(CINEMATIC_SLOTS));

// What the temporary states have in common: they hand back the state they replaced.
class CameraPathOwner {
 public:
  virtual ~CameraPathOwner() = default;
  // This interface is separate from PositionalStateClass, so a dynamic_cast to it recognizes a
  // temporary state whatever path class it is built on.
  virtual std::unique_ptr<PositionalStateClass> Release_Replaced() = 0;
};

// Adds ownership of the replaced state to any path class that keeps it in Inner. Copying is
// deleted because two copies would both delete the same Inner.
template <class Base>
class CameraPathState : public Base, public CameraPathOwner {
 public:
  using Base::Base;
  ~CameraPathState() override { delete this->Inner; }
  CameraPathState(const CameraPathState&) = delete;
  CameraPathState& operator=(const CameraPathState&) = delete;
  std::unique_ptr<PositionalStateClass> Release_Replaced() override {
    std::unique_ptr<PositionalStateClass> inner(this->Inner);
    // Clearing Inner completes the handover; otherwise the destructor would delete a state that is
    // back in use on the object.
    this->Inner = nullptr;
    return inner;
  }
};

}  // namespace

// The previous hooks are returned so that a caller can put them back later.
CinematicCameraHooks Set_Cinematic_Camera_Hooks(const CinematicCameraHooks& hooks) {
  const CinematicCameraHooks old = CinematicHooks;
  CinematicHooks = hooks;
  return old;
}
const CinematicCameraHooks& Get_Cinematic_Camera_Hooks() { return CinematicHooks; }
HookSlotTable Cinematic_Camera_Hook_Slots() { return CINEMATIC_SLOTS; }

bool Has_Camera_Path_State(ClientObjectClass* object) {
  return object != nullptr && dynamic_cast<CameraPathOwner*>(&object->Get_Positional_State()) != nullptr;
}

bool Restore_Camera_Path_State(ClientObjectClass* object) {
  if (object == nullptr) return false;
  auto* owner = dynamic_cast<CameraPathOwner*>(&object->Get_Positional_State());
  if (owner == nullptr) return false;
  // The inner state has to leave the wrapper before Set_Positional_State replaces it, since the
  // wrapper's destructor deletes whatever it still holds.
  std::unique_ptr<PositionalStateClass> replaced = owner->Release_Replaced();
  object->Set_Positional_State(std::move(replaced));
  return true;
}

CameraControllerClass* Create_Cinematic_Camera_Controller(int32_t state, SpaceClientClass* client,
                                                          CameraManagerClass* manager) {
  // Each call makes a new controller, and nothing here keeps the pointer.
  switch (state) {
    case CameraManagerClass::STATE_WARP: return new WarpCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_STARGATE: return new StargateCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_ENTER_SECTOR: return new EnterSectorCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_LAND: return new LandCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_DOCK: return new DockCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_PLANET_LAND: return new PlanetLandCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_TRACTOR: return new TractorCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_TAKEOFF: return new TakeoffCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_EMOTE: return new EmoteCameraControllerClass(client, manager);
    case CameraManagerClass::STATE_RESCUE: return new RescueCameraControllerClass(client, manager);
    default: return nullptr;
  }
}

namespace camctrl {

float Draw_Float() { return static_cast<float>(CameraTwister.Get_Float()); }
int Draw_Range(int a, int b) { return CameraTwister.Get_Range(a, b); }

Vector3 Normalized(const Vector3& v) {
  const float len2 = v.Length2();
  // The negated comparison also catches NaN, and the second test catches a length that overflowed.
  // Such input gives the zero vector, while (3, 4, 0) gives (0.6, 0.8, 0), so callers must accept
  // a result without a direction.
  if (!(len2 > 0.0f) || !std::isfinite(len2)) return {0.0f, 0.0f, 0.0f};
  return v * (1.0f / std::sqrt(len2));
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

MainView* Peek_Main_View_Of(SpaceClientClass* client) {
  // Null comes back both for a missing client and for a main view of another class.
  return client != nullptr ? dynamic_cast<MainView*>(client->Peek_Main_View()) : nullptr;
}

namespace {
std::unique_ptr<PositionalStateClass> Take_Base_State(ClientObjectClass* ship) {
  // Restoring first keeps wrappers from nesting: the state taken is the ship's own, not an earlier
  // camera path. Each install function must then give the ship a new state.
  Restore_Camera_Path_State(ship);
  return ship->Take_Positional_State();
}
}  // namespace

void Install_Linear_Path(ClientObjectClass* ship, const Vector3& from, const Vector3& to, float speed,
                         uint32_t now) {
  std::unique_ptr<PositionalStateClass> inner = Take_Base_State(ship);
  // release() passes the raw pointer to the wrapper, which from then on deletes the replaced state
  // unless it is handed back.
  ship->Set_Positional_State(std::make_unique<CameraPathState<LinearPathPositionalStateClass>>(
      from.x, from.y, from.z, to.x, to.y, to.z, speed, now, inner.release()));
}

CurvePositionalStateClass* Install_Curve_Path(ClientObjectClass* ship, uint32_t start, uint32_t end,
                                              const Vector3& start_up, const Vector3& end_up) {
  std::unique_ptr<PositionalStateClass> inner = Take_Base_State(ship);
  auto state = std::make_unique<CameraPathState<CurvePositionalStateClass>>(
      start, end, start_up.x, start_up.y, start_up.z, end_up.x, end_up.y, end_up.z, inner.release());
  // The pointer is read before the move and remains a borrowed one: it is good only while this
  // state is on the ship, long enough for the caller to add keys and tangents.
  CurvePositionalStateClass* curve = state.get();
  ship->Set_Positional_State(std::move(state));
  return curve;
}

void Install_Scripted_Path(ClientObjectClass* ship, uint32_t now, const Matrix3x4& transform) {
  std::unique_ptr<PositionalStateClass> inner = Take_Base_State(ship);
  ship->Set_Positional_State(
      std::make_unique<CameraPathState<ProceduralPositionalStateClass>>(now, transform, inner.release()));
}

int32_t Start_Ship_Effect(SpaceClientClass* client, int32_t number, uint32_t duration, uint32_t start) {
  const int32_t id = client->Next_Proximity_ID();
  EffectObjectClass* effect = Create_Effect(number, id, duration, start, client->Get_Object_Session(), 1.0f,
                                            Vector3(0.0f, 0.0f, 0.0f), 1.0f, -1, false);
  if (effect == nullptr) {
    FAIL_IF(!effect);
    return id;
  }
  // The effect is tied to the player's ship by id, which only a unary effect can take; any other
  // kind asserts but is still added.
  if (UnaryEffectClass* unary = effect->As_Unary()) unary->Set_Source_Object_ID(client->Get_Player_ID());
  else G_ASSERT(0);
  SessionMainView* view = client->Peek_Main_View();
  // Without a main view both scene and camera are null, and the effect is added all the same.
  SceneClass* scene = view != nullptr ? view->Peek_Scene() : nullptr;
  CameraClass* camera = view != nullptr ? view->Peek_Camera() : nullptr;
  client->Add_Effect(effect, scene, camera);
  return id;
}

void Stop_Effect(SpaceClientClass* client, int32_t effect_id) {
  // An id that finds no effect is simply ignored, which covers an effect that could not be made.
  if (EffectObjectClass* effect = client->Find_Effect(effect_id)) effect->Stop();
}

void End_Ship_Path(SpaceClientClass* client, int32_t effect_id) {
  ClientObjectClass* ship = client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  // If the sequence never installed a path, this changes nothing, and the effect is still stopped.
  Restore_Camera_Path_State(ship);
  Stop_Effect(client, effect_id);
}

}  // namespace camctrl
