/*
 * Follows the gadget under the mouse and takes one reused window through waiting, shown and
 * hidden. Update drives it: a different gadget goes to Set_Gadget, which restarts the wait, and
 * once ShowTime is reached Show wraps the text, fills the window and places it. After a first
 * showing the window enters the scene on the next Update. CurrentGadget is a plain pointer, kept
 * valid by the gadget's destruction signal, which clears it.
 */
#include "app/Client/interface/tooltip.h"

#include <cstring>

#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/interface/split_string.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/input/input.h"
#include "app/kernel/options.h"

namespace {

uint32_t Now() { return Get_Program_Time_Ms(); }

// The signed difference survives a clock wrap: now = 5 and when = 0xFFFFFFFB differ by 10, so the
// time is reached. The two must lie less than 2^31 ms apart.
bool Reached(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

constexpr int VK_ALT = 18;

// Counts real newlines as well as a backslash followed by the letter n, which is stepped over as a
// pair.
int Count_Breaks(const char* text) {
  int breaks = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') ++breaks;
    else if (p[0] == '\\' && p[1] == 'n') {
      ++breaks;
      ++p;
    }
  }
  return breaks;
}

}  // namespace

// At 50 percent, a base of 1200 gives 600 ms and 2400 gives 1200 ms; the quick forms give 15 and
// 30 ms. A negative option counts as 0, because a negative float has no defined conversion to
// unsigned.
uint32_t ToolTipClass::Delay_Ms(float base, bool quick) {
  float percent = DEFAULT_DELAY_PERCENT;
  if (OptionsClass::Get_Instance() != nullptr) percent = OptionsClass::Get_Instance()->Get_Float("Interface_Tooltip_Delay");
  if (percent < 0.0f) percent = 0.0f;
  if (quick) base = base == 2400.0f ? 60.0f : 30.0f;
  return static_cast<uint32_t>(percent * base * 0.01f);
}

int ToolTipClass::Wrap(const char* text, Font32BitClass* font, float* width_out, std::vector<std::string>* lines) {
  if (text == nullptr) text = "";
  const int breaks = Count_Breaks(text);
  SplitStringClass split(font);
  split.Set_Escape(true);
  float width = 100.0f;
  int count = 0;
  for (int tries = 1; tries <= MAX_LINES; ++tries) {
    split.Split(text, width, -1);
    count = split.Get_Line_Count();
    // Each try allows one more line and 50 more width, which keeps the box in proportion. If width
    // 100 gives 5 lines, 150 gives 4 and 200 gives 3, the third try stops at 200. Lines forced by
    // breaks are accepted, since widening cannot remove them.
    if (count > tries && count > breaks + 1 && width < 600.0f) {
      width += 50.0f;
      continue;
    }
    break;
  }
  // The cap keeps Show's index inside the Lines array.
  if (REPORT_IF(count > MAX_LINES)) count = MAX_LINES;
  if (width_out != nullptr) *width_out = width;
  if (lines != nullptr) {
    lines->clear();
    for (int i = 0; i < count; ++i) lines->emplace_back(split.Get_Line(i));
  }
  return count;
}

ToolTipClass::ToolTipClass(UIViewClass* view) : View(view) {
  Window = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("TOOLTIPS"));
  Window->Set_Sort_Level(2);
  for (auto& line : Lines) line = Create_Text_Window("TOOLTIP_FONT", " ", DWF_EXPAND_X | DWF_EXPAND_Y);
}

ToolTipClass::~ToolTipClass() {
  // Must come first: it disconnects the destruction signal, which would otherwise still point at
  // this object.
  Set_Gadget(nullptr);
  if (Window) {
    Window->Remove_From_Scene();
    Window->Clear(true);
  }
  for (auto& line : Lines) line = nullptr;
  Window = nullptr;
}

FontSys* ToolTipClass::Peek_Line(int i) const {
  return i >= 0 && i < MAX_LINES && Lines[i] ? Lines[i]->Peek_Font() : nullptr;
}

const char* ToolTipClass::Text_Of(GadgetClass* gadget) const {
  if (gadget == nullptr) return nullptr;
  const char* text = NameDisplay ? gadget->Get_Name() : gadget->Get_Tool_Tip();
  return (text != nullptr && *text != '\0') ? text : nullptr;
}

