/*
 * Supplies the default reaction of a packet session to the messages handled here: a warning under
 * the "packet" tag that says what arrived, and nothing more. A handler receives a finished packet
 * object, or a plain status for the version response, leaves the session unchanged and returns
 * normally, so its caller gets no sign that the message went unused. The handlers share no state
 * and need no order of calls. Each warning has its own wording, so a log line leads back to one
 * handler, though often not by way of the method's name.
 */
#include "app/Packets/packet_session.h"

#include "base/report/debug_report.h"

#include "base/report/debug_report.h"

// Takes a bare number instead of a packet object, and is the one handler here that logs a received
// value: a status of 3 gives "version response 3 reached a session that does not handle it".
void PacketSessionClass::On_Version_Response(int32_t status) {
  DEBUG_WARN("packet", "version response %d reached a session that does not handle it", status);
}

// The parameter has a type but no name because the packet is not read; nothing of the ticket is
// kept in the session.
void PacketSessionClass::On_Ticket(const GlobalTicketPacketClass&) {
  DEBUG_WARN("packet", "ticket reached a session that does not handle it");
}

// A reported error neither ends nor changes the session here, and the warning leaves out the
// error's details.
void PacketSessionClass::On_Global_Error(const GlobalErrorPacketClass&) {
  DEBUG_WARN("packet", "global error reached a session that does not handle it");
}

// The lounge warning at the end of the file closes with the same words, so a log search for
// "character list reached" finds both.
void PacketSessionClass::On_Character_List(const AvatarListPacketClass&) {
  DEBUG_WARN("packet", "character list reached a session that does not handle it");
}

// ---- Relationships, cockpit notices, manufacturing, sounds, damage, items and trade ----

void PacketSessionClass::On_Relationship(const PlayerObjectRelationshipPacket&) {
  // The three player-object messages have separate handlers, so dealing with one of them elsewhere
  // does not silence the warnings for the others.
  DEBUG_WARN("packet", "relationship reached a session that does not handle it");
}

// Logs one warning per packet, not per update in it, because the contents are not walked.
void PacketSessionClass::On_Reaction_Updates(const PlayerObjectReactionUpdatePacket&) {
  DEBUG_WARN("packet", "reaction updates reached a session that does not handle it");
}

// The log speaks of "attacker updates" where the packet type says "is attacking"; the log's
// wording is the one to search for.
void PacketSessionClass::On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket&) {
  DEBUG_WARN("packet", "attacker updates reached a session that does not handle it");
}

// No interface is opened and no answer is sent.
void PacketSessionClass::On_Open_Interface(const OpenInterfacePacketClass&) {
  DEBUG_WARN("packet", "open-interface message reached a session that does not handle it");
}

void PacketSessionClass::On_Hull_Upgrade(const HullUpgradePacketClass&) {
  DEBUG_WARN("packet", "hull upgrade reached a session that does not handle it");
}

// The warning does not tell which way the permission went, since the packet is not read.
void PacketSessionClass::On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass&) {
  DEBUG_WARN("packet", "loot permission reached a session that does not handle it");
}

// The log calls this a "manufacturing selection", so a search for "manufacture set" finds nothing.
void PacketSessionClass::On_Manufacture_Set(const ManufactureSetPacketClass&) {
  DEBUG_WARN("packet", "manufacturing selection reached a session that does not handle it");
}

void PacketSessionClass::On_Sound(const SoundPacketClass&) {
  DEBUG_WARN("packet", "sound reached a session that does not handle it");
}

// Sound commands are logged apart from the sounds above, and no sound is started or stopped by
// either handler.
void PacketSessionClass::On_Sound_Command(const SoundCommandPacketClass&) {
  DEBUG_WARN("packet", "sound command reached a session that does not handle it");
}

void PacketSessionClass::On_Click_Indicator(const ClickIndicatorPacketClass&) {
  DEBUG_WARN("packet", "click indicator reached a session that does not handle it");
}

// The amount is not in the warning, and no object's state is changed.
void PacketSessionClass::On_Damage(const DamagePacketClass&) {
  DEBUG_WARN("packet", "damage report reached a session that does not handle it");
}

