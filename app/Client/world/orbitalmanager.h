#pragma once
// The sky of a sector: suns, planets and moons placed around the camera by the time of day, and the
// light they give.
//
// OrbitalManager reads a sector's "orbital%04d.ini", puts each body's model into the view's orbital
// scene, moves the bodies along their orbits every frame, works out how much of each sun the other
// bodies hide, and derives from the light-emitting bodies the dominant light (colour, direction,
// elevation, disc radius), the sky colour and the total light colour. It also holds the sector's light
// table ("light_sector%04d.ini": four directional lights, an ambient colour and the light editor's
// picker positions).
//
//   [ORBITALS]      LIGHTCOLOR, SKYCOLOR, SKYEMISSIVE (colour-curve names), NUM_ORBITALS
//   [ORBITAL%3.3d]  OBJECT, SCALE, HUE, SAT, VAL, STARTANGLE, RX, RZ (half turns), DISTANCE,
//                   ORBITSPERHOUR, PHASEPERHOUR, EMITS_LIGHT, LIGHTINTENSITY, SKYINTENSITY,
//                   LIGHTRADIUS (radians; 0 = the model's angular radius), FORCE_VISIBLE
//
// A colour curve is a named set of three curves of the spline database ("<name>_R", "_G", "_B"). A
// name the database does not hold is reported once per load and stands for a constant: 1 for the
// light and sky colours and intensities (the tint or the intensity is then left out), 0 for the sky's
// emissive colour.
//
// The manager reaches its view through a ViewInterface it owns, and the session through an
// OrbitalClientInterface (spline database, base assets). Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"

class CameraClass;
class Curve1DClass;
class INIClass;
class RenderObjClass;
class SceneClass;
class SplineDatabase;
class BaseAssetClientInterface;

// The view adapter: the scene that shows the bodies and the current sector number. The main view and
// the scripted movies each give the manager one of their own.
class ViewInterface {
 public:
  virtual ~ViewInterface() = default;
  virtual SceneClass* Get_Orbital_Scene() = 0;
  virtual int Get_Sector() = 0;
};

// What the manager needs of the session. Either answer may be null.
class OrbitalClientInterface {
 public:
  virtual SplineDatabase* Get_Spline_Database() = 0;
  virtual BaseAssetClientInterface* Get_Base_Asset_Client() = 0;

 protected:
  ~OrbitalClientInterface() = default;
};

// Three curves (red, green, blue) of the spline database, or a constant in place of a missing set.
struct ColorCurveSet {
  std::array<Curve1DClass*, 3> Curves{nullptr, nullptr, nullptr};
  float Constant = 1.0f;

  // Looks the set up by name; false (and the constant in force) when one of the three is missing.
  bool Look_Up(SplineDatabase* database, const char* name, float constant);
  void Reset(float constant) {
    Curves = {nullptr, nullptr, nullptr};
    Constant = constant;
  }
  Vector3 Evaluate(float time) const;
};

struct OrbitalObject {
  OrbitalObject() = default;
  ~OrbitalObject();
  OrbitalObject(const OrbitalObject&) = delete;
  OrbitalObject& operator=(const OrbitalObject&) = delete;

  void Update(CameraClass& camera, float hours);

  RenderObjClass* Object = nullptr;  // referenced
  float StartAngle = 0.0f;
  float TiltX = 0.0f;
  float TiltZ = 0.0f;
  float Distance = 100.0f;
  float OrbitsPerHour = 0.0f;
  float PhasePerHour = 0.0f;
  float LightRadius = 0.0f;
  bool EmitsLight = false;
  ColorCurveSet LightIntensity;
  ColorCurveSet SkyIntensity;
  Vector3 Direction{1.0f, 0.0f, 0.0f};
  float Elevation = 0.0f;
  float CurveTime = 0.0f;
  Vector3 LightValue;
  Vector3 SkyValue;
  float AboveHorizon = 0.0f;
  float Visibility = 1.0f;
};

class OrbitalManager {
 public:
  // Light table entries.
  enum LightIndex : int { KEY_LIGHT = 0, REVERSE_KEY_LIGHT = 1, CAMERA_LIGHT = 2, REVERSE_CAMERA_LIGHT = 3, AMBIENT = 4 };
  static constexpr int LIGHT_COUNT = 5;
  static constexpr int DISC_SAMPLE_COUNT = 16;
  // More body sections than this are not looked for (a damaged count would otherwise run for ages).
  static constexpr int MAX_ORBITALS = 10000;

