// The main view's frame update: the session clock as a time of day, the orbital bodies moved by it,
// and from them the ambient light, fog and sector lights of the scenes; on a planet the terrain's
// lighting and lightmap step, at a gas giant the cloud layer's drift. Also the graphics options.

#include <algorithm>
#include <climits>
#include <cmath>

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/zltscene.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound3d.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"

namespace {

// The lightmap step's memory of the under-water value of its previous call (one for the program).
bool LastUnderWater = false;

// This is compared with squared lengths, so it stands for a length of 0.01.
constexpr float LIGHT_EPSILON = 0.0001f;

// Colour and intensity are measured together, so a light table entry counts as set as soon as any
// of its four numbers is clearly above or below zero.
float Length2(float r, float g, float b, float i) { return r * r + g * g + b * b + i * i; }

// A zero vector has no direction and is returned as it is, which avoids a division by zero.
Vector3 Normalized(Vector3 v) {
  if (v.Length2() > 0.0f) v.Normalize();
  return v;
}

// The graphics options' factor is the single-precision 0.01 (0.0099999998), the products are kept
// unrounded, and the integers are truncated: 100 gives 39999 (39999.9993) and a detail of 7, never 40000
// or 8. A value that is no number, or far out of range, ends at a limit instead of an undefined integer.
constexpr double HUNDREDTH = double(0.01f);
// The limits of a thousand million fit a 32-bit int, and the cast then drops the fraction toward
// zero.
int Truncate_Setting(double v) { return std::isnan(v) ? 0 : int(std::clamp(v, -1.0e9, 1.0e9)); }

}  // namespace

// Adds the correction in 64 bits so the sum cannot wrap, then multiplies by 1/3600000 to turn
// milliseconds into hours: 5400000 gives 1.5. Sums beyond the 32-bit range stay at its ends, so
// time stops at about 596.5 hours. Only the upper end is reported.
float Session_Time_Hours(uint32_t clock_ms, int64_t offset_ms) {
  int64_t t = int64_t(clock_ms) + offset_ms;
  if (t > int64_t(INT_MAX)) {
    Report_If(true, "Time > INT_MAX", "..\\shared/duration", __LINE__);
    t = INT_MAX;
  } else if (t < int64_t(INT_MIN)) {
    t = INT_MIN;
  }
  return float(int32_t(t)) * 2.7777778e-7f;
}

// Bends a direction by an offset measured in the direction's own frame: x along it, y to the side,
// z upward. For a base of (1, 0, 0) the side is (0, 1, 0) and up is (0, 0, 1), so an offset of (0,
// 1, 0) gives (0.707, 0.707, 0), a turn of 45 degrees. Offsets no longer than 0.01 leave the base
// as it is.
Vector3 Light_Rig_Direction(const Vector3& base_direction, const Vector3& offset) {
  Vector3 base = Normalized(base_direction);
  if (offset.Length2() > LIGHT_EPSILON) {
    Vector3 side = Vector3::Cross_Product(Vector3(0, 0, 1), base);
    // A base pointing almost straight up or down is parallel to the first helper axis and yields
    // no side. The tilted axis (0, 1, 1) still gives one.
    if (side.Length2() < LIGHT_EPSILON) side = Vector3::Cross_Product(Vector3(0, 1, 1), base);
    side = Normalized(side);
    const Vector3 up = Normalized(Vector3::Cross_Product(base, side));
    base = Normalized(base * (1.0f + offset.x) + side * offset.y + up * offset.z);
  }
  return base;
}

PlanetColors Planet_Colors(const Vector3& light, const Vector3& sky, const Vector3& emissive, const Vector3& sea,
                           bool under_water) {
  // Under water the sea's colour filters light and sky channel by channel, but not the emissive
  // part. With sky 0.7, sea 0.5 and emissive 0.1 the ambient is 0.8 above the surface and 0.45
  // below it. Only the ambient is capped at 1.
  PlanetColors c{light, sky, Vector3(0, 0, 0)};
  if (under_water) {
    c.Light = Vector3(light.x * sea.x, light.y * sea.y, light.z * sea.z);
    c.Sky = Vector3(sky.x * sea.x, sky.y * sea.y, sky.z * sea.z);
  }
  c.Ambient = Vector3(std::min(c.Sky.x + emissive.x, 1.0f), std::min(c.Sky.y + emissive.y, 1.0f),
                      std::min(c.Sky.z + emissive.z, 1.0f));
  return c;
}

