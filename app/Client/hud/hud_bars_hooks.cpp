/*
 * Connects the HUD windows to a game session. Small link classes answer the windows' questions
 * (time, target, missions, buffs, sounds) by forwarding to a SpaceClientClass, and the
 * Create_Session functions build windows around them. Install_Hud_Bar_Hooks writes factories into
 * the main view's and the starbase's hook tables, so that those views make their windows through
 * this code; Remove_Hud_Bar_Hooks takes them out again. Two maps keyed by client are shared: Links
 * owns one general link per client until the hooks are removed, while Conversations merely points
 * at the open starbase talk windows.
 */
#include "app/Client/hud/hud_bars_hooks.h"

#include <array>
#include <map>
#include <set>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/frameint.h"
#include "app/Client/hud/hud_session_link.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/hud/ui_buff.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/hud/ui_hot_keys.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/hud/ui_mu01a.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/hud/viewbttn.h"
#include "app/Client/interface/drop_target.h"
#include "app/Client/interface/software_mouse.h"
#include "app/input/input.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/hud/ui_talkt_space.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/tooltip.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pktalktree.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/device/draw2d.h"

namespace {

// ---- the session as the windows see it ----

class SessionHudLink : public HudSessionLink {
 public:
  explicit SessionHudLink(SpaceClientClass* client) : Client(client), Hud(client) {}
  int32_t Get_Player_ID() override { return Client->Get_Player_ID(); }
  bool Send_Packet(PacketClass& packet) override { return Client->Send_Packet(&packet); }
  int64_t Get_Client_Time() override { return Client->Get_Current_Time(); }
  void Add_Chat_Message(int32_t type, const char* text) override { Client->Add_Chat_Message(type, text, false); }
  bool Is_Incapacitated() override { return Client->Is_Incapacitated(); }
  // The null check matters: with neither a main view nor a current view, the comparison alone
  // would find two nulls equal and answer true.
  bool Is_Main_View_Current() override {
    return Client->Peek_Main_View() != nullptr && Client->Peek_Current_View() == Client->Peek_Main_View();
  }
  bool In_Starbase_View() override { return Client->In_Starbase_View(); }
  SoftwareMouseClass* Get_Software_Mouse() override { return Client->Peek_Software_Mouse(); }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  // The leading :: is needed because this member hides the free function of the same name. The
  // result travels as a plain void*, and the two methods below cast it back to SoundEffectClass
  // unchecked, so they must be given no other kind of handle.
  void* Play_Dialog_Sound(const char* file) override { return ::Play_Dialog_Sound(file, 1); }
  bool Is_Sound_Playing(void* handle) override {
    return handle != nullptr && static_cast<SoundEffectClass*>(handle)->Is_Playing();
  }
  // Stopping also gives up a reference to the sound, so a handle may be passed here once and must
  // not be used afterwards. Null is accepted and ignored.
  void Stop_Sound(void* handle) override {
    if (handle == nullptr) return;
    auto* sound = static_cast<SoundEffectClass*>(handle);
    sound->Stop();
    sound->Release_Ref();
  }
  void Steer(float turn, float tilt) override { Client->Turn_And_Tilt(turn, tilt); }
  void Stop_Steering() override { Client->Stop_Turn_And_Tilt(); }
  void Move(int32_t direction, int32_t value) override { Client->Move(direction, value); }
  void Reset_Chase_Camera() override { Client->Reset_Chase_Camera(); }
  TargetFindClass* Get_Target_Finder() override { return Session_Target_Finder(Client).get(); }
  ClientObjectClass* Get_Target() override { return Client->Get_Target(); }
  // The HUD client is a member of this link, so the pointer lives exactly as long as the link
  // does.
  HudClientInterface* Get_Hud_Client() override { return &Hud; }

