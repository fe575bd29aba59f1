/*
 * Lets the user pick a number from 0 to a maximum with a bar beside the mouse or by typing digits.
 * Set_Enabled(true) lays everything out and resets the state; each event then goes through
 * Fire_Event, which lets Follow_Input update the value until a press locks it. The matching
 * release finishes the choice and takes the bar off the screen. Value and Done keep the result
 * until the next layout.
 */
#include "app/Client/hud/gd_selct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/rect3d.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/string_edit.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

namespace {

Rect3DClass* Make_Rect(float r, float g, float b, int level) {
  auto* rect = new Rect3DClass(Vector4(r, g, b, 1.0f), 0.0f, 0.0f, 0.0f, 0.0f);
  rect->Set_Sort_Level(level);
  return rect;
}

int Decimal_Digits(int value) {
  int digits = 0;
  // Widened before taking the absolute value, because the lowest int has no positive counterpart
  // in an int.
  for (long long v = std::llabs(static_cast<long long>(value)); v > 0; v /= 10) ++digits;
  return digits;
}

}  // namespace

SelectionGadgetClass::SelectionGadgetClass(UIViewClass* owner, int maximum)
    : GadgetClass(EVENT_MASK), Owner(owner), Maximum(maximum) {
  Set_Sort_Order(-1000);
  Typed = std::make_unique<StringEditClass>(TYPED_LENGTH, "", StringEditClass::FLAG_DIGITS, nullptr);
  NumberText = new FontSys("GD_SELECT_FONT", nullptr, "");
  NumberText->Set_Sort_Level(4);
  ValueBar = Make_Rect(0.0f, 0.8f, 0.3f, 4);
  Frame = Make_Rect(0.1f, 1.0f, 0.1f, 6);
  BarBackground = Make_Rect(0.1f, 0.1f, 0.1f, 5);
  NumberBackground = Make_Rect(0.1f, 0.1f, 0.1f, 5);
}

SelectionGadgetClass::~SelectionGadgetClass() {
  // Takes the objects out of the scene before their references are dropped.
  Set_Enabled(false);
  for (Rect3DClass* rect : {ValueBar, Frame, BarBackground, NumberBackground}) rect->Release_Ref();
  NumberText->Remove();
  NumberText->Release_Ref();
}

const char* SelectionGadgetClass::Get_Typed_Text() const { return Typed->Peek_Text(); }

void SelectionGadgetClass::Set_Enabled(bool enable) {
  if (enable) {
    Layout();
  } else {
    NumberText->Remove();
    for (Rect3DClass* rect : {ValueBar, Frame, BarBackground, NumberBackground}) rect->Remove();
  }
  GadgetClass::Set_Enabled(enable);
}

void SelectionGadgetClass::Layout() {
  Done = false;
  Locked = false;
  Typed->Clear();
  float mx = 0.0f, my = 0.0f;
  if (Mouse != nullptr) {
    mx = Mouse->Get_X() + Mouse->Get_Hot_X_Offset();
    my = Mouse->Get_Y() + Mouse->Get_Hot_Y_Offset();
  } else {
    mx = Input_Get_Mouse_X();
    my = Input_Get_Mouse_Y();
  }
  float x = mx * 640.0f - 320.0f;
  float y = 240.0f - my * 480.0f;
  Font32BitClass* font = NumberText->Peek_Font();
  float w = 8.0f;
  float h = 1.0f;
  if (font == nullptr) {
    G_Assert_Failed("font", TESS_SOURCE_NAME, __LINE__);
  } else {
    // Room for as many digits as the maximum has, each as wide as a '5' plus 2 units, so a maximum
    // of 250 reserves three.
    w = (font->Get_Char_Width_Scaled('5', 640.0f) + 2.0f) * float(Decimal_Digits(Maximum));
    h = font->Get_Char_Height_Scaled(480.0f) + 1.0f;
  }
  NumberWidth = w;
  // One unit per item, but at least three number widths: a maximum of 50 with w at 20 gives a bar
  // of 60, unless MAX_BAR_WIDTH is lower.
  BarWidth = std::min(std::max(float(Maximum), 3.0f * w), MAX_BAR_WIDTH);
  BarHeight = h;
  // Puts the right end of the bar at the mouse, so that the bar starts out full, and keeps it
  // within the side margins. With w at 20 and a bar of 60, a mouse at 0 gives -60, one at 310
  // gives 240, and one at -310 gives -300.
  x = std::max(std::min(x, 320.0f - w) - BarWidth, -(320.0f - w));
  if (y > BarHeight) y -= BarHeight;
  BarX = std::floor(x);
  BarY = std::floor(y);
  ValueBar->Set_Rect(BarX, BarY, BarWidth, BarHeight);
  // The extra 3 units are the border on the left, the gap between bar and number, and the border
  // on the right.
  Frame->Set_Rect(BarX - 1.0f, BarY + 1.0f, w + BarWidth + 3.0f, BarHeight + 2.0f);
  BarBackground->Set_Rect(BarX, BarY, BarWidth, BarHeight);
  NumberBackground->Set_Rect(BarX + BarWidth + 1.0f, BarY, w, BarHeight);
  NumberX = BarX + BarWidth + 2.0f;
  Value = Maximum;
  Show_Number(Maximum);
  SceneClass* scene = Owner != nullptr ? Owner->Get_Interface_Scene() : nullptr;
  if (scene == nullptr) return;
  // The scene check keeps a second Set_Enabled(true) from adding the objects twice.
  if (NumberText->Peek_Scene() == nullptr) scene->Add_Render_Object(NumberText);
  for (Rect3DClass* rect : {ValueBar, Frame, BarBackground, NumberBackground})
    if (rect->Peek_Scene() == nullptr) scene->Add_Render_Object(rect);
}

