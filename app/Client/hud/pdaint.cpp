/*
 * Runs a panel of five pages (equipment, cargo, vault, character and star map) with its model
 * buttons and control keys. Commands arrive in Handle_Command. Closing takes effect at once, but
 * opening has two steps: Open_Page closes the other pages, stores the window in Pending and moves
 * the bridge chair, then Think activates Pending once the chair stands still. OpenedCargoInterface
 * remembers a page that is to follow cargo. Windows, sounds and triggers come through one shared
 * hook table whose entries may be null, so each use tests its hook first. Load fills the pages.
 */
#include "app/Client/hud/pdaint.h"

#include <array>

#include "app/Audio/sound_library.h"
#include "engine/audio/sound_effect.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_ping.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/session/sclient.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

PDAHooks& Hooks() {
  // A function-local static is built on first use, so hooks can be set at any point of program
  // start.
  static PDAHooks hooks;
  return hooks;
}

constexpr uint32_t BUTTON_EVENT_MASK = 85;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr const char* BUTTON_NAMES[3] = {"MAP_BUT", "CHARACTER_BUT", "SHIP_BUT"};
constexpr const char* KEY_NAMES[8] = {"Toggle Ping", "Equipment", "Cargo", "Vault", "Character", "Missions", "Nav Map", "Galaxy Map"};
// Runs parallel to KEY_NAMES: entry i is the command of key name i, so both arrays must change
// together ("Vault", the fourth name, gives 9).
constexpr uint32_t KEY_COMMANDS[8] = {6, 7, 8, 9, 10, 11, 12, 13};
constexpr int32_t CHAT_MESSAGE_TYPE = 11;

// A page whose window belongs to an area not built in: it opens and closes and shows nothing.
class EmptyPageClass : public InterfaceClass {
 public:
  explicit EmptyPageClass(void* owner) : InterfaceClass(owner) {}

 protected:
  ~EmptyPageClass() override = default;
};

// Gives a page slot a window even when its hook is missing or returns null, so that opening,
// closing and chair moves work the same for every page.
InterfaceClass* Page_Or_Empty(InterfaceClass* made, void* owner) { return made != nullptr ? made : new EmptyPageClass(owner); }

}  // namespace

PDAHooks Set_PDA_Hooks(const PDAHooks& hooks) {
  // The old table is returned so that a caller can put it back later.
  const PDAHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

const PDAHooks& Get_PDA_Hooks() { return Hooks(); }

HookSlotTable PDA_Hook_Slots() {
  // The list is written out by hand: a new member of PDAHooks appears in it only once it is added
  // here.
  static const std::array slots = {
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Create_Cargo_Window, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Create_Equipment_Window, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Create_Vault_Window, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Create_Character_Window, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Set_Cargo_Mode, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Count_Items, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Get_Character_Tab, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Set_Character_Tab, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Create_Experience_Bars, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Update_Experience_Bars, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Delete_Experience_Bars, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Send_UI_Trigger, Client),
      TESS_HOOK_MEMBER(PDAHooks, Get_PDA_Hooks(), Play_Sound, Client),
  };
  return slots;
}

int32_t PDAInterface::Chair_State_Of(int page) {
  // Indexed by page number, so the order must follow the page constants. -1 marks a page that
  // leaves the chair alone, and is also the answer for a page out of range.
  static constexpr int32_t chairs[PAGE_COUNT] = {1, -1, 2, -1, 3};
  return page >= 0 && page < PAGE_COUNT ? chairs[page] : -1;
}
int32_t PDAInterface::Open_Trigger_Of(int page) {
  static constexpr int32_t triggers[PAGE_COUNT] = {0, 15, 2, 17, 19};
  return page >= 0 && page < PAGE_COUNT ? triggers[page] : -1;
}
int32_t PDAInterface::Close_Trigger_Of(int page) {
  // Same page order as the opening triggers, and each number is the opening one plus 1: page 2
  // sends 2 on opening and 3 on closing.
  static constexpr int32_t triggers[PAGE_COUNT] = {1, 16, 3, 18, 20};
  return page >= 0 && page < PAGE_COUNT ? triggers[page] : -1;
}

