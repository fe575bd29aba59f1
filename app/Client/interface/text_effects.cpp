// The effect step of a text object: one frame of one effect definition, the mouse-over and click
// tests, the hold counters that bring properties back to rest, and the preparation of the on effects
// when the text changes. K is the frame step (time since shown minus its previous value) and t the
// time since shown, both in milliseconds.

#include <algorithm>
#include <cmath>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/text_sound_player.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr float OMEGA = 0.0062831f;  // radians per ms at one cycle a second
// Slightly under 1 / 255, so that a full channel of 255 comes to 0.999998 and not above 1.
constexpr float BYTE_TO_UNIT = 0.00392156f;

// Lands exactly on v and does not overshoot: 0.9 toward 1 with d = 0.25 gives 1. FADE, SCALE and
// MOVE depend on this, as they test for their end with ==. d has to be positive or 0; a negative
// one moves x away from v.
void Move_Toward(float& x, float v, float d) {
  if (x > v)
    x = std::max(v, x - d);
  else if (x < v)
    x = std::min(v, x + d);
}

// With Rand giving 0 to 32767, c starts between 48 and 122. The two jumps step over the
// punctuation between '9' and 'A' and between 'Z' and 'a', so the result is a digit or a letter:
// 58 becomes 65, 'A'. The letters A to G and a to f come up twice as often, being reached both
// directly and by a jump.
char Random_Character() {
  int c = 48 + plat::Rand() / 442;
  if (c > 57 && c < 65)
    c += 7;
  else if (c > 90 && c < 97)
    c += 6;
  return static_cast<char>(c);
}

void Play(const std::string& name, float volume, float duration) {
  if (TextSoundPlayer* player = TextSoundPlayer::Get_Instance()) player->Play(name.c_str(), volume, duration);
}

}  // namespace

// While AltColorFlag is set this is the same record as Alternate_Record, so CYCLE then has no
// swing and GLOW nothing brighter to go to.
const TextColorClass* FontSys::Selected_Record() const { return AltColorFlag ? AltColorRecord : ColorRecord; }
const TextColorClass* FontSys::Alternate_Record() const { return AltColorRecord; }

