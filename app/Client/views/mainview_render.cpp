// The main view's frame: the layouts of the three world modes and of the initialising session, and
// the passes they are made of. Each pass draws its scene with the main camera at its own clip
// distances and depth range, and puts both back afterwards.

#include <algorithm>
#include <cmath>

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/zltscene.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "app/Client/interface/interface_scene.h"
#include "engine/device/draw2d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/predlod.h"

namespace {

// The fixed clip distances of the passes.
constexpr float BACKDROP_NEAR = 20.0f, BACKDROP_FAR = 100000.0f;
constexpr float STARS_NEAR = 50.0f, STARS_FAR = 150.0f;
constexpr float BRIDGE_NEAR = 1.0f, BRIDGE_FAR = 150.0f;
// The depth slices.
constexpr float WORLD_DEPTH_MAX = 0.95f;
constexpr float SKY_COLOR_DEPTH = 0.96f;

// The depth ranges by mode of the backdrop and of the orbitals; false for a mode that keeps the
// camera's own.
bool Backdrop_Depth(int32_t mode, bool swap, float* zmin, float* zmax) {
  // A range with equal ends gives every pixel the same depth, so depth cannot order such a layer
  // against another at 1.0 and the order of the draws matters.
  switch (mode) {
    case MainView::MODE_SPACE: *zmin = 1.0f, *zmax = 1.0f; return true;
    case MainView::MODE_PLANET:
      // A swapped planet backdrop is drawn before the orbitals and lies flat at the far end.
      // Otherwise it is drawn after them and takes 0.95 to 0.96, behind the world's 0 to 0.95 and
      // in front of the orbitals' 0.96 to 1.
      if (swap) *zmin = 1.0f, *zmax = 1.0f;
      else *zmin = 0.95f, *zmax = 0.96f;
      return true;
    case MainView::MODE_GAS_GIANT: *zmin = 0.95f, *zmax = 0.975f; return true;
    default: return false;
  }
}
// Only the near end is chosen here; the far end stays at the caller's 1.0. In planet and gas giant
// mode the value equals the far end of the unswapped backdrop's slice, so the two slices meet
// without overlapping. On false nothing is written and the caller must fetch both ends itself.
bool Orbital_Depth(int32_t mode, float* zmin) {
  switch (mode) {
    case MainView::MODE_SPACE: *zmin = 0.95f; return true;
    case MainView::MODE_PLANET: *zmin = 0.96f; return true;
    case MainView::MODE_GAS_GIANT: *zmin = 0.975f; return true;
    default: return false;
  }
}

// Clamping comes before the scaling, so 1.7 gives 255 and -0.2 gives 0. The product is rounded,
// not cut: 0.5 gives 127.5 and so 128.
uint8_t Color_Byte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The argument is ignored because each mode's frame decides for itself whether the colour buffer
// needs clearing.
void MainView::Render(bool /*clear*/) { Render_Frame(); }

// A missing scene is skipped silently, so the modes can list their passes without checking for
// each one. The camera must come back unchanged, since the later passes and the next frame read
// their distances from it.
void MainView::Draw_Layer(SceneClass* scene, float znear, float zfar, float zmin, float zmax) {
  if (scene == nullptr || Camera == nullptr) return;
  float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
  Camera->Get_Clip_Planes(saved_near, saved_far);
  Camera->Get_Depth_Range(saved_min, saved_max);
  Camera->Set_Clip_Planes(znear, zfar);
  Camera->Set_Depth_Range(zmin, zmax);
  // Neither buffer is cleared between passes. The depth slices only work because the depths
  // written by the earlier layers of the frame are still there.
  QF3D::Render(scene, Camera, false, false);
  Camera->Set_Clip_Planes(saved_near, saved_far);
  Camera->Set_Depth_Range(saved_min, saved_max);
}

// Returns 0 for a drawn frame, the engine's error code when rendering could not begin, and 1 for
// an unknown mode. The clip distances read here are the world's own, and are handed down because
// the sky passes change the camera's.
int MainView::Render_Frame() {
  if (Camera == nullptr || Client == nullptr) {
    // Nothing to draw the world with yet: only the interface.
    return Render_Initializing();
  }
  float znear = 0.0f, zfar = 0.0f;
  Camera->Get_Clip_Planes(znear, zfar);
  if (!Client->Is_Started()) return Render_Initializing();
  switch (Mode()) {
    case MODE_SPACE: return Render_Space_Mode(znear, zfar);
    case MODE_PLANET: return Render_Planet_Mode(znear, zfar);
    case MODE_GAS_GIANT: return Render_Gas_Giant_Mode(znear, zfar);
    default:
      // No frame has been opened at this point, so there is no End_Render to match; the camera is
      // only left with a full depth range.
      G_ASSERT(0);
      Camera->Set_Clip_Planes(znear, zfar);
      Camera->Set_Depth_Range(0.0f, 1.0f);
      return 1;
  }
}

int MainView::Render_Initializing() {
  ProfileScopeClass scope("MainView::Render_Initializing");
  const int error = QF3D::Begin_Render(false, true);
  // End_Render belongs only to a Begin_Render that succeeded, so a failure leaves at once.
  if (error != QF3D::QF3D_ERROR_OK) return error;
  Render_Overlay(false);
  QF3D::End_Render(true);
  return 0;
}

// Opens the frame and prepares what the passes rely on: SkyNear, SkyFar and the chosen levels of
// detail. On true the caller must finish with End_Render; on false the frame is not open and error
// holds the code to return.
bool MainView::Begin_World_Frame(bool clear_color, float znear, float zfar, int budget, int* error) {
  *error = QF3D::Begin_Render(clear_color, true, Vector3(0, 0, 0));
  if (*error != QF3D::QF3D_ERROR_OK) return false;
  // The layer made current here is the one Render_Dazzles draws near the end of the frame, so it
  // is set before any scene is rendered.
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(DazzleLayer);

  // The cost of what the budget does not steer (backdrop, stars, interface) comes off the budget.
  PredictiveLODOptimizerClass::Clear();
  float saved_near = 0.0f, saved_far = 0.0f;
  Camera->Get_Clip_Planes(saved_near, saved_far);
  // Each scene is checked with the same clip distances its pass will use later, so the objects
  // found visible are those the pass can really show.
  Camera->Set_Clip_Planes(BACKDROP_NEAR, BACKDROP_FAR);
  if (BackdropScene != nullptr) BackdropScene->Visibility_Check(Camera);
  Camera->Set_Clip_Planes(STARS_NEAR, STARS_FAR);
  if (StarScene != nullptr) StarScene->Visibility_Check(Camera);
  Camera->Set_Clip_Planes(saved_near, saved_far);
  if (Get_Interface_Scene() != nullptr && Get_Interface_Camera() != nullptr)
    Get_Interface_Scene()->Visibility_Check(Get_Interface_Camera());
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) Get_Top_Scene()->Visibility_Check(Get_Top_Camera());
  // The total must be read before the second Clear. That Clear takes these scenes out of the
  // optimiser again, which leaves the orbitals and the world as the only ones sharing the budget.
  const float fixed_cost = PredictiveLODOptimizerClass::Get_Total_Cost();
  PredictiveLODOptimizerClass::Clear();

