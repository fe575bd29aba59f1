#pragma once
// The inventory windows with models of their own: the vault (36 slots), the PDA's cargo page (12 slots, the
// player's credits, a button to the equipment page and one to the vault page, shown only in a starbase)
// and the PDA's equipment page (weapons, systems, shield, power and engine on the buttons of their mount
// types, blank buttons for mounts the ship will get, the ship's picture and its statistics).
//
// The PDA holds the pages and opens, toggles and closes them; it is reached through PDAPageHost, which
// the PDA implements (or an adapter over it). Pages: 0 cargo, 1 equipment, 3 vault; closing page 0 also
// closes pages 1 and 3. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/inventory/inv_interface.h"

class GadgetClass;
class GadgetInvSlider;
class InterfaceClass;
class PDACargoInterface;
class RenderObjClass;
class ShipEquipPIP;
class ShipEquipPIPGadget;
class ShipStatsDisplay;
class SubObjectButtonClass;

// What the inventory pages and the trade screen ask of the PDA that holds them.
class PDAPageHost {
 public:
  enum : int { PAGE_CARGO = 0, PAGE_EQUIPMENT = 1, PAGE_VAULT = 3 };
  virtual void Open_PDA_Page(int page) = 0;
  // Closing page 0 closes pages 1 and 3 as well.
  virtual void Close_PDA_Page(int page) = 0;
  virtual void Toggle_PDA_Page(int page) = 0;
  virtual bool Is_PDA_Page_Open(int page) = 0;
  virtual bool Is_Any_PDA_Page_Open() = 0;
  // The cargo page (made on demand), or null.
  virtual PDACargoInterface* Get_Cargo_Page() = 0;

 protected:
  ~PDAPageHost() = default;
};

// "Credits: " and the amount in groups of three (1,234,567).
std::string Credits_Text(uint32_t money);

// The PDA's entries for its pages. The cargo page in trade mode has selectable slots; leaving trade mode
// drops its selection. The items and slots of one item template in an inventory page (both arrays of
// its inventory); zeros for a window that is no inventory page. Null windows are ignored.
void Set_Cargo_Page_Trade_Mode(InterfaceClass* cargo, bool mode);
void Count_Page_Items(InterfaceClass* window, int32_t template_id, int32_t* items, int32_t* slots);

class VaultInterface : public InvInterface {
 public:
  enum : uint32_t { COMMAND_EXIT = 37, COMMAND_SLIDER = 39, COMMAND_BACKGROUND = 4095 };
  static constexpr const char* MODEL = "VAULT00";
  static constexpr const char* TEXT_FILE = "fa_vault00a.ini";
  explicit VaultInterface(SpaceClientClass* client);
  void Init() override;
  void Activate() override;
  bool Handle_Command(uint32_t command) override;
  RenderObjClass* Peek_Model() const { return Model; }
  GadgetInvSlider* Peek_Slider() const { return Slider; }

 protected:
  ~VaultInterface() override;

 private:
  RenderObjClass* Model = nullptr;
  GadgetInvSlider* Slider = nullptr;
};

class PDACargoInterface : public InvInterface {
 public:
  enum : uint32_t {
    COMMAND_EQUIPMENT = 13,
    COMMAND_VAULT = 14,
    COMMAND_EXIT = 15,
    COMMAND_SLIDER = 17,
    COMMAND_BACKGROUND = 4095
  };
  static constexpr const char* MODEL = "TSI04A";
  static constexpr const char* TEXT_FILE = "fa_pdainv.ini";
  PDACargoInterface(SpaceClientClass* client, PDAPageHost* pda);
  void Init() override;
  void Activate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  // Writes "Credits: n" when forced, or when the player's "Money" changed.
  void Update_Credits(bool force);

  RenderObjClass* Peek_Model() const { return Model; }
  SubObjectButtonClass* Peek_Vault_Button() const { return VaultButton; }
  SubObjectButtonClass* Peek_Exit_Button() const { return ExitButton; }
  GadgetInvSlider* Peek_Slider() const { return Slider; }
  const std::string& Get_Credits_Text() const { return CreditsText; }

 protected:
  ~PDACargoInterface() override;

 private:
  PDAPageHost* PDA;
  RenderObjClass* Model = nullptr;
  SubObjectButtonClass* VaultButton = nullptr;
  SubObjectButtonClass* ExitButton = nullptr;
  GadgetInvSlider* Slider = nullptr;
  std::string CreditsText;
};

class PDAEquipInterface : public InvInterface {
 public:
  enum : uint32_t { COMMAND_STATS = 16, COMMAND_EXIT = 17, COMMAND_PICTURE = 18, COMMAND_BACKGROUND = 4095 };
  static constexpr int LAST_WEAPON_SLOT = 5;
  static constexpr int FIRST_SYSTEM_SLOT = 6;
  static constexpr int LAST_SYSTEM_SLOT = 11;
  static constexpr int SHIELD_BUTTON = 12, POWER_BUTTON = 13, ENGINE_BUTTON = 14;
  static constexpr int NUM_BUTTONS = 15;
  static constexpr const char* MODEL = "tsi07a";
  static constexpr const char* TEXT_FILE = "fa_tsi07a.ini";
  struct MountRecord {
    int32_t Type;
    int32_t Second;
    int32_t Slot;
  };

  PDAEquipInterface(SpaceClientClass* client, PDAPageHost* pda);
  void Init() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  void Get_Button_Name(std::string& name, int32_t slot, int position) override;
  void Refresh_Slot_Gadgets() override;

  const std::vector<MountRecord>& Get_Mounts() const { return Mounts; }
  // Whether a button's frame shows; whether a button stands for a future mount.
  bool Is_Frame_Shown(int button) const;
  bool Is_Future_Button(int button) const { return Future[size_t(button)]; }
  ShipEquipPIP* Peek_Picture() const { return Picture.get(); }
  ShipStatsDisplay* Peek_Stats() const { return Stats.get(); }
  RenderObjClass* Peek_Model() const { return Model; }

 protected:
  ~PDAEquipInterface() override;

 private:
  // False while the player's ship, its tree or its mounts are not in: then there are no mounts to show.
  bool Read_Mounts();

  PDAPageHost* PDA;
  RenderObjClass* Model = nullptr;
  std::unique_ptr<ShipEquipPIP> Picture;
  std::vector<MountRecord> Mounts;
  RenderObjClass* Frames[NUM_BUTTONS] = {};
  bool Future[NUM_BUTTONS] = {};
  std::unique_ptr<ShipStatsDisplay> Stats;
  SubObjectButtonClass* ExitButton = nullptr;
  ShipEquipPIPGadget* PictureGadget = nullptr;
  RenderObjClass* ShipObject = nullptr;
};
