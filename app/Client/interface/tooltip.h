#pragma once
// The tooltip window of a user-interface view: every frame it looks at the front-most gadget under the
// mouse; when that gadget has a tooltip text and the mouse rests on it for the tooltip delay, the text is
// shown in a small window under the gadget, wrapped to a width that suits it.
//
// The delay is the option "Interface_Tooltip_Delay", a percentage of 1200 ms (2400 ms while a mouse button
// is captured; 30 and 60 ms for quick-tooltip gadgets); 50 when there is no options database.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"

class FontSys;
class GadgetClass;
class UIViewClass;
class DynamicTextWindow;

class ToolTipClass {
 public:
  static constexpr int MAX_LINES = 20;
  static constexpr float DEFAULT_DELAY_PERCENT = 50.0f;

  explicit ToolTipClass(UIViewClass* view);
  ~ToolTipClass();
  ToolTipClass(const ToolTipClass&) = delete;
  ToolTipClass& operator=(const ToolTipClass&) = delete;

  void Update();
  void Set_Gadget(GadgetClass* gadget);
  void Show_Immediately();
  // Receiver of the gadget destruction signal (the event is the gadget pointer).
  void On_Gadget_Destroyed(GadgetClass** event, GadgetClass* gadget);
  void Set_Disabled(uint32_t disabled) { Disabled = disabled; }

  bool Is_Shown() const { return Shown; }
  GadgetClass* Peek_Gadget() const { return CurrentGadget; }
  uint32_t Get_Show_Time() const { return ShowTime; }
  int Get_Line_Count() const { return LineCount; }
  DynamicWindowClass* Peek_Window() const { return Window.Peek(); }
  FontSys* Peek_Line(int i) const;

  // The delay in milliseconds for a base of 1200 or 2400 ms.
  static uint32_t Delay_Ms(float base, bool quick);
  // Wraps the text with the font: the number of lines, at most MAX_LINES (reported when cut).
  static int Wrap(const char* text, class Font32BitClass* font, float* width_out, std::vector<std::string>* lines);

 private:
  void Show();
  void Hide();
  void Place();
  const char* Text_Of(GadgetClass* gadget) const;

  UIViewClass* View;
  GadgetClass* CurrentGadget = nullptr;
  uint32_t ShowTime = 0;
  bool Shown = false;
  bool Immediate = false;
  bool NameDisplay = false;
  uint32_t Disabled = 0;
  RefPtr<DynamicWindowClass> Window;
  RefPtr<DynamicTextWindow> Lines[MAX_LINES];
  int LineCount = 0;
};
