/*
 * Turns mouse events on the cockpit view into steering, throttle and target choice.
 * CockpitMouseSteeringClass::Fire_Event takes x and y as fractions from 0 to 1, sends turn, tilt
 * and move packets and gives the link the matching steering calls. Steering, ThrottleEngaged and
 * the last mouse cell live on between events, so packets go out on changes and the end of steering
 * can be noticed.
 */
#include "app/Client/hud/viewbttn.h"

#include <algorithm>

#include "app/Client/hud/hud_session_link.h"
#include "app/Client/hud/target_find.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkcommand.h"
#include "base/report/debug_report.h"

bool MouseCellClass::Update(uint32_t /*time*/, float x, float y) {
  G_ASSERT(x >= 0.0f && x <= 1.0f);
  G_ASSERT(y >= 0.0f && y <= 1.0f);
  // Truncation sorts positions into cells: with a Width of 0.1, x at 0.25 and at 0.28 both fall in
  // column 2, so the second reports no change.
  const int column = static_cast<int>(x / Width);
  const int row = static_cast<int>(y / Height);
  if (column == Column && row == Row) return false;
  Column = column;
  Row = row;
  return true;
}

ViewButtonGadgetClass::ViewButtonGadgetClass(int left, int top, int width, int height, uintptr_t owner)
    : RectGadgetClass(left, top, width, height, ACCEPTED), Owner(owner) {}

bool ViewButtonGadgetClass::Fire_Event(InputEvent& /*event*/, float /*x*/, float /*y*/, uint32_t flags) {
  LastFlags = flags;
  return (flags & ACCEPTED) != 0;
}

bool ViewButtonGadgetClass::Process_Input(InputEvent& event, float x, float y, uint32_t flags) {
  if (Hit_Test(x, y) && RectGadgetClass::Process_Input(event, x, y, flags)) return true;
  // A release gets through even off the rectangle, so LastFlags still records it; the result stays
  // false because the input was not taken here.
  const uint32_t release = flags & (GADGET_LEFT_RELEASE | GADGET_RIGHT_RELEASE);
  if (release != 0) Fire_Event(event, x, y, release);
  return false;
}

CockpitMouseSteeringClass::CockpitMouseSteeringClass(HudSessionLink* link, MouseSteeringContext* context,
                                                     bool throttle_right_mouse)
    : Link(link), Context(context), ThrottleRightMouse(throttle_right_mouse) {}

int CockpitMouseSteeringClass::Arrow_Cursor(float x, bool thrust) {
  // Seven arrows span the width: x of 0.5 gives 3, the middle one, and x of 1.0 gives 7, which the
  // clamp brings to 6.
  const int arrow = std::clamp(static_cast<int>(x * 7.0f), 0, 6);
  return arrow + (thrust ? CURSOR_ARROWS_THRUST : CURSOR_ARROWS);
}

bool CockpitMouseSteeringClass::Fire_Event(GadgetClass* gadget, InputEvent& event, float x, float y, uint32_t flags) {
  if (gadget == nullptr || Link == nullptr || Context == nullptr) return false;
  // 1. Events the gadget does not take, and any while a drag picture rides on the mouse.
  if ((flags & gadget->Get_Event_Mask()) == 0) return false;
  if (Context->Mouse_Has_Drag_Picture()) return false;
  // 2. Shift and the ship's locks.
  const bool shift = Context->Is_Shift_Down();
  bool lock_speed = false, lock_orient = false;
  Context->Get_Ship_Locks(lock_speed, lock_orient);
  // 3. The framework's pass: a press takes the mouse, a release gives it back.
  const bool result = gadget->GadgetClass::Fire_Event(event, x, y, flags);
  if ((flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) != 0) {
    // If the gadget cannot take the mouse, the press ends here without steering or targeting.
    if (!gadget->Set_Sticky()) return result;
  } else if ((flags & (GADGET_LEFT_RELEASE | GADGET_RIGHT_RELEASE)) != 0) {
    gadget->Release_Sticky();
  }
  // 4-5. The object under the mouse, and whether the mouse steers.
  ClientObjectClass* over = Context->Get_Mouse_Over();
  // Holding the right button steers even over an object; a press without the held flag steers only
  // over empty space, and Shift blocks both.
  const bool wanted = !shift && ((flags & GADGET_RIGHT_DOWN) != 0 || ((flags & GADGET_RIGHT_PRESS) != 0 && over == nullptr));
  const int32_t player = Link->Get_Player_ID();
  int cursor = CURSOR_POINTER;
  // 6. Steering.
  if (wanted && !(lock_speed && lock_orient)) {
    Steering = true;
    if (!lock_orient && Cell.Update(0, x, y)) {
      // Both values run from -1 to 1 with 0 at the centre: x of 0.75 gives a turn of 0.5, and y of
      // 0.25 gives a tilt of 0.5 because y is flipped.
      const float turn = (x - 0.5f) * 2.0f;
      const float tilt = (y - 0.5f) * -2.0f;
      TurnPacketClass turn_packet(player, turn);
      TiltPacketClass tilt_packet(player, tilt);
      Link->Send_Packet(turn_packet);
      Link->Send_Packet(tilt_packet);
      Link->Steer(turn, tilt);
    }
    if (!lock_speed) {
      if (!ThrottleRightMouse || Context->Get_Throttle_Mode() != 0) {
        ThrottleEngaged = false;
      } else {
        // ThrottleEngaged limits each crossing to one command: entering the middle, such as 0.5
        // and 0.5, sends forward, and reaching x of 0.8 sends stop.
        const bool outside = x <= 0.25f || x >= 0.75f || y <= 0.2f || y >= 0.8f;
        if (outside && ThrottleEngaged) {
          MovePacketClass move(player, MOVE_STOP);
          Link->Send_Packet(move);
          Link->Move(0, 0);
          ThrottleEngaged = false;
        } else if (!outside && !ThrottleEngaged) {
          MovePacketClass move(player, MOVE_FORWARD);
          Link->Send_Packet(move);
          Link->Move(1, 0);
          ThrottleEngaged = true;
        }
      }
    }
    cursor = Arrow_Cursor(x, ThrottleEngaged);
  }
  // 7. The cursor.
  Context->Set_Cursor(cursor);
  // 8. Steering has just ended.
  if (!wanted && Steering) {
    Cell.Reset();
    TurnPacketClass turn_packet(player, 0.0f);
    TiltPacketClass tilt_packet(player, 0.0f);
    Link->Send_Packet(turn_packet);
    Link->Send_Packet(tilt_packet);
    Link->Stop_Steering();
    Steering = false;
    if (ThrottleEngaged) {
      const int mode = Context->Get_Throttle_Mode();
      // The stop needs a throttle mode of zero or below and an unlocked speed; the flag is cleared
      // either way.
      if (ThrottleRightMouse && mode <= 0 && !lock_speed) {
        MovePacketClass move(player, MOVE_STOP);
        Link->Send_Packet(move);
        Link->Move(0, 0);
      }
      ThrottleEngaged = false;
    }
  }
  // 9-10. An object under the mouse: the pointer, and a left press targets it.
  if (over == nullptr) return true;
  // Replaces a steering arrow set above, so the pointer shows over an object even while steering.
  Context->Set_Cursor(CURSOR_POINTER);
  if ((flags & GADGET_LEFT_PRESS) != 0) {
    if (over->Get_Game_ID() == player) {
      Link->Reset_Chase_Camera();
    } else if (TargetFindClass* finder = Link->Get_Target_Finder()) {
      finder->Choose(over);
      Link->Play_Sound("TextClick01.wav");
    } else {
      Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
    }
  }
  return true;
}
