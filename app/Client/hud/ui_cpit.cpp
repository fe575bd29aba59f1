/*
 * Runs the space cockpit window: it turns bound keys and on-screen buttons into move, turn, tilt
 * and warp packets, and shows the ship's replicated state on the buttons, texts and indicators.
 * Handle_Command serves the keys, while Update polls the buttons each frame after it has applied
 * the ship's state. Both routes share ThrottleMode, TurnState and the buttons' lock states.
 * Load_Layout builds the gadgets and child windows, and the destructor lets the windows go. Loot
 * and harvest follow watched objects, and rescue goes through a dialog whose answer is collected
 * after it closes.
 */
#include "app/Client/hud/ui_cpit.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/radar_icon_data.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/uv_control.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/Audio/footsteps.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/navigation_list.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "app/input/input.h"
#include "engine/mesh/vertmat.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

namespace {

constexpr const char* MODEL = "TSI01A";
constexpr const char* GUTTER = "tsi01_gutter";
constexpr const char* TEXTS = "fc_cpit.ini";
constexpr const char* CLICK_SOUND = "ButtonClick01.wav";
constexpr const char* AUTO_THRUST_SOUND = "talk_auto_thrust_engaged.wav";
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr int GUTTER_SORT_LEVEL = 32;
constexpr uint16_t KEY_RELEASE = 4096;
constexpr const char* INDICATOR_NAMES[3] = {"throttle_on", "reverse_on", "warp_on"};

// Ties an action name to the command for its key press and, where holding matters, the command for
// its release. Releasing forward gives the stop command, while the toggle and lock rows have no
// release, so their motion outlasts the key.
struct KeyRow {
  const char* Action;
  uint32_t Press;
  uint32_t Release;  // 0: none
};
constexpr KeyRow KEYS[] = {
    {"Stop", CockpitInterface::CMD_STOP, 0},
    {"Move Backward", CockpitInterface::CMD_BACKWARD, CockpitInterface::CMD_STOP},
    {"Move Forward", CockpitInterface::CMD_FORWARD, CockpitInterface::CMD_STOP},
    {"Move Forward Toggle", CockpitInterface::CMD_FORWARD_TOGGLE, 0},
    {"Move Forward Lock", CockpitInterface::CMD_FORWARD_LOCK, 0},
    {"Move Backward Lock", CockpitInterface::CMD_BACKWARD_LOCK, 0},
    {"Tilt Down", CockpitInterface::CMD_TILT_DOWN, CockpitInterface::CMD_TILT_STOP},
    {"Tilt Up", CockpitInterface::CMD_TILT_UP, CockpitInterface::CMD_TILT_STOP},
    {"Turn Left", CockpitInterface::CMD_TURN_LEFT, CockpitInterface::CMD_TURN_STOP},
    {"Turn Right", CockpitInterface::CMD_TURN_RIGHT, CockpitInterface::CMD_TURN_STOP},
    {"Warp", CockpitInterface::CMD_WARP_PRESS, CockpitInterface::CMD_WARP_RELEASE},
};

AuxRecordNode* Aux(ClientObjectClass* object) { return object != nullptr ? object->Peek_Aux_Data() : nullptr; }

// Value uses the lookup for valid leaves and Changed uses the plain one, so a leaf may count as
// changed while Value gives null. Callers that react to a change must still test the pointer.
template <class Leaf>
Leaf* Value(ClientObjectClass* object, const char* key) {
  AuxRecordNode* data = Aux(object);
  return data != nullptr ? Find_Valid_Delta<Leaf>(data, key) : nullptr;
}

template <class Leaf>
bool Changed(ClientObjectClass* object, const char* key) {
  AuxRecordNode* data = Aux(object);
  Leaf* leaf = data != nullptr ? Find_Delta<Leaf>(data, key) : nullptr;
  return leaf != nullptr && leaf->Is_Changed();
}

// Reads "LockSpeed" and "LockOrient" of the player's ship when present.
void Get_Ship_Locks(SpaceClientClass* client, bool& lock_speed, bool& lock_orient) {
  // Leaves that are absent keep the caller's values, so both flags must be set before the call;
  // Handle_Command starts them at false, which means unlocked.
  if (client == nullptr) {
    G_Assert_Failed("sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ClientObjectClass* ship = client->Get_Player_Object();
  if (BoolLeaf* speed = Value<BoolLeaf>(ship, "LockSpeed")) lock_speed = speed->Get();
  if (BoolLeaf* orient = Value<BoolLeaf>(ship, "LockOrient")) lock_orient = orient->Get();
}

// Looks the option up before reading it, so a missing option or options object counts as false.
bool Option_Bool(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  return options != nullptr && options->Find_Bool(name) != nullptr && options->Get_Bool(name);
}

float Option_Float(const char* name, float fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  return options != nullptr && options->Find_Float(name) != nullptr ? options->Get_Float(name) : fallback;
}

// Writes only to a record that already exists and then saves; an unknown name changes nothing and
// triggers no save.
void Store_Option_Bool(const char* name, bool value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr) return;
  if (OptionBoolRecord* record = options->Find_Bool(name)) {
    record->Value = value;
    options->Save();
  }
}

// The caller owns the reference that comes with a found part and must drop it, as Load_Layout does
// for the parts it turns into buttons.
RenderObjClass* Part(RenderObjClass* model, const char* name) {
  return model != nullptr ? model->Get_Sub_Object_By_Name(name) : nullptr;
}

// Clears the caller's pointer as well, so a second call on the same variable does nothing.
void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

void Scroll(UVScrollButtonClass* button, float speed, bool highlight) {
  if (button == nullptr) return;
  if (highlight) button->Set_Scrolling(true, speed);
  else button->Start_Scroll(speed);
}

void Stop_Scroll(UVScrollButtonClass* button) {
  if (button != nullptr) button->Set_Scrolling(false, 0.0f);
}

bool Pressed(UVScrollButtonClass* b) { return b != nullptr && b->Was_Pressed(); }
bool Released(UVScrollButtonClass* b) { return b != nullptr && b->Was_Released(); }
bool Enabled(GadgetClass* b) { return b != nullptr && b->Is_Enabled(); }

// Presses and releases stay readable until they are cleared here, so the polling methods read them
// first and call this last. Without it one click would be acted on again in the next frame.
void End_Frame(UVScrollButtonClass* b) {
  if (b == nullptr) return;
  b->Update_Scroll();
  b->Clear_Button_Presses();
}

}  // namespace

// ---- the throttle buttons ----

bool CockpitThrottleButtonClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  // Each mask below pairs a bit with the one four places higher, such as 0x01 with 0x10, so either
  // bit takes the same branch. The branches are press, hold and release, tested in that order, and
  // other flags only reset the hold time.
  if (!Is_Enabled()) return false;
  if (flags & 0x11) {
    // A press on a button that is already held is consumed here without reaching the base class,
    // so HoldTime keeps running.
    if (LockState == LOCK_HELD) return true;
    HoldTime = 0.0f;
    return UVScrollButtonClass::Fire_Event(event, x, y, flags);
  }
  if (flags & 0x22) {
    // Time counts only in the held state, which Update_Ship_State sets near full speed. The
    // automatic lock therefore measures holding at speed, not the time since the press.
    if (LockState == LOCK_HELD) HoldTime += float(QF3D::Get_Frame_Time()) * 0.001f;
    return UVScrollButtonClass::Fire_Event(event, x, y, flags);
  }
  if (flags & 0x44) {
    // A locked button stays locked and marks no release, but the mouse its press took goes back.
    if (LockState == LOCK_LOCKED) return SubObjectButtonClass::Fire_Event(event, x, y, flags);
    HoldTime = 0.0f;
    return UVScrollButtonClass::Fire_Event(event, x, y, flags);
  }
  HoldTime = 0.0f;
  return false;
}

// Reading the time also uses it up: a success sets it back to 0, so the next one needs the full
// span again. Exactly the given number of seconds is not yet enough.
bool CockpitThrottleButtonClass::Held_Longer_Than(float seconds) {
  if (LockState != LOCK_HELD || HoldTime <= seconds) return false;
  HoldTime = 0.0f;
  return true;
}

// ---- the warp button ----

CockpitWarpButtonClass::CockpitWarpButtonClass(RenderObjClass* button, RenderObjClass* bar, const LayerClass& layer)
    : UVScrollButtonClass(button, bar, layer, 0.0f, 0.0f, BUTTON_FLAGS), Bar(bar) {
  // The button keeps its own reference to the bar because Update_Scroll recolours it later, after
  // Load_Layout has dropped the reference it looked the bar up with.
  if (Bar != nullptr) {
    Bar->Add_Ref();
    if (VertexMaterialClass* material = Get_First_Vertex_Material(Bar)) {
      material->Set_Emissive(Vector3(1, 0, 0));
      material->Release_Ref();
    }
  }
}

CockpitWarpButtonClass::~CockpitWarpButtonClass() {
  if (Bar != nullptr) Bar->Release_Ref();
}

