#include "app/Client/client_hooks.h"
#include "app/Client/cockpit_sources.h"
#include "app/Client/group_windows_link.h"

#include <array>
#include <map>
#include <set>
#include <memory>

#include "app/Audio/sound_library.h"
#include "app/Client/character/character_install.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/galaxy_map_hooks.h"
#include "app/Client/hud/galaxy_map_pip.h"
#include "app/Client/hud/gd_toggle.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/hud/viewbttn.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/inventory/slot_shortcut_bars.h"
#include "app/Client/inventory/string_entry.h"
#include "app/Client/inventory/ui_analyze.h"
#include "app/Client/inventory/ui_item_examination.h"
#include "app/Client/inventory/ui_manufacture.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_refinery.h"
#include "app/Client/inventory/ui_station_browser.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Client/movies/view/session_movie_area.h"
#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/movies/qa/qa_brain.h"
#include "app/Client/screens/ambience.h"
#include "app/Client/screens/game_screens.h"
#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/screens/session_sound_area.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/options/option_dialogs.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/group_link.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/social_dialog.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_symbolchat.h"
#include "app/Client/session/sclient.h"
#include "app/Client/tasks/tsk_game.h"
#include "app/Client/tasks/session_tools_area.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/camera_hooks.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/views/loadingview.h"
#include "app/Client/views/main_view_target.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/session_view_area.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Client/views/view_debug_keys.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/land.h"
#include "app/Client/world/object_displays.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/rs_track.h"
#include "app/Client/world/zltscene.h"
#include "app/input/input.h"
#include "app/Common/connect.h"
#include "app/shared/effect_description.h"
#include "app/shared/item_info.h"
#include "app/Common/net_transports.h"
#include "app/kernel/kernel.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "app/kernel/options.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/device/dx8hooks.h"
#include "engine/mesh/decalmesh.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/shatter.h"
#include "engine/mesh/shd/shdmesh.h"
#include "engine/mesh/shd/shdrenderer.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "engine/mesh/visrasterizer.h"
#include "engine/models/animsound.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "engine/models/particles/emitter_def.h"
#include "engine/models/particles/point_batch.h"
#include "engine/models/particles/segline_renderer.h"
#include "engine/models/predlod.h"
#include "engine/models/shatter_trees.h"

void Install_Starbase_Sound_Hooks();

namespace {

// ---- the game ----

// The login task starts the game with the program's game areas.
bool Start_Program_Game(LoginTaskClass& task, const LoginTicketClass& ticket, uint32_t master_address) {
  return Start_Game_From_Login(task, ticket, master_address, Program_Session_Areas());
}

// The interface meshes name their session when they want its render-state lists (the ship models of
// scripted movies).
RenderStateListTableClass* Session_Render_State_Table(void* client) {
  return client != nullptr ? static_cast<SpaceClientClass*>(client)->Peek_Render_State_Table() : nullptr;
}

void Install_Game_Session() {
  ClientTask::Install_Hooks();
  Set_Login_Start_Game_Hook(&Start_Program_Game);
  Set_Render_State_Table_Hooks(RenderStateTableHooks{&Session_Render_State_Table});
}

void Remove_Game_Session() {
  Set_Render_State_Table_Hooks(RenderStateTableHooks{});
  Set_Login_Start_Game_Hook(nullptr);
  ClientTask::Remove_Hooks();
}

// ---- the kernel's view of the engine ----

void Install_Kernel_Hooks() {
  KernelEngineHooks hooks;
  hooks.Check_Device = [] { return QF3D::Reset_Device() == QF3D::QF3D_ERROR_OK; };
  hooks.Set_Load_On_Demand = [](bool on) {
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Set_Load_On_Demand(on);
  };
  hooks.Free_Unused_Assets = [] {
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Free_Unused_Assets();
  };
  Set_Kernel_Engine_Hooks(hooks);
}

// ---- the slot windows ----

void Install_Slot_Window_Hooks() {
  SlotWindowHooks hooks = Get_Slot_Window_Hooks();
  hooks.Create_Item_Info_Window = &Create_Item_Examination_Window;
  // The shortcut bars of the main view's cockpit, as the slot windows' shortcut sets use them.
  hooks.Peek_Shortcut_Bars = [](ViewClass* view) -> ShortcutBarSet* {
    auto* main = dynamic_cast<MainView*>(view);
    auto* bars = main != nullptr ? dynamic_cast<ShortcutBarInterface*>(main->Get_Cockpit_Value()) : nullptr;
    return SlotShortcutBars::Of(bars, main != nullptr ? main->Peek_Client() : nullptr);
  };
  hooks.Play_Sound = [](const char* name) { SoundLibraryClass::Play_Sound(name, 2); };
  hooks.Play_Held_Sound = [](const char* name) -> void* { return SoundLibraryClass::Play_Sound(name, 1); };
  hooks.Stop_Held_Sound = [](void* sound) {
    auto* effect = static_cast<SoundEffectClass*>(sound);
    effect->Stop();
    effect->Release_Ref();
  };
  Set_Slot_Window_Hooks(hooks);
}

// ---- the chat's view of client objects ----

// The slot windows' text popup as the chat service's windows ask names and texts with it.
class StringEntryPopup : public TextEntryPopup {
 public:
  StringEntryPopup(ViewClass* view, int32_t mode, int32_t max_length, bool name_format)
      : Entry(new StringEntryInterface(view, mode, max_length)) {
    Entry->Init();
    Entry->Format_As_Name = name_format;
  }
  ~StringEntryPopup() override { Entry->Release_Ref(); }
  InterfaceClass* Window() override { return Entry; }
  void Set_Title(const char* text) override { Entry->Set_Title(text); }
  void Set_Text(const char* text) override { Entry->Set_Text(text); }
  std::string Get_Text() override { return Entry->Get_Text(); }
  int32_t Get_Result() override { return Entry->Result; }

