// The docking, landing and planet-landing cameras: each flies the player's ship along a path of its own
// for the length of the sequence and films it from beside.

#include <cctype>
#include <cmath>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_common.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/heightmap.h"
#include "app/Client/world/land.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

using namespace camctrl;

namespace {

// The text buffers below are one byte larger, which leaves room for the terminating zero.
constexpr size_t NAME_LIMIT = 99;
// In milliseconds. Both landing cameras use it for the length of the path, the length of the
// effect and the end test in Update, so the three stay in step.
constexpr uint32_t LAND_TIME = 4000;

// A finite value read from an INI file, or the default in its place (reported).
float Checked(const INIClass& ini, const char* section, const char* key, float fallback) {
  const float value = ini.Get_Float(section, key, fallback);
  if (std::isfinite(value)) return value;
  DEBUG_WARN("camera", "%s: [%s] %s is not a number, using %g", "camera paths", section, key,
             static_cast<double>(fallback));
  return fallback;
}

}  // namespace

// A null model name gives an empty section name.
std::string Dock_Section_Name(const char* model_name) {
  std::string name = model_name != nullptr ? model_name : "";
  if (name.size() > NAME_LIMIT) name.resize(NAME_LIMIT);
  // toupper is undefined for negative values, so characters above 127 must pass through unsigned
  // char first.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

DockPathSettings Read_Dock_Settings(const INIClass& ini, const char* model_name) {
  DockPathSettings out;
  const std::string section = Dock_Section_Name(model_name);
  const char* s = section.c_str();
  out.Offset = Vector3(Checked(ini, s, "SX", 0.0f), Checked(ini, s, "SY", 0.0f), Checked(ini, s, "SZ", 0.0f));
  char text[NAME_LIMIT + 1] = {};
  ini.Get_String(s, "Bone", "", text, sizeof(text));
  out.Bone = text;
  if (!out.Bone.empty()) {
    char sub[NAME_LIMIT + 1] = {};
    ini.Get_String(s, "SubObject", "", sub, sizeof(sub));
    out.SubObject = sub;
  }
  // The file gives degrees and the settings hold radians: 90 becomes about 1.5708.
  out.AngleRange = Checked(ini, s, "Angle", 90.0f) * DEGREES;
  out.Radius = Checked(ini, s, "Radius", 1.5f);
  out.Speed = Checked(ini, s, "Speed", 0.4f);
  if (out.Speed < 0.0f) {
    DEBUG_WARN("camera", "dock.ini: [%s] Speed is negative, using 0", s);
    out.Speed = 0.0f;
  }
  // A sequence of no length (or less) ends at once.
  out.Duration = Checked(ini, s, "Duration", 4.0f) * 1000.0f;
  // The file gives seconds, so 4 becomes 4000 milliseconds. Checked has already refused non-finite
  // values, but multiplying a very large one by 1000 can still overflow, hence the second test.
  if (!(out.Duration >= 0.0f) || !std::isfinite(out.Duration)) out.Duration = 0.0f;
  out.EnterLead = Checked(ini, s, "EnterLead", 1000.0f);
  out.ExitLead = Checked(ini, s, "ExitLead", 1000.0f);
  return out;
}

LandingPattern Read_Landing_Pattern(const INIClass& ini) {
  LandingPattern out;
  // The section is chosen as a whole; a key missing from it takes the default given here, not the
  // value from the other section.
  const char* s = ini.Find_Section("-1") != nullptr ? "-1" : "Default";
  out.Start = Vector3(Checked(ini, s, "SX", -1000.0f), Checked(ini, s, "SY", -1000.0f), Checked(ini, s, "SZ", 5000.0f));
  out.Up = Vector3(Checked(ini, s, "UX", 0.0f), Checked(ini, s, "UY", 0.0f), Checked(ini, s, "UZ", 1.0f));
  out.SpeedForward = Checked(ini, s, "SpeedForward", 100.0f);
  out.SpeedDown = Checked(ini, s, "SpeedDown", 100.0f);
  // No up direction at all: the ship starts upright.
  if (!(out.Up.Length2() > 0.0f) || !std::isfinite(out.Up.Length2())) {
    DEBUG_WARN("camera", "landingpattern.ini: [%s] has no usable up direction", s);
    out.Up = LandingPattern().Up;
  }
  return out;
}

// ---- docking ----

DockCameraControllerClass::DockCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

void DockCameraControllerClass::Raise_Done() {
  // Bit 0 of Flags means docking and bit 1 undocking. Update calls this again on every pass once
  // the sequence is over, until Stop is called.
  if (Flags & 1u) {
    Manager->Add_Request(CameraManagerClass::REQUEST_DOCK_DONE);
    if (ClientObjectClass* ship = Client->Get_Player_Object()) ship->Engine_Flicker_Countdown() = 3;
  } else {
    // Undocking, and also a sequence started without either direction: it ends at the chase camera
    // rather than holding the camera for good.
    Manager->Add_Request(CameraManagerClass::REQUEST_UNDOCK_DONE);
  }
}

void DockCameraControllerClass::Prepare() {
  // A sequence that finds no path must not take the last one's docking point for its own.
  Prepared = false;
  Duration = 0.0f;
  ClientObjectClass* target = Client->Find_Object(Client->Camera_Target(CameraManagerClass::TARGET_DOCK));
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (target == nullptr || ship == nullptr) {
    FAIL_IF(!target);
    FAIL_IF(!ship);
    // The request goes out at once, and since Prepared is still false, the first Update raises it
    // again.
    Raise_Done();
    return;
  }
  if (Flags & 1u) {
    // Docking sets model animation 1 back to its beginning, undocking animation 2.
    Set_Model_Animation_Fraction(ship->Peek_Render_Obj(), 1, 0.0f);
    ship->Engine_Flicker_Countdown() = 3;
  } else if (Flags & 2u) {
    Set_Model_Animation_Fraction(ship->Peek_Render_Obj(), 2, 0.0f);
  }
  Vector3 b = target->Get_Position();
  Vector3 a = ship->Get_Position();
  // These values serve a target without a model. The path then runs from the ship's position to
  // the target's, with the camera three chase distances along it.
  float lead = 3.0f * D;
  float angle_range = PI / 2.0f;
  float radius = 1.5f;
  float speed = 0.4f;
  if (RenderObjClass* model = target->Peek_Render_Obj()) {
    INIClass ini("dock.ini");
    const DockPathSettings settings = Read_Dock_Settings(ini, model->Get_Name());
    if (!settings.Bone.empty()) {
      RenderObjClass* sub =
          settings.SubObject.empty() ? nullptr : model->Get_Sub_Object_By_Name(settings.SubObject.c_str());
      const Matrix3x4 bone_transform = sub != nullptr ? sub->Get_Bone_Transform(settings.Bone.c_str())
                                                      : model->Get_Bone_Transform(settings.Bone.c_str());
      // The looked-up sub-object came with a reference of its own. It can go now because the
      // bone's transform has been copied.
      if (sub != nullptr) sub->Release_Ref();
      // Only a bone provides a docking point. Without one Prepared stays false, so Update asks for
      // the end at its first call, although the path below is still installed.
      Prepared = true;
      b = bone_transform.Get_Translation();
      // The offset is given in the bone's frame and turned with it; without a bone it is added
      // along the world axes.
      a = b + bone_transform.Rotate_Vector(settings.Offset);
    } else {
      a = b + settings.Offset;
    }
    angle_range = settings.AngleRange;
    radius = settings.Radius;
    speed = settings.Speed;
    Duration = settings.Duration;
    if (Flags & 1u) {
      lead = settings.EnterLead;
    } else if (Flags & 2u) {
      // Docking flies from the offset point a to the docking point b. Undocking is the same line
      // flown backwards.
      std::swap(a, b);
      lead = settings.ExitLead;
    } else {
      G_ASSERT(0);
    }
  }
  // The angle is drawn within the range and mirrored half of the time: with a range of 90 degrees,
  // 30 may become 150, which puts the camera at the same height on the other side of the path.
  float angle = Draw_Float() * angle_range;
  if (Draw_Range(0, 1) == 1) angle = PI - angle;
  Matrix3x4 frame;
  frame.Object_Look_At(a, b, 0.0f);
  // In the path's frame, the eye sits lead units along the line from a and D * radius away from
  // it, at the drawn angle.
  Module->Eye = frame * Vector3(lead, D * radius * std::cos(angle), D * radius * std::sin(angle));
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();
  Install_Linear_Path(ship, a, b, speed, Client->Peek_Current_Time());
}

void DockCameraControllerClass::Start() {
  Prepare();
  StartTime = Client->Peek_Current_Time();
}

void DockCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                       int& /*look_object_id*/) {
  blend_mode = 2;
  if (Prepared) {
    Module->Update(position, orientation);
    // A sequence that has outlived Duration still gets its camera from the module above while it
    // waits for the manager to stop it.
    if (static_cast<float>(Client->Peek_Current_Time() - StartTime) <= Duration) return;
  }
  Raise_Done();
}

