/*
 * Shows a window's single model in the scene of the window's layer, and supplies the background
 * gadgets that lie behind its other gadgets. Dragging is split in two: the handle turns mouse
 * movement into a limited layout position, and a move target applies it. The same drag code
 * therefore moves either a render object or a whole dynamic window.
 */
#include "app/Client/hud/mesh_interface.h"

#include <cmath>

#include "app/Client/interface/dynawin_interface.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/vector2.h"

// ---- the window ----

MeshInterfaceClass::MeshInterfaceClass(UIMeshClass* mesh, ViewClass* view, const LayerClass& layer)
    : InterfaceClass(view), Mesh(mesh), Layer(layer) {}

MeshInterfaceClass::MeshInterfaceClass(UIMeshClass* mesh, void* owner) : InterfaceClass(owner), Mesh(mesh) {}

MeshInterfaceClass::~MeshInterfaceClass() {
  // The model leaves its scene before it goes; the layer releases its scene and camera after it.
  if (Is_Active()) Deactivate();
  // Members are destroyed in reverse order of declaration, which would end Layer before Mesh; the
  // explicit reset turns that round.
  Mesh.reset();
}

void MeshInterfaceClass::Add_Gadget(GadgetClass* gadget) {
  if (REPORT_IF(!Mesh) || REPORT_IF(!gadget)) return;
  Mesh->Add_Gadget(gadget);
}

void MeshInterfaceClass::Activate() {
  LocalInterfaceSort sort(this);
  if (Mesh) Mesh->Add_To_Scene(Layer.Peek_Scene());
  InterfaceClass::Activate();
}

void MeshInterfaceClass::Deactivate() {
  LocalInterfaceSort sort(this);
  if (Mesh) Mesh->Remove_From_Scene();
  InterfaceClass::Deactivate();
}

void MeshInterfaceClass::Think() {
  if (Mesh) Mesh->Update();
}

void MeshInterfaceClass::Set_View(ViewClass* view, bool activate) {
  // The layer is switched before the base call, so an activation made from there already puts the
  // model into the new view's scene. A null view clears both scene and camera.
  Layer.Set_Scene(view != nullptr ? view->Get_Interface_Scene() : nullptr);
  Layer.Set_Camera(view != nullptr ? view->Get_Interface_Camera() : nullptr);
  InterfaceClass::Set_View(view, activate);
}

// ---- backgrounds ----

UIBackGadgetClass::UIBackGadgetClass(RenderObjClass* object) : SubObjectGadgetClass(object, EVENT_MASK) {
  Set_Reports_Position(false);
  Set_Sort_Order(SORT_ORDER);
}

RenderObjMoveTargetClass::RenderObjMoveTargetClass(RenderObjClass* object) : Object(object) {
  if (Object != nullptr) Object->Add_Ref();
}

RenderObjMoveTargetClass::~RenderObjMoveTargetClass() {
  if (Object != nullptr) Object->Release_Ref();
}

void RenderObjMoveTargetClass::Set_Position(const Vector3& position) {
  if (Object != nullptr) Object->Set_Position(position);
}

Vector3 RenderObjMoveTargetClass::Get_Position() {
  return Object != nullptr ? Object->Get_Position() : Vector3(0, 0, 0);
}

MoveTargetClass* Create_Render_Obj_Move_Target(RenderObjClass* object) {
  if (object == nullptr) {
    Fail_If_Reported("!render_object", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return new RenderObjMoveTargetClass(object);
}

UIBackRectGadgetClass::UIBackRectGadgetClass(RenderObjClass* object, const Vector3& offset)
    : UIBackGadgetClass(object), Offset(offset) {
  // The new target's one reference belongs to this handle and is released in the destructor.
  // Without an object there is no target, and the handle takes clicks but drags nothing.
  Target = Create_Render_Obj_Move_Target(object);
  if (Target != nullptr) {
    if (RenderObjClass* robj = Target->Get_Render_Object()) {
      const AlignedBoxClass& box = robj->Get_Bounding_Box();
      HalfExtentX = box.Extent.x;
      HalfExtentY = box.Extent.y;
    }
  }
}

UIBackRectGadgetClass::UIBackRectGadgetClass(RenderObjClass* object, MoveTargetClass* target)
    : UIBackGadgetClass(object), Target(target) {
  // The caller keeps its own reference, so this one is added for the destructor to release. The
  // half extents stay zero, which limits the target's position itself, not its edges, until
  // Set_Half_Extents is called.
  if (Target != nullptr) Target->Add_Ref();
}

UIBackRectGadgetClass::~UIBackRectGadgetClass() {
  if (Target != nullptr) Target->Release_Ref();
}

// Works in three steps: the press stores the mouse and target positions and takes the mouse, each
// held event computes a new position from them, and the release gives the mouse back. An event
// that the base accepts counts as handled even when nothing moves.
bool UIBackRectGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!GadgetClass::Fire_Event(event, x, y, flags)) return false;
  if (Target == nullptr) return true;
  if (flags & GADGET_LEFT_PRESS) {
    Moved = false;
    StartMouseX = x;
    StartMouseY = y;
    StartDepthOffset = 0.0f;
    StartPosition = Target->Get_Position();
    Set_Sticky();
    return true;
  }
  // A held button whose press began on another gadget must not drag this one, because no start
  // position was stored for it.
  if (Left_Sticky() != this) return true;
  if (flags & GADGET_LEFT_RELEASE) {
    Moved = false;
    Release_Sticky();
    return true;
  }
  if (flags & GADGET_LEFT_DOWN) {
    // Always from the press, never accumulated: a mouse that left the screen and came back tracks exactly.
    Vector3 p(StartPosition.x + 640.0f * (x - StartMouseX), StartPosition.y - 480.0f * (y - StartMouseY),
              StartPosition.z - StartDepthOffset);
    // Floor also rounds down below zero, so -10.5 becomes -11. Before rounding, a mouse going from
    // 0.5 to 0.625 across moves the target 80 units right, and from 0.25 to 0.5 down lowers it by
    // 120, as layout y grows upwards.
    p.x = std::floor(p.x);
    p.y = std::floor(p.y);
    // The lower limit is tested first: for a target wider than the layout the two limits cross, and a
    // value below the lower one takes it, a value above both takes the upper one.
    const float lo_x = MinX + HalfExtentX - Offset.x, hi_x = MaxX - HalfExtentX - Offset.x;
    const float lo_y = MinY + HalfExtentY - Offset.y, hi_y = MaxY - HalfExtentY - Offset.y;
    // With no offset, a half width of 100 keeps x within -220 to 220. A half width of 400 gives
    // the crossed limits 80 and -80, so 0 becomes 80 and 100 becomes -80.
    if (p.x < lo_x) p.x = lo_x;
    else if (p.x > hi_x) p.x = hi_x;
    if (p.y < lo_y) p.y = lo_y;
    else if (p.y > hi_y) p.y = hi_y;
    const Vector3 now = Target->Get_Position();
    // Moved describes only the latest held event: holding the mouse still, or pushing on against a
    // limit, clears it again.
    if (p.x != now.x || p.y != now.y || p.z != now.z) {
      Moved = true;
      Target->Set_Position(p);
    } else {
      Moved = false;
    }
  }
  return true;
}

