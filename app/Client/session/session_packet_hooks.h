#pragma once
// What the session's packet handlers ask of the game areas built above the session: the effects of the
// world scene (made from "EFFECT-%d" descriptors, floating damage texts), an object's render-state
// track, the main view's sector set-up and cockpit, the loading view, and the channel sound manager.
// Filled like the tables of session_hooks.h (the program's start-up, app/Client/client_hooks.cpp) and
// called through SESSION_HOOK(Packet, ...): an unset entry reports once and gives the neutral result.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "app/Client/session/session_hooks.h"
#include "engine/math/vector3.h"

class BitSet;
class FindMemberPacketClass;
class IncapacitanceDetailsPacket;
class JobAcceptReplyPacketClass;
class JobDescriptionPacketClass;
class JobListPacketClass;
class PlayerObjectIsAttackingUpdatePacket;
class PlayerObjectReactionUpdatePacket;
class PlayerObjectRelationshipPacket;
class LoungeNPCPacketClass;
class NavigationPacketClass;
class StarbaseAvatarUpdatePacketClass;
class TalkTreePacketClass;
class LinearBuffer;
class RenderObjClass;

// What an effect made from a descriptor is: bound to one object or point, or between two ends.
enum : int32_t { SESSION_EFFECT_OTHER = 0, SESSION_EFFECT_UNARY = 1, SESSION_EFFECT_BINARY = 2 };
// The operations of a render-state track.
enum : int32_t {
  SESSION_RENDER_STATE_RESTART = 0,
  SESSION_RENDER_STATE_ACTIVATE = 1,
  SESSION_RENDER_STATE_ACTIVATE_NEXT_ONCE = 2,
  SESSION_RENDER_STATE_DEACTIVATE = 3,
};

struct SessionPacketHooks {
  // ---- effects ----
  // An effect of the descriptor (duration -1 endless, 0 the descriptor's own; linked descriptor -1 none);
  // null when it cannot be made.
  EffectObjectClass* (*Create_Effect)(int32_t descriptor_id, int32_t effect_id, int32_t duration, uint32_t start_time,
                                      SpaceClientClass* client, float scale, const Vector3& hsv_shift, float speedup,
                                      int32_t linked_descriptor_id, int32_t flags) = nullptr;
  // SESSION_EFFECT_UNARY, SESSION_EFFECT_BINARY or SESSION_EFFECT_OTHER.
  int32_t (*Get_Effect_Kind)(EffectObjectClass* effect) = nullptr;
  // The source: an object, or (mount not empty) a mount of it named by its bone-name chain.
  void (*Set_Effect_Source)(EffectObjectClass* effect, int32_t object_id, const char* mount) = nullptr;
  // A unary effect placed with the identity rotation at the point.
  void (*Set_Effect_Transform)(EffectObjectClass* effect, const Vector3& translation) = nullptr;
  void (*Set_Effect_Target_Object)(EffectObjectClass* effect, int32_t object_id) = nullptr;
  void (*Set_Effect_Target_Point)(EffectObjectClass* effect, const Vector3& point) = nullptr;
  void (*Set_Effect_Target_Offset)(EffectObjectClass* effect, int32_t arc_angle, int32_t arc_height,
                                   const Vector3& offset) = nullptr;
  void (*Set_Effect_Outside_Target_Radius)(EffectObjectClass* effect, bool on) = nullptr;
  // Where the target effect is, seen from the source point of the new effect.
  Vector3 (*Get_Effect_Position)(EffectObjectClass* target, EffectObjectClass* from) = nullptr;
  // The target point of a binary effect.
  Vector3 (*Get_Effect_Target_Point)(EffectObjectClass* effect) = nullptr;
  // A floating text effect (a text object named `name` in the font style `type`, limited to 320 by 240,
  // moving by the two motion parameters) attached to the object; null when the text cannot be made.
  EffectObjectClass* (*Create_Text_Effect)(SpaceClientClass* client, int32_t effect_id, uint32_t start_time,
                                           int32_t duration, const char* text, const char* name, int32_t type,
                                           float motion0, float motion1, int32_t object_id) = nullptr;
  // The plain scene the main view draws after its interface.
  SceneClass* (*Main_View_Peek_Top_Scene)(ClientViewClass* view) = nullptr;
  // The cockpit of the main view shows a hit on the player's shields.
  void (*Main_View_Show_Shield_Damage)(ClientViewClass* view, float damage, int32_t type) = nullptr;

  // ---- render-state tracks ----
  void (*Render_State)(RenderObjClass* track, int32_t operation, uint32_t state_id, int32_t link_id) = nullptr;