// Runs one frame of one effect; a null effect or an unknown type does nothing. Effects that change
// a property set its hold counter to 2, and Update_Effect_Counters takes one off per call. An
// effect applied again between two countdowns therefore keeps its property, and one that stops
// loses it on the second countdown.
void FontSys::Apply_Effect(const TextEffectClass* effect) {
  if (effect == nullptr || effect->EffectType < 1 || effect->EffectType > EFFECT_TYPE_COUNT) return;
  const TextEffectClass& e = *effect;
  const int K = TimeSinceShown - PreviousShown;
  const float omega = e.Speed * OMEGA;
  switch (e.EffectType) {
    case PULSE:
      // HoverCount is 1 on the first frame the mouse is over the text. Restarting the wave there
      // makes it begin at sin 0, at the normal size and without a jump.
      if (HoverCount == 1) RunningTotal = 0;
      // At Speed 1 and Intensity 0.2 the scale peaks at 1.2 after 250 ms, a quarter of the one
      // second cycle.
      GlyphScale = 1.0f + e.Intensity * std::sin(float(RunningTotal) * omega);
      ScaleHold = 2;
      // A wave has no end of its own, so it reports completion at once; otherwise a STAY that
      // waits for completion would be held up by it.
      Complete = true;
      Mark_Changed();
      break;
    case BLINK: {
      if (HoverCount == 1) RunningTotal = 0;
      // A Speed of 0, below 0 or above 500 would give a period under 1 ms: it is held at 1 ms, and
      // a Speed that is not a number blinks at the slowest period an int holds.
      float period_f = e.Speed > 0.0f ? 500.0f / e.Speed : 0.0f;
      // A very small Speed makes the quotient too large for an int, so it is held back before the
      // cast.
      if (!(period_f < 2.0e9f)) period_f = 2.0e9f;
      const int period = std::max(1, static_cast<int>(period_f));
      // The second remainder brings a negative total into the range 0 to period - 1.
      const int r = ((RunningTotal % period) + period) % period;
      const float half = float(period) * 0.5f;
      // A triangle wave. Speed 1 gives a period of 500 and a half of 250: alpha is 0 at r = 0, 0.5
      // at 125, 1 at 250 and 0.5 again at 375.
      Current[3] = float(r) <= half ? float(r) / half : float(period - r) / half;
      AlphaHold = 2;
      Complete = true;
      Mark_Changed();
      break;
    }
    case ROTATE: {
      if (HoverCount == 1) {
        Squash = -1.0f;
        RotateClock = 0;
      }
      float a = float(RotateClock) * omega;
      // Squash rests at -1, and 0 is edge-on. Equal Initial and Intensity mean an endless turn
      // between -1 and 1. Otherwise it is a single quarter turn, about 250 ms at Speed 1: with
      // Initial below Intensity it opens from 0 to -1, else it closes from -1 to 0.
      if (e.Initial == e.Intensity) {
        Squash = -std::cos(a);
        Complete = true;
      } else {
        if (a >= 1.5707963f) {
          a = 1.5707963f;
          Complete = true;
        }
        Squash = e.Initial < e.Intensity ? -std::sin(a) : -std::cos(a);
      }
      RotateHold = 2;
      RotateClock += K;
      Mark_Changed();
      break;
    }
    case FADE: {
      // Alpha per millisecond: at Speed 1 a fade from 0 to 1 takes 2000 ms.
      const float s = e.Speed * 0.0005f;
      // A negative Initial means starting from whatever alpha the text has now. Otherwise the
      // value is worked out afresh from FadeClock, which must then begin at 0 for each fade.
      if (e.Initial < 0.0f) {
        Move_Toward(Current[3], e.Intensity, float(K) * s);
      } else {
        if (e.Initial < e.Intensity)
          Current[3] = std::min(e.Intensity, e.Initial + s * float(FadeClock));
        else
          Current[3] = std::max(e.Intensity, e.Initial - s * float(FadeClock));
        FadeClock += K;
      }
      if (Current[3] == e.Intensity) Complete = true;
      AlphaHold = 2;
      Mark_Changed();
      break;
    }
    case RANDLETTER:
      Apply_Randletter(e);
      break;
    case LETTER:
      Apply_Letter_Window(e, true);
      break;
    case WIPE:
      Apply_Letter_Window(e, false);
      break;
    case SCROLL:
      // Layout units for this frame: at Speed 1 the text moves 20 units a second, so 0.32 in a 16
      // ms frame.
      Apply_Scroll(e, float(K) * e.Speed * 0.02f);
      break;
    case MOVE: {
      const float d = float(K) * e.Speed * 0.02f;
      const Vector3 origin = AbsolutePosition ? AbsoluteAnchor : Get_Position();
      // Target is a fraction of the 640 x 480 layout, while CurrentPosition is relative to the
      // text's origin. Target.x = 0.25 is 160, and with an origin at 100 the text has to reach 60.
      const float tx = Entry.Target.x * 640.0f - origin.x, ty = Entry.Target.y * 480.0f - origin.y;
      Mark_Changed();
      // Tested before the step, so completion is reported on the frame after the arrival.
      if (CurrentPosition.x == tx && CurrentPosition.y == ty) {
        Complete = true;
      } else {
        Move_Toward(CurrentPosition.x, tx, d / DivisorX);
        Move_Toward(CurrentPosition.y, ty, d / DivisorY);
        Complete = false;
      }
      break;
    }
    case SCALE: {
      // At Speed 1 growing from 1 to 2 takes 500 ms. As with FADE, a negative Initial starts from
      // the present scale and leaves ScaleClock alone.
      const float s = e.Speed * 0.002f;
      if (e.Initial < 0.0f) {
        Move_Toward(GlyphScale, e.Intensity, float(K) * s);
      } else {
        if (e.Initial < e.Intensity)
          GlyphScale = std::min(e.Intensity, e.Initial + s * float(ScaleClock));
        else if (e.Initial > e.Intensity)
          GlyphScale = std::max(e.Intensity, e.Initial - s * float(ScaleClock));
        ScaleClock += K;
      }
      if (GlyphScale == e.Intensity) Complete = true;
      ScaleHold = 2;
      Mark_Changed();
      break;
    }
    case GLOW: {
      // Without colour records (Color names no colour) the colour effects leave the colour alone.
      const TextColorClass* sel = Selected_Record();
      const TextColorClass* alt = Alternate_Record();
      if (sel != nullptr && alt != nullptr) {
        // Each channel takes the brighter of the two records on its own, so the glow can be a
        // colour that neither record holds: (200, 0, 0) and (0, 0, 150) give (200, 0, 150).
        Target[0] = float(std::max(sel->Red, alt->Red)) * BYTE_TO_UNIT;
        Target[1] = float(std::max(sel->Green, alt->Green)) * BYTE_TO_UNIT;
        Target[2] = float(std::max(sel->Blue, alt->Blue)) * BYTE_TO_UNIT;
        ColorHold = 2;
      }
      Mark_Changed();
      break;
    }
    case DROP:
      DoubleDraw = true;
      ShadowX = static_cast<int>(e.Offset.x);
      ShadowY = static_cast<int>(e.Offset.y);
      Complete = true;
      break;
    case STAY:
      Apply_Stay(e);
      break;
    case SHAKE: {
      const int r1 = plat::Rand();
      const int r2 = plat::Rand();
      // The last factor is 1 / 32768, which spreads the offset evenly around 0. With Intensity 4 a
      // random 0 gives 2, 24576 gives -1 and 32767 just over -2.
      EffectOffset.x = e.Intensity * 0.5f - float(r1) * e.Intensity * 0.000030517578125f;
      EffectOffset.y = e.Intensity * 0.5f - float(r2) * e.Intensity * 0.000030517578125f;
      OffsetHold = 2;
      Complete = true;
      Mark_Changed();
      break;
    }
    case TOGGLE: {
      // A channel crosses its full range in 100 ms at Speed 1. Completion is reported at once,
      // without waiting for the colour to arrive.
      const float d = float(K) * e.Speed * 0.01f;
      if (const TextColorClass* alt = Alternate_Record()) {
        Move_Toward(Target[0], float(alt->Red) * BYTE_TO_UNIT, d);
        Move_Toward(Target[1], float(alt->Green) * BYTE_TO_UNIT, d);
        Move_Toward(Target[2], float(alt->Blue) * BYTE_TO_UNIT, d);
        ColorHold = 2;
      }
      Complete = true;
      Mark_Changed();
      break;
    }
    case REVERT:
      Apply_Revert(e, false);
      break;
    case SCROLL_REVERT:
      Apply_Revert(e, true);
      break;
    case CYCLE: {
      if (HoverCount == 1) RunningTotal = 0;
      const float v = std::sin(float(RunningTotal) * omega);
      const TextColorClass* sel = Selected_Record();
      const TextColorClass* alt = Alternate_Record();
      if (sel != nullptr && alt != nullptr) {
        const int S[3] = {sel->Red, sel->Green, sel->Blue};
        const int A[3] = {alt->Red, alt->Green, alt->Blue};
        for (int c = 0; c < 3; ++c) {
          // Swings between the two colours about their mean. Channels of 100 and 200 give half 50
          // and mean 150: v = -1 shows the selected 100, v = 1 the alternate 200.
          const int half = (A[c] - S[c]) / 2, mean = (S[c] + A[c]) / 2;
          Target[c] = (float(half) * v + float(mean)) * BYTE_TO_UNIT;
        }
        ColorHold = 2;
      }
      Mark_Changed();
      break;
    }
    case SWITCH:
      // SwitchCount grows on each frame, so the font flips once and not on every frame. It flips
      // again after Apply_Stay or Is_Clicked has put the count back to 0, or when a new hover
      // begins with no click effect running.
      if (SwitchCount == 0 || (HoverCount == 1 && RemainingEffect == 0)) Use_Alt_Font(AltFontIndex ? 0 : 1);
      Complete = true;
      ++SwitchCount;
      Mark_Changed();
      break;
    case STRETCH: {
      // Spacing per millisecond: at Speed 1, from an Initial of 0, it is 10 after 200 ms.
      const float s = e.Speed * 0.05f;
      float v;
      if (e.Initial < e.Intensity)
        v = std::min(e.Intensity, e.Initial + s * float(StretchClock));
      else
        v = std::max(e.Intensity, e.Initial - s * float(StretchClock));
      // A spacing not strictly between -1000 and 1000 gives way to the end value, itself limited
      // to that range, before the cast to int.
      if (!(v > -1000.0f && v < 1000.0f)) v = std::clamp(e.Intensity, -1000.0f, 1000.0f);
      StretchSpacing = static_cast<int>(v);
      Render_String_Spaced(Ellipsis ? Shown + "..." : Shown, StretchSpacing);
      // The new spacing changes the size of the rendered text, so the visible window has to follow
      // or it would cut the stretched letters off.
      TextWidth = TextTexture.Get_Text_Width();
      TextHeight = TextTexture.Get_Text_Height();
      WindowRight = TextWidth;
      WindowBottom = TextHeight;
      StretchClock += K;
      if (v == e.Intensity) Complete = true;
      // When this runs out, Update_Effect_Counters renders the string again without the
      // stretching.
      TextHold = 2;
      Mark_Changed();
      break;
    }
    default:
      break;
  }
}

