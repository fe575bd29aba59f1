/*
 * Keeps a gadget's render object, its overlay and a small set of state bits in step, and builds
 * push buttons and sub-object buttons on that base. ObjectState remembers highlight, scene
 * membership and hiding, so that a change can be undone on an old object and applied to its
 * replacement. Joining a gadget manager goes through Add_To_Scene and leaving it through
 * Remove_From_Scene; both are virtual, which lets sub-object gadgets leave their model's scene
 * alone. Button input arrives in Fire_Event, which pairs a press with its later release through
 * the sticky gadget of each mouse button. The gadget holds its own reference on the object and on
 * the overlay.
 */
#include "app/Client/interface/render_obj_gadget.h"

#include "app/Client/interface/font_sys.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/frame_motion.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

namespace {

// Switches a text overlay to its alternate colour and back; other overlays stay as they are.
void Use_Overlay_Alt_Color(RenderObjClass* overlay, bool on) {
  if (auto* text = dynamic_cast<FontSys*>(overlay)) text->Use_Alt_Color(on ? 1 : 0);
}

}  // namespace

RenderObjGadgetClass::RenderObjGadgetClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask)
    : GadgetClass(event_mask), Layer(layer) {
  Set_Render_Object(object);
}

RenderObjGadgetClass::RenderObjGadgetClass(RenderObjClass* object, uint32_t event_mask) : GadgetClass(event_mask) {
  Set_Render_Object(object);
}

// Setting both to null gives back the gadget's references. Calls made here reach this class's
// Remove_From_Scene even for a sub-object gadget, but those never set IN_SCENE, so their part is
// not taken out of its scene.
RenderObjGadgetClass::~RenderObjGadgetClass() {
  Set_Render_Object(nullptr);
  Set_Overlay(nullptr);
}

// Null while REPORTS_POSITION is off, even though an object is held; Peek_Render_Object returns it
// regardless.
RenderObjClass* RenderObjGadgetClass::Get_Render_Object() {
  return (ObjectState & REPORTS_POSITION) ? Object : nullptr;
}

// With REPORTS_POSITION off, the caller's position is left unwritten; with it on but no object
// held, the position becomes (0, 0, 0).
RenderObjClass* RenderObjGadgetClass::Get_Render_Object(Vector3* position) {
  if (!(ObjectState & REPORTS_POSITION)) return nullptr;
  if (position != nullptr) *position = Object != nullptr ? Object->Get_Position() : Vector3(0, 0, 0);
  return Object;
}

// Moves the object directly instead of through Remove_From_Scene, so IN_SCENE stays set and
// flashing is not stopped. If the new layer has no scene, the object waits outside any scene until
// a later layer brings one.
void RenderObjGadgetClass::Set_Layer(const LayerClass& layer) {
  const bool in_scene = (ObjectState & IN_SCENE) != 0;
  if (in_scene && Object != nullptr) Object->Remove();
  Layer = layer;
  if (in_scene && Object != nullptr && Layer.Peek_Scene() != nullptr) Layer.Peek_Scene()->Add_Render_Object(Object);
}

bool RenderObjGadgetClass::Hit_Test(float x, float y) {
  if (Object == nullptr || (ObjectState & HIDDEN) || Object->Peek_Scene() == nullptr) return false;
  if (Layer.Peek_Scene() == nullptr || Layer.Peek_Camera() == nullptr) return false;
  return Pick_Render_Obj(Object, x, y, Layer.Peek_Scene(), Layer.Peek_Camera());
}

void RenderObjGadgetClass::Add_To_Manager(GadgetListManager* manager, GadgetGroup group) {
  Add_To_Scene();
  GadgetClass::Add_To_Manager(manager, group);
}

void RenderObjGadgetClass::Remove_From_Manager(GadgetListManager* manager) {
  Remove_From_Scene();
  GadgetClass::Remove_From_Manager(manager);
}

