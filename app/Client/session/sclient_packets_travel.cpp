// The space client's handlers of the starbase's other avatars, lounge characters, talk trees and verbs,
// and of navigation entries, the radar's warp index, emotes and looting permissions.

#include "Qflib/profile.h"
#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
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
  const int32_t shown = SESSION_HOOK(Packet, Starbase_Shown_Room, -1, StarbaseView);
  if (shown < 0 || shown != message.Room) return;
  SESSION_HOOK(Packet, Starbase_Update_Avatar, (void)0, StarbaseView, message);
}

void SpaceClientClass::On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& message) {
  ProfileScopeClass scope("StarbaseAvatarRoomUpdatePacketClass::Process_Packet ()");
  if (StarbaseView == nullptr) return;
  if (SESSION_HOOK(Packet, Starbase_Shown_Room, -1, StarbaseView) < 0) return;
  SESSION_HOOK(Packet, Starbase_Move_Avatar_To_Room, (void)0, StarbaseView, message.AvatarID, message.NewRoom);
}

void SpaceClientClass::On_Lounge_NPC(const LoungeNPCPacketClass& message) {
  ProfileScopeClass scope("LoungeNPCPacketClass::Process_Packet(void * instance)");
  if (StarbaseView == nullptr) return;
  SESSION_HOOK(Packet, Show_Lounge_NPCs, (void)0, StarbaseView, message);
}

void SpaceClientClass::On_Talk_Tree(const TalkTreePacketClass& message) {
  ProfileScopeClass scope("TalkTreePacketClass::Process_Packet(void * instance)");
  if (TalkWindow == nullptr) return;
  SESSION_HOOK(Packet, Set_Talk_Tree, (void)0, TalkWindow, message);
}

void SpaceClientClass::On_Talk_Tree_Action(const TalkTreeActionPacketClass& message) {
  ProfileScopeClass scope("TalkTreeActionPacketClass::Process_Packet(void * instance)");
  if (TalkWindow == nullptr) return;
  SESSION_HOOK(Packet, Talk_Tree_Action, (void)0, TalkWindow, message.Action);
}

void SpaceClientClass::On_Verb_List(const VerbListPacketClass& message) {
  ProfileScopeClass scope("VerbListPacketClass::Process_Packet()");
  if (VerbManager == nullptr) return;
  SESSION_HOOK(Packet, Set_Verbs, (void)0, VerbManager, message.GameID, message.Verbs);
}

void SpaceClientClass::On_Verb_Update(const VerbUpdatePacketClass& message) {
  ProfileScopeClass scope("VerbUpdatePacketClass::Process_Packet()");
  if (VerbManager == nullptr) return;
  SESSION_HOOK(Packet, Update_Verbs, (void)0, VerbManager, message.GameID, message.Drops, message.Adds);
}

// ---- navigation, radar, emotes, looting ----