UIBackCornerGadgetClass::UIBackCornerGadgetClass(RenderObjClass* object) : UIBackGadgetClass(object) {
  RenderObjClass* robj = Peek_Render_Object();
  FAIL_IF(!robj);
  if (robj == nullptr) return;
  // The indices are looked up once, while the hit test reads the bones' transforms each time and
  // so follows a model that moves.
  TopLeftBone = robj->Get_Bone_Index("back_tl");
  BottomRightBone = robj->Get_Bone_Index("back_br");
}

bool UIBackCornerGadgetClass::Hit_Test(float x, float y) {
  RenderObjClass* robj = Peek_Render_Object();
  FAIL_IF(!robj);
  if (robj == nullptr) return false;
  // Turns screen fractions into layout units centred on the screen with y upwards: (0.25, 0.25)
  // becomes (-160, 120). Points exactly on an edge count as hits.
  const float lx = x * 640.0f - 320.0f, ly = 240.0f - y * 480.0f;
  const Vector3 tl = robj->Get_Bone_Transform(TopLeftBone).Get_Translation();
  const Vector3 br = robj->Get_Bone_Transform(BottomRightBone).Get_Translation();
  return tl.x <= lx && lx <= br.x && br.y <= ly && ly <= tl.y;
}

// ---- the dynamic windows' move handle ----

namespace {

// Moves a dynamic window by its centre. The window owns the handle that owns this target, so the target
// holds no reference to the window.
class DynamicWindowMoveTarget : public MoveTargetClass {
 public:
  explicit DynamicWindowMoveTarget(DynamicWindowInterface* ui) : UI(ui) {}
  void Set_Position(const Vector3& position) override { UI->Set_Window_Position(Vector2(position.x, position.y)); }
  Vector3 Get_Position() override {
    const Vector2 c = UI->Get_Window_Center();
    // Depth is reported as 0 every time, so for a window the drag's comparison depends on x and y
    // alone.
    return Vector3(c.x, c.y, 0.0f);
  }

 private:
  DynamicWindowInterface* UI;
};

// Takes the mouse wherever the window's gadget is hit, not just over the frame. The gadget pointer
// holds no reference, so the gadget must outlive the hit tests made through this handle.
class DynamicWindowMoveHandle : public UIBackRectGadgetClass {
 public:
  DynamicWindowMoveHandle(RenderObjClass* frame, MoveTargetClass* target, GadgetClass* window_gadget)
      : UIBackRectGadgetClass(frame, target), WindowGadget(window_gadget) {}
  bool Hit_Test(float x, float y) override { return WindowGadget->Hit_Test(x, y); }

 private:
  GadgetClass* WindowGadget;
};

}  // namespace

GadgetClass* Create_Dynamic_Window_Move_Handle(DynamicWindowInterface* ui, RenderObjClass* frame,
                                               GadgetClass* window_gadget) {
  FAIL_IF(!ui);
  FAIL_IF(!frame);
  FAIL_IF(!window_gadget);
  if (frame == nullptr || ui == nullptr || window_gadget == nullptr) return nullptr;
  auto* target = new DynamicWindowMoveTarget(ui);
  auto* handle = new DynamicWindowMoveHandle(frame, target, window_gadget);
  // The handle has added its own reference, so dropping the creator's leaves the handle as the one
  // holder and the target ends with it.
  target->Release_Ref();
  handle->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
  return handle;
}