// The base class's box stands in when there is no object and the assertion does not stop the
// program.
void RenderObjGadgetClass::Get_Bounding_Box(float centre[3], float extent[3]) const {
  G_ASSERT(Object != nullptr && "RObj");
  if (Object == nullptr) {
    GadgetClass::Get_Bounding_Box(centre, extent);
    return;
  }
  const AlignedBoxClass& box = Object->Get_Bounding_Box();
  centre[0] = box.Center.x, centre[1] = box.Center.y, centre[2] = box.Center.z;
  extent[0] = box.Extent.x, extent[1] = box.Extent.y, extent[2] = box.Extent.z;
}

void RenderObjGadgetClass::Get_View_Box(float centre[2], float extent[2]) const {
  float c[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  Get_Bounding_Box(c, e);
  centre[0] = c[0], centre[1] = c[1];
  extent[0] = e[0], extent[1] = e[1];
}

void RenderObjGadgetClass::Add_To_Scene() {
  if (Object == nullptr) return;
  // Set even when the layer has no scene yet, so that a later Set_Layer knows to put the object
  // into the new one.
  ObjectState |= IN_SCENE;
  if (Layer.Peek_Scene() != nullptr && Object->Peek_Scene() != Layer.Peek_Scene()) {
    // The object leaves whatever scene it was in before joining this one; an object already in the
    // layer's scene is not touched.
    Object->Remove();
    Layer.Peek_Scene()->Add_Render_Object(Object);
  }
}

void RenderObjGadgetClass::Remove_From_Scene() {
  Stop_Flashing();
  if (Object == nullptr) return;
  ObjectState &= ~IN_SCENE;
  Object->Remove();
}

void RenderObjGadgetClass::Set_Hidden(bool hidden) {
  // Unchanged visibility ends here, so repeated calls do not report motion. Set_Render_Object has
  // to clear HIDDEN on the old object first, or hiding the new one would stop at this test.
  if (((ObjectState & HIDDEN) != 0) == hidden) return;
  FrameMotionClass::Note();  // the gadget shows or hides
  if (Object != nullptr) Object->Set_Hidden(hidden);
  if (Overlay != nullptr) Overlay->Set_Hidden(hidden);
  ObjectState = hidden ? (ObjectState | HIDDEN) : (ObjectState & ~HIDDEN);
}

void RenderObjGadgetClass::Set_Texture(TextureClass* texture) {
  if (Object != nullptr) Set_Render_Obj_Texture(Object, texture, 0);
}

void RenderObjGadgetClass::Set_Render_Object(RenderObjClass* object) {
  if (object == Object) return;
  // The steps below clear bits in ObjectState while they restore the old object; this copy still
  // tells which of them to apply to the new one. For example, a state of 0x0E (in scene, hidden,
  // reports position) drops to 0x08 and returns to 0x0E once the new object is in.
  const uint8_t before = ObjectState;
  const bool highlighted = (before & HIGHLIGHTED) != 0;
  if (Object != nullptr) {
    if (highlighted && Colouring_Allowed()) {
      // The old object may be shared with other holders, so its normal colour, scene and
      // visibility are restored before the reference is given back.
      Set_Color_Vector(Get_Normal_Color());
      ObjectState &= ~HIGHLIGHTED;
    }
    if (ObjectState & IN_SCENE) Remove_From_Scene();
    if (ObjectState & HIDDEN) Set_Hidden(false);
    Object->Release_Ref();
  }
  Object = object;
  if (Object != nullptr) {
    Object->Add_Ref();
    if (highlighted && Colouring_Allowed() && !(ObjectState & HIGHLIGHTED)) {
      Set_Color_Vector(Get_Highlight_Color());
      ObjectState |= HIGHLIGHTED;
    }
    if (before & IN_SCENE) Add_To_Scene();
    if (before & HIDDEN) Set_Hidden(true);
  }
}

void RenderObjGadgetClass::Set_Overlay(RenderObjClass* overlay) {
  // The new reference is taken before the old one is released, so setting the same overlay again
  // goes from one reference to two and back to one, never through zero.
  if (overlay != nullptr) overlay->Add_Ref();
  if (Overlay != nullptr) Overlay->Release_Ref();
  Overlay = overlay;
}

// Highlighting darkens: 0.35 in each channel against 1.0 for the normal look.
Vector3 RenderObjGadgetClass::Get_Highlight_Color() const { return Vector3(0.35f, 0.35f, 0.35f); }
Vector3 RenderObjGadgetClass::Get_Normal_Color() const { return Vector3(1.0f, 1.0f, 1.0f); }

void RenderObjGadgetClass::Set_Color(float r, float g, float b) {
  if (!Colouring_Allowed() || Object == nullptr) return;
  Set_Render_Obj_Emissive(Object, r, g, b);
}

void RenderObjGadgetClass::Set_Color_Vector(const Vector3& rgb) { Set_Color(rgb.x, rgb.y, rgb.z); }

void RenderObjGadgetClass::Set_Opacity(float alpha) {
  if (Object != nullptr) Set_Render_Obj_Opacity(Object, alpha);
}

void RenderObjGadgetClass::Highlight() {
  // GADGET_STATE_NO_FLASH blocks highlighting altogether, overlay included, and a second call does
  // nothing.
  if (!Colouring_Allowed() || (ObjectState & HIGHLIGHTED)) return;
  Set_Color_Vector(Get_Highlight_Color());
  if (Overlay != nullptr) Use_Overlay_Alt_Color(Overlay, true);
  ObjectState |= HIGHLIGHTED;
}

void RenderObjGadgetClass::Unhighlight() {
  if (!(ObjectState & HIGHLIGHTED)) return;
  Set_Color_Vector(Get_Normal_Color());
  if (Overlay != nullptr) Use_Overlay_Alt_Color(Overlay, false);
  ObjectState &= ~HIGHLIGHTED;
}

TextureClass* RenderObjGadgetClass::Get_Texture() const {
  return Object != nullptr ? Get_Render_Obj_Texture(Object, 0) : nullptr;
}

const Matrix3x4& RenderObjGadgetClass::Get_Transform() const {
  if (Object == nullptr) return Matrix3x4::Identity;
  return Object->Get_Transform();
}

// ---- buttons ----

MeshButtonGadgetClass::MeshButtonGadgetClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask,
                                             uint32_t button_flags)
    : RenderObjGadgetClass(object, layer, event_mask), ButtonFlags(button_flags) {}

