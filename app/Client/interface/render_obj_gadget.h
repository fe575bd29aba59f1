#pragma once
// Gadgets that stand for one render object (a button mesh, a slider knob, a window frame) and buttons made of
// them. The gadget puts its object into the scene of its layer while it is in a gadget manager, hit-tests the
// mouse against the object as the layer's camera sees it, colours it for a pressed or disabled look, hides it
// and keeps an optional overlay (a text label) in step.
//
// A highlighted gadget shows its overlay in the overlay's alternate colour when the overlay is a text object
// (FontSys::Use_Alt_Color); any other overlay keeps its look.

#include <cstdint>

#include "app/Client/interface/gadget.h"
#include "engine/core/camera.h"

class RenderObjClass;
class TextureClass;
struct Matrix3x4;
struct Vector3;

class RenderObjGadgetClass : public GadgetClass {
 public:
  enum : uint8_t { HIGHLIGHTED = 0x01, IN_SCENE = 0x02, HIDDEN = 0x04, REPORTS_POSITION = 0x08 };

  RenderObjGadgetClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask);
  RenderObjGadgetClass(RenderObjClass* object, uint32_t event_mask);
  ~RenderObjGadgetClass() override;

  RenderObjGadgetClass* As_Render_Obj_Gadget() override { return this; }
  RenderObjClass* Get_Render_Object() override;
  RenderObjClass* Get_Render_Object(Vector3* position);
  void Set_Layer(const LayerClass& layer) override;
  bool Hit_Test(float x, float y) override;
  void Add_To_Manager(GadgetListManager* manager, GadgetGroup group) override;
  void Remove_From_Manager(GadgetListManager* manager) override;
  void Get_Bounding_Box(float centre[3], float extent[3]) const override;
  // The object's box is already in interface units.
  void Get_View_Box(float centre[2], float extent[2]) const override;

  virtual void Add_To_Scene();
  virtual void Remove_From_Scene();
  virtual void Set_Hidden(bool hidden);
  virtual void Set_Texture(TextureClass* texture);
  virtual void Set_Render_Object(RenderObjClass* object);
  virtual void Set_Overlay(RenderObjClass* overlay);
  virtual Vector3 Get_Highlight_Color() const;
  virtual Vector3 Get_Normal_Color() const;

  void Set_Color(float r, float g, float b);
  void Set_Color_Vector(const Vector3& rgb);
  void Set_Opacity(float alpha);
  void Highlight();
  void Unhighlight();
  TextureClass* Get_Texture() const;
  const Matrix3x4& Get_Transform() const;

  RenderObjClass* Peek_Render_Object() const { return Object; }
  RenderObjClass* Peek_Overlay() const { return Overlay; }
  const LayerClass& Get_Layer() const { return Layer; }
  uint8_t Get_Object_State() const { return ObjectState; }
  void Set_Reports_Position(bool on) { ObjectState = on ? (ObjectState | REPORTS_POSITION) : (ObjectState & ~REPORTS_POSITION); }

 private:
  bool Colouring_Allowed() const { return (Get_State() & GADGET_STATE_NO_FLASH) == 0; }

  RenderObjClass* Object = nullptr;
  RenderObjClass* Overlay = nullptr;
  LayerClass Layer;
  uint8_t ObjectState = REPORTS_POSITION;
};

class MeshButtonGadgetClass : public RenderObjGadgetClass {
 public:
  enum : uint32_t { PRESSED_LOOK = 0x01, DISABLED_LOOK = 0x02, HIDE_WHEN_DISABLED = 0x04 };

  MeshButtonGadgetClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask, uint32_t button_flags);
  MeshButtonGadgetClass(RenderObjClass* object, uint32_t event_mask, uint32_t button_flags);

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Set_Enabled(bool enable) override;

 private:
  uint32_t ButtonFlags;
};

// Up to five buttons with their models, for a screen that offers up to five choices.
struct ButtonRow {
  explicit ButtonRow(uintptr_t owner) : Owner(owner) {}
  void Destroy();
  void Hide(bool hide);

  GadgetClass* Gadgets[5] = {};
  RenderObjClass* Models[5] = {};
  int Choices[5] = {-1, -1, -1, -1, -1};
  int Current = 0;
  uint32_t Reserved = 0;
  uint32_t Shown = 0;
  uintptr_t Owner;
};

// Gadgets for a sub-object of a model that is already in the scene: joining or leaving a gadget manager
// never adds or removes the model.
class SubObjectGadgetClass : public RenderObjGadgetClass {
 public:
  SubObjectGadgetClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask)
      : RenderObjGadgetClass(object, layer, event_mask) {}
  SubObjectGadgetClass(RenderObjClass* object, uint32_t event_mask) : RenderObjGadgetClass(object, event_mask) {}
  void Add_To_Scene() override {}
  void Remove_From_Scene() override { Stop_Flashing(); }
};

class SubObjectButtonClass : public MeshButtonGadgetClass {
 public:
  SubObjectButtonClass(RenderObjClass* object, const LayerClass& layer, uint32_t event_mask, uint32_t button_flags)
      : MeshButtonGadgetClass(object, layer, event_mask, button_flags) {}
  SubObjectButtonClass(RenderObjClass* object, uint32_t event_mask, uint32_t button_flags)
      : MeshButtonGadgetClass(object, event_mask, button_flags) {}
  // The sub-object of that name in the model (none when the model has no such part).
  SubObjectButtonClass(RenderObjClass* model, const char* name, const LayerClass& layer, uint32_t event_mask,
                       uint32_t button_flags);
  SubObjectButtonClass(RenderObjClass* model, const char* name, uint32_t event_mask, uint32_t button_flags);
  void Add_To_Scene() override {}
  void Remove_From_Scene() override { Stop_Flashing(); }
};
