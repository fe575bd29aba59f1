#pragma once
// PDAInterface: the pilot's personal data assistant. A small window (model "TSI14A") with three buttons,
// eight key commands and five pages, each page a window of its own:
//   0 cargo, 1 equipment, 2 character information (tabs), 3 vault, 4 the star map screen.
// Opening a page sends its UI trigger and, for pages 0, 2 and 4, turns the pilot's chair on the bridge;
// the page opens once the chair has stopped. Opening refuses while the chair still moves. Page 0 stays
// open beside pages 1 and 3; any other opening closes the other pages.
//
// The cargo, equipment, vault and character windows and the experience bars belong to other areas and
// are made through PDAHooks; a page whose window is not made is an empty window, so that opening and
// closing behave the same. The star map screen is this area's own.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "app/Client/interface/interface_view.h"

class PDAInterface;
class PingInterface;
class RenderObjClass;
class SpaceClientClass;
class StarmapInterface;
class SubObjectButtonClass;

struct PDAHooks {
  // The page windows of the other areas (null: the page stays an empty window).
  InterfaceClass* (*Create_Cargo_Window)(SpaceClientClass* client, PDAInterface* pda) = nullptr;
  InterfaceClass* (*Create_Equipment_Window)(SpaceClientClass* client, PDAInterface* pda) = nullptr;
  InterfaceClass* (*Create_Vault_Window)(SpaceClientClass* client) = nullptr;
  InterfaceClass* (*Create_Character_Window)(SpaceClientClass* client) = nullptr;
  // The cargo window's mode; the items and slots of one item kind in a window.
  void (*Set_Cargo_Mode)(InterfaceClass* cargo, bool mode) = nullptr;
  void (*Count_Items)(InterfaceClass* window, int32_t kind, int32_t* items, int32_t* slots) = nullptr;
  // The character window's tab (0 character, 1 missions).
  int32_t (*Get_Character_Tab)(InterfaceClass* window) = nullptr;
  void (*Set_Character_Tab)(InterfaceClass* window, int32_t tab) = nullptr;
  // The experience bars on the PDA's model: made, told whether the watched player changed, deleted.
  void* (*Create_Experience_Bars)(SpaceClientClass* client, RenderObjClass* model) = nullptr;
  void (*Update_Experience_Bars)(void* bars, bool player_changed) = nullptr;
  void (*Delete_Experience_Bars)(void* bars) = nullptr;
  // The session's UI trigger message, and an interface sound started centred.
  void (*Send_UI_Trigger)(SpaceClientClass* client, int32_t action) = nullptr;
  void (*Play_Sound)(const char* name) = nullptr;
};
PDAHooks Set_PDA_Hooks(const PDAHooks& hooks);
const PDAHooks& Get_PDA_Hooks();
HookSlotTable PDA_Hook_Slots();

class PDAInterface : public InterfaceClass {
 public:
  enum : int { PAGE_CARGO = 0, PAGE_EQUIPMENT = 1, PAGE_CHARACTER = 2, PAGE_VAULT = 3, PAGE_STARMAP = 4, PAGE_COUNT = 5 };
  enum : uint32_t {
    COMMAND_MAP = 1,
    COMMAND_CHARACTER = 2,
    COMMAND_SHIP = 3,
    COMMAND_OPTIONS = 4,
    COMMAND_TOGGLE_PING = 6,
    COMMAND_EQUIPMENT = 7,
    COMMAND_CARGO = 8,
    COMMAND_VAULT = 9,
    COMMAND_CHARACTER_TAB = 10,
    COMMAND_MISSIONS = 11,
    COMMAND_NAV_MAP = 12,
    COMMAND_GALAXY_MAP = 13,
    COMMAND_BACKGROUND = 14,
  };
  static constexpr const char* MODEL = "TSI14A";
  static constexpr const char* OPEN_SOUND = "SR_scifielectronic40.wav";
  static constexpr const char* OTHER_SOUND = "SR_scifielectronic42.wav";
  static constexpr const char* NO_NAV_MAP_TEXT = "Navigation map not available in starbase.";
  static constexpr const char* NO_GALAXY_MAP_TEXT = "Galaxy map not available in starbase.";

  // The chair state and the UI triggers of each page (chair -1: the chair stays).
  static int32_t Chair_State_Of(int page);
  static int32_t Open_Trigger_Of(int page);
  static int32_t Close_Trigger_Of(int page);

  explicit PDAInterface(SpaceClientClass* client);

  // The model, the page windows, the buttons and the experience bars; false without the model (the
  // pages are made all the same).
  bool Load();
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;

  bool Open_Page(int page);
  bool Close_Page(int page, bool move_chair);
  void Close_All_Pages();
  bool Toggle_Page(int page);
  bool Is_Page_Open(int page) const;
  bool Any_Page_Open() const;
  // Null, reported, for a page outside 0 to 4.
  InterfaceClass* Get_Page_Window(int page) const;
  InterfaceClass* Peek_Open_First_Page() const;
  InterfaceClass* Peek_Cargo_Window() const { return Pages[PAGE_CARGO]; }
  InterfaceClass* Peek_Page(int page) const { return page >= 0 && page < PAGE_COUNT ? Pages[page] : nullptr; }
  void Set_Cargo_Mode(bool mode);
  void Count_Items(int32_t kind, int32_t* items, int32_t* slots) const;

  StarmapInterface* Peek_Starmap() const;
  PingInterface* Peek_Ping() const { return Ping; }
  InterfaceClass* Peek_Pending_Page() const { return Pending; }
  InterfaceClass* Peek_Opened_Cargo_Interface() const { return OpenedCargoInterface; }
  RenderObjClass* Peek_Model() const { return Model; }
  SpaceClientClass* Peek_Client() const { return Client; }

 protected:
  ~PDAInterface() override;

 private:
  void Play(const char* sound) const;
  void Trigger(int32_t action) const;
  void Move_Chair(int page) const;
  bool Chair_Moving() const;
  void Close_Option_Window() const;
  void Set_Pending(InterfaceClass* window);
  void Set_Opened_Cargo(InterfaceClass* window);
  int Page_Of(const InterfaceClass* window) const;
  bool Can_Open_Page(int page) const;

  SpaceClientClass* Client;
  SubObjectButtonClass* Buttons[3] = {nullptr, nullptr, nullptr};
  RenderObjClass* Model = nullptr;
  InterfaceClass* Pages[PAGE_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  InterfaceClass* OpenedCargoInterface = nullptr;
  InterfaceClass* Pending = nullptr;
  void* ExperienceBars = nullptr;
  PingInterface* Ping = nullptr;
  bool MapDisabled = false;
  int32_t LastPlayerID = 0;
};

// The PDA's step of the start-up: the session's UI trigger and the sound of the PDA's entries.
void Install_PDA_Hooks();
void Remove_PDA_Hooks();
