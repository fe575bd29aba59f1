// The space client's handlers of the starbase's other avatars, lounge characters, talk trees and verbs,
// and of navigation entries, the radar's warp index, emotes and looting permissions.

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkjobemote.h"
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
  const bool emote = SESSION_HOOK(Packet, Queue_Emote, false, co, message.Emote);
  FAIL_IF(!emote);
}

void SpaceClientClass::On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& message) {
  ProfileScopeClass scope("LootHulkPermissionPacketClass::Process_Packet()");
  if (MainView == nullptr) return;
  ClientObjectClass* hulk = Find_Object(message.HulkGameID);
  if (hulk == nullptr) return;
  SESSION_HOOK(Packet, Main_View_Allow_Loot, false, MainView, hulk);
}