  OrbitalManager(OrbitalClientInterface* client, ViewInterface* view);
  ~OrbitalManager();
  OrbitalManager(const OrbitalManager&) = delete;
  OrbitalManager& operator=(const OrbitalManager&) = delete;

  void Remove_All();
  void Load_Sector(INIClass& ini);
  void Update(CameraClass& camera, float hours, bool on_planet);
  // The visibility of the body showing that object, 1 when no body shows it.
  float Get_Visibility(const RenderObjClass* object) const;

  // ---- sector light table ----
  // Reads "light_sector%04d.ini" of the view's sector, or the fallback when that file is absent;
  // false (and the defaults) when neither is there.
  bool Load_Sector_Lights(const INIClass* fallback);
  void Read_Lights(const INIClass& ini);
  // Writes the table to the current sector's file; false when it could not be written.
  bool Save_Sector_Lights();
  // The table as an INI, in the order the file keeps it.
  void Write_Lights(INIClass& ini) const;
  void Reset_Lights();
  const float* Get_Light_Color(int index) const { return LightColors[index].data(); }
  void Set_Light_Color(int index, float r, float g, float b, float intensity) { LightColors[index] = {r, g, b, intensity}; }
  Vector3 Get_Light_Position(int index) const { return LightPositions[index]; }
  void Set_Light_Position(int index, float x, float y, float z) { LightPositions[index] = Vector3(x, y, z); }
  Vector3 Get_Picker_Position(int index) const { return PickerPositions[index]; }
  void Set_Picker_Position(int index, float x, float y, float z) { PickerPositions[index] = Vector3(x, y, z); }

  // ---- results of the last update ----
  const Vector3& Get_Light_Color() const { return LightColor; }
  const Vector3& Get_Light_Direction() const { return LightDirection; }
  float Get_Light_Elevation() const { return LightElevation; }
  float Get_Light_Disc_Radius() const { return LightDiscRadius; }
  const Vector3& Get_Sky_Color() const { return SkyColor; }
  const Vector3& Get_Total_Light_Color() const { return TotalLightColor; }
  bool Has_Light() const { return HasLight; }
  float Get_Near_Distance() const { return NearDistance; }
  float Get_Far_Distance() const { return FarDistance; }
  const Vector3& Get_Sky_Emissive() const { return SkyEmissive; }

  int Get_Orbital_Count() const { return int(Orbitals.size()); }
  OrbitalObject* Peek_Orbital(int index) const { return Orbitals[size_t(index)].get(); }
  ViewInterface* Peek_View() const { return View.get(); }
  // The sixteen disc samples (u, v), the first points of the Halton sequence in bases 2 and 3.
  const std::array<std::array<float, 2>, DISC_SAMPLE_COUNT>& Get_Disc_Samples() const { return DiscSamples; }

 private:
  std::unique_ptr<OrbitalObject> Create_Orbital(const INIClass& ini, const char* section);
  void Light_File_Name(char* buffer, size_t size) const;

  std::vector<std::unique_ptr<OrbitalObject>> Orbitals;
  OrbitalClientInterface* Client;
  Vector3 LightColor;
  Vector3 LightDirection{0.0f, 0.0f, 1.0f};
  float LightElevation = 0.0f;
  float LightDiscRadius = 0.0f;
  Vector3 SkyColor;
  Vector3 TotalLightColor;
  bool HasLight = false;
  float NearDistance = 1.0f;
  float FarDistance = 1.0f;
  Vector3 SkyEmissive;
  ColorCurveSet SkyColorCurves;
  ColorCurveSet LightColorCurves;
  ColorCurveSet SkyEmissiveCurves;
  std::array<std::array<float, 4>, LIGHT_COUNT> LightColors{};
  std::array<Vector3, LIGHT_COUNT> LightPositions{};
  std::array<Vector3, LIGHT_COUNT> PickerPositions{};
  std::array<std::array<float, 2>, DISC_SAMPLE_COUNT> DiscSamples{};
  std::unique_ptr<ViewInterface> View;
};
