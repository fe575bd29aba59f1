/*
 * Joins a slot's renderer to the mouse, the tooltips and the shortcut bars. A gadget passes slot,
 * colour and refresh requests to its renderer and, once Fire_Event has used a mouse event, hands
 * that event to its window. A drag carries a renderer too: Begin gives it a slot, Move puts it in
 * a scene when the drag starts, and End takes it out and empties it. Gadget and drag each hold one
 * reference to their renderer.
 */
#include "app/Client/inventory/slot_gadget.h"

#include "app/Client/figures/charview.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/session/sclient.h"
#include "app/input/input_event.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* TOOLTIP_SECTION = "GD_SLOT_DATA";

// Runs in the base initializer, before the constructor body tests the renderer, so it has to
// accept null.
RenderObjClass* Mesh_Of(SlotDataRender* render) { return render != nullptr ? render->Peek_Mesh() : nullptr; }

}  // namespace

// ---- the slot button ----

SlotDataGadget::SlotDataGadget(SlotDataInterface* window, SlotDataRender* render)
    : SubObjectGadgetClass(Mesh_Of(render), EVENT_MASK), SlotIFace(window), SlotRender(render) {
  G_ASSERT(SlotIFace);
  Set_State_Bits(GADGET_STATE_QUICK_TOOLTIP, true);
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotRender->Add_Ref();
  Set_Tool_Tip(TOOLTIP_SECTION, "NORMAL_SLOT", {"Empty Slot"});
}

SlotDataGadget::~SlotDataGadget() {
  // A bar must not keep a gadget that is gone.
  if (HudBar != nullptr) HudBar->Remove_Shortcut(this);
  if (SlotRender == nullptr) return;
  // Others may still hold the renderer, so its slot is emptied before this gadget's reference
  // goes.
  SlotRender->Set_Slot(-1);
  SlotRender->Release_Ref();
}

void SlotDataGadget::Joined_Bar(ShortcutBarClass* bar, int button) {
  HudBar = bar;
  HudButton = button;
}

void SlotDataGadget::Left_Bar(ShortcutBarClass* bar) {
  // A notice from a bar other than the current one is ignored, so a gadget that has already joined
  // a new bar keeps it.
  if (bar != HudBar) return;
  HudBar = nullptr;
  HudButton = -1;
}

void SlotDataGadget::Get_Event_Position(float& x, float& y) {
  // The centre of the render object in interface units, as screen fractions from the top left.
  float centre[3] = {}, extent[3] = {};
  if (Peek_Render_Object() != nullptr) Get_Bounding_Box(centre, extent);
  // The centre (0, 0) gives 0.5 and 0.5, and (-320, 240) gives the top left corner, 0 and 0.
  // Without a render object the centre stays zero, so the position is the middle of the screen.
  x = (centre[0] + 320.0f) / 640.0f;
  y = (240.0f - centre[1]) / 480.0f;
}

int32_t SlotDataGadget::Get_Slot() const {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return -1;
  }
  return SlotRender->Get_Slot();
}

SlotDataClass* SlotDataGadget::Get_Slot_Data() const {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return SlotRender->Peek_Slot_Data();
}

void SlotDataGadget::Set_Slot(int32_t slot) {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotRender->Set_Slot(slot);
}

void SlotDataGadget::Refresh(bool force) {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotRender->Refresh(force);
}

void SlotDataGadget::Set_Texture(TextureClass*) { G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__); }

Vector3 SlotDataGadget::Get_Highlight_Color() const {
  Vector3 colour(1, 1, 1);
  if (SlotRender != nullptr && SlotRender->Get_Colour(&colour)) return colour * DIM;
  return Vector3(DIM, DIM, DIM);
}

Vector3 SlotDataGadget::Get_Normal_Color() const {
  Vector3 colour(1, 1, 1);
  // The result is not needed: with no renderer the colour simply stays white.
  if (SlotRender != nullptr) SlotRender->Get_Colour(&colour);
  return colour;
}

