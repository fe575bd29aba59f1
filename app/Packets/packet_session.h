#pragma once
// PacketSessionClass: what a received message is processed against.
//
// A connection's user hands each received message to its Process_Packet together with the session
// that owns the connection (the login task, later the game client). The messages that the login
// flow receives call one of the operations below; a session that does not expect such a message
// keeps the default, which reports it and does nothing, so the message is dropped.

#include <cstdint>

class GlobalTicketPacketClass;
class GlobalErrorPacketClass;
class AvatarListPacketClass;
class StarbaseSetPacketClass;
class StarbaseTowPacketClass;
class ModeChangePacketClass;
class CreateAttachmentPacketClass;
class DialogPacketClass;
class ClientShipPacketClass;
class ServerParametersPacketClass;
class SetClientTypePacketClass;
class SplinePacketClass;
class ClientAvatarPacketClass;
class SetClientTimePacketClass;
class InitRenderStatePacketClass;
class ActivateRenderStatePacketClass;
class ActivateNextRenderStateOncePacketClass;
class DeactivateRenderStatePacketClass;
class SetZBandPacketClass;
class SetBBoxPacketClass;
class GroupPacketClass;
class MessageStringPacketClass;
class AuxDataPacketClass;
class AuxDataPlayerVarPacketClass;

class PacketSessionClass {
 public:
  virtual ~PacketSessionClass() = default;

  // The global server's verdict on the client's version (type 1).
  virtual void On_Version_Response(int32_t status);
  // The ticket answer to a ticket request (type 106).
  virtual void On_Ticket(const GlobalTicketPacketClass& message);
  // An error of the global server (type 112).
  virtual void On_Global_Error(const GlobalErrorPacketClass& message);
  // The account's five character slots and its galaxies (type 107).
  virtual void On_Character_List(const AvatarListPacketClass& message);

  // Sector set-up, view modes, starbases, render states, clock exchange, dialogs and aux data.
  virtual void On_Starbase_Set(const StarbaseSetPacketClass& message);                  // type 75
  virtual void On_Starbase_Tow(const StarbaseTowPacketClass& message);                  // type 76
  virtual void On_Mode_Change(const ModeChangePacketClass& message);                    // type 72
  virtual void On_Create_Attachment(const CreateAttachmentPacketClass& message);        // type 70
  virtual void On_Dialog(const DialogPacketClass& message);                             // type 93
  virtual void On_Client_Ship(const ClientShipPacketClass& message);                    // type 67
  virtual void On_Server_Parameters(const ServerParametersPacketClass& message);        // type 62
  virtual void On_Set_Client_Type(const SetClientTypePacketClass& message);             // type 56
  virtual void On_Spline(const SplinePacketClass& message);                             // type 52
  virtual void On_Client_Avatar(const ClientAvatarPacketClass& message);                // type 51
  virtual void On_Set_Client_Time(const SetClientTimePacketClass& message);             // type 48
  virtual void On_Init_Render_State(const InitRenderStatePacketClass& message);         // type 43
  virtual void On_Activate_Render_State(const ActivateRenderStatePacketClass& message);  // type 44
  virtual void On_Activate_Next_Render_State_Once(const ActivateNextRenderStateOncePacketClass& message);  // 45
  virtual void On_Deactivate_Render_State(const DeactivateRenderStatePacketClass& message);  // type 46
  virtual void On_Set_ZBand(const SetZBandPacketClass& message);                        // type 39
  virtual void On_Set_BBox(const SetBBoxPacketClass& message);                          // type 40
  virtual void On_Group_Action(const GroupPacketClass& message);                        // type 29
  virtual void On_Message_String(const MessageStringPacketClass& message);              // type 28
  virtual void On_Aux_Data(const AuxDataPacketClass& message);                          // type 26
  virtual void On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass& message);      // type 27
};
