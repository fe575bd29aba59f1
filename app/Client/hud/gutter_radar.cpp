/*
 * Turns the objects of a frame into radar icons laid over the main view. Begin_Frame gives the
 * mouse targeting its pointer position and the two reticles their objects; Add_Object then
 * projects one object, places its icon in IconScene and passes the same projection to the
 * reticles, the mouse targeting and the click marker; End_Frame lets go of the mouse targeting.
 * The calls have to come in that order, since Add_Object relies on what Begin_Frame set. Last
 * holds the newest projection until the next object overwrites it.
 */
#include "app/Client/hud/gutter_radar.h"

#include <algorithm>
#include <cmath>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/mouse_targeting.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/target_reticle.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/sphere_distance.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/math/matrix3x4.h"

namespace {

float Option_Float(const char* name, float fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  // Get_Float is reached only when Find_Float has an entry, so a missing option or options object
  // yields the fallback.
  if (options == nullptr || options->Find_Float(name) == nullptr) return fallback;
  return options->Get_Float(name);
}

}  // namespace

GutterRadarClass::GutterRadarClass(SpaceClientClass* client, SceneClass* icon_scene) : Client(client), IconScene(icon_scene) {
  if (IconScene != nullptr) IconScene->Add_Ref();
  TargetReticle = std::make_unique<TargetReticleClass>(client, icon_scene, TARGET_RETICLE_SORT, false);
  MouseReticle = std::make_unique<TargetReticleClass>(client, icon_scene, MOUSE_RETICLE_SORT, true);
}

GutterRadarClass::~GutterRadarClass() {
  // The reticles were given the icon scene, so they go while this class still holds its reference
  // to it; Release_Ref comes last.
  TargetReticle.reset();
  MouseReticle.reset();
  // The icons it placed leave its scene with it: their objects outlive the view (the session's end
  // deletes its views before its objects), and a scene must be empty of them when it goes.
  if (Client != nullptr && IconScene != nullptr) {
    for (ClientObjectClass* object : Client->Peek_Object_List().Values()) {
      GutterDataClass* gdata = DataBinder::Get_Gutter_Data(object, false);
      RenderObjClass* icon = gdata != nullptr ? gdata->Get_Icon_RObj() : nullptr;
      if (icon != nullptr && icon->Peek_Scene() == IconScene) gdata->Remove_From_Scene();
    }
  }
  if (IconScene != nullptr) IconScene->Release_Ref();
}

CameraClass* GutterRadarClass::Peek_Camera() const {
  if (Client == nullptr || Client->Peek_Main_View() == nullptr) return nullptr;
  return Client->Peek_Main_View()->Peek_Camera();
}

void GutterRadarClass::Begin_Frame(ClientObjectClass* target, ClientObjectClass* mouse_over, MouseTargetingClass* mouse) {
  if (REPORT_IF(!Client)) return;
  SessionMainView* main_view = Client->Peek_Main_View();
  if (REPORT_IF(!main_view)) return;
  SoftwareMouseClass* software_mouse = Client->Peek_Software_Mouse();
  if (REPORT_IF(!software_mouse)) return;
  // End_Frame has to clear MouseTarget before the next Begin_Frame, or this assertion trips. The
  // early returns above leave it null, and Add_Object then skips the mouse targeting.
  G_ASSERT(!MouseTarget);
  MouseTarget = mouse;
  if (MouseTarget != nullptr) {
    SceneClass* world = main_view->Peek_Scene();
    MouseTarget->Set_Mouse(software_mouse->Get_X(), software_mouse->Get_Y(), MOUSE_ICON_WIDTH, MOUSE_ICON_HEIGHT, world,
                           Peek_Camera());
  }
  TargetReticle->Set_Target(target);
  MouseReticle->Set_Target(mouse_over);
}

void GutterRadarClass::End_Frame() { MouseTarget = nullptr; }

