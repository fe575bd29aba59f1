#pragma once
// What the group, trade and job windows ask of the game session, in one interface: sending messages,
// interface sounds, the player's ids, the group record, client objects and their names, the target
// finder, the player's money and trade offer, the inventory panels and the credit popup. The program's
// start-up makes the space client's link (it reaches areas this folder does not); tests give a fake.

#include <cstdint>
#include <memory>
#include <string>

#include "Qflib/hook_census.h"

class HudClientInterface;
class InterfaceClass;
class PacketClass;
class PowerBarsClass;
class RenderObjClass;
class TextEntryPopup;
class ViewClass;

// The player's replicated group record as the windows read it. State: 0 no value, 1 valid, 2 changed.
struct GroupMemberState {
  std::string Name;
  int32_t GameID = 0;
  bool Formation = false;
  int32_t Position = -1;
};
struct GroupState {
  static constexpr int MEMBER_COUNT = 5;
  int32_t State = 0;
  bool IsGroupLeader = false;
  bool LookingForGroup = false;
  bool AllowGroupInvite = false;
  bool ForceAutoSplit = false;
  std::string FormationName;
  bool Formation = false;
  int32_t Position = -1;
  GroupMemberState Members[MEMBER_COUNT];
};

class GroupSessionLink {
 public:
  virtual ~GroupSessionLink() = default;
  virtual bool Send_Packet(PacketClass* packet) = 0;
  virtual void Play_Sound(const char* name) = 0;
  // The player's game id, and the player id of the session's Start message (starbase requests).
  virtual int32_t Get_Player_ID() = 0;
  virtual int32_t Get_Request_Player_ID() = 0;
  // False when the player has no record (state left 0).
  virtual bool Get_Group(GroupState& out) = 0;
  // The record's change is consumed by the session once a frame; windows only read.
  virtual bool Is_Grouped() = 0;
  virtual bool Is_Group_Leader() = 0;
  virtual void Set_Form_Up(bool on) = 0;
  virtual bool Object_Exists(int32_t id) = 0;
  // The client object's name; empty when there is none.
  virtual std::string Get_Object_Name(int32_t id) = 0;
  // The name shown for a member: its character's full name, or empty without one.
  virtual std::string Get_Avatar_Name(int32_t id) = 0;
  // The player ship's replicated "Owner"; false without it.
  virtual bool Get_Player_Owner(std::string& owner) = 0;
  // The target finder: the object becomes the target (a request to the server); false without a finder.
  virtual bool Target_Object(int32_t id) = 0;
  // The finder's visible group member of that index becomes the target; false without a finder.
  virtual bool Target_Group_Member(int index) = 0;
  // ---- trade ----
  virtual uint32_t Get_Money() = 0;
  // The partner's offered credits (0 without the object or the value).
  virtual uint32_t Get_Trade_Money(int32_t id) = 0;
  virtual int32_t Get_Trade_Partner() = 0;
  // True once per change of the player's trade inventory or offered credits.
  virtual bool Take_Offer_Changed() = 0;
  // True once per change of the partner's offered credits.
  virtual bool Take_Partner_Money_Changed() = 0;
  virtual void Send_UI_Trigger(int32_t action) = 0;
  // The seconds of this frame.
  virtual float Frame_Seconds() = 0;
  // An inventory panel of `count` slots over the model's sub-objects named by the pattern, of that
  // inventory kind (one reference for the caller, laid out); null when the program has none.
  virtual InterfaceClass* Create_Inventory_Panel(RenderObjClass* model, const char* pattern, int count, int32_t kind) = 0;
  // The one-line text popup of the slot windows for that view (digits only), or null.
  virtual TextEntryPopup* Create_Credit_Entry(ViewClass* view) = 0;
  // The PDA opens (true: it opened) or closes its first page.
  virtual bool Open_PDA_Page() = 0;
  virtual void Close_PDA_Page() = 0;
  // ---- the group rows' bars and signal, the trade window's pictures ----
  // The session as the heads-up windows see it (client objects, characters, the picture view); null
  // without one.
  virtual HudClientInterface* Get_Hud_Client() = 0;
  // One frame of a member's bars: its object's replicated values at the session's time.
  virtual void Update_Bars(PowerBarsClass* bars) = 0;
  // The program-wide ClientGroupEvent from the client object of that id (it joined or left the group);
  // false when the client has no such object.
  virtual bool Signal_Group_Change(int32_t id) = 0;
};


// The program's link for a game client (the space client), made by the start-up's entry; tests set
// their own. Without the entry the windows get no link and send nothing.
struct GroupLinkHooks {
  GroupSessionLink* (*Make_Link)(void* client) = nullptr;
};
GroupLinkHooks Set_Group_Link_Hooks(const GroupLinkHooks& hooks);
const GroupLinkHooks& Get_Group_Link_Hooks();
std::unique_ptr<GroupSessionLink> Make_Group_Link(void* client);
// The slot for the start-up check: filled by the start-up.
HookSlotTable Group_Link_Hook_Slots();