 private:
  StringEntryInterface* Entry;
};

void Install_Chat_World_Hooks() {
  ChatWorldHooks hooks;
  hooks.Create_Text_Entry = [](ViewClass* view, int32_t mode, int32_t max_length, bool name_format) -> TextEntryPopup* {
    return new StringEntryPopup(view, mode, max_length, name_format);
  };
  hooks.Describe_Object = [](ClientObjectClass* object, ChatObjectFacts& out) {
    if (object == nullptr) return false;
    auto held = [object](const char* key) {
      DeltaStringClass* text = object->Peek_Aux_Data() != nullptr ? Find_Delta<DeltaStringClass>(object->Peek_Aux_Data(), key) : nullptr;
      return std::string(text != nullptr && text->Is_Valid() && text->Get() != nullptr ? text->Get() : "");
    };
    out.Player = object->Is_Player();
    out.Name = held("Name");
    out.Owner = held("Owner");
    StringClass name;
    object->Get_Name(name);
    out.Plain_Name = name.Peek_Buffer() != nullptr ? name.Peek_Buffer() : "";
    // A replicated text that came empty names nobody: the other one stands in.
    if (out.Plain_Name.empty()) out.Plain_Name = out.Owner.empty() ? out.Name : out.Owner;
    out.Position = object->Get_Position();
    return true;
  };
  Set_Chat_World_Hooks(hooks);
}

// ---- the cockpit's windows from the HUD and the inventory ----

// What the mouse steering reads of the session around the cockpit's mouse gadget.
class CockpitSteeringContext : public MouseSteeringContext {
 public:
  explicit CockpitSteeringContext(SpaceClientClass* client) : Client(client) {}
  bool Is_Shift_Down() override { return Input_Is_Key_Down(16); }
  void Get_Ship_Locks(bool& lock_speed, bool& lock_orient) override {
    lock_speed = lock_orient = false;
    if (Find_Cockpit(Client) != nullptr) Get_Player_Ship_Locks(Client, lock_speed, lock_orient);
  }
  int Get_Throttle_Mode() override {
    CockpitInterface* cockpit = Find_Cockpit(Client);
    return cockpit != nullptr ? cockpit->Get_Throttle_Mode() : -1;
  }
  ClientObjectClass* Get_Mouse_Over() override {
    RadarSystemClass* radar = RadarSystemClass::Find_For_Client(Client);
    return radar != nullptr ? radar->Get_Mouse_Over() : nullptr;
  }
  bool Mouse_Has_Drag_Picture() override {
    SoftwareMouseClass* mouse = Client->Peek_Software_Mouse();
    return mouse != nullptr && mouse->Peek_Drag_Picture() != nullptr;
  }
  void Set_Cursor(int cursor) override {
    if (SoftwareMouseClass* mouse = Client->Peek_Software_Mouse()) mouse->Set_Cursor(cursor);
  }

