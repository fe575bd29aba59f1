/*
 * Runs one modal dialog at a time and keeps further requests in a first-in, first-out queue. Show
 * builds the window tree from the dialog file section named by the type, wraps the caller's text
 * into the header lines and activates the box. Option gadgets and hot keys both deliver command n
 * + 1 to Handle_Command, which either closes the box or stores the command for Take_Result.
 * Deactivate takes the box off the scene and passes the next waiting request back to Show, so
 * closing one dialog can open another within the same call.
 */
#include "app/Client/interface/dialog_box.h"

#include <cstdio>

#include "Qflib/ini.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/split_string.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/input/input_dispatcher.h"

namespace {

constexpr const char* DIALOG_FILE = "dialogbox.ini";
constexpr const char* DIALOG_FONTS = "fc_dialogbox.ini";
constexpr const char* DIALOG_SOUND = "Roll_Select02b.wav";

// While this holds null, Build loads the dialog file afresh for each dialog.
std::unique_ptr<INIClass>& Dialog_File_Override() {
  static std::unique_ptr<INIClass> ini;
  return ini;
}

// Type names are kept to MAX_TYPE_NAME characters; callers compare by that much.
std::string Cap_Type(const char* type) {
  std::string name = type != nullptr ? type : "";
  if (name.size() > static_cast<size_t>(DialogBoxClass::MAX_TYPE_NAME)) {
    DEBUG_WARN("dialog", "dialog type \"%s\" is longer than %d characters; cut\n", name.c_str(),
               DialogBoxClass::MAX_TYPE_NAME);
    // Both the stored type and the one a caller asks about pass through this cut, so a name of 40
    // characters still matches itself by its first 31.
    name.resize(DialogBoxClass::MAX_TYPE_NAME);
  }
  return name;
}

void Play_Dialog_Sound() { SoundLibraryClass::Play_Sound(DIALOG_SOUND, 2); }

}  // namespace

void DialogBoxClass::Set_Dialog_File(std::unique_ptr<INIClass> ini) { Dialog_File_Override() = std::move(ini); }

DialogBoxClass::DialogBoxClass(ViewClass* view, const LayerClass& layer) : InterfaceClass(view), Layer(layer) {
  if (FontIniLoaderClass::Get_Instance() != nullptr) {
    FontIniLoaderClass::Get_Instance()->Load_Ini(DIALOG_FONTS);
    // Remembered so that the destructor releases the font file only if this box loaded it.
    FontsLoaded = true;
  }
  DialogWindow = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_WINDOW"));
  DialogWindow->Set_Sort_Level(3);
  InfoWindow = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_INFO"));
  BlockingGadget = new DynamicWindowGadget(DialogWindow.Peek(), 0x55, 3, false);
  BlockingGadget->Set_First_Sort_Group(true);
  // Row 0 holds the header lines for the life of the box; the options go into row 1, which
  // Clear_Build empties for each new dialog.
  DialogWindow->Add_Element(InfoWindow, 0);
  // The gadget covering the whole box gets command 0, which Handle_Command turns down, so a click
  // beside the options chooses nothing.
  Add_Gadget(BlockingGadget, 0, true, true);
  // Its gadgets and keys register with the view's manager and dispatcher.
  if (view != nullptr) Set_View(view, false);
}

// Gadgets are taken out of the interface before they are destroyed, and the windows they refer to
// are let go after them. The font file is released last, once the text windows are gone.
DialogBoxClass::~DialogBoxClass() {
  Queue.clear();
  Clear_Build();
  if (BlockingGadget != nullptr) {
    Remove_Gadget(BlockingGadget);
    Destroy_Gadget(BlockingGadget);
    BlockingGadget = nullptr;
  }
  if (DialogWindow) {
    DialogWindow->Remove_From_Scene();
    DialogWindow->Clear(true);
  }
  InfoWindow = nullptr;
  DialogWindow = nullptr;
  if (FontsLoaded && FontIniLoaderClass::Get_Instance() != nullptr) FontIniLoaderClass::Get_Instance()->Release_Ini(DIALOG_FONTS);
}

DynamicWindowClass* DialogBoxClass::Peek_Option_Window(int n) const {
  return n >= 0 && n < OptionCount ? Options[n].Window.Peek() : nullptr;
}

GadgetClass* DialogBoxClass::Peek_Option_Gadget(int n) const {
  return n >= 0 && n < OptionCount ? Options[n].Gadget : nullptr;
}

int DialogBoxClass::Get_Header_Count() const {
  int count = 0;
  for (const auto& header : Headers) count += header ? 1 : 0;
  return count;
}