// Shows the string with its unsettled letters replaced, settling one more for every 200 ms at
// Speed 1. DIR_RIGHT settles from the front, DIR_LEFT from the end, and any other direction in
// random order, remembered in LetterFlags and counted in SettledLetters. Those two have to be
// reset together.
void FontSys::Apply_Randletter(const TextEffectClass& e) {
  const int L = static_cast<int>(Shown.size());
  const float due = float(TimeSinceShown) * e.Speed;
  // The bound is applied before the cast, as a long time at a high Speed would not fit an int.
  const int m = due > 0.0f ? (due < 2.0e9f ? static_cast<int>(due) / 200 : 10000000) : 0;
  const int n = std::min(L, m);
  std::string S = Shown;
  if (e.Direction == DIR_RIGHT) {
    for (int i = n; i < L; ++i) S[size_t(i)] = Random_Character();
  } else if (e.Direction == DIR_LEFT) {
    for (int i = 0; i < L - n; ++i) S[size_t(i)] = Random_Character();
  } else {
    // Flags exist for the first MAX_LETTERS positions; later letters always show as they are.
    const int flagged = std::min(L, MAX_LETTERS);
    const int due_flags = std::min(n, flagged);
    if (SettledLetters > due_flags) {  // the text or the clock went back: settle afresh
      std::fill(std::begin(LetterFlags), std::end(LetterFlags), uint8_t(0));
      SettledLetters = 0;
    }
    while (SettledLetters < due_flags) {
      const int u = flagged - SettledLetters;
      // Picks one of the u letters still unsettled. With u = 10 the divisor is 3276, and the
      // highest random, 32767, gives 10, hence the limit to u - 1.
      int j = plat::Rand() / (32768 / u);
      if (j >= u) j = u - 1;
      // Counts j down over unsettled positions only, so j = 2 settles the third of them and no
      // letter is settled twice.
      for (int i = 0; i < flagged; ++i) {
        if (LetterFlags[i]) continue;
        if (j-- == 0) {
          LetterFlags[i] = 1;
          break;
        }
      }
      ++SettledLetters;
    }
    for (int i = 0; i < flagged; ++i) {
      const bool settled = LetterFlags[i] != 0;
      // From an Intensity of 1 up the text forms, settled letters being its own; below 1 it
      // dissolves, settled letters being the replaced ones. Initial chooses between random
      // characters and blanks as the replacement.
      const bool own = e.Intensity >= 1.0f ? settled : !settled;
      if (!own) S[size_t(i)] = e.Initial > 0.0f ? Random_Character() : ' ';
    }
  }
  if (Ellipsis) S += "...";
  Render_String(S);
  WindowLeft = 0;
  // Random letters differ in width, so the width is taken again from each rendering.
  TextWidth = WindowRight = TextTexture.Get_Text_Width();
  // Strictly greater: five letters at Speed 1 are all settled at 1000 ms, but completion follows
  // at 1200 ms.
  Complete = m > L;
  Mark_Changed();
}

