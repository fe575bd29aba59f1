// The client's handling of messages it never expects to receive: each reports and answers true, so
// the session drops the message and goes on draining its connection.

#include "app/Packets/gameedit/pkgekv.h"
#include "app/Packets/gameedit/pkgeobj.h"
#include "app/Packets/gameedit/pkgespwn.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkchatproxy.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pknote_decal.h"
#include "app/Packets/pkserverlock.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pktask.h"
#include "app/Packets/pktime.h"
#include "app/Packets/pkverb.h"
#include "app/Packets/pkversion.h"
#include "base/report/debug_report.h"

// The session parameter has no name because the body never uses it, so the call has the same
// result with a null session. The stubs below that share this form read nothing from the session
// or from the message's own fields either.
bool VersionRequestPacketClass::Process_Packet(PacketSessionClass*) {
  // The condition is the constant 0, so the assertion fails on every call, whatever the message
  // holds. A report from here says only that the message arrived, not that its contents were bad.
  G_ASSERT(0);
  // The result is stated apart from the assertion: wherever execution goes on after the report,
  // the caller gets true. Returning the outcome of a check instead would turn an unexpected
  // message into a failed one.
  return true;
}

bool GlobalTicketRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalDeleteCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// A separate class from CreateCharacterPacketClass below. Each has its own stub, so giving one of
// them real handling leaves the other as it is.
bool GlobalCreateCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalNotePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalConnectPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Not to be confused with PlayerStatusPacketClass further down, which has its own stub; a change
// meant for both has to be made twice.
bool GlobalPlayerStatusPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// This class has two entry points, this one and Process_Server_Request below. They do not call
// each other, so replacing one body leaves the other still asserting.
bool CreateCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Takes an untyped pointer instead of a session. It is neither cast nor read here, so the result
// does not depend on what the caller passes; a real body would first have to settle what type it
// points to.
bool CreateCharacterPacketClass::Process_Server_Request(void*) {
  G_ASSERT(0);
  return true;
}

bool DeleteCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MissionForfeitPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MissionDismissPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The request and the category message after it are both refused, so neither side of that pair has
// any effect through these methods.
bool ManufactureCategoryRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureCategoryPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureSetItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Shares no code with ManufactureSetItemPacketClass above, though the bodies are alike; handling
// added to one does not reach the other.
bool RefinerySetItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureSetSlotPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureActionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool PetitionStuckPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool UITriggerPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SkillPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool AbilityPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ItemStatesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Nothing is copied out of the message, so an inventory the client already holds is not altered by
// this call.
bool InventoryPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TurnPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TiltPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Like turn and tilt above, the message is dropped whole: no position or heading is changed, and
// no answer goes out from here.
bool MovePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTargetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The name differs from the class before it by one repeated word. Check which of the two a report
// names before changing either.
bool RequestTargetTargetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool DebugPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No login is begun and no reply is sent from here; the peer learns nothing from this method about
// how its message was received.
bool LoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LogoffPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LogoffRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Of the three logoff messages here, none closes the connection or ends the session in its body,
// this one included. Code that needs either must not count on these calls for it.
bool LogoffConfirmationClosePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MasterJoinPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ServerReadyPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestSkillStringsPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The request gets no answer from this method, so a peer that waits for one has to be served
// elsewhere or time out by its own rules.
bool StarbaseRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ModeRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool BroadcastPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// A different class from VersionRequestPacketClass at the top, whose name has the same words in
// another order. Both are stubbed, so a breakpoint set on one does not catch the other.
bool RequestVersionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTransformChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Receiving this does not stop anything in the client: it gives the same true as the other stubs.
bool ServerStopPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No clock is read and no time message is built in reply.
bool RequestTimePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool OptionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ActionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Gadget requests, fire, the game editor, the servers' task, lock, container and GPS messages, and
// the client's own starbase, warp and galaxy-map requests.

