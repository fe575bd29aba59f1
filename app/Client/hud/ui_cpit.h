#pragma once
// The cockpit of the main view: the model "TSI01A" with its texts "fc_cpit.ini". It carries the flight
// controls (throttle, reverse, turn left and right, warp), the speed display, the radar gutter frame
// "tsi01_gutter", the floating shield-damage numbers and the warp/rescue button, and it owns the HUD's
// child windows: the scanner (with the target display and the verb menu), the power bars of the player's
// ship, and, through the cockpit hooks, the loot and harvest windows, the shortcut bar and the rescue
// dialog. Keys and clicks become movement messages to the server (Move, Turn, Tilt), each followed by the
// same steering of the player's ship at once.
//
// The main view builds it through its window hooks, lays it out and updates it once a frame; the
// session's packet handlers reach it through the view (loot permission, harvest window, shield damage,
// incapacitation details). Until the session has started, the cockpit carries a waiting mark.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/client_object_observer.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/small_controls.h"

class ClientObjectClass;
class FontSys;
class IncapacitanceDetailsPacket;
class MainView;
class PowerBarsClass;
class RequestTargetFinder;
class ScannerInterface;
class SpaceClientClass;

// Throttle and reverse: a held button locks after a while; a locked one is released by a press.
class CockpitThrottleButtonClass : public UVScrollButtonClass {
 public:
  enum { LOCK_NONE = 0, LOCK_HELD = 1, LOCK_LOCKED = 2 };
  using UVScrollButtonClass::UVScrollButtonClass;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Set_Held(bool on) { LockState = on ? LOCK_HELD : LOCK_NONE; }
  void Set_Locked(bool on) { LockState = on ? LOCK_LOCKED : LOCK_NONE; }
  int Get_Lock_State() const { return LockState; }
  // True (and the hold time cleared) when held longer than the limit in seconds.
  bool Held_Longer_Than(float seconds);
  float Get_Hold_Time() const { return HoldTime; }

 private:
  int LockState = LOCK_NONE;
  float HoldTime = 0.0f;
};

// The warp button with its charging bar "WARP_BAR".
class CockpitWarpButtonClass : public UVScrollButtonClass {
 public:
  enum { STATE_IDLE = 0, STATE_CHARGING = 1, STATE_WARPING = 2, STATE_FLASH = 3, STATE_COOLING = 4, STATE_FULL = 5 };
  static constexpr float BAR_RANGE = 0.46f;
  CockpitWarpButtonClass(RenderObjClass* button, RenderObjClass* bar, const LayerClass& layer);
  ~CockpitWarpButtonClass() override;
  // The state and its end time (milliseconds of the client clock; now is that clock).
  void Set_Warp_State(int state, int32_t end_time, uint32_t now);
  void Start_Scroll(float speed) override;
  void Update_Scroll() override;
  int Get_Warp_State() const { return WarpState; }
  float Get_Duration() const { return Duration; }
  float Get_Flash() const { return Flash; }
  float Get_Bar_Offset() const { return BarOffset; }

 private:
  void Set_Bar_Offset(float v);
  RenderObjClass* Bar = nullptr;
  int WarpState = STATE_IDLE;
  float Elapsed = 0.0f;
  float Duration = 0.0f;
  int32_t EndTime = 0;
  float Flash = 0.0f;
  float PulseSpeed = 0.0f;
  bool Scrolling = false;
  float BarOffset = 0.0f;
};

// Under everything: while Shift (zoom) or Ctrl (turn) is held without Alt, the mouse turns and zooms the
// chase camera, or turns the bridge view.
class CockpitCameraGadgetClass : public RectGadgetClass {
 public:
  static constexpr float MIN_DISTANCE = 0.5f;
  static constexpr float MAX_DISTANCE = 10.0f;
  static constexpr float MAX_PITCH = 1.4835299f;  // 85 degrees
  CockpitCameraGadgetClass(int x0, int y0, int x1, int y1, SpaceClientClass* client);
  bool Hit_Test(float x, float y) override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Is_First() const { return First; }
  bool Is_Mouse_Look() const { return MouseLook; }

