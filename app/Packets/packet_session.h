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
class PlayerObjectRelationshipPacket;
class PlayerObjectReactionUpdatePacket;
class PlayerObjectIsAttackingUpdatePacket;
class OpenInterfacePacketClass;
class HullUpgradePacketClass;
class LootHulkPermissionPacketClass;
class ManufactureSetPacketClass;
class SoundPacketClass;
class SoundCommandPacketClass;
class ClickIndicatorPacketClass;
class DamagePacketClass;
class TradePacketClass;
class ItemBasePacketClass;
class ChangeBaseAssetPacketClass;
class ClientRedirectPacketClass;
class ServerHandoffPacketClass;
class SetTargetPacketClass;
class ObjectEffectPacketClass;
class PointEffectPacketClass;
class ObjectToObjectEffectPacketClass;
class ObjectToEffectEffectPacketClass;
class ObjectToPointEffectPacketClass;
class ObjectToObjectDurationLinkedEffectPacketClass;
class RemoveEffectPacketClass;
class ColorizationPacketClass;
class SimplePositionalUpdatePacketClass;
class AdvancedPositionalUpdatePacketClass;
class PlanetPositionalUpdatePacketClass;
class ConstantPositionalUpdatePacketClass;
class FormationPositionalUpdatePacketClass;
class ComponentPositionalUpdatePacketClass;
class CreatePacketClass;
class StartPacketClass;
class RemovePacketClass;
class LogoffConfirmationPacketClass;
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
class GadgetPacketClass;
class QueueMessageLinePacketClass;
class PushMessageLinePacketClass;
class SuperLinePacketClass;
class ClearMessageLinePacketClass;
class StarbaseAvatarUpdatePacketClass;
class StarbaseAvatarRoomUpdatePacketClass;
class WarpIndexPacketClass;
class NavigationPacketClass;
class NavDeletePacketClass;
class GalaxyMapPacketClass;
class GuildRecruitConfirmSectorPacket;
class GuildSimpleSectorClientPacket;
class GuildMessageSectorPacket;
class GuildGMRenameConfirmSectorPacket;
class CTAResponsePacketClass;
class ConfirmedActionOfferPacketClass;
class ConfirmedActionTimeoutPacketClass;
class ClientChatListPacketClass;
class ClientChatEventPacketClass;
class ClientChatErrorPacketClass;
class DecalPacketClass;
class NameDecalPacketClass;
class SubPartsPacket;
class NoteListPacketClass;
class NoteContentPacketClass;
class JobListPacketClass;
class JobDescriptionPacketClass;
class JobDeletePacketClass;
class JobAcceptReplyPacketClass;
class NotifyEmotePacketClass;
class CameraControlPacketClass;
class IncapacitanceDetailsPacket;
class IncapacitanceRescueConfirmationPacket;
class AvatarDescPacketClass;
class MessageChatstreamPacketClass;
class VerbListPacketClass;
class VerbUpdatePacketClass;
class TalkTreePacketClass;
class TalkTreeActionPacketClass;
class FindMemberPacketClass;
class LoungeNPCPacketClass;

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

  // Relationships, cockpit notices, manufacturing, sounds, damage, items and trade.
  virtual void On_Relationship(const PlayerObjectRelationshipPacket& message);             // type 123
  virtual void On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& message);       // type 124
  virtual void On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& message);    // type 125
  virtual void On_Open_Interface(const OpenInterfacePacketClass& message);                 // type 97
  virtual void On_Hull_Upgrade(const HullUpgradePacketClass& message);                     // type 85
  virtual void On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& message);      // type 126
  virtual void On_Manufacture_Set(const ManufactureSetPacketClass& message);               // type 119
  // The channel of a sound or sound command is at least 0 (read refuses below); the handler must
  // refuse channels from SOUND_CHANNEL_COUNT up.
  virtual void On_Sound(const SoundPacketClass& message);                                  // type 101
  virtual void On_Sound_Command(const SoundCommandPacketClass& message);                   // type 102
  virtual void On_Click_Indicator(const ClickIndicatorPacketClass& message);               // type 100
  virtual void On_Damage(const DamagePacketClass& message);                                // type 95
  virtual void On_Trade(const TradePacketClass& message);                                  // type 30
  virtual void On_Item_Base(const ItemBasePacketClass& message);                           // type 35
  virtual void On_Change_Base_Asset(const ChangeBaseAssetPacketClass& message);            // type 36

  // Sector session: hand-off, log-in and lifecycle, commands, effects and positional updates.
  // The sector server sends the client to another server (type 50).
  virtual void On_Client_Redirect(const ClientRedirectPacketClass& message);
  // The client is handed to another sector (type 54).
  virtual void On_Server_Handoff(const ServerHandoffPacketClass& message);
  // An object's new target (type 24).
  virtual void On_Set_Target(const SetTargetPacketClass& message);
  // Effects (types 8 to 14) and the colouring of an object's regions (type 16).
  virtual void On_Object_Effect(const ObjectEffectPacketClass& message);
  virtual void On_Point_Effect(const PointEffectPacketClass& message);
  virtual void On_Object_To_Object_Effect(const ObjectToObjectEffectPacketClass& message);
  virtual void On_Object_To_Effect_Effect(const ObjectToEffectEffectPacketClass& message);
  virtual void On_Object_To_Point_Effect(const ObjectToPointEffectPacketClass& message);
  virtual void On_Object_To_Object_Duration_Linked_Effect(const ObjectToObjectDurationLinkedEffectPacketClass& message);
  virtual void On_Remove_Effect(const RemoveEffectPacketClass& message);
  virtual void On_Colorization(const ColorizationPacketClass& message);
  // Positional updates (types 7, 58, 59, 60, 61, 66).
  virtual void On_Simple_Positional_Update(const SimplePositionalUpdatePacketClass& message);
  virtual void On_Advanced_Positional_Update(const AdvancedPositionalUpdatePacketClass& message);
  virtual void On_Planet_Positional_Update(const PlanetPositionalUpdatePacketClass& message);
  virtual void On_Constant_Positional_Update(const ConstantPositionalUpdatePacketClass& message);
  virtual void On_Formation_Positional_Update(const FormationPositionalUpdatePacketClass& message);
  virtual void On_Component_Positional_Update(const ComponentPositionalUpdatePacketClass& message);
  // A new object (type 4), the start of play (type 5), an object's removal (type 6) and the
  // server's agreement to a logoff (type 172).
  virtual void On_Create(const CreatePacketClass& message);
  virtual void On_Start(const StartPacketClass& message);
  virtual void On_Remove(const RemovePacketClass& message);
  virtual void On_Logoff_Confirmation(const LogoffConfirmationPacketClass& message);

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

  // Gadgets, message lines, starbase avatars, warps, navigation and the galaxy map.
  // A gadget of the interface driven by name (type 98).
  virtual void On_Gadget(const GadgetPacketClass& message);
  // A message line queued (31) or pushed ahead of the queue (32), a super line (33), clearing the
  // lines (34).
  virtual void On_Queue_Message_Line(const QueueMessageLinePacketClass& message);
  virtual void On_Push_Message_Line(const PushMessageLinePacketClass& message);
  virtual void On_Super_Line(const SuperLinePacketClass& message);
  virtual void On_Clear_Message_Line(const ClearMessageLinePacketClass& message);
  // Another avatar in the starbase moved (144) or changed rooms (146).
  virtual void On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass& message);
  virtual void On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& message);
  // The position reached in the warp route (142).
  virtual void On_Warp_Index(const WarpIndexPacketClass& message);
  // An object's navigation entry (139) and its removal (140).
  virtual void On_Navigation(const NavigationPacketClass& message);
  virtual void On_Nav_Delete(const NavDeletePacketClass& message);
  // Galaxy-map data (137).
  virtual void On_Galaxy_Map(const GalaxyMapPacketClass& message);

  // Guilds, confirmed actions and groups, chat, notes, sub-parts and decals.
  virtual void On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket& message);     // type 186
  virtual void On_Guild_Question(const GuildSimpleSectorClientPacket& message);              // type 190
  virtual void On_Guild_Message(const GuildMessageSectorPacket& message);                    // type 194
  virtual void On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket& message);     // type 196
  virtual void On_CTA_Response(const CTAResponsePacketClass& message);                       // type 175
  virtual void On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass& message);    // type 176
  virtual void On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass& message);  // type 177
  virtual void On_Chat_List(const ClientChatListPacketClass& message);                       // type 150
  virtual void On_Chat_Event(const ClientChatEventPacketClass& message);                     // type 151
  virtual void On_Chat_Error(const ClientChatErrorPacketClass& message);                     // type 152
  virtual void On_Decals(const DecalPacketClass& message);                                   // type 15
  virtual void On_Name_Decal(const NameDecalPacketClass& message);                           // type 164
  virtual void On_Sub_Parts(const SubPartsPacket& message);                                  // type 166
  virtual void On_Note_List(const NoteListPacketClass& message);                             // type 169
  virtual void On_Note_Content(const NoteContentPacketClass& message);                       // type 170

  // Jobs, emotes, camera, incapacitance, avatar descriptions, spoken chat, verbs, talk trees, lounge.
  virtual void On_Job_List(const JobListPacketClass& message);                  // type 133
  virtual void On_Job_Description(const JobDescriptionPacketClass& message);    // type 134
  virtual void On_Job_Delete(const JobDeletePacketClass& message);              // type 135
  virtual void On_Job_Accept_Reply(const JobAcceptReplyPacketClass& message);   // type 136
  virtual void On_Notify_Emote(const NotifyEmotePacketClass& message);          // type 148
  virtual void On_Camera_Control(const CameraControlPacketClass& message);      // type 132
  virtual void On_Incapacitance_Details(const IncapacitanceDetailsPacket& message);  // type 130
  virtual void On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket& message);  // type 131
  virtual void On_Avatar_Desc(const AvatarDescPacketClass& message);            // type 92
  virtual void On_Message_Chatstream(const MessageChatstreamPacketClass& message);  // type 91
  virtual void On_Verb_List(const VerbListPacketClass& message);                // type 87
  virtual void On_Verb_Update(const VerbUpdatePacketClass& message);            // type 88
  virtual void On_Talk_Tree(const TalkTreePacketClass& message);                // type 80
  virtual void On_Talk_Tree_Action(const TalkTreeActionPacketClass& message);   // type 82
  virtual void On_Find_Member(const FindMemberPacketClass& message);            // type 79
  virtual void On_Lounge_NPC(const LoungeNPCPacketClass& message);              // type 78
};
