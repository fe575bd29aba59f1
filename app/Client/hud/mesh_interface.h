#pragma once
// The base of the in-game windows that show one interface model (the cockpit, its bars, the scanner, the
// star map, the talk and trade windows and many more), and the background gadgets that those windows put on
// their models: a plain background that swallows clicks, a drag handle that moves the window inside the
// 640 by 480 layout through a move target, and a background whose hit area is spanned by two marker bones.
//
// A window draws its model in the scene and with the camera of its own layer; the layer follows the view that
// the window is given (its interface scene and camera).

#include <memory>

#include "Qflib/refcount.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/core/camera.h"
#include "engine/math/vector3.h"

class DynamicWindowInterface;
class UIMeshClass;

class MeshInterfaceClass : public InterfaceClass {
 public:
  // Takes the mesh (owned; null only for a window that never activates) and copies the layer.
  MeshInterfaceClass(UIMeshClass* mesh, ViewClass* view, const LayerClass& layer);
  // A window of a client object (owner) that gets its view later through Set_View; default layer.
  MeshInterfaceClass(UIMeshClass* mesh, void* owner);

  // Puts the gadget at the front of the model's gadget list.
  void Add_Gadget(GadgetClass* gadget);

  void Activate() override;
  void Deactivate() override;
  // The active per-frame update: the model's procedural animations step by the frame time.
  void Think() override;
  void Set_View(ViewClass* view, bool activate) override;

  UIMeshClass* Peek_Mesh() const { return Mesh.get(); }
  const LayerClass& Get_Layer() const { return Layer; }

 protected:
  ~MeshInterfaceClass() override;

 private:
  std::unique_ptr<UIMeshClass> Mesh;
  LayerClass Layer;
};

// A background over a model already in the scene: takes clicks, sorts behind the window's other gadgets.
class UIBackGadgetClass : public SubObjectGadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 0x10FF;
  static constexpr int SORT_ORDER = 1000;
  explicit UIBackGadgetClass(RenderObjClass* object);
};

// What a drag handle moves.
class MoveTargetClass : public RefCountedClass {
 public:
  virtual void Set_Position(const Vector3& /*position*/) {}
  virtual Vector3 Get_Position() { return Vector3(0, 0, 0); }
  virtual RenderObjClass* Get_Render_Object() { return nullptr; }

 protected:
  ~MoveTargetClass() override = default;
};

// Moves one render object (one reference held).
class RenderObjMoveTargetClass : public MoveTargetClass {
 public:
  explicit RenderObjMoveTargetClass(RenderObjClass* object);
  void Set_Position(const Vector3& position) override;
  Vector3 Get_Position() override;
  RenderObjClass* Get_Render_Object() override { return Object; }

 protected:
  ~RenderObjMoveTargetClass() override;

 private:
  RenderObjClass* Object;
};

// A new move target of the object (one reference for the caller); null, reported, without an object.
MoveTargetClass* Create_Render_Obj_Move_Target(RenderObjClass* object);

// The drag handle: a left press on it takes the mouse; while the left button is held the target follows the
// mouse from where the press found it, on whole layout units, kept inside the layout rectangle by the
// target's half size and the offset; the release lets the mouse go.
class UIBackRectGadgetClass : public UIBackGadgetClass {
 public:
  // The target is the object itself; its bounding box gives the half size.
  UIBackRectGadgetClass(RenderObjClass* object, const Vector3& offset);
  // The given target (one reference added), no offset and no half size.
  UIBackRectGadgetClass(RenderObjClass* object, MoveTargetClass* target);
  ~UIBackRectGadgetClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;

  bool Was_Moved() const { return Moved; }
  MoveTargetClass* Peek_Move_Target() const { return Target; }
  float Get_Half_Extent_X() const { return HalfExtentX; }
  float Get_Half_Extent_Y() const { return HalfExtentY; }
  void Set_Half_Extents(float x, float y) {
    HalfExtentX = x;
    HalfExtentY = y;
  }
  const Vector3& Get_Offset() const { return Offset; }

 private:
  MoveTargetClass* Target = nullptr;
  bool Moved = false;
  float StartMouseX = 0.0f, StartMouseY = 0.0f;
  float StartDepthOffset = 0.0f;
  Vector3 StartPosition{0, 0, 0};
  Vector3 Offset{0, 0, 0};
  float MinX = -320.0f, MinY = -240.0f, MaxX = 320.0f, MaxY = 240.0f;
  float HalfExtentX = 0.0f, HalfExtentY = 0.0f;
};

// A background whose hit area runs between the bones "back_tl" and "back_br" of its model.
class UIBackCornerGadgetClass : public UIBackGadgetClass {
 public:
  explicit UIBackCornerGadgetClass(RenderObjClass* object);
  bool Hit_Test(float x, float y) override;
  int Get_Top_Left_Bone() const { return TopLeftBone; }
  int Get_Bottom_Right_Bone() const { return BottomRightBone; }

 private:
  int TopLeftBone = 0;
  int BottomRightBone = 0;
};

// The move handle of a dynamic window: a drag handle over the window's frame that moves the window (its
// centre) and hits wherever the window gadget hits. Filled into the dynamic windows' hook at start-up.
GadgetClass* Create_Dynamic_Window_Move_Handle(DynamicWindowInterface* ui, RenderObjClass* frame,
                                               GadgetClass* window_gadget);