 private:
  SpaceClientClass* Client;
};

// The steering a cockpit mouse gadget keeps: the session's mouse steering over its context.
struct CockpitMouseSteering {
  explicit CockpitMouseSteering(SpaceClientClass* client) : Context(client) {}
  CockpitSteeringContext Context;
  std::unique_ptr<CockpitMouseSteeringClass> Steering;
};

// The gadget's events go to its steering, made on the first; the gadget's own state follows it.
bool Cockpit_Mouse_Steering_Event(CockpitMouseGadgetClass* gadget, InputEvent& event, float x, float y,
                                  uint32_t flags) {
  if (gadget == nullptr) return false;
  auto* kept = static_cast<CockpitMouseSteering*>(gadget->Peek_Mouse_Steering());
  if (kept == nullptr) {
    SpaceClientClass* client = gadget->Peek_View() != nullptr ? gadget->Peek_View()->Peek_Client() : nullptr;
    if (client == nullptr) return false;
    auto made = std::make_shared<CockpitMouseSteering>(client);
    made->Steering.reset(Create_Session_Mouse_Steering(client, &made->Context, gadget->Get_Throttle_Right_Mouse()));
    if (made->Steering == nullptr) return false;
    kept = made.get();
    gadget->Keep_Mouse_Steering(std::move(made));
  }
  kept->Steering->Set_Throttle_Right_Mouse(gadget->Get_Throttle_Right_Mouse());
  const bool taken = kept->Steering->Fire_Event(gadget, event, x, y, flags);
  gadget->Set_Steering(kept->Steering->Is_Steering());
  gadget->Set_Right_Mouse_Throttle_Engaged(kept->Steering->Is_Throttle_Engaged());
  return taken;
}

// The session's shortcut bars on the cockpit's view and layer, the hulk and harvest cargo windows, and the
// mouse steering.
void Install_Cockpit_Window_Hooks() {
  CockpitWindowHooks hooks = Get_Cockpit_Window_Hooks();
  hooks.Create_Shortcut_Bar = [](MainView* view, const LayerClass& layer, InterfaceClass* sort_parent) -> InterfaceClass* {
    if (view == nullptr) return nullptr;
    ShortcutBarInterface* bars = Create_Session_Shortcut_Bars(view->Peek_Client(), view, layer);
    if (bars != nullptr) bars->Set_Sort_Parent(sort_parent);
    return bars;
  };
  hooks.Create_Cargo_Window = [](CockpitInterface* owner, SpaceClientClass* client, int32_t type) -> InterfaceClass* {
    if (client == nullptr || (type != InvInterface::HULK_CARGO && type != InvInterface::HARVEST_CARGO)) return nullptr;
    auto* window = new CockpitInvInterface(owner, client, type);
    window->Init();
    return window;
  };
  hooks.Mouse_Steering_Event = &Cockpit_Mouse_Steering_Event;
  Set_Cockpit_Window_Hooks(hooks);
}

void Remove_Cockpit_Window_Hooks() {
  CockpitWindowHooks hooks = Get_Cockpit_Window_Hooks();
  hooks.Create_Shortcut_Bar = nullptr;
  hooks.Create_Cargo_Window = nullptr;
  hooks.Mouse_Steering_Event = nullptr;
  Set_Cockpit_Window_Hooks(hooks);
}

// ---- the inventory windows' view of the HUD ----

// The NPC trade shows while the session's talk window has its trade screen up; the cockpit's gadgets
// (its full-screen mouse gadget over the space view among them) take drops outside every window.
void Install_Inventory_Hud_Hooks() {
  InvWindowHooks hooks = Get_Inv_Window_Hooks();
  hooks.Is_NPC_Trade_Showing = [](SpaceClientClass* client) {
    TalkTreeInterface* talk = client != nullptr ? As_Talk_Window(client->Peek_Talk_Window()) : nullptr;
    return talk != nullptr && talk->Peek_Active_UI() != nullptr && talk->Is_Trade_Active();
  };
  hooks.Is_Outside_Drop_Gadget = [](SpaceClientClass* client, GadgetClass* gadget) {
    CockpitInterface* cockpit = gadget != nullptr ? Find_Cockpit(client) : nullptr;
    return cockpit != nullptr && gadget->Get_Group() == reinterpret_cast<GadgetGroup>(cockpit->Get_Sort_Owner());
  };
  Set_Inv_Window_Hooks(hooks);
}

void Remove_Inventory_Hud_Hooks() { Set_Inv_Window_Hooks(InvWindowHooks{}); }

// ---- the bridge's ambient sounds ----

void Install_Bridge_Sound_Hooks() {
  BridgeSoundHooks hooks;
  hooks.Create = []() -> void* { return new BridgeSoundsClass; };
  hooks.Destroy = [](void* sounds) { delete static_cast<BridgeSoundsClass*>(sounds); };
  hooks.Start = [](void* sounds, int race, uint32_t now) {
    static_cast<BridgeSoundsClass*>(sounds)->Set_Channel(race, static_cast<int>(now));
  };
  hooks.Update = [](void* sounds, uint32_t now) { static_cast<BridgeSoundsClass*>(sounds)->Update(static_cast<int>(now)); };
  hooks.Stop = [](void* sounds) { static_cast<BridgeSoundsClass*>(sounds)->Fade_Out(); };
  hooks.Restart = [](void* sounds, uint32_t now) { static_cast<BridgeSoundsClass*>(sounds)->Reset(static_cast<int>(now)); };
  Set_Bridge_Sound_Hooks(hooks);
}

// ---- the PDA's pages and chair ----

// The PDA as its inventory pages reach it; one for each PDA, kept while the program runs (it holds
// nothing but the PDA's address, so a later PDA at the same address is served right).
class PDAPages final : public PDAPageHost {
 public:
  explicit PDAPages(PDAInterface* pda) : PDA(pda) {}
  void Open_PDA_Page(int page) override { PDA->Open_Page(page); }
  // The PDA closes the equipment and vault pages with the cargo page.
  void Close_PDA_Page(int page) override { PDA->Close_Page(page, true); }
  void Toggle_PDA_Page(int page) override { PDA->Toggle_Page(page); }
  bool Is_PDA_Page_Open(int page) override { return PDA->Is_Page_Open(page); }
  bool Is_Any_PDA_Page_Open() override { return PDA->Any_Page_Open(); }
  PDACargoInterface* Get_Cargo_Page() override { return dynamic_cast<PDACargoInterface*>(PDA->Peek_Cargo_Window()); }

