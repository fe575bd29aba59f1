// The galaxy map picture inside the star map window.

#include "app/Client/hud/galaxy_map_pip.h"

#include <algorithm>
#include <cmath>

#include "Qflib/cmdline.h"
#include "Qflib/ref_ptr.h"
#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/gd_galaxy_map.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/interface_scene.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/mapper.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

// Shows the galaxy through a camera that follows a focal point, and moves that point by timed
// flights or direct control. Activation refreshes the renderer, hands it the scene and camera and
// jumps to the home view; each frame then advances a running flight, refreshes the renderer,
// passes it the mouse and checks whether the player's sector changed. Progress carries the state:
// from 0 up to 1 a flight runs from Start to Target, while a negative value means there is none,
// which is what zooming, panning and rotating set.
const float GalaxyMapPIPClass::SPEED_PROFILE[11] = {0.2f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f, 0.9f, 0.6f, 0.4f, 0.1f, 0.05f};

namespace {
constexpr const char* RADAR_TEXTS = "fc_radar.ini";

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void Leave_And_Release(RenderObjClass*& object) {
  if (object == nullptr) return;
  object->Remove();
  object->Release_Ref();
  object = nullptr;
}

// Puts an object into the picture's scene, sorted with the window the picture is attached to. The
// picture's scene is a scene of its own, not the interface scene, so the sort follows the window;
// before the picture is attached there is no window to sort with.
void Add_Sorted(RenderObjClass* object, SceneClass* scene, InterfaceClass* window) {
  if (window != nullptr) {
    LocalInterfaceSort sort(window);
    object->Add(scene);
  } else {
    object->Add(scene);
  }
}
}  // namespace

GalaxyMapPIPClass::GalaxyMapPIPClass(HudClientInterface* client, ClientGalaxyMapClass* map)
    : MapPIPClass(client, false), Map(map) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(RADAR_TEXTS);
  Renderer = std::make_unique<GalaxyMapRenderClass>(map);
  CommandLineClass command_line;
  Debug = command_line.Find("-GALAXY_MAP_DEBUG") != nullptr;
  Build_Background();
}

GalaxyMapPIPClass::~GalaxyMapPIPClass() {
  if (GalaxyBackground != nullptr) GalaxyBackground->Remove();
  if (Grid != nullptr) Grid->Remove();
  Renderer.reset();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(RADAR_TEXTS);
  Leave_And_Release(GalaxyBackground);
  Leave_And_Release(Grid);
}

bool GalaxyMapPIPClass::Attach(InterfaceClass* iface, RenderObjGadgetClass* frame, uint32_t gadget_id) {
  if (!MapPIPClass::Attach(iface, frame, gadget_id)) return false;
  Place_Viewport(frame);
  // The camera is looked up after the base class has attached, and may still be missing.
  if (Peek_Camera() != nullptr) Peek_Camera()->Set_Clip_Planes(0.01f, 1000.0f);
  return true;
}

PIPSceneGadgetClass* GalaxyMapPIPClass::Create_Viewport_Gadget() { return new GalaxyMapGadgetClass(this); }

bool GalaxyMapPIPClass::Activate(bool on) {
  if (!MapPIPClass::Activate(on)) return false;
  if (!on) {
    Renderer->Leave_Scene();
    return true;
  }
  if (Debug) Build_Background();
  // The elements are brought up to date before the scene is handed over, because Set_Scene adds
  // those that exist by then. In debug mode this also forces the layout settings to be read again.
  Renderer->Update(Debug);
  Renderer->Set_Scene(Peek_Scene(), Peek_Camera());
  Reset_View(true);
  return true;
}

