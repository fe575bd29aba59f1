/*
 * Turns button commands and the keyboard focus of a text field into one result value. Init builds
 * the gadgets after construction, and Activate starts a fresh entry. From then on the result comes
 * either from Handle_Command, for a button, or from Think, which takes a lost focus as the end of
 * typing. Whichever comes first decides, because Think acts only while the result is still open.
 * Setting the result does not close the popup here; that is left to the owner.
 */
#include "app/Client/inventory/string_entry.h"

#include <memory>

#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/string_edit.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/rendobj.h"

namespace {

// The order is tied to the command numbers: Init gives entry i the command i + 1, so "CONFIRM" at
// index 2 sends 3, which is CMD_CONFIRM.
constexpr const char* BUTTON_NAMES[4] = {"CANCEL", "EXIT", "CONFIRM", "VALUE_BUTTON"};
constexpr const char* CLICK_SOUND = "Roll_Select02b.wav";

LayerClass View_Layer(ViewClass* view) {
  return view != nullptr ? LayerClass(view->Get_Interface_Scene(), view->Get_Interface_Camera()) : LayerClass();
}

}  // namespace

// The text file is loaded before the model's texts are added. Both steps are paired with their
// opposites in the destructor.
StringEntryInterface::StringEntryInterface(ViewClass* view, int32_t mode, int32_t max_length)
    : MeshInterfaceClass(new UIMeshClass(MODEL_NAME, 1), view, View_Layer(view)), Mode(mode), Max_Length(max_length) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
    if (Peek_Mesh() != nullptr && Peek_Mesh()->Peek_Render_Obj() != nullptr) fonts->Add_Render_Object_Texts(Peek_Mesh()->Peek_Render_Obj());
}

// Undoes the constructor in reverse order. The mesh can still be reached here because the base
// class is destroyed after this body.
StringEntryInterface::~StringEntryInterface() {
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
    if (Peek_Mesh() != nullptr && Peek_Mesh()->Peek_Render_Obj() != nullptr) fonts->Remove_Render_Object_Texts(Peek_Mesh()->Peek_Render_Obj());
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

int StringEntryInterface::Edit_Flags(int32_t mode) {
  // Enter always ends the entry (it confirms), so the field never takes Enter as a line break.
  if (mode == 0) return int(StringEditClass::FLAG_DIGITS) | int(TextGadgetClass::FLAG_CENTRED_CARET);
  if (mode == 1) return int(StringEditClass::FLAG_LETTERS) | int(TextGadgetClass::FLAG_CENTRED_CARET);
  return TextGadgetClass::FLAG_CENTRED_CARET;
}

// Meant to run once, since a second call would add a second set of gadgets. Without a model
// nothing is built and the gadget pointers stay null, which the other methods test for.
void StringEntryInterface::Init() {
  UIMeshClass* mesh = Peek_Mesh();
  RenderObjClass* model = mesh != nullptr ? mesh->Peek_Render_Obj() : nullptr;
  if (model == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    RenderObjClass* part = mesh->Find_Sub_Object(BUTTON_NAMES[i]);
    if (part == nullptr) continue;
    Make_Render_Obj_Unique(part, false);
    auto* button = new SubObjectButtonClass(part, Get_Layer(), 0x55, MeshButtonGadgetClass::PRESSED_LOOK | MeshButtonGadgetClass::DISABLED_LOOK);
    // The reference from the lookup is given back only after the button has been built on the
    // part.
    part->Release_Ref();
    button->Set_Sort_Order(-1001);
    button->Set_Tool_Tip("UI_STRINGENTRY", BUTTON_NAMES[i]);
    InterfaceClass::Add_Gadget(button, static_cast<uint32_t>(i + 1));
    Buttons[i] = button;
  }
  TextGadget = new TextGadgetClass(this, Max_Length, "VALUE_BUTTON01", model, Edit_Flags(Mode), nullptr);
  TextGadget->Set_Text("");
  InterfaceClass::Add_Gadget(TextGadget, CMD_TEXT);
  InterfaceClass::Add_Gadget(new UIBackGadgetClass(model), CMD_BACKGROUND);
}

// Does nothing while already active, so a running entry is not reset. The field is emptied here,
// so a starting text has to be set after this call.
void StringEntryInterface::Activate() {
  if (Is_Active()) return;
  LocalInterfaceSort sort(this);
  Result = RESULT_OPEN;
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr) button->Set_Enabled(true);
  MeshInterfaceClass::Activate();
  if (TextGadget != nullptr) {
    TextGadget->Set_Focus(true);
    TextGadget->Set_Text("");
    // An Escape left over from the previous entry would otherwise make Think report the next Enter
    // as cancelled.
    TextGadget->Clear_Escaped();
  }
  // Set after the field has the focus, because Think reads editing without focus as a finished
  // entry.
  Editing = true;
}