void CockpitWarpButtonClass::Set_Bar_Offset(float v) {
  BarOffset = v;
  if (Peek_UV_Control() != nullptr) Peek_UV_Control()->Set_Offset(Vector2(0.0f, v));
}

// Starts a new phase of the bar and resets Elapsed. Charging and cooling need an end time still
// ahead, otherwise the state falls back to idle; end 15000 at now 12000 gives a Duration of 3
// seconds.
void CockpitWarpButtonClass::Set_Warp_State(int state, int32_t end_time, uint32_t now) {
  WarpState = state;
  EndTime = end_time;
  Elapsed = 0.0f;
  if (state == STATE_CHARGING || state == STATE_COOLING) {
    PulseSpeed = 0.0f;
    if (end_time < 0 || Client_Time_Until(end_time, now) <= 0) WarpState = STATE_IDLE;
    else Duration = float(uint32_t(end_time) - now) / 1000.0f;
  } else if (state == STATE_WARPING || state == STATE_FLASH) {
    Flash = 1.0f;
  }
  if (Peek_UV_Control() != nullptr) {
    // Tests WarpState and not the argument, so a charge or cooldown that fell back to idle also
    // empties the bar.
    if (WarpState == STATE_FULL) Set_Bar_Offset(BAR_RANGE);
    else if (WarpState == STATE_IDLE) Set_Bar_Offset(0.0f);
  }
}

void CockpitWarpButtonClass::Start_Scroll(float speed) {
  Scrolling = true;
  PulseSpeed = speed;
}

// Runs two separate animations in one frame step: the flash countdown, which works even while
// scrolling is off, and then the bar, which needs both scrolling and a UV control.
void CockpitWarpButtonClass::Update_Scroll() {
  const float dt = float(QF3D::Get_Frame_Time()) * 0.001f;
  if (Flash > 0.0f) {
    Flash = std::max(Flash - dt, 0.0f);
    // Reaching 0 happens once per flash, because the outer test fails from the next frame on. The
    // highlight left behind depends on whether the button is enabled at that moment.
    if (Flash == 0.0f) {
      if (Is_Enabled()) Unhighlight();
      else Highlight();
    }
  }
  if (!Scrolling || Peek_UV_Control() == nullptr) return;
  if (WarpState == STATE_CHARGING || WarpState == STATE_COOLING) {
    Elapsed += dt;
    // Charging fills the bar and cooling drains it: 1 second into a Duration of 4 gives a quarter
    // of BAR_RANGE for charging and three quarters for cooling. A Duration of 0 counts as
    // complete.
    const float fraction = Duration > 0.0f ? std::min(Elapsed / Duration, 1.0f) : 1.0f;
    Set_Bar_Offset(BAR_RANGE * (WarpState == STATE_CHARGING ? fraction : 1.0f - fraction));
    return;
  }
  // In the other states Elapsed serves as the phase of a red pulse. Speed 1 advances it 8 radians
  // a second, one pulse in about 0.79 seconds, while speed 0 holds the colour still.
  Elapsed += dt * PulseSpeed * 8.0f;
  if (Bar != nullptr)
    if (VertexMaterialClass* material = Get_First_Vertex_Material(Bar)) {
      material->Set_Emissive(Vector3((std::cos(Elapsed) + 1.0f) / 2.0f, 0, 0));
      material->Release_Ref();
    }
}

// ---- the camera gadget ----

CockpitCameraGadgetClass::CockpitCameraGadgetClass(int x0, int y0, int x1, int y1, SpaceClientClass* client)
    : RectGadgetClass(x0, y0, x1 - x0, y1 - y0, 128), Client(client) {}

bool CockpitCameraGadgetClass::Hit_Test(float x, float y) {
  if (!RectGadgetClass::Hit_Test(x, y)) return false;
  // Before a drag the gadget takes the pointer only with the zoom or turn key down and alt up.
  // Once First is false it keeps taking it without keys, so Fire_Event gets the event that ends
  // the drag and brings the mouse back.
  return !First || (!Input_Is_Key_Down(18) && (Input_Is_Key_Down(16) || Input_Is_Key_Down(17)));
}

bool CockpitCameraGadgetClass::Fire_Event(InputEvent& /*event*/, float x, float y, uint32_t /*flags*/) {
  // Works as a relative mouse: the offset from the screen centre moves the camera or the bridge
  // view, and the pointer is then put back at the centre. Without input focus nothing happens and
  // the drag state stays as it was.
  if (Client == nullptr || !Input_Has_Focus() || !Client->Has_Input_Focus()) return false;
  const bool alt = Input_Is_Key_Down(18);
  const bool zoom = Input_Is_Key_Down(16) && !alt;
  const bool turn = Input_Is_Key_Down(17) && !alt;
  // Scales by frame time so that the motion does not depend on the frame rate; a 16 ms frame gives
  // 1.6.
  float k = float(QF3D::Get_Frame_Time()) * 0.1f;
  const float dy = y - 0.5f;
  auto* camera = dynamic_cast<CameraManagerClass*>(Client->Peek_Camera_Manager());
  BridgeInterface* bridge = As_Bridge(Client->Peek_Bridge());
  const bool bridge_view = bridge != nullptr && bridge->Is_Shown();
  bool handled = false;
  if (!bridge_view && camera != nullptr && (zoom || turn)) {
    // The first event of a drag moves nothing, since the pointer may be anywhere and its offset
    // would make the view jump. It only leads to the centring below.
    if (First) {
      First = false;
    } else if (zoom) {
      // The exponential makes zooming proportional, so equal offsets up and down cancel out. With
      // k at 1.6 an offset of 0.1 multiplies the distance by exp(0.16), about 1.17, before the
      // clamp.
      camera->Set_Chase_Distance(std::clamp(camera->Get_Chase_Distance() * std::exp(k * dy), MIN_DISTANCE, MAX_DISTANCE));
    } else {
      camera->Set_Chase_Y_Angle(camera->Get_Chase_Y_Angle() + (0.5f - x) * k);
      camera->Set_Chase_X_Angle(std::clamp(camera->Get_Chase_X_Angle() + k * dy, -MAX_PITCH, MAX_PITCH));
    }
    MouseLook = true;
    handled = true;
  } else if (bridge_view && turn) {
    k *= 0.5f;
    if (First) {
      // Each drag starts from the angles the bridge really has; after that the gadget adds to its
      // own copies and clamps the pitch itself.
      BridgeYaw = bridge->Get_Heading();
      BridgePitch = bridge->Get_Tilt();
      First = false;
    } else {
      BridgeYaw += (0.5f - x) * k;
      BridgePitch = std::clamp(BridgePitch + dy * k, -MAX_PITCH, MAX_PITCH);
      // The bridge applies limits of its own.
      bridge->Set_Heading(BridgeYaw);
      bridge->Set_Tilt(BridgePitch);
    }
    handled = true;
  }
  // The end of a drag undoes its side effects: mouse look ends, the mouse is shown, and First is
  // set so that the next drag starts without a jump.
  if (!handled) {
    MouseLook = false;
    if (SoftwareMouseClass* mouse = Client->Peek_Software_Mouse()) mouse->Show();
    First = true;
    return false;
  }
  // Offsets are measured from the centre, so the pointer must return there after each handled
  // event; otherwise the same offset would be applied again and again.
  Input_Set_Mouse_Position(0.5f, 0.5f);
  if (SoftwareMouseClass* mouse = Client->Peek_Software_Mouse()) mouse->Hide();
  return true;
}

// Gives other units the lock reader of the unnamed namespace, with the same rule that both flags
// must be set beforehand.
void Get_Player_Ship_Locks(SpaceClientClass* client, bool& lock_speed, bool& lock_orient) {
  Get_Ship_Locks(client, lock_speed, lock_orient);
}

// ---- the mouse gadget ----

CockpitMouseGadgetClass::CockpitMouseGadgetClass(int x0, int y0, int x1, int y1, MainView* view)
    : RectGadgetClass(x0, y0, x1 - x0, y1 - y0, 255), View(view),
      ThrottleRightMouse(Option_Bool("Cpit_ThrottleRightMouse")) {}

// The option is read at construction and written back here, so a change to the field reaches the
// stored options when the gadget is destroyed.
CockpitMouseGadgetClass::~CockpitMouseGadgetClass() { Store_Option_Bool("Cpit_ThrottleRightMouse", ThrottleRightMouse); }

bool CockpitMouseGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  // Steering lives behind a hook; with none installed the event is reported as not handled.
  return hooks.Mouse_Steering_Event != nullptr && hooks.Mouse_Steering_Event(this, event, x, y, flags);
}

// ---- the cockpit ----

int CockpitInterface::Watcher::On_Client_Object_Destroyed() {
  // One watcher class serves both objects, and the flag given in the cockpit's constructor picks
  // the handler: true for the looted hulk, false for the harvested object.
  if (Hulk) Owner->On_Hulk_Destroyed();
  else Owner->On_Harvestable_Destroyed();
  return 0;
}

