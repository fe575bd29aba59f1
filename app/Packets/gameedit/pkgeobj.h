#pragma once
// Game-editor messages on objects: the editing tool's login and logout, the templates it can create
// from, creating, moving, cloning and deleting objects, and saving the sector. The tool sends them
// to a game server; the client neither builds nor handles them. Numbers travel as int32 LE.
//
//   type 30000  GameEditorLoginPacketClass              EditorProtocolVersion (uint32)    4 bytes
//   type 30001  GameEditorLogoutPacketClass             nothing                           0 bytes
//   type 30009  GameEditorDeletePacketClass             GameID                            4 bytes
//   type 30010  GameEditorMovePacketClass               GameID, Transform (48 bytes)     52 bytes
//   type 30012  GameEditorRequestTemplateListPacketClass  DataSize, Data     DataSize + 4 bytes
//   type 30014  GameEditorCreateEmptyPacketClass          DataSize, Data     DataSize + 4 bytes
//   type 30015  GameEditorCreateCancelPacketClass       nothing                           0 bytes
//   type 30016  GameEditorCreateFinalPacketClass          DataSize, Data     DataSize + 4 bytes
//   type 30021  GameEditorClonePacketClass              GameID, Transform (48 bytes), NewNameSize,
//                                                       NewName (with its zero)   NewNameSize + 56 bytes
//   type 30027  GameEditorSaveSectorPacketClass         nothing                           0 bytes
// The 48 bytes of a placement and the text blocks are what the tool and the sector server agree on;
// they travel untouched. A block size that is negative or beyond the payload drops the message.

#include <array>
#include <cstdint>
#include <vector>

#include "app/packet_base/pk.h"

constexpr int GAME_EDITOR_TRANSFORM_SIZE = 48;

// A message of the editing tool without fields.
class GameEditorEmptyPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() = 0;
  virtual const char* Get_Describe_Text() = 0;
};

// A message of the editing tool that carries one sized block (DataSize int32 LE, then the bytes).
class GameEditorBlockPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() = 0;
  virtual const char* Get_Name() = 0;

  int32_t DataSize = 0;
  std::vector<char> Data;

 protected:
  explicit GameEditorBlockPacketClass(RawPacketClass& raw);
  // The name the describe text gives the block ("%s {name=%s}"), or null for "%s {%s}".
  virtual const char* Get_Block_Label() { return nullptr; }
};

class GameEditorLoginPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30000;
  explicit GameEditorLoginPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  uint32_t EditorProtocolVersion = 0;
};

class GameEditorLogoutPacketClass : public GameEditorEmptyPacketClass {
 public:
  static constexpr int16_t TYPE = 30001;
  explicit GameEditorLogoutPacketClass(RawPacketClass&) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Describe_Text() override { return "GameEditorLogout"; }
};

class GameEditorDeletePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30009;
  explicit GameEditorDeletePacketClass(RawPacketClass& raw) { raw.Read_Long(GameID); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
};

class GameEditorMovePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30010;
  explicit GameEditorMovePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4 + GAME_EDITOR_TRANSFORM_SIZE; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  std::array<uint8_t, GAME_EDITOR_TRANSFORM_SIZE> Transform = {};
};

class GameEditorRequestTemplateListPacketClass : public GameEditorBlockPacketClass {
 public:
  static constexpr int16_t TYPE = 30012;
  explicit GameEditorRequestTemplateListPacketClass(RawPacketClass& raw) : GameEditorBlockPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GameEditorRequestTemplateList"; }
};

class GameEditorCreateEmptyPacketClass : public GameEditorBlockPacketClass {
 public:
  static constexpr int16_t TYPE = 30014;
  explicit GameEditorCreateEmptyPacketClass(RawPacketClass& raw) : GameEditorBlockPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GameEditorCreateEmpty"; }
};

class GameEditorCreateCancelPacketClass : public GameEditorEmptyPacketClass {
 public:
  static constexpr int16_t TYPE = 30015;
  explicit GameEditorCreateCancelPacketClass(RawPacketClass&) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Describe_Text() override { return "GameEditorCreateCancel"; }
};

class GameEditorCreateFinalPacketClass : public GameEditorBlockPacketClass {
 public:
  static constexpr int16_t TYPE = 30016;
  explicit GameEditorCreateFinalPacketClass(RawPacketClass& raw) : GameEditorBlockPacketClass(raw) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "GameEditorCreateFinal"; }
};

class GameEditorClonePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30021;
  explicit GameEditorClonePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  std::array<uint8_t, GAME_EDITOR_TRANSFORM_SIZE> Transform = {};
  int32_t NewNameSize = 0;
  std::vector<char> NewName;
};

class GameEditorSaveSectorPacketClass : public GameEditorEmptyPacketClass {
 public:
  static constexpr int16_t TYPE = 30027;
  explicit GameEditorSaveSectorPacketClass(RawPacketClass&) {}
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Describe_Text() override { return "GameEditorSaveSector {NO DATA}"; }
};