// No reply is sent for a trade action that ends here, so this body does not tell the sender that
// it went unused.
void PacketSessionClass::On_Trade(const TradePacketClass&) {
  DEBUG_WARN("packet", "trade action reached a session that does not handle it");
}

// Logged as an "item template"; the template is not stored, so later code cannot count on this
// handler having kept it.
void PacketSessionClass::On_Item_Base(const ItemBasePacketClass&) {
  DEBUG_WARN("packet", "item template reached a session that does not handle it");
}

void PacketSessionClass::On_Change_Base_Asset(const ChangeBaseAssetPacketClass&) {
  DEBUG_WARN("packet", "base asset change reached a session that does not handle it");
}

// ---- Sector session ----

void PacketSessionClass::On_Client_Redirect(const ClientRedirectPacketClass&) {
  // Opens and closes no connection: the redirect has no effect here, and its destination is not
  // logged.
  DEBUG_WARN("packet", "redirect reached a session that does not handle it");
}

// Has its own packet type and warning beside the redirect above, so the log shows which of the two
// went unused.
void PacketSessionClass::On_Server_Handoff(const ServerHandoffPacketClass&) {
  DEBUG_WARN("packet", "hand-off reached a session that does not handle it");
}

// Whatever target was set before stays as it was.
void PacketSessionClass::On_Set_Target(const SetTargetPacketClass&) {
  DEBUG_WARN("packet", "target change reached a session that does not handle it");
}

// A log search for "object effect reached" also finds the object-to-object warning, which ends in
// the same words.
void PacketSessionClass::On_Object_Effect(const ObjectEffectPacketClass&) {
  DEBUG_WARN("packet", "object effect reached a session that does not handle it");
}

// Likewise, "point effect reached" occurs inside the object-to-point warning; the start of the
// text tells the two apart.
void PacketSessionClass::On_Point_Effect(const PointEffectPacketClass&) {
  DEBUG_WARN("packet", "point effect reached a session that does not handle it");
}

void PacketSessionClass::On_Object_To_Object_Effect(const ObjectToObjectEffectPacketClass&) {
  DEBUG_WARN("packet", "object-to-object effect reached a session that does not handle it");
}

// The text follows the pattern of its neighbours, "object-to-... effect", with "effect" itself in
// the gap, hence the doubled word.
void PacketSessionClass::On_Object_To_Effect_Effect(const ObjectToEffectEffectPacketClass&) {
  DEBUG_WARN("packet", "object-to-effect effect reached a session that does not handle it");
}

void PacketSessionClass::On_Object_To_Point_Effect(const ObjectToPointEffectPacketClass&) {
  DEBUG_WARN("packet", "object-to-point effect reached a session that does not handle it");
}

// The log shortens this to "duration-linked effect" and leaves out the object-to-object part of
// the name.
void PacketSessionClass::On_Object_To_Object_Duration_Linked_Effect(const ObjectToObjectDurationLinkedEffectPacketClass&) {
  DEBUG_WARN("packet", "duration-linked effect reached a session that does not handle it");
}

// No effect is looked up or stopped, and the log does not say which one was meant.
void PacketSessionClass::On_Remove_Effect(const RemoveEffectPacketClass&) {
  DEBUG_WARN("packet", "effect removal reached a session that does not handle it");
}

void PacketSessionClass::On_Colorization(const ColorizationPacketClass&) {
  DEBUG_WARN("packet", "colorization reached a session that does not handle it");
}

// Positional updates come in six forms, each with its own handler: simple, advanced, planet,
// constant, formation and component. An update that ends in one of them moves nothing, and each
// one received makes one warning call.
void PacketSessionClass::On_Simple_Positional_Update(const SimplePositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "simple positional update reached a session that does not handle it");
}

void PacketSessionClass::On_Advanced_Positional_Update(const AdvancedPositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "advanced positional update reached a session that does not handle it");
}

void PacketSessionClass::On_Planet_Positional_Update(const PlanetPositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "planet positional update reached a session that does not handle it");
}

// The log gives the form of the update but not the object, so the warning alone does not show what
// stayed where it was.
void PacketSessionClass::On_Constant_Positional_Update(const ConstantPositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "constant positional update reached a session that does not handle it");
}