// The session is the key context: the cockpit's flight keys are the player's bindings. The view's layer
// (its interface scene and camera) is the layer given.
CockpitInterface::CockpitInterface(MainView* view, const LayerClass& /*layer*/)
    : MeshInterfaceClass(new UIMeshClass(MODEL, 8), view != nullptr ? static_cast<void*>(view->Peek_Client()) : nullptr),
      Main(view),
      Client(view != nullptr ? view->Peek_Client() : nullptr),
      TargetFinder(Session_Target_Finder(Client)),
      HulkWatcher(this, true),
      HarvestWatcher(this, false) {
  // Calls the base version, since the child windows that the cockpit's own Set_View passes the
  // view on to are not created until Load_Layout.
  MeshInterfaceClass::Set_View(view, false);
  // Without a finder from the session the cockpit makes its own, so the scanner built in
  // Load_Layout is given one in either case.
  if (TargetFinder == nullptr) TargetFinder = std::make_shared<RequestTargetFinder>(Client);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Gutter = assets != nullptr ? assets->Create_Render_Obj(GUTTER) : nullptr;
  if (Gutter != nullptr) Set_Sort_Level_Recursive(Gutter, GUTTER_SORT_LEVEL, false);
  // The text definitions are loaded before the model's texts are added, and the destructor undoes
  // the two in reverse order.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXTS);
  RenderObjClass* model = Peek_Mesh()->Peek_Render_Obj();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
    if (model != nullptr) fonts->Add_Render_Object_Texts(model);
}

CockpitInterface::~CockpitInterface() {
  // The windows must still exist here, because Deactivate walks over them to close those that are
  // active.
  if (Active) Deactivate();
  Release_Child(LootWindow);
  Release_Child(HarvestWindow);
  // Release_Child takes a reference to an InterfaceClass pointer, which the typed Scanner member
  // cannot bind to, so a local copy carries it. Clearing the member first makes Get_Current_Target
  // return null while the scanner goes down.
  InterfaceClass* scanner = Scanner;
  Scanner = nullptr;
  Release_Child(scanner);
  Release_Child(ShortcutBar);
  Release_Child(RescueDialog);
  for (FontSys* text : DamageTexts) {
    if (text->Peek_Scene() != nullptr) text->Remove();
    text->Release_Ref();
  }
  DamageTexts.clear();
  SpeedDisplay = nullptr;
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
    if (model != nullptr) fonts->Remove_Render_Object_Texts(model);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXTS);
  PowerBars.reset();
  if (MouseGadget != nullptr) {
    Remove_Gadget(MouseGadget);
    Destroy_Gadget(MouseGadget);
    MouseGadget = nullptr;
  }
  // ClickLocks gets its stored value in Load_Layout, so a cockpit that was never laid out must not
  // write the field back over the player's setting.
  if (LaidOut) Store_Option_Bool("Cpit_ThrottleClickLocks", ClickLocks);
  for (RenderObjClass*& indicator : Indicators) Release(indicator);
  // Ends both observations while the cockpit is still whole, since the watchers call back into it
  // through Owner.
  HulkWatcher.Observe(nullptr);
  HarvestWatcher.Observe(nullptr);
  if (Gutter != nullptr && Gutter->Peek_Scene() != nullptr) Gutter->Remove();
  Release(Gutter);
}

// Takes a window down in a fixed order: deactivate it, detach it from the view, drop the cockpit's
// reference and clear the caller's pointer. A null window is accepted, as the hooked windows may
// not have been created.
void CockpitInterface::Release_Child(InterfaceClass*& window) {
  if (window == nullptr) return;
  if (window->Is_Active()) window->Deactivate();
  window->Set_View(nullptr, false);
  window->Release_Ref();
  window = nullptr;
}

void CockpitInterface::Load_Layout() {
  LaidOut = true;
  ClickLocks = Option_Bool("Cpit_ThrottleClickLocks");
  const float opacity = Option_Float("Radar_Gutter_Opacity", 1.0f);
  for (const char* letter : {"l", "r", "t", "b"}) {
    // Looks for the side under its full name first, such as "tsi01_gutter.gutter_l", and then
    // under the bare "gutter_l". A side found under neither is skipped.
    RenderObjClass* side = Part(Gutter, (std::string(GUTTER) + ".gutter_" + letter).c_str());
    if (side == nullptr) side = Part(Gutter, (std::string("gutter_") + letter).c_str());
    if (side == nullptr) continue;
    if (VertexMaterialClass* material = Get_First_Vertex_Material(side)) {
      material->Set_Opacity(opacity);
      material->Release_Ref();
    }
    side->Release_Ref();
  }
  if (Main == nullptr) G_Assert_Failed("View->As_Main_View()", TESS_SOURCE_NAME, __LINE__);
  RenderObjClass* model = Peek_Mesh()->Peek_Render_Obj();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) SpeedDisplay = fonts->Get_Text("SpeedDisplay", model);

  // This gadget and the camera gadget both cover the whole 640 by 480 area, so both go into the
  // last sort group, apart from the small buttons. Their sort orders, 1000 and 999, keep them in a
  // fixed order to each other.
  MouseGadget = new CockpitMouseGadgetClass(0, 0, 640, 480, Main);
  MouseGadget->Set_State_Bits(GADGET_STATE_LAST_SORT_GROUP, true);
  MouseGadget->Set_Sort_Order(1000);
  InterfaceClass::Add_Gadget(MouseGadget, CMD_MOUSE, true, true);
  MeshInterfaceClass::Add_Gadget(MouseGadget);
  CameraGadget = new CockpitCameraGadgetClass(0, 0, 640, 480, Client);
  CameraGadget->Set_State_Bits(GADGET_STATE_LAST_SORT_GROUP, true);
  CameraGadget->Set_Sort_Order(999);
  InterfaceClass::Add_Gadget(CameraGadget, CMD_CAMERA);

  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  // Windows that come from hooks are optional. A missing hook or a null result leaves the member
  // null, which is why later uses test it first.
  if (hooks.Create_Cargo_Window != nullptr) {
    LootWindow = hooks.Create_Cargo_Window(this, Client, 2);
    HarvestWindow = hooks.Create_Cargo_Window(this, Client, 4);
    for (InterfaceClass* window : {LootWindow, HarvestWindow})
      if (window != nullptr) window->Set_View(Main, false);
  }
  // The scanner gets a bare pointer to the finder, so TargetFinder must outlive its use there. The
  // destructor lets the scanner go in its body, before the members are destroyed.
  Scanner = new ScannerInterface(Main, Get_Layer(), Client, TargetFinder.get());
  Scanner->Set_View(Main, false);
  Scanner->Load_Layout();
  PowerBars = std::make_unique<PowerBarsClass>(model, Get_Layer(), this, 0);
  if (hooks.Create_Shortcut_Bar != nullptr) {
    ShortcutBar = hooks.Create_Shortcut_Bar(Main, Get_Layer(), this);
    if (ShortcutBar != nullptr) ShortcutBar->Set_View(Main, false);
  }
  if (hooks.Create_Rescue_Dialog != nullptr) {
    RescueDialog = hooks.Create_Rescue_Dialog(Client);
    if (RescueDialog != nullptr) RescueDialog->Set_View(Main, false);
  }

  RenderObjClass* warp = Part(model, "WARP");
  RenderObjClass* warp_bar = Part(model, "WARP_BAR");
  if (warp != nullptr) {
    WarpButton = new CockpitWarpButtonClass(warp, warp_bar, Get_Layer());
    WarpButton->Set_Tool_Tip("UI_CPIT", "WARP");
    InterfaceClass::Add_Gadget(WarpButton, CMD_WARP_BUTTON);
    MeshInterfaceClass::Add_Gadget(WarpButton);
  }
  // The lookups' references are dropped whether or not a button was built; the bar stays alive for
  // the button through the reference it took itself.
  Release(warp);
  Release(warp_bar);
  // The kind argument is a null pointer used only for its type, from which Button is deduced. A
  // part missing from the model gives a null button, and the part's name doubles as the key of its
  // tooltip.
  auto make = [&](const char* name, const char* uv, auto* kind, uint32_t command) {
    using Button = std::remove_pointer_t<decltype(kind)>;
    RenderObjClass* part = Part(model, name);
    RenderObjClass* scroll = Part(model, uv);
    Button* button = nullptr;
    if (part != nullptr) {
      button = new Button(part, scroll, Get_Layer(), -1.0f, 0.0f, BUTTON_FLAGS);
      button->Set_Tool_Tip("UI_CPIT", name);
      InterfaceClass::Add_Gadget(button, command);
      MeshInterfaceClass::Add_Gadget(button);
    }
    Release(part);
    Release(scroll);
    return button;
  };
  TurnLeftButton = make("LEFT", "LEFT_UV", static_cast<UVScrollButtonClass*>(nullptr), CMD_TURN_LEFT_BUTTON);
  TurnRightButton = make("RIGHT", "RIGHT_UV", static_cast<UVScrollButtonClass*>(nullptr), CMD_TURN_RIGHT_BUTTON);
  // Both throttle buttons can share one command because Update_Throttle_Buttons reads their press
  // states directly instead of telling them apart by command.
  ThrottleButton = make("THROTTLE", "THROTTLE_UV", static_cast<CockpitThrottleButtonClass*>(nullptr), CMD_THROTTLE_BUTTONS);
  ReverseButton = make("REVERSE", "REVERSE_UV", static_cast<CockpitThrottleButtonClass*>(nullptr), CMD_THROTTLE_BUTTONS);
  for (int i = 0; i < 3; ++i) {
    // These references are kept, unlike those of the button parts, because the indicators are
    // shown and hidden later; the destructor releases them.
    Indicators[i] = Part(model, INDICATOR_NAMES[i]);
    if (Indicators[i] != nullptr) Indicators[i]->Set_Hidden(true);
  }
  if (model != nullptr) {
    auto* back = new UIBackGadgetClass(model);
    back->Set_Layer(Get_Layer());
    InterfaceClass::Add_Gadget(back, CMD_BACKGROUND);
  }
}