// Highlighting means dimming here, so a disabled button shares the look of a pressed one.
void SlotDataGadget::Set_Enabled(bool enable) {
  if (enable) Unhighlight();
  else Highlight();
  SubObjectGadgetClass::Set_Enabled(enable);
}

void SlotDataGadget::Update_Tool_Tip(GadgetClass* target) {
  if (SlotRender == nullptr || target == nullptr) return;
  std::string text;
  const char* key = SlotRender->Get_Tool_Tip(&text);
  if (key != nullptr) target->Set_Tool_Tip(TOOLTIP_SECTION, key, {text.c_str()});
}

RenderObjClass* SlotDataGadget::Get_Render_Object() {
  // Done whenever the object is asked for while the tooltip shows, so that the text follows
  // changes of the slot.
  if ((Get_State() & GADGET_STATE_TOOLTIP_SHOWN) != 0) Update_Tool_Tip(this);
  return SubObjectGadgetClass::Get_Render_Object();
}

// Uses a press, and a release or held button only if this gadget is the sticky one for that
// button. A press made elsewhere and released over this gadget is therefore not used. The window
// is told last, after highlight and sticky state are settled, and a used event returns true even
// when Notify_Owner is off.
bool SlotDataGadget::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled()) return false;
  bool used = false;
  if ((flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) != 0) {
    Highlight();
    SubObjectGadgetClass::Fire_Event(event, x, y, flags);
    // The release and held branches below test for this sticky state; without it they would not
    // match.
    Set_Sticky();
    if (SlotRender != nullptr) SlotRender->On_Press();
    used = true;
  } else if (((flags & GADGET_LEFT_RELEASE) != 0 && Left_Sticky() == this) ||
             ((flags & GADGET_RIGHT_RELEASE) != 0 && Right_Sticky() == this)) {
    Unhighlight();
    SubObjectGadgetClass::Fire_Event(event, x, y, flags);
    Release_Sticky();
    used = true;
  } else if (((flags & GADGET_LEFT_DOWN) != 0 && Left_Sticky() == this) ||
             ((flags & GADGET_RIGHT_DOWN) != 0 && Right_Sticky() == this)) {
    SubObjectGadgetClass::Fire_Event(event, x, y, flags);
    used = true;
  }
  if (!used) return false;
  if (Notify_Owner) {
    if (SlotIFace != nullptr) SlotIFace->On_Slot_Gadget_Event(this, &event, flags);
    else Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
  }
  return true;
}

// ---- the shortcut gadget ----

SlotDataShortcutGadget::SlotDataShortcutGadget(SlotDataInterface* window, SlotDataRender* render, const LayerClass& layer)
    : SlotDataGadget(window, render) {
  Set_Layer(layer);
}

SlotDataShortcutGadget::~SlotDataShortcutGadget() {
  // Destroyed without the framework's release step: the bar must not keep a dangling gadget.
  if (ShortcutOwner != nullptr) On_Destroy();
}

void SlotDataShortcutGadget::On_Destroy() {
  if (ShortcutOwner == nullptr) return;
  // The owner is expected to call Clear_Shortcut_Owner during this call, which the next test
  // checks. If it did not, the pointer is dropped here, so a later On_Destroy, such as the
  // destructor's, returns at once.
  ShortcutOwner->Remove_Gadget(this);
  if (ShortcutOwner != nullptr) {
    G_Assert_Failed("!ShortcutOwner", TESS_SOURCE_NAME, __LINE__);
    ShortcutOwner = nullptr;
  }
}

void SlotDataShortcutGadget::Set_Shortcut_Owner(ShortcutOwnerInterface* owner) {
  // A gadget belongs to one bar at a time, so the former owner has to be cleared first. A leftover
  // one is reported and replaced.
  if (ShortcutOwner != nullptr) G_Assert_Failed("!ShortcutOwner", TESS_SOURCE_NAME, __LINE__);
  ShortcutOwner = owner;
  Refresh(true);
}