void PacketSessionClass::On_Formation_Positional_Update(const FormationPositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "formation positional update reached a session that does not handle it");
}

void PacketSessionClass::On_Component_Positional_Update(const ComponentPositionalUpdatePacketClass&) {
  DEBUG_WARN("packet", "component positional update reached a session that does not handle it");
}

// No object is made here, so later messages that refer to it cannot rely on this handler.
void PacketSessionClass::On_Create(const CreatePacketClass&) {
  DEBUG_WARN("packet", "create reached a session that does not handle it");
}

// Does not check that a create came first, since nothing is remembered between calls.
void PacketSessionClass::On_Start(const StartPacketClass&) {
  DEBUG_WARN("packet", "start reached a session that does not handle it");
}

// Releases nothing, as the create handler above allocates nothing.
void PacketSessionClass::On_Remove(const RemovePacketClass&) {
  DEBUG_WARN("packet", "remove reached a session that does not handle it");
}

// The confirmation ends nothing by itself: this body neither closes the session nor marks it as
// logged off.
void PacketSessionClass::On_Logoff_Confirmation(const LogoffConfirmationPacketClass&) {
  DEBUG_WARN("packet", "logoff confirmation reached a session that does not handle it");
}

// Sector set-up, view modes, starbases, render states, clock exchange, dialogs and aux data.

void PacketSessionClass::On_Starbase_Set(const StarbaseSetPacketClass&) {
  DEBUG_WARN("packet", "starbase set reached a session that does not handle it");
}

// Logged as an offer, but neither acceptance nor refusal goes out from here.
void PacketSessionClass::On_Starbase_Tow(const StarbaseTowPacketClass&) {
  DEBUG_WARN("packet", "starbase tow offer reached a session that does not handle it");
}

// No mode is switched, and the warning leaves out the one asked for.
void PacketSessionClass::On_Mode_Change(const ModeChangePacketClass&) {
  DEBUG_WARN("packet", "mode change reached a session that does not handle it");
}

// The log says just "attachment", without the "create" of the method's name.
void PacketSessionClass::On_Create_Attachment(const CreateAttachmentPacketClass&) {
  DEBUG_WARN("packet", "attachment reached a session that does not handle it");
}

void PacketSessionClass::On_Dialog(const DialogPacketClass&) {
  DEBUG_WARN("packet", "dialog reached a session that does not handle it");
}

void PacketSessionClass::On_Client_Ship(const ClientShipPacketClass&) {
  DEBUG_WARN("packet", "client ship reached a session that does not handle it");
}

// The parameters are not copied, so values the session already holds stay as they are.
void PacketSessionClass::On_Server_Parameters(const ServerParametersPacketClass&) {
  DEBUG_WARN("packet", "server parameters reached a session that does not handle it");
}

// The log drops the "Set" of the name, as it does for the client time, z band and bounding box
// below.
void PacketSessionClass::On_Set_Client_Type(const SetClientTypePacketClass&) {
  DEBUG_WARN("packet", "client type reached a session that does not handle it");
}

void PacketSessionClass::On_Spline(const SplinePacketClass&) {
  DEBUG_WARN("packet", "spline block reached a session that does not handle it");
}

void PacketSessionClass::On_Client_Avatar(const ClientAvatarPacketClass&) {
  DEBUG_WARN("packet", "client avatar reached a session that does not handle it");
}

// No clock is adjusted, and the time received is not logged.
void PacketSessionClass::On_Set_Client_Time(const SetClientTimePacketClass&) {
  DEBUG_WARN("packet", "client time reached a session that does not handle it");
}

// The four render state handlers keep nothing between calls, so an activation or deactivation is
// not checked against an earlier set-up.
void PacketSessionClass::On_Init_Render_State(const InitRenderStatePacketClass&) {
  DEBUG_WARN("packet", "render state set-up reached a session that does not handle it");
}

void PacketSessionClass::On_Activate_Render_State(const ActivateRenderStatePacketClass&) {
  DEBUG_WARN("packet", "render state activation reached a session that does not handle it");
}

// The text contains that of the plain activation, so a search for "render state activation
// reached" finds both; "one-time" marks this one.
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