MeshButtonGadgetClass::MeshButtonGadgetClass(RenderObjClass* object, uint32_t event_mask, uint32_t button_flags)
    : RenderObjGadgetClass(object, event_mask), ButtonFlags(button_flags) {}

// Returns true when the button takes the event. A disabled button takes none, not even the release
// of a press it already holds.
bool MeshButtonGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled()) return false;
  if (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    const uint32_t release = (flags & GADGET_LEFT_PRESS) ? GADGET_LEFT_RELEASE : GADGET_RIGHT_RELEASE;
    // The button captures the mouse button only if its mask asks for the matching release;
    // otherwise the press is complete and no pressed look is shown, since no release would end it.
    if (Get_Event_Mask() & release) {
      Set_Sticky();
      if (ButtonFlags & PRESSED_LOOK) Highlight();
    }
    return true;
  }
  const bool left_held = Left_Sticky() == this;
  const bool right_held = Right_Sticky() == this;
  // A release counts only if the press began on this button; one that began elsewhere falls
  // through and is refused.
  if (((flags & GADGET_LEFT_RELEASE) && left_held) || ((flags & GADGET_RIGHT_RELEASE) && right_held)) {
    if (ButtonFlags & PRESSED_LOOK) Unhighlight();
    GadgetClass::Fire_Event(event, x, y, flags);
    Release_Sticky();
    return true;
  }
  // Held-button events pass only while this button is sticky, but wheel events need no earlier
  // press.
  if (((flags & GADGET_LEFT_DOWN) && left_held) || ((flags & GADGET_RIGHT_DOWN) && right_held) ||
      (flags & GADGET_WHEEL)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  return false;
}