// Reveals or hides the text by moving one edge of its visible window. c is how far the edge has
// come, in pixels: the width of the letters due so far, one per 200 ms at Speed 1, or for a wipe
// 10 pixels a second. A positive Intensity reveals; 0 or less hides.
void FontSys::Apply_Letter_Window(const TextEffectClass& e, bool by_letters) {
  Complete = false;
  const float t = float(TimeSinceShown);
  int c;
  if (by_letters) {
    const int L = static_cast<int>(Shown.size());
    const float due = t * e.Speed;
    const int n = std::min(L, due > 0.0f ? (due < 2.0e9f ? static_cast<int>(due) / 200 : L) : 0);
    // Measures the letters at the end from which the window moves: the first n for DIR_RIGHT, the
    // last n otherwise.
    const std::string part = e.Direction == DIR_RIGHT ? Shown.substr(0, size_t(n)) : Shown.substr(size_t(L - n));
    c = std::max(1, Font ? Font->Get_String_Width(part.c_str()) : 0);
  } else {
    const float px = t * e.Speed * 0.01f;
    c = std::max(1, px < 2.0e9f ? static_cast<int>(px) : 2000000000);
  }
  const int w = TextWidth, h = TextHeight;
  const int before[4] = {WindowLeft, WindowRight, WindowTop, WindowBottom};
  if (e.Intensity > 0.0f) {
    switch (e.Direction) {
      // With w = 100 and c = 30 the columns from 70 to 100 show. The left edge stops at 1, so that
      // is the value completion is tested against.
      case DIR_LEFT: WindowLeft = std::max(1, w - c), WindowRight = w, Complete = WindowLeft == 1; break;
      case DIR_RIGHT: WindowLeft = 0, WindowRight = std::min(c, w), Complete = WindowRight == w; break;
      case DIR_UP: WindowTop = std::max(0, h - c), WindowBottom = h, Complete = WindowTop == 0; break;
      case DIR_DOWN: WindowTop = 0, WindowBottom = std::min(c, h), Complete = WindowBottom == h; break;
      default: break;
    }
  } else {
    switch (e.Direction) {
      case DIR_LEFT: WindowLeft = 0, WindowRight = std::max(1, w - c), Complete = WindowRight == 1; break;
      // Hiding moves the opposite edge: with w = 100 and c = 30 the window runs from 30 to 100,
      // and it is empty once its left edge reaches w.
      case DIR_RIGHT: WindowLeft = std::min(c, w), WindowRight = w, Complete = WindowLeft == w; break;
      case DIR_UP: WindowTop = 0, WindowBottom = std::max(1, h - c), Complete = WindowBottom == 1; break;
      case DIR_DOWN: WindowTop = std::min(c, h), WindowBottom = h, Complete = WindowTop == h; break;
      default: break;
    }
  }
  // The window moves in whole pixels, so many frames leave it as it was and need no rebuild.
  if (before[0] != WindowLeft || before[1] != WindowRight || before[2] != WindowTop || before[3] != WindowBottom)
    Mark_Changed();
}

