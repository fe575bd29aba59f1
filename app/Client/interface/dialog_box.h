#pragma once
// The modal message box of a user-interface view. Screens ask it to show a dialog of a named type ("OK",
// "YES_NO", "CANCEL", ...) with a text and later collect the option the user chose. The option labels,
// header lines and hot keys of each type come from "dialogbox.ini", the fonts from "fc_dialogbox.ini",
// the frames from the window styles DIALOG_BOX_WINDOW, DIALOG_BOX_INFO and DIALOG_BOX_OPTION. Requests
// that arrive while a dialog is showing wait in a queue.

#include <deque>
#include <memory>
#include <string>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/camera.h"

class INIClass;
class DynamicTextWindow;

class DialogBoxClass : public InterfaceClass {
 public:
  static constexpr int MAX_OPTIONS = 5;
  static constexpr int MAX_HEADERS = 10;
  static constexpr int MAX_TYPE_NAME = 31;
  // Requests beyond this many waiting ones are refused with a report.
  static constexpr int MAX_QUEUED = 16;

  DialogBoxClass(ViewClass* view, const LayerClass& layer);

  // Returns the queue length when the request was queued, close on choice when shown, else 0.
  int Show(const char* type, bool at_mouse, const char* text, int width, bool close_on_choice, bool replace);
  // The chosen option's command id (option n gives n + 1) when type is the current type (or null), and
  // clears it; 0 otherwise.
  uint32_t Take_Result(const char* type);
  void Close(const char* type);

  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;

  const char* Get_Type_Name() const { return TypeName.c_str(); }
  int Get_Option_Count() const { return OptionCount; }
  bool Is_Built() const { return Built; }
  int Get_Queue_Length() const { return static_cast<int>(Queue.size()); }
  DynamicWindowClass* Peek_Dialog_Window() const { return DialogWindow.Peek(); }
  DynamicWindowClass* Peek_Info_Window() const { return InfoWindow.Peek(); }
  DynamicWindowClass* Peek_Option_Window(int n) const;
  GadgetClass* Peek_Option_Gadget(int n) const;
  int Get_Header_Count() const;
  const InputEvent& Get_Hot_Key(int n) const { return Options[n].HotKey; }

  // The dialog file: "dialogbox.ini" through the file factory unless one was given (tests). Null forgets it.
  static void Set_Dialog_File(std::unique_ptr<INIClass> ini);

 protected:
  ~DialogBoxClass() override;

 private:
  struct Option {
    RefPtr<DynamicWindowClass> Window;
    RefPtr<DynamicTextWindow> Label;
    GadgetClass* Gadget = nullptr;
    InputEvent HotKey;
  };
  struct Request {
    std::string Type, Text;
    bool AtMouse = false;
    bool CloseOnChoice = false;
    int Width = 0;
  };

  void Clear_Build();
  void Build();
  void Set_Text(const char* text, int width);

  bool Built = false;
  bool AtMouse = false;
  bool CloseOnChoice = false;
  LayerClass Layer;
  int OptionCount = 0;
  uint32_t Result = 0;
  RefPtr<DynamicWindowClass> DialogWindow;
  RefPtr<DynamicWindowClass> InfoWindow;
  DynamicWindowGadget* BlockingGadget = nullptr;
  RefPtr<DynamicTextWindow> Headers[MAX_HEADERS];
  Option Options[MAX_OPTIONS];
  std::string TypeName;
  std::deque<Request> Queue;
  bool FontsLoaded = false;
};