void SpaceClientClass::On_Navigation(const NavigationPacketClass& message) {
  ProfileScopeClass scope("NavigationPacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.GameID);
  if (REPORT_IF(!co)) return;
  const bool nav = SESSION_HOOK(Packet, Set_Navigation, false, co, message);
  FAIL_IF(!nav);
}

void SpaceClientClass::On_Nav_Delete(const NavDeletePacketClass& message) {
  ProfileScopeClass scope("NavDeletePacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.GameID);
  if (REPORT_IF(!co)) return;
  SESSION_HOOK(Packet, Remove_Navigation, (void)0, co);
}

void SpaceClientClass::On_Warp_Index(const WarpIndexPacketClass& message) {
  ProfileScopeClass scope("WarpIndexPacketClass::Process_Packet(void * instance)");
  ClientViewClass* mainview = MainView;
  if (REPORT_IF(!mainview)) return;
  const bool radar = SESSION_HOOK(Packet, Main_View_Set_Warp_Index, false, mainview, message.Index);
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
  if (hulk == nullptr) return;
  SESSION_HOOK(Packet, Main_View_Allow_Loot, false, MainView, hulk);
}

// ---- job board, group finder, relationships, cockpit ----

namespace {

bool Has_Job_Board(ClientViewClass* starbase_view) {
  return starbase_view != nullptr && SESSION_HOOK(Packet, Starbase_Has_Job_Board, false, starbase_view);
}

}  // namespace

void SpaceClientClass::On_Job_List(const JobListPacketClass& message) {
  ProfileScopeClass scope("JobListPacketClass::Process_Packet()");
  if (Has_Job_Board(StarbaseView)) SESSION_HOOK(Packet, Set_Job_List, (void)0, StarbaseView, message);
}

void SpaceClientClass::On_Job_Description(const JobDescriptionPacketClass& message) {
  ProfileScopeClass scope("JobDescriptionPacketClass::Process_Packet()");
  if (Has_Job_Board(StarbaseView)) SESSION_HOOK(Packet, Set_Job_Description, (void)0, StarbaseView, message);
}

void SpaceClientClass::On_Job_Delete(const JobDeletePacketClass& message) {
  ProfileScopeClass scope("JobDeletePacketClass::Process_Packet()");
  if (Has_Job_Board(StarbaseView)) SESSION_HOOK(Packet, Delete_Job, (void)0, StarbaseView, message.JobID);
}

void SpaceClientClass::On_Job_Accept_Reply(const JobAcceptReplyPacketClass& message) {
  ProfileScopeClass scope("JobAcceptReplyPacketClass::Process_Packet()");
  if (Has_Job_Board(StarbaseView)) SESSION_HOOK(Packet, Job_Accept_Reply, (void)0, StarbaseView, message);
}

void SpaceClientClass::On_Find_Member(const FindMemberPacketClass& message) {
  ProfileScopeClass scope("FindMemberPacketClass::Process_Packet(void * instance)");
  if (ChatPanel != nullptr) SESSION_HOOK(Packet, Show_Find_Results, (void)0, ChatPanel, message);
}

void SpaceClientClass::On_Relationship(const PlayerObjectRelationshipPacket& message) {
  ProfileScopeClass scope("PlayerObjectRelationshipPacket::Process_Packet(void * instance)");
  SESSION_HOOK(Packet, Apply_Relationship, (void)0, this, message);
}

void SpaceClientClass::On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& message) {
  ProfileScopeClass scope("PlayerObjectReactionUpdatePacket::Process_Packet(void * instance)");
  SESSION_HOOK(Packet, Apply_Reaction_Updates, (void)0, this, message);
}

void SpaceClientClass::On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& message) {
  ProfileScopeClass scope("PlayerObjectIsAttackingUpdatePacket::Process_Packet(void * instance)");
  SESSION_HOOK(Packet, Apply_Attacker_Updates, (void)0, this, message);
}

void SpaceClientClass::On_Incapacitance_Details(const IncapacitanceDetailsPacket& message) {
  ProfileScopeClass scope("IncapacitanceDetailsPacket::Process_Packet(void * instance)");
  if (MainView != nullptr) SESSION_HOOK(Packet, Main_View_Show_Incapacitance, (void)0, MainView, message);
}

void SpaceClientClass::On_Open_Interface(const OpenInterfacePacketClass& message) {
  ProfileScopeClass scope("OpenInterfacePacketClass::Process_Packet(void * instance)");
  if (MainView == nullptr) return;
  if (message.UIType != 0) {
    G_ASSERT(false);
    return;
  }
  SESSION_HOOK(Packet, Main_View_Open_Harvest_Window, (void)0, MainView, message.UIChange == 0);
}

void SpaceClientClass::On_Click_Indicator(const ClickIndicatorPacketClass& message) {
  ProfileScopeClass scope("ClickIndicatorPacketClass::Process_Packet(void * instance)");
  ClientObjectClass* co = Find_Object(message.ObjID);
  if (REPORT_IF(!co)) return;
  const bool gdata = SESSION_HOOK(Packet, Set_Click_Indicator, false, co, message.Is_On(), MainView);
  FAIL_IF(!gdata);
}