void FontSys::Apply_Scroll(const TextEffectClass& e, float d) {
  switch (e.Direction) {
    case DIR_UP:
      // A numbered line stops at ScrollLimit; a text with LineNumber 0 goes on rising.
      if (LineNumber > 0)
        CurrentPosition.y = std::min(CurrentPosition.y + d, ScrollLimit);
      else
        CurrentPosition.y += d / DivisorY;
      Mark_Changed();
      break;
    case DIR_DOWN:
      CurrentPosition.y -= d / DivisorY;
      Mark_Changed();
      break;
    case DIR_RIGHT:
      CurrentPosition.x += d / DivisorX;
      Mark_Changed();
      break;
    case DIR_LEFT: {
      if (Owner == nullptr) break;
      // The lookup hands over a reference, which is released once the scrolling is done.
      RenderObjClass* object = Entry.Attach.empty() ? nullptr : Owner->Get_Sub_Object_By_Name(Entry.Attach.c_str());
      const float step = d / DivisorX;
      if (object != nullptr && Entry.WrapWidth == 0.0f) {
        float a = 0.0f, unused = 0.0f;
        Get_Size_640x480(a, unused);
        // Extent is half the box, so this is 95 percent of its width: an extent of 100 gives 190.
        const float b = float(static_cast<int>(1.9f * object->Get_Bounding_Box().Extent.x));
        // A text that fits its part stays still.
        if (a > b) {
          CurrentPosition.x -= step;
          ScrollOffset += step;
          // Once the whole text has passed, it re-enters from the right. With a = 300 and b = 190
          // it jumps 490 to the right and the offset becomes -190, one box width before its
          // starting place.
          if (ScrollOffset > a) {
            CurrentPosition.x += b + a;
            ScrollOffset = -b;
          }
          Mark_Changed();
        }
      } else {
        CurrentPosition.x -= step;
        // WrapWidth is a fraction of the 640 units: 0.5 jumps back by 320 each time. Subtracting
        // the width keeps the overshoot, so the speed stays even.
        if (Entry.WrapWidth > 0.0f) {
          ScrollOffset += step;
          if (ScrollOffset > Entry.WrapWidth * 640.0f) {
            CurrentPosition.x += Entry.WrapWidth * 640.0f;
            ScrollOffset -= Entry.WrapWidth * 640.0f;
          }
        }
        Mark_Changed();
      }
      if (object != nullptr) object->Release_Ref();
      break;
    }
    default:
      break;
  }
}

