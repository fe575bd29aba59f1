/*
 * Turns each handled message into one short line of text, so a test can check which operation ran,
 * in what order and with what content by comparing strings. The overrides share one path: each
 * picks a field or a list's size from the message and passes the line to Note, which appends it to
 * Calls. The functions in social_wire serve the other end: they append to the caller's buffer, so
 * a payload takes its layout from the order of the calls.
 */
#pragma once
// A session that records which operation the received job, emote, camera, incapacitance, avatar,
// chat, verb, talk-tree, member and lounge messages call, and byte helpers for their payloads.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pkverb.h"

// Each function is marked override, so a changed signature in the session class stops the build
// instead of leaving a message unrecorded. An operation not overridden here adds no line of its
// own.
struct InteractionSessionRecorder : PacketSessionClass {
  void On_Job_List(const JobListPacketClass& m) override { Note("jobs " + std::to_string(m.Jobs.size())); }
  void On_Job_Description(const JobDescriptionPacketClass& m) override { Note("job " + m.Title); }
  void On_Job_Delete(const JobDeletePacketClass& m) override { Note("job delete " + std::to_string(m.JobID)); }
  void On_Job_Accept_Reply(const JobAcceptReplyPacketClass& m) override {
    Note("job reply " + std::to_string(m.AcceptStatus));
  }
  void On_Notify_Emote(const NotifyEmotePacketClass& m) override { Note("emote " + std::to_string(m.Emote)); }
  void On_Camera_Control(const CameraControlPacketClass& m) override { Note("camera " + std::to_string(m.Message)); }
  // The name is joined on as it is, so an empty one leaves "details " with its space at the end.
  void On_Incapacitance_Details(const IncapacitanceDetailsPacket& m) override { Note("details " + m.Name); }
  void On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket& m) override { Note("rescued " + m.Message); }
  void On_Avatar_Desc(const AvatarDescPacketClass& m) override { Note("avatar " + std::to_string(m.GameID)); }
  void On_Message_Chatstream(const MessageChatstreamPacketClass& m) override {
    Note("chat " + std::to_string(m.ShipID));
  }
  void On_Verb_List(const VerbListPacketClass& m) override { Note("verbs " + std::to_string(m.Verbs.size())); }
  // Drops come before adds: one dropped and two added verbs give "verb update 1 2".
  void On_Verb_Update(const VerbUpdatePacketClass& m) override {
    Note("verb update " + std::to_string(m.Drops.size()) + " " + std::to_string(m.Adds.size()));
  }
  void On_Talk_Tree(const TalkTreePacketClass& m) override { Note("talk " + m.NPCSay); }
  void On_Talk_Tree_Action(const TalkTreeActionPacketClass& m) override { Note("talk action " + std::to_string(m.Action)); }
  void On_Find_Member(const FindMemberPacketClass& m) override { Note("members " + std::to_string(m.PlayerList.size())); }
  void On_Lounge_NPC(const LoungeNPCPacketClass& m) override { Note("lounge " + std::to_string(m.AvatarEntries.size())); }

  void Note(const std::string& call) { Calls.push_back(call); }
  // In order of arrival. Nothing here empties it, so a recorder used for several messages keeps
  // the lines of all of them.
  std::vector<std::string> Calls;
};

namespace social_wire {

// Payload builders: little-endian and big-endian 32-bit fields, texts with their zero.
inline void Put_LE32(std::vector<uint8_t>& to, int32_t value) {
  // Made unsigned so that the shifts move plain bits for negative values too: -2 is written as FE
  // FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put_BE32(std::vector<uint8_t>& to, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  // Starts from the top byte, so 1 is written as 00 00 00 01.
  for (int i = 3; i >= 0; --i) to.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put_LE16(std::vector<uint8_t>& to, int16_t value) {
  to.push_back(static_cast<uint8_t>(value & 0xFF));
  // The cast to unsigned keeps the sign from spreading in the shift; -1 gives FF in both bytes.
  to.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF));
}
inline void Put_Text(std::vector<uint8_t>& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
  to.push_back(0);
}
inline void Put_Bytes(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  // Adds neither a size nor a zero; a caller that needs one writes it separately.
  to.insert(to.end(), bytes.begin(), bytes.end());
}
// The payload of a whole message's bytes.
inline std::vector<uint8_t> Payload_Of(const std::vector<uint8_t>& wire) {
  // The wire must hold at least a whole header, as the range starts just after it. A message of a
  // header alone gives an empty payload.
  return std::vector<uint8_t>(wire.begin() + PACKET_HEADER_SIZE, wire.end());
}
// The describe text of a message.
inline std::string Describe_Of(PacketClass& packet, int size = 512) {
  // Filled with 7F so that the buffer has no zero beforehand: the returned text ends where
  // Describe wrote one, and Describe has to write it within size bytes.
  std::vector<char> text(static_cast<size_t>(size), '\x7F');
  packet.Describe(text.data(), size);
  return text.data();
}

}  // namespace social_wire
