#pragma once
// CharacterInfoMenuInterface: the character information window, the PDA's character page (model
// "TSI15A"): three menu buttons switch between the attributes page, the missions window and the faction
// window, a fourth closes the PDA page; the bio window is built with them. The page shown is kept across
// deactivation, and a page asked for while the window is closed is shown when it opens. Main thread only.

#include <cstdint>

#include "app/Client/hud/mesh_interface.h"

class AttribSkillsInterface;
class BioInterface;
class FactionInterface;
class MissionsInterface;
class SpaceClientClass;
class SubObjectButtonClass;

class CharacterInfoMenuInterface : public MeshInterfaceClass {
 public:
  enum : int { PAGE_NONE = 0, PAGE_ATTRIBUTES = 1, PAGE_MISSIONS = 2, PAGE_FACTION = 3 };
  enum : uint32_t { COMMAND_EXIT = 4, COMMAND_BACKGROUND = 6 };

  explicit CharacterInfoMenuInterface(SpaceClientClass* client);

  void Init();
  void Set_View(ViewClass* view, bool activate) override;
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;
  void Show_Page(int page);
  bool Is_Page_Shown(int index) const;
  void Request_Page(int index);

  int Get_Current_Page() const { return Current_Page; }
  int Get_Pending_Page() const { return Pending_Page; }
  AttribSkillsInterface* Peek_Attributes_Page() const { return Attributes_Page; }
  MissionsInterface* Peek_Missions_Page() const { return Missions_Page; }
  FactionInterface* Peek_Faction_Page() const { return Faction_Page; }
  BioInterface* Peek_Bio_Page() const { return Bio_Page; }
  RenderObjClass* Peek_Model() const;

  // The window of the client, or null (the starbase room refreshes its summary through it).
  static CharacterInfoMenuInterface* Find_For_Client(SpaceClientClass* client);

 protected:
  ~CharacterInfoMenuInterface() override;

 private:
  InterfaceClass* Page_Window(int page) const;

  SpaceClientClass* Client;
  int Current_Page = PAGE_NONE;
  int Pending_Page = PAGE_ATTRIBUTES;
  AttribSkillsInterface* Attributes_Page = nullptr;
  MissionsInterface* Missions_Page = nullptr;
  FactionInterface* Faction_Page = nullptr;
  BioInterface* Bio_Page = nullptr;
  SubObjectButtonClass* Menu_Buttons[4] = {};
  bool Texts_Added = false;
};
