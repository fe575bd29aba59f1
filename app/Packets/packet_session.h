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