void CockpitInterface::Set_View(ViewClass* view, bool activate) {
  MeshInterfaceClass::Set_View(view, activate);
  // The cargo windows receive the view but are not activated with it, since they open with a loot
  // or a harvest. The shortcut bar and the scanner follow the activate flag.
  for (InterfaceClass* window : {LootWindow, HarvestWindow})
    if (window != nullptr) window->Set_View(view, false);
  if (ShortcutBar != nullptr) ShortcutBar->Set_View(view, activate);
  if (Scanner != nullptr) Scanner->Set_View(view, activate);
}

void CockpitInterface::Activate() {
  if (Active) return;
  LocalInterfaceSort sort(this);
  Active = true;
  ClientObjectClass* ship = Ship();
  // The player may have a different ship object since the last activation, so the power bars are
  // bound again when it differs. Update repeats the check each frame.
  if (PowerBars != nullptr && PowerBars->Peek_Object() != ship) PowerBars->Observe(ship);
  if (ShortcutBar != nullptr) ShortcutBar->Activate();
  if (Scanner != nullptr) Scanner->Activate();
  Update_Mode_Texts();
  MeshInterfaceClass::Activate();
  // The gutter is a render object of its own, not a part of the cockpit model, so it must enter
  // the layer's scene separately. The test for an existing scene keeps it from being added twice.
  if (Gutter != nullptr && Gutter->Peek_Scene() == nullptr && Get_Layer().Peek_Scene() != nullptr)
    Get_Layer().Peek_Scene()->Add_Render_Object(Gutter);
}

void CockpitInterface::Deactivate() {
  if (!Active) return;
  if (Gutter != nullptr && Gutter->Peek_Scene() != nullptr) Gutter->Remove();
  Peek_Mesh()->Clear_Animations();
  for (InterfaceClass* window : {LootWindow, HarvestWindow, ShortcutBar, static_cast<InterfaceClass*>(Scanner)})
    if (window != nullptr && window->Is_Active()) window->Deactivate();
  MeshInterfaceClass::Deactivate();
  Active = false;
}

// Registers a row once for the press and, if it has a release command, again with the release
// flag. Remove_Control_Keys walks the same table with the same flags, so a new row in KEYS is
// covered by both.
void CockpitInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (const KeyRow& row : KEYS) {
    manager->Add_User_Keys(this, row.Action, row.Press, 0);
    if (row.Release != 0) manager->Add_User_Keys(this, row.Action, row.Release, KEY_RELEASE);
  }
}

void CockpitInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (const KeyRow& row : KEYS) {
    manager->Remove_Restore_Keys(this, row.Action, 0);
    if (row.Release != 0) manager->Remove_Restore_Keys(this, row.Action, KEY_RELEASE);
  }
}

bool CockpitInterface::Clear_Waiting() {
  Waiting = false;
  return true;
}

// ---- small helpers ----

ClientObjectClass* CockpitInterface::Ship() const { return Client != nullptr ? Client->Get_Player_Object() : nullptr; }

ClientObjectClass* CockpitInterface::Get_Current_Target() const { return Scanner != nullptr ? Scanner->Get_Target() : nullptr; }

ClientObjectClass* CockpitInterface::Peek_Looted_Hulk() const {
  // The downcast holds because Open_Loot_Window hands the watcher a ClientObjectClass; with
  // nothing observed the result is null.
  return static_cast<ClientObjectClass*>(HulkWatcher.Peek_Object());
}

ClientObjectClass* CockpitInterface::Peek_Harvested() const {
  return static_cast<ClientObjectClass*>(HarvestWatcher.Peek_Object());
}

bool CockpitInterface::Engine_Available(ClientObjectClass* ship) const {
  // A missing MaxSpeed counts as no engine, just like a value of exactly 0.
  FloatLeaf* max = Value<FloatLeaf>(ship, "MaxSpeed");
  return max != nullptr && max->Get() != 0.0f;
}

// Send_Move builds the packet, while Steer_Move passes the motion to the client object, so a
// change of throttle needs both calls. Send_Turn and Send_Tilt do the two steps in one.
void CockpitInterface::Send_Move(int32_t type) {
  if (Client == nullptr) return;
  MovePacketClass move(Client->Get_Player_ID(), uint8_t(type));
  Client->Send_Packet(&move);
}

void CockpitInterface::Steer_Move(int32_t direction, int32_t value) {
  if (Client != nullptr) Client->Move(direction, value);
}

void CockpitInterface::Send_Turn(float intensity) {
  if (Client == nullptr) return;
  TurnPacketClass turn(Client->Get_Player_ID(), intensity);
  Client->Send_Packet(&turn);
  Client->Turn(intensity);
}

void CockpitInterface::Send_Tilt(float intensity) {
  if (Client == nullptr) return;
  TiltPacketClass tilt(Client->Get_Player_ID(), intensity);
  Client->Send_Packet(&tilt);
  Client->Tilt(intensity);
}

void CockpitInterface::Send_Action(int8_t action, int32_t target) {
  if (Client == nullptr) return;
  ActionPacketClass packet(Client->Get_Player_ID(), action, target, 0);
  Client->Send_Packet(&packet);
}

// Ends thrust in either direction and resets both buttons, whichever one was active; turn and tilt
// are left alone. The speed lock is not tested here, so the caller decides whether a stop is
// allowed.
void CockpitInterface::Stop() {
  Send_Move(MOVE_STOP);
  Steer_Move(0, 0);
  ThrottleMode = MODE_STOPPED;
  if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
  if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
  Stop_Scroll(ThrottleButton);
  Stop_Scroll(ReverseButton);
}

void CockpitInterface::Click_Sound() { SoundLibraryClass::Play_Sound(CLICK_SOUND, 2); }

void CockpitInterface::Set_Warp_Tool_Tip(const char* key) {
  WarpToolTipKey = key;
  if (WarpButton != nullptr) WarpButton->Set_Tool_Tip("UI_CPIT", key);
}

void CockpitInterface::Set_Warp_Enabled(bool on) {
  if (WarpButton != nullptr) WarpButton->Set_Enabled(on);
}

// Reads the button's enabled state, so it must run after Set_Warp_Enabled to show the new state. A
// missing button dims the text like a disabled one.
void CockpitInterface::Refresh_Warp_Text() {
  FontSys* text = FontManagerClass::Get_Instance() != nullptr
                      ? FontManagerClass::Get_Instance()->Get_Text("WARP_CPIT", Peek_Mesh()->Peek_Render_Obj())
                      : nullptr;
  if (text != nullptr) text->Set_Alpha_Factor(Enabled(WarpButton) ? 1.0f : 0.5f);
}

// Replicated times have 64 bits and the warp button takes 32, so a value outside the range is
// reported and pinned: 3000000000 becomes 2147483647. Negative times within range pass through,
// and Set_Warp_State treats them as already over.
int32_t CockpitInterface::Clamp_Warp_Time(int64_t ms) {
  if (ms > INT_MAX) {
    Fail_If_Reported("Time > INT_MAX", TESS_SOURCE_NAME, __LINE__);
    return INT_MAX;
  }
  if (ms < INT_MIN) {
    Fail_If_Reported("Time < INT_MIN", TESS_SOURCE_NAME, __LINE__);
    return INT_MIN;
  }
  return int32_t(ms);
}

// ---- commands ----

