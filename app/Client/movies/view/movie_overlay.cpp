/*
 * Moves the fade and letterbox channels over time and turns their values into coloured quads. The
 * setters give a channel a target and a rate, Update advances the channels and rebuilds the quad
 * list, and the free functions copy that list into a 2D renderer and draw it. The free functions
 * share one overlay object and do nothing while it does not exist, so a fade set before
 * Screen_Fade_Init is lost.
 */
#include "app/Client/movies/view/movie_overlay.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float MIN_TIME = 0.0001f;

struct OverlayState {
  ScreenFadeClass Fade;
  Draw2DClass Renderer;
};
std::unique_ptr<OverlayState> Overlay;

uint32_t Byte_Of(float value) {
  // Truncated toward zero as an integer, then kept in a byte.
  const int v = int(value * 255.0f);
  return uint32_t(std::clamp(v, 0, 255));
}

}  // namespace

void ScreenFadeClass::Start(ScreenFadeChannel& channel, float target, float seconds) {
  channel.Target = target;
  if (seconds >= MIN_TIME) {
    // The rate is signed: from 0.25 to 1 in 0.5 s gives 1.5 per second, and the way back gives
    // -1.5.
    channel.Rate = (channel.Target - channel.Current) / seconds;
  } else {
    channel.Current = channel.Target;
    channel.Rate = 0.0f;
  }
}

void ScreenFadeClass::Set_Letterbox(bool on, float seconds) { Start(Channels[LETTERBOX], on ? 1.0f : 0.0f, seconds); }

void ScreenFadeClass::Set_Color(float red, float green, float blue, float seconds) {
  Start(Channels[RED], std::clamp(red, 0.0f, 1.0f), seconds);
  Start(Channels[GREEN], std::clamp(green, 0.0f, 1.0f), seconds);
  Start(Channels[BLUE], std::clamp(blue, 0.0f, 1.0f), seconds);
}

void ScreenFadeClass::Set_Opacity(float opacity, float seconds) { Start(Channels[OPACITY], opacity, seconds); }

void ScreenFadeClass::Update(uint32_t frame_step_ms) {
  const float seconds = float(frame_step_ms) * 0.001f;
  for (ScreenFadeChannel& c : Channels) {
    const float step = c.Rate * seconds;
    // Magnitudes are compared so that one test serves both directions. After arrival the distance
    // is 0, so a rate that stays cannot carry the channel past its target.
    if (std::fabs(step) > std::fabs(c.Target - c.Current))
      c.Current = c.Target;  // the rate stays
    else
      c.Current += step;
  }
  QuadList.clear();
  const float opacity = Channels[OPACITY].Current;
  if (opacity > 0.0f) {
    const uint32_t color = (Byte_Of(opacity) << 24) | (Byte_Of(Channels[RED].Current) << 16) |
                           (Byte_Of(Channels[GREEN].Current) << 8) | Byte_Of(Channels[BLUE].Current);
    QuadList.push_back({Rect2D{-1.0f, -1.0f, 1.0f, 1.0f}, color});
  }
  const float letterbox = Channels[LETTERBOX].Current;
  if (letterbox > 0.0f) {
    // At a letterbox value of 0.5 the height is 0.0625, so the bars cover 0 to 0.0625 and 0.9375
    // to 1.
    const float h = letterbox * LETTERBOX_HEIGHT;
    QuadList.push_back({Rect2D{0.0f, 0.0f, 1.0f, h}, 0xFF000000u});
    QuadList.push_back({Rect2D{0.0f, 1.0f - h, 1.0f, 1.0f}, 0xFF000000u});
  }
}

void Screen_Fade_Init() {
  Overlay = std::make_unique<OverlayState>();
  Overlay->Renderer.Set_Coordinate_Range(Rect2D{0.0f, 0.0f, 1.0f, 1.0f});
  Overlay->Renderer.Enable_Alpha(true);
}

void Screen_Fade_Shutdown() { Overlay.reset(); }

void Screen_Fade_Update(uint32_t frame_step_ms) {
  if (Overlay == nullptr) return;
  Overlay->Fade.Update(frame_step_ms);
  // Emptied first, or the quads of earlier frames would pile up under the new ones.
  Overlay->Renderer.Reset();
  for (const ScreenFadeQuad& quad : Overlay->Fade.Quads()) Overlay->Renderer.Add_Quad(quad.Rect, quad.Color);
}

void Screen_Fade_Render() {
  if (Overlay != nullptr) Overlay->Renderer.Render();
}

void Screen_Fade_Set_Letterbox(bool on, float seconds) {
  if (Overlay != nullptr) Overlay->Fade.Set_Letterbox(on, seconds);
}
void Screen_Fade_Set_Color(float red, float green, float blue, float seconds) {
  if (Overlay != nullptr) Overlay->Fade.Set_Color(red, green, blue, seconds);
}
void Screen_Fade_Set_Opacity(float opacity, float seconds) {
  if (Overlay != nullptr) Overlay->Fade.Set_Opacity(opacity, seconds);
}
const ScreenFadeClass* Screen_Fade_Peek() { return Overlay != nullptr ? &Overlay->Fade : nullptr; }
