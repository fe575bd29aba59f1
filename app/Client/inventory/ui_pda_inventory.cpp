/*
 * Builds the vault, cargo and equipment windows, each from a model whose named sub-objects become
 * slot gadgets, buttons and texts. The constructors load the text file, and Init must then make
 * the model and gadgets before a window can open. If the model or its slot gadgets cannot be made,
 * Model stays null, so Activate only reports and Handle_Command returns false. Once open, Think
 * follows the player's data: cargo rewrites the credits, and equipment feeds its statistics and
 * picture. Commands a window does not know go on to InvInterface. Cargo and equipment change pages
 * through PDAPageHost, while the vault deactivates itself.
 */
#include "app/Client/inventory/ui_pda_inventory.h"

#include <cstdio>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/inventory/ship_equip_pip.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_paging.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_array.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_values.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/device/texture.h"

namespace {

constexpr uint32_t BUTTON_EVENT_MASK = 0x55;
// Both bits of this mask are also in BUTTON_EVENT_MASK, so the statistics button gets a subset of
// the events the other buttons take.
constexpr uint32_t STATS_EVENT_MASK = 0x11;

// The window's model from the asset manager with its texts, or null (reported).
RenderObjClass* Load_Model(InterfaceClass& window, const char* name) {
  // The caller keeps the reference from Create_Render_Obj and must give it back through
  // Drop_Model.
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* model = assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
  if (model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(model);
  window.Add_Render_Object(model);
  return model;
}

// Undoes Load_Model. The texts and the window let go of the model before its reference is
// released, since both calls still need the object. The pointer is taken by reference and set to
// null, so a second call does nothing and later tests of Model see that it is gone.
void Drop_Model(InterfaceClass& window, RenderObjClass*& model) {
  if (model == nullptr) return;
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(model);
  window.Remove_Render_Object(model);
  model->Release_Ref();
  model = nullptr;
}

// Takes the page's slider out of the window and destroys it.
void Drop_Slider(InterfaceClass& window, GadgetInvSlider*& slider) {
  if (slider == nullptr) return;
  window.Remove_Gadget(slider);
  Destroy_Gadget(slider);
  slider = nullptr;
}

// Called in each window's constructor and paired with Release_Text_File in its destructor, so the
// texts are held even by a window whose Init failed.
void Load_Text_File(const char* name) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(name);
}

void Release_Text_File(const char* name) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(name);
}

// A sub-object button of the model with the command, the tooltip and the given sort order; null
// (reported) without the sub-object.
SubObjectButtonClass* Add_Button(InterfaceClass& window, RenderObjClass* model, const char* name, uint32_t command,
                                 const char* section, const char* key, int sort_order, uint32_t mask = BUTTON_EVENT_MASK) {
  RenderObjClass* part = model != nullptr ? model->Get_Sub_Object_By_Name(name) : nullptr;
  if (part == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  Make_Render_Obj_Unique(part, false);
  auto* button = new SubObjectButtonClass(part, mask, 0);
  // Gives back the reference that Get_Sub_Object_By_Name returned. This must come after the button
  // has been built on the part.
  part->Release_Ref();
  button->Set_Sort_Order(sort_order);
  if (section != nullptr) button->Set_Tool_Tip(section, key);
  window.Add_Gadget(button, command);
  return button;
}

// The sort order of the first slot gadget, or 0 when there is none. The pages give it to their
// buttons and slider so that these sort with the slots, which is why Init calls it only after
// adding the slot gadgets.
int First_Sort_Order(const SlotDataInterface& window) {
  const auto& gadgets = window.Get_Slot_Gadgets();
  return gadgets.empty() || gadgets[0] == nullptr ? 0 : gadgets[0]->Get_Sort_Order();
}

void Set_Text(RenderObjClass* model, const char* name, const char* text) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  // A missing font manager, a null model and an unknown text name all end in the same report, and
  // the text on screen stays as it was.
  FontSys* font = fonts != nullptr && model != nullptr ? fonts->Get_Text(name, model) : nullptr;
  if (font == nullptr) {
    Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  font->Change_Text(text, 0);
}

}  // namespace

// The unsigned amount is widened to 64 bits before formatting, so sums above 2,147,483,647 stay
// positive: 3,000,000,000 is shown as such and not as a negative number.
std::string Credits_Text(uint32_t money) { return "Credits: " + Format_Credits(static_cast<int64_t>(money)); }