 private:
  PDAInterface* PDA;
};

PDAPageHost* Page_Host_Of(PDAInterface* pda) {
  static std::map<PDAInterface*, std::unique_ptr<PDAPages>> hosts;
  if (pda == nullptr) return nullptr;
  std::unique_ptr<PDAPages>& host = hosts[pda];
  if (host == nullptr) host = std::make_unique<PDAPages>(pda);
  return host.get();
}

template <class Window>
InterfaceClass* Initialised(Window* window) {
  window->Init();
  return window;
}

// The cargo, equipment and vault pages are the inventory windows (the cargo page's trade mode and the
// item counts are theirs).
void Install_PDA_Page_Hooks() {
  PDAHooks hooks = Get_PDA_Hooks();
  hooks.Create_Cargo_Window = [](SpaceClientClass* client, PDAInterface* pda) -> InterfaceClass* {
    return client != nullptr ? Initialised(new PDACargoInterface(client, Page_Host_Of(pda))) : nullptr;
  };
  hooks.Create_Equipment_Window = [](SpaceClientClass* client, PDAInterface* pda) -> InterfaceClass* {
    return client != nullptr ? Initialised(new PDAEquipInterface(client, Page_Host_Of(pda))) : nullptr;
  };
  hooks.Create_Vault_Window = [](SpaceClientClass* client) -> InterfaceClass* {
    return client != nullptr ? Initialised(new VaultInterface(client)) : nullptr;
  };
  hooks.Set_Cargo_Mode = &Set_Cargo_Page_Trade_Mode;
  hooks.Count_Items = &Count_Page_Items;
  Set_PDA_Hooks(hooks);
  // A vendor's row counts what the player owns over the session PDA's equipment, cargo and vault.
  SlotRenderHooks renders = Get_Slot_Render_Hooks();
  renders.Count_Owned_Items = [](SpaceClientClass* client, int32_t template_id, int32_t* count, int32_t* slots) {
    PDAInterface* pda = client != nullptr ? As_PDA(client->Peek_PDA()) : nullptr;
    if (pda != nullptr) pda->Count_Items(template_id, count, slots);
  };
  Set_Slot_Render_Hooks(renders);
}

void Remove_PDA_Page_Hooks() {
  PDAHooks hooks = Get_PDA_Hooks();
  hooks.Create_Cargo_Window = nullptr;
  hooks.Create_Equipment_Window = nullptr;
  hooks.Create_Vault_Window = nullptr;
  hooks.Set_Cargo_Mode = nullptr;
  hooks.Count_Items = nullptr;
  Set_PDA_Hooks(hooks);
  SlotRenderHooks renders = Get_Slot_Render_Hooks();
  renders.Count_Owned_Items = nullptr;
  Set_Slot_Render_Hooks(renders);
}

// ---- the star map window's galaxy map picture ----

// The session's client galaxy map seen in the star map window, flying home when the player's
// "SectorNum" changes; none while the session has no galaxy map.
void Install_Galaxy_Map_PIP_Hooks() {
  StarmapScreenHooks hooks = Get_Starmap_Screen_Hooks();
  hooks.Create_Galaxy_Map_PIP = [](SpaceClientClass* client, HudClientInterface* hud) -> MapPIPClass* {
    ClientGalaxyMapClass* map = client != nullptr ? As_Client_Galaxy_Map(client->Peek_Galaxy_Map()) : nullptr;
    if (map == nullptr) return nullptr;
    auto* pip = new GalaxyMapPIPClass(hud, map);
    pip->Set_Sector_Source([client](int32_t& sector, int& state) {
      PlayerRecordClass* record = client->Peek_Player_Record();
      IntLeaf* leaf = record != nullptr ? record->SectorNum : nullptr;
      if (leaf == nullptr || leaf->Get_State() == 0) return false;
      sector = leaf->Get();
      state = leaf->Get_State();
      return true;
    });
    return pip;
  };
  hooks.Update_Galaxy_Map_PIP = [](MapPIPClass* pip) {
    if (auto* galaxy = dynamic_cast<GalaxyMapPIPClass*>(pip)) galaxy->Update();
  };
  hooks.Zoom_Galaxy_Map_PIP = [](MapPIPClass* pip, float amount) {
    if (auto* galaxy = dynamic_cast<GalaxyMapPIPClass*>(pip)) galaxy->Zoom(amount);
  };
  Set_Starmap_Screen_Hooks(hooks);
}

void Remove_Galaxy_Map_PIP_Hooks() { Set_Starmap_Screen_Hooks(StarmapScreenHooks{}); }

// The NPC talk window's trade screen is the vendor window, selling from the session PDA's cargo page;
// none while the session has no PDA.
void Install_Trade_Screen_Hooks() {
  TalkTradeHooks hooks = Get_Talk_Trade_Hooks();
  hooks.Create_Trade_Screen = [](HudSessionLink* link) -> InterfaceClass* {
    SpaceClientClass* client = Client_Of_Hud_Link(link);
    PDAPageHost* pda = client != nullptr ? Page_Host_Of(As_PDA(client->Peek_PDA())) : nullptr;
    return pda != nullptr ? Initialised(new VendorTradeInterface(client, pda)) : nullptr;
  };
  Set_Talk_Trade_Hooks(hooks);
}

void Remove_Trade_Screen_Hooks() { Set_Talk_Trade_Hooks(TalkTradeHooks{}); }

// The starbase's terminals: the refinery, analysis and manufacturing screens (beside the session PDA's
// cargo page) and the station browser, each built once with its gadgets.
template <class Screen>
InterfaceClass* Terminal_Screen(StarbaseViewClass* view) {
  auto* client = view != nullptr ? static_cast<SpaceClientClass*>(view->Get_Client()) : nullptr;
  PDAPageHost* pda = client != nullptr ? Page_Host_Of(As_PDA(client->Peek_PDA())) : nullptr;
  auto* screen = new Screen(view, client, pda);
  screen->Build_Gadgets();
  return screen;
}

void Install_Terminal_Hooks() {
  StarbaseFacilityHooks hooks = Get_Starbase_Facility_Hooks();
  hooks.Create_Refinery = [](StarbaseViewClass* view, const LayerClass&) { return Terminal_Screen<RefineryInterface>(view); };
  hooks.Create_Analysis = [](StarbaseViewClass* view, const LayerClass&) { return Terminal_Screen<AnalyzeInterface>(view); };
  hooks.Create_Manufacturing = [](StarbaseViewClass* view, const LayerClass&) {
    return Terminal_Screen<ManufactureInterface>(view);
  };
  hooks.Create_Station_Browser = [](StarbaseViewClass* view, void* client) -> InterfaceClass* {
    auto* browser = new StationBrowserInterface(view, static_cast<SpaceClientClass*>(client));
    browser->Build_Gadgets();
    return browser;
  };
  Set_Starbase_Facility_Hooks(hooks);
}

void Remove_Terminal_Hooks() {
  StarbaseFacilityHooks hooks = Get_Starbase_Facility_Hooks();
  hooks.Create_Refinery = nullptr;
  hooks.Create_Analysis = nullptr;
  hooks.Create_Manufacturing = nullptr;
  hooks.Create_Station_Browser = nullptr;
  Set_Starbase_Facility_Hooks(hooks);
}

void Remove_Slot_Window_Hooks() {
  SlotWindowHooks hooks = Get_Slot_Window_Hooks();
  hooks.Create_Item_Info_Window = nullptr;
  hooks.Peek_Shortcut_Bars = nullptr;
  hooks.Play_Sound = nullptr;
  hooks.Play_Held_Sound = nullptr;
  hooks.Stop_Held_Sound = nullptr;
  Set_Slot_Window_Hooks(hooks);
}

// The steps, in the order the libraries build on each other; each line below is a run of steps, named
// as in the list:
//  - device-level state: the engine core's entries (textures, box material, the 2D screen, dazzles, 3D
//    fonts, the window steps), the vertex material presets and the shader module (the shader state
//    applier, and the shader steps of material passes, spheres, rings and lines);
//  - the asset manager's model entries: hierarchy trees first (animations, shatter planes and hierarchy
//    models name trees), then animations and their animated sounds, meshes, the hierarchy models (with
//    HLODs, distance LODs, collections and aggregates) and particle emitters;
//  - the sound player registration, which only takes effect when the sound library's Init runs after it,
//    and the audio engine's view of render objects and frames;
//  - the renderers: the mesh renderer, the sorting renderer, decal meshes, the visibility rasterizer,
//    dynamic meshes and the client's drawing of rectangles and texts through them, the shader renderer
//    and the shader-mesh loader;
//  - particles: point batches and segmented lines; the level-of-detail optimizer (which segmented lines
//    register with);
//  - the shatter trees, which shatter planes read at the device's creation, and the shatter system;
//  - the kernel's view of the device and the asset manager;
//  - the connection factory's network transports and wrappers;
//  - the interface: what the character view asks of its task, and the dynamic windows' move handle (the
//    in-game windows' drag handle);
//  - the client's mesh tables, the interface meshes' render-state tracks, and the makers of the item
//    effect lists that item messages carry;
//  - the world scene: the tracks' projector scene (cull objects, shadow sources, projection targets),
//    the land's projectors over the terrain, and the effects as the game session and the ship helpers
//    reach them;
//  - the game session: the login task's start of the game, the game task's entries and the session's
//    render-state tables for the interface meshes (the ship models of scripted movies);
//  - the client objects' displays (engines, warp, damage, fill states, lights, the ship helpers) and
//    emotes;
//  - the radar data (the data bound to client objects, navigation points, standings and their colours)
//    and the radar system with its sounds;
//  - the cockpit: the main view's cockpit, its target display and target requests, and the cockpit's
//    sources (the target display's resource list and skill levels, from the inventory records and the
//    player's record); the camera shake's snap to whole pixels (the HUD's layout snap);
//  - the session's cameras and loading view (and the player's ship's engine override);
//  - the galaxy map: the session's client galaxy map and its messages, the loading screen's route line
//    (before the chat panel, whose window release wraps the galaxy map's);
//  - the HUD around the cockpit: message lines, talk windows, hot keys, frame statistics, the interface
//    test loader and the buff bar (before the chat windows, which pass other windows on to it), and the
//    bridge's sounds;
//  - the chat's view of client objects (names, owners, positions), and the option, help and petition
//    dialogs the chat panel opens;
//  - the slot windows (their information windows and sounds) and the shortcut bars' slot buttons;
//  - the starbase: its rooms, its ambient sound and the rooms' interaction popup (the chat area's
//    player-action popup);
//  - the star map and the PDA: the radar's star-map entries and the PDA's trigger and sound;
//  - the cockpit's windows from other areas: the session's shortcut bars, the hulk and harvest cargo
//    windows and the mouse steering (after the HUD and the slot windows, whose entries these build on);
//  - the inventory windows' view of the HUD (the cockpit's gadgets), the PDA's pages (the cargo,
//    equipment and vault pages) and its chair (the session's bridge), and the star map window's galaxy
//    map picture;
//  - the talk window's trade screen and the starbase terminals (manufacture, analysis, refinery, station
//    browser);
//  - the group, trade and job windows' link to the space client, and the character screens;
//  - the front-end screens: the game's own screens by the character view's mode (login, selections,
//    appearance and ship editors, end).
constexpr auto STEPS = std::to_array<ClientHookStep>({
    {"engine core entries", &QF3D::Install_Hooks, &QF3D::Remove_Hooks},
    {"vertex material presets", &VertexMaterialClass::Install_Hooks, &VertexMaterialClass::Remove_Hooks},
    {"shader module", &ShaderClass::Install_Hooks, &ShaderClass::Remove_Hooks},
    {"hierarchy trees", &HTreeClass::Install_Asset_Hooks, &HTreeClass::Remove_Asset_Hooks},
    {"animations", &HAnimClass::Install_Asset_Hooks, &HAnimClass::Remove_Asset_Hooks},
    {"animated sounds", &AnimatedSoundManagerClass::Install_Engine_Hooks,
     &AnimatedSoundManagerClass::Remove_Engine_Hooks},
    {"meshes", &MeshClass::Install_Asset_Hooks, &MeshClass::Remove_Asset_Hooks},
    {"hierarchy models", &HLODClass::Install_Asset_Hooks, &HLODClass::Remove_Asset_Hooks},
    {"particle emitters", &ParticleEmitterLoaderClass::Install, &ParticleEmitterLoaderClass::Remove},
    {"sound player registration",
     [] { Set_Sound_Player_Registration_Hook(&Register_Anim_Sound_Record<SoundPlayerRecord>); },
     [] {
       // The animated sounds lose the library's record with the hook.
       Set_Sound_Player_Registration_Hook(nullptr);
       Register_Anim_Sound_Record<SoundPlayerRecord>(nullptr);
     }},
    {"audio engine view", &Install_Client_Audio_Hooks, &Remove_Client_Audio_Hooks},
    {"mesh renderer", &DX8MeshRenderer::Install_Hooks, &DX8MeshRenderer::Remove_Hooks},
    {"sorting renderer", &SortingRenderer::Install_Hooks, &SortingRenderer::Remove_Hooks},
    {"decal meshes", &Install_Decal_Mesh_Factory, &Remove_Decal_Mesh_Factory},
    {"visibility rasterizer", &SoftwareRasterizerClass::Install_Hooks, &SoftwareRasterizerClass::Remove_Hooks},
    {"dynamic meshes", &DynamicMeshClass::Install_Hooks, &DynamicMeshClass::Remove_Hooks},
    {"dynamic mesh drawing", &Install_Dynamic_Mesh_Draw_Hooks, &Remove_Dynamic_Mesh_Draw_Hooks},
    {"shader renderer", &ShdRendererClass::Install_Hooks, &ShdRendererClass::Remove_Hooks},
    {"shader meshes", &Register_Shd_Mesh_Loader, &Unregister_Shd_Mesh_Loader},
    {"point batches", &PointBatchClass::Install_Hooks, &PointBatchClass::Remove_Hooks},
    {"segmented lines", &SegmentedLineRendererClass::Install_Hooks, &SegmentedLineRendererClass::Remove_Hooks},
    {"level of detail", &PredictiveLODOptimizerClass::Install_Hooks, &PredictiveLODOptimizerClass::Remove_Hooks},
    {"shatter trees", &Install_Shatter_Tree_Source, &Remove_Shatter_Tree_Source},
    {"shatter system", &ShatterSystem::Install_Hooks, &ShatterSystem::Remove_Hooks},
    {"kernel", &Install_Kernel_Hooks, [] { Set_Kernel_Engine_Hooks(KernelEngineHooks{}); }},
    {"network transports", &Install_Network_Transports,
     [] { Set_Connection_Factory_Hooks(ConnectionFactoryHooks{}); }},
    {"character view task", &LoginTaskClass::Install_View_Hooks,
     [] { Set_Character_View_Task_Hooks(CharacterViewTaskHooks{}); }},
    {"dynamic window move handle", [] { Set_DynaWin_Move_Window_Hook(&Create_Dynamic_Window_Move_Handle); },
     [] { Set_DynaWin_Move_Window_Hook(nullptr); }},
    {"client mesh tables", &Fill_Client_Mesh_Tables, &Clear_Client_Mesh_Tables},
    {"render-state tracks", &Install_Render_State_Track_Hooks, &Remove_Render_State_Track_Hooks},
    {"item effect lists", [] { Set_Item_Effect_List_Factory(&Create_Item_Effect_Description); },
     [] { Set_Item_Effect_List_Factory(nullptr); }},
    {"projector scene", &Install_Projector_Track_Hooks, &Remove_Projector_Track_Hooks},
    {"land", &Install_Land_Hooks, &Remove_Land_Hooks},
    {"effects", &Install_Effect_Hooks, &Remove_Effect_Hooks},
    {"game session", &Install_Game_Session, &Remove_Game_Session},
    {"client object displays", &Install_Object_Display_Hooks, &Remove_Object_Display_Hooks},
    {"emotes", &Install_Emote_Hooks, &Remove_Emote_Hooks},
    {"radar data", &Install_Data_Binder_Hooks, &Remove_Data_Binder_Hooks},
    {"radar system", &Install_Radar_System_Hooks, &Remove_Radar_System_Hooks},
    {"cockpit", &Install_Cockpit_Hooks, &Remove_Cockpit_Hooks},
    {"cockpit sources", &Install_Cockpit_Sources, &Remove_Cockpit_Sources},
    {"camera shake",
     [] {
       CameraEffectHooks hooks = Get_Camera_Effect_Hooks();
       hooks.Snap_To_Pixel = &Snap_To_Pixel;
       Set_Camera_Effect_Hooks(hooks);
     },
     [] {
       CameraEffectHooks hooks = Get_Camera_Effect_Hooks();
       hooks.Snap_To_Pixel = nullptr;
       Set_Camera_Effect_Hooks(hooks);
     }},
    {"cameras and loading view", &Install_Camera_View_Hooks, &Remove_Camera_View_Hooks},
    {"galaxy map", &Install_Galaxy_Map_Hooks, &Remove_Galaxy_Map_Hooks},
    {"HUD around the cockpit", &Install_Hud_Bar_Hooks, &Remove_Hud_Bar_Hooks},
    {"bridge sounds", &Install_Bridge_Sound_Hooks, [] { Set_Bridge_Sound_Hooks(BridgeSoundHooks{}); }},
    {"chat's view of client objects", &Install_Chat_World_Hooks, [] { Set_Chat_World_Hooks(ChatWorldHooks{}); }},
    {"option, help and petition dialogs", &Install_Option_Dialog_Hooks, &Remove_Option_Dialog_Hooks},
    {"slot windows", &Install_Slot_Window_Hooks, &Remove_Slot_Window_Hooks},
    {"shortcut bars' slot buttons", &Install_Slot_Shortcut_Bar_Hooks, &Remove_Slot_Shortcut_Bar_Hooks},
    {"starbase rooms", &Install_Starbase_Room_Hooks, &Remove_Starbase_Room_Hooks},
    {"starbase sounds", &Install_Starbase_Sound_Hooks, [] { Set_Starbase_Sound_Hooks(StarbaseSoundHooks{}); }},
    {"starbase interaction popup",
     [] {
       StarbaseRoomHooks hooks = Get_Starbase_Room_Hooks();
       hooks.Create_Interaction_Popup = [](void* client) -> InterfaceClass* {
         auto* popup = new PlayerActionPopupInterface(client);
         popup->Rebuild();
         return popup;
       };
       hooks.Take_Popup_Answer = [](InterfaceClass* popup) {
         return int32_t(static_cast<OptionPopupBase*>(popup)->Popup_Take_Choice());
       };
       hooks.Is_Chat_Entry_Active = [](void* client) {
         ChatPanelInterface* panel = As_Chat_Panel(static_cast<SpaceClientClass*>(client)->Peek_Chat_Panel());
         return panel != nullptr && panel->Peek_Entry() != nullptr && panel->Peek_Entry()->Is_Typing();
       };
       Set_Starbase_Room_Hooks(hooks);
     },
     [] {
       StarbaseRoomHooks hooks = Get_Starbase_Room_Hooks();
       hooks.Create_Interaction_Popup = nullptr;
       hooks.Take_Popup_Answer = nullptr;
       hooks.Is_Chat_Entry_Active = nullptr;
       Set_Starbase_Room_Hooks(hooks);
     }},
    {"star map and PDA", &Install_Star_Map_Hooks, &Remove_Star_Map_Hooks},
    {"cockpit's windows", &Install_Cockpit_Window_Hooks, &Remove_Cockpit_Window_Hooks},
    {"inventory windows' view of the HUD", &Install_Inventory_Hud_Hooks, &Remove_Inventory_Hud_Hooks},
    {"PDA pages and chair", &Install_PDA_Page_Hooks, &Remove_PDA_Page_Hooks},
    {"star map's galaxy map picture", &Install_Galaxy_Map_PIP_Hooks, &Remove_Galaxy_Map_PIP_Hooks},
    {"talk window's trade screen", &Install_Trade_Screen_Hooks, &Remove_Trade_Screen_Hooks},
    {"starbase terminals", &Install_Terminal_Hooks, &Remove_Terminal_Hooks},
    {"group, trade and job windows", &Install_Group_Windows, &Remove_Group_Windows},
    {"character screens", &Install_Character_Screen_Hooks, &Remove_Character_Screen_Hooks},
    {"front-end screens", [] { Set_Character_Screen_Factory(&Create_Game_Screen); },
     [] { Set_Character_Screen_Factory(nullptr); }},
});

}  // namespace