bool CockpitInterface::Handle_Command(uint32_t command) {
  // A true result means the command belongs to the cockpit, even when a lock, a missing engine or
  // an unchanged state kept it from acting. False is left for commands the switch does not know.
  bool lock_speed = false, lock_orient = false;
  Get_Ship_Locks(Client, lock_speed, lock_orient);
  ClientObjectClass* ship = Ship();
  // Call sites test the speed lock first, so a locked ship gets no message about its engine. A
  // missing ship or record fails silently; the chat line comes only when there is a record without
  // a usable MaxSpeed.
  auto engine_ready = [&]() {
    if (ship == nullptr || Aux(ship) == nullptr) return false;
    if (Engine_Available(ship)) return true;
    if (Client != nullptr) Client->Add_Chat_Message(11, "Engine unavailable. Please wait.");
    return false;
  };
  InputEvent event;
  switch (command) {
    case CMD_WARP_PRESS:
      // The key plays a press on the button itself, with 0x01 for down and 0x04 for up. The warp
      // then starts in Update_Warp_Button, on the same path as a mouse click.
      if (Enabled(WarpButton)) WarpButton->Fire_Event(event, 0, 0, 0x01);
      return true;
    case CMD_WARP_RELEASE:
      if (Enabled(WarpButton)) WarpButton->Fire_Event(event, 0, 0, 0x04);
      return true;
    case CMD_FORWARD:
      if (lock_speed || !engine_ready()) return true;
      Send_Move(MOVE_FORWARD);
      Steer_Move(1, 0);
      ThrottleMode = MODE_FORWARD_HELD;
      // Both buttons are reset because a key can reverse the direction without a stop in between,
      // leaving the other button held or scrolling.
      if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
      if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
      Scroll(ThrottleButton, 1.0f, true);
      Stop_Scroll(ReverseButton);
      return true;
    case CMD_BACKWARD:
      if (lock_speed || !engine_ready()) return true;
      Send_Move(MOVE_BACKWARD);
      Steer_Move(-1, 0);
      ThrottleMode = MODE_BACKWARD_HELD;
      if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
      if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
      Scroll(ReverseButton, 1.0f, true);
      Stop_Scroll(ThrottleButton);
      return true;
    case CMD_FORWARD_TOGGLE:
    case CMD_FORWARD_LOCK:
      if (lock_speed || !engine_ready()) return true;
      // A ship already moving under a held key only changes its button and mode, with no new
      // packet. If forward is already locked, the toggle command stops the ship and the lock
      // command leaves it running; a backward lock is stopped first, so going forward then takes a
      // second command.
      if (ThrottleMode == MODE_FORWARD_HELD) {
        if (ThrottleButton != nullptr) ThrottleButton->Set_Locked(true);
        Scroll(ThrottleButton, 2.0f, false);
        ThrottleMode = MODE_FORWARD_LOCKED;
      } else if (ThrottleMode == MODE_FORWARD_LOCKED) {
        if (command == CMD_FORWARD_TOGGLE) Stop();
      } else if (ThrottleMode == MODE_BACKWARD_LOCKED) {
        Stop();
      } else {
        Send_Move(MOVE_FORWARD_LOCK);
        Steer_Move(1, 0);
        if (ThrottleButton != nullptr) ThrottleButton->Set_Locked(true);
        Scroll(ThrottleButton, 2.0f, false);
        if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
        Stop_Scroll(ReverseButton);
        ThrottleMode = MODE_FORWARD_LOCKED;
      }
      return true;
    case CMD_BACKWARD_LOCK:
      if (lock_speed || !engine_ready()) return true;
      // Mirrors the forward lock, except that there is no toggle: repeating the command while
      // backward is locked does nothing.
      if (ThrottleMode == MODE_BACKWARD_HELD) {
        if (ReverseButton != nullptr) ReverseButton->Set_Locked(true);
        Scroll(ReverseButton, 2.0f, false);
        ThrottleMode = MODE_BACKWARD_LOCKED;
      } else if (ThrottleMode == MODE_FORWARD_LOCKED) {
        Stop();
      } else if (ThrottleMode != MODE_BACKWARD_LOCKED) {
        Send_Move(MOVE_BACKWARD_LOCK);
        Steer_Move(-1, 0);
        if (ReverseButton != nullptr) ReverseButton->Set_Locked(true);
        Scroll(ReverseButton, 2.0f, false);
        if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
        Stop_Scroll(ThrottleButton);
        ThrottleMode = MODE_BACKWARD_LOCKED;
      }
      return true;
    case CMD_STOP:
      if (!lock_speed) Stop();
      return true;
    case CMD_DEBUG_FORWARD:
    case CMD_DEBUG_BACKWARD:
      // These commands need debug mode and skip the engine check. Their two modes count as neither
      // forward nor backward in Update_Ship_State, so they light no indicator.
      if (Client == nullptr || !Client->Get_Debug_Mode() || lock_speed) return true;
      Send_Move(command == CMD_DEBUG_FORWARD ? 5 : 6);
      Steer_Move(command == CMD_DEBUG_FORWARD ? 1 : -1, 1);
      ThrottleMode = command == CMD_DEBUG_FORWARD ? MODE_FORWARD_COMMAND : MODE_BACKWARD_COMMAND;
      return true;
    case CMD_TURN_LEFT:
      // TurnState holds the last direction sent, so a repeated command sends no second packet. The
      // turn buttons write the same field, which keeps keys and mouse in agreement.
      if (lock_orient || TurnState == -1) return true;
      TurnState = -1;
      Send_Turn(-1.0f);
      Scroll(TurnLeftButton, 1.0f, true);
      Stop_Scroll(TurnRightButton);
      return true;
    case CMD_TURN_RIGHT:
      if (lock_orient || TurnState == 1) return true;
      TurnState = 1;
      Send_Turn(1.0f);
      Scroll(TurnRightButton, 1.0f, true);
      Stop_Scroll(TurnLeftButton);
      return true;
    case CMD_TURN_STOP:
      if (lock_orient || TurnState == 0) return true;
      TurnState = 0;
      Send_Turn(0.0f);
      Stop_Scroll(TurnLeftButton);
      Stop_Scroll(TurnRightButton);
      return true;
    case CMD_TILT_UP:
    case CMD_TILT_DOWN:
    case CMD_TILT_STOP: {
      // The state serves both as the repeat check and as the intensity: up gives 1, down -1 and
      // stop 0.
      const int state = command == CMD_TILT_UP ? 1 : command == CMD_TILT_DOWN ? -1 : 0;
      if (lock_orient || TiltState == state) return true;
      TiltState = state;
      Send_Tilt(float(state));
      return true;
    }
    case CMD_MOUSE:
    case 75:
    case 76:
    case CMD_CAMERA:
    case 78:
      return true;
    default:
      return false;
  }
}

// ---- the frame ----

void CockpitInterface::Update() {
  // The order matters: target checks come first because loot and harvest belong to the current
  // target, and the ship's state comes before the buttons so that they are polled with this
  // frame's locks and engine state.
  if (!Active) return;
  ClientObjectClass* target = Get_Current_Target();
  if (Peek_Looted_Hulk() != nullptr && Peek_Looted_Hulk() != target) Close_Loot();
  if (ClientObjectClass* harvested = Peek_Harvested(); harvested != nullptr && harvested != target) {
    // Sends the same action as closing the harvest window by hand and then stops watching, so the
    // next frame does not send it again.
    Send_Action(18, harvested->Get_Game_ID());
    HarvestWatcher.Observe(nullptr);
  }
  if (ClientObjectClass* ship = Ship()) {
    if (PowerBars != nullptr && PowerBars->Peek_Object() != ship) PowerBars->Observe(ship);
    Update_Ship_State(ship);
  }
  Update_Warp_Button();
  Update_Throttle_Buttons();
  Update_Turn_Buttons();
  for (auto it = DamageTexts.begin(); it != DamageTexts.end();) {
    if ((*it)->Is_Effect_Finished()) {
      if ((*it)->Peek_Scene() != nullptr) (*it)->Remove();
      (*it)->Release_Ref();
      // The erase call returns the next element, so the iterator advances by hand only when
      // nothing was erased.
      it = DamageTexts.erase(it);
    } else {
      ++it;
    }
  }
  if (PowerBars != nullptr) PowerBars->Update_Power_Bars(Client);
  Update_Incapacitation();
  Update_Rescue_Dialog();
  Update_Mode_Texts();
  // The model's own animations step in the view's pass over its windows (Think).
}

void CockpitInterface::Update_Incapacitation() {
  ClientObjectClass* ship = Ship();
  // A missing flag counts as not incapacitated. The two branches below run on the change only:
  // entering stops all motion and fills the warp bar, leaving clears the bar and forgets the
  // rescue and beacon state.
  BoolLeaf* flag = Value<BoolLeaf>(ship, "IsIncapacitated");
  const bool now = flag != nullptr && flag->Get();
  if (now && !Incapacitated) {
    Send_Move(MOVE_STOP);
    Steer_Move(0, 0);
    ThrottleMode = MODE_STOPPED;
    Stop_Scroll(ThrottleButton);
    Stop_Scroll(ReverseButton);
    TurnState = TiltState = 0;
    Send_Turn(0.0f);
    Send_Tilt(0.0f);
    if (WarpButton != nullptr) {
      // The full state puts the bar at BAR_RANGE, and speed 2 makes it pulse at 16 radians a
      // second, which turns the warp button into the rescue button.
      WarpButton->Set_Warp_State(CockpitWarpButtonClass::STATE_FULL, 0, Client != nullptr ? Client->Get_Current_Time() : 0);
      WarpButton->Start_Scroll(2.0f);
    }
    Incapacitated = true;
    RescueRequested = false;
    DistressBeacon = false;
  } else if (!now && Incapacitated) {
    if (WarpButton != nullptr) {
      WarpButton->Set_Warp_State(CockpitWarpButtonClass::STATE_IDLE, 0, 0);
      WarpButton->Start_Scroll(0.0f);
    }
    Incapacitated = RescueRequested = DistressBeacon = false;
  }
  // Repeats each frame and not just on entry, because Update_Ship_State may have disabled the
  // button earlier in the same frame, for example when MaxSpeed drops to 0. It stops once the
  // rescue has been requested.
  if (Incapacitated && !RescueRequested) {
    Set_Warp_Enabled(true);
    Set_Warp_Tool_Tip("RESCUE");
    Refresh_Warp_Text();
  }
}

