#pragma once
// The range ring of a shortcut: a small animated gauge ("if_targ") on a slot that shows whether the
// current target is within the range of the slot's weapon or ability. Frames 0 to 15 of its texture:
//   distance past twice the range     frame 0, silent
//   between the range and twice it     the frame rises toward 15 as the target nears (14 at most), and
//                                       the ring's turn winds down
//   within the range, mode 1           frame 14, still, silent
//   within the range, mode 2           frame 15, turning faster the closer the target, with the sound
//                                       "weapon_range_green_1.wav" started once on entering
// Mode 0, a negative distance (no target) or no range hide the ring and stop the sound.
//
// The owner renderer calls Update from its refresh. Main thread only.

#include <memory>

class RenderObjClass;
class UVFrameControlClass;

class ShortcutRangeGauge {
 public:
  enum : int { MODE_HIDDEN = 0, MODE_IN_RANGE_ONLY = 1, MODE_FULL = 2 };
  enum : int { SOUND_NONE = 0, SOUND_SILENT = 1, SOUND_IN_RANGE = 2 };
  static constexpr const char* MODEL_NAME = "if_targ";
  static constexpr const char* IN_RANGE_SOUND = "weapon_range_green_1.wav";

  // The ring hangs from the bone that holds the slot's object, in that object's container.
  explicit ShortcutRangeGauge(RenderObjClass* slot_object);
  ~ShortcutRangeGauge();
  ShortcutRangeGauge(const ShortcutRangeGauge&) = delete;
  ShortcutRangeGauge& operator=(const ShortcutRangeGauge&) = delete;

  // Distance and range in world units.
  void Update(float distance, float range, int mode, bool with_sound);

  RenderObjClass* Peek_Render_Object() const { return RenderObject; }
  int Get_Frame() const { return Frame; }
  float Get_Angle() const { return Angle; }
  int Get_Sound_State() const { return Sound_State; }
  bool Is_Shown() const;

 private:
  void Set_Sound_State(int state);
  void Stop_Sound();
  void Set_Shown(bool shown);

  RenderObjClass* RenderObject = nullptr;
  std::unique_ptr<UVFrameControlClass> UVControl;
  int Frame = -1;
  float Angle = 0.0f;
  void* Sound = nullptr;
  int Sound_State = SOUND_NONE;
};
