/*
 * Drives the opacity of a buff icon from the time its buff has left. Update runs once a frame and
 * picks one of three modes: fading in, steady, or pulsing. Phase is shared between them, as
 * elapsed seconds during a fade and as an angle in radians during the pulse, while FadeTime is
 * above 0 only during a fade.
 */
#include "app/Client/world/buff_icon.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/Client/interface/uv_control.h"
#include "app/Client/world/world_client.h"
#include "app/shared/auxdata/delta_time.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

BuffIconClass::BuffIconClass(WorldClientInterface* client, const void* buff_info, int64_t removal_time,
                             RenderObjClass* object, RenderObjClass* scrolling)
    : UVScrollButtonClass(object, scrolling, 1.0f, 0.0f, 0),
      BuffInfo(buff_info),
      RemovalTime(removal_time),
      Client(client) {
  Set_State_Bits(GADGET_STATE_DOUBLE_CLICK | GADGET_STATE_IN_LIST, false);
}

BuffIconClass::~BuffIconClass() = default;

// Also cancels a running fade, so Start_Fade_In has to be called after this, not before.
void BuffIconClass::Set_Removal_Time(int64_t removal_time) {
  RemovalTime = removal_time;
  FadeTime = Phase = 0.0f;
}

void BuffIconClass::Start_Fade_In(int /*flag*/) {
  FadeTime = 1.0f;
  Phase = 0.0f;
}

uint32_t BuffIconClass::Now() const { return Client != nullptr ? Client->Get_Client_Time() : 0; }

// A buff that ends exactly now is not expired yet, since the difference is 0.
bool BuffIconClass::Is_Expired() const { return RemovalTime == 0 || Client_Time_Until(RemovalTime, Now()) < 0; }

int32_t BuffIconClass::Duration_To_Int32(int64_t time) {
  if (time > INT_MAX) {
    FAIL_IF(time > INT_MAX);
    return INT_MAX;
  }
  if (REPORT_IF(time < INT_MIN)) return INT_MIN;
  return int32_t(time);
}

// Speed rises in whole steps: 15000 ms left gives 15000 * 0.0005 = 7.5, cut to 7. The lower clamp
// holds it at 3 until 22 seconds are left.
float BuffIconClass::Pulse_Speed(int64_t remaining) {
  const int32_t k = Duration_To_Int32(WarningTime - remaining);
  const float speed = std::trunc(float(k) * 0.0005f);
  return std::clamp(speed, 3.0f, 15.0f);
}

void BuffIconClass::Set_Object_State(float state) {
  ObjectState = state;
  Set_Opacity(state);
}

void BuffIconClass::Update() {
  const float dt = float(QF3D::Get_Frame_Time()) * 0.001f;
  const int32_t until = Client_Time_Until(RemovalTime, Now());
  // An end time that is unset or past counts as 0 left, which selects the pulse at full speed.
  const int64_t remaining = (RemovalTime != 0 && until >= 0) ? until : 0;
  if (FadeTime > Phase) {
    Phase += dt;
    // A fade that lands exactly on its end is over as well, so it cannot come back once the pulse
    // angle wraps below it.
    if (Phase >= FadeTime) {
      FadeTime = Phase = 0.0f;
      Set_Object_State(1.0f);
    } else {
      Set_Object_State(Phase / FadeTime);
    }
  } else if (remaining >= WarningTime) {
    Set_Object_State(1.0f);
    FadeTime = Phase = 0.0f;
  } else {
    // The angle stays small so that its precision holds however long the icon pulses.
    Phase = std::fmod(Phase + Pulse_Speed(remaining) * dt, 6.2831853f);
    // Maps the cosine to 0..1. The steady mode leaves Phase at 0, where this gives 1, so the pulse
    // starts without a jump; at half a turn the icon is invisible.
    Set_Object_State((std::cos(Phase) + 1.0f) * 0.5f);
  }
  if (UVControlClass* control = Peek_UV_Control(); control != nullptr && Is_Scrolling()) {
    ScrollOffset += dt;
    control->Set_Offset(Vector2(ScrollOffset, 0.0f));
  }
}
