/*
 * Connects the session to the concrete windows of the HUD. GameHudArea, reached through
 * Game_Hud_Area, creates small adapters that implement the session's interfaces and forward to the
 * real windows, and it passes session messages on to the cockpit, the radar, the data bound to
 * objects and the starbase room. The adapters defined here delete themselves in
 * Release_From_Session, so the session must drop its pointer with that call. The As_ functions
 * lead back from a session interface to the window behind it, and give null when the adapter is of
 * another kind.
 */
#include "app/Client/hud/session_hud_area.h"

#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/galaxy_map_pip.h"
#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/hud/ui_hot_keys.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/hud/ui_mu01a.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/hud/verbmanager.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pkstarbase.h"
#include "app/shared/avatar_desc.h"

namespace {

// ---- the session's windows ----

class LineDisplayWindow final : public SessionLineDisplay {
 public:
  LineDisplayWindow(SpaceClientClass* client, LineDisplayClass* line) : Line(line), Client(client) {}

  void Open_For_Session() override {
    // Without a view there is nothing to open on, and a line that is already active is not
    // activated again.
    if (Line->Get_View() != nullptr && !Line->Is_Active()) Line->Activate();
  }
  // The targeting keys follow the line: they are in force in the views the session shows.
  void Attach_To_View(UIViewClass* view) override {
    Line->Set_View(view, view != nullptr);
    // The hot keys window is looked up on each call, so the line display works before that window
    // exists and after it is gone; As_Hot_Keys passes a null through.
    if (HotKeysInterface* keys = As_Hot_Keys(Client->Peek_Hot_Keys_Window())) keys->Set_View(view, view != nullptr);
  }
  void Release_From_Session() override {
    // The line is counted by reference and may survive the release below, so it is first taken off
    // its view.
    Line->Set_View(nullptr, false);
    Line->Release_Ref();
    // This has to be the last statement, as no member may be touched after it.
    delete this;
  }
  void Queue_Message(const char* text, int32_t ms, const char* style) override { Line->Queue_Line(text, ms, style); }
  void Push_Message(const char* text, int32_t ms, const char* style) override { Line->Push_Line(text, ms, style); }
  void Set_Super_Line(const char* text) override { Line->Show_Ephemeral(text); }
  void Clear_Lines() override { Line->Clear_Lines(); }

  // Holds the reference that came with the line's creation, given up in Release_From_Session. It
  // is public so that As_Line_Display can hand the line out.
  LineDisplayClass* const Line;

 private:
  // Borrowed: the adapter uses the client but does not release it.
  SpaceClientClass* Client;
};

// The space talk window; while a starbase conversation is open, that window takes the trees.
class TalkWindow final : public SessionTalkWindow {
 public:
  TalkWindow(SpaceClientClass* client, TalkTreeInterface* talk) : Talk(talk), Client(client) {}

  // It opens with its trees.
  void Attach_To_View(UIViewClass* view) override { Talk->Set_View(view, false); }
  void Release_From_Session() override {
    // Only the space talk window is released here; a starbase conversation returned by Target does
    // not belong to this adapter.
    Talk->Set_View(nullptr, false);
    Talk->Release_Ref();
    delete this;
  }
  // The receiver is chosen per call, so a tree and a later action can reach different windows if a
  // conversation opens or closes between them.
  void Set_Talk_Tree(const TalkTreePacketClass& tree) override { Target()->Receive_Talk_Tree(&tree); }
  void Talk_Tree_Action(int32_t action) override { Target()->Do_Action(action); }

  TalkTreeInterface* const Talk;

 private:
  // Gives the open starbase conversation if there is one, otherwise the session's own talk window.
  TalkTreeInterface* Target() const {
    TalkTreeInterface* conversation = Session_Conversation(Client);
    return conversation != nullptr ? conversation : Talk;
  }

  SpaceClientClass* Client;
};

// The targeting hot keys: in force in the views the line display is on (it opens with its view).
class HotKeysWindow final : public SessionWindow {
 public:
  explicit HotKeysWindow(HotKeysInterface* keys) : Keys(keys) {}
  // The line display's adapter makes the same call when it changes views, so the keys end up on
  // whichever view was set last.
  void Attach_To_View(UIViewClass* view) override { Keys->Set_View(view, view != nullptr); }
  void Release_From_Session() override {
    // A null view with false puts the keys out of force before the reference goes, in case another
    // holder keeps the window alive.
    Keys->Set_View(nullptr, false);
    Keys->Release_Ref();
    delete this;
  }