void Set_Cargo_Page_Trade_Mode(InterfaceClass* cargo, bool mode) {
  auto* page = dynamic_cast<PDACargoInterface*>(cargo);
  if (page == nullptr) return;
  page->Set_Flags(SlotDataInterface::SLOT_SELECTABLE, mode);
  // A selected slot of -1 means no selection. The highlight is redrawn only when a selection was
  // really dropped.
  if (!mode && page->Get_Selected_Slot() != -1) {
    page->Set_Selected_Slot(-1);
    page->Update_Highlight();
  }
}

void Count_Page_Items(InterfaceClass* window, int32_t template_id, int32_t* items, int32_t* slots) {
  auto* page = dynamic_cast<InvInterface*>(window);
  if (page != nullptr) {
    page->Count_Items(template_id, items, slots);
    return;
  }
  // The cast gives null both for a null window and for one of another type, so both end here.
  // Either output pointer may be null on this path.
  if (items != nullptr) *items = 0;
  if (slots != nullptr) *slots = 0;
}

// ---- vault ----

VaultInterface::VaultInterface(SpaceClientClass* client) : InvInterface(client, PLAYER_VAULT) { Load_Text_File(TEXT_FILE); }

// The slider goes before the model it was built on. Both drops accept null, so this also serves a
// window whose Init stopped early.
VaultInterface::~VaultInterface() {
  Drop_Slider(*this, Slider);
  Drop_Model(*this, Model);
  Release_Text_File(TEXT_FILE);
}

void VaultInterface::Init() {
  InvInterface::Init();
  Model = Load_Model(*this, MODEL);
  if (Model == nullptr) return;
  // Without slot gadgets the window is of no use, so the model is dropped again. The null Model
  // then keeps Activate and Handle_Command from going further.
  if (!Add_Slot_Gadgets(Model, "VAULT00.C%02d", 36)) {
    Fail_If_Reported("!first_bttn", TESS_SOURCE_NAME, __LINE__);
    Drop_Model(*this, Model);
    return;
  }
  const int order = First_Sort_Order(*this);
  Add_Button(*this, Model, "EXIT", COMMAND_EXIT, "UI_VAULT", "EXIT", order);
  Slider = new GadgetInvSlider(this, Model, false, 0);
  Slider->Set_Range(6, 6);
  Slider->Set_Sort_Order(order);
  Add_Gadget(Slider, COMMAND_SLIDER, true, true);
  Add_Background_Gadget(Model, COMMAND_BACKGROUND);
}

void VaultInterface::Activate() {
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Is_Active()) return;
  SlotDataInterface::Activate();
}

bool VaultInterface::Handle_Command(uint32_t command) {
  if (Model == nullptr) return false;
  switch (command) {
    case COMMAND_EXIT:
      // The vault holds no PDAPageHost, so it closes itself instead of asking the PDA as the other
      // two pages do.
      Deactivate();
      return true;
    // Answered here so that these commands do not reach the handling in InvInterface.
    case COMMAND_SLIDER:
    case COMMAND_BACKGROUND:
      return true;
    default:
      return InvInterface::Handle_Command(command);
  }
}

// ---- PDA cargo ----

PDACargoInterface::PDACargoInterface(SpaceClientClass* client, PDAPageHost* pda) : InvInterface(client, PDA_CARGO), PDA(pda) {
  Load_Text_File(TEXT_FILE);
}

PDACargoInterface::~PDACargoInterface() {
  Drop_Slider(*this, Slider);
  Drop_Model(*this, Model);
  Release_Text_File(TEXT_FILE);
}