void CockpitInterface::Update_Rescue_Dialog() {
  // Waits until the dialog has closed itself and then takes its answer once. Close_Rescue_Dialog
  // clears the pending flag, so a dialog closed that way gives no answer.
  if (!RescueAnswerPending || RescueDialog == nullptr || RescueDialog->Is_Active()) return;
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  // Without the hook the answer is -1, which matches neither branch: 0 requests the rescue and 1
  // switches the distress beacon on or off.
  const int32_t answer = hooks.Take_Rescue_Answer != nullptr ? hooks.Take_Rescue_Answer(RescueDialog) : -1;
  RescueAnswerPending = false;
  ClientObjectClass* ship = Ship();
  const int32_t id = ship != nullptr ? ship->Get_Game_ID() : (Client != nullptr ? Client->Get_Player_ID() : 0);
  if (answer == 0) {
    RescueRequested = true;
    if (Client != nullptr) {
      Client->Set_Rescue_Arrival(true);
      RequestRescuePacket request(id);
      Client->Send_Packet(&request);
    }
  } else if (answer == 1) {
    DistressBeacon = !DistressBeacon;
    if (Client != nullptr) {
      IncapacitanceDistressBeaconPacket beacon(id, DistressBeacon);
      Client->Send_Packet(&beacon);
      Client->Add_Chat_Message(0, DistressBeacon ? "Distress beacon activated." : "Distress beacon deactivated.");
    }
  }
}

