#pragma once
// FactionDatabase: the display name and description of each faction by its key, read from
// "cfaction_t.ini" (one section per faction: "Name" and "Description", each defaulting to the key) by the
// first of its users and emptied by the last. A key not in the table is reported and shown as it is.
//
// FactionPanelInterface: the faction window's detail panel (model "TSI30B"): a faction's name and
// description, and an exit button. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Client/hud/mesh_interface.h"

class INIClass;
class SpaceClientClass;

class FactionDatabase {
 public:
  static constexpr const char* FILE_NAME = "cfaction_t.ini";
  static void Load();
  static void Release();
  // The records of an INI database (added to what the table holds).
  static void Read(const INIClass& ini);
  static std::string Get_Name(const char* key);
  static std::string Get_Description(const char* key);
  // True when the faction file names the key (no report otherwise).
  static bool Knows(const char* key);
  static int Get_User_Count();
  static size_t Get_Count();
  // Empties the table and its user count (tests and the fuzz entry).
  static void Clear();
};

class FactionPanelInterface : public MeshInterfaceClass {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_BACKGROUND = 2 };
  explicit FactionPanelInterface(SpaceClientClass* client);

  void Init();
  bool Handle_Command(uint32_t command) override;
  void Show_Faction(const char* key);
  RenderObjClass* Peek_Model() const;

 protected:
  ~FactionPanelInterface() override;
};
