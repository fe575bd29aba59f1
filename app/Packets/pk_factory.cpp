/*
 * Turns the type number of a received message into an object of the matching packet class. A
 * constant table, sorted by type, pairs each number with a class name and a function that
 * constructs the class from the raw message. Find_Type is the single way into that table, and the
 * queries and Create_Packet below go through it. Raw bytes enter at Packet_From_Bytes, which
 * checks the header and the announced size, wraps the payload and passes it to Create_Packet. A
 * message that fails a check on this path gives a null pointer, so callers must test the result
 * before using it. The tables are constant and no state is kept between calls.
 */
#include <algorithm>
#include <array>
#include <new>

#include "app/Packets/gameedit/pkgekv.h"
#include "app/Packets/gameedit/pkgeobj.h"
#include "app/Packets/gameedit/pkgespwn.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkchatproxy.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pknote_decal.h"
#include "app/Packets/pkpositional.h"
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

namespace {

using PacketMaker = std::unique_ptr<PacketClass> (*)(RawPacketClass&);

// One instance of this template exists per packet class, and its address is what a table row
// stores. T must derive from PacketClass and be constructible from a RawPacketClass reference,
// otherwise the row does not compile. The constructor runs here, so when this returns the message
// has already been given its chance to read the payload. The result is owned through the base
// class, which therefore needs a virtual destructor.
template <class T>
std::unique_ptr<PacketClass> Make(RawPacketClass& raw) {
  // The nothrow form makes a failed allocation come back as null, without running the constructor,
  // instead of throwing std::bad_alloc. Create_Packet relies on this when it tests the pointer. It
  // covers the allocation only: an exception thrown inside T's constructor would still pass
  // through.
  return std::unique_ptr<PacketClass>(new (std::nothrow) T(raw));
}

// One row of the table. Rows are plain constants with no constructor, which lets the whole table
// be constexpr and be read while Make_Direct_Types runs at compile time.
struct PacketTypeEntry {
  // The number found in the message header, and the sort key of the table. It is not the row's
  // index: the numbering has gaps, so type 54 stands at index 53 because there is no row for 53.
  int Type;
  // A string literal, so the pointer stays valid for the whole run and can be handed out without
  // copying.
  const char* Name;
  PacketMaker Maker;  // null while the class is not built in this program
};

// Every type of the protocol, in ascending order; each has exactly one class.
constexpr PacketTypeEntry Packet_Types[] = {
    {0, "VersionRequestPacketClass", &Make<VersionRequestPacketClass>},
    {1, "VersionResponsePacketClass", &Make<VersionResponsePacketClass>},
    {2, "LoginPacketClass", &Make<LoginPacketClass>},
    {3, "LogoffPacketClass", &Make<LogoffPacketClass>},
    {4, "CreatePacketClass", &Make<CreatePacketClass>},
    {5, "StartPacketClass", &Make<StartPacketClass>},
    {6, "RemovePacketClass", &Make<RemovePacketClass>},
    {7, "SimplePositionalUpdatePacketClass", &Make<SimplePositionalUpdatePacketClass>},
    {8, "ObjectEffectPacketClass", &Make<ObjectEffectPacketClass>},
    {9, "PointEffectPacketClass", &Make<PointEffectPacketClass>},
    {10, "ObjectToObjectEffectPacketClass", &Make<ObjectToObjectEffectPacketClass>},
    {11, "ObjectToEffectEffectPacketClass", &Make<ObjectToEffectEffectPacketClass>},
    {12, "ObjectToPointEffectPacketClass", &Make<ObjectToPointEffectPacketClass>},
    {13, "ObjectToObjectDurationLinkedEffectPacketClass", &Make<ObjectToObjectDurationLinkedEffectPacketClass>},
    {14, "RemoveEffectPacketClass", &Make<RemoveEffectPacketClass>},
    {15, "DecalPacketClass", &Make<DecalPacketClass>},
    {16, "ColorizationPacketClass", &Make<ColorizationPacketClass>},
    {17, "TurnPacketClass", &Make<TurnPacketClass>},
    {18, "TiltPacketClass", &Make<TiltPacketClass>},
    {19, "MovePacketClass", &Make<MovePacketClass>},
    {20, "FirePacketClass", &Make<FirePacketClass>},
    {21, "FireEquippedPacketClass", &Make<FireEquippedPacketClass>},
    {22, "RequestTargetPacketClass", &Make<RequestTargetPacketClass>},
    {23, "RequestTargetTargetPacketClass", &Make<RequestTargetTargetPacketClass>},
    {24, "SetTargetPacketClass", &Make<SetTargetPacketClass>},
    {25, "DebugPacketClass", &Make<DebugPacketClass>},
    {26, "AuxDataPacketClass", &Make<AuxDataPacketClass>},
    {27, "AuxDataPlayerVarPacketClass", &Make<AuxDataPlayerVarPacketClass>},
    {28, "MessageStringPacketClass", &Make<MessageStringPacketClass>},
    {29, "GroupPacketClass", &Make<GroupPacketClass>},
    {30, "TradePacketClass", &Make<TradePacketClass>},
    {31, "QueueMessageLinePacketClass", &Make<QueueMessageLinePacketClass>},
    {32, "PushMessageLinePacketClass", &Make<PushMessageLinePacketClass>},
    {33, "SuperLinePacketClass", &Make<SuperLinePacketClass>},
    {34, "ClearMessageLinePacketClass", &Make<ClearMessageLinePacketClass>},
    {35, "ItemBasePacketClass", &Make<ItemBasePacketClass>},
    {36, "ChangeBaseAssetPacketClass", &Make<ChangeBaseAssetPacketClass>},
    {37, "InventoryPacketClass", &Make<InventoryPacketClass>},
    {38, "ItemStatesPacketClass", &Make<ItemStatesPacketClass>},
    {39, "SetZBandPacketClass", &Make<SetZBandPacketClass>},
    {40, "SetBBoxPacketClass", &Make<SetBBoxPacketClass>},
    {41, "ActionPacketClass", &Make<ActionPacketClass>},
    {42, "OptionPacketClass", &Make<OptionPacketClass>},
    {43, "InitRenderStatePacketClass", &Make<InitRenderStatePacketClass>},
    {44, "ActivateRenderStatePacketClass", &Make<ActivateRenderStatePacketClass>},
    {45, "ActivateNextRenderStateOncePacketClass", &Make<ActivateNextRenderStateOncePacketClass>},
    {46, "DeactivateRenderStatePacketClass", &Make<DeactivateRenderStatePacketClass>},
    {47, "ClientChatPacketClass", &Make<ClientChatPacketClass>},
    {48, "SetClientTimePacketClass", &Make<SetClientTimePacketClass>},
    {49, "MasterJoinPacketClass", &Make<MasterJoinPacketClass>},
    {50, "ClientRedirectPacketClass", &Make<ClientRedirectPacketClass>},
    {51, "ClientAvatarPacketClass", &Make<ClientAvatarPacketClass>},
    {52, "SplinePacketClass", &Make<SplinePacketClass>},
    {54, "ServerHandoffPacketClass", &Make<ServerHandoffPacketClass>},
    {55, "ServerReadyPacketClass", &Make<ServerReadyPacketClass>},
    {56, "SetClientTypePacketClass", &Make<SetClientTypePacketClass>},
    {57, "ServerStopPacketClass", &Make<ServerStopPacketClass>},
    {58, "AdvancedPositionalUpdatePacketClass", &Make<AdvancedPositionalUpdatePacketClass>},
    {59, "PlanetPositionalUpdatePacketClass", &Make<PlanetPositionalUpdatePacketClass>},
    {60, "ConstantPositionalUpdatePacketClass", &Make<ConstantPositionalUpdatePacketClass>},
    {61, "FormationPositionalUpdatePacketClass", &Make<FormationPositionalUpdatePacketClass>},
    {62, "ServerParametersPacketClass", &Make<ServerParametersPacketClass>},
    {63, "RequestTransformChangePacketClass", &Make<RequestTransformChangePacketClass>},
    {64, "RequestTimePacketClass", &Make<RequestTimePacketClass>},
    {65, "RequestVersionPacketClass", &Make<RequestVersionPacketClass>},
    {66, "ComponentPositionalUpdatePacketClass", &Make<ComponentPositionalUpdatePacketClass>},
    {67, "ClientShipPacketClass", &Make<ClientShipPacketClass>},
    {68, "CreateCharacterPacketClass", &Make<CreateCharacterPacketClass>},
    {69, "DeleteCharacterPacketClass", &Make<DeleteCharacterPacketClass>},
    {70, "CreateAttachmentPacketClass", &Make<CreateAttachmentPacketClass>},
    {71, "ModeRequestPacketClass", &Make<ModeRequestPacketClass>},
    {72, "ModeChangePacketClass", &Make<ModeChangePacketClass>},
    {74, "StarbaseRequestPacketClass", &Make<StarbaseRequestPacketClass>},
    {75, "StarbaseSetPacketClass", &Make<StarbaseSetPacketClass>},
    {76, "StarbaseTowPacketClass", &Make<StarbaseTowPacketClass>},
    {77, "RequestSkillStringsPacketClass", &Make<RequestSkillStringsPacketClass>},
    {78, "LoungeNPCPacketClass", &Make<LoungeNPCPacketClass>},
    {79, "FindMemberPacketClass", &Make<FindMemberPacketClass>},
    {80, "TalkTreePacketClass", &Make<TalkTreePacketClass>},
    {81, "SelectTalkTreePacketClass", &Make<SelectTalkTreePacketClass>},
    {82, "TalkTreeActionPacketClass", &Make<TalkTreeActionPacketClass>},
    {83, "SkillPacketClass", &Make<SkillPacketClass>},
    {84, "AbilityPacketClass", &Make<AbilityPacketClass>},
    {85, "HullUpgradePacketClass", &Make<HullUpgradePacketClass>},
    {86, "VerbRequestPacketClass", &Make<VerbRequestPacketClass>},
    {87, "VerbListPacketClass", &Make<VerbListPacketClass>},
    {88, "VerbUpdatePacketClass", &Make<VerbUpdatePacketClass>},
    {89, "UseInventoryItemPacketClass", &Make<UseInventoryItemPacketClass>},
    {90, "ChatstreamPacketClass", &Make<ChatstreamPacketClass>},
    {91, "MessageChatstreamPacketClass", &Make<MessageChatstreamPacketClass>},
    {92, "AvatarDescPacketClass", &Make<AvatarDescPacketClass>},
    {93, "DialogPacketClass", &Make<DialogPacketClass>},
    {94, "BroadcastPacketClass", &Make<BroadcastPacketClass>},
    {95, "DamagePacketClass", &Make<DamagePacketClass>},
    {96, "UITriggerPacketClass", &Make<UITriggerPacketClass>},
    {97, "OpenInterfacePacketClass", &Make<OpenInterfacePacketClass>},
    {98, "GadgetPacketClass", &Make<GadgetPacketClass>},
    {99, "RequestGadgetPacketClass", &Make<RequestGadgetPacketClass>},
    {100, "ClickIndicatorPacketClass", &Make<ClickIndicatorPacketClass>},
    {101, "SoundPacketClass", &Make<SoundPacketClass>},
    {102, "SoundCommandPacketClass", &Make<SoundCommandPacketClass>},
    {103, "GlobalNotePacketClass", &Make<GlobalNotePacketClass>},
    {104, "GlobalConnectPacketClass", &Make<GlobalConnectPacketClass>},
    {105, "GlobalTicketRequestPacketClass", &Make<GlobalTicketRequestPacketClass>},
    {106, "GlobalTicketPacketClass", &Make<GlobalTicketPacketClass>},
    {107, "AvatarListPacketClass", &Make<AvatarListPacketClass>},
    {108, "GlobalDeleteCharacterPacketClass", &Make<GlobalDeleteCharacterPacketClass>},
    {109, "GlobalCreateCharacterPacketClass", &Make<GlobalCreateCharacterPacketClass>},
    {110, "GlobalHelloPacketClass", &Make<GlobalHelloPacketClass>},
    {111, "GlobalPlayerStatusPacketClass", &Make<GlobalPlayerStatusPacketClass>},
    {112, "GlobalErrorPacketClass", &Make<GlobalErrorPacketClass>},
    {113, "ManufactureCategoryRequestPacketClass", &Make<ManufactureCategoryRequestPacketClass>},
    {114, "ManufactureCategoryPacketClass", &Make<ManufactureCategoryPacketClass>},
    {115, "ManufactureSetItemPacketClass", &Make<ManufactureSetItemPacketClass>},
    {116, "RefinerySetItemPacketClass", &Make<RefinerySetItemPacketClass>},
    {117, "ManufactureSetSlotPacketClass", &Make<ManufactureSetSlotPacketClass>},
    {118, "ManufactureActionPacketClass", &Make<ManufactureActionPacketClass>},
    {119, "ManufactureSetPacketClass", &Make<ManufactureSetPacketClass>},
    {120, "MissionForfeitPacketClass", &Make<MissionForfeitPacketClass>},
    {121, "MissionDismissPacketClass", &Make<MissionDismissPacketClass>},
    {122, "PetitionStuckPacketClass", &Make<PetitionStuckPacketClass>},
    {123, "PlayerObjectRelationshipPacket", &Make<PlayerObjectRelationshipPacket>},
    {124, "PlayerObjectReactionUpdatePacket", &Make<PlayerObjectReactionUpdatePacket>},
    {125, "PlayerObjectIsAttackingUpdatePacket", &Make<PlayerObjectIsAttackingUpdatePacket>},
    {126, "LootHulkPermissionPacketClass", &Make<LootHulkPermissionPacketClass>},
    {127, "IncapacitanceDetailsRequestPacket", &Make<IncapacitanceDetailsRequestPacket>},
    {128, "IncapacitanceDistressBeaconPacket", &Make<IncapacitanceDistressBeaconPacket>},
    {129, "RequestRescuePacket", &Make<RequestRescuePacket>},
    {130, "IncapacitanceDetailsPacket", &Make<IncapacitanceDetailsPacket>},
    {131, "IncapacitanceRescueConfirmationPacket", &Make<IncapacitanceRescueConfirmationPacket>},
    {132, "CameraControlPacketClass", &Make<CameraControlPacketClass>},
    {133, "JobListPacketClass", &Make<JobListPacketClass>},
    {134, "JobDescriptionPacketClass", &Make<JobDescriptionPacketClass>},
    {135, "JobDeletePacketClass", &Make<JobDeletePacketClass>},
    {136, "JobAcceptReplyPacketClass", &Make<JobAcceptReplyPacketClass>},
    {137, "GalaxyMapPacketClass", &Make<GalaxyMapPacketClass>},
    {138, "GalaxyMapRequestPacketClass", &Make<GalaxyMapRequestPacketClass>},
    {139, "NavigationPacketClass", &Make<NavigationPacketClass>},
    {140, "NavDeletePacketClass", &Make<NavDeletePacketClass>},
    {141, "WarpPacketClass", &Make<WarpPacketClass>},
    {142, "WarpIndexPacketClass", &Make<WarpIndexPacketClass>},
    {143, "StarbaseAvatarChangePacketClass", &Make<StarbaseAvatarChangePacketClass>},
    {144, "StarbaseAvatarUpdatePacketClass", &Make<StarbaseAvatarUpdatePacketClass>},
    {145, "StarbaseRoomChangePacketClass", &Make<StarbaseRoomChangePacketClass>},
    {146, "StarbaseAvatarRoomUpdatePacketClass", &Make<StarbaseAvatarRoomUpdatePacketClass>},
    {147, "TriggerEmotePacketClass", &Make<TriggerEmotePacketClass>},
    {148, "NotifyEmotePacketClass", &Make<NotifyEmotePacketClass>},
    {149, "ClientChatRequestPacketClass", &Make<ClientChatRequestPacketClass>},
    {150, "ClientChatListPacketClass", &Make<ClientChatListPacketClass>},
    {151, "ClientChatEventPacketClass", &Make<ClientChatEventPacketClass>},
    {152, "ClientChatErrorPacketClass", &Make<ClientChatErrorPacketClass>},
    {153, "ChatBasicRequestPacketClass", &Make<ChatBasicRequestPacketClass>},
    {154, "ChatProxyLoginPacketClass", &Make<ChatProxyLoginPacketClass>},
    {155, "ChatProxyRequestPacketClass", &Make<ChatProxyRequestPacketClass>},
    {156, "ChatProxyResponsePacketClass", &Make<ChatProxyResponsePacketClass>},
    {157, "ChatProxyResponseListPacketClass", &Make<ChatProxyResponseListPacketClass>},
    {158, "ChatProxyEventPacketClass", &Make<ChatProxyEventPacketClass>},
    {159, "GroupServerLoginPacketClass", &Make<GroupServerLoginPacketClass>},
    {160, "GroupServerRequestPacketClass", &Make<GroupServerRequestPacketClass>},
    {161, "GroupServerResponsePacketClass", &Make<GroupServerResponsePacketClass>},
    {162, "GroupServerCreatePacketClass", &Make<GroupServerCreatePacketClass>},
    {163, "GroupServerUpdatePacketClass", &Make<GroupServerUpdatePacketClass>},
    {164, "NameDecalPacketClass", &Make<NameDecalPacketClass>},
    {165, "ShipNameValidatePacketClass", &Make<ShipNameValidatePacketClass>},
    {166, "SubPartsPacket", &Make<SubPartsPacket>},
    {167, "FindPlayerRequestPacketClass", &Make<FindPlayerRequestPacketClass>},
    {168, "FindPlayerResponsePacketClass", &Make<FindPlayerResponsePacketClass>},
    {169, "NoteListPacketClass", &Make<NoteListPacketClass>},
    {170, "NoteContentPacketClass", &Make<NoteContentPacketClass>},
    {171, "LogoffRequestPacketClass", &Make<LogoffRequestPacketClass>},
    {172, "LogoffConfirmationPacketClass", &Make<LogoffConfirmationPacketClass>},
    {173, "LogoffConfirmationClosePacketClass", &Make<LogoffConfirmationClosePacketClass>},
    {174, "CTARequestPacketClass", &Make<CTARequestPacketClass>},
    {175, "CTAResponsePacketClass", &Make<CTAResponsePacketClass>},
    {176, "ConfirmedActionOfferPacketClass", &Make<ConfirmedActionOfferPacketClass>},
    {177, "ConfirmedActionTimeoutPacketClass", &Make<ConfirmedActionTimeoutPacketClass>},
    {178, "ConfirmedActionResponsePacketClass", &Make<ConfirmedActionResponsePacketClass>},
    {179, "GuildPlayerOnlinePacket", &Make<GuildPlayerOnlinePacket>},
    {180, "GuildAdjustContribPacket", &Make<GuildAdjustContribPacket>},
    {181, "GuildStatusUpdatePacket", &Make<GuildStatusUpdatePacket>},
    {182, "GuildBeginCreationPacket", &Make<GuildBeginCreationPacket>},
    {183, "GuildLeaderAcceptClientPacket", &Make<GuildLeaderAcceptClientPacket>},
    {184, "GuildLeaderAcceptSectorPacket", &Make<GuildLeaderAcceptSectorPacket>},
    {185, "GuildRecruitConfirmGuildPacket", &Make<GuildRecruitConfirmGuildPacket>},
    {186, "GuildRecruitConfirmSectorPacket", &Make<GuildRecruitConfirmSectorPacket>},
    {187, "GuildRecruitAcceptClientPacket", &Make<GuildRecruitAcceptClientPacket>},
    {188, "GuildRecruitAcceptSectorPacket", &Make<GuildRecruitAcceptSectorPacket>},
    {189, "GuildSimpleGuildSectorPacket", &Make<GuildSimpleGuildSectorPacket>},
    {190, "GuildSimpleSectorClientPacket", &Make<GuildSimpleSectorClientPacket>},
    {191, "GuildSimpleClientSectorPacket", &Make<GuildSimpleClientSectorPacket>},
    {192, "GuildSimpleSectorGuildPacket", &Make<GuildSimpleSectorGuildPacket>},
    {193, "GuildMessageGuildPacket", &Make<GuildMessageGuildPacket>},
    {194, "GuildMessageSectorPacket", &Make<GuildMessageSectorPacket>},
    {195, "GuildGMRenameConfirmGuildPacket", &Make<GuildGMRenameConfirmGuildPacket>},
    {196, "GuildGMRenameConfirmSectorPacket", &Make<GuildGMRenameConfirmSectorPacket>},
    {197, "GuildGMRenameAcceptSectorPacket", &Make<GuildGMRenameAcceptSectorPacket>},
    {198, "GuildDeletePlayerPacket", &Make<GuildDeletePlayerPacket>},
    {199, "GuildPlayerInfoDeletedPacket", &Make<GuildPlayerInfoDeletedPacket>},
    {200, "GPSRequestPacketClass", &Make<GPSRequestPacketClass>},
    {201, "GPSResponsePacketClass", &Make<GPSResponsePacketClass>},
    {202, "DirLockRequestPacketClass", &Make<DirLockRequestPacketClass>},
    {203, "DirLockResponseGlobalPacketClass", &Make<DirLockResponseGlobalPacketClass>},
    {204, "DirLockResponseSectorPacketClass", &Make<DirLockResponseSectorPacketClass>},
    {205, "DirLockReleasePacketClass", &Make<DirLockReleasePacketClass>},
    {206, "GlobalLockRequestPacketClass", &Make<GlobalLockRequestPacketClass>},
    {207, "GlobalLockResponsePacketClass", &Make<GlobalLockResponsePacketClass>},
    {208, "GlobalLockReleasePacketClass", &Make<GlobalLockReleasePacketClass>},
    {209, "GlobalContainerRequestPacketClass", &Make<GlobalContainerRequestPacketClass>},
    {210, "GlobalContainerResponsePacketClass", &Make<GlobalContainerResponsePacketClass>},
    {5000, "TaskHelloPacketClass", &Make<TaskHelloPacketClass>},
    {5001, "SectorHelloPacketClass", &Make<SectorHelloPacketClass>},
    {5002, "TaskStartPacketClass", &Make<TaskStartPacketClass>},
    {5003, "TaskStopPacketClass", &Make<TaskStopPacketClass>},
    {5004, "TaskRequestPacketClass", &Make<TaskRequestPacketClass>},
    {5005, "TaskPingPacketClass", &Make<TaskPingPacketClass>},
    {5006, "TaskPongPacketClass", &Make<TaskPongPacketClass>},
    {5009, "PlayerStatusPacketClass", &Make<PlayerStatusPacketClass>},
    {5010, "SectorListPacketClass", &Make<SectorListPacketClass>},
    {5011, "RequestSectorListPacketClass", &Make<RequestSectorListPacketClass>},
    {30000, "GameEditorLoginPacketClass", &Make<GameEditorLoginPacketClass>},
    {30001, "GameEditorLogoutPacketClass", &Make<GameEditorLogoutPacketClass>},
    {30005, "GameEditorRequestKeyValuesPacketClass", &Make<GameEditorRequestKeyValuesPacketClass>},
    {30006, "GameEditorCancelKeyValuesPacketClass", &Make<GameEditorCancelKeyValuesPacketClass>},
    {30008, "GameEditorModifyKeyValuesPacketClass", &Make<GameEditorModifyKeyValuesPacketClass>},
    {30009, "GameEditorDeletePacketClass", &Make<GameEditorDeletePacketClass>},
    {30010, "GameEditorMovePacketClass", &Make<GameEditorMovePacketClass>},
    {30012, "GameEditorRequestTemplateListPacketClass", &Make<GameEditorRequestTemplateListPacketClass>},
    {30014, "GameEditorCreateEmptyPacketClass", &Make<GameEditorCreateEmptyPacketClass>},
    {30015, "GameEditorCreateCancelPacketClass", &Make<GameEditorCreateCancelPacketClass>},
    {30016, "GameEditorCreateFinalPacketClass", &Make<GameEditorCreateFinalPacketClass>},
    {30017, "GameEditorRequestSpawnDefaultsPacketClass", &Make<GameEditorRequestSpawnDefaultsPacketClass>},
    {30021, "GameEditorClonePacketClass", &Make<GameEditorClonePacketClass>},
    {30023, "GameEditorRequestPlanetUnitTypesPacketClass", &Make<GameEditorRequestPlanetUnitTypesPacketClass>},
    {30025, "GameEditorRequestPlanetUnitDetailsPacketClass", &Make<GameEditorRequestPlanetUnitDetailsPacketClass>},
    {30027, "GameEditorSaveSectorPacketClass", &Make<GameEditorSaveSectorPacketClass>},
};

// Pins the number of rows, so a row added or lost by accident stops the build; change the number
// together with the table. It checks neither the order nor that a type occurs once. Both remain
// the duty of whoever edits the table, since the halving search in Find_Type gives wrong answers
// on an unsorted range.
static_assert(std::size(Packet_Types) == 235);

// The game's own types lie below 512: their entries are found through a table made at compile
// time (the place of the type in Packet_Types, or NO_ENTRY); the rest by halving.
constexpr int DIRECT_TYPES = 512;
// Zero cannot mark an empty place because index 0 is a real row, the one for type 0. The largest
// uint8_t value is used instead.
constexpr uint8_t NO_ENTRY = 0xFF;
// Keeps each row index storable in one byte and distinct from NO_ENTRY. With 235 rows the highest
// index is 234; the limit is 254 rows, with 253 as the highest index. A larger table needs a wider
// element type here, in Make_Direct_Types and in Find_Type, or the casts would cut indexes short
// and point at the wrong row.
static_assert(std::size(Packet_Types) < NO_ENTRY);

// Inverts the start of Packet_Types: the position in the result is the type and the value is the
// row index. For example, place 52 holds 52, place 53 holds NO_ENTRY, place 54 holds 53, and place
// 210 holds 208, since both 53 and 73 are absent from the numbering.
constexpr std::array<uint8_t, DIRECT_TYPES> Make_Direct_Types() {
  std::array<uint8_t, DIRECT_TYPES> table{};
  // The braces above set each place to 0, which would make the unassigned types resolve to the row
  // of type 0. This fill has to come before the loop that enters the real indexes.
  for (uint8_t& place : table) place = NO_ENTRY;
  for (size_t i = 0; i < std::size(Packet_Types); ++i) {
    // Types from 512 up, such as 5000 or 30000, have no place in this table and are left to the
    // search in Find_Type. The test for a negative number has to come before the cast to size_t,
    // which would turn it into a huge index.
    if (Packet_Types[i].Type >= 0 && Packet_Types[i].Type < DIRECT_TYPES) {
      // If two rows carried the same type, the later one would overwrite the earlier here, while
      // the search used for high types would find the first. That is one more reason for keeping
      // each type in a single row. The cast loses nothing because of the assertion on the row
      // count.
      table[static_cast<size_t>(Packet_Types[i].Type)] = static_cast<uint8_t>(i);
    }
  }
  // Places that no row claimed still hold NO_ENTRY, which is how Find_Type recognises gaps in the
  // numbering.
  return table;
}
// Being constexpr, the 512 bytes are computed during the build. Lookups therefore work even when
// called from the start-up code of other static objects, with no dependence on initialisation
// order.
constexpr std::array<uint8_t, DIRECT_TYPES> Direct_Types = Make_Direct_Types();

// Returns the row for a type, or null when there is none. The argument may be any int, including
// negative values straight from a header. The pointer refers to the constant table, so it never
// expires and must not be freed.
const PacketTypeEntry* Find_Type(int type) {
  if (type >= 0 && type < DIRECT_TYPES) {
    // The range test above makes this index valid. The low types cost a single array read,
    // whatever the size of the table.
    const uint8_t place = Direct_Types[static_cast<size_t>(type)];
    // A gap must be caught before indexing: NO_ENTRY is 255, far past the last row.
    return place == NO_ENTRY ? nullptr : &Packet_Types[place];
  }
  // Reached for types of 512 and above and for negative ones.
  const PacketTypeEntry* end = std::end(Packet_Types);
  // Finds the first row whose type is not less than the one wanted, which need not be an exact
  // match. For 5007 it stops at the row of 5009, for a negative type at the first row, and for
  // 40000 it returns end.
  const PacketTypeEntry* it =
      std::lower_bound(std::begin(Packet_Types), end, type, [](const PacketTypeEntry& e, int t) { return e.Type < t; });
  // The comparison with end must come first, because end points past the last row and may not be
  // read. The equality test then rejects near misses: asking for 5007 yields the row of 5009,
  // whose type differs, so the answer is null.
  return it != end && it->Type == type ? it : nullptr;
}

}  // namespace