 private:
  SpaceClientClass* Client;
  bool First = true;
  bool MouseLook = false;
  float BridgeYaw = 0.0f, BridgePitch = 0.0f;
};

// The full-screen gadget that steers the ship with the mouse; its events go to the mouse steering
// (cockpit hooks). It keeps the option "Cpit_ThrottleRightMouse".
class CockpitMouseGadgetClass : public RectGadgetClass {
 public:
  static constexpr float STEER_THRESHOLD = 0.03125f;
  CockpitMouseGadgetClass(int x0, int y0, int x1, int y1, MainView* view);
  ~CockpitMouseGadgetClass() override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  MainView* Peek_View() const { return View; }
  bool Get_Throttle_Right_Mouse() const { return ThrottleRightMouse; }
  void Set_Throttle_Right_Mouse(bool on) { ThrottleRightMouse = on; }
  bool Is_Right_Mouse_Throttle_Engaged() const { return RightMouseThrottle; }
  void Set_Right_Mouse_Throttle_Engaged(bool on) { RightMouseThrottle = on; }
  bool Is_Steering() const { return Steering; }
  void Set_Steering(bool on) { Steering = on; }
  // The mouse steering that the cockpit hooks made for this gadget, kept and deleted with it.
  void Keep_Mouse_Steering(std::shared_ptr<void> steering) { MouseSteering = std::move(steering); }
  void* Peek_Mouse_Steering() const { return MouseSteering.get(); }

 private:
  MainView* View;
  std::shared_ptr<void> MouseSteering;
  bool ThrottleRightMouse = false;
  bool RightMouseThrottle = false;
  bool Steering = false;
};

class CockpitInterface : public MeshInterfaceClass {
 public:
  // Throttle modes.
  enum {
    MODE_STOPPED = 0,
    MODE_FORWARD_HELD = 1,
    MODE_BACKWARD_HELD = 2,
    MODE_FORWARD_LOCKED = 3,
    MODE_BACKWARD_LOCKED = 4,
    MODE_FORWARD_COMMAND = 5,
    MODE_BACKWARD_COMMAND = 6,
  };
  // Move types of the Move message.
  enum { MOVE_FORWARD = 0, MOVE_BACKWARD = 1, MOVE_FORWARD_LOCK = 2, MOVE_BACKWARD_LOCK = 3, MOVE_STOP = 4 };
  // Commands.
  enum : uint32_t {
    CMD_WARP_BUTTON = 1,
    CMD_WARP_PRESS = 2,
    CMD_WARP_RELEASE = 3,
    CMD_THROTTLE_BUTTONS = 4,
    CMD_TURN_LEFT_BUTTON = 6,
    CMD_TURN_RIGHT_BUTTON = 7,
    CMD_FORWARD = 8,
    CMD_BACKWARD = 9,
    CMD_FORWARD_TOGGLE = 10,
    CMD_FORWARD_LOCK = 11,
    CMD_BACKWARD_LOCK = 12,
    CMD_STOP = 13,
    CMD_DEBUG_FORWARD = 14,
    CMD_DEBUG_BACKWARD = 15,
    CMD_TURN_LEFT = 16,
    CMD_TURN_RIGHT = 17,
    CMD_TURN_STOP = 18,
    CMD_TILT_UP = 19,
    CMD_TILT_DOWN = 20,
    CMD_TILT_STOP = 21,
    CMD_MOUSE = 72,
    CMD_CAMERA = 77,
    CMD_BACKGROUND = 79,
  };
  static constexpr int32_t INITIAL_SPEED = 16777215;
  static constexpr float THROTTLE_LOCK_SECONDS = 1.0f;

  CockpitInterface(MainView* view, const LayerClass& layer);

