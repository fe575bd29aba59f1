/*
 * Runs the bio window and the faction window with its rows of love and hate bars. Refresh is the
 * centre of the faction window: opening, thinking and scrolling all lead to it, and it sorts the
 * factions of the player's reputation record and fills the rows from First_Row on. A row keeps the
 * key of its faction, which a click passes to the detail panel. Init has to run before the faction
 * window has rows, slider or panel.
 */
#include "app/Client/character/ui_faction.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/character/character_common.h"
#include "app/Client/character/character_texts.h"
#include "app/Client/character/faction_db.h"
#include "app/Client/hud/gd_gauge.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* BIO_TEXTS = "fa_bio.ini";
constexpr const char* FACTION_TEXTS = "fa_tsi30a.ini";

// Does nothing without a font manager or a model, as does Remove_Texts, so callers may pass a null
// model.
void Add_Texts(RenderObjClass* model) {
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr) fonts->Add_Render_Object_Texts(model);
}
void Remove_Texts(RenderObjClass* model) {
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr) fonts->Remove_Render_Object_Texts(model);
}
}  // namespace

// ---- bio ----

BioInterface::BioInterface(SpaceClientClass* client) : MeshInterfaceClass(new UIMeshClass("TSI10A", 1), static_cast<void*>(client)) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(BIO_TEXTS);
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  Slider = new GadgetSlider(false);
  Slider->Setup(model, false, 0);
  InterfaceClass::Add_Gadget(Slider, 1);
  if (model != nullptr) InterfaceClass::Add_Gadget(new UIBackGadgetClass(model), 2);
}

BioInterface::~BioInterface() {
  // Has to happen in this destructor: once it has ended, the call would no longer reach this
  // class's Deactivate, and the texts would stay added.
  if (Is_Active()) Deactivate();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(BIO_TEXTS);
  // The slider lets go of the model's parts here, before the base class destructor runs.
  if (Slider != nullptr) Slider->Clear_Parts();
}

void BioInterface::Activate() {
  // The test here and the one in Deactivate keep adding and removing the texts in pairs.
  if (Is_Active()) return;
  Add_Texts(Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr);
  MeshInterfaceClass::Activate();
}

void BioInterface::Deactivate() {
  if (!Is_Active()) return;
  Remove_Texts(Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr);
  MeshInterfaceClass::Deactivate();
}

// ---- a faction row ----

FactionRowGadget::FactionRowGadget(RenderObjClass* model, int row) : SubObjectButtonClass(static_cast<RenderObjClass*>(nullptr), 5, 5) {
  if (model == nullptr) {
    CHAR_REPORT("!robj");
    return;
  }
  char name[32];
  // The row number is written with two digits in each part name: row 3 uses HIGHLIGHT03,
  // LOVE_BAR03, HATE_BAR03 and NAME03_TSI30A.
  std::snprintf(name, sizeof name, "HIGHLIGHT%02d", row);
  RenderObjClass* part = model->Get_Sub_Object_By_Name(name);
  // A missing highlight is reported, but the bars and the label are still set up.
  if (part == nullptr) {
    CHAR_REPORT("!sobj");
  } else {
    Set_Render_Object(part);
    part->Release_Ref();
  }
  std::snprintf(name, sizeof name, "LOVE_BAR%02d", row);
  Love_Bar = new GaugeGadgetClass(model, name);
  Love_Bar->Set_Value_Now(0.0f);
  std::snprintf(name, sizeof name, "HATE_BAR%02d", row);
  Hate_Bar = new GaugeGadgetClass(model, name);
  Hate_Bar->Set_Value_Now(0.0f);
  std::snprintf(name, sizeof name, "NAME%02d_TSI30A", row);
  Label = charscreens::Find_Text(model, name);
  if (Label != nullptr) Set_Overlay(Label);
}

// The bars were not put into a gadget list, so the row destroys them itself.
FactionRowGadget::~FactionRowGadget() {
  Destroy_Gadget(Love_Bar);
  Destroy_Gadget(Hate_Bar);
}

// The bars are parts of their own beside the highlight, so they are hidden and shown along with
// the button. Refresh uses this to blank rows that have no faction.
void FactionRowGadget::Set_Enabled(bool enable) {
  for (GaugeGadgetClass* bar : {Love_Bar, Hate_Bar})
    if (bar != nullptr && bar->Peek_Render_Object() != nullptr) bar->Peek_Render_Object()->Set_Hidden(!enable);
  SubObjectButtonClass::Set_Enabled(enable);
}