// Tells only that the table has a row for the type. Whether a packet can be made from it is the
// question Is_Packet_Type_Built answers.
bool Is_Known_Packet_Type(int type) { return Find_Type(type) != nullptr; }

// The text belongs to the table and must not be freed. Callers that print it have to handle null
// for an unlisted type first, since a null pointer is not valid for a %s format.
const char* Get_Packet_Class_Name(int type) {
  const PacketTypeEntry* entry = Find_Type(type);
  return entry ? entry->Name : nullptr;
}

// Stricter than Is_Known_Packet_Type: the row must also carry a maker. These are the same two
// conditions that Create_Packet tests before it constructs anything, but asking here logs nothing.
bool Is_Packet_Type_Built(int type) {
  const PacketTypeEntry* entry = Find_Type(type);
  return entry != nullptr && entry->Maker != nullptr;
}

// Builds the packet for a raw message whose header is already decoded, and passes ownership to the
// caller. Null means the message was dropped. The raw message is taken by non-const reference
// because the packet constructors take it that way. Packet_From_Bytes passes a local object, so a
// packet class must not keep a reference to it after construction.
std::unique_ptr<PacketClass> Create_Packet(RawPacketClass& raw) {
  const int type = raw.Header.Type;
  const PacketTypeEntry* entry = Find_Type(type);
  // An unlisted type is an expected event in received data, so it is reported and dropped rather
  // than asserted. The warning carries just the number, as there is no row to take a name from.
  if (entry == nullptr) {
    DEBUG_WARN("packet", "message of unknown type %d dropped", type);
    return nullptr;
  }
  // Must precede the call through Maker, because calling a null function pointer is undefined.
  // Keeping this apart from the unknown case lets the log name the class.
  if (entry->Maker == nullptr) {
    DEBUG_WARN("packet", "message type %d (%s) is not handled by this program; dropped", type, entry->Name);
    return nullptr;
  }
  // Constructs the object and lets it read its fields from raw. Whether that reading succeeded is
  // not known from the pointer; it is asked of raw further down.
  std::unique_ptr<PacketClass> packet = entry->Maker(raw);
  // A null here comes from the failed allocation in Make, not from the content of the message,
  // hence an assertion instead of a warning. The return after it keeps the function correct where
  // the assertion does not stop the program.
  if (!packet) {
    G_ASSERT(packet);
    return nullptr;
  }
  // This can only be asked after the constructor has run, since the failure is recorded on the raw
  // message during reading. The object exists at this point but may be partly filled, so it must
  // not reach the caller.
  if (raw.Read_Failed()) {
    DEBUG_WARN("packet", "message type %d (%s) of %d payload bytes is malformed; dropped", type, entry->Name,
               raw.Payload.Get_Size());
    // Leaving the function destroys the half-read packet through its unique_ptr, so nothing has to
    // be released by hand.
    return nullptr;
  }
  // From here on the caller holds a packet of the class listed for the type, with no read failure
  // recorded.
  return packet;
}