void GalaxyMapPIPClass::Build_Background() {
  if (Debug && Map != nullptr) Map->Load_Settings();
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Leave_And_Release(GalaxyBackground);
  GalaxyBackground = assets != nullptr ? assets->Create_Render_Obj("sm_galaxy") : nullptr;
  if (GalaxyBackground == nullptr) return Fail_If_Reported("!GalaxyBackground", TESS_SOURCE_NAME, __LINE__), void();
  Make_Render_Obj_Unique(GalaxyBackground, false);
  if (Peek_Scene() != nullptr) Add_Sorted(GalaxyBackground, Peek_Scene(), Peek_Interface());
  Leave_And_Release(Grid);
  Grid = assets->Create_Render_Obj("sm_grid");
  if (Grid == nullptr) return Fail_If_Reported("!Grid", TESS_SOURCE_NAME, __LINE__), void();
  Make_Render_Obj_Unique(Grid, false);
  // Size sets the scale of both models: with 100 the background is scaled by 100 and the grid by
  // 200 in x and y.
  float scale = Map != nullptr ? float(Map->Size) : 1.0f;
  if (scale < 0.0001f) {
    Fail_If_Reported("scale < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
    scale = 1.0f;
  }
  for (int i = 0; i < GalaxyBackground->Get_Num_Sub_Objects(); ++i) {
    if (RenderObjClass* sub = GalaxyBackground->Get_Sub_Object(i)) {
      sub->Scale(scale, scale, scale);
      sub->Release_Ref();
    }
  }
  if (GalaxyBackground->Get_Num_Sub_Objects() == 0) GalaxyBackground->Scale(scale, scale, scale);
  // A model of parts scales through its parts.
  if (Grid->Get_Num_Sub_Objects() == 0) Grid->Scale(2.0f * scale, 2.0f * scale, 1.0f);
  for (int i = 0; i < Grid->Get_Num_Sub_Objects(); ++i) {
    if (RenderObjClass* sub = Grid->Get_Sub_Object(i)) {
      sub->Scale(2.0f * scale, 2.0f * scale, 1.0f);
      sub->Release_Ref();
    }
  }
  RenderObjClass* grid_mesh = Grid->Get_Num_Sub_Objects() > 0 ? Grid->Get_Sub_Object(0) : Grid;
  MaterialInfoClass* info = grid_mesh != nullptr ? grid_mesh->Get_Material_Info() : nullptr;
  // Get_Sub_Object hands out a reference, which can go at once because Grid still holds the part;
  // Grid itself was not referenced here and must not be released.
  if (grid_mesh != nullptr && grid_mesh != Grid) grid_mesh->Release_Ref();
  G_ASSERT(info);
  VertexMaterialClass* material = info != nullptr ? info->Peek_Vertex_Material(0) : nullptr;
  G_ASSERT(material);
  if (material != nullptr) {
    // The material takes a reference of its own; the creation reference ends here.
    const auto mapper = RefPtr<TextureMapperClass>::Adopt(new ScaleTextureMapperClass(Vector2(scale, scale), 0));
    material->Set_Mapper(mapper.Peek(), 0);
  }
  if (info != nullptr) info->Release_Ref();
  Grid->Set_Transform(Matrix3x4());
  Matrix3x4 below;
  // The background lies just under the grid's plane at z 0: with a scale of 100 it sits at -2.5.
  below.Set_Translation(Vector3(0.0f, 0.0f, -0.025f * scale));
  GalaxyBackground->Set_Transform(below);
}

void GalaxyMapPIPClass::Toggle_Grid() {
  if (Grid == nullptr) return;
  // Whether the grid is in a scene is the only record of it being shown.
  if (Grid->Peek_Scene() == nullptr) {
    if (Peek_Scene() == nullptr) return;
    Add_Sorted(Grid, Peek_Scene(), Peek_Interface());
  } else {
    Grid->Remove();
  }
}

float GalaxyMapPIPClass::Flight_Speed(float progress) {
  const float scaled = progress * 10.0f;
  // Stopping at 9 keeps i + 1 inside the eleven entries, even at progress 1. For progress 0.25,
  // scaled is 2.5 and the speed lies halfway between 0.9 and 1.0, at 0.95.
  const int i = std::clamp(int(scaled), 0, 9);
  return SPEED_PROFILE[i] + (SPEED_PROFILE[i + 1] - SPEED_PROFILE[i]) * (scaled - float(i));
}

void GalaxyMapPIPClass::Update() { Update_Frame(QF3D::Get_Frame_Time()); }

void GalaxyMapPIPClass::Update_Frame(uint32_t frame_ms) {
  if (Progress >= 0.0f) {
    // The profile speed is multiplied by milliseconds and Rate: a 16 ms frame at progress 0 adds
    // 0.2 * 16 * 0.001 = 0.0032.
    Progress += Flight_Speed(Progress) * float(frame_ms) * Rate;
    if (Progress >= 1.0f) {
      Progress = -1.0f;
      // Copying the target ends the flight exactly on it, however far the last step overshot.
      Current = Target;
    } else {
      Current.Interpolate(Start, Target, Progress);
    }
    Current.Apply(Peek_Camera());
  }
  Renderer->Update(false);
  PIPSceneGadgetClass* gadget = Peek_Viewport_Gadget();
  if (gadget != nullptr && Is_Mouse_Over()) Renderer->Mouse_Over(gadget->Get_Mouse_X(), gadget->Get_Mouse_Y());
  else Renderer->Clear_Hover();
  int32_t sector = 0;
  int state = 0;
  // A state above 1 reports a new sector, so the view flies there instead of jumping.
  if (Read_Sector(sector, state) && state > 1) Reset_View(false);
}

bool GalaxyMapPIPClass::Read_Sector(int32_t& sector, int& state) const { return Sector && Sector(sector, state); }

void GalaxyMapPIPClass::Reset_View(bool jump) {
  // The home sector is looked up among the renderer's elements, so these are refreshed first.
  Renderer->Update(false);
  int32_t sector = 0;
  int state = 0;
  if (Read_Sector(sector, state) && state != 0) Renderer->Set_Home_Sector(uint32_t(sector));
  Vector3 centre;
  float radius = 0.0f;
  // The result can be ignored: without a home element the centre and radius of the whole galaxy
  // are filled in.
  Renderer->Get_Home_Focus_Target(centre, radius);
  Start_Flight(centre, radius, PITCH_OUT);
  if (jump) {
    Progress = -1.0f;
    Current = Target;
    Current.Apply(Peek_Camera());
  }
}

void GalaxyMapPIPClass::Start_Flight(const Vector3& centre, float radius, float pitch) {
  Matrix3x4 target;
  target.Rotate_X(pitch);
  target.Set_Translation(centre);
  Target.Transform = target;
  float fov = 1.0f;
  if (CameraClass* camera = Peek_Camera()) fov = std::min(camera->Get_Horizontal_FOV(), camera->Get_Vertical_FOV());
  // This is the distance at which half the view angle spans the radius. A radius of 20 and an
  // angle of 1 radian give 20 / 0.546, about 36.6; taking the smaller of the two angles makes it
  // fit both ways.
  Target.Zoom = radius / std::tan(fov * 0.5f);
  // Starting from Current lets a new flight take over from a running one without a jump.
  Start = Current;
  Progress = 0.0f;
  Rate = FLIGHT_RATE;
}

void GalaxyMapPIPClass::Zoom(float amount) {
  Progress = -1.0f;
  // Set before each zoom, because a rebuild can change the galaxy's radius and a finished flight
  // copies Target's limits over Current.
  Current.ZoomMax = 3.0f * Renderer->Get_Galaxy_Radius();
  Current.Zoom_By(amount);
  Current.Apply(Peek_Camera());
}

void GalaxyMapPIPClass::Pan(float dx, float dy) {
  Progress = -1.0f;
  Current.Pan(dx, dy, Renderer->Get_Min_X(), Renderer->Get_Min_Y(), Renderer->Get_Max_X(), Renderer->Get_Max_Y());
  Current.Apply(Peek_Camera());
}

void GalaxyMapPIPClass::Rotate(float dx, float dy) {
  Progress = -1.0f;
  Current.Rotate(dx, dy);
  Current.Apply(Peek_Camera());
}

void GalaxyMapPIPClass::Click(bool zoom_out) {
  Vector3 centre;
  float radius = 0.0f;
  // The target depends on what is hovered at the moment of the click; later mouse moves do not
  // redirect the flight.
  Renderer->Get_Focus_Target(centre, radius, zoom_out);
  Start_Flight(centre, radius, zoom_out ? PITCH_OUT : PITCH_IN);
}

bool GalaxyMapPIPClass::Is_Over_Object() const { return Renderer->Is_Anything_Hovered(); }
