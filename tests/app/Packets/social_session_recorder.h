/*
 * Records session callbacks as text and offers two helpers for checking messages. Each override
 * passes a label and its message to Note, which appends the label and the describe text to Calls
 * in call order. Describe_Text_Of yields the same kind of text without a session, so a test can
 * build its expected entries with it. Payload_Of builds a message and returns its bytes without
 * the header.
 */
#pragma once
// A session that records which of the guild, group, chat, note, sub-part and decal operations the
// received messages call, as "<operation> <describe text>".

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pknote_decal.h"

struct SocialSessionRecorder : PacketSessionClass {
  void Note(const char* operation, const PacketClass& message) {
    // The same 512 limit as the default of Describe_Text_Of, so that long texts are bounded alike
    // in both.
    char text[512] = {};
    const_cast<PacketClass&>(message).Describe(text, sizeof text);
    Calls.push_back(std::string(operation) + " " + text);
  }
  void On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket& m) override { Note("recruit", m); }
  void On_Guild_Question(const GuildSimpleSectorClientPacket& m) override { Note("question", m); }
  // Some labels contain a space, so an entry cannot be split at its first space to get the label.
  void On_Guild_Message(const GuildMessageSectorPacket& m) override { Note("guild message", m); }
  void On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket& m) override { Note("rename", m); }
  void On_CTA_Response(const CTAResponsePacketClass& m) override { Note("cta", m); }
  void On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass& m) override { Note("offer", m); }
  void On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass& m) override { Note("timeout", m); }
  void On_Chat_List(const ClientChatListPacketClass& m) override { Note("chat list", m); }
  void On_Chat_Event(const ClientChatEventPacketClass& m) override { Note("chat event", m); }
  void On_Chat_Error(const ClientChatErrorPacketClass& m) override { Note("chat error", m); }
  void On_Decals(const DecalPacketClass& m) override { Note("decals", m); }
  void On_Name_Decal(const NameDecalPacketClass& m) override { Note("name decal", m); }
  void On_Sub_Parts(const SubPartsPacket& m) override { Note("sub parts", m); }
  void On_Note_List(const NoteListPacketClass& m) override { Note("notes", m); }
  void On_Note_Content(const NoteContentPacketClass& m) override { Note("note", m); }
  std::vector<std::string> Calls;
};

// The describe text of a message, written into a buffer of the given size.
inline std::string Describe_Text_Of(PacketClass& packet, int size = 512) {
  // One zero byte more than Describe is told about, so the result ends inside the buffer even if
  // all of size is filled; a size of 0 gives an empty string.
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  packet.Describe(text.data(), size);
  return text.data();
}

// The payload bytes of a message's wire form.
inline std::vector<uint8_t> Payload_Of(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  // A message that fails to build gives the same empty result as one without a payload, so a test
  // that must tell them apart has to check the build itself.
  if (!raw) return {};
  // Copies the bytes out, as raw and its buffer are gone once the function returns.
  return std::vector<uint8_t>(raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
}
