/*
 * Provides what a manufacturing terminal screen needs around its model: reading the lab's
 * replicated values, texts and buttons, two item panels, requests to the server and the cargo page
 * of the PDA. Peek_Lab gives the lab's data only once LabTaken is set. Find_Text finds nothing
 * until Create_Texts has run, and the panels exist only after Build_Panels. Actions go out as
 * packets carrying the player's ID, while results are read back from the lab's data. The terminal
 * must be in its closed state before it is destroyed.
 */
#include "app/Client/inventory/lab_terminal.h"

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/slot_interface.h"
#include "base/report/debug_report.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/auxdata/delta_values.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "app/input/input_event.h"
#include "engine/core/rendobj.h"

LabTerminalInterface::LabTerminalInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda,
                                           const char* model, const char* text_file)
    : MeshInterfaceClass(new UIMeshClass(model, 1), static_cast<void*>(client)),
      Owner(view),
      Client(client),
      PDA(pda),
      TextFile(text_file) {
  // The destructor releases the file under the same name, so TextFile must not change in between.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TextFile.c_str());
}

LabTerminalInterface::~LabTerminalInterface() {
  G_ASSERT(State == UI_CLOSED);
  // Comes first because removing the texts needs the model they were made for.
  Remove_Texts();
  // Goes through the members by address so that each one can be cleared. A panel is deactivated
  // and taken off its view before its reference is dropped.
  for (InvPanelInterface** panel : {&Components, &Target}) {
    if (*panel == nullptr) continue;
    if ((*panel)->Is_Active()) (*panel)->Deactivate();
    (*panel)->Set_View(nullptr, false);
    (*panel)->Release_Ref();
    *panel = nullptr;
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TextFile.c_str());
}

RenderObjClass* LabTerminalInterface::Peek_Model() const {
  return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
}

DeltaContainerClass* LabTerminalInterface::Peek_Lab() const {
  // Without LabTaken the lab counts as absent, even if the client already has a manufacture
  // object.
  if (!LabTaken || Client == nullptr) return nullptr;
  ClientObjectClass* lab = Client->Get_Manufacture_Object();
  return lab != nullptr ? lab->Peek_Aux_Data() : nullptr;
}

// Writes out only on success, so the caller's value survives a failed read. The difficulty, mode
// and category readers below work the same way.
bool LabTerminalInterface::Read_Validity(int32_t& out) const {
  ManufacturingValidityType value{};
  if (!Read_Lab("Validity", value)) return false;
  out = int32_t(value);
  return true;
}
bool LabTerminalInterface::Read_Difficulty(int32_t& out) const {
  ManufacturingDifficultyType value{};
  if (!Read_Lab("Difficulty", value)) return false;
  out = int32_t(value);
  return true;
}
bool LabTerminalInterface::Read_Mode(int32_t& out) const {
  ManufacturingModeType value{};
  if (!Read_Lab("Mode", value)) return false;
  out = int32_t(value);
  return true;
}
bool LabTerminalInterface::Read_Category(int32_t& out) const {
  ItemCategoryType value{};
  if (!Read_Lab("CurrentItemCategory", value)) return false;
  out = int32_t(value);
  return true;
}
bool LabTerminalInterface::Read_Cost(int32_t& out) const { return Read_Lab("NegotiatedCost", out); }

// A missing lab, lookup or key counts as unchanged, so a caller cannot tell these from a value
// that stayed the same.
bool LabTerminalInterface::Lab_Changed(const char* key) const {
  DeltaContainerClass* lab = Peek_Lab();
  DeltaLookupClass* lookup = lab != nullptr ? lab->Get_Lookup() : nullptr;
  DeltaClass* node = lookup != nullptr ? lookup->Find(key) : nullptr;
  return node != nullptr && node->Is_Changed();
}

// 0 stands both for an empty purse and for a record that is missing or not valid yet.
uint32_t LabTerminalInterface::Read_Money() const {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  auto* money = Find_Valid_Delta<UnsignedLeaf>(record, "Money");
  return money != nullptr ? money->Get() : 0u;
}

FontSys* LabTerminalInterface::Find_Text(const char* name) const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  RenderObjClass* model = Peek_Model();
  if (fonts == nullptr || model == nullptr || !TextsMade) return nullptr;
  return fonts->Get_Text(name, model);
}

void LabTerminalInterface::Set_Text(FontSys* text, const char* value) const {
  // A missing text is reported only when it ought to exist, that is with a model, a font manager
  // and the texts made. In the other cases the call does nothing.
  if (text == nullptr) {
    if (Peek_Model() != nullptr && TextsMade && FontManagerClass::Get_Instance() != nullptr)
      Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Null and empty strings become a single space, so Change_Text is never given either of them.
  text->Change_Text(value != nullptr && value[0] != '\0' ? value : " ", 0);
}

void LabTerminalInterface::Create_Texts() {
  if (TextsMade) return;
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts != nullptr && Peek_Model() != nullptr) fonts->Add_Render_Object_Texts(Peek_Model());
  // Set even when there was no font manager or model to work with, so a later call does not try
  // again until Remove_Texts has cleared it.
  TextsMade = true;
}

void LabTerminalInterface::Remove_Texts() {
  if (!TextsMade) return;
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts != nullptr && Peek_Model() != nullptr) fonts->Remove_Render_Object_Texts(Peek_Model());
  TextsMade = false;
}

