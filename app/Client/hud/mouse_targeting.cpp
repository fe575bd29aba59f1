/*
 * Ranks the objects offered during a frame by how the mouse hits them. Set_Mouse comes first,
 * since it supplies the mouse point and half sizes that the tests in Consider use and resets the
 * best class and score; each Consider call then replaces the best hit only with a better one.
 */
#include "app/Client/hud/mouse_targeting.h"

#include <cmath>

#include "app/Client/hud/radar_icon_data.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

void MouseTargetingClass::Set_Mouse(float mouse_x, float mouse_y, float icon_width, float icon_height,
                                    SceneClass* pick_scene, CameraClass* pick_camera) {
  MouseX = mouse_x;
  MouseY = mouse_y;
  HalfIconWidth = icon_width * 0.5f;
  HalfIconHeight = icon_height * 0.5f;
  PickScene = pick_scene;
  PickCamera = pick_camera;
  BestClass = CLASS_NONE;
  BestScore = FLT_MAX;
}

void MouseTargetingClass::Consider(RadarIconDataClass* data, const Vector3& point, float radius, float pick_radius) {
  if (REPORT_IF(!data)) return;
  ClientObjectClass* object = data->Peek_Client_Object();
  int hit_class = CLASS_NONE;
  float score = 0.0f;
  const float dx = std::fabs(data->Get_Icon_X() - MouseX);
  const float dy = std::fabs(data->Get_Icon_Y() - MouseY);
  // Edges count as hits: with an icon width of 0.25 and the icon at 0.5, a mouse x from 0.375 to
  // 0.625 passes.
  if (dx <= HalfIconWidth && dy <= HalfIconHeight) {
    hit_class = CLASS_ICON;
    score = dx + dy;
  } else if (point.z < 0.0f) {
    const float ex = point.x - MouseX;
    const float ey = point.y - MouseY;
    const float d2 = ex * ex + ey * ey;
    if (pick_radius * pick_radius >= d2) {
      hit_class = CLASS_NEAR;
      score = d2;
    }
    // Tested after nearness, so a model hit overwrites CLASS_NEAR and its score.
    if (radius * radius >= d2) {
      if (RenderObjClass* model = data->Get_Attached_Render_Object()) {
        if (PickScene != nullptr && PickCamera != nullptr &&
            Pick_Render_Obj(model, MouseX, MouseY, PickScene, PickCamera)) {
          hit_class = CLASS_MODEL;
          // Depth is negative in front, so the nearest model gets the smallest score.
          score = -point.z;
        }
        model->Release_Ref();
      }
    }
  }
  if (object != nullptr && object == Target) {
    TargetClass = hit_class;
    return;
  }
  if (hit_class == CLASS_NONE || object == nullptr) return;
  if (hit_class > BestClass || (hit_class == BestClass && score < BestScore)) {
    Best = object;
    BestClass = hit_class;
    BestScore = score;
  }
}
