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

// Sector set-up, view modes, starbases, render states, clock exchange, dialogs and aux data.

void PacketSessionClass::On_Starbase_Set(const StarbaseSetPacketClass&) {
  DEBUG_WARN("packet", "starbase set reached a session that does not handle it");
}

void PacketSessionClass::On_Starbase_Tow(const StarbaseTowPacketClass&) {
  DEBUG_WARN("packet", "starbase tow offer reached a session that does not handle it");
}

void PacketSessionClass::On_Mode_Change(const ModeChangePacketClass&) {
  DEBUG_WARN("packet", "mode change reached a session that does not handle it");
}

void PacketSessionClass::On_Create_Attachment(const CreateAttachmentPacketClass&) {
  DEBUG_WARN("packet", "attachment reached a session that does not handle it");
}

void PacketSessionClass::On_Dialog(const DialogPacketClass&) {
  DEBUG_WARN("packet", "dialog reached a session that does not handle it");
}

void PacketSessionClass::On_Client_Ship(const ClientShipPacketClass&) {
  DEBUG_WARN("packet", "client ship reached a session that does not handle it");
}

void PacketSessionClass::On_Server_Parameters(const ServerParametersPacketClass&) {
  DEBUG_WARN("packet", "server parameters reached a session that does not handle it");
}

void PacketSessionClass::On_Set_Client_Type(const SetClientTypePacketClass&) {
  DEBUG_WARN("packet", "client type reached a session that does not handle it");
}

void PacketSessionClass::On_Spline(const SplinePacketClass&) {
  DEBUG_WARN("packet", "spline block reached a session that does not handle it");
}

void PacketSessionClass::On_Client_Avatar(const ClientAvatarPacketClass&) {
  DEBUG_WARN("packet", "client avatar reached a session that does not handle it");
}

void PacketSessionClass::On_Set_Client_Time(const SetClientTimePacketClass&) {
  DEBUG_WARN("packet", "client time reached a session that does not handle it");
}

void PacketSessionClass::On_Init_Render_State(const InitRenderStatePacketClass&) {
  DEBUG_WARN("packet", "render state set-up reached a session that does not handle it");
}

void PacketSessionClass::On_Activate_Render_State(const ActivateRenderStatePacketClass&) {
  DEBUG_WARN("packet", "render state activation reached a session that does not handle it");
}

void PacketSessionClass::On_Activate_Next_Render_State_Once(const ActivateNextRenderStateOncePacketClass&) {
  DEBUG_WARN("packet", "one-time render state activation reached a session that does not handle it");
}

void PacketSessionClass::On_Deactivate_Render_State(const DeactivateRenderStatePacketClass&) {
  DEBUG_WARN("packet", "render state deactivation reached a session that does not handle it");
}

void PacketSessionClass::On_Set_ZBand(const SetZBandPacketClass&) {
  DEBUG_WARN("packet", "z band reached a session that does not handle it");
}

void PacketSessionClass::On_Set_BBox(const SetBBoxPacketClass&) {
  DEBUG_WARN("packet", "bounding box reached a session that does not handle it");
}

void PacketSessionClass::On_Group_Action(const GroupPacketClass&) {
  DEBUG_WARN("packet", "group action reached a session that does not handle it");
}

void PacketSessionClass::On_Message_String(const MessageStringPacketClass&) {
  DEBUG_WARN("packet", "message line reached a session that does not handle it");
}

void PacketSessionClass::On_Aux_Data(const AuxDataPacketClass&) {
  DEBUG_WARN("packet", "aux data reached a session that does not handle it");
}

void PacketSessionClass::On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass&) {
  DEBUG_WARN("packet", "player-variable aux data reached a session that does not handle it");
}