 private:
  SpaceClientClass* Client;
  SessionHudClient Hud;
};

std::map<SpaceClientClass*, std::unique_ptr<SessionHudLink>>& Links() {
  static std::map<SpaceClientClass*, std::unique_ptr<SessionHudLink>> links;
  return links;
}

// Finds the client's link or makes it on the first request. The map holds it by unique_ptr, so its
// address stays the same while other clients are added. The client must not be null, because the
// link's methods use it unchecked; Session_Hud_Link is the entry that tests for that.
HudSessionLink* Link_Of(SpaceClientClass* client) {
  auto& links = Links();
  auto found = links.find(client);
  if (found != links.end()) return found->second.get();
  return (links[client] = std::make_unique<SessionHudLink>(client)).get();
}

class SessionLineLink : public LineDisplayLink {
 public:
  explicit SessionLineLink(SpaceClientClass* client) : Client(client) {}
  bool Is_Line_View(ViewClass* view) override {
    // Without this test a null view would match a main or starbase view that does not exist at the
    // moment.
    if (view == nullptr) return false;
    ViewClass* main = Client->Peek_Main_View();
    ViewClass* starbase = Client->Peek_Starbase_View();
    return view == main || view == starbase;
  }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  // Returns false when there is no mission record. Otherwise it returns true, but appends missions
  // only when the record has changed, so the caller must look at changed before it reads the list.
  // The list is not cleared here.
  bool Read_Missions(bool& changed, std::vector<LineDisplayMission>& missions) override {
    PlayerRecordClass* record = Client->Peek_Player_Record();
    if (record == nullptr || record->Missions == nullptr) return false;
    changed = record->Missions->Is_Changed();
    if (!changed) return true;
    // All 12 slots are appended, the empty ones as default entries, so that in a list that started
    // empty the index is the slot number.
    for (int i = 0; i < 12; ++i) {
      LineDisplayMission m;
      const MissionRecord* r = record->Missions->Get_Element(i);
      if (r != nullptr) {
        m.Present = true;
        m.Name = r->Name != nullptr && r->Name->Get() != nullptr ? r->Name->Get() : "";
        m.Stage = r->Stage != nullptr ? r->Stage->Get() : 0;
        m.StageCount = r->StageCount != nullptr ? r->StageCount->Get() : 0;
        m.StageChanged = r->Stage != nullptr && r->Stage->Is_Changed();
        m.Completed = r->IsComplete != nullptr && r->IsComplete->Get();
        m.CompletedChanged = r->IsComplete != nullptr && r->IsComplete->Is_Changed();
        m.Failed = r->IsFailed != nullptr && r->IsFailed->Get();
        m.FailedChanged = r->IsFailed != nullptr && r->IsFailed->Is_Changed();
        m.Expired = r->IsExpired != nullptr && r->IsExpired->Get();
        m.ExpiredChanged = r->IsExpired != nullptr && r->IsExpired->Is_Changed();
        // This one takes the flag's value, whereas the Changed fields above take Is_Changed of the
        // matching record field.
        m.Updated = r->HasGivenNewMissionMessage != nullptr && r->HasGivenNewMissionMessage->Get();
        if (r->Stages != nullptr) {
          const MissionStageRecord* stage = r->Stages->Get_Element(m.Stage);
          // A stage without an element of its own falls back to the one before: Stage 3 reads
          // element 3, then element 2 if that is null. A stage that exists but has no text does
          // not fall back, and the description keeps its default.
          if (stage == nullptr) stage = r->Stages->Get_Element(m.Stage - 1);
          if (stage != nullptr && stage->Text != nullptr && stage->Text->Get() != nullptr) m.StageDescription = stage->Text->Get();
        }
      }
      missions.push_back(m);
    }
    return true;
  }

 private:
  SpaceClientClass* Client;
};

class SessionFrameLink : public FrameStatsLink {
 public:
  explicit SessionFrameLink(SpaceClientClass* client) : Client(client) {}
  // The client may be null here, since the hook makes this link even for a null view. The mode is
  // then 0 and Draw_Text drops its text.
  int32_t Get_Debug_Display_Mode() override { return Client != nullptr ? Client->Get_Debug_Display_Mode() : 0; }
  void Draw_Text(const char* text, uint32_t color) override {
    if (Client != nullptr && Client->Peek_Text_Renderer() != nullptr) Client->Peek_Text_Renderer()->Draw_Text(text, color);
  }