void DialogBoxClass::Clear_Build() {
  // Row 1 does not exist until a first option has been added.
  if (DialogWindow && DialogWindow->Peek_Row(1) != nullptr) DialogWindow->Peek_Row(1)->Clear_Children(false);
  for (Option& option : Options) {
    if (option.Gadget != nullptr) {
      Remove_Gadget(option.Gadget);
      Destroy_Gadget(option.Gadget);
    }
    // Resetting the slot drops its window and label references and clears the hot key, so nothing
    // of the old type shows up in a type with fewer options.
    option = Option();
  }
  if (InfoWindow) InfoWindow->Clear(false);
  for (auto& header : Headers) header = nullptr;
  OptionCount = 0;
  Built = false;
}

void DialogBoxClass::Build() {
  std::unique_ptr<INIClass> own;
  const INIClass* ini = Dialog_File_Override().get();
  if (ini == nullptr) {
    // Owned by this call only: everything needed is copied into windows and hot keys before it
    // returns.
    own = std::make_unique<INIClass>(DIALOG_FILE);
    ini = own.get();
  }
  if (!ini->Is_Loaded()) {
    DEBUG_WARN("dialog", "the dialog file \"%s\" is missing or empty: dialog \"%s\" is not shown\n", DIALOG_FILE,
               TypeName.c_str());
    return;
  }
  const char* section = TypeName.c_str();
  if (ini->Find_Section(section) == nullptr) {
    DEBUG_WARN("dialog", "the dialog file has no type \"%s\": it is not shown\n", section);
    return;
  }
  char key[32];
  for (int i = 0; i < MAX_HEADERS; ++i) {
    std::snprintf(key, sizeof(key), "Header%d", i);
    // Header numbers may have gaps, whereas the options below end at the first missing number:
    // with Option0 and Option2 in the file, only Option0 is made.
    if (ini->Find_Entry(section, key) == nullptr) continue;
    const std::string value = ini->Get_String(section, key, "").Peek_Buffer();
    Headers[i] = Create_Text_Window("DIALOG_INFO", value.c_str(), DWF_EXPAND_X | DWF_EXPAND_Y);
    if (Headers[i]) InfoWindow->Add_Element(Headers[i], i);
  }
  for (int n = 0;; ++n) {
    std::snprintf(key, sizeof(key), "Option%d", n);
    if (ini->Find_Entry(section, key) == nullptr) break;
    // Tested after the entry was found, so exactly five options give no warning and only an
    // existing Option5 does.
    if (n >= MAX_OPTIONS) {
      DEBUG_WARN("dialog", "dialog \"%s\" has more than %d options; the rest are left out\n", section, MAX_OPTIONS);
      break;
    }
    Option& option = Options[n];
    option.Window = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_OPTION"));
    DialogWindow->Add_Element(option.Window, 1);
    char font[32];
    std::snprintf(font, sizeof(font), "OPTION_INFO_%d", n);
    const std::string label = ini->Get_String(section, key, "").Peek_Buffer();
    option.Label = Create_Text_Window(font, label.c_str(), DWF_EXPAND_X | DWF_EXPAND_Y);
    if (option.Label) option.Window->Add_Element(option.Label, 0);
    std::snprintf(key, sizeof(key), "Key%d", n);
    option.HotKey = Read_Key_Binding(*ini, section, key);
    // Codes 27 and 13 keep the flags read from the file. Any other key has its flags replaced, so
    // it answers only together with Alt.
    if (option.HotKey.Code != 27 && option.HotKey.Code != 13) option.HotKey.Flags = INPUT_FLAG_ALT;
    option.Gadget = new DynamicWindowGadget(option.Window.Peek(), 0x55, 3, true);
    option.Gadget->Set_First_Sort_Group(true);
    // Command ids start at 1 because 0 means no choice: the third option (n = 2) sends 3.
    Add_Gadget(option.Gadget, static_cast<uint32_t>(n + 1), true, true);
    OptionCount = n + 1;
  }
  // A type without options stays unbuilt, and Activate then refuses it; otherwise a modal box
  // would appear that offers no choice.
  Built = OptionCount > 0;
}

void DialogBoxClass::Set_Text(const char* text, int width) {
  FontSys* sample = nullptr;
  if (Headers[0] && Headers[0]->Peek_Font() != nullptr) {
    sample = Headers[0]->Peek_Font();
    // This reference pairs with the one the new FontSys below starts with, so a single release
    // serves both branches.
    sample->Add_Ref();
  } else {
    DEBUG_WARN("dialog", "dialog \"%s\" has no Header0; its text takes the font entry DIALOG_INFO\n", TypeName.c_str());
    sample = new FontSys("DIALOG_INFO", nullptr, " ");
  }
  SplitStringClass split(sample->Peek_Font());
  sample->Release_Ref();
  split.Split(text, static_cast<float>(width), -1);
  int lines = split.Get_Line_Count();
  if (lines > MAX_HEADERS) {
    DEBUG_WARN("dialog", "dialog text of %d lines: the first %d are shown\n", lines, MAX_HEADERS);
    lines = MAX_HEADERS;
  }
  for (int i = 0; i < lines; ++i) {
    if (Headers[i]) {
      Headers[i]->Set_Text(split.Get_Line(i));
    } else {
      Headers[i] = Create_Text_Window("DIALOG_INFO", split.Get_Line(i), DWF_EXPAND_X | DWF_EXPAND_Y);
      if (Headers[i]) InfoWindow->Add_Element(Headers[i], i);
    }
  }
  // Headers from the file that the text does not fill are removed. With five headers and a text of
  // three lines, 0 to 2 are rewritten and 3 and 4 go.
  for (int i = lines; i < MAX_HEADERS; ++i) {
    if (!Headers[i]) continue;
    InfoWindow->Remove_Child(Headers[i].Peek());
    Headers[i] = nullptr;
  }
}

