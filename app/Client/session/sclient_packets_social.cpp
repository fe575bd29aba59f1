// The space client's handlers of the server's chat lines, message lines, dialogs, camera requests,
// notes, guild questions and messages, confirmed actions, calls to arms and trades. Every handler runs
// in its own profile scope and consumes its message whatever happened.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "Qflib/profile.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/toggle_gadget.h"
#include "app/Packets/pkgadget.h"
#include "app/Client/session/sclient.h"
#include "app/Audio/footsteps.h"
#include "app/Audio/music_manager.h"
#include "app/Client/world/object_displays.h"
#include "app/Client/world/client_object.h"
#include "app/shared/game_def_text.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pknote_decal.h"
#include "app/shared/bitset.h"
#include "app/shared/linear_buffer.h"
#include "base/report/debug_report.h"

namespace {

constexpr int32_t NOTE_CHAT_TYPE = 2;
constexpr int DIALOG_BOX_WIDTH = 320;

// A text block of the wire as a text: up to its first zero, or all of it when it has none.
std::string Block_Text(const char* bytes, size_t size) {
  if (bytes == nullptr) return std::string();
  // The length is searched within the block's size, so a field filled to its last byte, with no
  // zero in it, is not read beyond its end. Four bytes holding a, b, zero, c give "ab"; four
  // letters give all four.
  return std::string(bytes, strnlen(bytes, size));
}

// A send time as a calendar text without its line end.
std::string Calendar_Text(int32_t sent_time) {
  const time_t when = static_cast<time_t>(sent_time);
  // ctime_r writes its text into this buffer, which has to hold at least 26 bytes, and uses no
  // shared static one. It fails for a time it cannot express; the caller then gets an empty text.
  char text[64] = {};
  if (ctime_r(&when, text) == nullptr) return std::string();
  std::string result(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

}  // namespace

// ---- chat lines, message lines, dialogs ----

void SpaceClientClass::On_Message_String(const MessageStringPacketClass& message) {
  ProfileScopeClass scope("MessageStringPacketClass::Process_Packet()");
  // A negative size has to become zero before the cast: as a size_t, -1 would be the largest bound
  // there is and would take the limit off the search for the zero.
  const std::string text = Block_Text(message.String, message.Size > 0 ? size_t(message.Size) : 0);
  Add_Chat_Message(message.Color, text.c_str(), false);
}

void SpaceClientClass::On_Queue_Message_Line(const QueueMessageLinePacketClass& message) {
  ProfileScopeClass scope("QueueMessageLinePacketClass::Process_Packet()");
  if (LineDisplay == nullptr) return;
  LineDisplay->Queue_Message(message.String.c_str(), message.TimeMS, message.Ephemeral_Type.c_str());
}

void SpaceClientClass::On_Push_Message_Line(const PushMessageLinePacketClass& message) {
  ProfileScopeClass scope("PushMessageLinePacketClass::Process_Packet()");
  if (LineDisplay == nullptr) return;
  LineDisplay->Push_Message(message.String.c_str(), message.TimeMS, message.Ephemeral_Type.c_str());
}

void SpaceClientClass::On_Super_Line(const SuperLinePacketClass& message) {
  ProfileScopeClass scope("SuperLinePacketClass::Process_Packet()");
  if (LineDisplay == nullptr) return;
  LineDisplay->Set_Super_Line(message.String.c_str());
}

void SpaceClientClass::On_Clear_Message_Line(const ClearMessageLinePacketClass&) {
  ProfileScopeClass scope("ClearMessageLinePacketClass::Process_Packet()");
  if (LineDisplay == nullptr) return;
  LineDisplay->Clear_Lines();
}

void SpaceClientClass::On_Dialog(const DialogPacketClass& message) {
  ProfileScopeClass scope("DialogPacketClass::Process_Packet()");
  if (CurrentView == nullptr) return;
  DialogBoxClass* dialog = Peek_Dialog_Box();
  if (dialog == nullptr) return;
  const char* name = "server_message";
  switch (message.Type) {
    case 0: name = "OK"; break;
    case 1: name = "YES_NO"; break;
    case 2: name = "OK_CANCEL"; break;
    default: break;
  }
  const std::string text = Block_Text(message.String.data(), message.String.size());
  // Nothing in the session takes the answer of a server's box, whatever its buttons, and nothing goes
  // back to the server: every kind closes on the player's choice. A box kept for an answer would stay on
  // show for good, and every later dialog would wait behind it.
  dialog->Show(name, false, text.c_str(), DIALOG_BOX_WIDTH, true, false);
}

void SpaceClientClass::On_Gadget(const GadgetPacketClass& message) {
  ProfileScopeClass scope("GadgetPacketClass::Process_Packet()");
  ClientViewClass* view = InputView != nullptr ? InputView : CurrentView;
  GadgetListManager* gadgets = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  const std::string name = message.Get_Gadget_Name();
  GadgetClass* gadget = gadgets != nullptr ? gadgets->Find_Gadget_By_Name(name.c_str()) : nullptr;
  if (!gadget) {
    FAIL_IF(!gadget);
    return;
  }
  const int32_t function = message.Function;
  // Function is a set of bits and one message may carry several: 21 is 16 + 4 + 1, so it switches
  // a toggle on, enables the gadget and starts the flashing. In each pair the second bit wins, as
  // its line runs last: 12 (4 + 8) leaves the gadget disabled. A gadget that is no toggle skips
  // bits 1 and 2 and still takes the others.
  if ((function & 3) != 0) {
    if (ToggleButtonGadgetInterface* toggle = As_Toggle_Button(gadget)) {
      if (function & 1) toggle->Set_Toggle_State(true);
      if (function & 2) toggle->Set_Toggle_State(false);
    }
  }
  if (function & 4) gadget->Set_Enabled(true);
  if (function & 8) gadget->Set_Enabled(false);
  if (CurrentView != nullptr) {
    if (function & 16) gadget->Start_Flashing(false, CurrentView);
    if (function & 32) gadget->Stop_Flashing();
  }
}

void SpaceClientClass::On_Group_Action(const GroupPacketClass& message) {
  ProfileScopeClass scope("GroupPacketClass::Process_Packet()");
  if (CurrentView == nullptr || message.Type != 1) return;
  DialogBoxClass* dialog = Peek_Dialog_Box();
  if (dialog == nullptr) return;
  const std::string text = Block_Text(message.String.data(), message.String.size());
  dialog->Show("GROUP_INVITE", false, text.c_str(), DIALOG_BOX_WIDTH, false, false);
}

void SpaceClientClass::On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket& message) {
  ProfileScopeClass scope("IncapacitanceRescueConfirmationPacket::Process_Packet(void * instance)");
  // The text goes in as an argument and not as the format, so a percent sign in it is shown and
  // not interpreted.
  Add_Chat_Message_Format(5, "%s", message.Message.c_str());
}

void SpaceClientClass::On_Hull_Upgrade(const HullUpgradePacketClass&) {
  ProfileScopeClass scope("HullUpgradePacketClass::Process_Packet(void * instance)");
}

// ---- camera requests ----

void SpaceClientClass::On_Camera_Control(const CameraControlPacketClass& message) {
  ProfileScopeClass scope("CameraControlPacketClass::Process_Packet(void * instance)");
  // Camera target slots: 0 first, 1 second, 2 third, 3 landing target, 4 fourth.
  int32_t request = -1;
  bool suppress_warp = false;
  // The switch picks the camera request and fills the target slot; the effects below follow from
  // it. Message 4, for one, gives request 6, puts the id in slot 4 and suppresses the warp effects
  // of the second object. Messages 0 and 5 share slot 0, and message 7 empties slot 2. An unknown
  // message returns before anything has changed.
  switch (message.Message) {
    case 0: request = 12; CameraTargets[0] = message.GameID; break;
    case 1: request = 13; CameraTargets[1] = message.GameID; break;
    case 2: request = 0; break;
    case 3: request = 15; CameraTargets[2] = message.GameID; break;
    case 4: request = 6; CameraTargets[4] = message.GameID; suppress_warp = true; break;
    case 5: request = 10; CameraTargets[0] = message.GameID; suppress_warp = true; break;
    case 6: request = 23; break;
    case 7: request = 16; CameraTargets[2] = 0; break;
    default: return;
  }
  if (suppress_warp) {
    if (ClientObjectClass* second = Get_Second_Object()) {
      Set_Warp_Effects_Suppressed(*second, true);
      Stop_Looping_Effects(*second);
    }
  }
  if (message.Message == 5) {
    ChannelSounds->Play_On_Channel("Docking_Init", 2);
    // The current theme fades out over two seconds.
    if (MusicManager != nullptr) MusicManager->Fade_Out_Current();
  }
  // The request comes last, so the target slot that belongs to it is already filled. Without a
  // camera manager the target stays recorded and no request is made.
  if (CameraManager != nullptr) CameraManager->Add_Request(request);
}

// ---- notes ----

void SpaceClientClass::On_Note_List(const NoteListPacketClass& message) {
  ProfileScopeClass scope("NoteListPacketClass::Process_Packet(void * instance)");
  for (const NoteEntry& note : message.Notes) {
    // The whole line is shown: the calendar text's line end is dropped, never a character of the note.
    const std::string when = Calendar_Text(note.SentTime);
    const std::string sender = Block_Text(note.Sender, sizeof(note.Sender));
    Add_Chat_Message_Format(NOTE_CHAT_TYPE, "%3d : %s : %s", note.Number, sender.c_str(), when.c_str());
  }
  Add_Chat_Message(NOTE_CHAT_TYPE, "Usage: /mail read X or /mail delete X", false);
}

void SpaceClientClass::On_Note_Content(const NoteContentPacketClass& message) {
  ProfileScopeClass scope("NoteContentPacketClass::Process_Packet()");
  const std::string sender = Block_Text(message.Sender, sizeof(message.Sender));
  Add_Chat_Message_Format(NOTE_CHAT_TYPE, "From: %s", sender.c_str());
  Add_Chat_Message_Format(NOTE_CHAT_TYPE, "Sent: %s", Calendar_Text(message.SentTime).c_str());
  // The body's lines: the runs between line-end characters, empty ones skipped.
  const std::string& body = message.Text;
  size_t start = 0;
  // Example: "Hi\r\n\r\nBye" has nine characters. From 0 the search stops at 2 and "Hi" is shown;
  // from 3, 4 and 5 it stops at once, so nothing is; from 6 it finds no line end, takes 9 as the
  // stop and shows "Bye". The start then becomes 10, past the size, and the loop ends.
  while (start < body.size()) {
    const size_t end = body.find_first_of("\r\n", start);
    const size_t stop = end == std::string::npos ? body.size() : end;
    if (stop > start) Add_Chat_Message(NOTE_CHAT_TYPE, body.substr(start, stop - start).c_str(), false);
    start = stop + 1;
  }
}

// ---- guilds ----

void SpaceClientClass::On_Guild_Question(const GuildSimpleSectorClientPacket& message) {
  ProfileScopeClass scope("GuildSimpleSectorClientPacket::Process_Packet");
  const std::string& param = message.OptionalParam;
  std::string question;
  const char* dialog = nullptr;
  // Each accepted type sets both the question and the name of its dialog. Any other type returns,
  // so the dialog's name is not null further down. The parameter goes along for every accepted
  // type, even for 7 and 9, whose questions do not contain it.
  switch (message.Type) {
    case 0: question = "Are you sure you want to create a guild named '" + param + "'?"; dialog = "GUILD_LEADER_CONFIRM"; break;
    case 1: question = "Are you sure you want to promote " + param + "?"; dialog = "GUILD_PROMOTE_CONFIRM"; break;
    case 3: question = "Are you sure you want to demote " + param + "?"; dialog = "GUILD_DEMOTE_CONFIRM"; break;
    case 5: question = "Are you sure you want to remove " + param + " from the guild?"; dialog = "GUILD_REMOVE_CONFIRM"; break;
    case 7: question = "Are you sure you want to leave the guild?"; dialog = "GUILD_LEAVE_CONFIRM"; break;
    case 9: question = "Are you sure you want to disband your whole guild?"; dialog = "GUILD_DISBAND_CONFIRM"; break;
    case 11: question = "Are you sure you want to disband '" + param + "'?"; dialog = "GUILD_GM_DISBAND_CONFIRM"; break;
    default: G_ASSERT(0); return;
  }
  Show_Confirm_Dialog(question.c_str(), dialog, param.c_str());
}

void SpaceClientClass::On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket& message) {
  ProfileScopeClass scope("GuildRecruitConfirmSectorPacket::Process_Packet");
  const std::string question = message.InviterName + " is inviting you to join " + message.GuildName + ". Do you accept?";
  Show_Confirm_Dialog(question.c_str(), "GUILD_RECRUIT_CONFIRM", message.InviterName.c_str());
}

