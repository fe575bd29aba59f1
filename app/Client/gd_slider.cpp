/*
 * Runs a slider made of a thumb and two arrows, laid out between two bones of a model. Setup loads
 * the parts, Layout turns the bone positions into a track, Set_Range sizes the thumb and Set_Value
 * moves it; each of these ends in the next, so a change early in the chain reaches the thumb.
 * Hit_Test stores the mouse position and the part beneath it, and Fire_Event works from those, so
 * it must run after a hit test. Positions are in 640 x 480 units around the screen centre, with y
 * pointing up.
 */
#include "app/Client/gd_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/signal_map.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"

namespace {

void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// Extent is half the box size, and the edges count as inside.
bool Inside(const AlignedBoxClass& box, float x, float y) {
  return std::fabs(x - box.Center.x) <= box.Extent.x && std::fabs(y - box.Center.y) <= box.Extent.y;
}

}  // namespace

GadgetSlider::GadgetSlider(bool inclusive, RenderObjClass* transform_object)
    : RenderObjGadgetClass(nullptr, EVENT_MASK), TransformObject(transform_object), Inclusive(inclusive ? 1 : 0) {}

GadgetSlider::~GadgetSlider() { Clear_Parts(); }

// Can run repeatedly, as each pointer is nulled once released. The arrows are taken out of their
// scene here because this class put them there; the base class handles only its render object, the
// thumb.
void GadgetSlider::Clear_Parts() {
  Set_Render_Object(nullptr);
  if (MinArrow != nullptr) MinArrow->Remove();
  if (MaxArrow != nullptr) MaxArrow->Remove();
  Release(Model);
  Release(MinArrow);
  Release(MaxArrow);
  Release(Thumb);
  Release(WheelRegion);
  if (ThumbAnim != nullptr && AssetHooks.Anim_Release != nullptr) AssetHooks.Anim_Release(ThumbAnim);
  ThumbAnim = nullptr;
  // Borrowed from MinArrow or MaxArrow, so it is cleared without a release.
  PressedObject = nullptr;
  PressedPart = PART_NONE;
  PartUnderMouse = PART_NONE;
  MinBone = MaxBone = -1;
}

// Either all parts end up in place or none do. A null model just leaves the slider empty.
void GadgetSlider::Setup(RenderObjClass* model, bool horizontal, int slider_number) {
  Clear_Parts();
  if (model == nullptr) return;
  char name[48];
  std::snprintf(name, sizeof name, "slider_%02d_min", slider_number);
  const int MinBoneIdx = model->Get_Bone_Index(name);
  std::snprintf(name, sizeof name, "slider_%02d_max", slider_number);
  const int MaxBoneIdx = model->Get_Bone_Index(name);
  G_ASSERT(MinBoneIdx);
  G_ASSERT(MaxBoneIdx);
  // A track needs both ends: without them the slider keeps no parts and does not react.
  if (MinBoneIdx == 0 || MaxBoneIdx == 0) return;

  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets != nullptr) {
    ThumbAnim = assets->Get_HAnim(horizontal ? "slider_hor.slider_hor-1" : "slider_vert.slider_vert-1");
    Thumb = assets->Create_Render_Obj(horizontal ? "slider_hor" : "slider_vert");
    MinArrow = assets->Create_Render_Obj(horizontal ? "slider_lt" : "slider_up");
    MaxArrow = assets->Create_Render_Obj(horizontal ? "slider_rt" : "slider_dn");
  }
  std::snprintf(name, sizeof name, "slider_%02d_regio", slider_number);
  WheelRegion = model->Get_Sub_Object_By_Name(name);
  if (WheelRegion == nullptr) {
    WheelRegion = model->Get_Container() != nullptr ? model->Get_Container() : model;
    // The fallback object is borrowed, while Clear_Parts releases WheelRegion in every case, so it
    // needs a reference of its own.
    WheelRegion->Add_Ref();
  }
  // The first missing part is reported.
  const bool missing = REPORT_IF(!ThumbAnim) || REPORT_IF(!Thumb) || REPORT_IF(!MaxArrow) || REPORT_IF(!MinArrow) ||
                       REPORT_IF(!WheelRegion);
  if (missing) {
    Clear_Parts();
    return;
  }
  MinBone = MinBoneIdx;
  MaxBone = MaxBoneIdx;

  Make_Render_Obj_Unique(Thumb, true);
  Make_Render_Obj_Unique(MinArrow, true);
  Make_Render_Obj_Unique(MaxArrow, true);
  // The thumb comes first because the arrows take their level from it.
  Raise_Sort_Level(Thumb, -1, model);
  Raise_Sort_Level(MinArrow, 0, Thumb);
  Raise_Sort_Level(MaxArrow, 0, Thumb);

  const AlignedBoxClass& box = MinArrow->Get_Bounding_Box();
  // Extent is a half size, so an extent of 8 gives an arrow 16 long.
  ArrowLength = 2.0f * (horizontal ? box.Extent.x : box.Extent.y);
  Horizontal = horizontal ? 1 : 0;
  model->Add_Ref();
  Model = model;
  Set_Render_Object(Thumb);
  // If the slider is already in a scene, the new arrows still have to be added to it.
  if (Get_Object_State() & IN_SCENE) Add_To_Scene();
  Layout(true);
}