int DialogBoxClass::Show(const char* type, bool at_mouse, const char* text, int width, bool close_on_choice,
                         bool replace) {
  if (replace) {
    // The queue is emptied before Deactivate, which would otherwise show the next waiting dialog
    // in place of the new one.
    Queue.clear();
    Deactivate();
  }
  if (Is_Active()) {
    if (static_cast<int>(Queue.size()) >= MAX_QUEUED) {
      DEBUG_WARN("dialog", "Dialog \"%s\" is refused: %d dialogs already wait", type ? type : "", MAX_QUEUED);
      return 0;
    }
    Request request;
    request.Type = Cap_Type(type);
    request.Text = text != nullptr ? text : "";
    request.AtMouse = at_mouse;
    request.Width = width;
    request.CloseOnChoice = (text != nullptr && width != 0) ? close_on_choice : false;
    Queue.push_back(std::move(request));
    return static_cast<int>(Queue.size());
  }
  Clear_Build();
  TypeName = Cap_Type(type);
  Build();
  // Without a text, or with width 0, the header lines of the file stay as they are.
  if (text != nullptr && width != 0) Set_Text(text, width);
  AtMouse = at_mouse;
  Activate();
  Play_Dialog_Sound();
  // Activate does nothing when the build failed, so the state is asked again; the close mode is
  // set only for a box that really shows.
  if (Is_Active()) {
    CloseOnChoice = close_on_choice;
    return close_on_choice ? 1 : 0;
  }
  return 0;
}

uint32_t DialogBoxClass::Take_Result(const char* type) {
  if (type != nullptr && Cap_Type(type) != TypeName) return 0;
  const uint32_t result = Result;
  // Cleared on reading, so one choice is reported once.
  Result = 0;
  return result;
}

void DialogBoxClass::Close(const char* type) {
  // A null type closes nothing here, unlike in Take_Result, where null matches any type.
  if (type != nullptr && Cap_Type(type) == TypeName) Deactivate();
}

void DialogBoxClass::Activate() {
  if (Is_Active() || !Built) return;
  {
    SceneClass* scene = Layer.Peek_Scene();
    LocalInterfaceSort sort(scene, true);
    Vector2 at(0.0f, 0.0f);
    if (AtMouse) {
      float mx = 0.0f, my = 0.0f;
      Input_Get_Mouse_Position(mx, my);
      // Turns screen fractions with y down into interface units centred on the screen with y up:
      // (0.75, 0.25) becomes (160, 120).
      at = Vector2(mx * 640.0f - 320.0f, 240.0f - my * 480.0f);
    }
    DialogWindow->Set_Center(at);
    if (scene != nullptr) DialogWindow->Add_To_Scene(scene);
    for (int n = 0; n < OptionCount; ++n) {
      // Hot keys are registered only while the box shows; Deactivate removes them by the same
      // test, so the two loops must stay in step.
      if (Options[n].HotKey.Code != 0) Add_Key(Options[n].HotKey, static_cast<uint32_t>(n + 1));
    }
  }
  InterfaceClass::Activate();
}

void DialogBoxClass::Deactivate() {
  if (!Is_Active()) return;
  // Must come before the queue is served: if Show still found the box active, it would put the
  // request back in the queue.
  InterfaceClass::Deactivate();
  for (int n = 0; n < OptionCount; ++n) {
    if (Options[n].HotKey.Code != 0) Remove_Key(Options[n].HotKey);
  }
  DialogWindow->Remove_From_Scene();
  CloseOnChoice = false;
  if (!Queue.empty()) {
    // Moved out before the pop, which destroys the queue's element; the strings must live until
    // Show returns.
    Request next = std::move(Queue.front());
    Queue.pop_front();
    Show(next.Type.c_str(), next.AtMouse, next.Text.empty() ? nullptr : next.Text.c_str(), next.Width,
         next.CloseOnChoice, false);
  } else {
    TypeName.clear();
  }
}

bool DialogBoxClass::Handle_Command(uint32_t command) {
  if (command == 0) return false;
  // In this mode the choice only closes the box and is not stored. Otherwise the box stays up
  // until Close or a replacing Show, and the caller fetches the choice with Take_Result.
  if (CloseOnChoice) {
    Deactivate();
  } else {
    Result = command;
  }
  Play_Dialog_Sound();
  return true;
}
