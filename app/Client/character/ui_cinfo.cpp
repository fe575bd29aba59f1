/*
 * Hosts the attributes, missions and faction pages as windows of their own and keeps at most one
 * of them active. The constructor builds the buttons and enters the window in a map by client,
 * then Init creates the pages, which has to happen before a page can open. Button presses reach
 * Handle_Command, and from there Show_Page closes the old page, opens the new one and tells the
 * client. Current_Page holds what is open, while Pending_Page carries the choice from one
 * activation to the next.
 */
#include "app/Client/character/ui_cinfo.h"

#include <cstring>
#include <map>

#include "app/Client/character/character_common.h"
#include "app/Client/character/ui_faction.h"
#include "app/Client/character/ui_missn.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* TEXT_FILE = "fa_cinfo.ini";
constexpr const char* LABELS[3] = {"ATTRIBUTES_MENU", "MISSIONS_MENU", "FACTION_MENU"};

// The map is built on first use and holds plain pointers without a reference. An entry lives from
// the window's constructor to its destructor.
std::map<SpaceClientClass*, CharacterInfoMenuInterface*>& Windows() {
  static std::map<SpaceClientClass*, CharacterInfoMenuInterface*> windows;
  return windows;
}
}  // namespace

CharacterInfoMenuInterface* CharacterInfoMenuInterface::Find_For_Client(SpaceClientClass* client) {
  auto it = Windows().find(client);
  return it != Windows().end() ? it->second : nullptr;
}

CharacterInfoMenuInterface::CharacterInfoMenuInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass("TSI15A", 1), static_cast<void*>(client)), Client(client) {
  RenderObjClass* model = Peek_Model();
  static const struct {
    const char* Part;
    const char* Tip;
  } BUTTONS[4] = {{"TSI15A.BUTTON00", "ATTRIBUTES_MENU"}, {"TSI15A.BUTTON01", "MISSIONS_MENU"}, {"TSI15A.BUTTON02", "FACTION_MENU"}, {"TSI15A.EXIT", "EXIT"}};
  for (int i = 0; i < 4; ++i) {
    // Each lookup hands over a reference, which is given back below once the button has been
    // built.
    RenderObjClass* part = Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(BUTTONS[i].Part) : nullptr;
    // Models whose parts are not named after the model carry them by their own names.
    if (part == nullptr && model != nullptr) part = model->Get_Sub_Object_By_Name(std::strchr(BUTTONS[i].Part, '.') + 1);
    // A missing part leaves its Menu_Buttons entry null and the other buttons are still built, so
    // later uses have to test the pointer.
    if (part == nullptr) {
      CHAR_REPORT("!robj");
      continue;
    }
    Menu_Buttons[i] = new SubObjectButtonClass(part, Get_Layer(), 85, 3);
    part->Release_Ref();
    // The command is the index plus one: buttons 0 to 2 send 1 to 3, which are the page numbers
    // themselves, and button 3 sends 4, COMMAND_EXIT.
    InterfaceClass::Add_Gadget(Menu_Buttons[i], uint32_t(i + 1));
    MeshInterfaceClass::Add_Gadget(Menu_Buttons[i]);
    Menu_Buttons[i]->Set_Tool_Tip("UI_CINFO", BUTTONS[i].Tip);
  }
  if (model != nullptr) InterfaceClass::Add_Gadget(new UIBackGadgetClass(model), COMMAND_BACKGROUND);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  // A second window for the same client takes over the entry, which is why the destructor compares
  // the pointer before it erases.
  Windows()[client] = this;
}