// Covers the group packet alone; the "group reply" seen in the log comes from On_CTA_Response
// further down.
void PacketSessionClass::On_Group_Action(const GroupPacketClass&) {
  DEBUG_WARN("packet", "group action reached a session that does not handle it");
}

// The queued and pushed warnings below also end in "message line reached"; this text has no word
// in front of it.
void PacketSessionClass::On_Message_String(const MessageStringPacketClass&) {
  DEBUG_WARN("packet", "message line reached a session that does not handle it");
}

// "aux data reached" also matches the warning of the player-variable form below, which differs by
// its prefix.
void PacketSessionClass::On_Aux_Data(const AuxDataPacketClass&) {
  DEBUG_WARN("packet", "aux data reached a session that does not handle it");
}

void PacketSessionClass::On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass&) {
  DEBUG_WARN("packet", "player-variable aux data reached a session that does not handle it");
}

// ---- gadgets, message lines, starbase avatars, warps, navigation, galaxy map ----

void PacketSessionClass::On_Gadget(const GadgetPacketClass&) {
  DEBUG_WARN("packet", "gadget control reached a session that does not handle it");
}

// The first word of the warning separates queued from pushed lines; no line is queued or shown,
// and its text is not logged.
void PacketSessionClass::On_Queue_Message_Line(const QueueMessageLinePacketClass&) {
  DEBUG_WARN("packet", "queued message line reached a session that does not handle it");
}

void PacketSessionClass::On_Push_Message_Line(const PushMessageLinePacketClass&) {
  DEBUG_WARN("packet", "pushed message line reached a session that does not handle it");
}

void PacketSessionClass::On_Super_Line(const SuperLinePacketClass&) {
  DEBUG_WARN("packet", "super line reached a session that does not handle it");
}

// There is nothing to clear at this level, because the line handlers above keep no lines.
void PacketSessionClass::On_Clear_Message_Line(const ClearMessageLinePacketClass&) {
  DEBUG_WARN("packet", "clearing of the message lines reached a session that does not handle it");
}

void PacketSessionClass::On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass&) {
  DEBUG_WARN("packet", "starbase avatar update reached a session that does not handle it");
}

void PacketSessionClass::On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass&) {
  DEBUG_WARN("packet", "starbase room update reached a session that does not handle it");
}

// The index itself does not appear in the warning.
void PacketSessionClass::On_Warp_Index(const WarpIndexPacketClass&) {
  DEBUG_WARN("packet", "warp index reached a session that does not handle it");
}

void PacketSessionClass::On_Navigation(const NavigationPacketClass&) {
  DEBUG_WARN("packet", "navigation entry reached a session that does not handle it");
}

// No entry is looked up: the navigation handler above stores none that could be taken away.
void PacketSessionClass::On_Nav_Delete(const NavDeletePacketClass&) {
  DEBUG_WARN("packet", "navigation deletion reached a session that does not handle it");
}

void PacketSessionClass::On_Galaxy_Map(const GalaxyMapPacketClass&) {
  DEBUG_WARN("packet", "galaxy-map data reached a session that does not handle it");
}

// Guilds, confirmed actions and groups, chat, notes, sub-parts and decals.

void PacketSessionClass::On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket&) {
  // Logged as a question, like the rename message below, but no answer goes back from here.
  DEBUG_WARN("packet", "guild recruiting question reached a session that does not handle it");
}

// The warning does not say which question was asked, because the packet is not read.
void PacketSessionClass::On_Guild_Question(const GuildSimpleSectorClientPacket&) {
  DEBUG_WARN("packet", "guild question reached a session that does not handle it");
}

void PacketSessionClass::On_Guild_Message(const GuildMessageSectorPacket&) {
  DEBUG_WARN("packet", "guild message reached a session that does not handle it");
}

void PacketSessionClass::On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket&) {
  DEBUG_WARN("packet", "guild rename question reached a session that does not handle it");
}

// The log calls this a "group reply"; the letters CTA do not occur in the text.
void PacketSessionClass::On_CTA_Response(const CTAResponsePacketClass&) {
  DEBUG_WARN("packet", "group reply reached a session that does not handle it");
}