GutterProjection GutterRadarClass::Project(const CameraClass& camera, const Vector3& position, float radius) {
  GutterProjection p;
  Matrix3x4 to_camera;
  camera.Get_Transform().Get_Orthogonal_Inverse(to_camera);
  const Vector3 c = to_camera * position;
  const float x = c.x, y = c.y;
  // A point in the camera's own plane gets a depth of +0.0001, which avoids a division by zero and
  // counts as behind the camera.
  const float z = std::fabs(c.z) <= 0.0001f ? 0.0001f : c.z;
  Vector2 minimum, maximum;
  camera.Get_View_Plane(minimum, maximum);
  const float w = maximum.x - minimum.x;
  const float h = maximum.y - minimum.y;
  const float sx = -x / z / w;
  const float sy = y / z / h;
  float px = sx, py = sy;
  p.On_Screen = std::fabs(sx) < EDGE_X && std::fabs(sy) < EDGE_Y && z < 0.0f;
  if (!p.On_Screen) {
    // The larger offset picks the border. The side comes from camera-space x and y, not from sx
    // and sy, whose signs turn over behind the camera. With w = h = 1, x = 20, y = 10 and z = 10,
    // px is 0.490625 and py is -0.2453125.
    if (std::fabs(sx) > std::fabs(sy)) {
      px = x <= 0.0f ? -EDGE_X : EDGE_X;
      py = -EDGE_X * w * y / (h * std::fabs(x));
    } else {
      py = y <= 0.0f ? EDGE_Y : -EDGE_Y;
      px = EDGE_Y * h * x / (w * std::fabs(y));
    }
  }
  p.X = px + 0.5f;
  p.Y = py + 0.5f;
  p.Depth = z;
  // The screen distance from the centre to a point one radius to the side, which is radius / |z| /
  // w: 10 at depth -100 with w = 1 gives 0.1.
  p.Radius = std::fabs(-(x + radius) / z / w - sx);
  if (!p.On_Screen) {
    // Shrink by how far the centre lies outside the screen, alike on every side.
    const float ox = std::max(std::fabs(sx) - 0.5f, 0.0f);
    const float oy = std::max(std::fabs(sy) - 0.5f, 0.0f);
    const float m = std::max(ox, oy);
    // The shrinking stops at 0.0125, and a radius already at or below that stays as it is. From a
    // radius of 0.1, an sx of 0.55 with sy inside leaves 0.05, an sx of 2 leaves 0.0125.
    const float limit = p.Radius - 0.0125f;
    const float t = m < limit ? m : limit;
    if (t > 0.0f) p.Radius -= t;
  }
  return p;
}

float GutterRadarClass::Icon_Scale(float distance, float min_distance, float max_distance, float min_scale) {
  if (min_scale < 0.0f || !(min_distance > 0.0f) || !(max_distance > 0.0f) || !(min_distance < max_distance)) return 1.0f;
  if (distance < min_distance) return 1.0f;
  if (distance > max_distance) return min_scale;
  // With limits of 1000 and 6000 and a minimum of 0.5, a distance of 3500 is halfway and gives
  // 0.75.
  return 1.0f - (distance - min_distance) / (max_distance - min_distance) * (1.0f - min_scale);
}

float GutterRadarClass::Scale_For(ClientObjectClass*, const Vector3& position, float radius) const {
  const float min_distance = Option_Float("Gutter_Icon_Min_Distance", 1000.0f);
  const float max_distance = Option_Float("Gutter_Icon_Max_Distance", 6000.0f);
  const float min_scale = Option_Float("Gutter_Icon_Min_Scale", 0.5f);
  CameraClass* camera = Peek_Camera();
  if (camera == nullptr) return 1.0f;
  const float d = Get_Surface_Distance(camera->Get_Transform().Get_Translation(), 1.0f, position, radius);
  return Icon_Scale(d, min_distance, max_distance, min_scale);
}

void GutterRadarClass::Add_Object(RadarSystemDataCache& cache) {
  ClientObjectClass* object = cache.Peek_Object();
  if (REPORT_IF(!object)) return;
  GutterDataClass* gdata = DataBinder::Get_Gutter_Data(object, true);
  if (REPORT_IF(!gdata)) return;
  CameraClass* camera = Peek_Camera();
  if (REPORT_IF(!camera)) return;
  const Vector3 position = object->Get_Position();
  const float radius = object->Get_Scale();
  Last = Project(*camera, position, radius);
  const float scale = Scale_For(object, position, radius);
  // Place has to run before Consider, which needs the icon radius that it returns.
  const float icon_radius = gdata->Place(Last.X, Last.Y, Last.Radius, Last.On_Screen, IconScene, scale);
  if (object == TargetReticle->Peek_Target()) TargetReticle->Update(Last.X, Last.Y, Last.Radius);
  if (object == MouseReticle->Peek_Target()) MouseReticle->Update(Last.X, Last.Y, Last.Radius);
  if (MouseTarget != nullptr)
    MouseTarget->Consider(gdata, Vector3(Last.X, Last.Y, Last.Depth), Last.Radius, icon_radius);
  gdata->Update_Click_Indicator(Last.X, Last.Y, Last.Radius);
}
