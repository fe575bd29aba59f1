#pragma once
// Small controls that several screens share: a pick area with a marker, the blend weights of a pick
// position, a selector over numbered model or texture variants, a button whose texture scrolls, and
// the projection of a world point onto the screen.

#include <memory>
#include <string>

#include "app/Client/interface/render_obj_gadget.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class CameraClass;
class GadgetClass;
class RenderObjClass;
class UVControlClass;

// A pick area (a gadget on a part of the screen's model) and the marker that shows the pick.
class ColorPaletteControl {
 public:
  ColorPaletteControl() = default;
  // Moves the marker's x and y to the centre of the pick area.
  void Update_Marker();
  void Release();

  GadgetClass* Gadget = nullptr;   // owned
  RenderObjClass* Marker = nullptr;  // one reference
  float U = 0.0f;
  float V = 0.5f;
};

// Five blend weights (the centre and the corners (0,0), (1,0), (1,1), (0,1)) of a pick position with
// u and v in 0..1.
void Palette_Position_To_Weights(float u, float v, float weights[5]);

// One selectable part of an appearance (head, hair, tattoo...) over its numbered variants; index 0 is
// none, 1..count the variants.
class ModelGadgetPair {
 public:
  ModelGadgetPair(RenderObjClass* model, const char* model_base, const char* texture_base, const char* label,
                  int style);
  ~ModelGadgetPair();
  ModelGadgetPair(const ModelGadgetPair&) = delete;
  ModelGadgetPair& operator=(const ModelGadgetPair&) = delete;

  void Set_Current(int index) { Current = index; }
  int Get_Current() const { return Current; }
  int Get_Count() const { return Count; }
  // Counts the variants that exist: models "<base>NN" ("<base>NN00" with the style set), or textures
  // "<texture base>NN.tga" when a texture base is given.
  void Count_Numbered_Models();
  void Next();
  void Previous();
  void Release();

  GadgetClass* Gadgets[2] = {};  // owned
  const char* Get_Label() const { return Label ? Label->c_str() : nullptr; }

 private:
  RenderObjClass* Model = nullptr;
  std::unique_ptr<std::string> ModelBase;
  std::unique_ptr<std::string> TextureBase;
  std::unique_ptr<std::string> Label;
  int Current = 0;
  int Style = 0;
  int Count = 0;
};

// A button whose texture scrolls while it is on; it remembers presses, holds and releases.
class UVScrollButtonClass : public SubObjectButtonClass {
 public:
  UVScrollButtonClass(RenderObjClass* button, RenderObjClass* scrolling, const LayerClass& layer, float u_factor,
                      float v_factor, uint32_t button_flags);
  UVScrollButtonClass(RenderObjClass* button, RenderObjClass* scrolling, float u_factor, float v_factor,
                      uint32_t button_flags);
  ~UVScrollButtonClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  virtual void Start_Scroll(float speed);
  virtual void Stop_Scroll();
  virtual void Update_Scroll();
  void Set_Scrolling(bool on, float speed);
  void Clear_Button_Presses() { Pressed = Held = Released = false; }

  bool Was_Pressed() const { return Pressed; }
  bool Was_Held() const { return Held; }
  bool Was_Released() const { return Released; }
  bool Is_Scrolling() const { return Scrolling; }
  UVControlClass* Peek_UV_Control() const { return UVControl.get(); }

 private:
  void Make_Control(RenderObjClass* scrolling);

  bool Pressed = false;
  bool Held = false;
  bool Released = false;
  std::unique_ptr<UVControlClass> UVControl;
  float Elapsed = 0.0f;
  float Speed = 0.0f;
  bool Scrolling = false;
  float UFactor = 0.0f;
  float VFactor = 0.0f;
};

// Screen position of a world point: x and y as fractions of the view plane, z the depth in front of
// the camera (at least 0.0001 away from 0).
void Project_To_Screen(const CameraClass& camera, const Vector3& point, Vector3& result);