// The offer is not kept and no timer is started for it.
void PacketSessionClass::On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass&) {
  DEBUG_WARN("packet", "confirmed-action offer reached a session that does not handle it");
}

// Looks for no matching offer, since the handler above remembers none.
void PacketSessionClass::On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass&) {
  DEBUG_WARN("packet", "confirmed-action timeout reached a session that does not handle it");
}

void PacketSessionClass::On_Chat_List(const ClientChatListPacketClass&) {
  DEBUG_WARN("packet", "chat list reached a session that does not handle it");
}

void PacketSessionClass::On_Chat_Event(const ClientChatEventPacketClass&) {
  DEBUG_WARN("packet", "chat event reached a session that does not handle it");
}

// Logged as a "chat outcome", so a log search for chat errors misses it.
void PacketSessionClass::On_Chat_Error(const ClientChatErrorPacketClass&) {
  DEBUG_WARN("packet", "chat outcome reached a session that does not handle it");
}

void PacketSessionClass::On_Decals(const DecalPacketClass&) {
  DEBUG_WARN("packet", "decal list reached a session that does not handle it");
}

// Appears in the log as a "name plate", not as a decal.
void PacketSessionClass::On_Name_Decal(const NameDecalPacketClass&) {
  DEBUG_WARN("packet", "name plate reached a session that does not handle it");
}

void PacketSessionClass::On_Sub_Parts(const SubPartsPacket&) {
  DEBUG_WARN("packet", "sub-part list reached a session that does not handle it");
}

// The list and the content of a note are separate messages, and neither handler needs the other to
// have run.
void PacketSessionClass::On_Note_List(const NoteListPacketClass&) {
  DEBUG_WARN("packet", "note list reached a session that does not handle it");
}

void PacketSessionClass::On_Note_Content(const NoteContentPacketClass&) {
  DEBUG_WARN("packet", "note content reached a session that does not handle it");
}

// The four job handlers keep nothing between calls: a description, deletion or accept reply is not
// matched to a list received earlier.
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

// Neither this nor the rescue confirmation below records a state, so the confirmation is not
// checked against details received before.
void PacketSessionClass::On_Incapacitance_Details(const IncapacitanceDetailsPacket&) {
  DEBUG_WARN("packet", "incapacitance details reached a session that does not handle it");
}

void PacketSessionClass::On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket&) {
  DEBUG_WARN("packet", "rescue confirmation reached a session that does not handle it");
}

void PacketSessionClass::On_Avatar_Desc(const AvatarDescPacketClass&) {
  DEBUG_WARN("packet", "avatar description reached a session that does not handle it");
}

// Logged as a "spoken chat line", which sets it apart from the chat list, event and outcome
// messages above.
void PacketSessionClass::On_Message_Chatstream(const MessageChatstreamPacketClass&) {
  DEBUG_WARN("packet", "spoken chat line reached a session that does not handle it");
}

void PacketSessionClass::On_Verb_List(const VerbListPacketClass&) {
  DEBUG_WARN("packet", "verb list reached a session that does not handle it");
}

// The update is applied to no list, as the verb list handler above keeps none.
void PacketSessionClass::On_Verb_Update(const VerbUpdatePacketClass&) {
  DEBUG_WARN("packet", "verb update reached a session that does not handle it");
}

void PacketSessionClass::On_Talk_Tree(const TalkTreePacketClass&) {
  DEBUG_WARN("packet", "talk tree reached a session that does not handle it");
}

// Works without a talk tree having arrived first, and the action received is not logged.
void PacketSessionClass::On_Talk_Tree_Action(const TalkTreeActionPacketClass&) {
  DEBUG_WARN("packet", "talk tree action reached a session that does not handle it");
}

// The warning does not say whether a member was found.
void PacketSessionClass::On_Find_Member(const FindMemberPacketClass&) {
  DEBUG_WARN("packet", "member search result reached a session that does not handle it");
}

// The leading "lounge" in the text is what separates this warning from that of On_Character_List.
void PacketSessionClass::On_Lounge_NPC(const LoungeNPCPacketClass&) {
  DEBUG_WARN("packet", "lounge character list reached a session that does not handle it");
}
