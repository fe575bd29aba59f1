#pragma once
// The slider: a scroll bar made of interface parts. A thumb slides along a track between two bones of
// a screen model ("slider_NN_min", "slider_NN_max"), an arrow sits at each end, and the mouse wheel
// scrolls it over an optional region of the model ("slider_NN_regio"). Positions are layout units
// (640 by 480, origin at the centre, y up); horizontal tracks run left to right, vertical ones top to
// bottom. A change of the value's whole step plays "slider_bar_1.wav" and emits a GadgetSliderEvent
// on the interface signal map.

#include <cstdint>

#include "app/Client/interface/render_obj_gadget.h"
#include "engine/math/vector3.h"

class HAnimClass;
class RenderObjClass;
class GadgetSlider;

struct GadgetSliderEvent {
  int Value;
};

class GadgetSlider : public RenderObjGadgetClass {
 public:
  enum Part { PART_NONE = 0, PART_MIN_ARROW, PART_BEFORE_THUMB, PART_THUMB, PART_AFTER_THUMB, PART_MAX_ARROW, PART_WHEEL };
  static constexpr float MIN_THUMB_LENGTH = 16.0f;
  static constexpr uint32_t FIRST_REPEAT_MS = 500;
  static constexpr uint32_t REPEAT_MS = 100;
  static constexpr float DRAG_TOLERANCE = 32.0f;
  static constexpr uint32_t EVENT_MASK = 4215;

  explicit GadgetSlider(bool inclusive, RenderObjClass* transform_object = nullptr);
  ~GadgetSlider() override;

  void Setup(RenderObjClass* model, bool horizontal, int slider_number);
  void Set_Range(float range, float page, bool force);
  virtual void Set_Value(float value, bool force);
  bool Layout(bool force);
  void Clear_Parts();

  RenderObjClass* Get_Render_Object() override;
  // The part under the mouse (min arrow, thumb or max arrow) without a reference, its position, and for
  // the thumb its animation frame; null otherwise.
  RenderObjClass* Peek_Part_Object(Vector3* position, float* frame) const;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Hit_Test(float x, float y) override;
  void Set_Enabled(bool enable) override;
  void Add_To_Scene() override;
  void Remove_From_Scene() override;
  void Set_Hidden(bool hidden) override;

  float Get_Value() const { return Value; }
  float Get_Range() const { return Range; }
  float Get_Page() const { return Page; }
  float Get_Max_Value() const { return MaxValue; }
  float Get_Thumb_Length() const { return ThumbLength; }
  float Get_Travel() const { return Travel; }
  float Get_Track_Start() const { return TrackStart; }
  float Get_Track_End() const { return TrackEnd; }
  float Get_Track_Length() const { return TrackLength; }
  float Get_Thumb_Position() const { return ThumbPos; }
  float Get_Cross_Position() const { return Cross; }
  int Get_Part_Under_Mouse() const { return PartUnderMouse; }
  bool Is_Horizontal() const { return Horizontal != 0; }
  bool Has_Parts() const { return Thumb != nullptr; }
  RenderObjClass* Peek_Min_Arrow() const { return MinArrow; }
  RenderObjClass* Peek_Max_Arrow() const { return MaxArrow; }
  RenderObjClass* Peek_Thumb() const { return Thumb; }
  RenderObjClass* Peek_Transform_Object() const { return TransformObject; }

 private:
  void Place_Thumb();
  void Drag_Thumb();
  bool Holds_Capture() const;
  float Along(float x, float y) const { return Horizontal ? x : y; }

  RenderObjClass* Model = nullptr;
  RenderObjClass* MinArrow = nullptr;
  RenderObjClass* MaxArrow = nullptr;
  RenderObjClass* Thumb = nullptr;
  RenderObjClass* WheelRegion = nullptr;
  HAnimClass* ThumbAnim = nullptr;
  RenderObjClass* TransformObject = nullptr;
  int MinBone = -1;
  int MaxBone = -1;
  float ArrowLength = 0.0f;
  uint8_t Horizontal = 0;
  Vector3 MinBonePos{0, 0, 0};
  Vector3 MaxBonePos{0, 0, 0};
  float Cross = 0.0f;
  float AreaMinX = 0.0f, AreaMinY = 0.0f, AreaMaxX = 0.0f, AreaMaxY = 0.0f;
  float TrackStart = 0.0f, TrackEnd = 0.0f, TrackLength = 0.0f;
  float Range = 0.0f, MaxValue = 0.0f, Page = 0.0f, ThumbLength = 0.0f, Travel = 0.0f;
  float Value = 0.0f;
  int LastStep = 0;
  int PartUnderMouse = PART_NONE;
  int PressedPart = PART_NONE;
  float MouseX = 0.0f, MouseY = 0.0f;
  float PressValue = 0.0f;
  float GrabOffset = 0.0f;
  uint32_t NextRepeat = 0;
  uint32_t LastHitTime = 0;
  float ThumbPos = 0.0f;
  RenderObjClass* PressedObject = nullptr;
  uint8_t Inclusive = 0;
  bool WantHidden = false;
};
