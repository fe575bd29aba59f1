#pragma once
// The loading view: the screen shown while the player is handed from one sector server to another and
// while a request to leave a starbase or to dock is under way. It shows the galaxy model "map_load00"
// with a marker on the destination system and one on the system being left, a red route line between
// them, two lines saying where the player comes from and goes to, and a "Loading" caption whose dots
// count up once a second. From its preparation on, new sounds are held until the client resumes them.

#include <cstdint>
#include <string>

#include "Qflib/hook_census.h"
#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"

class INIClass;
class RenderObjClass;
struct Vector3;

// The route line of the loading screen is a galaxy-map line; the galaxy map fills the hook at the
// client's install (empty, no route line is drawn). Build makes a line from the INI section in the colour between the
// two objects (a reference for the caller), null when none can be made.
struct LoadingRouteLineHooks {
  RenderObjClass* (*Build)(INIClass& ini, const char* section, const Vector3& colour, RenderObjClass* from,
                           RenderObjClass* to) = nullptr;
};
LoadingRouteLineHooks Set_Loading_Route_Line_Hooks(const LoadingRouteLineHooks& hooks);
const LoadingRouteLineHooks& Get_Loading_Route_Line_Hooks();
HookSlotTable Loading_View_Hook_Slots();

class LoadingView : public SessionLoadingView {
 public:
  static constexpr const char* MAP_MODEL = "map_load00";
  static constexpr const char* DEST_MARKER = "map_select";
  static constexpr const char* SOURCE_MARKER = "map_from";
  static constexpr const char* TEXT_FILE = "fc_map_load00.ini";
  static constexpr const char* SOURCE_TEXT = "Source_Text_map_load00";
  static constexpr const char* DEST_TEXT = "Dest_Text_map_load00";
  static constexpr const char* CAPTION_TEXT = "Loading_Text_map_load00";
  static constexpr const char* LINE_FILE = "galaxy_map_c.ini";
  static constexpr const char* LINE_SECTION = "SectorLoadLine";
  static constexpr size_t MAX_SYSTEM_NAME = 255;
  static constexpr int SOUND_PREFERENCE = 42;

  explicit LoadingView(void* client_task);
  ~LoadingView() override;

  bool Init() override;
  void Render(bool clear) override;
  void Shutdown() override;

  void Prepare(const char* source_sector, const char* source_system, const char* destination,
               const char* destination_system);
  void Prepare_Plain() { Prepare("", "", "", ""); }
  void Clear();

  bool Is_Active() const { return Active; }

  // ---- the session's operations ----
  bool Is_Loading() override { return Active; }
  void Draw_Loading() override { Render(false); }
  void Reset() override { Prepare_Plain(); }
  void Start(const char* source_sector, const char* source_system, const char* name, const char* system) override {
    Prepare(source_sector, source_system, name, system);
  }
  void Stop() override { Clear(); }
  bool Is_Plain() const { return Plain; }
  RenderObjClass* Peek_Map() const { return Map; }
  RenderObjClass* Peek_Dest_Marker() const { return DestMarker; }
  RenderObjClass* Peek_Source_Marker() const { return SourceMarker; }
  RenderObjClass* Peek_Route_Line() const { return RouteLine; }

  // The two lines of the screen (at most 1023 characters each).
  static std::string Source_Text(const char* sector, const char* system);
  static std::string Destination_Text(const char* name, const char* system);

  // The caption's process-wide state: the dot count (5 at start) and the time of its last change.
  static int Get_Dot_Count();
  // Once more than 1000 ms have passed since the last change: the next dot count (5 wraps to 1) and the
  // caption "Loading" with that many dots; false, nothing changed, before.
  static bool Advance_Caption(uint32_t now, std::string* text);
  static void Reset_Caption_For_Test();

  // The bone index of a system name on the model (spaces as underscores); 0 for none, for an empty name
  // and for a name longer than MAX_SYSTEM_NAME, which is not looked up.
  static int Find_System_Bone(RenderObjClass* model, const char* system);

 private:
  void Take_Down();
  void Release_Objects();

  RenderObjClass* Map = nullptr;
  RenderObjClass* DestMarker = nullptr;
  RenderObjClass* SourceMarker = nullptr;
  RenderObjClass* RouteLine = nullptr;
  bool Active = false;
  bool Plain = false;
};