// The starbase view's ambient sound is the front end's starbase sound set.
void Install_Starbase_Sound_Hooks() {
  StarbaseSoundHooks hooks;
  hooks.Create = [](int32_t sound_argument) { return new StarbaseSoundClass(sound_argument); };
  hooks.Delete = [](StarbaseSoundClass* sound) { delete sound; };
  hooks.Load_Room = [](StarbaseSoundClass* sound, int32_t room, const char* section) { sound->Load_Room(room, section); };
  hooks.Add_Tracked_Sounds = [](StarbaseSoundClass* sound, int32_t room, RenderObjClass* object, const char* section) {
    sound->Add_Tracked_Sounds(room, object, section);
  };
  hooks.Set_Room = [](StarbaseSoundClass* sound, int32_t room, uint32_t now) { sound->Set_Room(room, int(now)); };
  hooks.Update = [](StarbaseSoundClass* sound, uint32_t now, UIMeshClass* mesh) { sound->Update(int(now), mesh); };
  Set_Starbase_Sound_Hooks(hooks);
}

void Install_Client_Audio_Hooks() {
  SoundRenderObjHooks objects;
  objects.Add_Ref = [](RenderObjClass* object) { object->Add_Ref(); };
  objects.Release_Ref = [](RenderObjClass* object) { object->Release_Ref(); };
  objects.Get_Bone_Index = [](RenderObjClass* object, const char* bone) { return object->Get_Bone_Index(bone); };
  objects.Get_Bone_Transform = [](RenderObjClass* object, int bone) { return object->Get_Bone_Transform(bone); };
  // Get_Transform refreshes the transform first.
  objects.Get_Refreshed_Transform = [](RenderObjClass* object) { return object->Get_Transform(); };
  objects.Class_ID = [](RenderObjClass* object) { return object->Class_ID(); };
  Set_Sound_Render_Obj_Hooks(&objects);
  Set_Audio_Frame_Step_Hook([] { return QF3D::Get_Frame_Time(); });
}

