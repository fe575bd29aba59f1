#pragma once
// MissionsInterface: the player's current missions (model "TSI22A"), three to a page, newest start first;
// a row shows the mission's number, name, current stage and timer; the description panel ("tsi23a") shows
// the selected mission's reward, failure, summary and steps, with a button that forfeits a running mission
// (after the "UI_MISSN" question, message 120) or clears a finished one (message 121). Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/hud/mesh_interface.h"

class DialogBoxClass;
class GadgetSlider;
class MissionRecord;
class SpaceClientClass;
class SubObjectButtonClass;
class TextureClass;

// The description of a mission row ("Mission Complete!", "(2/2) text" ...), tags removed.
std::string Mission_Row_Description(const MissionRecord& mission);
// The detail text of the description panel, tags removed.
std::string Mission_Detail_Text(const MissionRecord& mission);
// The end time the row's timer counts to (0 when untimed).
int64_t Mission_End_Time(const MissionRecord& mission);

class MissionsInterface : public MeshInterfaceClass {
 public:
  static constexpr int MISSIONS_PER_PAGE = 3;
  static constexpr int NO_CURRENT_MISSION = -1;
  static constexpr int MAX_STAGES = 20;
  enum : uint32_t { COMMAND_FORFEIT = 4, COMMAND_SLIDER = 6, COMMAND_BACKGROUND = 7 };

  explicit MissionsInterface(SpaceClientClass* client);

  void Set_View(ViewClass* view, bool activate) override;
  void Init();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  std::vector<MissionRecord*> Collect_Missions();
  void Refresh(bool force);
  void Show_Row(int row);
  void Show_Time(int row, bool force);
  void Select_Mission(int row);
  void Forfeit_Or_Clear();

  int Get_First_Mission() const { return First_Mission; }
  int Get_Current_Mission() const { return CurrentMission; }
  bool Get_Can_Forfeit() const { return Can_Forfeit; }
  MissionRecord* Peek_Row_Mission(int row) const { return row >= 0 && row < 3 ? CurrentMissions[row] : nullptr; }
  RenderObjClass* Peek_Model() const;
  RenderObjClass* Peek_Panel() const { return DescriptionPanel; }
  DialogBoxClass* Peek_Dialog() const { return Dialog; }
  SubObjectButtonClass* Peek_Forfeit_Button() const { return Forfeit_Button; }
  GadgetSlider* Peek_Slider() const { return Slider; }

 protected:
  ~MissionsInterface() override;

 private:
  SpaceClientClass* Client;
  RenderObjClass* DescriptionPanel = nullptr;
  TextureClass* StandardBttnTexture = nullptr;
  TextureClass* SelectedBttnTexture = nullptr;
  GadgetSlider* Slider = nullptr;
  int First_Mission = 0;
  bool Can_Forfeit = false;
  DialogBoxClass* Dialog = nullptr;
  int CurrentMission = NO_CURRENT_MISSION;
  MissionRecord* CurrentMissions[MISSIONS_PER_PAGE] = {};
  SubObjectButtonClass* Row_Buttons[MISSIONS_PER_PAGE] = {};
  SubObjectButtonClass* Forfeit_Button = nullptr;
};