void MeshButtonGadgetClass::Set_Enabled(bool enable) {
  if (enable) {
    if (ButtonFlags & HIDE_WHEN_DISABLED) Set_Hidden(false);
    if (ButtonFlags & DISABLED_LOOK) Unhighlight();
  } else {
    // The disabled look takes precedence over the pressed one, as both use the same highlight.
    // Without it, a button disabled while held is restored here, because Fire_Event will no longer
    // handle its release.
    if (ButtonFlags & DISABLED_LOOK) {
      Highlight();
    } else if ((ButtonFlags & PRESSED_LOOK) && (Left_Sticky() == this || Right_Sticky() == this)) {
      Unhighlight();
    }
    if (ButtonFlags & HIDE_WHEN_DISABLED) Set_Hidden(true);
  }
  RenderObjGadgetClass::Set_Enabled(enable);
}

// ---- a row of buttons ----

void ButtonRow::Destroy() {
  for (int i = 0; i < 5; ++i) {
    if (Gadgets[i] != nullptr) Destroy_Gadget(Gadgets[i]);
    if (Models[i] != nullptr) Models[i]->Release_Ref();
    Gadgets[i] = nullptr;
    Models[i] = nullptr;
  }
}

void ButtonRow::Hide(bool hide) {
  // Passing false shows and enables nothing; it only resets Current to -1 and Shown to 0.
  if (!hide) {
    Current = -1;
    Shown = 0;
    return;
  }
  for (int i = 0; i < 5; ++i) {
    if (Gadgets[i] != nullptr) {
      Gadgets[i]->Set_Enabled(false);
      if (RenderObjGadgetClass* g = Gadgets[i]->As_Render_Obj_Gadget()) g->Set_Hidden(true);
    }
    // Models are hidden directly as well, which covers slots with no gadget or with one that is
    // not a render object gadget.
    if (Models[i] != nullptr) Models[i]->Set_Hidden(true);
  }
}

// ---- sub-object buttons ----

namespace {

// The named part of the model, with the reference the lookup added given back once the gadget holds it.
class SubObjectRef {
 public:
  // A null model or name skips the lookup and leaves Object null, with the same warning as a
  // missing part.
  SubObjectRef(RenderObjClass* model, const char* name)
      : Object(model != nullptr && name != nullptr ? model->Get_Sub_Object_By_Name(name) : nullptr) {
    if (Object == nullptr) DEBUG_WARN("interface", "the model has no part named %s", name != nullptr ? name : "(null)");
  }
  ~SubObjectRef() {
    if (Object != nullptr) Object->Release_Ref();
  }
  RenderObjClass* Object;
};

}  // namespace

// The base starts with no object because the part must be looked up first. The lookup adds one
// reference, Set_Render_Object adds the gadget's own, and part gives the first back at the closing
// brace. With no such part the gadget stays without an object, and Hit_Test answers false.
SubObjectButtonClass::SubObjectButtonClass(RenderObjClass* model, const char* name, const LayerClass& layer,
                                           uint32_t event_mask, uint32_t button_flags)
    : MeshButtonGadgetClass(nullptr, layer, event_mask, button_flags) {
  SubObjectRef part(model, name);
  Set_Render_Object(part.Object);
}

SubObjectButtonClass::SubObjectButtonClass(RenderObjClass* model, const char* name, uint32_t event_mask,
                                           uint32_t button_flags)
    : MeshButtonGadgetClass(nullptr, event_mask, button_flags) {
  SubObjectRef part(model, name);
  Set_Render_Object(part.Object);
}