void ToolTipClass::Update() {
  if (Disabled != 0 || View == nullptr || View->Get_Gadget_Manager() == nullptr) return;
  GadgetClass* candidate = View->Get_Gadget_Manager()->Find_Gadget_Under_Mouse(false, true);
  if (candidate != nullptr) {
    const char* text = NameDisplay && candidate == CurrentGadget ? candidate->Get_Name() : candidate->Get_Tool_Tip();
    if (text == nullptr || *text == '\0') candidate = nullptr;
  }
  if (candidate != CurrentGadget) {
    Set_Gadget(candidate);
    return;
  }
  if (CurrentGadget == nullptr) return;
  const uint32_t now = Now();
  // A captured button pushes ShowTime on at every Update, so the wait really starts when the
  // button is let go. Immediate exempts the tooltip from this.
  if (!Immediate && (GadgetClass::Left_Sticky() != nullptr || GadgetClass::Right_Sticky() != nullptr)) {
    if (Shown) Hide();
    ShowTime = now + Delay_Ms(2400.0f, (CurrentGadget->Get_State() & GADGET_STATE_QUICK_TOOLTIP) != 0);
  }
  if (Shown) {
    // The text is wrapped only in Show, so a changed text needs a hide and a new show. Hiding also
    // takes the window out of the scene, without which Place would do nothing.
    if ((CurrentGadget->Get_State() & GADGET_STATE_TOOLTIP_CHANGED) != 0) {
      Hide();
      Show();
    } else {
      Place();
    }
    SceneClass* scene = View->Get_Interface_Scene();
    if (Shown && scene != nullptr && Window->Peek_Scene() == nullptr) {
      LocalInterfaceSort sort(static_cast<ViewClass*>(View), true);
      Window->Add_To_Scene(scene);
    }
  } else if (Reached(now, ShowTime)) {
    Show();
  }
  // Cleared while still waiting too, since Show reads the current text anyway.
  if (CurrentGadget != nullptr) CurrentGadget->Set_State_Bits(GADGET_STATE_TOOLTIP_CHANGED, false);
}

void ToolTipClass::Set_Gadget(GadgetClass* gadget) {
  if (CurrentGadget != nullptr) {
    // Hide has to run before CurrentGadget changes, because it clears the shown bit on the old
    // gadget.
    if (Shown) Hide();
    Get_Signal_Map().Disconnect<GadgetClass>(CurrentGadget, this, &ToolTipClass::On_Gadget_Destroyed);
  }
  Immediate = false;
  NameDisplay = false;
  CurrentGadget = gadget;
  if (gadget == nullptr) {
    ShowTime = 0;
    return;
  }
  const uint32_t now = Now();
  ShowTime = now + Delay_Ms(1200.0f, (gadget->Get_State() & GADGET_STATE_QUICK_TOOLTIP) != 0);
  Get_Signal_Map().Connect<GadgetClass>(gadget, this, &ToolTipClass::On_Gadget_Destroyed);
  // With Alt held there is no wait, and the next Update shows the tooltip.
  if (Input_Is_Key_Down(VK_ALT)) {
    ShowTime = now;
    Immediate = true;
  }
}

// Shows nothing itself; it makes the wait end at the next Update.
void ToolTipClass::Show_Immediately() {
  if (CurrentGadget == nullptr) return;
  ShowTime = Now();
  Immediate = true;
}

void ToolTipClass::On_Gadget_Destroyed(GadgetClass** /*event*/, GadgetClass* gadget) {
  if (gadget == CurrentGadget) {
    Set_Gadget(nullptr);
    return;
  }
  FAIL_IF(CurrentGadget != gadget);
}

void ToolTipClass::Show() {
  if (Shown || CurrentGadget == nullptr || View == nullptr) return;
  const char* text = Text_Of(CurrentGadget);
  FontSys* sample = Lines[0] ? Lines[0]->Peek_Font() : nullptr;
  std::vector<std::string> lines;
  LineCount = Wrap(text, sample != nullptr ? sample->Peek_Font() : nullptr, nullptr, &lines);
  Window->Clear(false);
  const bool disabled = !CurrentGadget->Is_Enabled();
  for (int i = 0; i < LineCount; ++i) {
    if (!Lines[i]) continue;
    Lines[i]->Peek_Font()->Use_Alt_Font(disabled ? 1 : 0);
    Lines[i]->Set_Text(lines[static_cast<size_t>(i)].c_str());
    Window->Add_Element(Lines[i], i);
  }
  Window->Set_Sort_Level(2);
  Place();
  Shown = true;
  CurrentGadget->Set_State_Bits(GADGET_STATE_TOOLTIP_SHOWN, true);
}

// ShowTime is left as it was, so an Update that finds it already past shows the tooltip again. A
// caller wanting a new wait must set it, as Update does for a captured button.
void ToolTipClass::Hide() {
  if (Window) Window->Remove_From_Scene();
  if (CurrentGadget != nullptr) CurrentGadget->Set_State_Bits(GADGET_STATE_TOOLTIP_SHOWN, false);
  Shown = false;
  Immediate = false;
}

void ToolTipClass::Place() {
  if (CurrentGadget == nullptr || Window->Peek_Scene() != nullptr) return;
  // The size must be settled first, because the height decides the position below.
  if (Window->Is_Dirty()) Window->Resize(Window->Get_Min_Size());
  // The gadget's box in interface units (y up): a rectangle gadget's comes from screen fractions, a
  // gadget over a model's part has its part's box. The window hangs centred under the gadget.
  float centre[2] = {0, 0}, extent[2] = {0, 0};
  CurrentGadget->Get_View_Box(centre, extent);
  const float h = Window->Get_Size().y;
  // Puts the window's top edge on the gadget's bottom edge. With centre y 240, extent 10 and
  // height 30 the window's centre is 215 and its top 230.
  Window->Set_Center(Vector2(centre[0], centre[1] - extent[1] - h * 0.5f));
}
