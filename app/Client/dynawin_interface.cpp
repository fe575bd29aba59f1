/*
 * Puts a dynamic window on screen as an interface, with one gadget covering the window and further
 * gadgets ordered after it. Contents and gadgets are set up first; Activate then sizes the window
 * and adds it to the view's scene, and Deactivate takes it out. Gadgets can be added or destroyed
 * only while the interface is inactive. While active, Think may close it after a time without the
 * pointer, and Handle_Command closes it on a click or passes other commands on as signals.
 */
#include "app/Client/dynawin_interface.h"

#include <cstdarg>
#include <cstdio>

#include "app/Client/interface_scene.h"
#include "app/Client/signal_map.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

DynamicWindowInterface::DynamicWindowInterface(int sort_value, const char* style, int window_sort_level)
    : InterfaceClass(static_cast<void*>(nullptr)) {
  Set_Sort_Mode(sort_value);
  const char* name = (style == nullptr || *style == '\0') ? "STANDARD_BLANK_WINDOW" : style;
  MainWindow = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass(name));
  MainWindow->Set_Sort_Level(window_sort_level);
  WindowGadget = new DynamicWindowGadget(MainWindow.Peek(), 0x55, 0x03, false);
  WindowGadget->Set_Sort_Order(1000);
  // Calls the base version, so the window's gadget stays out of Gadgets. Destroy_Gadgets therefore
  // leaves it alone, and the destructor handles it separately.
  InterfaceClass::Add_Gadget(WindowGadget, WINDOW_GADGET_COMMAND, true, true);
}

DynamicWindowInterface::~DynamicWindowInterface() {
  if (REPORT_IF(Is_Active())) {
    Gadgets.clear();
  } else {
    Destroy_Gadgets();
  }
  if (MainWindow) MainWindow->Clear(false);
  if (WindowGadget != nullptr) {
    InterfaceClass::Remove_Gadget(WindowGadget);
    Destroy_Gadget(WindowGadget);
    WindowGadget = nullptr;
  }
  // Released last, because the window gadget refers to the window until it is destroyed.
  MainWindow = nullptr;
}

void DynamicWindowInterface::Add_Element(const RefPtr<DynamicWindowBase>& element, int row) {
  if (REPORT_IF(!MainWindow)) return;
  MainWindow->Add_Element(element, row);
}

// Formats as printf does, so a literal percent sign must be doubled. Text beyond MAX_TEXT
// characters is cut, and a null format gives an empty text. The expand flags are always added, so
// the text shares the free space of its row.
void DynamicWindowInterface::Add_Text(const char* font_name, int row, int flags, const char* format, ...) {
  if (REPORT_IF(!MainWindow)) return;
  char buffer[MAX_TEXT + 1] = "";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
  }
  RefPtr<DynamicTextWindow> text = Create_Text_Window(font_name, buffer, flags | DWF_EXPAND_X | DWF_EXPAND_Y);
  if (text) MainWindow->Add_Element(text, row);
}

void DynamicWindowInterface::Clear(bool recursive) {
  if (REPORT_IF(!MainWindow)) return;
  MainWindow->Clear(recursive);
}

void DynamicWindowInterface::Set_Window_Position(const Vector2& centre) {
  if (!MainWindow) return;
  if (Get_View() != nullptr) {
    LocalInterfaceSort sort(this);
    MainWindow->Set_Center(centre);
  } else {
    MainWindow->Set_Center(centre);
  }
}

Vector2 DynamicWindowInterface::Get_Window_Center() const {
  return MainWindow ? MainWindow->Get_Center() : Vector2(0, 0);
}

// Returns the frame with a reference added, which the caller must release, or null when there is
// no frame.
RenderObjClass* DynamicWindowInterface::Get_Window_Frame() const {
  if (!MainWindow || MainWindow->Peek_Render_Object() == nullptr) return nullptr;
  RenderObjClass* frame = MainWindow->Peek_Render_Object();
  frame->Add_Ref();
  return frame;
}

void DynamicWindowInterface::Destroy_Gadgets() {
  if (REPORT_IF(Is_Active())) return;
  std::vector<GadgetClass*> gadgets;
  // The list is emptied before anything is destroyed, so Gadgets holds no pointer to a destroyed
  // gadget during the loop.
  gadgets.swap(Gadgets);
  for (GadgetClass* gadget : gadgets) {
    InterfaceClass::Remove_Gadget(gadget);
    Destroy_Gadget(gadget);
  }
}

GadgetClass* DynamicWindowInterface::Get_Window_Gadget() { return WindowGadget; }

// The interface takes over the gadget and destroys it in Destroy_Gadgets, unless Remove_Gadget is
// called first. Its sort order is set relative to the window's gadget.
void DynamicWindowInterface::Add_Gadget(GadgetClass* gadget, int id, int sort_offset) {
  if (REPORT_IF(Is_Active())) return;
  if (REPORT_IF(!gadget)) return;
  gadget->Set_Sort_Order_After(sort_offset, WindowGadget);
  InterfaceClass::Add_Gadget(gadget, static_cast<uint32_t>(id), true, true);
  Gadgets.push_back(gadget);
}

// Only unlinks the gadget; destroying it is then up to the caller. A gadget not in Gadgets is
// still passed to the base class.
void DynamicWindowInterface::Remove_Gadget(GadgetClass* gadget) {
  for (auto it = Gadgets.begin(); it != Gadgets.end(); ++it) {
    if (*it == gadget) {
      Gadgets.erase(it);
      break;
    }
  }
  InterfaceClass::Remove_Gadget(gadget);
}

void DynamicWindowInterface::Activate() {
  if (Is_Active()) return;
  {
    LocalInterfaceSort sort(this);
    Timer = 0;
    if (MainWindow) {
      // Sized here, before the window enters the scene, so that elements added since the last time
      // are counted.
      MainWindow->Resize(MainWindow->Get_Min_Size());
      SceneClass* scene = Get_View() != nullptr ? Get_View()->Get_Interface_Scene() : nullptr;
      if (scene != nullptr) MainWindow->Add_To_Scene(scene);
    }
  }
  InterfaceClass::Activate();
}

void DynamicWindowInterface::Deactivate() {
  if (MainWindow) MainWindow->Remove_From_Scene();
  InterfaceClass::Deactivate();
}

// Counts the time since the pointer was last over the window and closes once it exceeds
// AUTO_CLOSE_MS. Does nothing unless AutoClose is set.
void DynamicWindowInterface::Think() {
  if (!AutoClose || !Is_Active()) return;
  if (WindowGadget != nullptr && (WindowGadget->Get_State() & GADGET_STATE_UNDER_MOUSE) != 0) {
    Timer = 0;
    return;
  }
  Timer += QF3D::Get_Frame_Time();
  if (Timer > AUTO_CLOSE_MS) Deactivate();
}

// A click on the window itself is consumed even when CloseOnClick is off. Other ids go to the
// listeners of this interface, and false is returned for them.
bool DynamicWindowInterface::Handle_Command(uint32_t id) {
  if (id == WINDOW_GADGET_COMMAND) {
    if (CloseOnClick) Deactivate();
    return true;
  }
  LocalInterfaceSort sort(this);
  GadgetEvent event{static_cast<int>(id)};
  Get_Signal_Map().Emit<GadgetCollectionInterface>(static_cast<GadgetCollectionInterface*>(this), &event);
  return false;
}
