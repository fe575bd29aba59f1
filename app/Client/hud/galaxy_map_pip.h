#pragma once
// The galaxy map as a picture inside the star map window: the renderer's scene seen by a camera that
// follows a focal point, over a star background and an optional grid. Clicks fly the view smoothly to a
// new focal point (a speed profile over the flight's progress); drags pan, rotate and zoom it at once.
// The player's "SectorNum" is read through a source the window sets; when it changes, the view flies to
// the new home system.

#include <cstdint>
#include <functional>
#include <memory>

#include "app/Client/hud/galaxy_map_focal_point.h"
#include "app/Client/hud/map_pip.h"

class ClientGalaxyMapClass;
class GalaxyMapRenderClass;
class RenderObjClass;

class GalaxyMapPIPClass : public MapPIPClass {
 public:
  static constexpr float PITCH_IN = 0.7853982f;
  static constexpr float PITCH_OUT = 0.34906587f;
  static constexpr float FLIGHT_RATE = 0.001f;
  static const float SPEED_PROFILE[11];

  // The player's "SectorNum": false while the record has none; state as the replicated data's (0 no
  // value, above 1 changed since last read).
  using SectorSource = std::function<bool(int32_t& sector, int& state)>;

  GalaxyMapPIPClass(HudClientInterface* client, ClientGalaxyMapClass* map);
  ~GalaxyMapPIPClass() override;

  bool Attach(InterfaceClass* iface, RenderObjGadgetClass* frame, uint32_t gadget_id) override;
  bool Activate(bool on) override;
  PIPSceneGadgetClass* Create_Viewport_Gadget() override;
  void Cycle_Show_Coords() override { Toggle_Grid(); }
  void Center_On_Player(bool /*modifier*/) override { Reset_View(false); }

  // Once a frame while the map shows; frame_ms is the engine's frame step.
  void Update();
  void Update_Frame(uint32_t frame_ms);
  void Zoom(float amount);
  void Pan(float dx, float dy);
  void Rotate(float dx, float dy);
  void Click(bool zoom_out);
  bool Is_Over_Object() const;
  void Reset_View(bool jump);
  void Start_Flight(const Vector3& centre, float radius, float pitch);
  void Toggle_Grid();
  void Build_Background();
  // The speed of a flight at its progress (0..1).
  static float Flight_Speed(float progress);

  void Set_Sector_Source(SectorSource source) { Sector = std::move(source); }
  void Set_Debug(bool on) { Debug = on; }
  GalaxyMapRenderClass* Peek_Renderer() const { return Renderer.get(); }
  ClientGalaxyMapClass* Peek_Map() const { return Map; }
  const GalaxyMapFocalPointClass& Get_Current() const { return Current; }
  GalaxyMapFocalPointClass& Get_Current() { return Current; }
  const GalaxyMapFocalPointClass& Get_Target() const { return Target; }
  float Get_Flight_Progress() const { return Progress; }
  RenderObjClass* Peek_Background() const { return GalaxyBackground; }
  RenderObjClass* Peek_Grid() const { return Grid; }

 private:
  bool Read_Sector(int32_t& sector, int& state) const;

  ClientGalaxyMapClass* Map;
  bool Debug = false;
  std::unique_ptr<GalaxyMapRenderClass> Renderer;
  GalaxyMapFocalPointClass Current;
  GalaxyMapFocalPointClass Target;
  GalaxyMapFocalPointClass Start;
  float Progress = -1.0f;
  float Rate = FLIGHT_RATE;
  RenderObjClass* GalaxyBackground = nullptr;
  RenderObjClass* Grid = nullptr;
  SectorSource Sector;
};