void PDACargoInterface::Init() {
  InvInterface::Init();
  Model = Load_Model(*this, MODEL);
  if (Model == nullptr) return;
  if (!Add_Slot_Gadgets(Model, "TSI04A.C%02d", 12)) {
    Fail_If_Reported("!first_bttn", TESS_SOURCE_NAME, __LINE__);
    Drop_Model(*this, Model);
    return;
  }
  const int order = First_Sort_Order(*this);
  Add_Button(*this, Model, "BUTTON00", COMMAND_EQUIPMENT, "UI_PDA_CARGO", "BUTTON00", order);
  VaultButton = Add_Button(*this, Model, "BUTTON01", COMMAND_VAULT, "UI_PDA_CARGO", "BUTTON01", order);
  // The text "Vault_inv" is tied to the button as its overlay, which lets Activate find it through
  // the button and hide the two together. Without the text the button still works and only the
  // report is made.
  if (VaultButton != nullptr) {
    FontManagerClass* fonts = FontManagerClass::Get_Instance();
    FontSys* label = fonts != nullptr ? fonts->Get_Text("Vault_inv", Model) : nullptr;
    if (label != nullptr) VaultButton->Set_Overlay(label);
    else Fail_If_Reported("font", TESS_SOURCE_NAME, __LINE__);
  }
  ExitButton = Add_Button(*this, Model, "EXIT", COMMAND_EXIT, "UI_PDA_CARGO", "EXIT", order);
  Slider = new GadgetInvSlider(this, Model, false, 1);
  Slider->Set_Range(4, 3);
  Slider->Set_Sort_Order(order);
  Add_Gadget(Slider, COMMAND_SLIDER, true, true);
  Add_Background_Gadget(Model, COMMAND_BACKGROUND);
}

