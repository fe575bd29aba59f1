/*
 * Lets the group, trade and job windows read and drive the space client without knowing its type.
 * Installing registers a factory that takes the client as an untyped pointer and builds a link
 * around it. The link caches no game state: a query looks up the player record or an object's
 * replicated data when it is called and copies the result out. Missing data turns into a neutral
 * value such as zero, false or an empty string, so windows can ask before the data has arrived.
 * Removal undoes the two registrations in reverse order.
 */
#include "app/Client/group_windows_link.h"

#include <memory>

#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Audio/sound_library.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/group_link.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/social_dialog.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "engine/core/qf3d.h"

namespace {

// The fallback's type comes from the leaf's Get(), so the argument converts to the stored type
// instead of taking part in deduction. A null leaf and one not yet valid are treated alike, which
// spares callers both tests.
template <class Leaf>
auto Leaf_Value(const Leaf* leaf, decltype(leaf->Get()) fallback) {
  return leaf != nullptr && leaf->Is_Valid() ? leaf->Get() : fallback;
}

class SpaceClientGroupLink : public GroupSessionLink {
 public:
  // The client is borrowed, so it must outlive the link.
  explicit SpaceClientGroupLink(SpaceClientClass* client) : Client(client), Hud(client) {}

  bool Send_Packet(PacketClass* packet) override { return Client->Send_Packet(packet); }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  int32_t Get_Player_ID() override { return Client->Get_Player_ID(); }
  int32_t Get_Request_Player_ID() override { return Client->Get_Request_Player_ID(); }

