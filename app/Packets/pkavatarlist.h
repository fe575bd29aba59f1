#pragma once
// Messages that carry whole characters: the account's character list (global server to client) and
// the creation and deletion of a character as they pass between the servers.
//
//   type 107  AvatarListPacketClass       5 x (character info 133 + avatar description 239),
//                                         galaxy count (int32 BE), count x galaxy entry (78)
//                                                                       1864 + 78 per galaxy bytes
//   type  68  CreateCharacterPacketClass  GalaxyID, CharacterSlot, SkipTutorial (int32 BE),
//                                         AccountName (65), AccountID (int64 net), avatar
//                                         description (239), ship customisation (193)    517 bytes
//   type  69  DeleteCharacterPacketClass  PlayerID (int64 net), CharacterSlot (int32 BE),
//                                         AccountName (65), AccountID (int64 net)         85 bytes
// A galaxy count of 0 or less means none; a count the payload cannot hold drops the message.
// At most 396 galaxies fit the largest message. The describe text of each is its display name.

#include <cstdint>
#include <list>
#include <memory>

#include "app/Packets/galaxy_entry.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkversion.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/shipcust_desc.h"

constexpr int CHARACTER_SLOT_COUNT = 5;

class AvatarListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 107;
  // Five default slots and no galaxy; the servers fill it before sending.
  AvatarListPacketClass() = default;
  explicit AvatarListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  CharacterInfoClass Characters[CHARACTER_SLOT_COUNT];
  AvatarDescClass AvatarDescs[CHARACTER_SLOT_COUNT];
  std::list<GalaxyEntryClass> Galaxies;
};

class CreateCharacterPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 68;
  CreateCharacterPacketClass() = default;
  explicit CreateCharacterPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  // The servers' own handling of the request; the client has none.
  virtual bool Process_Server_Request(void* server);

  int32_t GalaxyID = 0;
  int32_t CharacterSlot = 0;
  int32_t SkipTutorial = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};
  int64_t AccountID = 0;
  AvatarDescClass AvatarDesc;
  ShipCustomizationClass ShipCustomization;
  // Kept by the servers, never sent.
  int32_t ServerValue1 = 0;
  int32_t ServerValue2 = 0;
  int32_t ServerValue3 = 0;
};

class DeleteCharacterPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 69;
  DeleteCharacterPacketClass() = default;
  explicit DeleteCharacterPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 20 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;

  int64_t PlayerID = 0;
  int32_t CharacterSlot = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};
  int64_t AccountID = 0;
};
