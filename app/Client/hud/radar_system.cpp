/*
 * Drives the radar once a frame: Update walks the client's objects, decides for each whether the
 * gutter and the star map show it, and passes it on through a table of function pointers shared by
 * all radar systems. While the objects are fed, the window under the mouse has a
 * MouseTargetingClass to fill, and its best object becomes the mouse-over object after the walk.
 * Target and mouse-over are plain pointers, so observers and Object_Leaving clear them when an
 * object goes. Changes to either must go through the setters, which keep highlights, observers and
 * the target route in step. The install function at the end connects all this to the main view.
 */
#include "app/Client/hud/radar_system.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/wwstring.h"
#include "app/Audio/sound_library.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/gutter_radar.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/main_view_target.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"

namespace {

// A function-local static is built on first use, so hooks can be set from start-up code without
// regard to the order of static initialisation.
RadarConsumerHooks& Consumer_Hooks() {
  static RadarConsumerHooks hooks;
  return hooks;
}

// Holds the systems in order of creation without owning them; the constructor adds and the
// destructor removes. Find_For_Client relies on the order.
std::vector<RadarSystemClass*>& Live_Radar_Systems() {
  static std::vector<RadarSystemClass*> systems;
  return systems;
}

// One NaN or infinite coordinate is enough to keep an object out of the frame's walk.
bool Finite_Place(ClientObjectClass* object) {
  const Vector3 p = object->Get_Position();
  return QFMath::Is_Valid_Float(p.x) && QFMath::Is_Valid_Float(p.y) && QFMath::Is_Valid_Float(p.z);
}

int32_t Option_Int(const char* name, int32_t fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  // The option is looked up first so that a missing one gives the caller's fallback; without a
  // stored "Starmap_Label", for example, Show_On_Starmap works with 3.
  if (options == nullptr || options->Find_Int(name) == nullptr) return fallback;
  return options->Get_Int(name);
}

bool Option_Bool(const char* name, bool fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr || options->Find_Bool(name) == nullptr) return fallback;
  return options->Get_Bool(name);
}

}  // namespace

RadarConsumerHooks Set_Radar_Consumer_Hooks(const RadarConsumerHooks& hooks) {
  // A copy, not a reference, since the next line overwrites the table; the caller can hand it back
  // later to restore the earlier hooks.
  const RadarConsumerHooks previous = Consumer_Hooks();
  Consumer_Hooks() = hooks;
  return previous;
}

const RadarConsumerHooks& Get_Radar_Consumer_Hooks() { return Consumer_Hooks(); }

HookSlotTable Radar_Consumer_Hook_Slots() {
  static const std::array slots = {
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Gutter_Begin_Frame, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Gutter_Add_Object, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Gutter_End_Frame, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Gutter_Remove_Icon, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Gutter_Remove_Click_Indicator, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Starmap_Is_Mouse_Over, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Starmap_Begin_Frame, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Starmap_Update_Object, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Starmap_End_Frame, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Starmap_Remove_Icon, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Target_Request_Pending, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Choose_Target, Client),
      TESS_HOOK_MEMBER(RadarConsumerHooks, Get_Radar_Consumer_Hooks(), Play_Sound, Client),
  };
  return slots;
}

// ---- the radar system ----

int RadarSystemClass::Watcher::On_Client_Object_Destroyed() {
  // Read before the setters run, because they make the observer let go of its object.
  ClientObjectClass* dying = static_cast<ClientObjectClass*>(Peek_Object());
  // The watcher clears its own slot without a check and the other slot only if it holds the same
  // object, so an object that is both target and mouse-over leaves both.
  if (IsTarget || dying == Owner->Target) Owner->Set_Target(nullptr);
  if (!IsTarget || dying == Owner->MouseOver) Owner->Set_Mouse_Over(nullptr);
  return 0;
}

RadarSystemClass::RadarSystemClass(SpaceClientClass* client) : Client(client), TargetPath(client), WarpPath(client) {
  G_ASSERT(Client);
  Live_Radar_Systems().push_back(this);
}

RadarSystemClass::~RadarSystemClass() {
  auto& systems = Live_Radar_Systems();
  // Once off the list, this system can no longer be reached by Find_For_Client or Object_Leaving.
  for (auto it = systems.begin(); it != systems.end(); ++it)
    if (*it == this) {
      systems.erase(it);
      break;
    }
  MouseOverObserver.Observe(nullptr);
  TargetObserver.Observe(nullptr);
  Client = nullptr;
}