  // False means there is no player record at all. A record without group data, or with state 0,
  // still gives true with a default GroupState, so callers must look at State to tell whether a
  // group exists. The reset at the top keeps members of an earlier group from surviving in a
  // reused structure.
  bool Get_Group(GroupState& out) override {
    out = GroupState{};
    PlayerRecordClass* record = Client->Peek_Player_Record();
    if (record == nullptr) return false;
    auto* group = Find_Delta<GroupInfoRecord>(record, "GroupInfo");
    if (group == nullptr) return true;
    out.State = group->Get_State();
    if (out.State == 0) return true;
    out.IsGroupLeader = Leaf_Value(group->IsGroupLeader, false);
    out.LookingForGroup = Leaf_Value(group->LookingForGroup, false);
    out.AllowGroupInvite = Leaf_Value(group->AllowGroupInvite, false);
    out.ForceAutoSplit = Leaf_Value(group->ForceAutoSplit, false);
    out.FormationName = Text(group->FormationName);
    out.Formation = Leaf_Value(group->Formation, FORMATION_NOT_FORMING) != FORMATION_NOT_FORMING;
    out.Position = Leaf_Value(group->Position, -1);
    if (group->Members == nullptr) return true;
    // Bounded by both the fixed array and the replicated count. An empty element is skipped
    // without closing the gap, so Members[i] keeps matching element i of the record.
    for (int i = 0; i < GroupState::MEMBER_COUNT && i < group->Members->Get_Count(); ++i) {
      const GroupMemberRecord* member = group->Members->Get_Element(i);
      if (member == nullptr) continue;
      out.Members[i].Name = Text(member->Name);
      out.Members[i].GameID = Leaf_Value(member->GameID, 0);
      out.Members[i].Formation = Leaf_Value(member->Formation, FORMATION_NOT_FORMING) != FORMATION_NOT_FORMING;
      out.Members[i].Position = Leaf_Value(member->Position, -1);
    }
    return true;
  }
  bool Is_Grouped() override { return Client->Is_Grouped(); }
  bool Is_Group_Leader() override { return Client->Group_Info_Is_Set(); }
  void Set_Form_Up(bool on) override { Client->Set_CTA_Flag(on); }
  bool Object_Exists(int32_t id) override { return id != 0 && Client->Find_Object(id) != nullptr; }
  std::string Get_Object_Name(int32_t id) override {
    ClientObjectClass* object = id != 0 ? Client->Find_Object(id) : nullptr;
    if (object == nullptr) return {};
    StringClass name;
    object->Get_Name(name);
    if (name.Peek_Buffer() != nullptr && name.Peek_Buffer()[0] != '\0') return name.Peek_Buffer();
    // An object without a name of its own is named by its replicated owner, or else its "Name".
    AuxRecordNode* aux = object->Peek_Aux_Data();
    // An invalid or empty "Owner" does not end the search; the loop moves on to "Name".
    for (const char* key : {"Owner", "Name"}) {
      auto* text = aux != nullptr ? Find_Delta<DeltaStringClass>(aux, key) : nullptr;
      if (text != nullptr && text->Is_Valid() && text->Get() != nullptr && text->Get()[0] != '\0') return text->Get();
    }
    return {};
  }
  std::string Get_Avatar_Name(int32_t id) override {
    const AvatarDescClass* description = id != 0 ? Client->Get_Avatar_Description(id) : nullptr;
    if (description == nullptr) return {};
    // The local keeps the text alive until the return value has copied it.
    const StringClass name = description->Get_Full_Name();
    return name.Peek_Buffer() != nullptr ? name.Peek_Buffer() : "";
  }
  // On false the caller's string is left untouched. An empty but valid owner counts as success
  // here, unlike in Get_Object_Name.
  bool Get_Player_Owner(std::string& owner) override {
    ClientObjectClass* player = Client->Get_Player_Object();
    AuxRecordNode* aux = player != nullptr ? player->Peek_Aux_Data() : nullptr;
    auto* text = aux != nullptr ? Find_Delta<DeltaStringClass>(aux, "Owner") : nullptr;
    if (text == nullptr || !text->Is_Valid() || text->Get() == nullptr) return false;
    owner = text->Get();
    return true;
  }
  // True tells that a target finder exists, not that the object does: a failed lookup is passed on
  // to the finder as null.
  bool Target_Object(int32_t id) override {
    RequestTargetFinder* finder = Finder();
    if (finder == nullptr) return false;
    finder->Target_Chosen(Client->Find_Object(id));
    return true;
  }
  bool Target_Group_Member(int index) override {
    RequestTargetFinder* finder = Finder();
    if (finder == nullptr) return false;
    finder->Target_Chosen(finder->Get_Visible_Group_Member(index));
    return true;
  }
  uint32_t Get_Money() override {
    PlayerRecordClass* record = Client->Peek_Player_Record();
    return record != nullptr ? Leaf_Value(record->Money, 0u) : 0u;
  }
  // Reads the offer from the object's own replicated data, so the same call serves either side of
  // a trade, depending on the id.
  uint32_t Get_Trade_Money(int32_t id) override {
    ClientObjectClass* object = id != 0 ? Client->Find_Object(id) : nullptr;
    AuxRecordNode* aux = object != nullptr ? object->Peek_Aux_Data() : nullptr;
    auto* money = aux != nullptr ? Find_Delta<UnsignedLeaf>(aux, "TradeMoney") : nullptr;
    return Leaf_Value(money, 0u);
  }
  int32_t Get_Trade_Partner() override { return Client->Get_Trade_Partner_ID(); }
  // Either the offered items or the offered money is enough; the money is looked up when the items
  // are unchanged.
  bool Take_Offer_Changed() override {
    ClientObjectClass* player = Client->Get_Player_Object();
    AuxRecordNode* aux = player != nullptr ? player->Peek_Aux_Data() : nullptr;
    if (aux == nullptr) return false;
    DeltaLookupClass lookup(aux);
    return lookup.Is_Changed(AuxNameClass("Inventory.PlayerTrade")) || lookup.Is_Changed(AuxNameClass("TradeMoney"));
  }
  // With no trade running the partner id is 0, and the answer is false without an object lookup.
  bool Take_Partner_Money_Changed() override {
    ClientObjectClass* partner = Client->Get_Trade_Partner_ID() != 0 ? Client->Find_Object(Client->Get_Trade_Partner_ID()) : nullptr;
    AuxRecordNode* aux = partner != nullptr ? partner->Peek_Aux_Data() : nullptr;
    auto* money = aux != nullptr ? Find_Delta<UnsignedLeaf>(aux, "TradeMoney") : nullptr;
    return money != nullptr && money->Is_Changed();
  }
  void Send_UI_Trigger(int32_t action) override { Client->Send_UI_Trigger(action); }
  // A frame time of 50 gives 0.05.
  float Frame_Seconds() override { return float(QF3D::Get_Frame_Time()) * 0.001f; }
  // The constructor takes the count before the pattern, the other way round from this method. Init
  // runs before the panel is handed out, and the link keeps no pointer to it.
  InterfaceClass* Create_Inventory_Panel(RenderObjClass* model, const char* pattern, int count, int32_t kind) override {
    auto* panel = new InvPanelInterface(Client, model, count, pattern, kind);
    panel->Init();
    return panel;
  }
  TextEntryPopup* Create_Credit_Entry(ViewClass* view) override { return Create_Text_Entry_Popup(view, 0, 10, false); }
  bool Open_PDA_Page() override {
    PDAInterface* pda = As_PDA(Client->Peek_PDA());
    return pda != nullptr && pda->Open_Page(0);
  }
  void Close_PDA_Page() override {
    if (PDAInterface* pda = As_PDA(Client->Peek_PDA())) pda->Close_Page(0, true);
  }
  // The returned object is a member of the link, so the pointer dies with it.
  HudClientInterface* Get_Hud_Client() override { return &Hud; }
  void Update_Bars(PowerBarsClass* bars) override {
    if (bars != nullptr) bars->Update_Power_Bars(Client);
  }
  // The event lives on the stack, so a receiver must not keep its address after the call. True
  // means the object was found, whether or not anyone listens.
  bool Signal_Group_Change(int32_t id) override {
    ClientObjectClass* object = id != 0 ? Client->Find_Object(id) : nullptr;
    if (object == nullptr) return false;
    ClientGroupEvent event;
    Get_Global_Signal_Map().Emit<ClientObjectClass>(object, &event);
    return true;
  }

 private:
  static std::string Text(const DeltaStringClass* text) {
    return text != nullptr && text->Is_Valid() && text->Get() != nullptr ? text->Get() : "";
  }
  RequestTargetFinder* Finder() { return Session_Target_Finder(Client).get(); }

  SpaceClientClass* Client;
  SessionHudClient Hud;
};

}  // namespace

void Install_Group_Windows() {
  GroupLinkHooks hooks;
  // The pointer must have started out as a SpaceClientClass*, since the cast back from void*
  // checks nothing. The new link is handed over to the caller.
  hooks.Make_Link = [](void* client) -> GroupSessionLink* {
    return client != nullptr ? new SpaceClientGroupLink(static_cast<SpaceClientClass*>(client)) : nullptr;
  };
  // The factory goes in before the window hooks, so that a window opened through them finds one.
  Set_Group_Link_Hooks(hooks);
  Install_Group_Window_Hooks();
}

// The windows are unhooked while the factory still stands; empty hooks then replace it. Links
// already made are not deleted here.
void Remove_Group_Windows() {
  Remove_Group_Window_Hooks();
  Set_Group_Link_Hooks(GroupLinkHooks{});
}