void DockCameraControllerClass::Stop() {
  Module->Deactivate();
  // The direction belongs to this sequence only, ship or not.
  Clear_Flag(0);
  Clear_Flag(1);
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  // This gives the ship its own motion back, and does nothing if Prepare gave up before installing
  // a path.
  Restore_Camera_Path_State(ship);
}

// ---- landing on a target ----

LandCameraControllerClass::LandCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<InterpCameraModuleClass>(client)) {}

void LandCameraControllerClass::Prepare() {
  ClientObjectClass* target = Client->Find_Object(Client->Camera_Target(CameraManagerClass::TARGET_LAND));
  if (target == nullptr) {
    FAIL_IF(!target);
    return;
  }
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  const Vector3 t = target->Get_Position();
  const Vector3 s = ship->Get_Position();
  const float r = target->Get_Radius();
  // v points from the target to the ship, side is level and at right angles to it, and w is at
  // right angles to both and never points down. For v = (1, 0, 0) they are (0, 1, 0) and (0, 0,
  // 1).
  const Vector3 v = Normalized(s - t);
  Vector3 side(-v.y, v.x, 0.0f);
  const Vector3 w(-v.x * v.z, -v.y * v.z, v.x * v.x + v.y * v.y);
  // Only side is flipped, so the camera looks left or right but still upward.
  if (Draw_Range(0, 1) == 1) side = -side;
  // The camera stands half a radius from the target's center on the ship's side and looks at a
  // point beside and above the center.
  const Vector3 o = t + v * (r / 2.0f);
  const Vector3 n = t + (side + w) * (r / 2.0f);
  Module->Transform.Camera_Look_At(o, n, 0.0f);
  // The direction of the turn has its own draw, independent of the side chosen above.
  Module->Rate = Draw_Range(0, 1) == 1 ? 0.00002f : -0.00002f;
  Module->Axis = 2;
  Module->Activate();
  const Vector3 u = Normalized(side + w);
  // The ship starts 100 units out from the camera, passes it and leaves toward the side in view.
  // With the target at the origin, r = 200 and v = (1, 0, 0), o is (100, 0, 0), p0 is (200, 0, 0)
  // and p1 is about (-800, 707, 707).
  const Vector3 p0 = o + v * 100.0f;
  const Vector3 p1 = p0 + (u - v) * 1000.0f;
  const uint32_t now = Client->Peek_Current_Time();
  CurvePositionalStateClass* curve = Install_Curve_Path(ship, now, now + LAND_TIME, Vector3(0.0f, 0.0f, 1.0f), v);
  // The keys go in through the borrowed pointer after the path is on the ship. Their order
  // matters, because the tangents below address them by index.
  curve->Get_Curve()->Add_Key(p0, 0.0f);
  curve->Get_Curve()->Add_Key(p1, 1.0f);
  // The ship sets out straight along -v, toward the camera, and only bends toward u by the second
  // key.
  curve->Get_Curve()->Set_Tangents(0, v * -100.0f, v * -100.0f);
  const Vector3 end_tangent = u * 1000.0f - v * 500.0f;
  curve->Get_Curve()->Set_Tangents(1, end_tangent, end_tangent);
}