  HotKeysInterface* const Keys;
};

// The bridge: shown in the main view's first person with the bridge switched on.
class BridgeWindow final : public SessionBridge {
 public:
  BridgeWindow(SpaceClientClass* client, BridgeInterface* bridge) : Bridge(bridge), Client(client) {}

  // Nothing to attach: the bridge is placed in a scene by Set_Description instead.
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {
    // The bridge is deleted outright, not released by reference, so a pointer obtained from
    // As_Bridge is dead from here on.
    delete Bridge;
    delete this;
  }
  bool Is_Shown() override { return Bridge->Is_Shown(); }
  void Update(CameraClass* camera) override { Bridge->Update_Camera(camera); }
  // The pilot follows the player's figure whenever it is built; the bridge itself shows only in the main
  // view's first-person camera with the bridge switched on.
  void Set_Description(const AvatarDescClass* description) override {
    // No figure means no bridge: it leaves its scene, and the pilot it had is left as it was.
    if (description == nullptr) {
      Bridge->Set_Scene(nullptr);
      return;
    }
    // The pilot is rebuilt when the race calls for another model or while the bridge is out of
    // sight. A bridge on show with the right model keeps its pilot, so a repeated call does not
    // rebuild it.
    if (Bridge->Get_Model_Name() != BridgeInterface::Model_Name(description->race) || !Bridge->Is_Shown())
      Bridge->Set_Pilot(*description);
    // The cast gives null when there is no main view or it is of another class, and the test of
    // main then keeps the bridge hidden.
    auto* main = dynamic_cast<MainView*>(Client->Peek_Main_View());
    const bool show = main != nullptr && Client->Peek_Current_View() == main && Client->Get_Camera_Mode() == 0 &&
                      Client->BridgeMode;
    // Set on each call with a description, so calling again after a change of view, camera mode or
    // BridgeMode is what shows or hides the bridge.
    Bridge->Set_Scene(show ? main->Get_Bridge_Scene() : nullptr);
  }
  // Its sounds restart at the time.
  void Timed_Action(uint32_t now) override { Bridge->Restart_Sounds(static_cast<int>(now)); }
  // On false the caller's matrix is left untouched, so it can keep the camera it already had.
  bool Get_Transform(Matrix3x4* transform) override {
    if (!Bridge->Is_Shown() || transform == nullptr) return false;
    *transform = Bridge->Get_Camera_Matrix();
    return true;
  }
  void Shake(const Vector3& offset) override { Bridge->Shake(offset); }

  BridgeInterface* const Bridge;

 private:
  SpaceClientClass* Client;
};

// The menu view: a view of its own, not on the session's views.
class MenuViewWindow final : public SessionWindow {
 public:
  explicit MenuViewWindow(MenuViewClass* view) : View(view) {}
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {
    // The view is shut down while it is still whole, then deleted; the adapter is its owner.
    View->Shutdown();
    delete View;
    delete this;
  }

  MenuViewClass* const View;
};

// The PDA: shown on the view the session attaches it to (the main view or the starbase view), its keys
// in force there; detached, it is out of sight. A view change closes its pages.
class PDAWindow final : public SessionWindow {
 public:
  explicit PDAWindow(PDAInterface* pda) : PDA(pda) {}
  // A null view both removes the PDA from sight and turns its keys off, since the second argument
  // follows the first.
  void Attach_To_View(UIViewClass* view) override { PDA->Set_View(view, view != nullptr); }
  void Close_Pages() override { PDA->Close_All_Pages(); }
  void Release_From_Session() override {
    // Detached first for the same reason as the other counted windows: the PDA may outlive this
    // reference.
    PDA->Set_View(nullptr, false);
    PDA->Release_Ref();
    delete this;
  }

  PDAInterface* const PDA;
};

// The cockpit's target chooser. The cockpit of the main view shares it and may outlive the session's
// hold on it: the session releases its windows before it deletes its views.
class TargetFinderObject final : public SessionWindow {
 public:
  explicit TargetFinderObject(std::shared_ptr<RequestTargetFinder> finder) : Finder(std::move(finder)) {}
  void Attach_To_View(UIViewClass*) override {}
  // Deleting the adapter drops only its own share of the finder; a cockpit that still holds one
  // keeps it alive.
  void Release_From_Session() override { delete this; }

