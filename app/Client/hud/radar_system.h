#pragma once
// RadarSystemClass: the space view's per-frame driver of everything that marks objects around the player:
// the screen-edge gutter radar and the star map's picture. It keeps the player's target and the object
// under the mouse with their radar highlights (2 and 1; everything else 0), the route to the target and
// the committed warp route, and once a frame walks the client objects, decides which ones the gutter and
// the star map show, and feeds them.
//
// The gutter radar, the star map and the target requester are reached through RadarConsumerHooks (a frame
// without an entry shows nothing there); their windows fill the table.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "app/Client/hud/client_object_observer.h"
#include "app/Client/hud/mouse_targeting.h"
#include "app/Client/hud/nav_list_builder.h"

class ClientObjectClass;
class RadarSystemDataCache;
class SceneClass;
class SpaceClientClass;
class RadarSystemClass;

// The windows that show what the radar finds: the gutter radar and the star map (opaque here), and the
// session's target requester. The program's start-up fills the gutter's entries (GutterRadarClass) and
// the star map's (StarmapPIPClass); the target requester's stay empty until the scanner fills them.
struct RadarConsumerHooks {
  void (*Gutter_Begin_Frame)(void* gutter, ClientObjectClass* target, ClientObjectClass* mouse_over,
                             MouseTargetingClass* mouse) = nullptr;
  void (*Gutter_Add_Object)(void* gutter, RadarSystemDataCache& cache) = nullptr;
  void (*Gutter_End_Frame)(void* gutter) = nullptr;
  // The object's gutter icon leaves its scene; its click indicator goes.
  void (*Gutter_Remove_Icon)(ClientObjectClass* object) = nullptr;
  void (*Gutter_Remove_Click_Indicator)(ClientObjectClass* object) = nullptr;
  bool (*Starmap_Is_Mouse_Over)(void* starmap) = nullptr;
  void (*Starmap_Begin_Frame)(void* starmap, ClientObjectClass* mouse_over, MouseTargetingClass* mouse) = nullptr;
  void (*Starmap_Update_Object)(void* starmap, RadarSystemDataCache& cache) = nullptr;
  void (*Starmap_End_Frame)(void* starmap, ClientObjectClass* target, const NavListBuilderClass& target_path,
                            const NavListBuilderClass& warp_path) = nullptr;
  void (*Starmap_Remove_Icon)(ClientObjectClass* object) = nullptr;
  // The space client's target requester: false when it has none, pending set while a request is unanswered.
  bool (*Target_Request_Pending)(SpaceClientClass* client, bool* pending) = nullptr;
  // The object becomes the target finder's choice (the requester asks the server); false when the
  // session has no requester.
  bool (*Choose_Target)(SpaceClientClass* client, ClientObjectClass* object) = nullptr;
  // A sound played and forgotten (the sound library's mode 2).
  void (*Play_Sound)(const char* name) = nullptr;
};
RadarConsumerHooks Set_Radar_Consumer_Hooks(const RadarConsumerHooks& hooks);
const RadarConsumerHooks& Get_Radar_Consumer_Hooks();
HookSlotTable Radar_Consumer_Hook_Slots();

class RadarSystemClass {
 public:
  static constexpr const char* NO_ROUTE_SOUND = "starmap_path_statement_1.wav";
  static constexpr const char* WARP_INDEX_SOUND = "starmap_pass_buoy_1.wav";

  explicit RadarSystemClass(SpaceClientClass* client);
  ~RadarSystemClass();
  RadarSystemClass(const RadarSystemClass&) = delete;
  RadarSystemClass& operator=(const RadarSystemClass&) = delete;

  // The frame: gutter and star map are the consumers' own objects (either may be null); the world scene
  // takes the render objects of nav points in range.
  void Update(void* gutter, void* starmap, SceneClass* world_scene);
  void Set_Target(ClientObjectClass* object);
  void Set_Mouse_Over(ClientObjectClass* object);
  ClientObjectClass* Get_Mouse_Over() const { return MouseOver; }
  ClientObjectClass* Get_Target() const { return Target; }
  SpaceClientClass* Peek_Client() const { return Client; }
  bool Commit_Warp_Path();
  NavListBuilderClass& Get_Warp_Path() { return WarpPath; }
  NavListBuilderClass& Get_Target_Path() { return TargetPath; }
  bool Set_Warp_Index(int32_t index);
  bool Show_On_Starmap(RadarSystemDataCache& cache);
  // The developer mode that prints the name of the object under the mouse. It answers only while the
  // program allows developer tools (off by default, whatever the player's name); false when refused.
  static bool& Developer_Tools_Allowed();
  bool Toggle_Show_Names_Under_Mouse();
  bool Set_Show_Names_Under_Mouse(bool on);
  bool Is_Showing_Names_Under_Mouse() const { return ShowNamesUnderMouse; }
  // The session's radar system (the newest when it has several), or null.
  static RadarSystemClass* Find_For_Client(const SpaceClientClass* client);
  int32_t Get_Shown_Count() const { return ShownCount; }
  float Get_Scan_Range() const { return ScanRange; }

  // A client object is being destroyed: every radar system drops it as target or mouse-over object
  // while its data still exists.
  static void Object_Leaving(ClientObjectClass* object);

 private:
  class Watcher : public ClientObjectObserverClass {
   public:
    Watcher(RadarSystemClass* owner, bool target) : Owner(owner), IsTarget(target) {}
    int On_Client_Object_Destroyed() override;

   private:
    RadarSystemClass* Owner;
    bool IsTarget;
  };

  void Play(const char* sound);
  void Read_Scan_Range(ClientObjectClass* player);

  SpaceClientClass* Client;
  Watcher MouseOverObserver{this, false};
  Watcher TargetObserver{this, true};
  ClientObjectClass* MouseOver = nullptr;
  ClientObjectClass* Target = nullptr;
  NavListBuilderClass TargetPath;
  NavListBuilderClass WarpPath;
  float ScanRange = 0.0f;
  int32_t ShownCount = 0;
  bool StarmapMouse = false;
  bool ShowNamesUnderMouse = false;
  ClientObjectClass* LastNamed = nullptr;
};

// The radar step of the start-up: the radar system's sound, the gutter radar as the radar's consumer, the
// main view's radar and gutter (made, updated, deleted, given the target) and the session's warp-index
// and click-indicator entries.
void Install_Radar_System_Hooks();
void Remove_Radar_System_Hooks();