// Ends the current phase, after Time seconds or, with a negative Time, as soon as Complete is set.
// Since it reads Complete, the effects of the same phase should have run before it.
void FontSys::Apply_Stay(const TextEffectClass& e) {
  const float ms = e.Time * 1000.0f;
  const int T = ms >= 2.0e9f ? 2000000000 : ms <= -2.0e9f ? -1 : static_cast<int>(ms);
  const int K = TimeSinceShown - PreviousShown;
  const bool timed = T >= 0 && TimeSinceShown >= T;
  const bool on_completion = T < 0 && Complete;
  if (!timed && !on_completion) return;
  const int a = PhaseWait + K;
  const float wait = float(LineCount - LineNumber) * Entry.TimeSpacing * 1000.0f;
  if (wait > float(a) && Entry.Spacing < 0.0f) {
    PhaseWait = a;
    return;
  }
  Update_Attachment();
  // The next phase's effects count from these clocks and would otherwise start partway through.
  RotateClock = RunningTotal = FrameCounter = FadeClock = SwitchCount = StretchClock = PhaseWait = 0;
  if (on_completion) {
    TimeSinceShown = PreviousShown = 0;
    // Phase 2 is the last one: EndAction decides whether the text starts over, hides or is
    // removed.
    if (Phase == 2) {
      if (EndAction == END_RESTART)
        Phase = 0;
      else if (EndAction == END_HIDE)
        Set_Hidden(true);
      else if (EndAction == END_REMOVE)
        Remove();
    } else {
      Phase = (Phase + 1) % 3;
    }
    // A text change that was waiting is taken up here, between phases, and not in the middle of an
    // effect.
    if (PendingChange) {
      Shown = Pending;
      Rerender_Shown();
    }
  } else {
    Squash = -1.0f;
    // Both times move back by T, which keeps the overshoot and the frame step: with T = 1000,
    // times of 1016 and 1000 become 16 and 0.
    TimeSinceShown -= T;
    PreviousShown -= T;
    ++Phase;
  }
  WindowLeft = 0, WindowRight = TextWidth, WindowTop = 0, WindowBottom = TextHeight;
  Complete = false;
  SettledLetters = 0;
  std::fill(std::begin(LetterFlags), std::end(LetterFlags), uint8_t(0));
  // Zeroed directly, so no countdown fires and the properties keep their present values.
  // Apply_Revert can then ease them back, as it acts only on properties with a hold of 0.
  OffsetHold = ColorHold = RotateHold = AlphaHold = ScaleHold = TextHold = 0;
}