  // ---- the sector ----
  void (*Main_View_Release_Backdrop)(ClientViewClass* view) = nullptr;
  void (*Main_View_Set_Sector)(ClientViewClass* view, uint32_t sector) = nullptr;
  // A planet sector; the planet value of the view's new backdrop.
  uint32_t (*Main_View_Set_Planet_Sector)(ClientViewClass* view, uint32_t sector) = nullptr;
  void (*Main_View_Set_Gas_Giant_Sector)(ClientViewClass* view, uint32_t sector) = nullptr;
  void (*Start_Loading_View)(ClientViewClass* view, const char* source_sector, const char* source_system,
                             const char* name, const char* system) = nullptr;
  // The new sector has started: the loading view comes down.
  void (*Stop_Loading_View)(ClientViewClass* view) = nullptr;

  // ---- the line display ----
  void (*Set_Super_Line)(SessionWindowClass* line_display, const char* text) = nullptr;
  void (*Clear_Lines)(SessionWindowClass* line_display) = nullptr;

  // ---- the chat panel and the group window ----
  // A channel's event for the panel's channel list (entered 7, left 8, made 9, owner added 23 or
  // removed 24).
  void (*Channel_Event)(SessionWindowClass* chat_panel, int32_t event, const char* channel, const char* name,
                        bool flag) = nullptr;
  void (*Remember_Tell_Name)(SessionWindowClass* chat_panel, const char* name) = nullptr;
  // The panel shows the speaking player's figure.
  void (*Show_Speaker_Avatar)(SessionWindowClass* chat_panel, int32_t player_id) = nullptr;
  void (*Enter_Failed)(SessionWindowClass* chat_panel, int32_t error) = nullptr;
  // A signal of the group channel: its digit, the speaker's name and the part after the backquote.
  void (*Group_Signal)(ClientViewClass* main_view, int32_t digit, const char* first, const char* second) = nullptr;

  // ---- the galaxy map client ----
  int32_t (*Galaxy_Map_Slot_Count)(SessionWindowClass* map) = nullptr;
  // Grows the map's object slots to the count (never shrinks them).
  void (*Galaxy_Map_Grow)(SessionWindowClass* map, int32_t slots) = nullptr;
  bool (*Galaxy_Map_Holds)(SessionWindowClass* map, int32_t slot) = nullptr;
  void (*Galaxy_Map_Remove_Object)(SessionWindowClass* map, int32_t object_id) = nullptr;
  void (*Galaxy_Map_Set_Bits)(SessionWindowClass* map, const BitSet& bits) = nullptr;
  // A system (4), sector (5 to 7) or gate (8) read from the buffer and added.
  void (*Galaxy_Map_Add)(SessionWindowClass* map, int32_t type, LinearBuffer& buffer) = nullptr;

  // ---- starbase, talk trees and verbs ----
  // The room the starbase view's interface shows, or -1 when it has no active interface.
  int32_t (*Starbase_Shown_Room)(ClientViewClass* starbase_view) = nullptr;
  void (*Starbase_Update_Avatar)(ClientViewClass* starbase_view, const StarbaseAvatarUpdatePacketClass& update) = nullptr;
  void (*Starbase_Move_Avatar_To_Room)(ClientViewClass* starbase_view, int32_t avatar_id, int32_t room) = nullptr;
  void (*Show_Lounge_NPCs)(ClientViewClass* starbase_view, const LoungeNPCPacketClass& npcs) = nullptr;
  void (*Set_Talk_Tree)(SessionWindowClass* talk_window, const TalkTreePacketClass& tree) = nullptr;
  void (*Talk_Tree_Action)(SessionWindowClass* talk_window, int32_t action) = nullptr;
  void (*Set_Verbs)(VerbManagerClass* verbs, int32_t object_id, const std::set<int32_t>& list) = nullptr;
  void (*Update_Verbs)(VerbManagerClass* verbs, int32_t object_id, const std::set<int32_t>& drops,
                       const std::set<int32_t>& adds) = nullptr;

  // ---- navigation, radar, emotes, looting ----
  // The object's navigation data (made on demand) set from the message; false when it has none.
  bool (*Set_Navigation)(ClientObjectClass* object, const NavigationPacketClass& navigation) = nullptr;
  void (*Remove_Navigation)(ClientObjectClass* object) = nullptr;
  // The main view's radar takes the warp index; false when the view has no radar.
  bool (*Main_View_Set_Warp_Index)(ClientViewClass* view, int32_t index) = nullptr;
  // The main view's cockpit allows looting the hulk; false when the view has no cockpit.
  bool (*Main_View_Allow_Loot)(ClientViewClass* view, ClientObjectClass* hulk) = nullptr;