  // The sky's clip distances: the nearest orbital's distance brought in to the frustum's corner.
  const float near_distance = Orbitals != nullptr ? Orbitals->Get_Near_Distance() : 1.0f;
  const float far_distance = Orbitals != nullptr ? Orbitals->Get_Far_Distance() : 2.0f;
  // A point at the corner of a clip plane is farther from the eye than the plane's centre, by the
  // factor sqrt(1 + th² + tv²). Dividing by it keeps a body at the nearest distance from being cut
  // at the screen's corners. With both angles at 90 degrees the factor is 1.732, so a distance of
  // 100 gives a near plane of 57.7.
  const float th = std::tan(Camera->Get_Horizontal_FOV() * 0.5f);
  const float tv = std::tan(Camera->Get_Vertical_FOV() * 0.5f);
  SkyNear = near_distance / std::sqrt(1.0f + th * th + tv * tv);
  SkyFar = far_distance;
  Camera->Set_Clip_Planes(SkyNear, SkyFar);
  if (OrbitalScene != nullptr) OrbitalScene->Visibility_Check(Camera);
  Camera->Set_Clip_Planes(znear, zfar);
  if (WorldScene != nullptr) WorldScene->Visibility_Check(Camera);
  Camera->Set_Clip_Planes(saved_near, saved_far);

  // A budget of 40000 with a fixed cost of 5000 leaves 35000. When the fixed cost exceeds the
  // budget the result is held at 0 and never goes negative.
  LastLODBudget = std::max(0.0f, float(budget) - fixed_cost);
  PredictiveLODOptimizerClass::Optimize_LODs(LastLODBudget);
  return true;
}