RadarSystemClass* RadarSystemClass::Find_For_Client(const SpaceClientClass* client) {
  const std::vector<RadarSystemClass*>& systems = Live_Radar_Systems();
  // Walks backwards so that the newest of several systems for one client is found first. A null
  // client matches nothing.
  for (auto it = systems.rbegin(); it != systems.rend(); ++it)
    if (client != nullptr && (*it)->Client == client) return *it;
  return nullptr;
}

void RadarSystemClass::Object_Leaving(ClientObjectClass* object) {
  if (object == nullptr) return;
  // A copy: a system may go while another is told.
  const std::vector<RadarSystemClass*> systems = Live_Radar_Systems();
  for (RadarSystemClass* system : systems) {
    // Goes through the setters rather than nulling the pointers, so the highlight, the observer
    // and the target route are cleared as well.
    if (system->Target == object) system->Set_Target(nullptr);
    if (system->MouseOver == object) system->Set_Mouse_Over(nullptr);
  }
}

void RadarSystemClass::Play(const char* sound) {
  if (Consumer_Hooks().Play_Sound != nullptr) Consumer_Hooks().Play_Sound(sound);
}

void RadarSystemClass::Set_Mouse_Over(ClientObjectClass* object) {
  if (object == MouseOver) return;
  // The old object's highlight is taken off while MouseOver still points to it. If the new object
  // turns out to have no radar data, the slot ends up empty, not back at the old object.
  if (MouseOver != nullptr)
    if (RadarDataClass* old = DataBinder::Get_Radar_Data(MouseOver, false)) old->Set_Highlight(RadarDataClass::HIGHLIGHT_NONE);
  MouseOver = object;
  MouseOverObserver.Observe(object);
  if (object == nullptr) return;
  RadarDataClass* rdata = DataBinder::Get_Radar_Data(object, true);
  if (REPORT_IF(!rdata)) {
    MouseOverObserver.Observe(nullptr);
    MouseOver = nullptr;
    return;
  }
  rdata->Set_Highlight(RadarDataClass::HIGHLIGHT_MOUSE);
}

void RadarSystemClass::Set_Target(ClientObjectClass* object) {
  if (object == Target) return;
  // Cleared before anything else, so each exit below that builds no route leaves an empty one.
  // Setting the same target again returns earlier and keeps the existing route.
  TargetPath.Clear();
  if (Target != nullptr)
    if (RadarDataClass* old = DataBinder::Get_Radar_Data(Target, false)) old->Set_Highlight(RadarDataClass::HIGHLIGHT_NONE);
  Target = object;
  TargetObserver.Observe(object);
  if (object == nullptr) return;
  RadarDataClass* rdata = DataBinder::Get_Radar_Data(object, true);
  if (REPORT_IF(!rdata)) {
    TargetObserver.Observe(nullptr);
    Target = nullptr;
    return;
  }
  // Must come before the target highlight is set: Set_Mouse_Over(nullptr) puts this same object's
  // highlight back to none and would wipe it out.
  if (object == MouseOver) Set_Mouse_Over(nullptr);
  rdata->Set_Highlight(RadarDataClass::HIGHLIGHT_TARGET);
  if (DataBinder::Has_Data(object, DataBinder::KIND_GUTTER) && Consumer_Hooks().Gutter_Remove_Click_Indicator != nullptr)
    Consumer_Hooks().Gutter_Remove_Click_Indicator(object);
  // A target that lies on the remaining part of the warp route gets no route of its own;
  // TargetPath stays empty and no sound is played.
  if (WarpPath.Contains_From_Current(object->Get_Game_ID())) return;
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  // ScanRange is the value read by the last Update, or 0 before the first one. The sound tells the
  // player that no route was found.
  if (!TargetPath.Build(ScanRange, player, object)) Play(NO_ROUTE_SOUND);
}