void SelectionGadgetClass::Show_Number(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  NumberText->Change_Text(text, 0);
  NumberText->Set_Position(Vector3(NumberX, BarY, 0.0f));
}

bool SelectionGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled() || Done) return false;
  // A release counts only after a press seen by this selection, so letting go of a button that was
  // already down when it opened does not finish it.
  if (flags & GADGET_LEFT_PRESS) Locked = true;
  if (flags & GADGET_RIGHT_PRESS) Locked = true;
  if ((flags & GADGET_RIGHT_RELEASE) && Locked) {
    Value = 0;
    Done = true;
  }
  if (flags & GADGET_KEY) {
    const bool release = (event.Flags & INPUT_FLAG_RELEASE) != 0;
    // Code 13 accepts the value shown and code 27 sets it to 0; both lock on the press and finish
    // on the release, like the mouse buttons.
    if (event.Code == 13) {
      if (!release) Locked = true;
      else if (Locked) Done = true;
    } else if (event.Code == 27) {
      if (!release) Locked = true;
      else if (Locked) {
        Value = 0;
        Done = true;
      }
    } else if (!release && Typed->Process_Key(event)) {
      // A number above the maximum loses its last digits until it fits.
      std::string digits = Typed->Peek_Text();
      while (!digits.empty() && std::atoll(digits.c_str()) > Maximum) digits.pop_back();
      if (digits != Typed->Peek_Text()) {
        Typed->Clear();
        if (!digits.empty()) Typed->Insert_Text(digits.c_str());
      }
    }
  }
  if ((flags & GADGET_LEFT_RELEASE) && Locked) Done = true;
  GadgetClass::Fire_Event(event, x, y, flags);
  // After the lock the value no longer follows the mouse, so movement between press and release
  // cannot change the choice.
  if (!Locked) Follow_Input(x);
  if (Locked && Done) Set_Enabled(false);
  return true;
}

void SelectionGadgetClass::Follow_Input(float x) {
  float filled = 0.0f;
  // Typed digits take precedence over the mouse; once they are all deleted, the mouse sets the
  // value again.
  if (Typed->Get_Length() > 0) {
    Value = int(std::atoll(Typed->Peek_Text()));
    filled = Maximum > 0 ? float(Value) / float(Maximum) * BarWidth : 0.0f;
  } else {
    filled = std::clamp(x * 640.0f - 320.0f - BarX, 0.0f, BarWidth);
    // The fraction is cut off, so the maximum needs a full bar: 28 units of a 60-unit bar with a
    // maximum of 50 give 23.
    Value = BarWidth > 0.0f ? int(filled / BarWidth * float(Maximum)) : 0;
  }
  ValueBar->Set_Rect(BarX, BarY, filled, BarHeight);
  Show_Number(Value);
}