// Recomputes the track when a bone has moved, or always when forced, and returns whether it did.
// The area covers the arrows too; the track is what lies between them.
bool GadgetSlider::Layout(bool force) {
  RenderObjClass* SliderObject = Model;
  FAIL_IF(!SliderObject);
  if (SliderObject == nullptr) return false;
  const Vector3 min_pos = Model->Get_Bone_Transform(MinBone).Get_Translation();
  const Vector3 max_pos = Model->Get_Bone_Transform(MaxBone).Get_Translation();
  if (!force && min_pos == MinBonePos && max_pos == MaxBonePos) return false;
  MinBonePos = min_pos;
  MaxBonePos = max_pos;
  const float a = ArrowLength;
  if (Horizontal) {
    Cross = min_pos.y;
    // Bone order does not matter. Bones at x -100 and 100 with arrows of 16 give a track from -84
    // to 84, 168 long.
    AreaMinX = std::min(min_pos.x, max_pos.x);
    AreaMaxX = std::max(min_pos.x, max_pos.x);
    AreaMinY = Cross - a / 2.0f;
    AreaMaxY = Cross + a / 2.0f;
    TrackStart = AreaMinX + a;
    TrackEnd = AreaMaxX - a;
    TrackLength = TrackEnd - TrackStart;
    if (TrackLength < 1.0f) {
      TrackStart = TrackEnd = TrackStart - TrackLength / 2.0f;
      TrackLength = 0.0f;
    }
    MinArrow->Set_Position(Vector3(TrackStart - a, Cross, 0.0f));
    MaxArrow->Set_Position(Vector3(TrackEnd + a, Cross, 0.0f));
  } else {
    Cross = min_pos.x;
    AreaMinX = Cross - a / 2.0f;
    AreaMaxX = Cross + a / 2.0f;
    AreaMinY = std::min(min_pos.y, max_pos.y);
    AreaMaxY = std::max(min_pos.y, max_pos.y);
    // A vertical track runs downward: its start is the upper end, and a growing value lowers y.
    TrackStart = AreaMaxY - a;
    TrackEnd = AreaMinY + a;
    TrackLength = TrackStart - TrackEnd;
    if (TrackLength < 1.0f) {
      TrackStart = TrackEnd = TrackStart + TrackLength / 2.0f;
      TrackLength = 0.0f;
    }
    MinArrow->Set_Position(Vector3(Cross, TrackStart + a, 0.0f));
    MaxArrow->Set_Position(Vector3(Cross, TrackEnd - a, 0.0f));
  }
  // Thumb length and travel depend on the track length, so the unchanged range has to be applied
  // again by force.
  Set_Range(Range, Page, true);
  return true;
}