 private:
  SpaceClientClass* Client;
};

class SessionBuffLink : public BuffBarLink {
 public:
  SessionBuffLink(SpaceClientClass* client, ViewClass* view) : Client(client), View(view) {}
  // Walks from the player's ID to the ship, to its aux data, to the "BuffArray" record in it. If a
  // step is missing it returns false and leaves both outputs untouched. Unlike Read_Missions it
  // fills the list even when nothing has changed, so changed tells the caller whether the elements
  // are news.
  bool Read_Buffs(bool& changed, std::vector<BuffElement>& elements) override {
    ClientObjectClass* ship = Client != nullptr ? Client->Find_Object(Client->Get_Player_ID()) : nullptr;
    AuxRecordNode* aux = ship != nullptr ? ship->Peek_Aux_Data() : nullptr;
    auto* buffs = aux != nullptr ? Find_Delta<ShipBuffArrayClass>(aux, "BuffArray") : nullptr;
    if (buffs == nullptr) return false;
    changed = buffs->Is_Changed();
    for (int i = 0; i < buffs->Get_Count(); ++i) {
      const BuffRecord* record = buffs->Get_Element(i);
      BuffElement element;
      // A null record still yields an element, a default one, which keeps the positions in step
      // with the array's slots.
      if (record != nullptr) {
        element.Changed = record->Is_Changed();
        element.Name = record->BuffType != nullptr && record->BuffType->Get() != nullptr ? record->BuffType->Get() : "";
        element.RemovalTime = record->BuffRemovalTime != nullptr ? record->BuffRemovalTime->Get_Time() : 0;
      }
      elements.push_back(element);
    }
    return true;
  }
  uint32_t Get_Client_Time() override { return Client != nullptr ? Client->Get_Current_Time() : 0; }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  RenderObjClass* Create_Icon(const char* model) override {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    return assets != nullptr && model != nullptr ? assets->Create_Render_Obj(model) : nullptr;
  }
  bool Is_Tool_Tip_Shown() override {
    // The tool tip belongs to UIViewClass, so the view is cast at run time; a null view or one of
    // another type simply counts as showing none.
    auto* ui = dynamic_cast<UIViewClass*>(View);
    return ui != nullptr && ui->Get_Tool_Tip() != nullptr && ui->Get_Tool_Tip()->Is_Shown();
  }
  void Show_Tool_Tip_Now() override {
    auto* ui = dynamic_cast<UIViewClass*>(View);
    if (ui != nullptr && ui->Get_Tool_Tip() != nullptr) ui->Get_Tool_Tip()->Show_Immediately();
  }

 private:
  SpaceClientClass* Client;
  ViewClass* View;
};

BridgeSoundHooks& Bridge_Sound_Table() {
  static BridgeSoundHooks hooks;
  return hooks;
}

// Lists the hooks one by one. A member added to BridgeSoundHooks needs an entry here as well, or
// the static_assert below stops the build.
constexpr std::array BRIDGE_SOUND_SLOTS = {
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Create, Client),
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Destroy, Client),
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Start, Client),
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Update, Client),
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Stop, Client),
    TESS_HOOK_MEMBER(BridgeSoundHooks, Get_Bridge_Sound_Hooks(), Restart, Client),
};
static_assert(Every_Member_Listed<BridgeSoundHooks>(BRIDGE_SOUND_SLOTS));

