#pragma once
// The definition manager: every registered definition of the program in one table sorted by ID,
// found by binary search, saved and loaded as the save/load subsystem with chunk id 0x101 named
// "DefinitionMgrClass".
//
// The table grows by 1000 places at a time. Registration refuses a null definition, one that is
// already registered, one whose ID is 0 and one whose ID another definition already has. The
// manager owns what it holds: Free_Definitions (run when the manager is destroyed at exit) deletes
// every definition in the table.
//
// Saved form:
//   chunk 0x100  empty
//   chunk 0x101  for every registered definition whose saving is enabled, in table order, a chunk
//                with its persist factory's Chunk_ID (0x102 for Twiddlers) holding that factory's
//                save (the generic framing of Qflib/persist.h)
// Load_Definitions builds a definition from every chunk whose id has a persist factory (other
// chunks are skipped) and adds the new ones to the table as registration would: a definition whose
// ID is 0 or is already taken (by the table or by an earlier one of the same load) is reported and
// deleted. Save and Load bracket their work as one save or load of SaveLoadSystemClass.
//
// Resolving: Find_Definition with resolve set answers a random-choice definition (TwiddlerClass)
// with the definition it picks, following Twiddlers that pick Twiddlers; a Twiddler met a second
// time on one such path ends the pick with null (and a report) instead of going round for ever.
//
// Main thread only; nothing is locked.

#include <cstdint>

#include "Qflib/saveload.h"

class DefinitionClass;

class DefinitionMgrClass : public SaveLoadSubsystemClass {
 public:
  static constexpr uint32_t CHUNKID_SUBSYSTEM = 0x101;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x100;
  static constexpr uint32_t CHUNKID_OBJECTS = 0x101;
  static constexpr int TABLE_GROWTH = 1000;

  DefinitionMgrClass();
  // Deletes every definition it holds.
  ~DefinitionMgrClass() override;

  uint32_t Chunk_ID() const override { return CHUNKID_SUBSYSTEM; }
  const char* Name() const override { return "DefinitionMgrClass"; }
  // False when a definition could not be written (or has no persist factory to write it).
  bool Save(ChunkWriterClass& writer) override;
  // False when a definition could not be read or a saved pointer could not be resolved.
  bool Load(ChunkReaderClass& reader) override;

  // The definition with the id, or null; with resolve, a Twiddler is answered with its pick.
  static DefinitionClass* Find_Definition(uint32_t id, bool resolve);
  // True when the definition was entered into the table.
  static bool Register_Definition(DefinitionClass* definition);
  static void Unregister_Definition(DefinitionClass* definition);
  static void Free_Definitions();
  // Reads the definitions of the open chunk (the saved chunk 0x101) into the table.
  static bool Load_Definitions(ChunkReaderClass& reader);

  static int Get_Definition_Count();
  static int Get_Definition_Capacity();
  // The definition at a place of the table, or null outside it.
  static DefinitionClass* Get_Definition_At(int index);
};

// The program's definition manager.
extern DefinitionMgrClass TheDefinitionMgr;
