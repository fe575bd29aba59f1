#pragma once
// The player's ship on the PDA's equipment page: a small 3D picture the player turns with the left
// button (a virtual trackball about the ship's bounding-sphere centre) and zooms with the right button or
// the wheel (0.05 radius a wheel step, between 0.5 and 2 radii), and the panel of fifteen ship statistics.
//
// ShipStatsDisplay: each field shows the current value, coloured green above the ship's base value, red
// below it, blue when equal (the hull: red below half its maximum), with an arrow that compares the value
// with the one it had when the panel was last reset (a fresh panel shows every arrow "equal"). A pair of
// values is written again only when it changed, on a reset or when forced.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/hud/gd_pip_scene.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class LightClass;
class ProxyRObj;
class FontSys;
class TextureClass;
class SessionHudClient;
class SpaceClientClass;

// Holds the session's view for the picture, made before the picture's scene.
struct ShipEquipPIPHud {
  explicit ShipEquipPIPHud(SpaceClientClass* client);
  ~ShipEquipPIPHud();
  std::unique_ptr<SessionHudClient> Hud;
};

class ShipEquipPIP : private ShipEquipPIPHud, public PIPSceneClass {
 public:
  static constexpr float TRACKBALL_RADIUS = 0.8f;
  static constexpr float MIN_DISTANCE = 0.5f;  // radii
  static constexpr float MAX_DISTANCE = 2.0f;
  static constexpr float START_FACTOR = 1.1f;  // the camera starts at c + 1.1 r on every axis
  static constexpr int SORT_VALUE = 2500;

  explicit ShipEquipPIP(SpaceClientClass* client);
  ~ShipEquipPIP() override;

  // The ship the picture shows; nothing when it shows it already.
  void Set_Ship(RenderObjClass* ship);
  // Mouse position in screen fractions of the view; with start only the trackball point is taken.
  void Rotate(float x, float y, bool start);
  // Moves the camera by amount radii along its view axis (positive: away), kept in [0.5 r, 2 r].
  void Zoom(float amount);

  float Get_Camera_Distance() const { return Camera_Distance; }
  float Get_Radius() const { return Radius; }
  const Vector3& Get_Centre() const { return Centre; }
  LightClass* Peek_Light() const { return Light; }
  ProxyRObj* Peek_Ship_Holder() const { return Ship_Holder; }

  // The light's transform for a camera transform: turned 30 degrees about the world X, then Y axes.
  static Matrix3x4 Light_Transform(const Matrix3x4& camera);

 private:
  LightClass* Light = nullptr;
  ProxyRObj* Ship_Holder = nullptr;
  float Trackball_Last[2] = {0.0f, 0.0f};
  float Camera_Distance = 0.0f;
  float Radius = 0.0f;
  Vector3 Centre{0.0f, 0.0f, 0.0f};
};

class ShipEquipPIPGadget : public PIPSceneGadgetClass {
 public:
  static constexpr float WHEEL_STEP = 0.05f;
  enum : int { CURSOR_NORMAL = 2, CURSOR_ZOOM = 22, CURSOR_ZOOM_IN = 23, CURSOR_ROTATE = 24 };

  explicit ShipEquipPIPGadget(ShipEquipPIP* picture);
  bool Hit_Test(float x, float y) override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  int Get_Last_Cursor() const { return Last_Cursor; }

 private:
  void Cursor(int cursor);

  ShipEquipPIP* ShipPIP;
  float Mouse[2] = {0.0f, 0.0f};
  float Remembered[2] = {0.0f, 0.0f};
  bool Dragging = false;
  int Captured = 0;  // 1 left, 2 right
  int Last_Cursor = CURSOR_NORMAL;
};

namespace SSDC {
constexpr int NUM_SHIP_DISPLAY_FIELDS = 15;
}

class ShipStatsDisplay {
 public:
  enum Arrow : int { ARROW_EQUAL = 0, ARROW_UP = 1, ARROW_DOWN = 2 };
  // What one field shows.
  struct Field {
    std::string Text;
    Vector3 Color{0.0f, 0.0f, 0.0f};
    Arrow Direction = ARROW_EQUAL;
    bool Written = false;  // shown at least once
  };
  static const Vector3 COLOR_EQUAL;
  static const Vector3 COLOR_BETTER;
  static const Vector3 COLOR_WORSE;

  ShipStatsDisplay(SpaceClientClass* client, RenderObjClass* model);
  ~ShipStatsDisplay();
  ShipStatsDisplay(const ShipStatsDisplay&) = delete;
  ShipStatsDisplay& operator=(const ShipStatsDisplay&) = delete;

  void Update(bool force);
  void Request_Reset() { Reset = true; }

  static const char* Get_Field_Name(int index);
  const Field& Get_Field(int index) const { return Fields[size_t(index)]; }

 private:
  void Show(int index, const std::string& text, const Vector3& color, Arrow arrow);

  SpaceClientClass* Client;
  RenderObjClass* Display = nullptr;
  std::array<FontSys*, SSDC::NUM_SHIP_DISPLAY_FIELDS> Texts{};
  std::array<RenderObjClass*, SSDC::NUM_SHIP_DISPLAY_FIELDS> ChangeArrows{};
  TextureClass* EqualTexture = nullptr;
  TextureClass* UpTexture = nullptr;
  TextureClass* DownTexture = nullptr;
  std::array<int32_t, SSDC::NUM_SHIP_DISPLAY_FIELDS> References{};
  std::array<Field, SSDC::NUM_SHIP_DISPLAY_FIELDS> Fields{};
  bool Reset = true;
};
