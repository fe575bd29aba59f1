#pragma once
// The gadgets that page and stand in for slot windows.
//
// GadgetInvSlider: the slider that pages a slot window a notch at a time. Its range is the number of
// notches the slots fill (slots per notch rounded up), the visible part the notches shown at once; it is
// brought up to date whenever the slot count changed (checked at every hit test) and goes back to the
// top, with its window, when the slot list is rebuilt. Moving it pages the window to the nearest notch.
//
// ProxyGadgetClass: a button that stands in for another gadget: hits and events go to the target (the
// target also learns whether the pointer is over it), and its render object is the target's. Without a
// target it is a plain button. ProxyModelGadgetClass also shows the target's outermost model at its own
// place and takes over the target's accepted events. ShortcutBarProxyGadget is a button of a shortcut bar:
// it stands in for the shortcut gadget put on it and tells its bar which shortcut is being pressed.
//
// Main thread only.

#include <cstdint>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"

class SlotDataClass;
class SlotDataInterface;
struct SlotDataEventDataChange;

class GadgetInvSlider : public GadgetSlider {
 public:
  // The slider over the model's parts "slider_NN_..." (NN the slider number) of that orientation.
  GadgetInvSlider(SlotDataInterface* window, RenderObjClass* model, bool horizontal, int slider_number);
  ~GadgetInvSlider() override;

  // rows and columns of the window's buttons: a horizontal slider moves a column (rows slots) a notch.
  void Set_Range(int rows, int columns);
  bool Hit_Test(float x, float y) override;
  void Set_Value(float value, bool force) override;
  void On_Slot_Data_Change(SlotDataEventDataChange* event, SlotDataClass* slot_data);

  int Get_Slots_Per_Notch() const { return SlotsPerNotch; }
  int Get_Visible_Notches() const { return VisibleNotches; }

 private:
  void Update_Range(bool force);

  SlotDataInterface* Inventory;
  SlotDataClass* SlotData = nullptr;
  int SlotsPerNotch = 0;
  int VisibleNotches = 0;
  int LastCount = 0;
};

class ProxyGadgetClass : public SubObjectButtonClass {
 public:
  ProxyGadgetClass(RenderObjClass* object, const Matrix3x4& transform, uint32_t event_mask);

  virtual void Set_Target(GadgetClass* target) { Target = target; }
  GadgetClass* Peek_Target() const { return Target; }
  bool Hit_Test(float x, float y) override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  RenderObjClass* Get_Render_Object() override;
  // Makes the target (or this gadget) the sticky gadget, or clears it; the previous one is kept for
  // Restore_Sticky. The new sticky gadget.
  GadgetClass* Save_Sticky(bool on);
  void Restore_Sticky();

 protected:
  GadgetClass* Target = nullptr;
  uint32_t Own_Event_Mask;
  GadgetClass* StickySave = nullptr;
  bool StickySaved = false;
};

class ProxyModelGadgetClass : public ProxyGadgetClass {
 public:
  using ProxyGadgetClass::ProxyGadgetClass;
  ~ProxyModelGadgetClass() override;

  void Set_Target(GadgetClass* target) override;
  RenderObjClass* Peek_Target_Model() const { return Target_Model; }

 private:
  void Drop_Model();

  RenderObjClass* Target_Model = nullptr;
};

// The bar of a ShortcutBarProxyGadget.
class ShortcutBarProxyOwner {
 public:
  virtual void Set_Active_Shortcut(GadgetClass* button) = 0;
  virtual void Clear_Active_Shortcut() = 0;
  virtual bool Place_Shortcut(GadgetClass* gadget, int button_index) = 0;

 protected:
  ~ShortcutBarProxyOwner() = default;
};

class ShortcutBarProxyGadget : public ProxyGadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 85;

  ShortcutBarProxyGadget(RenderObjClass* object, const Matrix3x4& transform, ShortcutBarProxyOwner* bar, int button_index);

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Place_Shortcut(GadgetClass* gadget);
  // The shortcut shown here is told of this button: it refreshes its picture and, while this button's
  // tooltip is on screen, gives it its own tooltip. Nothing without a shortcut.
  void Notify_Target();
  int Get_Button_Index() const { return Button_Index; }

 private:
  ShortcutBarProxyOwner* Bar;
  int Button_Index;
};