  // ---- job board, group finder, relationships, cockpit ----
  bool (*Starbase_Has_Job_Board)(ClientViewClass* starbase_view) = nullptr;
  void (*Set_Job_List)(ClientViewClass* starbase_view, const JobListPacketClass& jobs) = nullptr;
  void (*Set_Job_Description)(ClientViewClass* starbase_view, const JobDescriptionPacketClass& job) = nullptr;
  void (*Delete_Job)(ClientViewClass* starbase_view, int32_t job_id) = nullptr;
  void (*Job_Accept_Reply)(ClientViewClass* starbase_view, const JobAcceptReplyPacketClass& reply) = nullptr;
  // The chat panel's group finder shows the results when its result page is active.
  void (*Show_Find_Results)(SessionWindowClass* chat_panel, const FindMemberPacketClass& results) = nullptr;
  void (*Apply_Relationship)(SpaceClientClass* client, const PlayerObjectRelationshipPacket& message) = nullptr;
  void (*Apply_Reaction_Updates)(SpaceClientClass* client, const PlayerObjectReactionUpdatePacket& message) = nullptr;
  void (*Apply_Attacker_Updates)(SpaceClientClass* client, const PlayerObjectIsAttackingUpdatePacket& message) = nullptr;
  void (*Main_View_Show_Incapacitance)(ClientViewClass* view, const IncapacitanceDetailsPacket& details) = nullptr;
  // The cockpit's harvest window opened on the current harvestable target, or closed.
  void (*Main_View_Open_Harvest_Window)(ClientViewClass* view, bool open) = nullptr;
  // The object's click indicator: any old one removed, a new one on the main view when on; false when
  // the object has no gutter data.
  bool (*Set_Click_Indicator)(ClientObjectClass* object, bool on, ClientViewClass* main_view) = nullptr;

  // ---- the group window's call to arms and the trade window ----
  enum : int32_t { GROUP_CTA_OFF = 0, GROUP_CTA_ON = 1, GROUP_CTA_MEMBER_ANSWERED = 2 };
  // The main view's group window: the call button off, on (flashing 15 seconds), or a member's entry
  // marked; false when the view has no group window.
  bool (*Group_CTA)(ClientViewClass* main_view, int32_t operation, int32_t avatar_id) = nullptr;
  enum : int32_t {
    TRADE_ACTIVATE = 0,
    TRADE_DEACTIVATE = 1,
    TRADE_COMPLETED = 2,
    TRADE_AWAITING_CONFIRMATION = 3,
    TRADE_CONFIRMED = 4,
  };
  // The view's trade window (the starbase view's or the main view's); false when the view has none.
  bool (*Has_Trade_Window)(ClientViewClass* view) = nullptr;
  void (*Trade_Window)(ClientViewClass* view, int32_t operation, bool flag) = nullptr;
  // The starbase view's interface takes an interaction mode (8 trading, 0 none).
  void (*Starbase_Set_Interaction)(ClientViewClass* starbase_view, int32_t mode) = nullptr;

  // ---- the channel sound manager (channels 0 to 15) ----
  void (*Play_On_Channel)(SpaceClientClass* client, const char* sound, int32_t channel) = nullptr;
  void (*Queue_On_Channel)(SpaceClientClass* client, const char* sound, int32_t channel) = nullptr;
  void (*Stop_Channel)(SpaceClientClass* client, int32_t channel) = nullptr;
  void (*Clear_Queue)(SpaceClientClass* client, int32_t channel) = nullptr;

  // ---- the social windows ----
  // The windows the chat panel reaches that hold lists of names.
  enum : int32_t { SOCIAL_FRIENDS = 0, SOCIAL_IGNORE = 1, SOCIAL_GUILD = 2, SOCIAL_GROUP = 3 };
  // The window that takes channel lists: 1 the members of a channel (the chat panel's member list of its
  // private channel, SOCIAL_GUILD below), 0 the guild list, -1 none.
  int32_t (*Guild_Window_Mode)(SessionWindowClass* chat_panel) = nullptr;
  // A name added to (with its note; friends keep one) or removed from a window's list, or the whole
  // list set (notes may be shorter than names); false when that window is not there.
  bool (*Social_Add)(SessionWindowClass* chat_panel, int32_t list, const char* name, const char* note) = nullptr;
  bool (*Social_Remove)(SessionWindowClass* chat_panel, int32_t list, const char* name) = nullptr;
  bool (*Social_Set_List)(SessionWindowClass* chat_panel, int32_t list, const std::vector<std::string>& names,
                          const std::vector<std::string>& notes) = nullptr;
  // The guild roster window asks for the guild list again when it is open.
  void (*Guild_Roster_Refresh)(SessionWindowClass* chat_panel) = nullptr;
  // Inside a nebula: the main view shows the sky object instead of its normal look, with backdrop 1 (in
  // a room) or 2 (between rooms).
  void (*Main_View_Show_Nebula)(ClientViewClass* view, RenderObjClass* sky, int32_t backdrop) = nullptr;
};
SessionPacketHooks Set_Session_Packet_Hooks(const SessionPacketHooks& hooks);
const SessionPacketHooks& Get_Session_Packet_Hooks();

// The slots for the start-up check: the effect and render-state entries are filled by the client's
// start-up; every other entry is Optional (the game areas are built later).
HookSlotTable Session_Packet_Hook_Slots();
