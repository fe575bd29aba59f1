#pragma once
// The bio and faction pages of the character information window.
//
// BioInterface: the text of its screen file over the model "TSI10A", with a slider.
// FactionInterface: the player's standing with up to six factions at a time from the replicated
// "Reputation" record (model "tsi30a"): each row the faction's name and a liking and a hatred bar, and the
// player's affiliation; clicking a row opens the faction's detail panel. Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/hud/mesh_interface.h"

class FactionPanelInterface;
class FontSys;
class GadgetSlider;
class GaugeGadgetClass;
class SpaceClientClass;

class BioInterface : public MeshInterfaceClass {
 public:
  explicit BioInterface(SpaceClientClass* client);
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override { return command == 1 || command == 2; }

 protected:
  ~BioInterface() override;

 private:
  GadgetSlider* Slider = nullptr;
};

class FactionRowGadget : public SubObjectButtonClass {
 public:
  FactionRowGadget(RenderObjClass* model, int row);
  ~FactionRowGadget() override;
  void Set_Enabled(bool enable) override;
  void Set_Faction(const char* key, float reaction);
  const std::string& Get_Faction_Key() const { return Faction_Key; }
  GaugeGadgetClass* Peek_Love_Bar() const { return Love_Bar; }
  GaugeGadgetClass* Peek_Hate_Bar() const { return Hate_Bar; }
  float Get_Love() const { return Love; }
  float Get_Hate() const { return Hate; }
  FontSys* Peek_Label() const { return Label; }

 private:
  std::string Faction_Key;
  GaugeGadgetClass* Love_Bar = nullptr;
  GaugeGadgetClass* Hate_Bar = nullptr;
  FontSys* Label = nullptr;
  float Love = 0.0f, Hate = 0.0f;
};

class FactionInterface : public MeshInterfaceClass {
 public:
  static constexpr int ROWS = 6;
  enum : uint32_t { COMMAND_SLIDER = 8, COMMAND_BACKGROUND = 9 };

  explicit FactionInterface(SpaceClientClass* client);
  void Init();
  void Set_View(ViewClass* view, bool activate) override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Refresh(bool force);

  FactionRowGadget* Peek_Row(int i) const { return i >= 0 && i < ROWS ? Rows[i] : nullptr; }
  FactionPanelInterface* Peek_Panel() const { return Panel; }
  int Get_First_Row() const { return First_Row; }
  int Get_Selected() const { return Selected_Faction; }
  int Get_Listed_Count() const { return Listed; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  RenderObjClass* Peek_Model() const;

 protected:
  ~FactionInterface() override;

 private:
  SpaceClientClass* Client;
  FactionPanelInterface* Panel = nullptr;
  FontSys* Affiliation_Text = nullptr;
  GadgetSlider* Slider = nullptr;
  int First_Row = 0;
  int Selected_Faction = -1;
  int Listed = 0;
  FactionRowGadget* Rows[ROWS] = {};
};