int MainView::Render_Space_Mode(float znear, float zfar) {
  ProfileScopeClass scope("MainView::Render_Space_Mode");
  // Update comes first because it moves the orbital bodies, and Begin_World_Frame takes the sky's
  // clip distances and the visibility from their new places.
  Update(Camera, false);
  const bool swap = Client->Get_Server_Parameters().SwapBackdrop;
  int error = 0;
  // The colour buffer is cleared only for the swapped order, where stars and orbitals are drawn
  // before the backdrop. In the usual order the backdrop goes down first.
  if (!Begin_World_Frame(swap, znear, zfar, Settings.PolyBudget, &error)) return error;
  if (swap) {
    if (ShowStars) Render_Stars();
    Render_Orbitals(SkyNear, SkyFar);
    Render_Backdrop();
  } else {
    Render_Backdrop();
    if (ShowStars) Render_Stars();
    Render_Orbitals(SkyNear, SkyFar);
  }
  // The world takes the nearest depth slice and follows all sky layers, so it covers them whatever
  // their real distances are.
  Render_World(znear, zfar);
  Render_Dazzles(SkyNear, SkyFar);
  Render_Overlay();
  QF3D::End_Render(true);
  return 0;
}

int MainView::Render_Planet_Mode(float znear, float zfar) {
  ProfileScopeClass scope("MainView::Render_Planet_Mode");
  bool under_water = false;
  if (Land != nullptr) {
    // The camera counts as under water only on land that has a sea, and only when strictly below
    // its level. Without land the update is skipped and the sky colour and lights stay as they
    // were.
    under_water = Land->HasSea && Land->SeaLevel > Camera->Get_Position().z;
    Update(Camera, under_water);
  }
  const bool swap = Client->Get_Server_Parameters().SwapBackdrop;
  int error = 0;
  // The clear is the reverse of the one in space. The unswapped order needs a black start because
  // Render_Sky_Color adds its colour to what is already on the screen.
  if (!Begin_World_Frame(!swap, znear, zfar, Settings.LandBudget, &error)) return error;
  if (swap) {
    if (!under_water) {
      Render_Backdrop();
      if (ShowStars) Render_Stars();
      Render_Orbitals(SkyNear, SkyFar);
    }
  } else {
    // Stars show only under a dark sky, judged by the squared length of the colour Update has just
    // stored. A grey of 0.3 gives 0.27 and shows them; 0.35 gives 0.3675 and hides them.
    if (ShowStars && !under_water && SkyColor.Length2() < 0.3f) Render_Stars();
    Render_Orbitals(SkyNear, SkyFar);
    if (!under_water) {
      // The sky's colour is added over the stars and orbitals already drawn, tinting them, and the
      // backdrop then goes on top.
      Render_Sky_Color(SkyColor);
      Render_Backdrop();
    }
  }
  Render_World(znear, zfar);
  Render_Dazzles(SkyNear, SkyFar);
  Render_Overlay();
  QF3D::End_Render(true);
  return 0;
}

// This mode has no stars and no swapped order: the orbitals always go first and the backdrop
// follows in the slice just in front of them.
int MainView::Render_Gas_Giant_Mode(float znear, float zfar) {
  ProfileScopeClass scope("MainView::Render_Gas_Giant_Mode");
  Update(Camera, false);
  int error = 0;
  if (!Begin_World_Frame(false, znear, zfar, Settings.PolyBudget, &error)) return error;
  Render_Orbitals(SkyNear, SkyFar);
  Render_Backdrop();
  Render_World(znear, zfar);
  Render_Dazzles(SkyNear, SkyFar);
  Render_Overlay();
  QF3D::End_Render(true);
  return 0;
}

void MainView::Render_Backdrop() {
  if (Camera == nullptr) return;
  float zmin = 0.0f, zmax = 1.0f;
  const bool swap = Client != nullptr && Client->Get_Server_Parameters().SwapBackdrop;
  // The swap switch matters only on a planet. In a mode without a slice of its own the camera's
  // current range is used, so the layer is still drawn.
  if (!Backdrop_Depth(Mode(), swap, &zmin, &zmax)) Camera->Get_Depth_Range(zmin, zmax);
  Draw_Layer(BackdropScene, BACKDROP_NEAR, BACKDROP_FAR, zmin, zmax);
}

// The near and far depth are both 1.0, so no star can lie in front of anything drawn in a nearer
// slice.
void MainView::Render_Stars() { Draw_Layer(StarScene, STARS_NEAR, STARS_FAR, 1.0f, 1.0f); }