// Eases scale, alpha and rotation back to rest at one unit a second for Speed 1, skipping those
// another effect still holds. Position and font go back in one step, and only while the mouse is
// off the text. keep_x leaves a horizontally scrolled text where it is.
void FontSys::Apply_Revert(const TextEffectClass& e, bool keep_x) {
  const float d = float(TimeSinceShown - PreviousShown) * e.Speed * 0.001f;
  if (ScaleHold == 0 && GlyphScale != 1.0f) Move_Toward(GlyphScale, 1.0f, d), Mark_Changed();
  if (AlphaHold == 0 && Current[3] != 1.0f) Move_Toward(Current[3], 1.0f, d), Mark_Changed();
  if (RotateHold == 0 && Squash != -1.0f) Move_Toward(Squash, -1.0f, d), Mark_Changed();
  if (HoverCount != 0) return;
  if (LineNumber > 0 && CurrentPosition.y != BasePosition.y) CurrentPosition.y = BasePosition.y, Mark_Changed();
  if (!keep_x && CurrentPosition.x != BasePosition.x) {
    CurrentPosition.x = BasePosition.x;
    ScrollOffset = 0.0f;
    Mark_Changed();
  }
  if (AltFontIndex == 1) {
    AltFontIndex = 0;
    Use_Alt_Font(0);
  }
}

bool FontSys::Is_Mouse_Over() {
  if (Phase != 1 || !MouseOverEnabled) return false;
  const float W = float(DisplayWidth), H = float(DisplayHeight);
  // These are 1 / 640 and 1 / 480, turning layout units into display pixels.
  const float sx = W * 0.0015625f, sy = H * 0.00208333f;
  float mx = 0.0f, my = 0.0f;
  Input_Get_Mouse_Position(mx, my);
  // The mouse comes as fractions from the top left and is turned into pixels from the centre with
  // y up. On a 1280 x 960 display (0.75, 0.25) becomes (320, 240).
  float px = W * mx - float(DisplayWidth / 2);
  float py = float(DisplayHeight / 2) - H * my;
  bool over;
  // An attached text is tested against its clip rectangle, not against the size of its letters.
  if (AttachState == ATTACHED) {
    over = float(ClipBottom) * sy < py && py < float(ClipTop) * sy && float(ClipLeft) * sx < px &&
           px < float(ClipRight) * sx;
  } else {
    int hx = static_cast<int>(float(TextWidth / 2) + Entry.BoxOffset.x);
    int hy = static_cast<int>(float(TextHeight / 2) + Entry.BoxOffset.y);
    if (Entry.Rotate90) std::swap(hx, hy);
    const Vector3 origin = AbsolutePosition ? AbsoluteAnchor : Get_Position();
    const float cx = (origin.x + CurrentPosition.x) * sx, cy = (origin.y + CurrentPosition.y) * sy;
    // The test box is centred on the anchor, so for a text that hangs off to one side the mouse is
    // shifted by half a box instead. A left-justified text lies to the right of its anchor, hence
    // px loses hx.
    if (Entry.Justify[0] == JUSTIFY_TOP) py += float(hy);
    if (Entry.Justify[0] == JUSTIFY_BOTTOM) py -= float(hy);
    if (Entry.Justify[1] == JUSTIFY_LEFT) px -= float(hx);
    if (Entry.Justify[1] == JUSTIFY_RIGHT) px += float(hx);
    over = cy - float(hy) < py && py < cy + float(hy) && cx - float(hx) < px && px < cx + float(hx);
  }
  if (!over) {
    HoverCount = 0;
    return false;
  }
  // The step from 0 to 1 marks the start of a hover: the sound plays once, and PULSE, BLINK,
  // ROTATE and CYCLE restart their waves on seeing it.
  if (++HoverCount == 1) {
    if (ShownFlag) Play(Entry.SoundOverID, Entry.SoundOverVol, Entry.SoundOverDur);
    FrameCounter = 0;
  }
  return true;
}