void GadgetSlider::Set_Range(float range, float page, bool force) {
  if (!force && range == Range && page == Page) return;
  if (range < 0.0001f) {
    Range = 0.0f;
    Page = 0.0f;
    ThumbLength = std::max(TrackLength, MIN_THUMB_LENGTH);
  } else if (page >= 0.0001f) {
    // Example without Inclusive: range 100 and page 20 on a track of 168 give a MaxValue of 80 and
    // a thumb of 20 / 100 * 168 = 33.6, or MIN_THUMB_LENGTH if that is longer.
    Page = page;
    Range = range;
    if (Inclusive) {
      MaxValue = range + 1.0f;
    } else if (range >= page) {
      MaxValue = range - page;
    } else {
      MaxValue = 0.0f;
      // Makes Range equal to Page, which Set_Hidden reads as nothing to scroll.
      Range = page;
    }
    ThumbLength = std::max(page / Range * TrackLength, MIN_THUMB_LENGTH);
  } else {
    Page = 0.0f;
    Range = range;
    ThumbLength = MIN_THUMB_LENGTH;
  }
  // How far the start of the thumb can move: 168 - 33.6 = 134.4 in the example. It stays at 0 when
  // the shortest thumb is longer than the track.
  Travel = std::max(0.0f, TrackLength - ThumbLength);
  // Shown again, unless its track is too short for a thumb or it is disabled.
  Set_Hidden(MIN_THUMB_LENGTH > TrackLength || !Is_Enabled());
  // Forced, because the value may need a new clamp and the thumb has to be placed even if the
  // value stays the same.
  Set_Value(Value, true);
}

void GadgetSlider::Set_Value(float value, bool force) {
  value = std::clamp(value, 0.0f, std::max(0.0f, MaxValue));
  if (!force && value == Value) return;
  const int step = int(std::floor(value));
  // Sound and event follow whole steps only: 3.2 to 3.9 just moves the thumb, while reaching 4.0
  // announces step 4. The event goes out before Value is stored, so listeners must use the step it
  // carries.
  if (step != LastStep) {
    LastStep = step;
    SoundLibraryClass::Play_Sound("slider_bar_1.wav", 2);
    GadgetSliderEvent event{step};
    Get_Signal_Map().Emit<GadgetSlider>(this, &event);
  }
  Value = value;
  Place_Thumb();
}

void GadgetSlider::Place_Thumb() {
  FAIL_IF(!Thumb);
  if (Thumb == nullptr) return;
  // The animation stretches the thumb, one frame for each unit beyond the minimum length; frame 0
  // is the shortest.
  Thumb->Set_Animation(ThumbAnim, std::max(0.0f, ThumbLength - MIN_THUMB_LENGTH), int(RenderObjClass::ANIM_MODE_MANUAL));
  // Value 40 of 80 with a travel of 134.4 gives 67.2. The position is the thumb's starting end,
  // not its middle.
  const float offset = MaxValue > 0.0f ? Value / MaxValue * Travel : 0.0f;
  if (Horizontal) {
    ThumbPos = TrackStart + offset;
    Thumb->Set_Position(Vector3(ThumbPos, Cross, 0.0f));
  } else {
    ThumbPos = TrackStart - offset;
    Thumb->Set_Position(Vector3(Cross, ThumbPos, 0.0f));
  }
}

void GadgetSlider::Set_Hidden(bool hidden) {
  WantHidden = hidden;
  // With Range equal to Page there is nothing to scroll, so the slider hides whatever was asked,
  // and WantHidden keeps the request. The arrows follow by hand, since the base class knows only
  // the thumb.
  const bool effective = hidden || Range == Page;
  RenderObjGadgetClass::Set_Hidden(effective);
  if (MinArrow != nullptr) MinArrow->Set_Hidden(effective);
  if (MaxArrow != nullptr) MaxArrow->Set_Hidden(effective);
}

void GadgetSlider::Set_Enabled(bool enable) {
  RenderObjGadgetClass::Set_Enabled(enable);
  Set_Hidden(!enable);
}

void GadgetSlider::Add_To_Scene() {
  SceneClass* scene = Get_Layer().Peek_Scene();
  if (scene != nullptr) {
    for (RenderObjClass* arrow : {MinArrow, MaxArrow}) {
      if (arrow != nullptr && arrow->Peek_Scene() != scene) {
        // An arrow may still be in another scene, which it has to leave first.
        arrow->Remove();
        scene->Add_Render_Object(arrow);
      }
    }
  }
  RenderObjGadgetClass::Add_To_Scene();
}