void MainView::Render_Orbitals(float znear, float zfar) {
  if (Camera == nullptr) return;
  float zmin = 0.0f, zmax = 1.0f;
  if (!Orbital_Depth(Mode(), &zmin))
    Camera->Get_Depth_Range(zmin, zmax);
  Draw_Layer(OrbitalScene, znear, zfar, zmin, zmax);
}

void MainView::Render_World(float znear, float zfar) { Draw_Layer(WorldScene, znear, zfar, 0.0f, WORLD_DEPTH_MAX); }

// The dazzle layer is drawn by its own call and not as a scene, so Draw_Layer cannot serve it and
// the camera is saved and restored here in the same way.
void MainView::Render_Dazzles(float znear, float zfar) {
  if (Camera == nullptr || DazzleLayer == nullptr) return;
  float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
  Camera->Get_Clip_Planes(saved_near, saved_far);
  Camera->Get_Depth_Range(saved_min, saved_max);
  Camera->Set_Clip_Planes(znear, zfar);
  Camera->Set_Depth_Range(1.0f, 1.0f);
  DazzleLayer->Render(Camera);
  Camera->Set_Clip_Planes(saved_near, saved_far);
  Camera->Set_Depth_Range(saved_min, saved_max);
}

// Adds one flat colour to the whole view with a quad of two triangles. It changes both the camera
// and the device's transforms, and must put both back before the next pass.
void MainView::Render_Sky_Color(const Vector3& color) {
  if (Camera == nullptr) return;
  float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
  Camera->Get_Clip_Planes(saved_near, saved_far);
  Camera->Get_Depth_Range(saved_min, saved_max);
  Camera->Set_Clip_Planes(0.0f, 1.0f);
  Camera->Set_Depth_Range(SKY_COLOR_DEPTH, SKY_COLOR_DEPTH);
  // The depth range has to reach the device before the transforms are replaced. Applied later, the
  // camera could overwrite the identity transforms set below.
  Camera->Apply();

  Matrix4 world, view, projection;
  DX8Wrapper::Get_Transform(D3DTS_WORLD, world);
  DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  DX8Wrapper::Get_Transform(D3DTS_PROJECTION, projection);
  const Matrix4 identity;
  // With all three transforms at identity, corners at -1 and 1 are already clip space coordinates
  // and fill the viewport wherever the camera looks.
  DX8Wrapper::Set_Transform(D3DTS_WORLD, identity);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, identity);
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, identity);

  // A colour outside 0..1 (a sky brighter than white) is held at the ends rather than wrapped.
  const uint32_t diffuse = (uint32_t(Color_Byte(color.x)) << 16) | (uint32_t(Color_Byte(color.y)) << 8) |
                           uint32_t(Color_Byte(color.z));
  static constexpr float CORNERS[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  // Both triangles share the diagonal from corner 0 to corner 2 and run the same way round, so
  // culling treats them alike.
  static constexpr uint16_t ORDER[6] = {0, 2, 1, 0, 3, 2};
  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, 0x252u, 4);
  {
    // The inner block ends the lock before the buffer is bound for drawing; the index buffer below
    // follows the same rule.
    VertexBufferLockClass::WriteLockClass lock(&vertices);
    if (VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array())
      for (int i = 0; i < 4; ++i) {
        // Clearing the whole vertex first gives the normal and texture coordinates, which are not
        // set below, a defined value.
        out[i] = VertexFormatXYZNDUV2{};
        out[i].x = CORNERS[i][0];
        out[i].y = CORNERS[i][1];
        out[i].z = 1.0f;
        out[i].diffuse = diffuse;
      }
  }
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 6);
  {
    IndexBufferLockClass::WriteLockClass lock(&indices);
    if (uint16_t* out = lock.Get_Index_Array())
      for (int i = 0; i < 6; ++i) out[i] = ORDER[i];
  }
  ShaderClass shader = ShaderClass::Preset_Additive_Untextured;
  // Source and destination both count in full, so the result is the old pixel plus the sky colour.
  // A black sky therefore changes nothing.
  shader.Set_Src_Blend(ShaderClass::SRCBLEND_ONE);
  shader.Set_Dest_Blend(ShaderClass::DSTBLEND_ONE);
  // The quad writes no depth and passes every depth test. It tints pixels the orbitals have
  // covered too, and cannot hide the backdrop or world drawn after it.
  shader.Set_Depth_Write(0);
  shader.Set_Depth_Compare(ShaderClass::PASS_ALWAYS);
  shader.Set_Fog_Mode(0);
  VertexMaterialClass* material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  DX8Wrapper::Set_Material(material);
  // Get_Preset handed out a reference, which is given back once the material has been set.
  if (material != nullptr) material->Release_Ref();
  DX8Wrapper::Set_Shader(shader.Get_Bits());
  DX8Wrapper::Set_Texture(0, nullptr);
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Draw_Triangles(0, 2, 0, 4);

  DX8Wrapper::Set_Transform(D3DTS_WORLD, world);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, projection);
  Camera->Set_Clip_Planes(saved_near, saved_far);
  Camera->Set_Depth_Range(saved_min, saved_max);
}

