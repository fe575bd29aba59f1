/*
 * Fits a private scene and camera into a rectangle measured on a window's model, and lends both to
 * a user-interface view. Set_Viewport takes the measurements and aims the camera; Add_To_View
 * registers the pair, and View remembers the holder until Remove_From_View clears it. Neither step
 * checks for the other, so aiming the camera before the picture is added is up to the caller.
 */
#include "app/Client/hud/pip_scene.h"

#include "app/Client/hud/hud_client.h"
#include "app/Client/interface/interface_scene.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"
#include "engine/math/vector2.h"

PIPSceneClass::PIPSceneClass(HudClientInterface* client) : Client(client), Scene(new SceneClass), Camera(new CameraClass) {
  Scene->Set_Fog_Enable(false);
  Scene->Set_Ambient_Light(Vector3(0, 0, 0));
}

PIPSceneClass::~PIPSceneClass() {
  // The view is asked about Scene here, so this has to come before the references are given up.
  Remove_From_View();
  Camera->Release_Ref();
  Scene->Release_Ref();
}

bool PIPSceneClass::Set_Viewport(RenderObjClass* object, bool use_bones) {
  if (object == nullptr) {
    Fail_If_Reported("!vp", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (use_bones) {
    const Vector3 tl = object->Get_Bone_Transform("tl").Get_Translation();
    const Vector3 br = object->Get_Bone_Transform("br").Get_Translation();
    Left = tl.x;
    Top = tl.y;
    Right = br.x;
    Bottom = br.y;
    Width = Right - Left;
    Height = Top - Bottom;
    if (Width == 0.0f) {
      Fail_If_Reported("!ViewportSize.X", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    if (Height == 0.0f) {
      Fail_If_Reported("!ViewportSize.Y", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    CentreX = Left + Width / 2.0f;
    CentreY = Bottom + Height / 2.0f;
  } else {
    // Extent is half the box's size: a centre x of 10 with an extent of 40 gives Width 80, Left
    // -30 and Right 50.
    const AlignedBoxClass& box = object->Get_Bounding_Box();
    Width = 2.0f * box.Extent.x;
    Height = 2.0f * box.Extent.y;
    if (Width == 0.0f) {
      Fail_If_Reported("!ViewportSize.X", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    if (Height == 0.0f) {
      Fail_If_Reported("!ViewportSize.Y", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    CentreX = box.Center.x;
    CentreY = box.Center.y;
    Left = box.Center.x - box.Extent.x;
    Bottom = box.Center.y - box.Extent.y;
    Right = box.Center.x + box.Extent.x;
    Top = box.Center.y + box.Extent.y;
  }
  // Maps a 640 by 480 plane, centred on 0 with y upwards, to viewport fractions from 0 to 1 with y
  // downwards, which is why Top gives the minimum. Left -160, Top 120, Width 320 and Height 240
  // give (0.25, 0.25) to (0.75, 0.75).
  const float min_x = (Left + 320.0f) * 0.0015625f;
  const float min_y = (240.0f - Top) * 0.0020833334f;
  Camera->Set_Viewport(Vector2(min_x, min_y), Vector2(min_x + Width * 0.0015625f, min_y + Height * 0.0020833334f));
  // The longer side spans -0.5 to 0.5 and the shorter keeps the rectangle's proportions, so the
  // picture is not stretched: 320 by 240 gives h = 0.375.
  if (Width > Height) {
    const float h = 0.5f / Width * Height;
    Camera->Set_View_Plane(Vector2(-0.5f, -h), Vector2(0.5f, h));
  } else {
    const float w = 0.5f / Height * Width;
    Camera->Set_View_Plane(Vector2(-w, -0.5f), Vector2(w, 0.5f));
  }
  return true;
}

bool PIPSceneClass::Add_To_View(UIViewClass* view, int budget, int level) {
  // Leaving the old view first means that a refusal below leaves the picture registered nowhere,
  // with View null.
  Remove_From_View();
  FAIL_IF(!view);
  if (view == nullptr) return false;
  // The scene draws among the windows of the interface being sorted now (the window's guard).
  if (!view->Add_PIP_Scene(Scene, Camera, float(budget), level)) return false;
  View = view;
  return true;
}

bool PIPSceneClass::Remove_From_View() {
  if (View == nullptr) return false;
  // The view drops the scene by itself when the window it was added under leaves.
  if (View->Has_PIP_Scene(Scene)) View->Remove_PIP_Scene(Scene);
  View = nullptr;
  return true;
}