// The bridge of the session: the player's own figure in the pilot's chair, the ship's turning rates and
// the bridge's ambient sounds (made when the bridge is first shown).
class SessionBridgeLink : public BridgeLink {
 public:
  explicit SessionBridgeLink(SpaceClientClass* client) : Client(client) {}
  // The pilot leaves its holder first, so that render object must still exist. The sounds go
  // through the Destroy hook installed at this moment, not the one in force when they were made,
  // so the hooks must not be swapped for an unrelated set while a bridge has sounds.
  ~SessionBridgeLink() override {
    Drop_Pilot();
    const BridgeSoundHooks& hooks = Get_Bridge_Sound_Hooks();
    if (Sounds != nullptr && hooks.Destroy != nullptr) hooks.Destroy(Sounds);
  }
  bool Build_Pilot(int, int, const AvatarDescClass* pilot) override {
    // The old pilot goes before the arguments are checked, so a false result leaves the bridge
    // with no pilot at all. A new figure is not attached to anything until Attach_Pilot is called.
    Drop_Pilot();
    if (pilot == nullptr || Client == nullptr) return false;
    EnvironmentMapManagerClass* env_maps = Client->Peek_Env_Map_Manager();
    Pilot = new AvatarClass(*pilot, true, false, env_maps);
    Pilot->Update_Clothing_Materials(env_maps);
    Pilot->Enable_Update(AvatarClass::UPDATE_ON);
    Pilot->Update_Animation();
    return true;
  }
  void Drop_Pilot() override {
    if (Pilot == nullptr) return;
    // Detaching has to come before Pilot is cleared, because Detach_Pilot needs the pointer to
    // take the figure out of its holder.
    Detach_Pilot();
    Pilot->Release_Ref();
    Pilot = nullptr;
  }
  void Attach_Pilot(UIMeshClass& mesh, const char* bone) override {
    if (Pilot == nullptr) return;
    // The figure sits in one holder at a time, so it leaves the previous one first. Holder is set
    // only if the attachment succeeds, and no reference is taken on it here: call Detach_Pilot
    // before the mesh's render object goes.
    Detach_Pilot();
    if (mesh.Attach_To_Bone(Pilot, bone)) Holder = mesh.Peek_Render_Obj();
  }
  void Detach_Pilot() override {
    // Holder is cleared even when there was nothing to remove, so a second call does nothing.
    if (Pilot != nullptr && Holder != nullptr) Holder->Remove_Sub_Object(Pilot);
    Holder = nullptr;
  }
  void Play_Gesture(const char* name, float value, int mode) override {
    if (Pilot != nullptr) Pilot->Play_Gesture(name, value, mode);
  }
  void Set_Gesture_Value(float value, int mode) override {
    if (Pilot != nullptr) Pilot->Set_Gesture_Value(value, mode);
  }
  bool Has_Gesture() override { return Pilot != nullptr && Pilot->Has_Gesture(); }
  void Update_Pilot_Animation() override {
    if (Pilot != nullptr) Pilot->Update_Animation();
  }
  bool Has_Player_Ship() override { return Ship() != nullptr; }
  // The ship's rotation rates (about its second and third axes) at the client's time.
  void Get_Turn_Rates(float& second, float& third) override {
    // Both rates are zeroed before the lookup, so without a ship the caller gets 0 and not stale
    // values.
    second = third = 0.0f;
    ClientObjectClass* ship = Ship();
    if (ship == nullptr) return;
    const Vector3 rates = ship->Get_Positional_State().Get_Rotation_Rate(Now());
    second = rates.y;
    third = rates.z;
  }
  void Start_Sounds(int race) override {
    const BridgeSoundHooks& hooks = Get_Bridge_Sound_Hooks();
    // The sounds are created once and reused by later starts. If there is no Create hook, or it
    // returns null, the next start tries again, and until then the other sound methods do nothing.
    if (Sounds == nullptr && hooks.Create != nullptr) Sounds = hooks.Create();
    if (Sounds != nullptr && hooks.Start != nullptr) hooks.Start(Sounds, race, Now());
  }
  void Stop_Sounds() override {
    const BridgeSoundHooks& hooks = Get_Bridge_Sound_Hooks();
    // Sounds is kept after stopping, so a later Start_Sounds uses the same object; the destructor
    // is what hands it to Destroy.
    if (Sounds != nullptr && hooks.Stop != nullptr) hooks.Stop(Sounds);
  }
  void Update_Sounds() override {
    if (Client == nullptr) {
      Fail_If_Reported("Client == NULL", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    const BridgeSoundHooks& hooks = Get_Bridge_Sound_Hooks();
    if (Sounds != nullptr && hooks.Update != nullptr) hooks.Update(Sounds, Now());
  }
  void Restart_Sounds(int value) override {
    const BridgeSoundHooks& hooks = Get_Bridge_Sound_Hooks();
    if (Sounds != nullptr && hooks.Restart != nullptr) hooks.Restart(Sounds, static_cast<uint32_t>(value));
  }
  int Random_Range(int low, int high) override { return Random.Get_Range(low, high); }

  AvatarClass* Peek_Pilot() const { return Pilot; }
  void* Peek_Sounds() const { return Sounds; }

 private:
  // The ship is looked up anew at each call and not stored, so no pointer is left over when the
  // object disappears or the player's ID changes.
  ClientObjectClass* Ship() const { return Client != nullptr ? Client->Find_Object(Client->Get_Player_ID()) : nullptr; }
  uint32_t Now() const { return Client != nullptr ? static_cast<uint32_t>(Client->Get_Current_Time()) : 0; }

  SpaceClientClass* Client;
  RandomClass Random{0x42524447u};
  AvatarClass* Pilot = nullptr;
  RenderObjClass* Holder = nullptr;
  void* Sounds = nullptr;
};

class SessionBarLink : public ShortcutBarLink {
 public:
  SessionBarLink(SpaceClientClass* client, ViewClass* view) : Client(client), View(view) {}
  // Goes through Link_Of at each call and keeps no link pointer, which Links().clear() would leave
  // dangling.
  bool Is_Incapacitated() override { return Link_Of(Client)->Is_Incapacitated(); }
  void Add_Chat_Message(int32_t type, const char* text) override { Client->Add_Chat_Message(type, text, false); }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  void Dispatch_Event(GadgetClass* shortcut, InputEvent& event, float x, float y, uint32_t flags) override {
    if (shortcut != nullptr) shortcut->Fire_Event(event, x, y, flags);
  }
  bool Is_Alt_Down() override { return Input_Is_Key_Down(18); }
  // Gives -1 when there is no mouse or no drag picture, otherwise the picture's own state.
  int Get_Drag_State() override {
    SoftwareMouseClass* mouse = Client->Peek_Software_Mouse();
    DragMouseClass* drag = mouse != nullptr ? mouse->Peek_Drag_Picture() : nullptr;
    return drag != nullptr ? drag->Get_State() : -1;
  }
  SoftwareMouseClass* Get_Software_Mouse() override { return Client->Peek_Software_Mouse(); }
  GadgetClass* Get_Gadget_Under_Mouse() override {
    GadgetListManager* manager = View != nullptr ? View->Get_Gadget_Manager() : nullptr;
    return Get_Drop_Target_Under_Mouse(manager);
  }

 private:
  SpaceClientClass* Client;
  ViewClass* View;
};

// ---- the session's windows ----

// The starbase conversation window of each session, which takes the talk trees while it is open.
std::map<SpaceClientClass*, TalkTreeInterface*>& Conversations() {
  static std::map<SpaceClientClass*, TalkTreeInterface*> conversations;
  return conversations;
}

// The starbase's talk window. It enters itself in Conversations when constructed and leaves when
// destroyed, so Session_Conversation finds it from its creation on, even before Activate. A newer
// window for the same client takes over the entry.
class StarbaseTalkInterface : public TalkTreeInterface {
 public:
  StarbaseTalkInterface(HudSessionLink* link, SpaceClientClass* client) : TalkTreeInterface(link, 1), Client(client) {
    Conversations()[client] = this;
  }
  void Activate() override {
    TalkTreeInterface::Activate();
    Opened = true;
  }
  // Opened keeps a window that has not been activated yet from asking to close: it too is inactive
  // and may have no active UI. After the first Activate, the window wants to close once both are
  // gone.
  bool Wants_Close() const { return Opened && !Is_Active() && Peek_Active_UI() == nullptr; }

 protected:
  ~StarbaseTalkInterface() override {
    auto found = Conversations().find(Client);
    // The entry is erased only if it still names this window. If window B is made for the client
    // before window A is destroyed, the entry already points to B and must survive A's end.
    if (found != Conversations().end() && found->second == this) Conversations().erase(found);
  }

 private:
  SpaceClientClass* Client;
  bool Opened = false;
};

}  // namespace

LineDisplayClass* Create_Session_Line_Display(SpaceClientClass* client) {
  // The display gets a SessionLineLink of its own, unlike the talk window below, which uses the
  // client's shared link.
  auto* line = new LineDisplayClass(new SessionLineLink(client), client);
  line->Load_Layout();
  return line;
}

TalkTreeInterface* Create_Session_Talk_Window(SpaceClientClass* client) {
  auto* talk = new SpaceTalkInterface(Link_Of(client));
  talk->Load_Layout();
  return talk;
}

HotKeysInterface* Create_Session_Hot_Keys(SpaceClientClass* client) { return new HotKeysInterface(Link_Of(client)); }

BridgeInterface* Create_Session_Bridge(SpaceClientClass* client) {
  return new BridgeInterface(new SessionBridgeLink(client));
}

// The menu view: initialised, then asked to make its window (laid out and added to it).
MenuViewClass* Create_Session_Menu_View(SpaceClientClass* client) {
  auto* view = new MenuViewClass(client);
  view->Init();
  view->Create_Interfaces();
  return view;
}

// Null means that the client has no starbase talk window just now. The space talk window is not
// entered in the map and so is not found here.
TalkTreeInterface* Session_Conversation(SpaceClientClass* client) {
  auto found = Conversations().find(client);
  return found != Conversations().end() ? found->second : nullptr;
}

ShortcutBarInterface* Create_Session_Shortcut_Bars(SpaceClientClass* client, ViewClass* view, const LayerClass& layer) {
  // SessionBarLink uses its client unchecked, so a null client must be turned away before one is
  // made.
  if (client == nullptr) return nullptr;
  auto* bars = new ShortcutBarInterface(view, layer, new SessionBarLink(client, view));
  bars->Load_Layout();
  return bars;
}

CockpitMouseSteeringClass* Create_Session_Mouse_Steering(SpaceClientClass* client, MouseSteeringContext* context,
                                                         bool throttle_right_mouse) {
  if (client == nullptr) return nullptr;
  return new CockpitMouseSteeringClass(Link_Of(client), context, throttle_right_mouse);
}

// Returns a copy of the old table, not a reference, which would already show the new hooks. The
// caller can pass that copy back later to restore them.
BridgeSoundHooks Set_Bridge_Sound_Hooks(const BridgeSoundHooks& hooks) {
  const BridgeSoundHooks previous = Bridge_Sound_Table();
  Bridge_Sound_Table() = hooks;
  return previous;
}
const BridgeSoundHooks& Get_Bridge_Sound_Hooks() { return Bridge_Sound_Table(); }
HookSlotTable Bridge_Sound_Hook_Slots() { return BRIDGE_SOUND_SLOTS; }

HudSessionLink* Session_Hud_Link(SpaceClientClass* client) { return client != nullptr ? Link_Of(client) : nullptr; }

// The reverse of Link_Of, done by searching all links. Null comes back for a link that Links does
// not own, such as one made elsewhere or already cleared; a null link matches nothing either.
SpaceClientClass* Client_Of_Hud_Link(HudSessionLink* link) {
  for (const auto& [client, made] : Links())
    if (made.get() == link) return client;
  return nullptr;
}

void Install_Hud_Bar_Hooks() {
  // Starts from the table as it stands and replaces single entries, so hooks that others have set
  // in it survive. The lambdas capture nothing and take the client from the view they are called
  // with, so one installation serves every session.
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Frame_Stats = [](MainView* view, SceneClass*, CameraClass*) -> InterfaceClass* {
    // With a null view the link gets a null client, which SessionFrameLink checks for;
    // SessionBuffLink below does the same.
    return new FrameInterface(view, new SessionFrameLink(view != nullptr ? view->Peek_Client() : nullptr));
  };
  windows.Create_UI_Test = [](MainView* view, const LayerClass& layer) -> InterfaceClass* {
    return new UITestInterface(view, layer);
  };
  windows.Create_Buff_Display = [](MainView* view, const LayerClass& layer) -> InterfaceClass* {
    return new BuffInterface(view, layer, new SessionBuffLink(view != nullptr ? view->Peek_Client() : nullptr, view));
  };
  windows.Bridge_Layout = [](SpaceClientClass* client) {
    if (client != nullptr) client->Update_Bridge();
  };
  Set_Main_View_Window_Hooks(windows);

  StarbaseFacilityHooks facilities = Get_Starbase_Facility_Hooks();
  facilities.Create_Conversation = [](StarbaseViewClass* view, void*) -> InterfaceClass* {
    SpaceClientClass* client = view != nullptr ? view->Peek_Space_Client() : nullptr;
    // Unlike the frame and buff windows, the conversation cannot do without a client: its shared
    // link would use it unchecked.
    if (client == nullptr) return nullptr;
    auto* talk = new StarbaseTalkInterface(Link_Of(client), client);
    talk->Load_Layout();
    return talk;
  };
  facilities.Conversation_Answer = [](InterfaceClass* window, std::string* answer) {
    // The hook receives a general window pointer. Null or a window of another type fails the cast
    // and yields false, and the answer is left alone.
    auto* talk = dynamic_cast<StarbaseTalkInterface*>(window);
    return talk != nullptr && talk->Take_Reply_Text(answer);
  };
  facilities.Conversation_Wants_Close = [](InterfaceClass* window) {
    auto* talk = dynamic_cast<StarbaseTalkInterface*>(window);
    return talk != nullptr && talk->Wants_Close();
  };
  Set_Starbase_Facility_Hooks(facilities);
}

void Remove_Hud_Bar_Hooks() {
  // Reads the tables afresh and clears just the entries that Install_Hud_Bar_Hooks sets, so later
  // changes to other hooks are kept.
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Frame_Stats = nullptr;
  windows.Create_UI_Test = nullptr;
  windows.Create_Buff_Display = nullptr;
  windows.Bridge_Layout = nullptr;
  Set_Main_View_Window_Hooks(windows);
  StarbaseFacilityHooks facilities = Get_Starbase_Facility_Hooks();
  facilities.Create_Conversation = nullptr;
  facilities.Conversation_Answer = nullptr;
  facilities.Conversation_Wants_Close = nullptr;
  Set_Starbase_Facility_Hooks(facilities);
  // This destroys the shared links, and with them the HUD clients inside. Pointers from
  // Session_Hud_Link are dead from here on, so windows that still use one must be gone before; a
  // later Link_Of makes a new link. Conversations needs no clearing, since its windows remove
  // themselves.
  Links().clear();
}
