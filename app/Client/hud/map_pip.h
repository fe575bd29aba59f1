#pragma once
// MapPIPClass: the base of the maps' pictures inside a window (the star map's and the galaxy map's): a
// picture-in-picture scene placed on a frame of the window's model (its bones "tl" and "br"), with a
// gadget that the derived class makes to take the mouse over that rectangle. The picture is attached once
// the window has loaded its model, activated and deactivated with the window, and detached before it goes.
//
// A derived map fills the hooks: Create_Viewport_Gadget (the mouse gadget; the base makes none, so the
// base alone cannot attach), Reset (called as it attaches) and the three button commands of the map's
// window (coordinates, centre, labels), which do nothing here.
//
// Asked for at construction, two scroll bars run along the picture's bottom and right edges; they show
// while the picture does, one sort level below the frame's model. The derived map sets their ranges.

#include <cstdint>

#include "app/Client/hud/gd_pip_scene.h"

class InterfaceClass;
class MapScrollBarClass;
class RenderObjGadgetClass;

class MapPIPClass : public PIPSceneClass {
 public:
  // The first placement value the picture is registered with the view under.
  static constexpr int VIEW_BUDGET = 2041954940;

  explicit MapPIPClass(HudClientInterface* client, bool scroll_bars = false);
  ~MapPIPClass() override;

  // False (reported) when already attached, without interface, frame or view, while the interface is
  // active, or when no gadget is made; and when the viewport cannot be placed.
  virtual bool Attach(InterfaceClass* iface, RenderObjGadgetClass* frame, uint32_t gadget_id);
  // False when not attached.
  virtual bool Detach();
  // False without an interface or when the state does not change.
  virtual bool Activate(bool on);
  // The picture's rectangle from the frame's model; false when it has none.
  virtual bool Place_Viewport(RenderObjGadgetClass* frame);
  virtual void Reset() {}
  virtual PIPSceneGadgetClass* Create_Viewport_Gadget() { return nullptr; }
  virtual void Cycle_Show_Coords() {}
  virtual void Center_On_Player(bool /*modifier*/) {}
  virtual void Cycle_Label_Mode() {}

  bool Is_Mouse_Over() const;
  bool Is_Active() const { return Active; }
  bool Is_Attached() const { return Interface != nullptr; }
  int Get_Sort_Level() const { return SortLevel; }
  InterfaceClass* Peek_Interface() const { return Interface; }
  PIPSceneGadgetClass* Peek_Viewport_Gadget() const { return ViewportGadget; }
  // Null when the picture was made without scroll bars.
  MapScrollBarClass* Peek_Horizontal_Scroll_Bar() const { return HorizontalBar; }
  MapScrollBarClass* Peek_Vertical_Scroll_Bar() const { return VerticalBar; }

 private:
  PIPSceneGadgetClass* ViewportGadget = nullptr;
  InterfaceClass* Interface = nullptr;
  bool Active = false;
  int SortLevel = 0;
  MapScrollBarClass* HorizontalBar = nullptr;
  MapScrollBarClass* VerticalBar = nullptr;
};