// Entry point for a buffer that starts with a message header. The length is the number of bytes
// available, which may exceed the size of the message. The number of bytes used is not reported
// back, so a caller with several messages in one buffer has to find the next start itself.
std::unique_ptr<PacketClass> Packet_From_Bytes(const uint8_t* bytes, int length) {
  // Decode receives a pointer without a length, so a whole header must be known to be present
  // before it is called. A zero or negative length is refused by the same comparison. For a null
  // pointer the warning reports 0 bytes, whatever length was passed.
  if (bytes == nullptr || length < PACKET_HEADER_SIZE) {
    DEBUG_WARN("packet", "message of %d bytes has no whole header; dropped", bytes ? length : 0);
    return nullptr;
  }
  // The header is decoded into a local copy, from which the size is checked before the payload is
  // touched.
  const PacketHeaderStruct header = PacketHeaderStruct::Decode(bytes);
  // The announced size counts the header as well as the payload. It is taken as a signed number,
  // so a negative value falls below the header size and is refused by the next test.
  const int size = header.Signed_Size();
  // The lower bound keeps the payload length below from going negative, and the upper bound keeps
  // it inside the buffer. A size equal to the header size passes and gives an empty payload. If 40
  // bytes are announced and 32 are at hand, the message is dropped; nothing is kept to wait for
  // the rest.
  if (size < PACKET_HEADER_SIZE || size > length) {
    DEBUG_WARN("packet", "message type %d announces %d bytes of which %d are at hand; dropped", header.Type, size,
               length);
    return nullptr;
  }
  // The payload starts right after the header and its length comes from the announced size, not
  // from the buffer. With 40 bytes announced and 64 at hand, the last 24 are left out, so a
  // packet's reads are measured against its own message and not against whatever follows it.
  RawPacketClass raw(header, bytes + PACKET_HEADER_SIZE, size - PACKET_HEADER_SIZE);
  return Create_Packet(raw);
}