void CockpitInterface::Update_Mode_Texts() {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  RenderObjClass* model = Peek_Mesh()->Peek_Render_Obj();
  FontSys* warp = fonts != nullptr ? fonts->Get_Text("WARP_CPIT", model) : nullptr;
  FontSys* distress = fonts != nullptr ? fonts->Get_Text("DISTRESS_CPIT", model) : nullptr;
  FontSys* space = fonts != nullptr ? fonts->Get_Text("SPACE_CPIT", model) : nullptr;
  // All three texts must be found before any is changed, so a missing one leaves the others as
  // they were. The warp and distress texts then take turns, and the space text stays hidden.
  if (warp == nullptr) {
    Fail_If_Reported("!warpfont", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (distress == nullptr) {
    Fail_If_Reported("!distressfont", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (space == nullptr) {
    Fail_If_Reported("!spacefont", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  warp->Set_Hidden(Incapacitated);
  distress->Set_Hidden(!Incapacitated);
  space->Set_Hidden(true);
}

// Maps the replicated warp state to the button, its tooltip and the warp effects. The caller works
// out WarpAvailable first, since state 0 depends on it.
void CockpitInterface::Apply_Warp_State(int32_t state, int32_t warp_available, int64_t trigger_ms) {
  const uint32_t now = Client != nullptr ? Client->Get_Current_Time() : 0;
  auto disable = [&](const char* tip) {
    // Disabling comes before the text refresh, because the refresh takes its alpha from the
    // enabled state.
    Set_Warp_Enabled(false);
    Refresh_Warp_Text();
    Set_Warp_Tool_Tip(tip);
  };
  BridgeInterface* bridge = Client != nullptr ? As_Bridge(Client->Peek_Bridge()) : nullptr;
  switch (state) {
    case 0:
      if (WarpAvailable) {
        Set_Warp_Enabled(true);
        Refresh_Warp_Text();
        Set_Warp_Tool_Tip("WARP");
      } else {
        disable(warp_available == 1 ? "NO_WARP" : "CANNOT_WARP");
      }
      break;
    case 1:
      Set_Warp_Tool_Tip("WARP_DONE");
      if (WarpButton != nullptr) {
        // The trigger time is the moment the charge ends, so the bar fills over the time left from
        // now; if it has already passed, the button goes idle.
        WarpButton->Set_Warp_State(CockpitWarpButtonClass::STATE_CHARGING, Clamp_Warp_Time(trigger_ms), now);
        WarpButton->Start_Scroll(0.0f);
      }
      break;
    case 2:
      Set_Warp_Tool_Tip("WARP_DONE");
      // The warp indicator lit here goes dark again in the group of waiting states below.
      if (Indicators[2] != nullptr) Indicators[2]->Set_Hidden(false);
      if (WarpButton != nullptr) {
        WarpButton->Set_Warp_State(CockpitWarpButtonClass::STATE_WARPING, 0, now);
        WarpButton->Start_Scroll(1.0f);
      }
      if (Main != nullptr && Main->Peek_Camera_Effects() != nullptr) Main->Peek_Camera_Effects()->Add_Effect(2, 1.0f, 0.0f);
      if (bridge != nullptr) bridge->Start_Warp();
      break;
    case 4: disable("WARP_LOCKED"); break;
    case 5: disable("WARP_ENGINE_NOT_INSTALLED"); break;
    case 10: disable("WARP_LOW"); break;
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
      disable("WARP_WAIT");
      if (WarpButton != nullptr) {
        // Here the trigger time is the end of the wait, and the bar drains towards it while the
        // button stays disabled.
        WarpButton->Set_Warp_State(CockpitWarpButtonClass::STATE_COOLING, Clamp_Warp_Time(trigger_ms), now);
        WarpButton->Start_Scroll(0.0f);
      }
      if (bridge != nullptr) bridge->Stop_Hard();
      if (Indicators[2] != nullptr) Indicators[2]->Set_Hidden(true);
      break;
    default:
      break;
  }
}

void CockpitInterface::Update_Ship_State(ClientObjectClass* ship) {
  if (Changed<FloatLeaf>(ship, "MaxSpeed")) {
    // An engine that comes or goes switches both throttle buttons and the warp button together.
    // The message is sent on the change, so it does not repeat while the engine stays away.
    const bool on = Engine_Available(ship);
    if (!on && Aux(ship) != nullptr && Client != nullptr) Client->Add_Chat_Message(11, "Engine unavailable. Please wait.");
    for (GadgetClass* b : {static_cast<GadgetClass*>(ThrottleButton), static_cast<GadgetClass*>(ReverseButton),
                           static_cast<GadgetClass*>(WarpButton)})
      if (b != nullptr) b->Set_Enabled(on);
    Refresh_Warp_Text();
  }
  if (Changed<BoolLeaf>(ship, "LockSpeed")) {
    BoolLeaf* lock = Value<BoolLeaf>(ship, "LockSpeed");
    // A lock leaf that has changed but is no longer valid counts as unlocked, so the buttons do
    // not stay disabled after it goes.
    const bool on = lock == nullptr || !lock->Get();
    if (ThrottleButton != nullptr) ThrottleButton->Set_Enabled(on);
    if (ReverseButton != nullptr) ReverseButton->Set_Enabled(on);
  }
  if (Changed<BoolLeaf>(ship, "LockOrient")) {
    BoolLeaf* lock = Value<BoolLeaf>(ship, "LockOrient");
    const bool on = lock == nullptr || !lock->Get();
    if (TurnLeftButton != nullptr) TurnLeftButton->Set_Enabled(on);
    if (TurnRightButton != nullptr) TurnRightButton->Set_Enabled(on);
  }

  auto* camera = Client != nullptr ? dynamic_cast<CameraManagerClass*>(Client->Peek_Camera_Manager()) : nullptr;
  const bool landing = camera != nullptr && camera->Is_Landing_State();
  const int32_t view_mode = Client != nullptr ? Client->Get_Client_Type() : 0;
  // The branches are in order of rank: landing beats incapacitation, which beats the planet and
  // gas giant views, and only the last one follows the replicated warp values.
  if (landing) {
    if (Enabled(WarpButton)) {
      Set_Warp_Enabled(false);
      Set_Warp_Tool_Tip("CANNOT_WARP");
      // Makes the last branch read both warp leaves again once the landing is over, even if
      // neither has changed in the meantime; otherwise the button would stay disabled.
      WarpRefreshPending = true;
      Refresh_Warp_Text();
    }
  } else if (Incapacitated) {
    // Here the flag also marks that the rescue button has been set up, so that happens once. Left
    // set, it brings the normal warp state back after recovery.
    if (!WarpRefreshPending) {
      Set_Warp_Enabled(true);
      Set_Warp_Tool_Tip("RESCUE");
      WarpRefreshPending = true;
    } else if (RescueRequested) {
      Set_Warp_Enabled(false);
    }
  } else if (view_mode == 1 || view_mode == 5) {
    Set_Warp_Tool_Tip(view_mode == 1 ? "ON_PLANET" : "GAS_GIANT");
    Set_Warp_Enabled(false);
    Refresh_Warp_Text();
  } else {
    IntLeaf* available = Value<IntLeaf>(ship, "WarpAvailable");
    const int32_t available_value = available != nullptr ? available->Get() : 0;
    if ((available != nullptr && WarpRefreshPending) || Changed<IntLeaf>(ship, "WarpAvailable")) {
      // A value of 2 enables the warp. Of the others, 1 gives the "NO_WARP" tooltip and the rest,
      // including a missing leaf read as 0, give "CANNOT_WARP".
      WarpAvailable = available_value == 2;
      Set_Warp_Enabled(WarpAvailable);
      Set_Warp_Tool_Tip(WarpAvailable ? "WARP" : available_value == 1 ? "NO_WARP" : "CANNOT_WARP");
      Refresh_Warp_Text();
    }
    IntLeaf* state = Value<IntLeaf>(ship, "PrivateWarpState");
    // Comes after the availability block because Apply_Warp_State reads WarpAvailable for state 0,
    // and on a refresh it must see the new value.
    if ((state != nullptr && WarpRefreshPending) || Changed<IntLeaf>(ship, "PrivateWarpState")) {
      DeltaTimeClass* trigger = Value<DeltaTimeClass>(ship, "WarpTriggerTime");
      if (state != nullptr) Apply_Warp_State(state->Get(), available_value, trigger != nullptr ? trigger->Get_Time() : 0);
    }
    WarpRefreshPending = false;
  }

  // The speed: units per millisecond times 1000, negative against the ship's forward axis.
  const Vector3 v = ship->Get_Velocity();
  const Matrix3x4 m = ship->Get_Transform(false);
  // The first column of the transform is the ship's own x axis in world space, which serves as
  // forward.
  const Vector3 forward(m[0][0], m[1][0], m[2][0]);
  float speed = v.Length() * 1000.0f;
  if (Vector3::Dot_Product(v, forward) < 0.0f) speed = -speed;
  if (SpeedDisplay != nullptr) {
    if (landing) {
      SpeedDisplay->Change_Text("100", 0);
    } else if (int32_t(speed) != LastSpeed) {
      LastSpeed = int32_t(speed);
      char text[16];
      std::snprintf(text, sizeof text, "%03d", LastSpeed);
      SpeedDisplay->Change_Text(text, 0);
    }
  } else if (!landing) {
    LastSpeed = int32_t(speed);
  }

  const bool forward_mode = ThrottleMode == MODE_FORWARD_HELD || ThrottleMode == MODE_FORWARD_LOCKED;
  const bool backward_mode = ThrottleMode == MODE_BACKWARD_HELD || ThrottleMode == MODE_BACKWARD_LOCKED;
  const bool right_mouse = MouseGadget != nullptr && MouseGadget->Is_Right_Mouse_Throttle_Engaged();
  if (Indicators[0] != nullptr) Indicators[0]->Set_Hidden(!(forward_mode || right_mouse));
  if (Indicators[1] != nullptr) Indicators[1]->Set_Hidden(!backward_mode);

  FloatLeaf* max_speed = Value<FloatLeaf>(ship, "MaxSpeed");
  FloatLeaf* min_speed = Value<FloatLeaf>(ship, "MinSpeed");
  if (forward_mode && max_speed != nullptr) {
    // Full speed is anything over 99 percent, so 198.5 counts for a maximum of 200. Marking the
    // button held starts the hold time that Update_Throttle_Buttons tests, and the LOCK_NONE test
    // keeps a locked button from being turned back into a held one.
    const bool full = speed > 0.99f * max_speed->Get();
    if (full && ThrottleButton != nullptr && ThrottleButton->Get_Lock_State() == CockpitThrottleButtonClass::LOCK_NONE)
      ThrottleButton->Set_Held(true);
    if (SpeedDisplay != nullptr) SpeedDisplay->Use_Alt_Font(full ? 1 : 0);
  } else if (backward_mode && min_speed != nullptr) {
    // Reverse speeds are negative, so the comparison turns round: a MinSpeed of -100 gives a
    // threshold of -99, and -99.5 counts as full.
    const bool full = 0.99f * min_speed->Get() > speed;
    if (full && ReverseButton != nullptr && ReverseButton->Get_Lock_State() == CockpitThrottleButtonClass::LOCK_NONE)
      ReverseButton->Set_Held(true);
    if (SpeedDisplay != nullptr) SpeedDisplay->Use_Alt_Font(full ? 1 : 0);
  } else if (max_speed != nullptr && min_speed != nullptr && SpeedDisplay != nullptr) {
    SpeedDisplay->Use_Alt_Font(0);
  }
}

void CockpitInterface::Update_Warp_Button() {
  if (WarpButton == nullptr || Client == nullptr) return;
  // Without a fresh press on an enabled button only the animation step remains. A press marked on
  // a disabled button is cleared here and does not come through later.
  if (!WarpButton->Is_Enabled() || !WarpButton->Was_Pressed()) {
    End_Frame(WarpButton);
    return;
  }
  Click_Sound();
  if (!Incapacitated) {
    const int32_t mode = Client->Get_Client_Type();
    if (mode == 0) {
      RadarSystemClass* radar = Main != nullptr ? static_cast<RadarSystemClass*>(Main->Peek_Windows().Radar) : nullptr;
      if (radar == nullptr) {
        Fail_If_Reported("!radar", TESS_SOURCE_NAME, __LINE__);
      } else if (radar->Commit_Warp_Path()) {
        NavigationList route;
        for (int32_t id : radar->Get_Warp_Path().Ids()) route.Add(id);
        WarpPacketClass warp(Client->Get_Player_ID(), route);
        Client->Send_Packet(&warp);
        // Local turn, tilt and motion are set to zero without packets of their own, and the
        // throttle state is reset so that the buttons do not go on showing thrust.
        Client->Tilt(0.0f);
        Client->Turn(0.0f);
        Steer_Move(0, 0);
        ThrottleMode = MODE_STOPPED;
        if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
        Stop_Scroll(ThrottleButton);
        if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
      } else {
        Client->Add_Chat_Message(11, "Warp path has not finished building!  Press warp again.");
      }
      Stop_Scroll(ReverseButton);
    } else if (mode == 1) {
      if (SessionCameraManager* cameras = Client->Peek_Camera_Manager()) cameras->Add_Request(17);
    }
  } else if (!RescueRequested && !RescueAnswerPending) {
    ClientObjectClass* ship = Ship();
    IncapacitanceDetailsRequestPacket request(ship != nullptr ? ship->Get_Game_ID() : Client->Get_Player_ID());
    Client->Send_Packet(&request);
  }
  End_Frame(WarpButton);
}

void CockpitInterface::Update_Turn_Buttons() {
  // One enabled button is enough to go on; with neither, marked clicks are thrown away so that
  // they do not act later.
  if ((!Enabled(TurnLeftButton) && !Enabled(TurnRightButton)) || Client == nullptr) {
    End_Frame(TurnLeftButton);
    End_Frame(TurnRightButton);
    return;
  }
  // A release is tested before a press, so a click that began and ended within one frame leaves
  // the turn at 0.
  if (Released(TurnLeftButton) || Released(TurnRightButton)) {
    Click_Sound();
    TurnState = 0;
    Send_Turn(0.0f);
    Stop_Scroll(TurnLeftButton);
    Stop_Scroll(TurnRightButton);
  } else if (Pressed(TurnLeftButton)) {
    Click_Sound();
    TurnState = -1;
    Send_Turn(-1.0f);
    Scroll(TurnLeftButton, 1.0f, true);
  } else if (Pressed(TurnRightButton)) {
    TurnState = 1;
    Send_Turn(1.0f);
    Scroll(TurnRightButton, 1.0f, true);
  }
  End_Frame(TurnLeftButton);
  End_Frame(TurnRightButton);
}

void CockpitInterface::Update_Throttle_Buttons() {
  ClientObjectClass* ship = Ship();
  auto finish = [&]() {
    End_Frame(ThrottleButton);
    End_Frame(ReverseButton);
  };
  if ((!Enabled(ThrottleButton) && !Enabled(ReverseButton)) || Client == nullptr || ship == nullptr || Aux(ship) == nullptr) {
    finish();
    return;
  }
  // A change in either direction, following begun or ended, resets the throttle display and mode
  // without sending a move of its own. Clicks from the same frame are dropped.
  if (Changed<BoolLeaf>(ship, "IsAutoFollowing")) {
    Stop_Scroll(ThrottleButton);
    Stop_Scroll(ReverseButton);
    ThrottleMode = MODE_STOPPED;
    if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
    if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
    finish();
    return;
  }
  const bool either_locked = (ThrottleButton != nullptr && ThrottleButton->Get_Lock_State() == CockpitThrottleButtonClass::LOCK_LOCKED) ||
                             (ReverseButton != nullptr && ReverseButton->Get_Lock_State() == CockpitThrottleButtonClass::LOCK_LOCKED);
  const bool press = Pressed(ThrottleButton) || Pressed(ReverseButton);
  // With either button locked, a press on either one is a stop, so a single click ends a lock. A
  // plain held button stops on its release instead.
  if (Released(ThrottleButton) || Released(ReverseButton) || (press && either_locked)) {
    Click_Sound();
    Stop();
  } else if (Pressed(ThrottleButton)) {
    Click_Sound();
    if (ClickLocks) {
      Send_Move(MOVE_FORWARD_LOCK);
      Steer_Move(1, 0);
      ThrottleMode = MODE_FORWARD_LOCKED;
      Scroll(ThrottleButton, 2.0f, true);
      // Locking at once is what lets the motion outlast the click: the button's Fire_Event passes
      // the release of a locked button round the scroll button's handling, so no release is seen
      // here.
      ThrottleButton->Set_Locked(true);
      if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
    } else {
      Send_Move(MOVE_FORWARD);
      Steer_Move(1, 0);
      ThrottleMode = MODE_FORWARD_HELD;
      Scroll(ThrottleButton, 1.0f, true);
    }
  } else if (Pressed(ReverseButton)) {
    Click_Sound();
    if (ClickLocks) {
      Send_Move(MOVE_BACKWARD_LOCK);
      Steer_Move(-1, 0);
      ThrottleMode = MODE_BACKWARD_LOCKED;
      Scroll(ReverseButton, 2.0f, true);
      ReverseButton->Set_Locked(true);
      if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
    } else {
      Send_Move(MOVE_BACKWARD);
      Steer_Move(-1, 0);
      ThrottleMode = MODE_BACKWARD_HELD;
      Scroll(ReverseButton, 1.0f, true);
    }
  } else if (ThrottleButton != nullptr && ThrottleButton->Held_Longer_Than(THROTTLE_LOCK_SECONDS)) {
    if (!ClickLocks) SoundLibraryClass::Play_Sound(AUTO_THRUST_SOUND, 2);
    ThrottleButton->Set_Locked(true);
    if (ReverseButton != nullptr) ReverseButton->Set_Held(false);
    Scroll(ThrottleButton, 2.0f, false);
    ThrottleMode = MODE_FORWARD_LOCKED;
  } else if (ReverseButton != nullptr && ReverseButton->Held_Longer_Than(THROTTLE_LOCK_SECONDS)) {
    // Reverse mirrors the throttle: the voice without click locks, and the locked mode.
    if (!ClickLocks) SoundLibraryClass::Play_Sound(AUTO_THRUST_SOUND, 2);
    if (ThrottleButton != nullptr) ThrottleButton->Set_Held(false);
    ReverseButton->Set_Locked(true);
    Scroll(ReverseButton, 2.0f, false);
    ThrottleMode = MODE_BACKWARD_LOCKED;
  }
  finish();
}

// ---- loot, harvest, damage and rescue ----

void CockpitInterface::Close_Loot() {
  // Trigger 12 answers the 11 sent by Open_Loot_Window. Dropping the hulk at the end matters,
  // because Update and Loot_Target take an observed hulk as a loot in progress.
  if (Client != nullptr) Client->Send_UI_Trigger(12);
  if (LootWindow != nullptr && LootWindow->Is_Active()) LootWindow->Deactivate();
  HulkWatcher.Observe(nullptr);
}

void CockpitInterface::Open_Loot_Window(ClientObjectClass* hulk) {
  if (hulk == nullptr) {
    Fail_If_Reported("!hulk", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ClientObjectClass* target = Get_Current_Target();
  if (target == nullptr) {
    Fail_If_Reported("!current_target", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // A hulk that is not the current target is ignored without a report. Opening it would be
  // pointless, since Update closes the loot as soon as target and hulk differ.
  if (hulk != target) return;
  HulkWatcher.Observe(hulk);
  if (LootWindow == nullptr) G_Assert_Failed("HulkUI", TESS_SOURCE_NAME, __LINE__);
  else LootWindow->Activate();
  if (Client != nullptr) Client->Send_UI_Trigger(11);
}

void CockpitInterface::Set_Harvesting(bool on) {
  if (on) {
    if (Peek_Harvested() != nullptr) G_Assert_Failed("CurrentHarvestable == 0", TESS_SOURCE_NAME, __LINE__);
    // Harvests whatever is targeted now. With no target the watcher stays empty, and the method
    // returns before the window opens.
    HarvestWatcher.Observe(Get_Current_Target());
    if (Peek_Harvested() == nullptr) {
      G_Assert_Failed("CurrentHarvestable != 0", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    if (HarvestWindow != nullptr) HarvestWindow->Activate();
  } else {
    HarvestWatcher.Observe(nullptr);
    if (HarvestWindow != nullptr && HarvestWindow->Is_Active()) HarvestWindow->Deactivate();
  }
}

void CockpitInterface::Close_Child_Window(InterfaceClass* window) {
  // Windows are told apart by pointer, and the null test comes first because an absent window
  // member is null too and would match a null argument. An unknown window ends in the assertion.
  if (window != nullptr && window == LootWindow) {
    if (Peek_Looted_Hulk() != nullptr) Close_Loot();
  } else if (window != nullptr && window == HarvestWindow) {
    if (ClientObjectClass* harvested = Peek_Harvested()) {
      Send_Action(18, harvested->Get_Game_ID());
      HarvestWatcher.Observe(nullptr);
    } else {
      Fail_If_Reported("!current_harvestable", TESS_SOURCE_NAME, __LINE__);
    }
  } else {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  }
}

void CockpitInterface::Loot_Target() {
  // Works as a switch: with a hulk already open the call closes it, otherwise it sends a request
  // for the current target and leaves the opening to Open_Loot_Window.
  if (Peek_Looted_Hulk() != nullptr) {
    Close_Loot();
    return;
  }
  if (Get_Current_Target() == nullptr) {
    Fail_If_Reported("!current_target", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Client == nullptr) return;
  RequestSkillStringsPacketClass request(Client->Get_Player_ID(), 0);
  Client->Send_Packet(&request);
}

void CockpitInterface::On_Hulk_Destroyed() {
  // Expects the watcher to hold the hulk still while it reports the destruction; an empty watcher
  // is reported and nothing is closed. The trigger and the window then end as in Close_Loot.
  if (Peek_Looted_Hulk() == nullptr) {
    Fail_If_Reported("!co", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Client != nullptr) Client->Send_UI_Trigger(12);
  if (LootWindow != nullptr && LootWindow->Is_Active()) LootWindow->Deactivate();
}

void CockpitInterface::On_Harvestable_Destroyed() {
  if (Peek_Harvested() == nullptr) {
    Fail_If_Reported("!co", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // No action packet is sent here, unlike when the player closes the window, because the object
  // itself is gone.
  if (HarvestWindow != nullptr && HarvestWindow->Is_Active()) HarvestWindow->Deactivate();
}

void CockpitInterface::Show_Shield_Damage(float amount, int32_t level) {
  RenderObjClass* model = Peek_Mesh()->Peek_Render_Obj();
  auto add = [&](const char* entry, const char* text) {
    // The list keeps the reference from creation, which Update drops when the text's effect has
    // finished and the destructor drops for those left over.
    auto* font = new FontSys(entry, nullptr, text);
    if (model != nullptr) model->Attach_To_Bone(font, "shield_bar0");
    DamageTexts.push_back(font);
  };
  char entry[32], text[32];
  // The level picks the text's style by name, such as "ShieldDamage3", and the amount loses its
  // fraction: 12.9 shows as 12.
  std::snprintf(entry, sizeof entry, "ShieldDamage%d", int(level));
  std::snprintf(text, sizeof text, "%d", int(amount));
  add(entry, text);
  if (level == 3) {
    add("ShieldDamageCritical", "Critical!");
    if (Client != nullptr) Client->Peek_Channel_Sounds()->Play_On_Channel("critical_hit_1.wav", 1);
  }
}

void CockpitInterface::Show_Incapacitance_Details(const IncapacitanceDetailsPacket& details) {
  // The bridge loses control even when there is no rescue dialog to show.
  if (BridgeInterface* bridge = Client != nullptr ? As_Bridge(Client->Peek_Bridge()) : nullptr) bridge->Lose_Control();
  if (RescueDialog == nullptr) return;
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  // The details go in before the dialog is activated, so it opens with them. The pending flag set
  // afterwards makes Update_Rescue_Dialog look for the answer once the dialog closes.
  if (hooks.Set_Rescue_Details != nullptr) hooks.Set_Rescue_Details(RescueDialog, details);
  RescueDialog->Activate();
  RescueAnswerPending = true;
}

void CockpitInterface::Close_Rescue_Dialog() {
  if (RescueDialog == nullptr || !RescueDialog->Is_Active()) return;
  RescueDialog->Deactivate();
  // Without this, Update_Rescue_Dialog would find the dialog closed in the next frame and take an
  // answer from it.
  RescueAnswerPending = false;
}
