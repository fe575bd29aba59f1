/*
 * Moves the sky bodies of a sector around the camera and works out from them the main light, the
 * sky colour and the phases of planets. Load_Sector fills the colour curves, the light table and
 * the bodies from an INI. Each frame Update poses the bodies first, then measures how much of each
 * light is hidden, then sums the lights and picks the dominant one; this order matters because
 * every step reads values the earlier ones stored in the bodies. Remove_All takes the bodies out
 * of the view's orbital scene and returns the manager to its empty state. The sector light table
 * is loaded, reset and saved beside this, and Update does not read it.
 */
#include "app/Client/world/orbitalmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Qflib/halton.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/zltscene.h"
#include "app/shared/ro_funcs.h"
#include "app/shared/spln_db.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/math/castresult.h"
#include "engine/math/colltest.h"
#include "engine/math/lineseg.h"
#include "engine/math/sphere.h"
#include "engine/mesh/mesh.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.2831855f;
constexpr int NAME_BUFFER = 100;
// The mesh-model flags cleared on the bodies' private meshes.
constexpr uint32_t ORBITAL_CLEARED_MESH_FLAGS = 0x200 | 0x800;

// A 3 x 3 rotation kept as rows.
struct Rot3 {
  // First index the row, second the column; vectors are columns, so in a product the right-hand
  // rotation acts first.
  float m[3][3];
  Vector3 operator*(const Vector3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Rot3 operator*(const Rot3& b) const {
    Rot3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
  }
};
// The three builders take radians and turn right-handed: a positive angle moves Y towards Z here,
// Z towards X in Rot_Y and X towards Y in Rot_Z.
Rot3 Rot_X(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Rot3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Rot3 Rot_Y(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Rot3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Rot3 Rot_Z(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Rot3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Vector3 Clamp01(const Vector3& v) {
  return {std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f), std::clamp(v.z, 0.0f, 1.0f)};
}
Vector3 Scale_Channels(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The light table's keys: colours (r, g, b, intensity) and positions (x, y, z) in "LIGHTS", picker
// positions in "PICKER".
constexpr const char* LIGHTS_SECTION = "LIGHTS";
constexpr const char* PICKER_SECTION = "PICKER";
// Row i in the key tables belongs to light i of the colour, position and picker arrays, so a
// change of order must be made in all of them. The ambient light stands last so that the position
// table can simply end before it.
constexpr const char* COLOR_KEYS[OrbitalManager::LIGHT_COUNT][4] = {{"KEYR", "KEYG", "KEYB", "KEYI"},
                                                                     {"RKEYR", "RKEYG", "RKEYB", "RKEYI"},
                                                                     {"CAMERAR", "CAMERAG", "CAMERAB", "CAMERAI"},
                                                                     {"RCAMERAR", "RCAMERAG", "RCAMERAB", "RCAMERAI"},
                                                                     {"AMBIENTR", "AMBIENTG", "AMBIENTB", "AMBIENTI"}};
// The ambient light has no position.
constexpr int POSITIONED_LIGHTS = 4;
constexpr const char* POSITION_KEYS[POSITIONED_LIGHTS][3] = {
    {"KEYX", "KEYY", "KEYZ"}, {"RKEYX", "RKEYY", "RKEYZ"}, {"CAMERAX", "CAMERAY", "CAMERAZ"}, {"RCAMERAX", "RCAMERAY", "RCAMERAZ"}};
constexpr const char* PICKER_KEYS[OrbitalManager::LIGHT_COUNT][3] = {
    {"PKX", "PKY", "PKZ"}, {"PRKX", "PRKY", "PRKZ"}, {"PCX", "PCY", "PCZ"}, {"PRCX", "PRCY", "PRCZ"}, {"PAX", "PAY", "PAZ"}};
// Shared by Reset_Lights and Read_Lights, so a reset table and one read from an INI without picker
// keys hold the same positions.
constexpr float PICKER_DEFAULT[3] = {0.5f, 0.5f, 0.0f};

// A number of a body's section; one that is not finite is reported and the default stands for it.
float Body_Float(const INIClass& ini, const char* section, const char* key, float default_value) {
  const float value = ini.Get_Float(section, key, default_value);
  if (std::isfinite(value)) return value;
  DEBUG_WARN("orbitals", "[%s] %s is not a finite number; %g is used", section, key, double(default_value));
  return default_value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Colour curves

bool ColorCurveSet::Look_Up(SplineDatabase* database, const char* name, float constant) {
  // Comes before the search, so that a failed look-up leaves the constant in force and not the
  // curves of an earlier sector. The curves are stored only when all three channels were found;
  // the set is never partly filled.
  Reset(constant);
  Curve1DClass* found[3] = {nullptr, nullptr, nullptr};
  if (database != nullptr && database->Get_Colour_Curves(name, &found[0], &found[1], &found[2]) &&
      found[0] != nullptr && found[1] != nullptr && found[2] != nullptr) {
    Curves = {found[0], found[1], found[2]};
    return true;
  }
  DEBUG_WARN("orbitals", "colour curves \"%s\" are not in the spline database; a constant %g stands for them",
             name != nullptr ? name : "", static_cast<double>(constant));
  return false;
}

// Samples the three channel curves at the same time value. Without curves the constant fills every
// channel: 1 leaves a colour multiplied by the result unchanged, 0 gives black.
Vector3 ColorCurveSet::Evaluate(float time) const {
  if (Curves[0] == nullptr || Curves[1] == nullptr || Curves[2] == nullptr) return {Constant, Constant, Constant};
  Vector3 v;
  Curves[0]->Evaluate(time, &v.x);
  Curves[1]->Evaluate(time, &v.y);
  Curves[2]->Evaluate(time, &v.z);
  return v;
}

// ---------------------------------------------------------------------------------------------------
// One body

OrbitalObject::~OrbitalObject() {
  // The body holds the reference that came with the created render object and gives it back here.
  // The scene must have let go of the object beforehand, which Remove_All sees to.
  if (Object != nullptr) Object->Release_Ref();
}

// Sets the body's direction, its pose and, for lights, the horizon and curve values the manager
// reads afterwards. The position is taken relative to the camera, so a body keeps its direction
// and distance however far the camera travels.
void OrbitalObject::Update(CameraClass& camera, float hours) {
  ProfileScopeClass scope("OrbitalObject::Update");
  // StartAngle and both tilts count half turns, OrbitsPerHour full turns. With 0.5 orbits per hour
  // and a start angle of 0, one hour gives theta = PI, half an orbit.
  const float theta = PI * (2.0f * hours * OrbitsPerHour + StartAngle);
  // The orbit turn acts first and the tilts then lean the whole orbit. Without tilts the direction
  // is (sin theta, 0, -cos theta): straight down at 0, on the horizon along +X at PI / 2, straight
  // up at PI.
  const Rot3 m = Rot_Z(PI * TiltZ) * Rot_X(PI * TiltX) * Rot_Y(-theta);
  Direction = m * Vector3(0.0f, 0.0f, -1.0f);

  const Vector3 position = camera.Get_Position() + Direction * Distance;
  // The axes become the columns of the transform: the model's X axis points back at the camera, Z
  // follows the rotated X axis, and Y = Z x X completes a right-handed frame.
  const Vector3 a = -Direction;
  const Vector3 b = m * Vector3(1.0f, 0.0f, 0.0f);
  const Vector3 y = Vector3::Cross_Product(b, a);
  if (Object != nullptr) {
    Object->Set_Transform(Matrix3x4(a.x, y.x, b.x, position.x, a.y, y.y, b.y, position.y, a.z, y.z, b.z, position.z));
  }

  if (!EmitsLight) return;
  // Height over the horizon in radians, from -PI / 2 to PI / 2. The clamp keeps a rounding error
  // such as z = 1.0000001 from making acos return NaN.
  Elevation = PI * 0.5f - std::acos(std::clamp(Direction.z, -1.0f, 1.0f));
  // The factor is 1 / PI, which maps the elevation to 0..1: 0 straight below, 0.5 on the horizon,
  // 1 overhead. The sky and light colour curves are read at this time as well.
  CurveTime = Elevation * 0.31830987f + 0.5f;
  LightValue = LightIntensity.Evaluate(CurveTime);
  SkyValue = SkyIntensity.Evaluate(CurveTime);
  if (LightRadius > 0.0f) {
    // The share of the disc over the horizon, limited at the top only. With a radius of 0.1 an
    // elevation of 0 gives 0.5, -0.1 gives 0 and -0.2 gives -0.5; the manager uses the negative
    // values to recognise a light that has set.
    AboveHorizon = std::min((Elevation + LightRadius) / (2.0f * LightRadius), 1.0f);
  } else {
    // A light without a disc is a point: wholly above, wholly below, or half on the horizon.
    AboveHorizon = Elevation > 0.0f ? 1.0f : (Elevation < 0.0f ? -1.0f : 0.5f);
  }
}

// ---------------------------------------------------------------------------------------------------
// The manager

OrbitalManager::OrbitalManager(OrbitalClientInterface* client, ViewInterface* view) : Client(client), View(view) {
  // Gives the light values, curves and light table their starting state; there are no bodies to
  // remove yet.
  Remove_All();
  HaltonSequenceClass halton(2);
  // The sample pairs are made once and used for every light in every frame, so the measured
  // visibility does not flicker from changing sample points.
  for (auto& sample : DiscSamples) halton.Next(sample.data());
}

OrbitalManager::~OrbitalManager() {
  // Asks the view for its orbital scene, so the view must outlive the manager.
  Remove_All();
  if (View == nullptr) G_Assert_Failed("ViewInterface", TESS_SOURCE_NAME, __LINE__);
}

void OrbitalManager::Remove_All() {
  if (View == nullptr) G_Assert_Failed("ViewInterface", TESS_SOURCE_NAME, __LINE__);
  SceneClass* scene = View != nullptr ? View->Get_Orbital_Scene() : nullptr;
  for (auto& body : Orbitals) {
    // Must happen before the list is cleared, since clearing destroys the bodies and releases
    // their references.
    if (body->Object != nullptr && scene != nullptr) scene->Remove_Render_Object(body->Object);
  }
  Orbitals.clear();
  LightColor = Vector3();
  LightDirection = Vector3(0.0f, 0.0f, 1.0f);
  LightElevation = 0.0f;
  LightDiscRadius = 0.0f;
  SkyColor = Vector3();
  TotalLightColor = Vector3();
  HasLight = false;
  SkyColorCurves.Reset(1.0f);
  LightColorCurves.Reset(1.0f);
  SkyEmissiveCurves.Reset(0.0f);
  NearDistance = FarDistance = 1.0f;
  SkyEmissive = Vector3();
  Reset_Lights();
}

// Adds the INI's bodies to those already held, so Remove_All has to run first when one sector
// replaces another. Missing curves or sections are reported and loading goes on with defaults or
// without that body.
void OrbitalManager::Load_Sector(INIClass& ini) {
  if (View == nullptr) G_Assert_Failed("ViewInterface", TESS_SOURCE_NAME, __LINE__);
  SceneClass* scene = View != nullptr ? View->Get_Orbital_Scene() : nullptr;
  if (scene == nullptr) G_Assert_Failed("OrbitalScene", TESS_SOURCE_NAME, __LINE__);
  if (!ini.Is_Loaded()) {
    DEBUG_WARN("orbitals", "orbital settings \"%s\" hold no section: the sector has no orbital bodies",
               ini.Get_Filename() != nullptr ? ini.Get_Filename() : "");
  }

  SplineDatabase* database = Client != nullptr ? Client->Get_Spline_Database() : nullptr;
  char name[NAME_BUFFER];
  ini.Get_String("ORBITALS", "LIGHTCOLOR", "LightColor.Earth", name, sizeof(name));
  LightColorCurves.Look_Up(database, name, 1.0f);
  ini.Get_String("ORBITALS", "SKYCOLOR", "SkyColor.Earth", name, sizeof(name));
  SkyColorCurves.Look_Up(database, name, 1.0f);
  ini.Get_String("ORBITALS", "SKYEMISSIVE", "SkyEmissive.Default", name, sizeof(name));
  SkyEmissiveCurves.Look_Up(database, name, 0.0f);

  // The INI serves as the fallback here; a light file of the sector's own takes precedence over
  // it.
  Load_Sector_Lights(&ini);

  int count = ini.Get_Int("ORBITALS", "NUM_ORBITALS", 0);
  if (count < 0 || count > MAX_ORBITALS) {
    DEBUG_WARN("orbitals", "NUM_ORBITALS %d is out of range; at most %d bodies are read", count, MAX_ORBITALS);
    count = std::clamp(count, 0, MAX_ORBITALS);
  }
  for (int i = 0; i < count; ++i) {
    char section[32];
    // The number is padded to three digits, so body 7 is read from [ORBITAL007].
    std::snprintf(section, sizeof(section), "ORBITAL%3.3d", i);
    std::unique_ptr<OrbitalObject> body = Create_Orbital(ini, section);
    // A body that can't be made leaves a gap in the numbering only; the ones after it are still
    // read.
    if (body == nullptr) continue;
    if (scene != nullptr) scene->Add_Render_Object(body->Object);
    const float radius = body->Object->Get_Bounding_Sphere().Radius;
    // The two distances enclose every body's bounding sphere as seen from the camera: distance 100
    // and radius 10 give 90 and 110.
    const float near_distance = body->Distance - radius;
    const float far_distance = body->Distance + radius;
    if (Orbitals.empty()) {
      NearDistance = near_distance;
      FarDistance = far_distance;
    } else {
      NearDistance = std::min(NearDistance, near_distance);
      FarDistance = std::max(FarDistance, far_distance);
    }
    Orbitals.push_back(std::move(body));
  }
  // A sphere that reaches the camera would give a near distance of zero or less. Distance 0 with
  // radius 0.5 gives -0.5 and 0.5, which become 1 and 2.
  if (NearDistance < 1.0f) NearDistance = 1.0f;
  if (FarDistance < NearDistance) FarDistance = NearDistance + 1.0f;
  // Sampled once per load, at time 0; Update doesn't change it.
  SkyEmissive = SkyEmissiveCurves.Evaluate(0.0f);
}

// Builds one body from its section, or returns null when the section is missing or no render
// object could be made. The caller adds the object to the scene and keeps the body.
std::unique_ptr<OrbitalObject> OrbitalManager::Create_Orbital(const INIClass& ini, const char* section) {
  if (ini.Find_Section(section) == nullptr) {
    DEBUG_WARN("orbitals", "%s: section [%s] is missing; that body is left out",
               ini.Get_Filename() != nullptr ? ini.Get_Filename() : "", section);
    return nullptr;
  }
  const int asset = ini.Get_Int(section, "OBJECT", 0);
  const float scale = Body_Float(ini, section, "SCALE", 1.0f);
  const Vector3 hsv(Body_Float(ini, section, "HUE", 0.0f), Body_Float(ini, section, "SAT", 0.0f),
                    Body_Float(ini, section, "VAL", 0.0f));
  RenderObjClass* object =
      Create_Asset_Render_Obj(asset, Client != nullptr ? Client->Get_Base_Asset_Client() : nullptr, scale, hsv);
  if (object == nullptr) {
    G_Assert_Failed("orb->Object", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  auto body = std::make_unique<OrbitalObject>();
  // From here the body owns the object's reference, and its destructor releases it.
  body->Object = object;
  body->StartAngle = Body_Float(ini, section, "STARTANGLE", 0.0f);
  body->TiltX = Body_Float(ini, section, "RX", 0.0f);
  body->TiltZ = Body_Float(ini, section, "RZ", 0.0f);
  body->Distance = Body_Float(ini, section, "DISTANCE", 100.0f);
  body->OrbitsPerHour = Body_Float(ini, section, "ORBITSPERHOUR", 0.0f);
  body->PhasePerHour = Body_Float(ini, section, "PHASEPERHOUR", 0.0f);
  body->EmitsLight = ini.Get_Bool(section, "EMITS_LIGHT", false);
  if (body->EmitsLight) {
    SplineDatabase* database = Client != nullptr ? Client->Get_Spline_Database() : nullptr;
    char name[NAME_BUFFER];
    ini.Get_String(section, "LIGHTINTENSITY", "LightIntensity.Sun", name, sizeof(name));
    body->LightIntensity.Look_Up(database, name, 1.0f);
    ini.Get_String(section, "SKYINTENSITY", "SkyIntensity.Sun", name, sizeof(name));
    body->SkyIntensity.Look_Up(database, name, 1.0f);
    body->LightRadius = Body_Float(ini, section, "LIGHTRADIUS", 0.0f);
    // A radius of 0 or a missing key asks for the size of the model. The result is an angle in
    // radians, because it is compared with the elevation: radius 10 at distance 100 gives
    // atan(0.1), about 0.0997.
    if (body->LightRadius == 0.0f) {
      const float radius = object->Get_Bounding_Sphere().Radius;
      // The model's angular radius; a body at distance 0 surrounds the camera.
      body->LightRadius = body->Distance != 0.0f ? std::atan2(radius / body->Distance, 1.0f) : std::atan2(radius, 0.0f);
    }
  }
  if (ini.Get_Bool(section, "FORCE_VISIBLE", false)) object->Set_Always_Visible(true);
  // Comes before the flag change, so that clearing the flags touches this body's own meshes and
  // not ones shared with other objects.
  Make_Render_Obj_Unique(object, true);
  Set_Mesh_Model_Flag_Recursive(object, ORBITAL_CLEARED_MESH_FLAGS, false);
  return body;
}

void OrbitalManager::Update(CameraClass& camera, float hours, bool on_planet) {
  ProfileScopeClass scope("OrbitalManager::Update");
  // All bodies are placed before anything is measured, as the occlusion test below needs this
  // frame's position of every body.
  for (auto& body : Orbitals) body->Update(camera, hours);

  // The values of a frame without any light: black, direction straight up, HasLight false. They
  // stand when every light has set or there is none.
  LightColor = Vector3();
  LightDirection = Vector3(0.0f, 0.0f, 1.0f);
  LightElevation = 0.0f;
  LightDiscRadius = 0.0f;
  SkyColor = Vector3();
  TotalLightColor = Vector3();
  HasLight = false;
  float best = -1.0f;
  const OrbitalObject* dominant = nullptr;
  const Vector3 eye = camera.Get_Position();

  // How much of each light's disc the other bodies hide.
  for (auto& light : Orbitals) {
    if (!light->EmitsLight) continue;
    // On a planet a light that has set counts as hidden without any ray tests. In space there is
    // no horizon, so the test is made whatever the sign.
    if (on_planet && light->AboveHorizon < 0.0f) {
      light->Visibility = 0.0f;
      continue;
    }
    const SphereClass sphere = light->Object->Get_Bounding_Sphere();
    // The samples lie on a sphere of 0.6 times the bounding radius, so a body that only grazes the
    // light's outer edge hides nothing.
    const float r = 0.6f * sphere.Radius;
    int hidden = 0;
    for (const auto& sample : DiscSamples) {
      const float u = sample[0], v = sample[1];
      // Turns a sample pair into a point on that sphere: v picks the height and f is the radius of
      // the ring there, u the angle around it. For v = 0.5 the ring is the equator, with f = r and
      // height 0.
      const float f = 2.0f * std::sqrt((1.0f - v) * v) * r;
      const Vector3 q = sphere.Center + Vector3(std::cos(TWO_PI * u) * f, std::sin(TWO_PI * u) * f, (1.0f - 2.0f * v) * r);
      // The segment ends at the light's sample point, so bodies beyond it don't count as hiding
      // it.
      const LineSegmentClass segment(eye, q);
      for (auto& other : Orbitals) {
        if (other.get() == light.get()) continue;
        CastResult result;
        if (CollisionTests::Collide(segment, other->Object->Get_Bounding_Sphere(), result)) {
          ++hidden;
          // One hit is enough; a sample behind two bodies must be counted once.
          break;
        }
      }
    }
    // The factor is 1 / 16, one step per sample, and relies on DISC_SAMPLE_COUNT being 16: with 4
    // samples hidden the visibility is 12 / 16 = 0.75.
    light->Visibility = float(DISC_SAMPLE_COUNT - hidden) * 0.0625f;
  }

  // The lights' contributions and the dominant light.
  for (auto& light : Orbitals) {
    if (!light->EmitsLight) continue;
    // Replaces the horizon share from the body's own update, so that in space every light counts
    // in full.
    if (!on_planet) light->AboveHorizon = 1.0f;
    if (light->AboveHorizon <= 0.0f) continue;
    // Squared brightness times the visible share. A light of (1, 1, 1) that is half hidden scores
    // 3 * 0.5 = 1.5 and loses to an unhidden one of (0.8, 0.8, 0.8) with 1.92.
    const float strength = Vector3::Dot_Product(light->LightValue, light->LightValue) * light->Visibility * light->AboveHorizon;
    // The first light that is up is taken even at strength 0, so a wholly hidden sun still sets
    // the direction and HasLight. On a tie the earlier body stays.
    const bool becomes_dominant = dominant == nullptr || strength > best;
    if (becomes_dominant) {
      dominant = light.get();
      best = strength;
    }
    const float weight = light->AboveHorizon * light->Visibility;
    const Vector3 sky = Scale_Channels(SkyColorCurves.Evaluate(light->CurveTime), light->SkyValue);
    SkyColor += sky * weight;
    const Vector3 lit = Scale_Channels(LightColorCurves.Evaluate(light->CurveTime), light->LightValue);
    TotalLightColor += lit * weight;
    if (becomes_dominant) {
      // Stored without the weight: LightColor stays at full strength while the light is partly
      // hidden or setting, and only the sky and total colours fade.
      LightColor = lit;
      LightDirection = light->Direction;
      LightElevation = light->Elevation;
      LightDiscRadius = light->LightRadius;
      HasLight = true;
    }
  }
  // Clamped after the summing, since several lights can exceed 1 together: 0.7 and 0.6 in a
  // channel become 1.
  LightColor = Clamp01(LightColor);
  SkyColor = Clamp01(SkyColor);
  TotalLightColor = Clamp01(TotalLightColor);

  // Planet phases: by the clock, or turned towards the dominant light. Without a dominant light in
  // space a body keeps the phase it has.
  for (auto& body : Orbitals) {
    // On a planet a body without a phase rate comes here too and gets phase 0.
    if (body->PhasePerHour != 0.0f || on_planet) {
      Set_Planet_Phase(body->Object, hours * body->PhasePerHour);
    } else if (dominant != nullptr && dominant != body.get()) {
      Vector3 d = dominant->Object->Get_Position() - body->Object->Get_Position();
      d.Normalize();
      Set_Planet_Phase_From_Light(body->Object, d, eye);
    }
  }
}

// Update writes the visibility of light emitters only. An object that is no orbital body counts as
// fully visible.
float OrbitalManager::Get_Visibility(const RenderObjClass* object) const {
  for (const auto& body : Orbitals)
    if (body->Object == object) return body->Visibility;
  return 1.0f;
}

// ---------------------------------------------------------------------------------------------------
// Sector light table

void OrbitalManager::Reset_Lights() {
  for (auto& c : LightColors) c = {0.0f, 0.0f, 0.0f, 0.0f};
  for (auto& p : LightPositions) p = Vector3();
  for (auto& p : PickerPositions) p = Vector3(PICKER_DEFAULT[0], PICKER_DEFAULT[1], PICKER_DEFAULT[2]);
}

// Sector 7 gives "light_sector0007.ini". The view must not be null; both callers return before
// this when it is.
void OrbitalManager::Light_File_Name(char* buffer, size_t size) const {
  std::snprintf(buffer, size, "light_sector%04d.ini", View->Get_Sector());
}

// Reads the table from one source as a whole: keys missing in the sector's file take the defaults,
// not the fallback's values. False means that there was no source and the table is unchanged.
bool OrbitalManager::Load_Sector_Lights(const INIClass* fallback) {
  if (View == nullptr) G_Assert_Failed("ViewInterface", TESS_SOURCE_NAME, __LINE__);
  if (View == nullptr) {
    if (fallback == nullptr) return false;
    Read_Lights(*fallback);
    return true;
  }
  char name[64];
  Light_File_Name(name, sizeof(name));
  INIClass file(name);
  if (file.Is_Loaded()) {
    Read_Lights(file);
  } else {
    if (fallback == nullptr) return false;
    Read_Lights(*fallback);
  }
  return true;
}

// Overwrites every entry, so nothing of the previous sector's table survives where a key is
// missing.
void OrbitalManager::Read_Lights(const INIClass& ini) {
  for (int i = 0; i < LIGHT_COUNT; ++i)
    for (int k = 0; k < 4; ++k) LightColors[size_t(i)][size_t(k)] = ini.Get_Float(LIGHTS_SECTION, COLOR_KEYS[i][k], 0.0f);
  for (int i = 0; i < POSITIONED_LIGHTS; ++i) {
    Vector3& p = LightPositions[size_t(i)];
    p.x = ini.Get_Float(LIGHTS_SECTION, POSITION_KEYS[i][0], 0.0f);
    p.y = ini.Get_Float(LIGHTS_SECTION, POSITION_KEYS[i][1], 0.0f);
    p.z = ini.Get_Float(LIGHTS_SECTION, POSITION_KEYS[i][2], 0.0f);
  }
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    Vector3& p = PickerPositions[size_t(i)];
    p.x = ini.Get_Float(PICKER_SECTION, PICKER_KEYS[i][0], PICKER_DEFAULT[0]);
    p.y = ini.Get_Float(PICKER_SECTION, PICKER_KEYS[i][1], PICKER_DEFAULT[1]);
    p.z = ini.Get_Float(PICKER_SECTION, PICKER_KEYS[i][2], PICKER_DEFAULT[2]);
  }
}

// Uses the same key tables as Read_Lights, so that a saved table reads back into the same entries.
void OrbitalManager::Write_Lights(INIClass& ini) const {
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    for (int k = 0; k < 4; ++k) ini.Put_Float(LIGHTS_SECTION, COLOR_KEYS[i][k], LightColors[size_t(i)][size_t(k)]);
    // The position table has no row for the ambient light; without this check its index would run
    // past the end.
    if (i < POSITIONED_LIGHTS) {
      const Vector3& p = LightPositions[size_t(i)];
      ini.Put_Float(LIGHTS_SECTION, POSITION_KEYS[i][0], p.x);
      ini.Put_Float(LIGHTS_SECTION, POSITION_KEYS[i][1], p.y);
      ini.Put_Float(LIGHTS_SECTION, POSITION_KEYS[i][2], p.z);
    }
  }
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    const Vector3& p = PickerPositions[size_t(i)];
    ini.Put_Float(PICKER_SECTION, PICKER_KEYS[i][0], p.x);
    ini.Put_Float(PICKER_SECTION, PICKER_KEYS[i][1], p.y);
    ini.Put_Float(PICKER_SECTION, PICKER_KEYS[i][2], p.z);
  }
}

bool OrbitalManager::Save_Sector_Lights() {
  if (View == nullptr) {
    G_Assert_Failed("ViewInterface", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Starts empty, so the saved file holds the light and picker sections only.
  INIClass ini;
  Write_Lights(ini);
  char name[64];
  Light_File_Name(name, sizeof(name));
  // The writing factory's files go to a temporary name and are renamed into place when complete.
  if (ini.Save(name) <= 0) {
    DEBUG_WARN("orbitals", "the sector lights could not be written to %s", name);
    return false;
  }
  return true;
}
