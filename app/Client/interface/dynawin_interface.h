#pragma once
// An interface that shows one dynamic window and collects the gadgets its elements need: message windows,
// slot information and item panels derive from it. A click on the window background closes it (optional),
// so does the mouse staying away for more than a second (optional); a click on an element's gadget goes to
// listeners as a GadgetEvent sent by the collection.

#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/interface_view.h"

class DynamicWindowInterface : public InterfaceClass, public GadgetCollectionInterface {
 public:
  static constexpr uint32_t WINDOW_GADGET_COMMAND = 0xFFFFFF;
  static constexpr int FIRST_ID = 1111;
  static constexpr uint32_t AUTO_CLOSE_MS = 1000;
  static constexpr int MAX_TEXT = 511;

  DynamicWindowInterface(int sort_value, const char* style, int window_sort_level);

  void Add_Element(const RefPtr<DynamicWindowBase>& element, int row);
  void Add_Text(const char* font_name, int row, int flags, const char* format, ...);
  void Clear(bool recursive);
  void Set_Window_Position(const Vector2& centre);
  Vector2 Get_Window_Center() const;
  // The frame with a reference for the caller (null without a window).
  RenderObjClass* Get_Window_Frame() const;
  void Destroy_Gadgets();
  DynamicWindowClass* Peek_Main_Window() const { return MainWindow.Peek(); }
  void Set_Auto_Close(bool on) { AutoClose = on; }
  void Set_Close_On_Click(bool on) { CloseOnClick = on; }
  int Get_Gadget_Count() const { return static_cast<int>(Gadgets.size()); }

  GadgetClass* Get_Window_Gadget() override;
  void Add_Gadget(GadgetClass* gadget, int id, int sort_offset) override;
  void Remove_Gadget(GadgetClass* gadget) override;
  int Next_ID() override { return NextId++; }

  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t id) override;

 protected:
  ~DynamicWindowInterface() override;

 private:
  RefPtr<DynamicWindowClass> MainWindow;
  DynamicWindowGadget* WindowGadget = nullptr;
  int NextId = FIRST_ID;
  std::vector<GadgetClass*> Gadgets;
  uint32_t Timer = 0;
  bool AutoClose = true;
  bool CloseOnClick = true;
};