void GadgetSlider::Remove_From_Scene() {
  RenderObjGadgetClass::Remove_From_Scene();
  if (MinArrow != nullptr) MinArrow->Remove();
  if (MaxArrow != nullptr) MaxArrow->Remove();
}

// Both outputs are optional. Over the track beside the thumb, or off the slider, the result is
// null with a zero position and frame.
RenderObjClass* GadgetSlider::Peek_Part_Object(Vector3* position, float* frame) const {
  RenderObjClass* part = PartUnderMouse == PART_MIN_ARROW ? MinArrow
                         : PartUnderMouse == PART_THUMB   ? Thumb
                         : PartUnderMouse == PART_MAX_ARROW ? MaxArrow
                                                          : nullptr;
  if (position != nullptr) *position = part != nullptr ? part->Get_Position() : Vector3(0, 0, 0);
  if (frame != nullptr) *frame = part == Thumb && part != nullptr ? std::max(0.0f, ThumbLength - MIN_THUMB_LENGTH) : 0.0f;
  return part;
}

// Returns the part last found under the mouse, not the object given to Set_Render_Object, so it
// changes with each hit test and can be null.
RenderObjClass* GadgetSlider::Get_Render_Object() { return Peek_Part_Object(nullptr, nullptr); }

bool GadgetSlider::Hit_Test(float x, float y) {
  if (Thumb == nullptr || Thumb->Is_Hidden()) return false;
  // Maps 0..1 from the top left to centred units: (0.5, 0.25) becomes (0, 120).
  MouseX = x * 640.0f - 320.0f;
  MouseY = 240.0f - y * 480.0f;
  PartUnderMouse = PART_NONE;
  const uint32_t previous_hit = LastHitTime;
  LastHitTime = Get_Program_Time_Ms();
  const uint16_t code = Last_Event().Code;
  // The wheel works over the whole wheel region, not just the slider's own area. The code comes
  // from Last_Event, which must be set before the hit test.
  if (code == 257 || code == 258) {
    if (WheelRegion != nullptr && Inside(WheelRegion->Get_Bounding_Box(), MouseX, MouseY)) {
      PartUnderMouse = PART_WHEEL;
      return true;
    }
    return false;
  }
  if (MouseX < AreaMinX || MouseX > AreaMaxX || MouseY < AreaMinY || MouseY > AreaMaxY) return false;
  // Only a hit on the slider's area gets here and puts the earlier time back, so LastHitTime moves
  // on misses and wheel events instead.
  LastHitTime = previous_hit;
  // The tests run from start to end, so the first match decides. With the track from -84 to 84 and
  // the thumb from -16.8 to 16.8, x = 0 is the thumb, 50 the track after it and 90 the max arrow.
  if (Horizontal) {
    PartUnderMouse = MouseX < TrackStart                 ? PART_MIN_ARROW
                     : MouseX < ThumbPos                 ? PART_BEFORE_THUMB
                     : MouseX < ThumbPos + ThumbLength   ? PART_THUMB
                     : MouseX < TrackEnd                 ? PART_AFTER_THUMB
                                                         : PART_MAX_ARROW;
  } else {
    PartUnderMouse = MouseY > TrackStart                 ? PART_MIN_ARROW
                     : MouseY > ThumbPos                 ? PART_BEFORE_THUMB
                     : MouseY > ThumbPos - ThumbLength   ? PART_THUMB
                     : MouseY > TrackEnd                 ? PART_AFTER_THUMB
                                                         : PART_MAX_ARROW;
  }
  return true;
}

bool GadgetSlider::Holds_Capture() const { return Left_Sticky() == this || Right_Sticky() == this; }