  const std::shared_ptr<RequestTargetFinder> Finder;
};

// The client galaxy map. The session keeps its own synchronisation count (and reports data before it);
// the map's Version only has to change with each message.
class GalaxyMapWindow final : public SessionGalaxyMap {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override { delete this; }
  // The number of slots the map can hold now, not how many are filled; Holds tells whether a given
  // slot has data.
  int32_t Slot_Count() override { return Map.Get_Max_Data_Objects(); }
  void Grow(int32_t slots) override {
    Map.Resize_To(slots);
    // The first growth moves Version off 0; later growth leaves it alone.
    if (Map.Version == 0) Map.Version = 1;
  }
  bool Holds(int32_t slot) override { return Map.Peek_Data(slot) != nullptr; }
  void Remove_Object(int32_t object_id) override {
    Map.Remove_Object(object_id);
    // Counted even if the map had no object with that id, since the result of the removal is not
    // looked at.
    Count_Change();
  }
  void Set_Bits(const BitSet& bits) override {
    Map.Set_Known_Sectors(bits);
    Count_Change();
  }
  void Add(int32_t type, LinearBuffer& buffer) override {
    // Version is moved off 0 before the record is processed, so the map never reads a record while
    // still at 0.
    if (Map.Version == 0) Map.Version = 1;
    Map.Process_Record(type, buffer);
  }

  ClientGalaxyMapClass Map;

 private:
  // Moves Version on by one, and past 1 if it was still 0: from 0 it goes to 2, from 5 to 6.
  void Count_Change() {
    if (Map.Version == 0) Map.Version = 1;
    ++Map.Version;
  }
};

// The checked cast behind the As_ functions. A null window or an adapter of another class gives
// null, so callers need no test of their own before the call.
template <class Window, class Interface>
auto* Window_Of(Interface* window) {
  auto* made = dynamic_cast<Window*>(window);
  return made;
}

// Finds the cockpit afresh on each call and accepts a null client. The callers below drop their
// message when it gives null.
CockpitInterface* Cockpit_Of(SpaceClientClass* client) { return client != nullptr ? Find_Cockpit(client) : nullptr; }

// ---- the area ----

class GameHudArea final : public SessionHudArea {
 public:
  SessionLineDisplay* Create_Line_Display(SpaceClientClass* client) override {
    // Like most of the creators here, it answers a null client with null instead of an adapter
    // around nothing. The adapter takes over the new line's reference.
    return client != nullptr ? new LineDisplayWindow(client, Create_Session_Line_Display(client)) : nullptr;
  }
  SessionGalaxyMap* Create_Galaxy_Map(SpaceClientClass*) override { return new GalaxyMapWindow; }
  SessionWindow* Create_Cockpit_Object(SpaceClientClass* client) override {
    // The finder is made as a shared pointer from the start because the cockpit takes a share of
    // it through Session_Target_Finder.
    return client != nullptr ? new TargetFinderObject(std::make_shared<RequestTargetFinder>(client)) : nullptr;
  }
  SessionWindow* Create_Cockpit_Window(SpaceClientClass* client) override {
    if (client == nullptr) return nullptr;
    auto* pda = new PDAInterface(client);
    // Loaded before it is wrapped, so the session receives a PDA that is ready to be attached to a
    // view.
    pda->Load();
    return new PDAWindow(pda);
  }
  SessionBridge* Create_Bridge(SpaceClientClass* client) override {
    return client != nullptr ? new BridgeWindow(client, Create_Session_Bridge(client)) : nullptr;
  }
  SessionWindow* Create_Hot_Keys(SpaceClientClass* client) override {
    return client != nullptr ? new HotKeysWindow(Create_Session_Hot_Keys(client)) : nullptr;
  }
  SessionTalkWindow* Create_Talk_Window(SpaceClientClass* client) override {
    return client != nullptr ? new TalkWindow(client, Create_Session_Talk_Window(client)) : nullptr;
  }
  SessionWindow* Create_Menu_View(SpaceClientClass* client) override {
    return client != nullptr ? new MenuViewWindow(Create_Session_Menu_View(client)) : nullptr;
  }
  SessionVerbs* Create_Verb_Manager(SpaceClientClass* client) override { return new VerbManagerClass(client); }