// Keeps its own copy of the key, with null stored as an empty string. The label gets the name
// belonging to the key, and the one reaction value is split into the amounts of the two bars.
void FactionRowGadget::Set_Faction(const char* key, float reaction) {
  Faction_Key = key != nullptr ? key : "";
  if (Label != nullptr) Label->Change_Text(FactionDatabase::Get_Name(Faction_Key.c_str()).c_str(), 0);
  Faction_Bars(reaction, &Love, &Hate);
  if (Love_Bar != nullptr) Love_Bar->Set_Value_Now(Love);
  if (Hate_Bar != nullptr) Hate_Bar->Set_Value_Now(Hate);
}

// ---- the faction window ----

FactionInterface::FactionInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass("tsi30a", 1), static_cast<void*>(client)), Client(client) {
  // Paired with the Release at the end of the destructor, after the rows and the panel have been
  // dealt with.
  FactionDatabase::Load();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FACTION_TEXTS);
}

FactionInterface::~FactionInterface() {
  if (Is_Active()) Deactivate();
  for (FactionRowGadget*& row : Rows) row = nullptr;  // the gadget list owns them
  Remove_Texts(Peek_Model());
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FACTION_TEXTS);
  if (Slider != nullptr) Slider->Clear_Parts();
  if (Panel != nullptr) {
    Panel->Set_View(nullptr, false);
    Panel->Release_Ref();
  }
  FactionDatabase::Release();
}

RenderObjClass* FactionInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

// Without a mesh or model it returns before creating anything, which is why the other methods test
// Panel, Slider and the rows for null.
void FactionInterface::Init() {
  if (Peek_Mesh() == nullptr) {
    CHAR_REPORT("!InterfaceMesh");
    return;
  }
  RenderObjClass* model = Peek_Model();
  if (model == nullptr) {
    CHAR_REPORT("!mesh");
    return;
  }
  Panel = new FactionPanelInterface(Client);
  Panel->Init();
  // The texts stay added until the destructor, not per activation as in the bio window.
  // Affiliation_Text and the rows keep pointers to labels, and Refresh writes to them even before
  // the window is active.
  Add_Texts(model);
  Affiliation_Text = charscreens::Find_Text(model, "AFFILIATED_TSI30A");
  for (int i = 0; i < ROWS; ++i) {
    Rows[i] = new FactionRowGadget(model, i);
    // Row i sends command i + 1, which Handle_Command turns back into the row.
    InterfaceClass::Add_Gadget(Rows[i], uint32_t(i + 1));
    MeshInterfaceClass::Add_Gadget(Rows[i]);
  }
  if (RenderObjClass* frame = model->Get_Sub_Object_By_Name("new_frame")) {
    InterfaceClass::Add_Gadget(new UIBackGadgetClass(frame), COMMAND_BACKGROUND);
    frame->Release_Ref();
  }
  Slider = new GadgetSlider(false);
  Slider->Setup(model, false, 0);
  InterfaceClass::Add_Gadget(Slider, COMMAND_SLIDER);
}

void FactionInterface::Set_View(ViewClass* view, bool activate) {
  // The panel joins the view without opening; a click on a row opens it.
  if (Panel != nullptr) Panel->Set_View(view, false);
  MeshInterfaceClass::Set_View(view, activate);
}

void FactionInterface::Activate() {
  if (Is_Active()) return;
  // The rows are filled before the window becomes active. The refresh is forced because the
  // reputation need not be marked as changed at this moment.
  Refresh(true);
  MeshInterfaceClass::Activate();
}

void FactionInterface::Deactivate() {
  if (!Is_Active()) return;
  if (Panel != nullptr) Panel->Deactivate();
  MeshInterfaceClass::Deactivate();
}

// Without a client or a player record the base class's Think is left out as well. Otherwise the
// rows are refilled when the reputation is marked as changed.
void FactionInterface::Think() {
  if (Client == nullptr) {
    CHAR_REPORT("!sclient");
    return;
  }
  if (Client->Peek_Player_Record() == nullptr) {
    CHAR_REPORT("!ad_player");
    return;
  }
  Refresh(false);
  MeshInterfaceClass::Think();
}

