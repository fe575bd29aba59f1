#pragma once
// The mouse side of the slot windows.
//
// SlotDataGadget: the gadget of one slot button, drawn by a slot renderer. It shows the slot's tooltip
// ("GD_SLOT_DATA", the renderer's key, its text as the argument; the short tooltip delay), dims while
// pressed or disabled (0.35 of the renderer's colour, grey 0.35 without one), takes the mouse while a
// button is held and hands every event it uses to its slot window while Notify_Owner is on.
// SlotDataShortcutGadget: the same gadget on a shortcut bar; destroyed while a bar holds it, it leaves
// the bar first.
// DragSlotData: the drag of one slot. A press begins it; a move past 0.03 of the screen turns it into a
// drag ("SR_ziprollover02.wav" once, the drag picture shown in the current view's interface scene and
// moved with the mouse); the release tells a drop ("TextClick02.wav") from a click.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/hud/ui_scut.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/software_mouse.h"

class SceneClass;
class SlotDataClass;
class SlotDataInterface;
class SlotDataRender;
class SlotDataShortcutGadget;
class SpaceClientClass;

// The bar that holds a shortcut gadget: it takes the gadget out when the gadget goes.
class ShortcutOwnerInterface {
 public:
  virtual void Remove_Gadget(SlotDataShortcutGadget* gadget) = 0;

 protected:
  ~ShortcutOwnerInterface() = default;
};

// A slot gadget is also a shortcut of the HUD's bars: it knows the bar and button that hold it, gives the
// centre of its render object for the bars' synthetic events and its event mask as their flag word
// (bit 1 press, bit 4 release), and leaves its bar when it goes.
class SlotDataGadget : public SubObjectGadgetClass, public ShortcutBarGadget {
 public:
  static constexpr uint32_t EVENT_MASK = 0xE55;
  static constexpr float DIM = 0.35f;

  // The gadget over the renderer's mesh (the renderer gets a reference).
  SlotDataGadget(SlotDataInterface* window, SlotDataRender* render);
  ~SlotDataGadget() override;

  RenderObjClass* Get_Render_Object() override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Set_Enabled(bool enable) override;
  // The base texture setter is refused: the renderer chooses the texture.
  void Set_Texture(TextureClass* texture) override;
  Vector3 Get_Highlight_Color() const override;
  Vector3 Get_Normal_Color() const override;

  virtual void Set_Shortcut_Owner(ShortcutOwnerInterface* /*owner*/) {}
  virtual void Clear_Shortcut_Owner() {}
  virtual void Copy_Tool_Tip_To(GadgetClass* /*gadget*/) {}
  virtual bool Has_Shortcut_Owner() const { return false; }
  virtual SlotDataShortcutGadget* As_SlotDataShortcutGadget() { return nullptr; }
  virtual void Refresh(bool force);
  virtual void Set_Slot(int32_t slot);

  int32_t Get_Slot() const;
  SlotDataClass* Get_Slot_Data() const;
  SlotDataRender* Peek_Slot_Render() const { return SlotRender; }
  SlotDataInterface* Peek_Window() const { return SlotIFace; }
  void Set_Notify_Owner(bool on) { Notify_Owner = on; }
  bool Get_Notify_Owner() const { return Notify_Owner; }
  // Sets the tooltip from the renderer's key and text (nothing when it gives no key).
  void Update_Tool_Tip(GadgetClass* target);

  // ---- on the HUD's shortcut bars ----
  GadgetClass* As_Gadget() override { return this; }
  void Joined_Bar(ShortcutBarClass* bar, int button) override;
  void Left_Bar(ShortcutBarClass* bar) override;
  void Get_Event_Position(float& x, float& y) override;
  uint32_t Get_Flag_Word() override { return Get_Event_Mask(); }
  ShortcutBarClass* Peek_Bar() const { return HudBar; }
  int Get_Bar_Button() const { return HudButton; }

 private:
  ShortcutBarClass* HudBar = nullptr;
  int HudButton = -1;
  SlotDataInterface* SlotIFace;
  SlotDataRender* SlotRender;
  bool Notify_Owner = true;
};

class SlotDataShortcutGadget : public SlotDataGadget {
 public:
  SlotDataShortcutGadget(SlotDataInterface* window, SlotDataRender* render, const LayerClass& layer);
  ~SlotDataShortcutGadget() override;

  void On_Destroy() override;
  void Set_Shortcut_Owner(ShortcutOwnerInterface* owner) override;
  void Clear_Shortcut_Owner() override;
  void Copy_Tool_Tip_To(GadgetClass* gadget) override;
  bool Has_Shortcut_Owner() const override { return ShortcutOwner != nullptr; }
  SlotDataShortcutGadget* As_SlotDataShortcutGadget() override { return this; }
  ShortcutOwnerInterface* Peek_Shortcut_Owner() const { return ShortcutOwner; }

 private:
  ShortcutOwnerInterface* ShortcutOwner = nullptr;
};

class DragSlotData : public DragMouseClass {
 public:
  enum : int { DRAG_ONE = 1, DRAG_ASK = 2, DRAG_ALL = 3 };
  static constexpr int DRAG_SORT_LEVEL = 6;

  // The drag picture (one reference taken) follows the client's software mouse.
  DragSlotData(SpaceClientClass* client, SlotDataRender* render);
  ~DragSlotData() override;

  // The plain Begin is refused: a drag always carries a slot.
  void Begin() override;
  void Begin(int32_t slot, int mode);
  bool Release() override;
  bool End() override;
  bool Mouse_Moved(float x, float y) override { return Move(x, y); }
  // The mouse moved: the drag starts past the threshold, and the picture follows.
  bool Move(float x, float y);

  int32_t Get_Slot() const;
  int Get_Mode() const { return Mode; }
  SlotDataRender* Peek_Slot_Render() const { return SlotRender; }
  // The scene the picture shows in once dragging (the current view's interface scene); null reports.
  void Set_Scene(SceneClass* scene) { Scene = scene; }

 private:
  SpaceClientClass* Client;
  SlotDataRender* SlotRender;
  SceneClass* Scene = nullptr;
  int Mode = 0;
};