void LandCameraControllerClass::Start() {
  // Even if Prepare finds no target or ship, the start time is set, so Update still ends the
  // sequence after LAND_TIME.
  Prepare();
  StartTime = Client->Peek_Current_Time();
  EffectID = Start_Ship_Effect(Client, 362, LAND_TIME, StartTime);
}

void LandCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                       int& /*look_object_id*/) {
  Module->Update(position, orientation);
  // The test is strict, so at exactly 4000 milliseconds the sequence still runs. The unsigned
  // difference stays right when the clock wraps.
  if (Client->Peek_Current_Time() - StartTime > LAND_TIME) Manager->Add_Request(CameraManagerClass::REQUEST_LAND_DONE);
  blend_mode = 2;
}

void LandCameraControllerClass::Stop() {
  Module->Deactivate();
  End_Ship_Path(Client, EffectID);
}

// ---- landing on a planet ----

PlanetLandCameraControllerClass::PlanetLandCameraControllerClass(SpaceClientClass* client,
                                                                 CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

// Flies the ship down to the very place where it stands when the sequence starts. It needs the
// ship, a main view with land and a height map; if one is missing, it returns before the ship or
// the module is changed.
void PlanetLandCameraControllerClass::Prepare() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  MainView* view = Peek_Main_View_Of(Client);
  LandClass* land = view != nullptr ? view->Peek_Land() : nullptr;
  if (land == nullptr) {
    FAIL_IF(!land);
    return;
  }
  HeightMapClass* hm = land->Peek_Height_Map();
  if (hm == nullptr) {
    FAIL_IF(!hm);
    return;
  }
  INIClass ini("landingpattern.ini");
  const LandingPattern pattern = Read_Landing_Pattern(ini);
  const Vector3 start_offset = pattern.Start;
  const Vector3 start_up = pattern.Up;
  const float forward_speed = pattern.SpeedForward;
  const float down_speed = pattern.SpeedDown;

  const uint32_t now = Client->Peek_Current_Time();
  // The transform is read before the path is installed, because it must come from the state the
  // ship runs up to now.
  const Matrix3x4 m = ship->Get_Positional_State().Get_Transform(now);
  const Vector3 p = m.Get_Translation();
  // The offset is turned with the ship. With the defaults, an unrotated ship at the origin begins
  // its descent at (-1000, -1000, 5000).
  const Vector3 p0 = p + m.Rotate_Vector(start_offset);
  const Vector3 f = Normalized(m.Rotate_Vector(Vector3(forward_speed, 0.0f, 0.0f)));
  // The descent is along world z, whatever the ship's tilt, while the end tangent is purely
  // forward, so the sinking levels out at the landing. With the defaults and an unrotated ship, t0
  // is (100, 0, -100) and t1 is (100, 0, 0).
  const Vector3 t0 = f * forward_speed + Vector3(0.0f, 0.0f, -down_speed);
  const Vector3 t1 = m.Rotate_Vector(Vector3(forward_speed, 0.0f, 0.0f));

  Vector3 eye = p;
  // Each axis is drawn on its own and moves the eye by at most 250 units from the landing point.
  eye.x += (Draw_Float() - 0.5f) * 500.0f;
  eye.y += (Draw_Float() - 0.5f) * 500.0f;
  eye.z += (Draw_Float() - 0.5f) * 500.0f;
  // The ground is looked up only after x and y are settled, since the eye must clear the terrain
  // beneath itself. At a height of 300, an eye at 350 is lifted to 400; a height that is not
  // finite leaves it alone.
  const float ground = hm->Get_Height(eye.x, eye.y) + 100.0f;
  if (std::isfinite(ground) && eye.z < ground) eye.z = ground;
  Module->Eye = eye;
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();

  // The ship's up direction goes from the pattern's to its own, so that it ends upright as it
  // stood before.
  CurvePositionalStateClass* curve =
      Install_Curve_Path(ship, now, now + LAND_TIME, start_up, m.Rotate_Vector(Vector3(0.0f, 0.0f, 1.0f)));
  curve->Get_Curve()->Add_Key(p0, 0.0f);
  curve->Get_Curve()->Add_Key(p, 1.0f);
  curve->Get_Curve()->Set_Tangents(0, t0, t0);
  curve->Get_Curve()->Set_Tangents(1, t1, t1);
}

void PlanetLandCameraControllerClass::Start() {
  Prepare();
  StartTime = Client->Peek_Current_Time();
  // The effect starts even when Prepare gave up, and its id has to be kept for Stop.
  EffectID = Start_Ship_Effect(Client, 362, LAND_TIME, StartTime);
}

void PlanetLandCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                             int& /*look_object_id*/) {
  Module->Update(position, orientation);
  if (Client->Peek_Current_Time() - StartTime > LAND_TIME)
    Manager->Add_Request(CameraManagerClass::REQUEST_PLANET_LAND_DONE);
  blend_mode = 2;
}

void PlanetLandCameraControllerClass::Stop() {
  Module->Deactivate();
  // Restores the ship's own motion before the effect is stopped; with no ship, neither happens.
  End_Ship_Path(Client, EffectID);
}