  void Load_Layout();
  void Set_View(ViewClass* view, bool activate) override;
  void Activate() override;
  void Deactivate() override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  bool Handle_Command(uint32_t command) override;
  // The per-frame update while active.
  void Update();

  // ---- entries for the session's handlers, the verb menu and the child windows ----
  void Open_Loot_Window(ClientObjectClass* hulk);
  void Set_Harvesting(bool on);
  void Show_Shield_Damage(float amount, int32_t level);
  void Show_Incapacitance_Details(const IncapacitanceDetailsPacket& details);
  void Close_Rescue_Dialog();
  void Reset_Throttle_Mode() { ThrottleMode = MODE_STOPPED; }
  void Loot_Target();
  void Close_Child_Window(InterfaceClass* window);

  // The waiting mark, until the session has started: false when there was none to clear.
  bool Clear_Waiting();
  bool Is_Waiting() const { return Waiting; }

  // ---- what the cockpit holds ----
  SpaceClientClass* Peek_Client() const { return Client; }
  MainView* Peek_Main_View() const { return Main; }
  ScannerInterface* Peek_Scanner() const { return Scanner; }
  RequestTargetFinder* Peek_Target_Finder() const { return TargetFinder.get(); }
  PowerBarsClass* Peek_Power_Bars() const { return PowerBars.get(); }
  InterfaceClass* Peek_Loot_Window() const { return LootWindow; }
  InterfaceClass* Peek_Harvest_Window() const { return HarvestWindow; }
  InterfaceClass* Peek_Shortcut_Bar() const { return ShortcutBar; }
  InterfaceClass* Peek_Rescue_Dialog() const { return RescueDialog; }
  CockpitWarpButtonClass* Peek_Warp_Button() const { return WarpButton; }
  CockpitThrottleButtonClass* Peek_Throttle_Button() const { return ThrottleButton; }
  CockpitThrottleButtonClass* Peek_Reverse_Button() const { return ReverseButton; }
  UVScrollButtonClass* Peek_Turn_Left_Button() const { return TurnLeftButton; }
  UVScrollButtonClass* Peek_Turn_Right_Button() const { return TurnRightButton; }
  CockpitMouseGadgetClass* Peek_Mouse_Gadget() const { return MouseGadget; }
  CockpitCameraGadgetClass* Peek_Camera_Gadget() const { return CameraGadget; }
  FontSys* Peek_Speed_Display() const { return SpeedDisplay; }
  RenderObjClass* Peek_Gutter() const { return Gutter; }
  RenderObjClass* Peek_Indicator(int which) const { return Indicators[which]; }
  const std::vector<FontSys*>& Peek_Damage_Texts() const { return DamageTexts; }
  ClientObjectClass* Peek_Looted_Hulk() const;
  ClientObjectClass* Peek_Harvested() const;
  const std::string& Get_Warp_Tool_Tip_Key() const { return WarpToolTipKey; }
  int Get_Throttle_Mode() const { return ThrottleMode; }
  int Get_Turn_State() const { return TurnState; }
  int Get_Tilt_State() const { return TiltState; }
  int32_t Get_Last_Speed() const { return LastSpeed; }
  bool Is_Incapacitated_Mode() const { return Incapacitated; }
  bool Is_Rescue_Requested() const { return RescueRequested; }
  bool Is_Distress_Beacon_On() const { return DistressBeacon; }
  bool Is_Rescue_Answer_Pending() const { return RescueAnswerPending; }
  bool Get_Click_Locks() const { return ClickLocks; }
  void Set_Click_Locks(bool on) { ClickLocks = on; }
  bool Is_Warp_Available() const { return WarpAvailable; }
  // The scanner's current target (the cockpit's), or null.
  ClientObjectClass* Get_Current_Target() const;

  // A "WarpTriggerTime" duration in milliseconds as a 32-bit value: out-of-range values are reported and
  // clamped to the nearest end.
  static int32_t Clamp_Warp_Time(int64_t ms);

