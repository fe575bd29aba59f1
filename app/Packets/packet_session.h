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
};