// Answers true once for each crossing of the surface, since every call stores the new state, even
// without a sea. Above, below, below, above gives no, yes, no, yes when starting above. A true
// result implies there is a sea, so the caller may use its land without another check.
bool Lightmap_Full_Rebuild(bool has_sea, bool under_water) {
  const bool full = has_sea && under_water != LastUnderWater;
  LastUnderWater = under_water;
  return full;
}

// After this the last state counts as above water, so a first frame under the sea relights the
// terrain in full.
void MainView::Reset_Under_Water_Memory() { LastUnderWater = false; }

// Needs the client, camera, orbitals and both scenes; if one is missing it returns before changing
// anything. The order matters: orbitals first, then the colours taken from them, then the lights,
// which are taken out of their scenes and put back as needed.
void MainView::Update(CameraClass* camera, bool under_water) {
  ProfileScopeClass scope("MainView::Update");
  if (Report_If(Client == nullptr, "!client", TESS_SOURCE_NAME, __LINE__) || camera == nullptr || Orbitals == nullptr || WorldScene == nullptr ||
      BackdropScene == nullptr)
    return;
  const ServerParametersStruct& parameters = Client->Get_Server_Parameters();
  const int32_t mode = Mode();

  // 2. The time of day.
  float hours = Session_Time_Hours(Client->Peek_Current_Time(), Client->Get_Clock_Correction());
  // The offset is in hours, so it is added after the conversion. It moves the gas giant's drift as
  // well as the orbital bodies.
  if (Client->Get_Debug_Mode()) hours += Client->Get_Day_Offset();
  // 3. The orbital bodies.
  if (!TimeOfDayPaused) Orbitals->Update(*camera, hours, mode == MODE_PLANET);
  // 4. Their light.
  Vector3 light = Orbitals->Get_Light_Color();
  Vector3 sky = Orbitals->Get_Sky_Color();
  const Vector3 emissive = Orbitals->Get_Sky_Emissive();
  const Vector3 grey(0.5f, 0.5f, 0.5f);

  // 5. By mode.
  switch (mode) {
    case MODE_SPACE: {
      ProfileScopeClass day_night("AdjustDayNight");
      WorldScene->Set_Planet_Phases(Orbitals->Get_Light_Direction(), camera->Get_Position());
      // This is the default ambient in space; Update_Light_Rig replaces it later when the light
      // table has an ambient entry.
      WorldScene->Set_Ambient_Light(emissive);
      // The world's fog in space is the session frame's: off in its normal look (Refresh_Layer), on
      // while the camera is inside a nebula, which sets it after that and before this draw.
      BackdropScene->Set_Ambient_Light(parameters.LightBackdrop ? emissive : grey);
      BackdropScene->Set_Fog_Color(sky);
      break;
    }
    case MODE_PLANET: {
      // The filtered colours replace the local ones, so the KEY light and the fog further down
      // also take on the sea's tint.
      const PlanetColors colors = Planet_Colors(light, sky, emissive, SeaColor, under_water);
      light = colors.Light;
      sky = colors.Sky;
      const Vector3 ambient = colors.Ambient;
      BackdropScene->Set_Ambient_Light(ambient);
      WorldScene->Set_Ambient_Light(ambient);
      if (Land != nullptr) Land->Update_Patches(camera, Settings.LandLOD);
      // Kept in the view because the planet frame reads it after this update, for the star test
      // and for the sky colour pass.
      SkyColor = sky;
      // The terrain gets its light through this structure, which has to be filled before either
      // lightmap call below.
      LandLighting.SunRed = light.x;
      LandLighting.SunGreen = light.y;
      LandLighting.SunBlue = light.z;
      LandLighting.SunDirection = Orbitals->Get_Light_Direction();
      LandLighting.SunElevation = Orbitals->Get_Light_Elevation();
      LandLighting.SunHalfSize = Orbitals->Get_Light_Disc_Radius();
      LandLighting.AmbientRed = ambient.x;
      LandLighting.AmbientGreen = ambient.y;
      LandLighting.AmbientBlue = ambient.z;
      LandLighting.SunEnabled = Orbitals->Has_Light();
      // Clouds take half the light's colour: (1, 0.9, 0.8) becomes (0.5, 0.45, 0.4).
      WorldScene->Set_Cloud_Color(light * 0.5f);
      // Entering or leaving the sea relights the whole terrain at once; otherwise a slice a frame.
      if (Lightmap_Full_Rebuild(Land != nullptr && Land->HasSea, under_water))
        Land->Update_Lightmap(LandLighting);
      else if (Land != nullptr)
        Land->Update_Lightmap_ManualThreaded(LandLighting);
      // World and backdrop fog share the sky's colour, so distant terrain fades into the sky
      // without a visible edge.
      WorldScene->Set_Fog_Color(SkyColor);
      BackdropScene->Set_Fog_Color(SkyColor);
      WorldScene->Set_Fog_Enable(true);
      if (under_water)
        WorldScene->Set_Fog_Range(SeaFogNear, SeaFogFar);
      else
        WorldScene->Set_Fog_Range(parameters.FogNear, parameters.FogFar);
      break;
    }
    case MODE_GAS_GIANT:
      BackdropScene->Set_Fog_Color(sky);
      WorldScene->Set_Ambient_Light(emissive);
      BackdropScene->Set_Ambient_Light(parameters.LightBackdrop ? emissive : grey);
      WorldScene->Set_Fog_Color(sky);
      WorldScene->Set_Fog_Enable(true);
      WorldScene->Set_Fog_Range(parameters.FogNear, parameters.FogFar);
      // The drift is worked out from the time itself and not added up per frame, so it does not
      // depend on the frame rate. A wind component of 2 gives 3 at 1.5 hours. Pausing the time of
      // day does not stop it, because only the orbital update is skipped.
      if (DebrisInterface != nullptr) DebrisInterface->Set_Drift(Wind * hours);
      break;
    default:
      G_ASSERT(0);
      break;
  }

  // 6. The backdrop's fog.
  BackdropScene->Set_Fog_Enable(parameters.FogBackdrop);
  BackdropScene->Set_Fog_Range(parameters.BackdropFogNear, parameters.BackdropFogFar);
  // 7. KEY takes the dominant light's colour.
  LightClass& key = *SectorLights[LIGHT_KEY];
  // In space this is only the starting value: a set KEY entry in the light table overrides it in
  // Update_Light_Rig.
  key.Set_Diffuse(light);
  // 8. Every light out of its scene; those that shine go back below.
  for (LightClass* l : SectorLights)
    if (l->Peek_Scene() != nullptr) l->Remove();
  // The check avoids removing a light that is in no scene. Taking all lights out first also means
  // that none can be added twice below.
  if (BackdropLight->Peek_Scene() != nullptr) BackdropLight->Remove();
  // 9-10. The directions.
  const Vector3 direction = Normalized(Orbitals->Get_Light_Direction());
  // All entries start false and only the space mode fills them, so on a planet or at a gas giant
  // KEY is the only sector light that can shine.
  bool joins[LIGHT_COUNT] = {};
  if (mode == MODE_SPACE)
    Update_Light_Rig(camera, direction, joins);
  else
    key.Set_Transform(Light_Direction_Frame(-direction));
  // KEY is left out of this loop because it depends on a light orbital being found, not on the
  // table.
  for (int i = LIGHT_RKEY; i < LIGHT_COUNT; ++i)
    if (joins[i]) WorldScene->Add_Render_Object(SectorLights[i]);
  // 11. KEY shines, and casts the shadows, only when a light orbital was found.
  if (Orbitals->Has_Light()) {
    WorldScene->Add_Render_Object(&key);
    if (ProjectorManagerClass* projectors = WorldScene->Peek_Projector_Manager())
      projectors->Set_Shadow_Direction(-direction);
    // The projectors are updated after the shadow direction is set, so they work with this frame's
    // light.
    WorldScene->Update_Projectors(camera);
    if (parameters.LightBackdrop) {
      // The backdrop's light copies KEY only now, after the rig has settled its direction and
      // colour.
      BackdropLight->Set_Transform(key.Get_Transform());
      Vector3 diffuse;
      key.Get_Diffuse(&diffuse);
      BackdropLight->Set_Diffuse(diffuse);
      BackdropScene->Add_Render_Object(BackdropLight);
    }
  }
}