bool FactionInterface::Handle_Command(uint32_t command) {
  if (command >= 1 && command <= uint32_t(ROWS)) {
    const int row = int(command) - 1;
    // A second click on the selected row closes the panel: command 3 selects row 2, and command 3
    // again sets the selection back to -1. Selected_Faction is a row of the window, not a position
    // in the faction list.
    if (row == Selected_Faction) {
      if (Panel != nullptr) Panel->Deactivate();
      Selected_Faction = -1;
    } else {
      if (Selected_Faction >= 0 && Panel != nullptr) Panel->Deactivate();
      Selected_Faction = row;
      if (Panel != nullptr && Rows[row] != nullptr) Panel->Show_Faction(Rows[row]->Get_Faction_Key().c_str());
    }
    return true;
  }
  if (command == COMMAND_SLIDER) {
    // The slider value is cut to a whole row, so moving from 2.1 to 2.7 stays at row 2 and refills
    // nothing.
    const int value = Slider != nullptr ? int(Slider->Get_Value()) : 0;
    if (value != First_Row) {
      First_Row = value;
      Refresh(true);
    }
    return true;
  }
  return command == COMMAND_BACKGROUND;
}

// With force false it works only when the reputation is marked as changed. A record that is
// missing or not valid leaves the rows as they are.
void FactionInterface::Refresh(bool force) {
  if (Client == nullptr) {
    CHAR_REPORT("!sclient");
    return;
  }
  PlayerRecordClass* record = Client->Peek_Player_Record();
  if (record == nullptr) {
    CHAR_REPORT("!aux_data");
    return;
  }
  ReputationRecord* reputation = record->Reputation;
  if (reputation == nullptr || !reputation->Is_Valid()) return;
  if (!force && !reputation->Is_Changed()) return;
  // The affiliation arrives as a faction key: a key the faction file names shows as that faction's
  // name, like the rows; anything else as it came.
  if (Affiliation_Text != nullptr) {
    const char* affiliation = reputation->Affiliation->Get();
    const std::string shown = FactionDatabase::Knows(affiliation) ? FactionDatabase::Get_Name(affiliation) : std::string(affiliation != nullptr ? affiliation : "");
    Affiliation_Text->Change_Text(shown.c_str(), 0);
  }
  auto* factions = reputation->Faction;
  std::vector<int32_t> orders;
  for (int i = 0; factions != nullptr && i < factions->Get_Count(); ++i) {
    FactionRecord* f = factions->Get_Element(i);
    // A missing faction or order still adds a 0, so that position i in orders remains element i of
    // the list.
    orders.push_back(f != nullptr && f->Order->Is_Valid() ? f->Order->Value : 0);
  }
  int counted = 0, filled = 0;
  for (int index : Faction_Order(orders)) {
    FactionRecord* f = factions->Get_Element(index);
    const char* name = f != nullptr ? f->Name->Get() : nullptr;
    // Factions without a name are not counted, so First_Row and the slider range refer to named
    // ones.
    if (name == nullptr || *name == '\0') continue;
    // With First_Row 2 the first two named factions just raise counted, and the third goes into
    // Rows[0].
    if (counted >= First_Row && filled < ROWS && Rows[filled] != nullptr) {
      Rows[filled]->Set_Faction(name, f->Reaction->Is_Valid() ? f->Reaction->Value : 0.0f);
      Rows[filled]->Set_Enabled(true);
      ++filled;
    }
    // Counting goes on after the rows are full, because the slider needs the total.
    ++counted;
  }
  for (int i = filled; i < ROWS; ++i)
    if (Rows[i] != nullptr) Rows[i]->Set_Enabled(false);
  Listed = counted;
  // Fewer factions than the scroll position needs send the list back to the top. The second pass
  // runs with First_Row 0 and cannot come here again, and it is forced so that the change test
  // does not stop it.
  if (First_Row != 0 && First_Row + ROWS > counted) {
    First_Row = 0;
    Refresh(true);
    return;
  }
  if (Slider != nullptr) {
    Slider->Set_Range(float(counted), float(ROWS), true);
    // The slider is moved only if its whole row differs. One dragged to 2.7 while First_Row is 2
    // stays where the player holds it.
    if (int(Slider->Get_Value()) != First_Row) Slider->Set_Value(float(First_Row), true);
  }
}