// True while the click effects should run, for a new click as well as for one whose time is not
// up. HoverCount has to be current, so Is_Mouse_Over belongs before it.
bool FontSys::Is_Clicked() {
  if (Phase != 1) return false;
  bool start = false;
  if (AttachState == ATTACHED) {
    if (RemainingEffect > 0) {
      // An attached text follows Selected: losing the selection ends the effect early.
      if (Selected) return true;
      RemainingEffect = 0;
      return false;
    }
    start = Selected != 0;
  } else {
    if (RemainingEffect > 0) return true;
    start = Input_Is_Key_Down(1) && HoverCount > 0;
  }
  if (!start) return false;
  const float ms = Entry.TriggerTime * 1000.0f;
  // A TriggerTime of 1 gives 1000 ms. A negative one gives 0, so that the call returns true for
  // the click but leaves no time running.
  RemainingEffect = ms >= 2.0e9f ? 2000000000 : std::max(0, static_cast<int>(ms));
  // The click effects count from the time since shown, so it restarts with the other clocks and
  // they play from their beginning.
  TimeSinceShown = PreviousShown = SwitchCount = StretchClock = FrameCounter = SettledLetters = 0;
  Complete = false;
  std::fill(std::begin(LetterFlags), std::end(LetterFlags), uint8_t(0));
  if (ShownFlag) Play(Entry.SoundClickID, Entry.SoundClickVol, Entry.SoundClickDur);
  return true;
}

// Takes one off each hold and undoes the property when its hold reaches 0. Offset, colour and text
// go back here; for rotation, fade and scale only the clock is reset, and the value itself stays
// until Apply_Revert eases it back.
void FontSys::Update_Effect_Counters() {
  if (OffsetHold > 0 && --OffsetHold == 0) EffectOffset = Vector3(0, 0, 0), Mark_Changed();
  if (RotateHold > 0 && --RotateHold == 0) RotateClock = 0;
  if (ColorHold > 0 && --ColorHold == 0) {
    if (const TextColorClass* sel = Selected_Record()) {
      Target[0] = float(sel->Red) * BYTE_TO_UNIT;
      Target[1] = float(sel->Green) * BYTE_TO_UNIT;
      Target[2] = float(sel->Blue) * BYTE_TO_UNIT;
    }
  }
  if (AlphaHold > 0 && --AlphaHold == 0) FadeClock = 0;
  if (ScaleHold > 0 && --ScaleHold == 0) ScaleClock = 0;
  if (TextHold > 0 && --TextHold == 0) {
    StretchClock = 0;
    Rerender_Shown();
  }
}

// Puts a property at the start of the given effect, so that the first frame does not show its
// resting value. Types not listed need no preparation.
void FontSys::Reset_Effect(const TextEffectClass* effect) {
  if (effect == nullptr) return;
  switch (effect->EffectType) {
    case ROTATE: Squash = -1.0f; break;
    case FADE:
      FadeClock = 0;
      Current[3] = effect->Initial;
      break;
    case RANDLETTER:
      TimeSinceShown = 0;
      SettledLetters = 0;
      std::fill(std::begin(LetterFlags), std::end(LetterFlags), uint8_t(0));
      break;
    case SCROLL:
      // Back to the entry's own place, given as a fraction of the layout: an Offset.x of 0.25 is
      // 160 units.
      CurrentPosition.x = Entry.Offset.x * 640.0f;
      CurrentPosition.y = Entry.Offset.y * 480.0f;
      break;
    case SCALE:
      ScaleClock = 0;
      GlyphScale = effect->Initial;
      break;
    default: break;
  }
}
