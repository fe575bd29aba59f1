#pragma once
// Which game object lies under a point of the main view: first the player's own ship by an exact test
// against its model, otherwise the best-aligned object inside a narrow cone (5 degrees) around the view
// ray, with large bodies (planets and the like) hiding what lies behind them.
//
// The candidates go into one table of at most 64 entries, kept for the whole program and emptied at
// every pick, so a pick allocates nothing; picks must not run at the same time (main thread only).

#include <cstdint>

#include "app/Client/session/session_table.h"
#include "engine/math/vector3.h"

class CameraClass;
class ClientClass;
class ClientObjectClass;
class RenderObjClass;
class SceneClass;

// How the cone search treats an object kind.
enum class PickTreatment : uint8_t {
  ORDINARY,  // a candidate when it lies inside the cone and is not too small to see
  OCCLUDER,  // planets and other bodies: a candidate that hides what its disc covers
  NEVER,     // never picked
};
PickTreatment Pick_Treatment(int kind);

struct MainViewPickEntry {
  Vector3 Direction{0.0f, 0.0f, 0.0f};  // unit vector from the camera to the object
  float Distance2 = 0.0f;                // squared distance from the camera
  float Alignment = 0.0f;                // cosine of the angle between the view ray and Direction
  float Size = -1.0f;                    // occluders: cosine of the object's angular radius; else -1
  ClientObjectClass* Object = nullptr;
  bool Occluder = false;
};

constexpr int MAX_PICK_CANDIDATES = 64;
constexpr float PICK_CONE_COSINE = 0.9961946980917f;          // 5 degrees
constexpr float PICK_OCCLUDER_CONE_COSINE = 0.7071067811865f;  // 45 degrees
constexpr float PICK_MIN_ANGULAR_SIZE = 0.004886902454025f;    // radius / distance, 0.28 degrees
constexpr float PICK_MAX_OCCLUDER_SIZE = 0.9999880590209f;     // occluders smaller than this are left out

// The view ray through a point of the camera's normalised viewport (0 to 1 across, y growing
// downwards, from the camera's viewport minimum), in world axes.
Vector3 Main_View_Pick_Ray(const CameraClass& camera, float x, float y);

// The cone search around the ray from the camera's position over the objects in list order, leaving
// out the object of the excluded game id whatever its kind. An occluder that holds the camera inside
// its body is left out. Null when nothing qualifies or everything is hidden.
ClientObjectClass* Main_View_Pick_In_Cone(const CameraClass& camera, const Vector3& ray,
                                          const SessionHashTable<ClientObjectClass>& objects, int32_t excluded_id);

// Tests render objects against a point of the screen (0, 0 top left, 1, 1 bottom right) with a ray
// through the camera of a layer made of the scene and the camera. The main view keeps one.
class ScreenPickClass {
 public:
  // True when the ray through the point hits the object; false without a scene, camera or object.
  bool Pick(float x, float y, SceneClass* scene, CameraClass* camera, RenderObjClass* object);
};

// The whole pick: the exact test of the player's own ship (unless skip_exact) by the picker (one made on
// the stack when null), then the cone search over the client's objects without the player's ship. Null
// without a camera or client (reported), or when nothing lies under the point.
ClientObjectClass* Main_View_Pick_Object(float x, float y, bool skip_exact, CameraClass* camera,
                                         SceneClass* world_scene, ClientClass* client,
                                         ScreenPickClass* picker = nullptr);

// The entries of the last cone search, in the order they were entered.
int Main_View_Pick_Candidate_Count();
const MainViewPickEntry& Main_View_Pick_Candidate(int index);