// Sets colour, strength and direction of every sector light from the orbitals' light table and
// marks in joins which ones shine. The caller must pass an array of LIGHT_COUNT entries set to
// false, since only true is written here.
void MainView::Update_Light_Rig(CameraClass* camera, const Vector3& light_direction, bool* joins) {
  // The ambient entry of the light table, when it has one, replaces the sky's emissive colour.
  const float* ambient = Orbitals->Get_Light_Color(4);
  // The fourth number is the strength and scales the colour: (0.4, 0.4, 0.6) at 0.5 gives an
  // ambient of (0.2, 0.2, 0.3).
  if (Length2(ambient[0], ambient[1], ambient[2], ambient[3]) > LIGHT_EPSILON)
    WorldScene->Set_Ambient_Light(Vector3(ambient[0] * ambient[3], ambient[1] * ambient[3], ambient[2] * ambient[3]));
  const Vector3 camera_axis = camera->Get_Transform().Get_Z_Vector();
  // The lights form two opposite pairs, one along the sector's light and one along the camera's
  // axis. The second pair therefore turns with the view.
  const Vector3 bases[LIGHT_COUNT] = {light_direction, -light_direction, camera_axis, -camera_axis};
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    const float* c = Orbitals->Get_Light_Color(i);
    LightClass& light = *SectorLights[i];
    // An empty entry leaves the light's colour and strength alone and keeps it out of the scene;
    // KEY then keeps the colour Update gave it.
    if (Length2(c[0], c[1], c[2], c[3]) > LIGHT_EPSILON) {
      light.Set_Diffuse(Vector3(c[0], c[1], c[2]));
      light.Set_Intensity(c[3]);
      joins[i] = i != LIGHT_KEY;
    }
    const Vector3 base = Light_Rig_Direction(bases[i], Orbitals->Get_Light_Position(i));
    // The offset is applied to the base before the sign is turned, matching the negated direction
    // Update uses for KEY in the other modes. Lights that do not shine are turned as well.
    light.Set_Transform(Light_Direction_Frame(-base));
  }
}