void SpaceClientClass::On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket& message) {
  ProfileScopeClass scope("GuildGMRenameConfirmSectorPacket::Process_Packet");
  const std::string question =
      "Are you sure you want to rename '" + message.OldGuildName + "' to '" + message.NewGuildName + "'?";
  Show_Confirm_Dialog(question.c_str(), "GUILD_GM_RENAME_CONFIRM", "");
}

void SpaceClientClass::On_Guild_Message(const GuildMessageSectorPacket& message) {
  ProfileScopeClass scope("GuildMessageSectorPacket::Process_Packet");
  const char* format = Get_Guild_Message(message.MessageType);
  if (format == nullptr) return;
  // The message text is copied because Substitute_Symbols replaces the names in place, and the
  // text that was looked up must stay as it is for the next message. Both names are offered
  // whether or not the text uses them.
  std::string text = format;
  const std::unordered_map<std::string, std::string> symbols = {{"OtherName", message.OtherName},
                                                                {"GuildName", message.GuildName}};
  Substitute_Symbols(text, symbols);
  Add_Guild_Message(8, text.c_str(), message.MessageType, false);
}

// ---- groups, confirmed actions, trades ----

void SpaceClientClass::On_CTA_Response(const CTAResponsePacketClass& message) {
  ProfileScopeClass scope("CTAResponsePacketClass::Process_Packet");
  const int32_t request = message.RequestType;
  if (request == 13) return;
  if (request != 14 && request != 15 && request != 17) {
    G_ASSERT(false);
    return;
  }
  // The flag follows the server before the group is looked at: with a group set, request 15 still
  // turns it on and then returns, without telling the social area. Request 17 leaves the flag
  // alone and goes through to the social area with or without a group.
  if (request == 14) CTAFlag = false;
  if (request == 15) CTAFlag = true;
  if (request != 17 && Group_Info_Is_Set()) return;
  ClientViewClass* mainview = MainView;
  if (REPORT_IF(!mainview)) return;
  const int32_t operation = request == 14   ? SessionSocialArea::GROUP_CTA_OFF
                            : request == 15 ? SessionSocialArea::GROUP_CTA_ON
                                            : SessionSocialArea::GROUP_CTA_MEMBER_ANSWERED;
  const bool group_interface = Areas.Social->Group_CTA(this, operation, message.AvatarID);
  FAIL_IF(!group_interface);
}

