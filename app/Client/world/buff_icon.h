#pragma once
// BuffIconClass: the gadget that shows one active buff in the heads-up display's buff display. It
// fades in over one second when the buff starts or is renewed, stays steady while 30 seconds or more
// remain, and in the last 30 seconds pulses faster and faster (3 radians per second at 30 seconds
// left, 15 at the end and when no end time is set). An icon with a texture scroller also scrolls its
// texture while scrolling is on.
//
// The icon's state (0 to 1) is shown as the opacity of its render object.

#include <cstdint>

#include "app/Client/interface/small_controls.h"

class RenderObjClass;
class WorldClientInterface;

class BuffIconClass : public UVScrollButtonClass {
 public:
  // Milliseconds before the end from which the icon pulses.
  static constexpr int64_t WarningTime = 30000;

  // buff_info is the buff's description record (not owned); removal_time is in milliseconds of the
  // client's clock, 0 for none; scrolling is the part whose texture scrolls, or null.
  BuffIconClass(WorldClientInterface* client, const void* buff_info, int64_t removal_time, RenderObjClass* object,
                RenderObjClass* scrolling = nullptr);
  ~BuffIconClass() override;

  void Set_Removal_Time(int64_t removal_time);
  // The flag of the buff is not used.
  void Start_Fade_In(int flag = 0);
  // True when no end time is set or the end lies before the client's current time.
  bool Is_Expired() const;
  // Once a frame.
  void Update();
  void Update_Scroll() override { Update(); }

  const void* Peek_Buff_Info() const { return BuffInfo; }
  int64_t Get_Removal_Time() const { return RemovalTime; }
  float Get_Fade_Time() const { return FadeTime; }
  float Get_Phase() const { return Phase; }
  float Get_Object_State() const { return ObjectState; }

  // The pulse speed in radians per second with that many milliseconds left (0 when none are set).
  static float Pulse_Speed(int64_t remaining);
  // A millisecond difference as 32 bits; one that does not fit is reported and saturated.
  static int32_t Duration_To_Int32(int64_t time);

 private:
  void Set_Object_State(float state);
  uint32_t Now() const;

  const void* BuffInfo;
  int64_t RemovalTime;
  float FadeTime = 0.0f;
  float Phase = 0.0f;
  WorldClientInterface* Client;
  float ObjectState = 1.0f;
  float ScrollOffset = 0.0f;
};
