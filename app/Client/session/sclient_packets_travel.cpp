// The space client's handlers of the starbase's other avatars, lounge characters, talk trees and verbs,
// and of navigation entries, the radar's warp index, emotes and looting permissions.

#include "Qflib/profile.h"
#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pkverb.h"
#include "base/report/debug_report.h"

// ---- the starbase ----

void SpaceClientClass::On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass& message) {
  ProfileScopeClass scope("StarbaseAvatarUpdatePacketClass::Process_Packet ()");
  if (StarbaseView == nullptr) return;
  // A negative value from Shown_Room means no room is on show. It is tested on its own, since a
  // message whose Room is also -1 would otherwise pass the comparison and reach the Hud. With room
  // 2 shown, an update for room 5 is dropped here and not kept for later.
  const int32_t shown = StarbaseView->Shown_Room();
  if (shown < 0 || shown != message.Room) return;
  Areas.Hud->Update_Starbase_Avatar(this, message);
}

void SpaceClientClass::On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& message) {
  ProfileScopeClass scope("StarbaseAvatarRoomUpdatePacketClass::Process_Packet ()");
  if (StarbaseView == nullptr) return;
  // NewRoom is not compared with the shown room as in On_Starbase_Avatar_Update. With room 2
  // shown, a move to room 5 still goes to the Hud, because a move out of the shown room matters as
  // much as a move into it.
  if (StarbaseView->Shown_Room() < 0) return;
  Areas.Hud->Move_Starbase_Avatar(this, message.AvatarID, message.NewRoom);
}

void SpaceClientClass::On_Lounge_NPC(const LoungeNPCPacketClass& message) {
  ProfileScopeClass scope("LoungeNPCPacketClass::Process_Packet(void * instance)");
  if (StarbaseView == nullptr) return;
  StarbaseView->Show_Lounge_NPCs(message);
}

void SpaceClientClass::On_Talk_Tree(const TalkTreePacketClass& message) {
  ProfileScopeClass scope("TalkTreePacketClass::Process_Packet(void * instance)");
  // A tree that comes while no talk window exists is dropped, not stored for a window opened
  // later.
  if (TalkWindow == nullptr) return;
  TalkWindow->Set_Talk_Tree(message);
}

void SpaceClientClass::On_Talk_Tree_Action(const TalkTreeActionPacketClass& message) {
  ProfileScopeClass scope("TalkTreeActionPacketClass::Process_Packet(void * instance)");
  if (TalkWindow == nullptr) return;
  TalkWindow->Talk_Tree_Action(message.Action);
}

void SpaceClientClass::On_Verb_List(const VerbListPacketClass& message) {
  ProfileScopeClass scope("VerbListPacketClass::Process_Packet()");
  if (VerbManager == nullptr) return;
  // The object's id goes straight to the manager with no Find_Object test, so verbs can arrive for
  // an object this client does not hold.
  VerbManager->Set_Object_Verbs(message.GameID, message.Verbs);
}

void SpaceClientClass::On_Verb_Update(const VerbUpdatePacketClass& message) {
  ProfileScopeClass scope("VerbUpdatePacketClass::Process_Packet()");
  if (VerbManager == nullptr) return;
  // This is the incremental counterpart of On_Verb_List: it passes the verbs to drop and to add
  // instead of a whole list. Both go over in one call, so a swap needs no second message.
  VerbManager->Change_Object_Verbs(message.GameID, message.Drops, message.Adds);
}

// ---- navigation, radar, emotes, looting ----