// ---- graphics options ----

GraphicsSettings Limit_Graphics_Settings(GraphicsSettings s) {
  // Apply_Graphics_Options passes every result through here, so values from the machine's defaults
  // are held to the same limits as the player's.
  s.GammaValue = std::clamp(s.GammaValue, 1.0f, 3.0f);
  s.LandBudget = std::clamp(s.LandBudget, 8000, 40000);
  s.LandLOD = std::clamp(s.LandLOD, 0, 7);
  s.PolyBudget = std::clamp(s.PolyBudget, 8000, 40000);
  s.TextureReduction = std::clamp(s.TextureReduction, 0, 3);
  return s;
}

int Poly_Budget_Of_Option(float option) {
  // Maps 0 to 100 onto 8000 to 40000. Because of the slightly small factor, 50 gives 23999 and not
  // 24000.
  return std::clamp(Truncate_Setting(double(option) * HUNDREDTH * 32000.0 + 8000.0), 8000, 40000);
}

int Space_Poly_Budget(int machine_budget) {
  OptionsClass* options = OptionsClass::Get_Instance();
  // The machine's budget is handed back as it came, without limits, when there are no options or
  // the defaults are chosen.
  if (options == nullptr || options->Get_Bool("Graphics_Default")) return machine_budget;
  return Poly_Budget_Of_Option(options->Get_Float("Graphics_Space_Poly"));
}