CharacterInfoMenuInterface::~CharacterInfoMenuInterface() {
  // This has to come before the pages are released, because Deactivate still closes the current
  // page through its pointer.
  if (Is_Active()) Deactivate();
  auto it = Windows().find(Client);
  if (it != Windows().end() && it->second == this) Windows().erase(it);
  for (InterfaceClass* page : {static_cast<InterfaceClass*>(Attributes_Page), static_cast<InterfaceClass*>(Missions_Page),
                               static_cast<InterfaceClass*>(Faction_Page), static_cast<InterfaceClass*>(Bio_Page)}) {
    if (page == nullptr) continue;
    page->Set_View(nullptr, false);
    page->Release_Ref();
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

RenderObjClass* CharacterInfoMenuInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

// Call it once, before the first activation. Show_Page skips a page that is still null, and a
// second call would overwrite the pointers without releasing the windows they hold. The bio window
// gets no Init, as its constructor adds its slider and background.
void CharacterInfoMenuInterface::Init() {
  Attributes_Page = new AttribSkillsInterface(Client);
  Attributes_Page->Init();
  Missions_Page = new MissionsInterface(Client);
  Missions_Page->Init();
  Faction_Page = new FactionInterface(Client);
  Faction_Page->Init();
  Bio_Page = new BioInterface(Client);
}

// The pages join the view with activate false, whatever the caller passed, because Show_Page
// decides which one opens.
void CharacterInfoMenuInterface::Set_View(ViewClass* view, bool activate) {
  MeshInterfaceClass::Set_View(view, activate);
  for (InterfaceClass* page : {static_cast<InterfaceClass*>(Attributes_Page), static_cast<InterfaceClass*>(Missions_Page),
                               static_cast<InterfaceClass*>(Faction_Page), static_cast<InterfaceClass*>(Bio_Page)})
    if (page != nullptr) page->Set_View(view, false);
}

void CharacterInfoMenuInterface::Activate() {
  if (Is_Active()) return;
  MeshInterfaceClass::Activate();
  // Texts_Added records that the texts really were added, so that Deactivate takes away no more
  // than that.
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr) {
    fonts->Add_Render_Object_Texts(Peek_Model());
    Texts_Added = true;
  }
  // Deactivate left Current_Page at PAGE_NONE, so this call does not stop at the same-page test
  // and the page opens again.
  Show_Page(Pending_Page);
  if (Menu_Buttons[3] != nullptr) Menu_Buttons[3]->Set_Enabled(true);
}

void CharacterInfoMenuInterface::Deactivate() {
  if (!Is_Active()) return;
  // The page must be saved before Show_Page clears it. Closed on missions, Pending_Page becomes 2
  // and Current_Page 0, and the next Activate shows page 2.
  Pending_Page = Current_Page;
  // The page closes while the model's texts are still added, since Show_Page looks up the old
  // page's label to end its held effect.
  Show_Page(PAGE_NONE);
  if (Texts_Added)
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr)
      fonts->Remove_Render_Object_Texts(Peek_Model());
  Texts_Added = false;
  MeshInterfaceClass::Deactivate();
}

// Returns null for PAGE_NONE and for numbers out of range, so callers need one test for "no page"
// and "not created". The bio window has no page number.
InterfaceClass* CharacterInfoMenuInterface::Page_Window(int page) const {
  switch (page) {
    case PAGE_ATTRIBUTES:
      return Attributes_Page;
    case PAGE_MISSIONS:
      return Missions_Page;
    case PAGE_FACTION:
      return Faction_Page;
    default:
      return nullptr;
  }
}

bool CharacterInfoMenuInterface::Handle_Command(uint32_t command) {
  if (command >= 1 && command <= 3) {
    charscreens::Play("Roll_Select02b.wav");
    Show_Page(int(command));
    return true;
  }
  // A command from the model's background counts as handled and changes nothing.
  if (command == COMMAND_BACKGROUND) return true;
  if (command == COMMAND_EXIT) {
    charscreens::Play("Roll_Select02b.wav");
    // With a PDA the window closes as one of its pages; without a client or a PDA it closes
    // itself.
    if (PDAInterface* pda = Client != nullptr ? As_PDA(Client->Peek_PDA()) : nullptr)
      pda->Close_Page(PDAInterface::PAGE_CHARACTER, true);
    else
      Deactivate();
    return true;
  }
  return false;
}

void CharacterInfoMenuInterface::Show_Page(int page) {
  // Asking for the open page again neither restarts the label effects nor sends a second trigger.
  if (page == Current_Page) return;
  RenderObjClass* model = Peek_Model();
  // A window comes back for pages 1 to 3 alone, which keeps the index Current_Page - 1 inside
  // LABELS.
  if (InterfaceClass* old = Page_Window(Current_Page)) {
    old->Deactivate();
    if (FontSys* label = charscreens::Find_Text(model, LABELS[Current_Page - 1])) label->Set_Effect_Hold(false);
  }
  Current_Page = page;
  if (Client == nullptr) {
    CHAR_REPORT("!Get_Client()");
    return;
  }
  // PAGE_NONE ends here: the old page is closed, nothing opens and no trigger is sent.
  if (page < PAGE_ATTRIBUTES || page > PAGE_FACTION) return;
  if (InterfaceClass* window = Page_Window(page)) window->Activate();
  if (FontSys* label = charscreens::Find_Text(model, LABELS[page - 1])) label->Set_Effect_Hold(true);
  for (int i = 0; i < 3; ++i)
    if (FontSys* label = charscreens::Find_Text(model, LABELS[i])) label->Restart_Effects(i == page - 1 ? 0 : 1);
  // Pages 1, 2 and 3 send triggers 4, 5 and 6.
  Client->Send_UI_Trigger(3 + page);
}

// The index counts from 0 and the pages from 1, so index 2 asks about PAGE_FACTION. While the
// window is closed the answer concerns the page that will open next.
bool CharacterInfoMenuInterface::Is_Page_Shown(int index) const {
  if (index < 0 || index > 2) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return (Is_Active() ? Current_Page : Pending_Page) == index + 1;
}

void CharacterInfoMenuInterface::Request_Page(int index) {
  if (index < 0 || index > 2) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const int page = index + 1;
  if (Is_Active()) {
    if (page != Current_Page) Show_Page(page);
  } else {
    Pending_Page = page;
  }
}