void SpaceClientClass::On_Navigation(const NavigationPacketClass& message) {
  ProfileScopeClass scope("NavigationPacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.GameID);
  if (REPORT_IF(!co)) return;
  const bool nav = Areas.Hud->Set_Navigation(co, message);
  // The call sits on its own line and just its result goes to FAIL_IF, so the navigation entry is
  // set however the macro is defined. Nothing follows, so a refusal by the Hud undoes nothing
  // here.
  FAIL_IF(!nav);
}

void SpaceClientClass::On_Nav_Delete(const NavDeletePacketClass& message) {
  ProfileScopeClass scope("NavDeletePacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.GameID);
  // The entry is found through its object, so the delete has to arrive while the client still
  // holds that object.
  if (REPORT_IF(!co)) return;
  Areas.Hud->Remove_Navigation(co);
}

void SpaceClientClass::On_Warp_Index(const WarpIndexPacketClass& message) {
  ProfileScopeClass scope("WarpIndexPacketClass::Process_Packet(void * instance)");
  ClientViewClass* mainview = MainView;
  if (REPORT_IF(!mainview)) return;
  const bool radar = Areas.Hud->Set_Warp_Index(this, message.Index);
  FAIL_IF(!radar);
}

void SpaceClientClass::On_Notify_Emote(const NotifyEmotePacketClass& message) {
  ProfileScopeClass scope("NotifyEmotePacketClass::Process_Packet()");
  ClientObjectClass* co = Find_Object(message.GameID);
  if (REPORT_IF(!co)) return;
  Queue_Emote(*co, message.Emote);
}

void SpaceClientClass::On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& message) {
  ProfileScopeClass scope("LootHulkPermissionPacketClass::Process_Packet()");
  if (MainView == nullptr) return;
  ClientObjectClass* hulk = Find_Object(message.HulkGameID);
  // A hulk the client does not know is dropped without a report, unlike the objects in
  // On_Navigation and On_Notify_Emote.
  if (hulk == nullptr) return;
  Areas.Hud->Allow_Loot(this, hulk);
}

// ---- job board, group finder, relationships, cockpit ----

void SpaceClientClass::On_Job_List(const JobListPacketClass& message) {
  ProfileScopeClass scope("JobListPacketClass::Process_Packet()");
  // Without a job board the list is dropped rather than stored, so a board opened later does not
  // get it from here. The description, delete and accept-reply handlers below follow the same
  // rule.
  if (Areas.Social->Has_Job_Board(this)) Areas.Social->Set_Job_List(this, message);
}

void SpaceClientClass::On_Job_Description(const JobDescriptionPacketClass& message) {
  ProfileScopeClass scope("JobDescriptionPacketClass::Process_Packet()");
  if (Areas.Social->Has_Job_Board(this)) Areas.Social->Set_Job_Description(this, message);
}

void SpaceClientClass::On_Job_Delete(const JobDeletePacketClass& message) {
  ProfileScopeClass scope("JobDeletePacketClass::Process_Packet()");
  if (Areas.Social->Has_Job_Board(this)) Areas.Social->Delete_Job(this, message.JobID);
}

void SpaceClientClass::On_Job_Accept_Reply(const JobAcceptReplyPacketClass& message) {
  ProfileScopeClass scope("JobAcceptReplyPacketClass::Process_Packet()");
  if (Areas.Social->Has_Job_Board(this)) Areas.Social->Job_Accept_Reply(this, message);
}

void SpaceClientClass::On_Find_Member(const FindMemberPacketClass& message) {
  ProfileScopeClass scope("FindMemberPacketClass::Process_Packet(void * instance)");
  if (ChatPanel != nullptr) ChatPanel->Show_Find_Results(message);
}

void SpaceClientClass::On_Relationship(const PlayerObjectRelationshipPacket& message) {
  ProfileScopeClass scope("PlayerObjectRelationshipPacket::Process_Packet(void * instance)");
  // No object lookup or view test is made here, nor in the two handlers that follow, so the Hud
  // has to cope with unknown ids and with a client that has no main view.
  Areas.Hud->Apply_Relationship(this, message);
}

void SpaceClientClass::On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& message) {
  ProfileScopeClass scope("PlayerObjectReactionUpdatePacket::Process_Packet(void * instance)");
  Areas.Hud->Apply_Reaction_Updates(this, message);
}

void SpaceClientClass::On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& message) {
  ProfileScopeClass scope("PlayerObjectIsAttackingUpdatePacket::Process_Packet(void * instance)");
  Areas.Hud->Apply_Attacker_Updates(this, message);
}

void SpaceClientClass::On_Incapacitance_Details(const IncapacitanceDetailsPacket& message) {
  ProfileScopeClass scope("IncapacitanceDetailsPacket::Process_Packet(void * instance)");
  if (MainView != nullptr) Areas.Hud->Show_Incapacitance(this, message);
}

void SpaceClientClass::On_Open_Interface(const OpenInterfacePacketClass& message) {
  ProfileScopeClass scope("OpenInterfacePacketClass::Process_Packet(void * instance)");
  if (MainView == nullptr) return;
  // Zero is the one interface type handled. Another value asserts and is dropped, so it does not
  // fall through to the harvest window.
  if (message.UIType != 0) {
    G_ASSERT(false);
    return;
  }
  // The flag is true for UIChange 0 and false for any other value, so 1 and 2 act alike.
  Areas.Hud->Open_Harvest_Window(this, message.UIChange == 0);
}

void SpaceClientClass::On_Click_Indicator(const ClickIndicatorPacketClass& message) {
  ProfileScopeClass scope("ClickIndicatorPacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.ObjID);
  if (REPORT_IF(!co)) return;
  const bool gdata = Areas.Hud->Set_Click_Indicator(this, co, message.Is_On());
  FAIL_IF(!gdata);
}
