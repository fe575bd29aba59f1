#pragma once
// Whether the picture changes by itself. Whatever moves on the clock says so while it moves: a texture
// that scrolls or plays, a text whose effect is under way or waiting to show, a pulsing button, a blinking
// caret, a turning model; so does a change made to a text between two frames. The view takes the answer
// once a frame when it decides whether the next frame would show anything new (a still screen is not
// drawn again until something changes). Main thread only.

class FrameMotionClass {
 public:
  static void Note() { Moving = true; }
  // True when anything moved since the last take; clears the answer.
  static bool Take() {
    const bool moving = Moving;
    Moving = false;
    return moving;
  }
  static bool Peek() { return Moving; }

 private:
  static inline bool Moving = false;
};
