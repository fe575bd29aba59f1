#pragma once
// The screen fade and letterbox overlay of the scripted movie view: five channels (letterbox, fade
// opacity, red, green, blue) that move toward their targets at a rate per second, drawn as quads over
// the whole screen (the unit square, alpha blended). One overlay serves the program; the movie view
// makes it when it starts and deletes it when it goes.

#include <cstdint>
#include <vector>

#include "engine/device/draw2d.h"

struct ScreenFadeChannel {
  float Target = 0.0f;
  float Current = 0.0f;
  float Rate = 0.0f;  // per second
};

struct ScreenFadeQuad {
  Rect2D Rect;
  uint32_t Color = 0;  // alpha, red, green, blue from the high byte down
};

class ScreenFadeClass {
 public:
  enum { LETTERBOX = 0, OPACITY = 1, RED = 2, GREEN = 3, BLUE = 4, CHANNEL_COUNT = 5 };
  // A bar's share of the screen's height at full letterbox.
  static constexpr float LETTERBOX_HEIGHT = 0.125f;

  // Targets: 1 or 0, the opacity, the colour each clamped to 0..1. A time of at least 0.0001 s sets
  // each channel's rate to reach the target in that time; a shorter one jumps at once.
  void Set_Letterbox(bool on, float seconds);
  void Set_Color(float red, float green, float blue, float seconds);
  void Set_Opacity(float opacity, float seconds);
  // Moves the channels by the step (ms) and builds the quads of the frame.
  void Update(uint32_t frame_step_ms);

  const ScreenFadeChannel& Channel(int index) const { return Channels[index]; }
  const std::vector<ScreenFadeQuad>& Quads() const { return QuadList; }

 private:
  static void Start(ScreenFadeChannel& channel, float target, float seconds);
  ScreenFadeChannel Channels[CHANNEL_COUNT];
  std::vector<ScreenFadeQuad> QuadList;
};

// The program's overlay and its renderer.
void Screen_Fade_Init();
void Screen_Fade_Shutdown();
void Screen_Fade_Update(uint32_t frame_step_ms);
void Screen_Fade_Render();
void Screen_Fade_Set_Letterbox(bool on, float seconds);
void Screen_Fade_Set_Color(float red, float green, float blue, float seconds);
void Screen_Fade_Set_Opacity(float opacity, float seconds);
// The overlay, null before Screen_Fade_Init and after Screen_Fade_Shutdown.
const ScreenFadeClass* Screen_Fade_Peek();
