#include "app/Packets/packet_session.h"

#include "base/report/debug_report.h"

void PacketSessionClass::On_Version_Response(int32_t status) {
  DEBUG_WARN("packet", "version response %d reached a session that does not handle it", status);
}

void PacketSessionClass::On_Ticket(const GlobalTicketPacketClass&) {
  DEBUG_WARN("packet", "ticket reached a session that does not handle it");
}

void PacketSessionClass::On_Global_Error(const GlobalErrorPacketClass&) {
  DEBUG_WARN("packet", "global error reached a session that does not handle it");
}

void PacketSessionClass::On_Character_List(const AvatarListPacketClass&) {
  DEBUG_WARN("packet", "character list reached a session that does not handle it");
}

void PacketSessionClass::On_Job_List(const JobListPacketClass&) {
  DEBUG_WARN("packet", "job list reached a session that does not handle it");
}

void PacketSessionClass::On_Job_Description(const JobDescriptionPacketClass&) {
  DEBUG_WARN("packet", "job description reached a session that does not handle it");
}

void PacketSessionClass::On_Job_Delete(const JobDeletePacketClass&) {
  DEBUG_WARN("packet", "job deletion reached a session that does not handle it");
}

void PacketSessionClass::On_Job_Accept_Reply(const JobAcceptReplyPacketClass&) {
  DEBUG_WARN("packet", "job accept reply reached a session that does not handle it");
}

void PacketSessionClass::On_Notify_Emote(const NotifyEmotePacketClass&) {
  DEBUG_WARN("packet", "emote notice reached a session that does not handle it");
}

void PacketSessionClass::On_Camera_Control(const CameraControlPacketClass&) {
  DEBUG_WARN("packet", "camera control reached a session that does not handle it");
}

void PacketSessionClass::On_Incapacitance_Details(const IncapacitanceDetailsPacket&) {
  DEBUG_WARN("packet", "incapacitance details reached a session that does not handle it");
}

void PacketSessionClass::On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket&) {
  DEBUG_WARN("packet", "rescue confirmation reached a session that does not handle it");
}

void PacketSessionClass::On_Avatar_Desc(const AvatarDescPacketClass&) {
  DEBUG_WARN("packet", "avatar description reached a session that does not handle it");
}

void PacketSessionClass::On_Message_Chatstream(const MessageChatstreamPacketClass&) {
  DEBUG_WARN("packet", "spoken chat line reached a session that does not handle it");
}

void PacketSessionClass::On_Verb_List(const VerbListPacketClass&) {
  DEBUG_WARN("packet", "verb list reached a session that does not handle it");
}

void PacketSessionClass::On_Verb_Update(const VerbUpdatePacketClass&) {
  DEBUG_WARN("packet", "verb update reached a session that does not handle it");
}

void PacketSessionClass::On_Talk_Tree(const TalkTreePacketClass&) {
  DEBUG_WARN("packet", "talk tree reached a session that does not handle it");
}

void PacketSessionClass::On_Talk_Tree_Action(const TalkTreeActionPacketClass&) {
  DEBUG_WARN("packet", "talk tree action reached a session that does not handle it");
}

void PacketSessionClass::On_Find_Member(const FindMemberPacketClass&) {
  DEBUG_WARN("packet", "member search result reached a session that does not handle it");
}

void PacketSessionClass::On_Lounge_NPC(const LoungeNPCPacketClass&) {
  DEBUG_WARN("packet", "lounge character list reached a session that does not handle it");
}