void Remove_Client_Audio_Hooks() {
  Set_Audio_Frame_Step_Hook(nullptr);
  Set_Sound_Render_Obj_Hooks(nullptr);
}

std::span<const ClientHookStep> Client_Hook_Steps() { return STEPS; }

const SessionAreas& Program_Session_Areas() {
  static const SessionAreas areas{&Game_View_Area(),  &Game_Hud_Area(),   &Game_Social_Area(),
                                  &Game_Movie_Area(), &Game_Sound_Area(), &Game_Tools_Area()};
  return areas;
}

void Install_Client_Engine_Hooks() {
  for (const ClientHookStep& step : Client_Hook_Steps()) step.Install();
}

void Remove_Client_Engine_Hooks() {
  const std::span<const ClientHookStep> steps = Client_Hook_Steps();
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) step->Remove();
}

std::span<const HookSlotTable> Client_Hook_Slot_Tables() {
  static const std::array tables = {
      Base_Library_Hook_Slots(), Device_Hook_Slots(),       Engine_Core_Hook_Slots(),   Engine_Mesh_Hook_Slots(),
      Engine_Models_Hook_Slots(), Engine_Audio_Hook_Slots(), Sound_Library_Hook_Slots(), Options_Hook_Slots(),
      Kernel_Hook_Slots(),        Connection_Hook_Slots(),   Item_Info_Hook_Slots(),      Render_State_Track_Hook_Slots(),
      Client_Library_Hook_Slots(), Client_Object_Hook_Slots(), Space_Scene_Hook_Slots(),
      Radar_Consumer_Hook_Slots(), Main_View_Window_Hook_Slots(),
      Camera_Effect_Hook_Slots(), Main_View_Target_Hook_Slots(), Camera_Manager_Hook_Slots(),
      Loading_View_Hook_Slots(), Chat_Panel_Hook_Slots(), Slot_Window_Hook_Slots(), Slot_Render_Hook_Slots(),
      Starbase_View_Hook_Slots(), Cinematic_Camera_Hook_Slots(),
      Chat_World_Hook_Slots(),
      Inv_Window_Hook_Slots(),
      PDA_Hook_Slots(),
      Starmap_Screen_Hook_Slots(),
      Cockpit_Window_Hook_Slots(),
      Talk_Trade_Hook_Slots(),
      Shortcut_Bar_Button_Hook_Slots(),
      Group_Link_Hook_Slots(),
      Bridge_Sound_Hook_Slots(),
  };
  return tables;
}

std::vector<const char*> Empty_Client_Hook_Slots(bool after_start_up) {
  return Empty_Required_Hook_Slots(Client_Hook_Slot_Tables(), after_start_up);
}

bool Check_Client_Hook_Slots(bool after_start_up) {
  return Report_Empty_Hook_Slots(Client_Hook_Slot_Tables(), after_start_up);
}
