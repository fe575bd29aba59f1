#pragma once
// SelectionGadgetClass: a small modal popup for choosing a number between 0 and a maximum (how many items
// of a stack to move). It opens next to the mouse cursor as a bar with the number beside it; the number
// follows the mouse along the bar until a click or a key locks it; digits can be typed instead. Enter or a
// left click accepts, Escape or a right click cancels with 0. The owner polls Is_Done and Get_Value every
// frame and removes the gadget when it is done.

#include <memory>

#include "app/Client/interface/gadget.h"

class FontSys;
class Rect3DClass;
class SoftwareMouseClass;
class StringEditClass;
class UIViewClass;

class SelectionGadgetClass : public GadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 511;
  static constexpr float MAX_BAR_WIDTH = 192.0f;
  static constexpr int TYPED_LENGTH = 10;

  SelectionGadgetClass(UIViewClass* owner, int maximum);
  ~SelectionGadgetClass() override;

  // The mouse whose cursor picture anchors the popup; without one the input layer's mouse position does.
  void Set_Software_Mouse(SoftwareMouseClass* mouse) { Mouse = mouse; }
  void Set_Maximum(int maximum) { Maximum = maximum; }

  // Showing lays the popup out at the mouse and resets it; hiding takes every part out of its scene.
  void Set_Enabled(bool enable) override;
  // Modal: the whole screen while shown and not done.
  bool Hit_Test(float /*x*/, float /*y*/) override { return Is_Enabled() && !Done; }
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;

  bool Is_Done() const { return Done; }
  bool Is_Locked() const { return Locked; }
  int Get_Value() const { return Value; }
  int Get_Maximum() const { return Maximum; }
  const char* Get_Typed_Text() const;
  float Get_Bar_X() const { return BarX; }
  float Get_Bar_Y() const { return BarY; }
  float Get_Bar_Width() const { return BarWidth; }
  float Get_Bar_Height() const { return BarHeight; }
  float Get_Number_Width() const { return NumberWidth; }
  FontSys* Peek_Number_Text() const { return NumberText; }
  Rect3DClass* Peek_Value_Bar() const { return ValueBar; }
  Rect3DClass* Peek_Frame() const { return Frame; }

 private:
  void Layout();
  void Follow_Input(float x);
  void Show_Number(int value);

  UIViewClass* Owner;
  SoftwareMouseClass* Mouse = nullptr;
  bool Done = false;
  bool Locked = false;
  int Maximum;
  int Value = 0;
  std::unique_ptr<StringEditClass> Typed;
  FontSys* NumberText = nullptr;
  float BarX = 0.0f, BarY = 0.0f, BarWidth = 0.0f, BarHeight = 0.0f;
  float NumberX = 0.0f;
  float NumberWidth = 0.0f;
  Rect3DClass* ValueBar = nullptr;
  Rect3DClass* Frame = nullptr;
  Rect3DClass* BarBackground = nullptr;
  Rect3DClass* NumberBackground = nullptr;
};