// Starts, continues and ends a press. While the slider holds the mouse, events with a button down
// keep arriving, even idle ones, and drive both dragging and repeating. A wheel event moves one
// step without capture and skips the repeat logic.
bool GadgetSlider::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled() || Thumb == nullptr) return false;
  const uint32_t now = Get_Program_Time_Ms();
  uint32_t repeat_delay = REPEAT_MS;
  if (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) {
    RenderObjGadgetClass::Fire_Event(event, x, y, flags);
    Set_Sticky();
    repeat_delay = FIRST_REPEAT_MS;
    PressedPart = PartUnderMouse;
    // Due at once, so the press itself makes the first step below. The longer or shorter wait set
    // in repeat_delay then applies before the second.
    NextRepeat = now;
    PressValue = Value;
    // Keeps the grabbed point of the thumb under the mouse; without it the thumb would jump on the
    // first drag. Grabbing at 0 with the thumb at -16.8 stores 16.8.
    GrabOffset = Along(MouseX, MouseY) - ThumbPos;
    if (PressedPart == PART_MIN_ARROW) {
      PressedObject = MinArrow;
    } else if (PressedPart == PART_MAX_ARROW) {
      PressedObject = MaxArrow;
    } else {
      FAIL_IF(PressedObject);
      PressedObject = nullptr;
    }
    if (PressedObject != nullptr) {
      const Vector3 c = Get_Highlight_Color();
      Set_Render_Obj_Emissive(PressedObject, c.x, c.y, c.z);
    }
  } else if (Holds_Capture()) {
    if (flags & (GADGET_LEFT_RELEASE | GADGET_RIGHT_RELEASE)) {
      RenderObjGadgetClass::Fire_Event(event, x, y, flags);
      Release_Sticky();
      if (PressedObject != nullptr) {
        const Vector3 c = Get_Normal_Color();
        Set_Render_Obj_Emissive(PressedObject, c.x, c.y, c.z);
      }
      PressedObject = nullptr;
      PressedPart = PART_NONE;
      return true;
    }
    if (flags & (GADGET_LEFT_DOWN | GADGET_RIGHT_DOWN)) {
      Hit_Test(x, y);
      RenderObjGadgetClass::Fire_Event(event, x, y, flags);
    }
  } else if (flags & GADGET_WHEEL) {
    if (event.Code == 257) {
      Set_Value(Value - 1.0f, false);
    } else if (event.Code == 258) {
      Set_Value(Value + 1.0f, false);
    } else {
      G_ASSERT(false);
      return false;
    }
    RenderObjGadgetClass::Fire_Event(event, x, y, flags);
    return true;
  } else {
    // Neither a press nor held by this slider: nothing to repeat or drag.
    return true;
  }

  if (PressedPart == PART_THUMB) {
    Drag_Thumb();
    return true;
  }
  // Repeats only over the part first pressed, so paging stops once the thumb arrives under the
  // mouse. The signed difference survives a wrap of the clock: 5 - 0xFFFFFFF0 is 21, which counts
  // as due.
  if (PartUnderMouse != PressedPart || int32_t(now - NextRepeat) < 0) return true;
  // Adding to the due time, not to now, keeps the average rate when passes come late.
  NextRepeat += repeat_delay;
  switch (PressedPart) {
    case PART_MIN_ARROW: Set_Value(Value - 1.0f, false); break;
    case PART_BEFORE_THUMB: Set_Value(Value - Page, false); break;
    case PART_AFTER_THUMB: Set_Value(Value + Page, false); break;
    case PART_MAX_ARROW: Set_Value(Value + 1.0f, false); break;
    default: break;
  }
  return true;
}

void GadgetSlider::Drag_Thumb() {
  // Without travel the division below would fail, and 0 is the only place for the thumb.
  if (Travel <= 0.0001f) {
    Set_Value(0.0f, false);
    return;
  }
  if (PartUnderMouse == PART_NONE &&
      (MouseX < AreaMinX - DRAG_TOLERANCE || MouseX > AreaMaxX + DRAG_TOLERANCE || MouseY < AreaMinY - DRAG_TOLERANCE ||
       MouseY > AreaMaxY + DRAG_TOLERANCE)) {
    // Straying too far from the slider brings back the value from before the press; the drag
    // resumes when the mouse returns.
    Set_Value(PressValue, false);
    return;
  }
  // With GrabOffset 16.8 and TrackStart -84, a mouse at 33.6 gives 100.8, and 100.8 / 134.4 * 80 =
  // 60. Set_Value clamps positions past the end.
  const float position = Horizontal ? MouseX - GrabOffset - TrackStart : TrackStart - (MouseY - GrabOffset);
  Set_Value(position >= 0.0001f ? position / Travel * MaxValue : 0.0f, false);
}