void SpaceClientClass::On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass& message) {
  Offer_Confirmed_Action(message.Message.c_str(), message.ID, message.Type);
}

void SpaceClientClass::On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass& message) {
  // This call takes the type first and the id second, the reverse of the offer above; keep the
  // order when changing either.
  Confirmed_Action_Timeout(message.Type, message.ID);
}

bool SpaceClientClass::Can_Be_Trade_Partner(int32_t id) {
  // Zero is what On_Trade stores when a trade has ended, so it cannot name a partner. Neither can
  // the player or the second object. Anyone else is known by a client object or, failing that, by
  // an avatar description alone.
  if (id == 0 || id == Get_Player_ID() || id == Get_Second_Object_ID()) return false;
  return Find_Object(id) != nullptr || Get_Avatar_Description(id) != nullptr;
}

// Only the opening, type 0, brings a partner to be checked; the other types work on the trade
// already under way and do not have their PartnerID looked at.
void SpaceClientClass::On_Trade(const TradePacketClass& message) {
  ProfileScopeClass scope("TradePacketClass::Process_Packet(void * instance)");
  // A trade opened with the player's own id, or with an id the session does not know, is refused.
  if (message.Type == 0 && REPORT_IF(!Can_Be_Trade_Partner(message.PartnerID))) return;
  // In the starbase the starbase view's trade window serves, and its interface is told too.
  const bool in_starbase = In_Starbase_View();
  ClientViewClass* view = in_starbase ? static_cast<ClientViewClass*>(StarbaseView) : MainView;
  if (view == nullptr || !Areas.Social->Has_Trade_Window(this, view)) return;
  auto interaction = [&](int32_t mode) {
    if (in_starbase) Areas.Hud->Set_Starbase_Interaction(this, mode);
  };
  auto trade = [&](int32_t operation, bool flag) { Areas.Social->Trade_Window(this, view, operation, flag); };
  // The window is told while the partner id is in place: type 0 sets the id before the activation,
  // and types 1 and 2 clear it only after the window has been told of the end. Turning either
  // order round would have the window work with an id of 0 or of an earlier partner.
  switch (message.Type) {
    case 0:
      Set_Trade_Partner_ID(message.PartnerID);
      trade(SessionSocialArea::TRADE_ACTIVATE, true);
      interaction(8);
      break;
    case 1:
      trade(SessionSocialArea::TRADE_DEACTIVATE, false);
      Set_Trade_Partner_ID(0);
      interaction(0);
      break;
    case 2:
      trade(SessionSocialArea::TRADE_COMPLETED, true);
      Set_Trade_Partner_ID(0);
      interaction(0);
      break;
    case 3:
    case 4:
      // Types 3 and 4 share one operation and differ in the flag: 3 passes true, 4 false. Types 5
      // and 6 do the same for the confirmation.
      trade(SessionSocialArea::TRADE_AWAITING_CONFIRMATION, message.Type == 3);
      break;
    case 5:
    case 6:
      trade(SessionSocialArea::TRADE_CONFIRMED, message.Type == 5);
      break;
    default: break;
  }
}

