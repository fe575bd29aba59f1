#pragma once
// Notes (in-game mail), the find-player request and response, the ship-name validation, and a
// ship's decals and name plate.
//
//   169 NoteList           entries of 73 bytes with no count in front: number, sent time (int32
//                          BE), sender (65 bytes); read while 73 or more bytes remain
//   170 NoteContent        sent time (int32 BE), sender (65 bytes), text (C string)   text + 70 bytes
//   167 FindPlayerRequest  requester (int32 BE), player name (65 bytes), flag (int32 BE)   73 bytes
//   168 FindPlayerResponse as 167, then answer (int32 BE)                                77 bytes
//   165 ShipNameValidate   Name (C string)                                          name + 1 bytes
//   15  Decal              GameID (int32 LE), count (int16 LE), per decal slot_id, decal (int32
//                          LE) and four tint weights (float32 LE)                 6 + 24 per decal
//   164 NameDecal          GameID (int32 LE), Name (32 bytes), RGB (3 float32 LE)    48 bytes
// Fixed name fields are zero-padded; a received field is used up to its first zero and never past
// its own bytes. Sent times are seconds since 1 January 1970.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/Packets/pkversion.h"
#include "app/shared/ship_decal_slot.h"

struct NoteEntry {
  static constexpr int WIRE_SIZE = 8 + ACCOUNT_NAME_FIELD;
  int32_t Number = 0;
  int32_t SentTime = 0;
  char Sender[ACCOUNT_NAME_FIELD + 1] = {};
};

class NoteListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 169;
  NoteListPacketClass() = default;
  // Bytes after the last whole entry are ignored.
  explicit NoteListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::vector<NoteEntry> Notes;
};

class NoteContentPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 170;
  NoteContentPacketClass() = default;
  // A text without its zero ends with the payload (reported); no text at all reads as empty.
  explicit NoteContentPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t SentTime = 0;
  char Sender[ACCOUNT_NAME_FIELD + 1] = {};
  std::string Text;
};

class FindPlayerRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 167;
  FindPlayerRequestPacketClass() = default;
  explicit FindPlayerRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Requester = 0;
  char PlayerName[ACCOUNT_NAME_FIELD + 1] = {};
  bool Flag = false;  // sent as 0 or 1; any non-zero value reads as 1
};

class FindPlayerResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 168;
  FindPlayerResponsePacketClass() = default;
  explicit FindPlayerResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12 + ACCOUNT_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Requester = 0;
  char PlayerName[ACCOUNT_NAME_FIELD + 1] = {};
  bool Flag = false;
  int32_t Answer = 0;
};

class ShipNameValidatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 165;
  ShipNameValidatePacketClass() = default;
  explicit ShipNameValidatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string Name;
};

// A decal count below 0 or larger than the payload holds is refused.
class DecalPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 15;
  static constexpr int DECAL_WIRE_SIZE = 24;
  DecalPacketClass() = default;
  explicit DecalPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  std::vector<ShipDecalSlot> Decals;
  int32_t Channel = -1;  // set by the sending side; not on the wire
};

class NameDecalPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 164;
  static constexpr int NAME_FIELD = 32;  // at most 31 characters and a zero
  NameDecalPacketClass() = default;
  explicit NameDecalPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 16 + NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  char Name[NAME_FIELD + 1] = {};  // one byte more than the wire: always ended
  float RGB[3] = {0.0f, 0.0f, 0.0f};
  int32_t Channel = -1;  // set by the sending side; not on the wire
};
