#pragma once
// Messages of the guild protocol, types 179 to 199: founding, recruiting, promoting, demoting,
// removing and leaving members, disbanding, renaming by a game master, guild messages, contribution
// and rank changes, and the clean-up when a player is deleted.
//
// The client sends types 183, 187 and 191 (answers to the sector server's questions) and handles
// 186, 190, 194 and 196; the others pass between the sector server and the guild server and are
// only read, written and described here. The last word of a display name names the sending side;
// in types 189-192 the pair of words names sender and receiver.
//
// Wire forms: server-side ids (PlayerID, AccountID, Leader, the founders) are int64 net; the
// client's own messages carry the player id as int32 BE. Texts are string16. Flags are one byte,
// written 0 or 1; any non-zero byte reads as true.
//
//   179 GuildPlayerOnline           PlayerID, PlayerName, AccountID
//   180 GuildAdjustContrib          PlayerID, Contrib (int32 LE), Amount (float32 LE)     16 bytes
//   181 GuildStatusUpdate           PlayerID, NewRank (int32 LE), NewGuildName
//   182 GuildBeginCreation          Leader, founder count (uint32 BE), founders, GuildName
//   183 GuildLeaderAcceptClient     PlayerID (int32 BE), GuildName, Accept
//   184 GuildLeaderAcceptSector     PlayerID, GuildName, Accept
//   185 GuildRecruitConfirmGuild    PlayerID, InviterName, GuildName
//   186 GuildRecruitConfirmSector   InviterName, GuildName
//   187 GuildRecruitAcceptClient    PlayerID (int32 BE), Accept                            5 bytes
//   188 GuildRecruitAcceptSector    PlayerID, InviterName, GuildName, Accept
//   189 GuildSimpleGuildSector      Type (int32 LE), PlayerID, OptionalParam
//   190 GuildSimpleSectorClient     Type (int32 LE), OptionalParam
//   191 GuildSimpleClientSector     Type (int32 LE), PlayerID (int32 BE), OptionalParam
//   192 GuildSimpleSectorGuild      as 189
//   193 GuildMessageGuild           PlayerID, MessageType (int32 LE), OtherName, GuildName
//   194 GuildMessageSector          MessageType (int32 LE), OtherName, GuildName
//   195 GuildGMRenameConfirmGuild   PlayerID, OldGuildName, NewGuildName
//   196 GuildGMRenameConfirmSector  OldGuildName, NewGuildName
//   197 GuildGMRenameAcceptSector   as 195
//   198 GuildDeletePlayer           PlayerID, Slot (int32 BE), AccountName (65 bytes), AccountID
//                                                                                         85 bytes
//   199 GuildPlayerInfoDeleted      as 198
//
// Guild action codes (Type of 189-192): the sector server asks with 190 and the client answers yes
// with 191: 1 promote -> 2, 3 demote -> 4, 5 remove -> 6, 7 leave -> 8, 9 disband own guild -> 10,
// 11 disband a named guild (game master) -> 12; a rename (196) is confirmed with 13 and an empty
// OptionalParam. The founding question 0 is always answered with 183.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/Packets/pkversion.h"

enum GuildActionType : int32_t {
  GUILD_ACTION_FOUND = 0,
  GUILD_ACTION_ASK_PROMOTE = 1,
  GUILD_ACTION_PROMOTE = 2,
  GUILD_ACTION_ASK_DEMOTE = 3,
  GUILD_ACTION_DEMOTE = 4,
  GUILD_ACTION_ASK_REMOVE = 5,
  GUILD_ACTION_REMOVE = 6,
  GUILD_ACTION_ASK_LEAVE = 7,
  GUILD_ACTION_LEAVE = 8,
  GUILD_ACTION_ASK_DISBAND = 9,
  GUILD_ACTION_DISBAND = 10,
  GUILD_ACTION_ASK_GM_DISBAND = 11,
  GUILD_ACTION_GM_DISBAND = 12,
  GUILD_ACTION_GM_RENAME = 13,
};

class GuildPlayerOnlinePacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 179;
  GuildPlayerOnlinePacket() = default;
  explicit GuildPlayerOnlinePacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  std::string PlayerName;
  int64_t AccountID = 0;
};

class GuildAdjustContribPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 180;
  GuildAdjustContribPacket() = default;
  explicit GuildAdjustContribPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16; }
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  int32_t Contrib = 0;
  float Amount = 0.0f;
};

class GuildStatusUpdatePacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 181;
  GuildStatusUpdatePacket() = default;
  explicit GuildStatusUpdatePacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  int32_t NewRank = 0;
  std::string NewGuildName;
};

// A founder count that the rest of the payload cannot back is refused before anything is reserved.
class GuildBeginCreationPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 182;
  GuildBeginCreationPacket() = default;
  explicit GuildBeginCreationPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t Leader = 0;
  std::vector<int64_t> Founders;
  std::string GuildName;
};

class GuildLeaderAcceptClientPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 183;
  GuildLeaderAcceptClientPacket(int32_t player_id, const char* guild_name, bool accept);
  explicit GuildLeaderAcceptClientPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  std::string GuildName;
  bool Accept = false;
};

class GuildLeaderAcceptSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 184;
  GuildLeaderAcceptSectorPacket() = default;
  explicit GuildLeaderAcceptSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  std::string GuildName;
  bool Accept = false;
};

class GuildRecruitConfirmGuildPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 185;
  GuildRecruitConfirmGuildPacket() = default;
  explicit GuildRecruitConfirmGuildPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  std::string InviterName;
  std::string GuildName;
};

// The client asks the player and answers with GuildRecruitAcceptClientPacket whatever the choice.
class GuildRecruitConfirmSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 186;
  GuildRecruitConfirmSectorPacket() = default;
  explicit GuildRecruitConfirmSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string InviterName;
  std::string GuildName;
};

class GuildRecruitAcceptClientPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 187;
  GuildRecruitAcceptClientPacket(int32_t player_id, bool accept) : PlayerID(player_id), Accept(accept) {}
  explicit GuildRecruitAcceptClientPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  bool Accept = false;
};

class GuildRecruitAcceptSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 188;
  GuildRecruitAcceptSectorPacket() = default;
  explicit GuildRecruitAcceptSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  std::string InviterName;
  std::string GuildName;
  bool Accept = false;
};

// Type 189; type 192 has the same fields and travels the other way.
class GuildSimpleGuildSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 189;
  GuildSimpleGuildSectorPacket() = default;
  explicit GuildSimpleGuildSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }
  virtual const char* Get_Name() { return "GuildSimpleGuildSectorPacket"; }

  int32_t Type = 0;
  int64_t PlayerID = 0;
  std::string OptionalParam;
};

// A question to put to the player (a guild action code below 13).
class GuildSimpleSectorClientPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 190;
  GuildSimpleSectorClientPacket() = default;
  explicit GuildSimpleSectorClientPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Type = 0;
  std::string OptionalParam;
};

class GuildSimpleClientSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 191;
  GuildSimpleClientSectorPacket(int32_t type, int32_t player_id, const char* optional_param);
  explicit GuildSimpleClientSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Type = 0;
  int32_t PlayerID = 0;
  std::string OptionalParam;
};

class GuildSimpleSectorGuildPacket : public GuildSimpleGuildSectorPacket {
 public:
  static constexpr int16_t TYPE = 192;
  GuildSimpleSectorGuildPacket() = default;
  explicit GuildSimpleSectorGuildPacket(RawPacketClass& raw) : GuildSimpleGuildSectorPacket(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GuildSimpleSectorGuildPacket"; }
};

class GuildMessageGuildPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 193;
  GuildMessageGuildPacket() = default;
  explicit GuildMessageGuildPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  int32_t MessageType = 0;
  std::string OtherName;
  std::string GuildName;
};

// The client picks the message text by MessageType and fills in the two names.
class GuildMessageSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 194;
  GuildMessageSectorPacket() = default;
  explicit GuildMessageSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t MessageType = 0;
  std::string OtherName;
  std::string GuildName;
};

// Type 195; type 197 has the same fields.
class GuildGMRenameConfirmGuildPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 195;
  GuildGMRenameConfirmGuildPacket() = default;
  explicit GuildGMRenameConfirmGuildPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }
  virtual const char* Get_Name() { return "GuildGMRenameConfirmGuild"; }

  int64_t PlayerID = 0;
  std::string OldGuildName;
  std::string NewGuildName;
};

// A rename to confirm; answered with GuildSimpleClientSectorPacket of Type 13.
class GuildGMRenameConfirmSectorPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 196;
  GuildGMRenameConfirmSectorPacket() = default;
  explicit GuildGMRenameConfirmSectorPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string OldGuildName;
  std::string NewGuildName;
};

class GuildGMRenameAcceptSectorPacket : public GuildGMRenameConfirmGuildPacket {
 public:
  static constexpr int16_t TYPE = 197;
  GuildGMRenameAcceptSectorPacket() = default;
  explicit GuildGMRenameAcceptSectorPacket(RawPacketClass& raw) : GuildGMRenameConfirmGuildPacket(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GuildGMRenameAcceptSector"; }
};

// Type 198; type 199 has the same fields. AccountName is used up to its first zero and never past
// its 65 bytes.
class GuildDeletePlayerPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 198;
  GuildDeletePlayerPacket() = default;
  explicit GuildDeletePlayerPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 20 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }
  virtual const char* Get_Name() { return "GuildDeletePlayer"; }

  int64_t PlayerID = 0;
  int32_t Slot = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};
  int64_t AccountID = 0;
};

class GuildPlayerInfoDeletedPacket : public GuildDeletePlayerPacket {
 public:
  static constexpr int16_t TYPE = 199;
  GuildPlayerInfoDeletedPacket() = default;
  explicit GuildPlayerInfoDeletedPacket(RawPacketClass& raw) : GuildDeletePlayerPacket(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GuildPlayerInfoDeleted"; }
};