GraphicsSettings Compute_Graphics_Settings(const GraphicsOptionValues& o) {
  GraphicsSettings s;
  const double gamma = double(o.Gamma) * HUNDREDTH * 2.0 + 1.0;
  // Gamma runs from 1 at 0 to about 3 at 100. The check for no number is needed because clamping
  // would let such a value through.
  s.GammaValue = std::isnan(gamma) ? 1.0f : float(std::clamp(gamma, 1.0, 3.0));
  s.LandBudget = Poly_Budget_Of_Option(o.LandPoly);
  s.LandLOD = Truncate_Setting(double(o.LandDetail) * HUNDREDTH * 8.0);
  s.PolyBudget = Poly_Budget_Of_Option(o.SpacePoly);
  // The scale is reversed, as a larger texture size means less reduction: 100 gives 0, 50 gives 1
  // and 0 gives 2, since 2.9999999 is truncated.
  s.TextureReduction = Truncate_Setting((100.0 - double(o.TextureSize)) * HUNDREDTH * 3.0);
  return Limit_Graphics_Settings(s);
}

void MainView::Read_Graphics_Options() {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr) return;
  const bool default_graphics = options->Get_Bool("Graphics_Default");
  const float values[5] = {options->Get_Float("Graphics_Gamma"), options->Get_Float("Graphics_Land_Poly"),
                           options->Get_Float("Graphics_Land_Detail"), options->Get_Float("Graphics_Space_Poly"),
                           options->Get_Float("Graphics_Texture_Size")};
  // Both flags describe only the latest read. Apply_Graphics_Options has to run before the next
  // one, or a change already stored would never be applied.
  GraphicsChanged = DefaultChanged = false;
  if (default_graphics != Options.DefaultGraphics) {
    Options.DefaultGraphics = default_graphics;
    DefaultChanged = true;
  }
  // The order must match that of the values above, since the two arrays are paired by index.
  float* stored[5] = {&Options.Gamma, &Options.LandPoly, &Options.LandDetail, &Options.SpacePoly, &Options.TextureSize};
  for (int i = 0; i < 5; ++i) {
    // Steps of up to 1 are ignored, and the comparison is with the last stored value, so small
    // moves add up. From 50, a value of 50.8 is passed over, but 51.5 is taken.
    if (std::fabs(values[i] - *stored[i]) > 1.0f) {
      *stored[i] = values[i];
      GraphicsChanged = true;
    }
  }
  Sound3DClass::Set_Doppler_Switch(options->Get_Bool("Doppler_Enabled"));
}

void MainView::Apply_Graphics_Options() {
  bool apply = false;
  // Switching the defaults on or off always rebuilds the settings. While they are on, changed
  // options are only stored, and take effect once the defaults are switched off.
  if (DefaultChanged) {
    if (Options.DefaultGraphics) {
      Settings.GammaValue = 1.2f;
      // The session's own values come first; without a session they are taken from the program's
      // render settings.
      if (Client != nullptr) {
        Settings.LandBudget = Client->LandPolyBudget;
        Settings.LandLOD = Client->LandLOD;
        Settings.PolyBudget = Client->PolyBudget;
        Settings.TextureReduction = Client->TextureReduction;
      } else {
        const ClientRenderSettings machine = Get_Client_Render_Settings();
        Settings.LandBudget = machine.LandPolyBudget;
        Settings.LandLOD = machine.LandLOD;
        Settings.PolyBudget = machine.PolyBudget;
        Settings.TextureReduction = machine.TextureReduction;
      }
    } else {
      Settings = Compute_Graphics_Settings(Options);
    }
    apply = true;
  } else if (!Options.DefaultGraphics && GraphicsChanged) {
    Settings = Compute_Graphics_Settings(Options);
    apply = true;
  }
  // The limits are enforced on every call, but the device is touched only when something has
  // changed.
  Settings = Limit_Graphics_Settings(Settings);
  if (!apply) return;
  QF3D::Set_Gamma(Settings.GammaValue, 0.0f, 1.0f, true);
  // The new LandLOD reaches the terrain only through Update_Patches in a planet frame, so the flag
  // asks for the patches to be refreshed then.
  if (Land != nullptr) Land->ForcePatchUpdate = true;
  QF3D::Set_Texture_Reduction(Settings.TextureReduction);
}