bool RequestGadgetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FirePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Separate from FirePacketClass above; neither body passes its message on to the other.
bool FireEquippedPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// This class takes its type number and its text from Get_Type() and Get_Describe_Text(), so one
// body can serve several message types. A class derived from it that overrides Process_Packet no
// longer passes through this stub.
bool GameEditorEmptyPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The constructor has already read the block into Data by the time this runs. The stub leaves it
// there, and the bytes are freed with the message object.
bool GameEditorBlockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// EditorProtocolVersion is not compared with anything, so a matching and a differing version get
// the same result.
bool GameEditorLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// GameID is not looked up, so no object is removed.
bool GameEditorDeletePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The constructor has filled Transform, but it is not applied to the object that GameID names.
bool GameEditorMovePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No copy is made: GameID, Transform and NewName are all left unread.
bool GameEditorClonePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The header declares this override without a body, so the program needs exactly one definition.
// Real handling has to replace this stub; a second definition linked beside it would clash. A
// non-zero Subscribe starts no subscription here.
bool GameEditorRequestKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Since the request above records no subscription, there is nothing here for GameID to cancel.
bool GameEditorCancelKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Data is not parsed, so no key of any object is set.
bool GameEditorModifyKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorRequestPlanetUnitDetailsPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TaskHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SectorHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TaskCommandPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Nothing is sent back: the session that would carry an echo is not used.
bool TaskEchoPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool PlayerStatusPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SectorListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Both the list and the request for it end in a stub, so this request does not lead to a
// SectorListPacketClass being built.
bool RequestSectorListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GPSRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GPSResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool DirLockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No lock is taken or released here, nor in the stub above, so a caller has nothing to undo
// afterwards.
bool GlobalLockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalContainerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The response is not matched to an earlier request; it is refused even if one is outstanding.
bool GlobalContainerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool StarbaseAvatarChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool StarbaseRoomChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No change of place is started, and no state is left half changed that a later message would have
// to complete.
bool WarpPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GalaxyMapRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Guilds, confirmed actions and groups, chat, notes, find-player and ship names: the requests the
// client sends and the messages that pass among the servers.

bool GuildPlayerOnlinePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildAdjustContribPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildStatusUpdatePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildBeginCreationPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildLeaderAcceptClientPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The accept messages come in a Client and a Sector form, here and for recruits below, each with
// its own class and stub. Handling one form does not cover the other.
bool GuildLeaderAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitConfirmGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitAcceptClientPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildSimpleGuildSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildSimpleClientSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// This name and the two before it differ only in the words Client, Sector and Guild and in their
// order. GuildSimpleGuildSectorPacket and GuildSimpleSectorGuildPacket are distinct classes, so
// compare the whole name when tracing a report.
bool GuildSimpleSectorGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildMessageGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildGMRenameConfirmGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildGMRenameAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildDeletePlayerPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No cached player entry is dropped by this call, nor by the stub above.
bool GuildPlayerInfoDeletedPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerCreatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Create and update are refused alike, so neither order of arrival leaves a group record behind.
bool GroupServerUpdatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool CTARequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The answer is not passed to whatever asked for the confirmation; a pending action is neither
// carried out nor cancelled here.
bool ConfirmedActionResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ClientChatPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Distinct from ClientChatPacketClass just above: the request and the message have separate stubs,
// and no text is shown by either.
bool ClientChatRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatBasicRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The single response above and this list form do not share a body, so handling for the list has
// to be written here even if the single form gains its own.
bool ChatProxyResponseListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyEventPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// No verdict on the name is given: true is the stub's fixed result and must not be read as the
// name being valid.
bool ShipNameValidatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FindPlayerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FindPlayerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool IncapacitanceDetailsRequestPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool IncapacitanceDistressBeaconPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Nothing is queued for later, so a request dropped here is lost unless its sender repeats it.
bool RequestRescuePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TriggerEmotePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool UseInventoryItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// The message is not added to a chat stream, and no gap in the stream is noted.
bool ChatstreamPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool VerbRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Any message moved out of this group needs its stub removed when its real body is added, since a
// member function can have only one definition in the program.
bool SelectTalkTreePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}
