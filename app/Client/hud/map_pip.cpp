/*
 * Lays a picture-in-picture scene over a frame of a window's model and ties it to that window.
 * Attach makes the mouse gadget, places the picture and keeps a reference to the interface.
 * Activate then switches the picture, the scroll bars and the gadget together, and Detach hides
 * them before it lets the interface go. Attach has to come first, while the window is still
 * inactive.
 */
#include "app/Client/hud/map_pip.h"

#include "app/Client/hud/starmap_pip_support.h"
#include "app/Client/hud/radar_icon_data.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

MapPIPClass::MapPIPClass(HudClientInterface* client, bool scroll_bars) : PIPSceneClass(client) {
  if (Peek_Scene() != nullptr) Peek_Scene()->Set_Ambient_Light(Vector3(1.0f, 1.0f, 1.0f));
  if (scroll_bars) {
    HorizontalBar = new MapScrollBarClass();
    VerticalBar = new MapScrollBarClass();
  }
}

MapPIPClass::~MapPIPClass() {
  // Inside a destructor virtual calls stop at this class, so a derived map's overrides of Detach
  // or Activate do not run here.
  if (Interface != nullptr) Detach();
  for (MapScrollBarClass* bar : {HorizontalBar, VerticalBar}) {
    if (bar == nullptr) continue;
    bar->Remove();
    bar->Release_Ref();
  }
}

bool MapPIPClass::Attach(InterfaceClass* iface_ptr, RenderObjGadgetClass* vp, uint32_t gadget_id) {
  if (REPORT_IF(Interface)) return false;
  if (REPORT_IF(!iface_ptr)) return false;
  if (REPORT_IF(iface_ptr->Is_Active())) return false;
  if (REPORT_IF(!vp)) return false;
  UIViewClass* view = dynamic_cast<UIViewClass*>(iface_ptr->Get_View());
  if (REPORT_IF(!view)) return false;
  Reset();
  // Taken once per attach: a frame whose first level is 5 gives 4, and Activate uses that value
  // each time.
  SortLevel = Get_First_Sort_Level(vp->Peek_Render_Object()) - 1;
  ViewportGadget = Create_Viewport_Gadget();
  if (REPORT_IF(!ViewportGadget)) return false;
  if (!Place_Viewport(vp)) {
    Destroy_Gadget(ViewportGadget);
    ViewportGadget = nullptr;
    return false;
  }
  iface_ptr->Add_Gadget(ViewportGadget, gadget_id);
  // The gadget stays disabled until Activate, so a hidden picture takes no mouse.
  ViewportGadget->Set_Enabled(false);
  iface_ptr->Add_Ref();
  Interface = iface_ptr;
  if (HorizontalBar != nullptr) {
    Raise_Sort_Level(HorizontalBar, -1, vp->Peek_Render_Object());
    VerticalBar->Set_Sort_Level(HorizontalBar->Get_Sort_Level());
  }
  return true;
}

bool MapPIPClass::Detach() {
  if (Interface == nullptr) {
    if (REPORT_IF(ViewportGadget)) ViewportGadget = nullptr;
    return false;
  }
  // Must run while Interface is still set, since Activate refuses without it. On an inactive
  // picture it changes nothing.
  Activate(false);
  Interface->Remove_Gadget(ViewportGadget);
  ViewportGadget = nullptr;
  Interface->Release_Ref();
  Interface = nullptr;
  return true;
}

bool MapPIPClass::Activate(bool on) {
  if (REPORT_IF(!Interface)) return false;
  if (on == Active) return false;
  if (on) {
    UIViewClass* view = dynamic_cast<UIViewClass*>(Interface->Get_View());
    // The picture draws among its own window's objects.
    LocalInterfaceSort sort(Interface);
    // A failure leaves Active false, so a later call can try again.
    if (!Add_To_View(view, VIEW_BUDGET, SortLevel)) return false;
    if (HorizontalBar != nullptr && Interface->Get_Scene() != nullptr) {
      HorizontalBar->Add(Interface->Get_Scene());
      VerticalBar->Add(Interface->Get_Scene());
    }
  } else {
    if (HorizontalBar != nullptr) {
      HorizontalBar->Remove();
      VerticalBar->Remove();
    }
    Remove_From_View();
  }
  Active = on;
  if (ViewportGadget != nullptr) ViewportGadget->Set_Enabled(on);
  return true;
}

bool MapPIPClass::Place_Viewport(RenderObjGadgetClass* frame) {
  if (REPORT_IF(!frame)) return false;
  if (!Set_Viewport(frame->Peek_Render_Object(), true)) return false;
  // The constructor makes both bars or neither, so testing one is enough. Their edges come from
  // the rectangle that Set_Viewport has just set.
  if (HorizontalBar != nullptr) {
    HorizontalBar->Set_Edge(Get_Left(), Get_Bottom(), Get_Width());
    VerticalBar->Set_Edge(Get_Right(), Get_Top(), Get_Height());
  }
  return true;
}

bool MapPIPClass::Is_Mouse_Over() const { return ViewportGadget != nullptr && ViewportGadget->Is_Mouse_Inside(); }