// Result is left as it stands, so the owner can still read it after closing the popup.
void StringEntryInterface::Deactivate() {
  if (!Is_Active()) return;
  if (TextGadget != nullptr) TextGadget->Set_Focus(false);
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr) button->Set_Enabled(false);
  MeshInterfaceClass::Deactivate();
}

bool StringEntryInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case CMD_CANCEL:
    case CMD_EXIT:
    case CMD_CONFIRM:
      Play_Slot_Sound(CLICK_SOUND);
      // Dropping the focus looks like Enter to Think, but Result is set in the same call. After
      // "CANCEL" it is 1, no longer open, so Think does not turn it into 2.
      if (TextGadget != nullptr) TextGadget->Set_Focus(false);
      Result = command == CMD_CONFIRM ? RESULT_CONFIRMED : RESULT_CANCELLED;
      return true;
    // A click on the field empties it and starts typing again. Result is not reset, so an entry
    // that has already ended stays ended.
    case CMD_VALUE:
      Play_Slot_Sound("message_1.wav");
      if (TextGadget != nullptr) {
        TextGadget->Set_Focus(true);
        TextGadget->Set_Text("");
      }
      Editing = true;
      return true;
    default:
      return false;
  }
}

void StringEntryInterface::Think() {
  if (TextGadget != nullptr) {
    // Runs before the test for the end of typing, so a confirmed name is already formatted when
    // the owner reads it: "jOHN" becomes "John". The text is written back only when it differs,
    // which leaves the field alone in the other frames.
    if (Format_As_Name) {
      const std::string text = Get_Text();
      const std::string name = Format_Character_Name(text.c_str()).Peek_Buffer();
      if (name != text) TextGadget->Set_Text(name.c_str());
    }
    TextGadget->Update_Display();
    if (Editing && !TextGadget->Has_Focus() && Result == RESULT_OPEN) {
      // Enter ends the entry as "CONFIRM" does; Escape leaves it as "CANCEL" does.
      Result = TextGadget->Is_Escaped() ? RESULT_CANCELLED : RESULT_CONFIRMED;
      TextGadget->Clear_Escaped();
      Editing = false;
    }
  }
  MeshInterfaceClass::Think();
}

// The field hands over an array that the caller must free; the unique_ptr does so on return. A
// null array counts as empty text.
std::string StringEntryInterface::Get_Text() const {
  if (TextGadget == nullptr) return std::string();
  std::unique_ptr<char[]> text(TextGadget->Get_Text());
  return text ? std::string(text.get()) : std::string();
}

// Works through the text set the constructor registered for the model; without a font manager,
// model or set the title stays as it is. Null clears it.
void StringEntryInterface::Set_Title(const char* text) {
  UIMeshClass* mesh = Peek_Mesh();
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (mesh == nullptr || fonts == nullptr || mesh->Peek_Render_Obj() == nullptr) return;
  if (TextSetClass* set = fonts->Find_Text_Set(mesh->Peek_Render_Obj())) set->Change_Text("TITLE01", text != nullptr ? text : "", 1);
}

void StringEntryInterface::Set_Text(const char* text) {
  if (TextGadget != nullptr) TextGadget->Set_Text(text != nullptr ? text : "");
}