  // The galaxy map picture of the PDA's star map page builds itself afresh from the session's map.
  void Refresh_Galaxy(SpaceClientClass* client) override {
    // Each step gives null if the one before it did, so a missing client, PDA, star map page or
    // galaxy picture ends in no update at all.
    PDAInterface* pda = client != nullptr ? As_PDA(client->Peek_PDA()) : nullptr;
    auto* map = pda != nullptr ? dynamic_cast<StarmapInterface*>(pda->Peek_Page(PDAInterface::PAGE_STARMAP)) : nullptr;
    auto* galaxy = map != nullptr ? dynamic_cast<GalaxyMapPIPClass*>(map->Peek_Galaxy_PIP()) : nullptr;
    // The renderer is tested separately, since the picture can exist without one.
    if (galaxy != nullptr && galaxy->Peek_Renderer() != nullptr) galaxy->Peek_Renderer()->Update(true);
  }

  void Load_Gutter_Colors(const char* file_name) override { Load_Relationship_Colors(file_name); }
  void Release_Gutter_Colors() override { Clear_Relationship_Colors(); }

  void Show_Shield_Damage(SpaceClientClass* client, float damage, int32_t type) override {
    if (CockpitInterface* cockpit = Cockpit_Of(client)) cockpit->Show_Shield_Damage(damage, type);
  }
  // Returns whether a cockpit was there to take the request; false means no loot window was asked
  // for.
  bool Allow_Loot(SpaceClientClass* client, ClientObjectClass* hulk) override {
    CockpitInterface* cockpit = Cockpit_Of(client);
    if (cockpit == nullptr) return false;
    cockpit->Open_Loot_Window(hulk);
    return true;
  }
  void Show_Incapacitance(SpaceClientClass* client, const IncapacitanceDetailsPacket& details) override {
    if (CockpitInterface* cockpit = Cockpit_Of(client)) cockpit->Show_Incapacitance_Details(details);
  }
  void Open_Harvest_Window(SpaceClientClass* client, bool open) override {
    if (CockpitInterface* cockpit = Cockpit_Of(client)) cockpit->Set_Harvesting(open);
  }
  bool Set_Warp_Index(SpaceClientClass* client, int32_t index) override {
    // The radar is looked up by client on each call and not stored, so false simply means this
    // client has none at present.
    RadarSystemClass* radar = RadarSystemClass::Find_For_Client(client);
    if (radar == nullptr) return false;
    radar->Set_Warp_Index(index);
    return true;
  }
  bool Toggle_Radar_Names(SpaceClientClass* client, bool* showing) override {
    RadarSystemClass* radar = RadarSystemClass::Find_For_Client(client);
    // False covers both a missing radar and a refused toggle, and the caller's flag is then left
    // unwritten. On success the flag, which may be null, receives the state after the toggle.
    if (radar == nullptr || !radar->Toggle_Show_Names_Under_Mouse()) return false;
    if (showing != nullptr) *showing = radar->Is_Showing_Names_Under_Mouse();
    return true;
  }

  bool Set_Navigation(ClientObjectClass* object, const NavigationPacketClass& navigation) override {
    // Passing true creates the data if the object has none yet, so the first packet for an object
    // is enough to set it up.
    NavigationDataClass* data = DataBinder::Get_Navigation_Data(object, true);
    if (data == nullptr) return false;
    data->Set_From_Packet(&navigation);
    return true;
  }
  void Remove_Navigation(ClientObjectClass* object) override { DataBinder::Delete_Navigation_Data(object); }
  bool Set_Click_Indicator(SpaceClientClass* client, ClientObjectClass* object, bool on) override {
    // Passing false here means the indicator is set only on objects that already have gutter data;
    // for others the answer is false and nothing is made.
    GutterDataClass* gdata = object != nullptr ? DataBinder::Get_Gutter_Data(object, false) : nullptr;
    if (gdata == nullptr) return false;
    // The main view may be passed as null when there is no client.
    return gdata->Set_Click_Indicator(on, client != nullptr ? client->Peek_Main_View() : nullptr);
  }
  void Apply_Relationship(SpaceClientClass* client, const PlayerObjectRelationshipPacket& message) override {
    Apply_Relationship_Packet(client, message);
  }
  // The leading :: in the body is essential. The method hides the free function of the same name,
  // so without it the call would find this method again and recurse without end.
  void Apply_Reaction_Updates(SpaceClientClass* client, const PlayerObjectReactionUpdatePacket& message) override {
    ::Apply_Reaction_Updates(client, message);
  }
  // Needs the same :: as Apply_Reaction_Updates above, for the same reason.
  void Apply_Attacker_Updates(SpaceClientClass* client, const PlayerObjectIsAttackingUpdatePacket& message) override {
    ::Apply_Attacker_Updates(client, message);
  }