void LabTerminalInterface::Build_Panels(const char* components_pattern, const char* target_name) {
  Components = new InvPanelInterface(Client, Peek_Model(), 6, components_pattern, InvInterface::MANUFACTURE_DISPLAY);
  Target = new InvPanelInterface(Client, Peek_Model(), 1, target_name, InvInterface::MANUFACTURE_SLOT);
  for (InvPanelInterface* panel : {Components, Target}) {
    panel->Init();
    // Without a view yet, the panels get theirs later through Set_View, so building and setting
    // the view can come in either order.
    if (Get_View() != nullptr) panel->Set_View(Get_View(), false);
  }
}

SubObjectButtonClass* LabTerminalInterface::Add_Button(const char* part, uint32_t command, const char* tooltip_section,
                                                       const char* tooltip_key) {
  // Adopt takes over the reference that the search returns, so it is released on every way out of
  // the method.
  const auto object = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(part) : nullptr);
  if (!object) return nullptr;  // no such part: no button
  Make_Render_Obj_Unique(object.Peek(), false);
  auto* button = new SubObjectButtonClass(object.Peek(), Get_Layer(), BUTTON_EVENTS, 3);
  if (tooltip_section != nullptr) button->Set_Tool_Tip(tooltip_section, tooltip_key);
  // The two base versions are called by qualified name because both are needed: the first ties the
  // button to its command, the second hands it to the mesh interface.
  InterfaceClass::Add_Gadget(button, command);
  MeshInterfaceClass::Add_Gadget(button);
  return button;
}

void LabTerminalInterface::Bind_Escape(uint32_t command) {
  InputEvent escape;
  // 27 is the ASCII code of Escape.
  escape.Code = 27;
  Add_Key(escape, command);
}

void LabTerminalInterface::Hide_Part(const char* part) {
  const auto object = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(part) : nullptr);
  if (object) object->Set_Hidden(true);
}

// The panels get the view with activation off whatever the argument says: switching them on is
// left to Activate_Panels. They may still be null here if the view is set before Build_Panels.
void LabTerminalInterface::Set_View(ViewClass* view, bool activate) {
  MeshInterfaceClass::Set_View(view, activate);
  for (InvPanelInterface* panel : {Components, Target})
    if (panel != nullptr) panel->Set_View(view, false);
}

void LabTerminalInterface::Send_Category_Request(int32_t mode) {
  if (Client == nullptr) return;
  ManufactureCategoryRequestPacketClass packet(Client->Get_Player_ID(), mode);
  Client->Send_Packet(&packet);
}

void LabTerminalInterface::Send_Action(int32_t action) {
  if (Client == nullptr) return;
  ManufactureActionPacketClass packet(Client->Get_Player_ID(), action);
  Client->Send_Packet(&packet);
}

void LabTerminalInterface::Play(const char* sound) const {
  if (Get_Slot_Window_Hooks().Play_Sound != nullptr) Get_Slot_Window_Hooks().Play_Sound(sound);
}

// The last text and the count are kept even without a client, when no message can be shown.
void LabTerminalInterface::Chat(const char* text) {
  LastChat = text;
  ++ChatCount;
  if (Client != nullptr) Client->Add_Chat_Message(11, text);
}

void LabTerminalInterface::UI_Trigger(int32_t action) const {
  if (Client != nullptr) Client->Send_UI_Trigger(action);
}

void LabTerminalInterface::Request_Reset() {
  if (Owner != nullptr) Owner->Request_Reset();
}

void LabTerminalInterface::Show_Terminal_Model(bool shown) {
  if (Owner == nullptr) return;
  if (shown) Owner->Show_Terminal_Model();
  else Owner->Hide_Terminal_Model();
}

void LabTerminalInterface::Open_PDA() {
  // Cleared first, so that without a PDA a later Close_PDA does nothing.
  PDAOpened = false;
  if (PDA == nullptr) return;
  // Has to be read before the request. If the page was already open, PDAOpened stays false and
  // Close_PDA leaves the player's own page alone.
  const bool was_open = PDA->Is_PDA_Page_Open(PDAPageHost::PAGE_CARGO);
  // The PDA opens the page once the pilot's chair has turned, frames later: the page was asked for here
  // when it was closed, and closing it again goes with the terminal.
  PDA->Open_PDA_Page(PDAPageHost::PAGE_CARGO);
  PDAOpened = !was_open;
}

void LabTerminalInterface::Close_PDA() {
  if (PDAOpened && PDA != nullptr) PDA->Close_PDA_Page(PDAPageHost::PAGE_CARGO);
  PDAOpened = false;
}

// Switches only a panel whose state differs from the one asked for, so repeated calls with the
// same value have no further effect.
void LabTerminalInterface::Activate_Panels(bool on) {
  for (InvPanelInterface* panel : {Components, Target}) {
    if (panel == nullptr) continue;
    if (on && !panel->Is_Active()) panel->Activate();
    else if (!on && panel->Is_Active()) panel->Deactivate();
  }
}

// Turns milliseconds into seconds: 20 ms gives 0.02. Without a client it gives 0, so anything
// timed by it stands still.
float LabTerminalInterface::Frame_Seconds() const {
  return Client != nullptr ? float(Client->Get_Frame_Elapsed_Ms()) * 0.001f : 0.0f;
}
