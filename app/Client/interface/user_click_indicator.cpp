/*
 * Shows a marker of four corner bones around a target and moves it a little on each Update.
 * Show_At sets a large starting size and adds the model hidden; the first Update places and
 * unhides it, and further ones bring it to the target's size, after which it turns. Without a
 * model, the methods that show or move it only report.
 */
#include "app/Client/interface/user_click_indicator.h"

#include <algorithm>
#include <cmath>

#include "app/Client/interface/interface_scene.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/frame_motion.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector2.h"

namespace {

const char* const CORNER_NAMES[4] = {"T", "R", "B", "L"};
constexpr float PI = 3.14159265358979f;

// Turns the transform about its own z axis.
void Turn(Matrix3x4& m, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Only the x and y columns change, so the position is kept. A quarter turn makes the old y
  // column the new x column.
  for (int row = 0; row < 3; ++row) {
    const float x = m[row].x;
    const float y = m[row].y;
    m[row].x = x * c + y * s;
    m[row].y = y * c - x * s;
  }
}

}  // namespace

UserClickIndicator::UserClickIndicator() {
  Indicator = QF3DHooks.Create_Render_Obj != nullptr ? QF3DHooks.Create_Render_Obj("hud04a") : nullptr;
  if (REPORT_IF(!Indicator)) return;
  for (int i = 0; i < 4; ++i) {
    Bones[i] = Indicator->Get_Bone_Index(CORNER_NAMES[i]);
    Indicator->Take_Bone_Control(Bones[i]);
  }
  Indicator->Set_Transform(Matrix3x4::Identity);
}

UserClickIndicator::~UserClickIndicator() {
  if (Indicator == nullptr) return;
  Indicator->Remove();
  for (int bone : Bones) Indicator->Release_Bone_Control(bone);
  Indicator->Release_Ref();
}

bool UserClickIndicator::Show_At(UIViewClass* view) {
  if (REPORT_IF(!Indicator)) return false;
  Indicator->Remove();
  if (REPORT_IF(!view)) return false;
  Vector2 minimum, maximum;
  view->Get_View_Extents(minimum, maximum);
  Size = 1.5f * std::max(maximum.x, maximum.y);
  ClosingIn = true;
  SceneClass* scene = view->Get_Interface_Scene();
  if (REPORT_IF(!scene)) return false;
  scene->Add_Render_Object(Indicator);
  Indicator->Set_Hidden(true);
  return true;
}

// Unlike Show_At, this keeps Size, so a new marker starts at 0 and grows to its target.
bool UserClickIndicator::Add_To_Scene(SceneClass* scene) {
  if (REPORT_IF(!Indicator) || REPORT_IF(!scene)) return false;
  Indicator->Remove();
  scene->Add_Render_Object(Indicator);
  Indicator->Set_Hidden(true);
  return true;
}

void UserClickIndicator::Hide() {
  if (REPORT_IF(!Indicator)) return;
  Indicator->Remove();
}

void UserClickIndicator::Update(const ClickTarget& target) {
  if (REPORT_IF(!Indicator)) return;
  const float step = static_cast<float>(QF3D::Get_Frame_Time());
  Matrix3x4 m = Indicator->Get_Transform();
  m.Set_Translation(Vector3(target.X, target.Y, target.Z));
  if (Indicator->Is_Hidden()) {
    Indicator->Set_Hidden(false);
    Turn(m, PI / 4);
  }
  const float goal = 0.8f * target.Radius;
  if (Size != goal) {
    FrameMotionClass::Note();  // the marker closes in
    const float move = 0.5f * step;
    // Size lands exactly on the goal, which lets the comparison above end the motion. With a
    // radius of 10 the goal is 8, and a step of 20 takes a size of 30 to 20, then 10, then 8.
    Size = Size > goal ? std::max(goal, Size - move) : std::min(goal, Size + move);
    const float corners[4][2] = {{0, Size}, {Size, 0}, {0, -Size}, {-Size, 0}};
    for (int i = 0; i < 4; ++i) {
      Matrix3x4 bone = Matrix3x4::Identity;
      bone.Set_Translation(Vector3(corners[i][0], corners[i][1], 0));
      Indicator->Set_Controlled_Bone_Transform(Bones[i], bone, false);
    }
  } else {
    ClosingIn = false;
  }
  // A later change of the target's radius resizes the marker without stopping the turn, since only
  // Show_At sets ClosingIn again.
  if (!ClosingIn) Turn(m, 0.15f * step * PI / 180.0f);
  Indicator->Set_Transform(m);
}