  // Each for the room the starbase view shows.
  void Update_Starbase_Avatar(SpaceClientClass* client, const StarbaseAvatarUpdatePacketClass& update) override {
    // With no room on show the update is dropped, not kept for later; the other starbase messages
    // below behave the same way.
    if (StarbaseRoomInterface* room = Room_Of(client))
      room->Avatar_Changed(update.AvatarID, update.Orient,
                           Vector3(update.Position.X, update.Position.Y, update.Position.Z), update.ActionFlag);
  }
  void Move_Starbase_Avatar(SpaceClientClass* client, int32_t avatar_id, int32_t room_type) override {
    if (StarbaseRoomInterface* room = Room_Of(client)) room->Queue_Avatar_Removal(avatar_id, room_type);
  }
  void Set_Starbase_Interaction(SpaceClientClass* client, int32_t mode) override {
    if (StarbaseRoomInterface* room = Room_Of(client)) room->Set_Status(mode);
  }
  void Mark_Starbase_Speaker(SpaceClientClass* client, const char* name, const Vector3& color) override {
    if (StarbaseRoomInterface* room = Room_Of(client)) room->Show_Speech_Marker(name, color);
  }

 private:
  // The common way to the room for the four starbase methods: a null client gives null, otherwise
  // the room is asked of the starbase view at the moment of the call.
  static StarbaseRoomInterface* Room_Of(SpaceClientClass* client) {
    return client != nullptr ? Shown_Starbase_Room(client->Peek_Starbase_View()) : nullptr;
  }
};

}  // namespace

SessionHudArea& Game_Hud_Area() {
  // Built on the first call and kept until the program ends, so the reference stays valid. The
  // area has no fields and takes the client with each call, so it can serve one session after
  // another.
  static GameHudArea area;
  return area;
}

// The pointer is lent, with no reference added: it is good until the adapter is released, unless
// the caller takes a reference of its own.
LineDisplayClass* As_Line_Display(SessionLineDisplay* window) {
  auto* made = Window_Of<LineDisplayWindow>(window);
  return made != nullptr ? made->Line : nullptr;
}

TalkTreeInterface* As_Talk_Window(SessionTalkWindow* window) {
  auto* made = Window_Of<TalkWindow>(window);
  return made != nullptr ? made->Talk : nullptr;
}

// Also used by LineDisplayWindow, which may pass null before the hot keys exist.
HotKeysInterface* As_Hot_Keys(SessionWindow* window) {
  auto* made = Window_Of<HotKeysWindow>(window);
  return made != nullptr ? made->Keys : nullptr;
}

BridgeInterface* As_Bridge(SessionBridge* window) {
  auto* made = Window_Of<BridgeWindow>(window);
  return made != nullptr ? made->Bridge : nullptr;
}

// The view belongs to its adapter, so the caller must not delete it.
MenuViewClass* As_Menu_View(SessionWindow* window) {
  auto* made = Window_Of<MenuViewWindow>(window);
  return made != nullptr ? made->View : nullptr;
}

// Returns a share, not a bare pointer, so the caller may keep the finder after the session has
// released its adapter. The result is empty without a client or a cockpit object.
std::shared_ptr<RequestTargetFinder> Session_Target_Finder(SpaceClientClass* client) {
  auto* made = client != nullptr ? Window_Of<TargetFinderObject>(client->Peek_Cockpit_Object()) : nullptr;
  return made != nullptr ? made->Finder : nullptr;
}

PDAInterface* As_PDA(SessionWindow* window) {
  auto* made = Window_Of<PDAWindow>(window);
  return made != nullptr ? made->PDA : nullptr;
}

// The map is a member of its adapter, so this address dies with the adapter and must not be
// deleted.
ClientGalaxyMapClass* As_Client_Galaxy_Map(SessionGalaxyMap* window) {
  auto* made = Window_Of<GalaxyMapWindow>(window);
  return made != nullptr ? &made->Map : nullptr;
}