// Draws what lies over the world: bridge, interface, top scene and statistics, in that order. A
// frame without a world passes false and skips the depth clear before the interface.
void MainView::Render_Overlay(bool over_world) {
  // 1. The bridge, in the world's depth slice after a depth clear of its own, lit like the world.
  Matrix3x4 bridge_transform;
  SessionBridge* bridge = Client != nullptr ? Client->Peek_Bridge() : nullptr;
  // The bridge is drawn only when the session has one and it can supply a transform; otherwise the
  // camera is not touched at all.
  if (bridge != nullptr && Camera != nullptr && BridgeScene != nullptr && bridge->Get_Transform(&bridge_transform)) {
    float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
    Camera->Get_Clip_Planes(saved_near, saved_far);
    Camera->Get_Depth_Range(saved_min, saved_max);
    const Matrix3x4 saved_transform = Camera->Get_Transform();
    Camera->Set_Depth_Range(0.0f, WORLD_DEPTH_MAX);
    Camera->Set_Clip_Planes(BRIDGE_NEAR, BRIDGE_FAR);
    Camera->Set_Transform(bridge_transform);
    // The bridge scene has lights of its own, refreshed from the sector's on every frame. Values
    // are copied and the lights are not shared, so the sector's stay in the world scene. A pair
    // with either side missing is skipped.
    for (int i = 0; i < LIGHT_COUNT; ++i) {
      if (SectorLights[i] == nullptr || BridgeLights[i] == nullptr) continue;
      LightClass& copy = *BridgeLights[i];
      const LightClass& source = *SectorLights[i];
      Vector3 colour;
      source.Get_Ambient(&colour);
      copy.Set_Ambient(colour);
      source.Get_Diffuse(&colour);
      copy.Set_Diffuse(colour);
      source.Get_Specular(&colour);
      copy.Set_Specular(colour);
      copy.Set_Intensity(source.Get_Intensity());
      const Matrix3x4 light = SectorLights[i]->Get_Transform();
      const Vector3 d = light.Get_Z_Vector();
      const Matrix3x4& m = saved_transform;
      // Only the 3 by 3 rotation part of the world camera's transform is applied. The fourth
      // column is a position, which has no meaning for a direction.
      const Vector3 turned(m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
                           m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z);
      BridgeLights[i]->Set_Transform(Light_Direction_Frame(turned));
    }
    if (WorldScene != nullptr) BridgeScene->Set_Ambient_Light(WorldScene->Get_Ambient_Light());
    QF3D::Render(BridgeScene, Camera, false, true);
    // The camera is the one the world uses, so its place must be restored along with the
    // distances, or the next frame would start from the bridge.
    Camera->Set_Transform(saved_transform);
    Camera->Set_Clip_Planes(saved_near, saved_far);
    Camera->Set_Depth_Range(saved_min, saved_max);
  }
  // 2. The interface, then the scene above it, after the depths of the world and the bridge are cleared:
  //    the windows' faces lie at depths of their own camera that a near ship or the bridge's frame would
  //    otherwise win, hiding the windows where they overlap.
  if (over_world) DX8Wrapper::Clear(false, true, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0);
  // A null scene or one of another type makes the cast give null, and the interface is then left
  // out without an error.
  if (auto* ui = dynamic_cast<InterfaceSceneClass*>(Get_Interface_Scene()); ui != nullptr && Get_Interface_Camera() != nullptr)
    ui->Render_With_PIP(Get_Interface_Camera());
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) QF3D::Render(Get_Top_Scene(), Get_Top_Camera(), false, false);
  // 3. The statistics overlays while the session's statistics switch is on; the overlay text starts the
  //    next frame empty either way.
  const bool statistics_on = Client != nullptr && Client->FrameRateDisplay;
  Main_View_Draw_Statistics(Client, statistics_on, Profile, {Settings.PolyBudget, Settings.LandBudget, Settings.LandLOD});
}