void PDACargoInterface::Activate() {
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Is_Active()) return;
  SpaceClientClass* client = Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  {
    LocalInterfaceSort sort(this);
    // The slider's position is read before the activation and put back after it, so the page
    // reopens where the player left it, whatever activating does to the slider.
    const float position = Slider != nullptr ? Slider->Get_Value() : 0.0f;
    SlotDataInterface::Activate();
    if (Slider != nullptr) Slider->Set_Value(position, false);
  }
  // The page is already active here. A missing button ends only the rest of the setup, which is
  // the state of the buttons and the first writing of the credits.
  if (VaultButton == nullptr) {
    Fail_If_Reported("!VaultButton", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (ExitButton == nullptr) {
    Fail_If_Reported("!ExitButton", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ViewClass* starbase = client->Peek_Starbase_View();
  // The test for null comes first because a page without a view would otherwise match a client
  // without a starbase view and count as being in a starbase.
  const bool in_starbase = starbase != nullptr && Get_View() == starbase;
  // Disabling and hiding are separate settings, so both follow in_starbase. They are set on every
  // activation because the same page is used in and out of a starbase.
  VaultButton->Set_Enabled(in_starbase);
  if (RenderObjClass* object = VaultButton->Get_Render_Object()) object->Set_Hidden(!in_starbase);
  // Its label goes with it: a hidden button shows no text.
  if (RenderObjClass* label = VaultButton->Peek_Overlay()) label->Set_Hidden(!in_starbase);
  ExitButton->Set_Enabled(true);
  // Forced, because the unforced update writes only when Money changes, and a freshly opened page
  // must show the amount at once.
  Update_Credits(true);
}

void PDACargoInterface::Think() {
  Update_Credits(false);
  InvInterface::Think();
}

void PDACargoInterface::Update_Credits(bool force) {
  SpaceClientClass* client = Get_Client();
  PlayerRecordClass* record = client != nullptr ? client->Peek_Player_Record() : nullptr;
  UnsignedLeaf* money = record != nullptr ? Find_Delta<UnsignedLeaf>(record, "Money") : nullptr;
  // No client, no record, no "Money" and a "Money" without a valid value all count as absent. A
  // forced update then writes an amount of 0, while an unforced one leaves the old text standing.
  const bool present = money != nullptr && money->Is_Valid();
  if (!force && !(present && money->Is_Changed())) return;
  CreditsText = Credits_Text(present ? money->Get() : 0u);
  if (Model != nullptr) Set_Text(Model, "Credits", CreditsText.c_str());
}

bool PDACargoInterface::Handle_Command(uint32_t command) {
  if (Model == nullptr) return false;
  switch (command) {
    case COMMAND_EQUIPMENT:
      // The sound is played before the PDA is asked, and it is played even when there is no PDA.
      Play_Slot_Sound("Roll_Select02b.wav");
      if (PDA != nullptr) PDA->Toggle_PDA_Page(PDAPageHost::PAGE_EQUIPMENT);
      return true;
    case COMMAND_VAULT:
      Play_Slot_Sound("Roll_Select02b.wav");
      if (PDA != nullptr) PDA->Toggle_PDA_Page(PDAPageHost::PAGE_VAULT);
      return true;
    case COMMAND_EXIT:
      Play_Slot_Sound("Roll_Select02b.wav");
      if (PDA != nullptr) PDA->Close_PDA_Page(PDAPageHost::PAGE_CARGO);
      return true;
    case COMMAND_SLIDER:
    case COMMAND_BACKGROUND:
      return true;
    default:
      return InvInterface::Handle_Command(command);
  }
}

// ---- PDA equipment ----

namespace {

// The name patterns of a button's object and of its frame, with the number to print into both.
struct EquipButton {
  const char* Object;
  const char* Frame;
  int Index;
};

// Maps a button number from 0 to 14 to its names in the model, where the numbering starts again at
// 0 for each letter. Button 3 gives "w03" and "w03f", button 8 gives "s02" and "s02f" (8 - 6 = 2),
// and button 13 gives "c01" and "c01f". The number is not checked: anything above 11 takes the "c"
// names.
EquipButton Equip_Button(int button) {
  if (button <= PDAEquipInterface::LAST_WEAPON_SLOT) return {"w%02d", "w%02df", button};
  if (button <= PDAEquipInterface::LAST_SYSTEM_SLOT) return {"s%02d", "s%02df", button - PDAEquipInterface::FIRST_SYSTEM_SLOT};
  return {"c%02d", "c%02df", button - PDAEquipInterface::SHIELD_BUTTON};
}

}  // namespace

PDAEquipInterface::PDAEquipInterface(SpaceClientClass* client, PDAPageHost* pda) : InvInterface(client, PDA_EQUIP), PDA(pda) {
  Load_Text_File(TEXT_FILE);
}

// Takes the page apart from the outside in: the picture leaves the view, then everything made from
// or found in the model goes, and the model itself goes last.
PDAEquipInterface::~PDAEquipInterface() {
  if (Picture) Picture->Remove_From_View();
  Stats.reset();
  for (RenderObjClass*& frame : Frames)
    if (frame != nullptr) {
      frame->Release_Ref();
      frame = nullptr;
    }
  if (ShipObject != nullptr) ShipObject->Release_Ref();
  // The gadget holds a plain pointer to the picture, so it must be destroyed before Picture is
  // reset.
  if (PictureGadget != nullptr) {
    Remove_Gadget(PictureGadget);
    Destroy_Gadget(PictureGadget);
    PictureGadget = nullptr;
  }
  Picture.reset();
  Drop_Model(*this, Model);
  Release_Text_File(TEXT_FILE);
}

void PDAEquipInterface::Init() {
  InvInterface::Init();
  Model = Load_Model(*this, MODEL);
  if (Model == nullptr) return;
  for (int button = 0; button < NUM_BUTTONS; ++button) {
    const EquipButton b = Equip_Button(button);
    char name[16];
    std::snprintf(name, sizeof name, b.Object, b.Index);
    RenderObjClass* object = Model->Get_Sub_Object_By_Name(name);
    if (object == nullptr) {
      Fail_If_Reported(button == 0 ? "!first_bttn" : "!bttn", TESS_SOURCE_NAME, __LINE__);
      // Only the first button is essential, and without it the page gives up its model. A later
      // one that is missing is reported and skipped, and its entry in Frames stays null.
      if (button == 0) {
        Drop_Model(*this, Model);
        return;
      }
      continue;
    }
    Make_Render_Obj_Unique(object, false);
    Add_Slot_Gadget(object, -1);
    object->Release_Ref();
    std::snprintf(name, sizeof name, b.Frame, b.Index);
    // The reference is kept until the destructor releases it. A frame that is not in the model
    // leaves null here, so each use of Frames tests for it.
    Frames[button] = Model->Get_Sub_Object_By_Name(name);
  }
  const int order = First_Sort_Order(*this);
  Add_Button(*this, Model, "skills01", COMMAND_STATS, "UI_PDA_EQUIP", "STATS_PANEL", order, STATS_EVENT_MASK);
  ExitButton = Add_Button(*this, Model, "exit", COMMAND_EXIT, "UI_PDA_EQUIP", "EXIT", order);
  Add_Background_Gadget(Model, COMMAND_BACKGROUND);
  Stats = std::make_unique<ShipStatsDisplay>(Get_Client(), Model);
  Picture = std::make_unique<ShipEquipPIP>(Get_Client());
  PictureGadget = new ShipEquipPIPGadget(Picture.get());
  PictureGadget->Set_Sort_Order(order);
  // The page destroys the picture gadget itself (see the destructor), so the list does not own it.
  Add_Gadget(PictureGadget, COMMAND_PICTURE, true, true);
}

void PDAEquipInterface::Set_View(ViewClass* view, bool activate) {
  InvInterface::Set_View(view, activate);
  // The sub-object is looked up again on each change of view. The old reference is released first,
  // and the pointer is then always assigned, to null if there is no model, so it never keeps a
  // released object.
  if (ShipObject != nullptr) ShipObject->Release_Ref();
  ShipObject = Model != nullptr ? Model->Get_Sub_Object_By_Name("ship") : nullptr;
}

void PDAEquipInterface::Activate() {
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Is_Active()) return;
  LocalInterfaceSort sort(this);
  SlotDataInterface::Activate();
  if (Stats) Stats->Update(true);
  if (ExitButton != nullptr) ExitButton->Set_Enabled(true);
  // Set_View normally supplies ShipObject. If it is still null the sub-object is looked up here,
  // and only that temporary reference is released below; the one in ShipObject belongs to the
  // page.
  RenderObjClass* attach = ShipObject != nullptr ? ShipObject : Model->Get_Sub_Object_By_Name("ship");
  if (attach == nullptr) {
    G_Assert_Failed("attach", TESS_SOURCE_NAME, __LINE__);
  } else {
    if (Picture) {
      // Without its frame ("tl" and "br") the picture would fill the whole screen: it is not shown.
      if (Picture->Set_Viewport(attach, true))
        if (auto* view = dynamic_cast<UIViewClass*>(Get_View())) Picture->Add_To_View(view, ShipEquipPIP::SORT_VALUE, attach->Get_Sort_Level() + 1);
    }
    if (attach != ShipObject) attach->Release_Ref();
  }
  SpaceClientClass* client = Get_Client();
  // The ship may not be there yet, and then the name on the page is left unchanged.
  ClientObjectClass* ship = client != nullptr ? client->Find_Object(client->Get_Second_Object_ID()) : nullptr;
  if (ship != nullptr) {
    StringClass name;
    ship->Get_Name(name);
    Set_Text(Model, "Ship_Name", name.Peek_Buffer() != nullptr ? name.Peek_Buffer() : "");
  }
}

// The picture was added to the view by Activate on its own, apart from the page's gadgets, so it
// has to be taken out here as well. A page that is not active has nothing to undo.
void PDAEquipInterface::Deactivate() {
  if (!Is_Active()) return;
  if (Picture) Picture->Remove_From_View();
  InvInterface::Deactivate();
}

void PDAEquipInterface::Think() {
  InvInterface::Think();
  if (Stats) Stats->Update(false);
  SpaceClientClass* client = Get_Client();
  // The ship is looked up on every call instead of being kept, since the object can disappear
  // between calls. Passing its render object each time also lets the picture follow a change of
  // model.
  ClientObjectClass* ship = client != nullptr ? client->Find_Object(client->Get_Second_Object_ID()) : nullptr;
  if (Picture && ship != nullptr) Picture->Set_Ship(ship->Peek_Render_Obj());
}

bool PDAEquipInterface::Handle_Command(uint32_t command) {
  if (Model == nullptr) return false;
  switch (command) {
    case COMMAND_STATS:
      // This only asks for the reset; the statistics themselves are updated from Think.
      if (Stats) Stats->Request_Reset();
      return true;
    case COMMAND_EXIT:
      if (PDA != nullptr) PDA->Close_PDA_Page(PDAPageHost::PAGE_EQUIPMENT);
      return true;
    case COMMAND_PICTURE:
    case COMMAND_BACKGROUND:
      return true;
    default:
      return InvInterface::Handle_Command(command);
  }
}

// The position picks the kind of name and the slot supplies the number. Position 2 with slot 7
// gives "WEAPON_SLOT_7" and position 8 with slot 4 gives "SYSTEM_SLOT_4". Shield, power and engine
// have one button each, so their names carry no number.
void PDAEquipInterface::Get_Button_Name(std::string& name, int32_t slot, int position) {
  // Sixteen characters hold the longest case, "_-2147483648", which needs 13 with its terminator.
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%d", static_cast<int>(slot));
  if (position >= 0 && position <= LAST_WEAPON_SLOT) {
    name = std::string("WEAPON_SLOT") + suffix;
  } else if (position == SHIELD_BUTTON) {
    name = "SHIELD_SLOT";
  } else if (position == POWER_BUTTON) {
    name = "POWER_SLOT";
  } else if (position == ENGINE_BUTTON) {
    name = "ENGINE_SLOT";
  } else {
    if (position < FIRST_SYSTEM_SLOT || position > LAST_SYSTEM_SLOT)
      G_Assert_Failed("(bttn_idx >= FIRST_SYSTEM_SLOT) && (bttn_idx <= LAST_SYSTEM_SLOT)", TESS_SOURCE_NAME, __LINE__);
    name = std::string("SYSTEM_SLOT") + suffix;
  }
}

bool PDAEquipInterface::Read_Mounts() {
  // Cleared before any test, so each return of false leaves an empty list and no mounts of an
  // earlier ship.
  Mounts.clear();
  SpaceClientClass* client = Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  ClientObjectClass* ship = client->Find_Object(client->Get_Second_Object_ID());
  DeltaContainerClass* data = ship != nullptr ? ship->Peek_Aux_Data() : nullptr;
  if (data == nullptr) return false;
  auto* mounts = Find_Delta<DeltaArrayClass<InvSlotStruct>>(data, "Inventory.Mounts");
  // Ship data without a mounts array counts as read with no mounts, so the caller still goes on to
  // the future mounts.
  if (mounts == nullptr) return true;
  // Mounts that hold no value yet keep their default type -1, which would read as a mount of every kind.
  if (!mounts->Is_Valid()) return false;
  for (int i = 0; i < mounts->Get_Count(); ++i) {
    DeltaTemplateClass<InvSlotStruct>* entry = mounts->Get_Element(i);
    if (entry == nullptr) {
      Fail_If_Reported("index < Items.size()", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (!entry->Is_Valid()) continue;
    // Type comes from the second value of the entry and Second from the first. Slot is the index
    // in the ship's array, not in Mounts: if only elements 0 and 2 are valid, Mounts has two
    // records with slots 0 and 2.
    Mounts.push_back({entry->Get().Values[1], entry->Get().Values[0], i});
  }
  return true;
}

bool PDAEquipInterface::Is_Frame_Shown(int button) const {
  // A button number out of range, or a button without a frame in the model, counts as not shown.
  return button >= 0 && button < NUM_BUTTONS && Frames[button] != nullptr && !Frames[button]->Is_Hidden();
}

// Rebuilds the page from nothing in three passes: it clears all buttons, places the ship's mounts
// by type, then marks the buttons after them for mounts still to come. The counters left by the
// second pass are where the third one starts.
void PDAEquipInterface::Refresh_Slot_Gadgets() {
  const bool mounts_in = Read_Mounts();
  const int buttons = static_cast<int>(Slot_Gadgets.size());
  for (int b = 0; b < NUM_BUTTONS; ++b) {
    // There can be fewer slot gadgets than buttons, since Init skips a button that is missing from
    // the model; hence the bound here and in the lambdas below.
    if (b < buttons) Set_Gadget_Slot(-1, b);
    if (Frames[b] != nullptr) Frames[b]->Set_Hidden(true);
    Future[b] = false;
  }
  auto place = [this, buttons](int button, int32_t slot) {
    if (button < buttons) Set_Gadget_Slot(slot, button);
    if (Frames[button] != nullptr) Frames[button]->Set_Hidden(false);
  };
  // The next free button of each row. The weapon counter runs from 0 to 5 and the device counter
  // from 6 to 11, so both are button numbers and not counts.
  int weapon = 0, device = FIRST_SYSTEM_SLOT;
  for (const MountRecord& mount : Mounts) {
    if (mount.Type == 0) continue;
    // Shield, power and engine are matched by their exact type and have fixed buttons, so a second
    // mount of such a type would take over the button of the first. The rest go by bits: a type
    // sharing a bit with ACTIVATABLE_TYPES takes the next weapon button, any other the next system
    // button. Mounts of type 4, activatable, activatable and other land on buttons 12, 0, 1 and 6.
    if (mount.Type == 4) {
      place(SHIELD_BUTTON, mount.Slot);
    } else if (mount.Type == 256) {
      place(POWER_BUTTON, mount.Slot);
    } else if (mount.Type == 128) {
      place(ENGINE_BUTTON, mount.Slot);
    } else if ((static_cast<uint32_t>(mount.Type) & ACTIVATABLE_TYPES) != 0) {
      // A seventh weapon mount is reported and left out, but the loop goes on so that the
      // remaining mounts still get their buttons.
      if (weapon > LAST_WEAPON_SLOT) {
        Fail_If_Reported("weapon_idx > LAST_WEAPON_SLOT", TESS_SOURCE_NAME, __LINE__);
        continue;
      }
      place(weapon++, mount.Slot);
    } else {
      if (device > LAST_SYSTEM_SLOT) {
        Fail_If_Reported("device_idx > LAST_SYSTEM_SLOT", TESS_SOURCE_NAME, __LINE__);
        continue;
      }
      place(device++, mount.Slot);
    }
  }
  // No ship (gone with its sector), or one whose inventory the server has not sent yet: no mounts, and
  // none to come.
  if (!mounts_in) {
    // The slots behind the gadgets have just changed, so each way out of this method refreshes the
    // highlight.
    Update_Highlight();
    return;
  }
  SpaceClientClass* client = Get_Client();
  ClientObjectClass* ship = client != nullptr ? client->Find_Object(client->Get_Second_Object_ID()) : nullptr;
  DeltaContainerClass* data = ship != nullptr ? ship->Peek_Aux_Data() : nullptr;
  IntLeaf* future_weapons = data != nullptr ? Find_Valid_Delta<IntLeaf>(data, "Inventory.FutureWeapons") : nullptr;
  // From here on the mounts are already placed. A missing count costs only the future buttons, and
  // the page still shows what the ship has.
  if (future_weapons == nullptr) {
    Fail_If_Reported("!future_weapons", TESS_SOURCE_NAME, __LINE__);
    Update_Highlight();
    return;
  }
  IntLeaf* future_devices = Find_Valid_Delta<IntLeaf>(data, "Inventory.FutureDevices");
  if (future_devices == nullptr) {
    Fail_If_Reported("!future_devices", TESS_SOURCE_NAME, __LINE__);
    Update_Highlight();
    return;
  }
  TextureClass* blank = QF3DAssetManager::Get_Instance() != nullptr ? QF3DAssetManager::Get_Instance()->Get_Texture("im_blank.tga") : nullptr;
  // Makes a button stand for a mount the ship does not have yet. Its slot stays at the -1 set in
  // the first pass, so there is no item behind it, only the frame, a blank picture and a tooltip.
  // Without the blank texture the frame and the tooltip are still set.
  auto mark_future = [&](int button, const char* key) {
    if (Frames[button] != nullptr) Frames[button]->Set_Hidden(false);
    Future[button] = true;
    if (button < buttons && Slot_Gadgets[size_t(button)] != nullptr) {
      SlotDataGadget* gadget = Slot_Gadgets[size_t(button)];
      if (blank != nullptr && gadget->Get_Render_Object() != nullptr) Set_Render_Obj_Texture(gadget->Get_Render_Object(), blank, 0);
      gadget->Set_Tool_Tip("UI_PDA_EQUIP", key);
    }
  };
  // The value is a total that includes the mounts already placed. With 2 weapons placed and a
  // value of 4, buttons 2 and 3 are marked; a value of 2 or less marks none. A value of 7 marks
  // buttons 2 to 5, then is reported and stops the loop.
  for (int i = weapon; i < future_weapons->Get(); ++i) {
    if (i > LAST_WEAPON_SLOT) {
      Fail_If_Reported("weapon_idx > LAST_WEAPON_SLOT", TESS_SOURCE_NAME, __LINE__);
      break;
    }
    mark_future(i, "FUTURE_WEAPON");
  }
  // Here the loop counts devices, not buttons, so the start of the row is subtracted first and
  // added again for each button. With 2 devices placed the counter stands at 8, and a value of 3
  // runs only i = 2, which marks button 8.
  for (int i = device - FIRST_SYSTEM_SLOT; i < future_devices->Get(); ++i) {
    if (FIRST_SYSTEM_SLOT + i > LAST_SYSTEM_SLOT) {
      Fail_If_Reported("device_idx > LAST_SYSTEM_SLOT", TESS_SOURCE_NAME, __LINE__);
      break;
    }
    mark_future(FIRST_SYSTEM_SLOT + i, "FUTURE_DEVICE");
  }
  // The reference from Get_Texture is held until both loops are done, because mark_future uses the
  // texture in each of them.
  if (blank != nullptr) blank->Release_Ref();
  Update_Highlight();
}