bool& RadarSystemClass::Developer_Tools_Allowed() {
  // Off unless the program runs with the developer switch, the one the light editors' saving uses.
  static bool allowed = [] {
    const char* value = std::getenv("TESSIVAL_DEVELOPER");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return allowed;
}

bool RadarSystemClass::Toggle_Show_Names_Under_Mouse() { return Set_Show_Names_Under_Mouse(!ShowNamesUnderMouse); }

bool RadarSystemClass::Set_Show_Names_Under_Mouse(bool on) {
  // Refuses switching off as well as on. The result says whether the request was accepted, not
  // which state the mode is in.
  if (!Developer_Tools_Allowed()) return false;
  ShowNamesUnderMouse = on;
  return true;
}

bool RadarSystemClass::Commit_Warp_Path() {
  bool pending = false;
  const bool targeting = Consumer_Hooks().Target_Request_Pending != nullptr &&
                         Consumer_Hooks().Target_Request_Pending(Client, &pending);
  G_ASSERT(targeting);
  // While a target request is unanswered, both routes are left as they are.
  if (pending) return false;
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  WarpPath.Build(ScanRange, player, Target);
  // The target route becomes a copy of the new warp route, so both show the same way. Build's
  // result is not looked at: true means the commit was carried out, not that a route exists.
  TargetPath.Copy_From(WarpPath);
  return true;
}

bool RadarSystemClass::Set_Warp_Index(int32_t index) {
  // Played before the range check, so an index that ends the route is heard too.
  Play(WARP_INDEX_SOUND);
  // With three ids in the route, 0 to 2 are accepted, while -1 or 3 clears the route and returns
  // false.
  if (index < 0 || index >= static_cast<int32_t>(WarpPath.Ids().size())) {
    WarpPath.Clear();
    return false;
  }
  WarpPath.Set_Index(index);
  return true;
}

bool RadarSystemClass::Show_On_Starmap(RadarSystemDataCache& cache) {
  ClientObjectClass* co = cache.Peek_Object();
  if (REPORT_IF(!co)) return false;
  // The player's own ship and navigation points are shown whatever the label option says; other
  // objects that are not players never are.
  if (cache.Is_Player() || cache.Get_Navigation_Data() != nullptr) return true;
  if (!co->Is_Player()) return false;
  RadarDataClass* rdata = cache.Get_Radar_Data(true);
  if (REPORT_IF(!rdata)) return false;
  // For other players, 0 shows none, 1 only group members and other values all of them, which
  // includes the default 3.
  const int32_t label = Option_Int("Starmap_Label", 3);
  if (label == 0) return false;
  if (label == 1) return rdata->Is_Group_Member();
  return true;
}

void RadarSystemClass::Read_Scan_Range(ClientObjectClass* player) {
  // Reset first, so a missing or invalid record gives a range of 0 and not the range of an earlier
  // frame.
  ScanRange = 0.0f;
  AuxRecordNode* aux = player->Peek_Aux_Data();
  auto* scan = aux != nullptr ? Find_Delta<IntLeaf>(aux, "ScanRange") : nullptr;
  if (scan != nullptr && scan->Is_Valid()) ScanRange = static_cast<float>(scan->Get());
}

void RadarSystemClass::Update(void* gutter, void* starmap, SceneClass* world_scene) {
  // Reset ahead of the early returns, so a frame that shows nothing reports a count of 0.
  ShownCount = 0;
  if (gutter == nullptr && starmap == nullptr) return;
  ClientObjectClass* avatar = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  if (REPORT_IF(!avatar)) return;
  Read_Scan_Range(avatar);
  const RadarConsumerHooks& hooks = Consumer_Hooks();
  RadarSystemDataCache cache(avatar, 0.0f);
  MouseTargetingClass mouse(Target);

  const bool starmap_mouse = starmap != nullptr && hooks.Starmap_Is_Mouse_Over != nullptr &&
                             hooks.Starmap_Is_Mouse_Over(starmap);
  // When the mouse moves between the star map and the rest of the view, the old mouse-over object
  // is dropped, as it was picked in the other window.
  if (starmap_mouse != StarmapMouse) {
    StarmapMouse = starmap_mouse;
    Set_Mouse_Over(nullptr);
  }
  // Only one window gets the mouse targeting in a frame; the other is passed null and so adds no
  // candidates. MouseOver is still the previous frame's choice here.
  if (gutter != nullptr && hooks.Gutter_Begin_Frame != nullptr)
    hooks.Gutter_Begin_Frame(gutter, Target, MouseOver, StarmapMouse ? nullptr : &mouse);
  if (starmap != nullptr && hooks.Starmap_Begin_Frame != nullptr)
    hooks.Starmap_Begin_Frame(starmap, MouseOver, StarmapMouse ? &mouse : nullptr);

  // A copy of the pointer list, so the loops below run over a fixed set even if a hook changes the
  // client's list.
  const std::vector<ClientObjectClass*> objects = Client->Peek_Object_List().Values();
  // In the name mode, objects that cannot be targeted are also passed to the gutter, and their
  // icons are taken out again at once. They are not counted in ShownCount.
  if (ShowNamesUnderMouse && gutter != nullptr && !StarmapMouse) {
    for (ClientObjectClass* co : objects) {
      if (co == nullptr) continue;
      cache.Set_Object(co);
      if (cache.Is_Targetable()) continue;
      if (hooks.Gutter_Add_Object != nullptr) hooks.Gutter_Add_Object(gutter, cache);
      if (hooks.Gutter_Remove_Icon != nullptr) hooks.Gutter_Remove_Icon(co);
    }
  }

  const bool show_self = Option_Bool("Show_Self_Name", false);
  for (ClientObjectClass* co : objects) {
    if (REPORT_IF(!co)) continue;
    cache.Set_Object(co);
    if (!cache.Is_Targetable() || !Finite_Place(co)) continue;
    const bool in_range = cache.Is_In_Range();
    // Navigation points enter the world scene when in range and leave it when out of range. The
    // scene checks keep a model from being added twice or removed when it is in no scene.
    if (cache.Get_Navigation_Data() != nullptr && world_scene != nullptr) {
      if (RenderObjClass* robj = co->Peek_Render_Obj()) {
        if (in_range && robj->Peek_Scene() == nullptr) world_scene->Add_Render_Object(robj);
        else if (!in_range && robj->Peek_Scene() != nullptr) robj->Remove();
      }
    }
    bool on_gutter = false;
    if (gutter != nullptr) {
      // The target stays on the gutter at whatever distance, and so does the object pointed at on
      // the star map, which links the two displays. The rest must be in range, and the player's
      // own ship also needs the "Show_Self_Name" option.
      if (co == Target) on_gutter = true;
      else if (StarmapMouse && co == MouseOver) on_gutter = true;
      else on_gutter = in_range && (!cache.Is_Player() || show_self);
    }
    const bool on_starmap = starmap != nullptr && Show_On_Starmap(cache);
    if (on_gutter || on_starmap) {
      RadarDataClass* rdata = cache.Get_Radar_Data(true);
      if (REPORT_IF(!rdata)) continue;
      // Done once for both windows and before either hook runs, so gutter and star map draw the
      // object with the same current colour.
      rdata->Update_Color();
    }
    if (on_gutter) {
      if (hooks.Gutter_Add_Object != nullptr) hooks.Gutter_Add_Object(gutter, cache);
      ++ShownCount;
    } else if (hooks.Gutter_Remove_Icon != nullptr && DataBinder::Has_Data(co, DataBinder::KIND_GUTTER)) {
      // Reached only for objects that already have gutter data, so nothing is asked to remove an
      // icon that was never made. The star map branch below works the same way.
      hooks.Gutter_Remove_Icon(co);
    }
    if (on_starmap) {
      if (hooks.Starmap_Update_Object != nullptr) hooks.Starmap_Update_Object(starmap, cache);
    } else if (hooks.Starmap_Remove_Icon != nullptr && DataBinder::Has_Data(co, DataBinder::KIND_STARMAP)) {
      hooks.Starmap_Remove_Icon(co);
    }
  }

  ClientObjectClass* best = mouse.Get_Best_Object();
  // The player's own ship is never the mouse-over object, even when it is the best candidate; it
  // is recognised by game ID.
  if (best != nullptr && best->Get_Game_ID() == avatar->Get_Game_ID()) best = nullptr;
  // Has to wait until the walk is over, since the candidates are gathered during it. The
  // begin-frame hooks therefore see this choice one frame later.
  Set_Mouse_Over(best);

  if (gutter != nullptr && hooks.Gutter_End_Frame != nullptr) hooks.Gutter_End_Frame(gutter);
  if (starmap != nullptr && hooks.Starmap_End_Frame != nullptr) hooks.Starmap_End_Frame(starmap, Target, TargetPath, WarpPath);

  // Prints one line per change of object. LastNamed is not cleared when the mouse points at
  // nothing, so moving from A to nothing and back to A prints A once, while A, B, A prints three
  // lines.
  if (ShowNamesUnderMouse && MouseOver != nullptr && MouseOver != LastNamed) {
    LastNamed = MouseOver;
    StringClass name;
    MouseOver->Get_Display_Name(name);
    std::string text = name.Peek_Buffer() != nullptr ? name.Peek_Buffer() : "";
    RenderObjClass* robj = MouseOver->Peek_Render_Obj();
    if (robj == nullptr) {
      text += ": RenderObjName: No Render Object";
    } else {
      const char* robj_name = robj->Get_Name();
      // Falls back from the object's own name to its base model's name and then to a fixed text,
      // so the string is never built from a null pointer.
      if (robj_name == nullptr || robj_name[0] == '\0') robj_name = robj->Get_Base_Model_Name();
      if (robj_name == nullptr || robj_name[0] == '\0') robj_name = "No Name";
      text += std::string(": RenderObjName: ") + robj_name;
    }
    Client->Add_Chat_Message(17, text.c_str());
  }
}

namespace {

RadarSystemClass* Radar_Of(ClientViewClass* view) {
  // The cast gives null for a null view and for one that is not a MainView. The radar is kept
  // there as an untyped pointer; the static cast matches the type that Create_Radar made.
  auto* main = dynamic_cast<MainView*>(view);
  return main != nullptr ? static_cast<RadarSystemClass*>(main->Peek_Windows().Radar) : nullptr;
}

}  // namespace

void Install_Radar_System_Hooks() {
  // Each of the three tables is read, changed and written back, so entries filled by others, such
  // as the star map's, survive. Code that fills them must do the same.
  RadarConsumerHooks hooks = Get_Radar_Consumer_Hooks();
  hooks.Play_Sound = [](const char* name) { SoundLibraryClass::Play_Sound(name, 2); };
  hooks.Gutter_Begin_Frame = [](void* gutter, ClientObjectClass* target, ClientObjectClass* mouse_over,
                                MouseTargetingClass* mouse) {
    static_cast<GutterRadarClass*>(gutter)->Begin_Frame(target, mouse_over, mouse);
  };
  hooks.Gutter_Add_Object = [](void* gutter, RadarSystemDataCache& cache) {
    static_cast<GutterRadarClass*>(gutter)->Add_Object(cache);
  };
  hooks.Gutter_End_Frame = [](void* gutter) { static_cast<GutterRadarClass*>(gutter)->End_Frame(); };
  hooks.Gutter_Remove_Icon = [](ClientObjectClass* object) {
    // Looks the gutter data up without creating it; an object without any is left alone.
    if (GutterDataClass* gdata = DataBinder::Get_Gutter_Data(object, false)) gdata->Remove_From_Scene();
  };
  hooks.Gutter_Remove_Click_Indicator = [](ClientObjectClass* object) {
    if (GutterDataClass* gdata = DataBinder::Get_Gutter_Data(object, false)) gdata->Set_Click_Indicator(false, nullptr);
  };
  Set_Radar_Consumer_Hooks(hooks);

  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Radar = [](SpaceClientClass* client) -> void* { return new RadarSystemClass(client); };
  windows.Create_Gutter_Radar = [](SceneClass* interface_scene, SpaceClientClass* client) -> void* {
    return new GutterRadarClass(client, interface_scene);
  };
  // The pointer is cast back to its real type before the delete, since deleting a void pointer
  // would not run the destructor.
  windows.Delete_Radar = [](void* radar) { delete static_cast<RadarSystemClass*>(radar); };
  windows.Delete_Gutter_Radar = [](void* gutter) { delete static_cast<GutterRadarClass*>(gutter); };
  windows.Update_Radar = [](void* radar, void* gutter, SceneClass* world) {
    auto* system = static_cast<RadarSystemClass*>(radar);
    // The star map is looked up again each frame and not stored, so Update follows it as it opens
    // and closes; null stands for none.
    system->Update(gutter, StarmapInterface::Find_Shown_Starmap_PIP(system->Peek_Client()), world);
  };
  Set_Main_View_Window_Hooks(windows);

  MainViewTargetHooks target = Get_Main_View_Target_Hooks();
  target.Set_Radar_Target = [](ClientViewClass* view, ClientObjectClass* object) {
    // A view without a radar ignores the request.
    if (RadarSystemClass* radar = Radar_Of(view)) radar->Set_Target(object);
  };
  Set_Main_View_Target_Hooks(target);
}

void Remove_Radar_System_Hooks() {
  // Sets to null just the entries the install function filled; it does not bring back what was
  // there before.
  RadarConsumerHooks hooks = Get_Radar_Consumer_Hooks();
  hooks.Play_Sound = nullptr;
  hooks.Gutter_Begin_Frame = nullptr;
  hooks.Gutter_Add_Object = nullptr;
  hooks.Gutter_End_Frame = nullptr;
  hooks.Gutter_Remove_Icon = nullptr;
  hooks.Gutter_Remove_Click_Indicator = nullptr;
  Set_Radar_Consumer_Hooks(hooks);

  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Radar = nullptr;
  windows.Create_Gutter_Radar = nullptr;
  // From here on a radar that still exists can no longer be deleted through this table, so the
  // views' radars should be gone before this runs.
  windows.Delete_Radar = nullptr;
  windows.Delete_Gutter_Radar = nullptr;
  windows.Update_Radar = nullptr;
  Set_Main_View_Window_Hooks(windows);

  MainViewTargetHooks target = Get_Main_View_Target_Hooks();
  target.Set_Radar_Target = nullptr;
  Set_Main_View_Target_Hooks(target);
}
