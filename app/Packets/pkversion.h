#pragma once
// The messages that open the client's conversation with the global server: the version check and the
// client's three requests (a character's ticket, deleting and creating a character).
//
//   type   0  VersionRequestPacketClass        Major, Minor (int32 BE each)                      8 bytes
//   type   1  VersionResponsePacketClass       Status (int32 LE): 0 accepted, 1 client too old,
//                                              2 client needs a newer server                   4 bytes
//   type 105  GlobalTicketRequestPacketClass   CharacterSlot (int32 BE)                          4 bytes
//   type 108  GlobalDeleteCharacterPacketClass CharacterSlot (int32 BE)                          4 bytes
//   type 109  GlobalCreateCharacterPacketClass GalaxyID, CharacterSlot, SkipTutorial (int32 BE),
//                                              AccountName (65 bytes), avatar description (239),
//                                              ship customisation (193)                        509 bytes
// The client never receives the request types; their Process_Packet reports and drops them.

#include <cstdint>

#include "app/packet_base/pk.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/shipcust_desc.h"

constexpr int ACCOUNT_NAME_FIELD = 65;  // bytes on the wire: at most 64 characters and a zero

class VersionRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 0;
  VersionRequestPacketClass(int32_t major, int32_t minor);
  explicit VersionRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Major = 0;
  int32_t Minor = 0;
};

class VersionResponsePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 1;
  explicit VersionResponsePacketClass(int32_t status);
  explicit VersionResponsePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Status = 0;
};

// The two one-slot requests share their form.
class GlobalSlotRequestPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override { return 4; }

  int32_t CharacterSlot = 0;

 protected:
  GlobalSlotRequestPacketClass(int16_t type, int32_t slot) : CharacterSlot(slot), Type(type) {}
  GlobalSlotRequestPacketClass(int16_t type, RawPacketClass& raw);

 private:
  int16_t Type;
};

class GlobalTicketRequestPacketClass : public GlobalSlotRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 105;
  explicit GlobalTicketRequestPacketClass(int32_t slot) : GlobalSlotRequestPacketClass(TYPE, slot) {}
  explicit GlobalTicketRequestPacketClass(RawPacketClass& raw) : GlobalSlotRequestPacketClass(TYPE, raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;
};

class GlobalDeleteCharacterPacketClass : public GlobalSlotRequestPacketClass {
 public:
  static constexpr int16_t TYPE = 108;
  explicit GlobalDeleteCharacterPacketClass(int32_t slot) : GlobalSlotRequestPacketClass(TYPE, slot) {}
  explicit GlobalDeleteCharacterPacketClass(RawPacketClass& raw) : GlobalSlotRequestPacketClass(TYPE, raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;
};

class GlobalCreateCharacterPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 109;
  // The name is cut to 64 characters; without a description the default one travels.
  GlobalCreateCharacterPacketClass(int32_t galaxy, int32_t slot, const char* account_name,
                                   const AvatarDescClass* avatar_desc, const ShipCustomizationClass& ship,
                                   bool skip_tutorial);
  // Reads the fields; the account name is ended at its 65th byte and turned to lower case.
  explicit GlobalCreateCharacterPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GalaxyID = 0;
  int32_t CharacterSlot = 0;
  int32_t SkipTutorial = 0;
  char AccountName[ACCOUNT_NAME_FIELD + 1] = {};  // one byte more than the wire: always ended
  AvatarDescClass AvatarDesc;
  ShipCustomizationClass ShipCustomization;
};

// Reads a 65-byte name field into a 66-byte member, so the text always ends.
bool Read_Name_Field(RawPacketClass& raw, char (&field)[ACCOUNT_NAME_FIELD + 1]);