PDAInterface::PDAInterface(SpaceClientClass* client) : InterfaceClass(static_cast<void*>(client)), Client(client) {}

PDAInterface::~PDAInterface() {
  if (Is_Active()) InterfaceClass::Deactivate();
  // Pending and OpenedCargoInterface hold references of their own, apart from those in Pages, and
  // must give them up as well.
  Set_Pending(nullptr);
  Set_Opened_Cargo(nullptr);
  // The bars were created on Model, so they are deleted before Model is released further down.
  if (ExperienceBars != nullptr && Hooks().Delete_Experience_Bars != nullptr) Hooks().Delete_Experience_Bars(ExperienceBars);
  ExperienceBars = nullptr;
  for (InterfaceClass*& page : Pages) {
    if (page == nullptr) continue;
    if (page->Is_Active()) page->Deactivate();
    page->Release_Ref();
    page = nullptr;
  }
  if (Ping != nullptr) {
    if (Ping->Is_Active()) Ping->Deactivate();
    Ping->Release_Ref();
    Ping = nullptr;
  }
  if (Model != nullptr) {
    Remove_Render_Object(Model);
    Model->Release_Ref();
    Model = nullptr;
  }
}

bool PDAInterface::Load() {
  const PDAHooks& hooks = Hooks();
  // Each slot owns the reference that comes with its new window; the destructor releases it.
  Pages[PAGE_EQUIPMENT] = Page_Or_Empty(hooks.Create_Equipment_Window ? hooks.Create_Equipment_Window(Client, this) : nullptr, Client);
  Pages[PAGE_CARGO] = Page_Or_Empty(hooks.Create_Cargo_Window ? hooks.Create_Cargo_Window(Client, this) : nullptr, Client);
  Pages[PAGE_VAULT] = Page_Or_Empty(hooks.Create_Vault_Window ? hooks.Create_Vault_Window(Client) : nullptr, Client);
  Pages[PAGE_CHARACTER] = Page_Or_Empty(hooks.Create_Character_Window ? hooks.Create_Character_Window(Client) : nullptr, Client);
  Ping = new PingInterface(Client);
  Ping->Load_Layout();
  auto* starmap = new StarmapInterface(Client, this);
  starmap->Load();
  Pages[PAGE_STARMAP] = starmap;

  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj(MODEL) : nullptr;
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    // Pages and Ping exist already at this point and remain until the destructor, even though
    // loading failed.
    return false;
  }
  Add_Render_Object(Model);
  for (int i = 0; i < 3; ++i) {
    RenderObjClass* part = Model->Get_Sub_Object_By_Name(BUTTON_NAMES[i]);
    // A missing button is reported but does not stop the load. Its entry in Buttons is not filled
    // here, which is why Think tests Buttons[0] before using it.
    if (part == nullptr) {
      Fail_If_Reported("!button", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    Make_Render_Obj_Unique(part, false);
    Buttons[i] = new SubObjectButtonClass(part, BUTTON_EVENT_MASK, BUTTON_FLAGS);
    // The lookup handed over a reference to the part; it is given up after the button has been
    // made from it.
    part->Release_Ref();
    Buttons[i]->Set_Tool_Tip("UI_CPIT", BUTTON_NAMES[i]);
    // Gadget ids start at 1 and follow BUTTON_NAMES: map 1, character 2, ship 3. Reordering the
    // names would change the ids.
    Add_Gadget(Buttons[i], uint32_t(i + 1));
  }
  auto* back = new UIBackGadgetClass(Model);
  Add_Gadget(back, COMMAND_BACKGROUND);
  back->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
  if (hooks.Create_Experience_Bars != nullptr) ExperienceBars = hooks.Create_Experience_Bars(Client, Model);
  return true;
}

// The cast holds because Load puts nothing but a StarmapInterface in this slot. It gives null
// before Load.
StarmapInterface* PDAInterface::Peek_Starmap() const { return static_cast<StarmapInterface*>(Pages[PAGE_STARMAP]); }

void PDAInterface::Play(const char* sound) const {
  if (Hooks().Play_Sound != nullptr) Hooks().Play_Sound(sound);
}

void PDAInterface::Trigger(int32_t action) const {
  if (Hooks().Send_UI_Trigger != nullptr) Hooks().Send_UI_Trigger(Client, action);
}

void PDAInterface::Move_Chair(int page) const {
  // A negative page asks for chair state 0, which is how Close_Page sends the chair back. A page
  // whose own state is -1 causes no move.
  const int32_t state = page < 0 ? 0 : Chair_State_Of(page);
  if (state < 0 || Client == nullptr) return;
  if (BridgeInterface* bridge = As_Bridge(Client->Peek_Bridge())) bridge->Set_Chair_State(state);
}

bool PDAInterface::Chair_Moving() const {
  BridgeInterface* bridge = Client != nullptr ? As_Bridge(Client->Peek_Bridge()) : nullptr;
  // Without a bridge the chair counts as still; otherwise no page could open there.
  return bridge != nullptr && bridge->Get_Target_State() != bridge->Get_Current_State();
}

void PDAInterface::Close_Option_Window() const {
  SessionChatPanel* panel = Client != nullptr ? Client->Peek_Chat_Panel() : nullptr;
  if (panel != nullptr && panel->Is_Option_Window_Open()) panel->Close_Option_Window();
}

void PDAInterface::Set_Pending(InterfaceClass* window) {
  // The new reference is taken before the old one is dropped. If both are the same window, the
  // other order could destroy it in between.
  if (window != nullptr) window->Add_Ref();
  if (Pending != nullptr) Pending->Release_Ref();
  Pending = window;
}

void PDAInterface::Set_Opened_Cargo(InterfaceClass* window) {
  if (window != nullptr) window->Add_Ref();
  if (OpenedCargoInterface != nullptr) OpenedCargoInterface->Release_Ref();
  OpenedCargoInterface = window;
}

int PDAInterface::Page_Of(const InterfaceClass* window) const {
  for (int i = 0; i < PAGE_COUNT; ++i)
    if (window != nullptr && Pages[i] == window) return i;
  return -1;
}

InterfaceClass* PDAInterface::Get_Page_Window(int page) const {
  if (page < 0 || page >= PAGE_COUNT) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Pages[page];
}

bool PDAInterface::Is_Page_Open(int page) const {
  InterfaceClass* window = Get_Page_Window(page);
  return window != nullptr && window->Is_Active();
}

bool PDAInterface::Any_Page_Open() const {
  for (InterfaceClass* page : Pages)
    if (page != nullptr && page->Is_Active()) return true;
  return false;
}

InterfaceClass* PDAInterface::Peek_Open_First_Page() const {
  InterfaceClass* cargo = Pages[PAGE_CARGO];
  return cargo != nullptr && cargo->Is_Active() ? cargo : nullptr;
}

bool PDAInterface::Can_Open_Page(int page) const {
  InterfaceClass* window = Get_Page_Window(page);
  // The same conditions that Open_Page checks, without its side effects.
  return window != nullptr && !window->Is_Active() && !Chair_Moving();
}

bool PDAInterface::Open_Page(int page) {
  if (Client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  InterfaceClass* window = Get_Page_Window(page);
  if (window == nullptr) return false;
  // Refused while the chair moves, and a page already waiting in Pending stays there.
  if (Chair_Moving()) return false;
  // Setting and then clearing Pending for a page that is already active cancels whatever page was
  // waiting before.
  Set_Pending(window);
  if (window->Is_Active()) {
    Set_Pending(nullptr);
    return false;
  }
  for (int other = 0; other < PAGE_COUNT; ++other) {
    if (other == page) continue;
    // Cargo may stay open beside equipment or vault. The exception runs one way: opening cargo
    // closes both of them, and equipment and vault close each other.
    if (other == PAGE_CARGO && (page == PAGE_EQUIPMENT || page == PAGE_VAULT)) continue;
    // No chair move here, since Move_Chair below sets the state for the new page.
    Close_Page(other, false);
  }
  // The trigger goes out with the request, before Think has activated the window.
  Trigger(Open_Trigger_Of(page));
  Move_Chair(page);
  return true;
}

bool PDAInterface::Close_Page(int page, bool move_chair) {
  InterfaceClass* window = Get_Page_Window(page);
  // A page that is not active sends no trigger and moves no chair, so closing twice is harmless.
  if (window == nullptr || !window->Is_Active()) return false;
  window->Deactivate();
  Trigger(Close_Trigger_Of(page));
  if (page == PAGE_CARGO) {
    // Closing cargo also cancels a page that was to follow it, and takes equipment and vault down
    // with it. The nested calls go no deeper, because neither page is cargo.
    Set_Opened_Cargo(nullptr);
    Close_Page(PAGE_EQUIPMENT, false);
    Close_Page(PAGE_VAULT, false);
  }
  if (move_chair && Chair_State_Of(page) >= 0) {
    if (Client == nullptr) Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    else Move_Chair(-1);
  }
  return true;
}

void PDAInterface::Close_All_Pages() {
  // Closing cargo closes equipment too, so the last call has work left only when equipment was
  // open without cargo.
  for (int page : {PAGE_STARMAP, PAGE_CHARACTER, PAGE_VAULT, PAGE_CARGO, PAGE_EQUIPMENT}) Close_Page(page, true);
}

bool PDAInterface::Toggle_Page(int page) { return Is_Page_Open(page) ? Close_Page(page, true) : Open_Page(page); }

void PDAInterface::Set_Cargo_Mode(bool mode) {
  // The window learns its mode before it is opened or closed.
  if (Pages[PAGE_CARGO] != nullptr && Hooks().Set_Cargo_Mode != nullptr) Hooks().Set_Cargo_Mode(Pages[PAGE_CARGO], mode);
  if (mode) Open_Page(PAGE_CARGO);
  else Close_Page(PAGE_CARGO, true);
}

void PDAInterface::Count_Items(int32_t kind, int32_t* items, int32_t* slots) const {
  if (items == nullptr) Fail_If_Reported("!num_items", TESS_SOURCE_NAME, __LINE__);
  if (slots == nullptr) Fail_If_Reported("!num_slots", TESS_SOURCE_NAME, __LINE__);
  if (items == nullptr || slots == nullptr) return;
  *items = 0;
  *slots = 0;
  // The outputs are already zero here, so without the hook the caller still gets valid counts.
  if (Hooks().Count_Items == nullptr) return;
  // Sums over three pages: 5 items in 10 slots, 3 in 8 and none in 20 give 8 items and 38 slots.
  for (int page : {PAGE_EQUIPMENT, PAGE_CARGO, PAGE_VAULT}) {
    int32_t n = 0, s = 0;
    if (Pages[page] != nullptr) Hooks().Count_Items(Pages[page], kind, &n, &s);
    *items += n;
    *slots += s;
  }
}

void PDAInterface::Set_View(ViewClass* view, bool activate) {
  for (InterfaceClass* page : Pages)
    if (page != nullptr) page->Set_View(view, false);
  if (Ping != nullptr) Ping->Set_View(view, false);
  Set_Opened_Cargo(nullptr);
  InterfaceClass::Set_View(view, activate);
}

void PDAInterface::Deactivate() {
  if (Is_Active()) InterfaceClass::Deactivate();
}

void PDAInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (int i = 0; i < 8; ++i) manager->Add_User_Keys(this, KEY_NAMES[i], KEY_COMMANDS[i], 0);
}

void PDAInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (const char* key : KEY_NAMES) manager->Remove_Restore_Keys(this, key, 0);
}