// ---- the galaxy map ----

// The answer to a layout carries the layout's value, the bit set's byte count and the bit set.
const int32_t SpaceClientClass::MAX_GALAXY_MAP_SLOTS = (MAX_PACKET_PAYLOAD - 16) * 8;

void SpaceClientClass::On_Galaxy_Map(const GalaxyMapPacketClass& message) {
  ProfileScopeClass scope("GalaxyMapPacketClass::Process_Packet(void * instance)");
  SessionGalaxyMap* map = GalaxyMap;
  if (REPORT_IF(!map)) return;
  const int32_t size = std::min<int32_t>(std::max<int32_t>(message.Size, 0), int32_t(message.Data.size()));
  LinearBuffer buffer(const_cast<char*>(message.Data.data()), size, 1024, false);
  const int32_t type = message.Type;
  if (type < 1 || type > 8) {
    G_ASSERT(false);
    return;
  }
  if (type == 3) {
    int32_t value = 0;
    int32_t capacity = 0;
    if (REPORT_IF(buffer.Read(&value, 4) != 4 || buffer.Read(&capacity, 4) != 4)) return;
    // A capacity beyond what an answer can describe (or below nothing) is refused and bounded.
    if (REPORT_IF(capacity < 0 || capacity > MAX_GALAXY_MAP_SLOTS)) {
      capacity = std::clamp(capacity, 0, MAX_GALAXY_MAP_SLOTS);
    }
    // The map only grows here: a smaller capacity leaves it as it is, and the answer then
    // describes all the slots it has, up to the limit.
    if (map->Slot_Count() < capacity) {
      map->Grow(capacity);
    }
    const int32_t slots = map->Slot_Count();
    // The bit set gets at least one bit, even for a map without slots, and at most what an answer
    // can hold. With 0 slots it has one bit and the loop, bounded by the slots, does not run, so
    // Holds is not asked for a slot that does not exist.
    const int32_t bit_count = std::min(std::max(slots, 1), MAX_GALAXY_MAP_SLOTS);
    BitSet held(bit_count);
    for (int32_t slot = 0; slot < std::min(slots, bit_count); ++slot) {
      if (map->Holds(slot)) held.Set(slot);
    }
    LinearBuffer answer(0, 1024);
    const int32_t byte_count = held.Get_Byte_Count();
    answer.Write(&value, 4);
    answer.Write(&byte_count, 4);
    answer.Write(held.Get_Buffer(), byte_count);
    GalaxyMapRequestPacketClass reply(answer);
    Send_Packet(&reply);
    // A layout sets the count to 1, however often one comes, and each later update adds one. The
    // assertion below wants a version other than zero, so a layout has to come before the other
    // types.
    GalaxyMapVersion = 1;
    return;
  }
  int32_t Version = GalaxyMapVersion;
  G_ASSERT(Version);
  switch (type) {
    case 1:
      // Whole ids only: a size of 10 gives two, and the two bytes left over are not read.
      for (int32_t i = 0; i < size / 4; ++i) {
        int32_t id = 0;
        buffer.Read(&id, 4);
        map->Remove_Object(id);
      }
      break;
    case 2: {
      const BitSet bits(reinterpret_cast<const uint8_t*>(message.Data.data()), size);
      map->Set_Bits(bits);
      break;
    }
    // Types 1, 2 and 3 have been dealt with and the range was tested above, so just 4 to 8 get
    // here. Nothing has been read from the buffer yet, so Add starts at the first byte.
    default: map->Add(type, buffer); break;
  }
  ++GalaxyMapVersion;
}