void SlotDataShortcutGadget::Clear_Shortcut_Owner() {
  if (ShortcutOwner == nullptr) G_Assert_Failed("ShortcutOwner", TESS_SOURCE_NAME, __LINE__);
  ShortcutOwner = nullptr;
}

void SlotDataShortcutGadget::Copy_Tool_Tip_To(GadgetClass* gadget) {
  if (gadget == nullptr) {
    Fail_If_Reported("!scut_gadg", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Peek_Slot_Render() == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Brings the renderer up to date before its text is read for the other gadget's tooltip.
  Peek_Slot_Render()->Refresh(false);
  if ((gadget->Get_State() & GADGET_STATE_TOOLTIP_SHOWN) != 0) Update_Tool_Tip(gadget);
}

// ---- the drag ----

DragSlotData::DragSlotData(SpaceClientClass* client, SlotDataRender* render)
    : DragMouseClass(client != nullptr ? client->Peek_Software_Mouse() : nullptr), Client(client), SlotRender(render) {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotRender->Add_Ref();
  SlotRender->Set_Sort_Level(DRAG_SORT_LEVEL);
}

DragSlotData::~DragSlotData() {
  // The drag ends while the reference is still held, because End takes the picture out of its
  // scene and empties its slot.
  End_If_Active();
  if (SlotRender != nullptr) SlotRender->Release_Ref();
}

void DragSlotData::Begin() { G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__); }

void DragSlotData::Begin(int32_t slot, int mode) {
  // Qualified, because the plain Begin of this class only reports. The picture is not in a scene
  // yet; Move adds it when the drag starts.
  DragMouseClass::Begin();
  Mode = mode;
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotRender->Set_Slot(slot);
}

int32_t DragSlotData::Get_Slot() const {
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return -1;
  }
  return SlotRender->Get_Slot();
}

bool DragSlotData::Release() {
  const bool dropped = DragMouseClass::Release();
  if (dropped) Play_Slot_Sound("TextClick02.wav");
  return dropped;
}

bool DragSlotData::End() {
  const bool was_active = DragMouseClass::End();
  // A second End finds the drag inactive and leaves the renderer alone. The slot is cleared here,
  // so whoever handles a drop has to read Get_Slot first.
  if (was_active) {
    if (SlotRender != nullptr) {
      SlotRender->Remove_From_Scene();
      SlotRender->Set_Slot(-1);
    } else {
      Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    }
  }
  return was_active;
}

// Update returns true on the call that turns the press into a drag, so sound and scene are handled
// once, while the position is set on each call during the drag. Screen fractions become interface
// units: x 0.75 and y 0.25 give 160 and 120.
bool DragSlotData::Move(float x, float y) {
  const bool started = Update(x, y);
  if (SlotRender == nullptr) {
    Fail_If_Reported("!SlotRender", TESS_SOURCE_NAME, __LINE__);
    return started;
  }
  if (Get_State() != STATE_DRAGGING) return started;
  if (started) {
    Play_Slot_Sound("SR_ziprollover02.wav");
    SceneClass* scene = Scene;
    // A scene given through Set_Scene comes before the current view's. With neither, the lack is
    // reported and the picture is moved without being shown.
    if (scene == nullptr && Client != nullptr && Client->Peek_Current_View() != nullptr)
      scene = Client->Peek_Current_View()->Get_Interface_Scene();
    if (scene == nullptr) {
      Fail_If_Reported("!scene", TESS_SOURCE_NAME, __LINE__);
    } else {
      LocalInterfaceSort guard(scene, true);
      SlotRender->Add_To_Scene(scene);
    }
  }
  // One unit towards the interface camera: in front of the windows' faces (all at depth 0), so that the
  // depth test never hides the picture behind the window it is dragged over.
  SlotRender->Set_Position(Vector3(x * 640.0f - 320.0f, 240.0f - y * 480.0f, 1.0f));
  return started;
}