void PDAInterface::Think() {
  if (Client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (ExperienceBars != nullptr && Hooks().Update_Experience_Bars != nullptr) {
    const int32_t player = Client->Get_Player_ID();
    // The flag tells the bars that the player id differs from the one of their last update.
    Hooks().Update_Experience_Bars(ExperienceBars, player != LastPlayerID);
    LastPlayerID = player;
  }
  const bool in_starbase = Client->In_Starbase_View();
  // Compared with the last call's state, so the button and its tool tip are touched on a change
  // and not every frame.
  if (in_starbase != MapDisabled && Buttons[0] != nullptr) {
    Buttons[0]->Set_Enabled(!in_starbase);
    Buttons[0]->Set_Tool_Tip("UI_CPIT", in_starbase ? "NO_MAP_BUT" : "MAP_BUT");
  }
  MapDisabled = in_starbase;
  // The second step of opening a page: it waits here, call after call, until the chair has reached
  // its target.
  if (Pending == nullptr || Chair_Moving()) return;
  InterfaceClass* window = Pending;
  // Set_Pending(nullptr) drops the stored reference, so a local one keeps the window alive through
  // the rest. Pending must be empty before the Open_Page call below, which fills it again.
  window->Add_Ref();
  Set_Pending(nullptr);
  window->Activate();
  if (window == Pages[PAGE_CARGO] && OpenedCargoInterface != nullptr) {
    InterfaceClass* next = OpenedCargoInterface;
    next->Add_Ref();
    // Cleared before the follow-up opens, so that it is not repeated the next time cargo opens;
    // next keeps the window alive meanwhile.
    Set_Opened_Cargo(nullptr);
    const int page = Page_Of(next);
    // This makes the follow-up the new Pending, so it becomes active in a later Think, not in this
    // one.
    if (page == PAGE_EQUIPMENT || page == PAGE_VAULT) Open_Page(page);
    else Fail_If_Reported("!OpenedCargoInterface", TESS_SOURCE_NAME, __LINE__);
    next->Release_Ref();
  }
  window->Release_Ref();
}

bool PDAInterface::Handle_Command(uint32_t command) {
  // The result tells whether the command is one of the panel's own. A known command that is
  // refused still returns true; an unknown one returns false and makes no sound.
  const bool in_starbase = Client != nullptr && Client->In_Starbase_View();
  bool opened = false;  // a page was opened (the opening sound)
  bool switched = false;  // a page opened or the star map screen changed map
  switch (command) {
    case COMMAND_MAP:
      if (in_starbase) return true;
      if (Is_Page_Open(PAGE_STARMAP)) Close_Page(PAGE_STARMAP, true);
      else opened = switched = Open_Page(PAGE_STARMAP);
      break;
    case COMMAND_CHARACTER:
      if (Is_Page_Open(PAGE_CHARACTER)) Close_Page(PAGE_CHARACTER, true);
      else opened = switched = Open_Page(PAGE_CHARACTER);
      break;
    case COMMAND_SHIP:
    case COMMAND_CARGO:
      if (Is_Page_Open(PAGE_CARGO)) {
        Close_Page(PAGE_CARGO, true);
        Close_Page(PAGE_EQUIPMENT, false);
        Close_Page(PAGE_VAULT, false);
      } else {
        opened = switched = Open_Page(PAGE_CARGO);
      }
      break;
    case COMMAND_OPTIONS: {
      // The Options button opens the main options of the chat panel, or closes the open option window.
      SessionChatPanel* panel = Client != nullptr ? Client->Peek_Chat_Panel() : nullptr;
      if (panel != nullptr && panel->Is_Option_Window_Open()) {
        panel->Close_Option_Window();
      } else if (panel != nullptr) {
        panel->Set_Option_Panel_State(1);
      }
      break;
    }
    case COMMAND_TOGGLE_PING:
      if (Ping != nullptr) {
        if (Ping->Is_Active()) Ping->Deactivate();
        else Ping->Activate();
      }
      break;
    case COMMAND_EQUIPMENT:
    case COMMAND_VAULT: {
      // The vault is reachable only in the starbase view; elsewhere the key is swallowed silently.
      if (command == COMMAND_VAULT && !in_starbase) return true;
      const int page = command == COMMAND_EQUIPMENT ? PAGE_EQUIPMENT : PAGE_VAULT;
      if (Is_Page_Open(page)) {
        // Closing cargo takes this page along and returns the chair as cargo requires. The second
        // call matters when the page is open without cargo.
        Close_Page(PAGE_CARGO, true);
        Close_Page(page, false);
      } else if (Can_Open_Page(PAGE_CARGO)) {
        // Cargo opens first and this page follows from Think. Storing it before Open_Page is fine,
        // because closing pages other than cargo leaves it untouched.
        Set_Opened_Cargo(Pages[page]);
        switched = Open_Page(PAGE_CARGO);
      } else {
        // Reached when cargo is already open, or when the chair is moving, in which case Open_Page
        // refuses.
        switched = Open_Page(page);
      }
      break;
    }
    case COMMAND_CHARACTER_TAB:
    case COMMAND_MISSIONS: {
      const int32_t tab = command == COMMAND_CHARACTER_TAB ? 0 : 1;
      InterfaceClass* window = Pages[PAGE_CHARACTER];
      const PDAHooks& hooks = Hooks();
      // Without the hook, tab 0 counts as the one shown.
      const int32_t shown = hooks.Get_Character_Tab != nullptr ? hooks.Get_Character_Tab(window) : 0;
      if (Is_Page_Open(PAGE_CHARACTER) && shown == tab) {
        Close_Page(PAGE_CHARACTER, true);
      } else if (Is_Page_Open(PAGE_CHARACTER)) {
        // Changing tabs on an open page leaves switched false, so the option window stays open.
        if (hooks.Set_Character_Tab != nullptr) hooks.Set_Character_Tab(window, tab);
      } else {
        if (hooks.Set_Character_Tab != nullptr) hooks.Set_Character_Tab(window, tab);
        switched = Open_Page(PAGE_CHARACTER);
      }
      break;
    }
    case COMMAND_NAV_MAP:
    case COMMAND_GALAXY_MAP: {
      const int map = command == COMMAND_NAV_MAP ? StarmapInterface::MAP_STAR : StarmapInterface::MAP_GALAXY;
      if (in_starbase) {
        if (Client != nullptr) Client->Add_Chat_Message(CHAT_MESSAGE_TYPE, map == StarmapInterface::MAP_STAR ? NO_NAV_MAP_TEXT : NO_GALAXY_MAP_TEXT);
        // Unlike the map button, which returns silently in a starbase, this leaves the switch and
        // so plays OTHER_SOUND after the chat message.
        break;
      }
      StarmapInterface* starmap = Peek_Starmap();
      if (starmap == nullptr) break;
      if (Is_Page_Open(PAGE_STARMAP) && starmap->Is_Showing(map)) {
        Close_Page(PAGE_STARMAP, true);
      } else if (Is_Page_Open(PAGE_STARMAP)) {
        switched = starmap->Show_Map(map);
      } else {
        // The map is chosen before the page opens, so the window comes up with the right one.
        starmap->Show_Map(map);
        switched = Open_Page(PAGE_STARMAP);
      }
      break;
    }
    default:
      return false;
  }
  if (switched) Close_Option_Window();
  // The equipment, vault, tab and map-choice commands set only switched, so they play OTHER_SOUND
  // even when they open a page.
  Play(opened ? OPEN_SOUND : OTHER_SOUND);
  return true;
}

void Install_PDA_Hooks() {
  // Starts from the current table, so that hooks set elsewhere survive.
  PDAHooks hooks = Get_PDA_Hooks();
  hooks.Send_UI_Trigger = [](SpaceClientClass* client, int32_t action) {
    if (client != nullptr) client->Send_UI_Trigger(action);
  };
  hooks.Play_Sound = [](const char* name) {
    SoundEffectClass* sound = SoundLibraryClass::Play_Sound(name, 0);
    if (sound == nullptr) return;
    sound->Set_Pan(0.5f);
    sound->Play();
    sound->Release_Ref();  // the audio library keeps the playing sound
  };
  Set_PDA_Hooks(hooks);
}

void Remove_PDA_Hooks() {
  // Clears just the two entries that Install_PDA_Hooks fills; what they held before it ran is not
  // brought back.
  PDAHooks hooks = Get_PDA_Hooks();
  hooks.Send_UI_Trigger = nullptr;
  hooks.Play_Sound = nullptr;
  Set_PDA_Hooks(hooks);
}