 protected:
  ~CockpitInterface() override;

 private:
  class Watcher : public ClientObjectObserverClass {
   public:
    Watcher(CockpitInterface* owner, bool hulk) : Owner(owner), Hulk(hulk) {}
   protected:
    int On_Client_Object_Destroyed() override;
   private:
    CockpitInterface* Owner;
    bool Hulk;
  };

  ClientObjectClass* Ship() const;
  bool Engine_Available(ClientObjectClass* ship) const;
  void Send_Move(int32_t type);
  void Steer_Move(int32_t direction, int32_t value);
  void Send_Turn(float intensity);
  void Send_Tilt(float intensity);
  void Send_Action(int8_t action, int32_t target);
  void Stop();
  void Click_Sound();
  void Set_Warp_Tool_Tip(const char* key);
  void Set_Warp_Enabled(bool on);
  void Refresh_Warp_Text();
  void Apply_Warp_State(int32_t state, int32_t warp_available, int64_t trigger_ms);
  void Update_Ship_State(ClientObjectClass* ship);
  void Update_Warp_Button();
  void Update_Throttle_Buttons();
  void Update_Turn_Buttons();
  void Update_Incapacitation();
  void Update_Rescue_Dialog();
  void Update_Mode_Texts();
  void On_Hulk_Destroyed();
  void On_Harvestable_Destroyed();
  void Close_Loot();
  void Release_Child(InterfaceClass*& window);

  MainView* Main;
  SpaceClientClass* Client;
  CockpitMouseGadgetClass* MouseGadget = nullptr;
  CockpitCameraGadgetClass* CameraGadget = nullptr;
  RenderObjClass* Gutter = nullptr;
  CockpitWarpButtonClass* WarpButton = nullptr;
  CockpitThrottleButtonClass* ThrottleButton = nullptr;
  CockpitThrottleButtonClass* ReverseButton = nullptr;
  UVScrollButtonClass* TurnLeftButton = nullptr;
  UVScrollButtonClass* TurnRightButton = nullptr;
  InterfaceClass* LootWindow = nullptr;
  InterfaceClass* HarvestWindow = nullptr;
  std::unique_ptr<PowerBarsClass> PowerBars;
  ScannerInterface* Scanner = nullptr;
  // The session's target chooser, shared; a cockpit outside a session has its own.
  std::shared_ptr<RequestTargetFinder> TargetFinder;
  InterfaceClass* ShortcutBar = nullptr;
  InterfaceClass* RescueDialog = nullptr;
  bool RescueAnswerPending = false;
  Watcher HulkWatcher;
  Watcher HarvestWatcher;
  int32_t LastSpeed = INITIAL_SPEED;
  int TurnState = 0;
  int TiltState = 0;
  bool ClickLocks = false;
  bool Incapacitated = false;
  bool WarpRefreshPending = false;
  bool RescueRequested = false;
  bool DistressBeacon = false;
  int ThrottleMode = MODE_STOPPED;
  bool Active = false;
  bool WarpAvailable = false;
  bool Waiting = true;
  bool LaidOut = false;
  FontSys* SpeedDisplay = nullptr;
  std::vector<FontSys*> DamageTexts;
  RenderObjClass* Indicators[3] = {};  // throttle_on, reverse_on, warp_on
  std::string WarpToolTipKey;
};

// The cockpit of the session's main view, or null.
CockpitInterface* Find_Cockpit(SpaceClientClass* client);
// "LockSpeed" and "LockOrient" of the session's player's ship; the outputs untouched where missing.
void Get_Player_Ship_Locks(SpaceClientClass* client, bool& lock_speed, bool& lock_orient);
// The program's start-up step "cockpit": the main view's cockpit entries, the target display and target
// requests, the session's cockpit and verb entries.
void Install_Cockpit_Hooks();
void Remove_Cockpit_Hooks();
