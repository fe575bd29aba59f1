#pragma once
// Whether a picture of the program's frame shows the pointer the program draws: the software mouse's
// current cursor picture at the mouse, placed by its hot spot. The picture's bright texels (the arrow's
// fill, a ring, a hand) are looked for at their places in the frame; their share that the frame shows in
// their own colour is the answer, 0 to 1.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/Client/interface/software_mouse.h"
#include "platform/d3d8/presented_picture.h"
#include "platform/window/window.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/vector3.h"
#include "tests/support/png_image.h"

namespace drawnpointer {

inline double Cursor_Shown(const png::Image& shot, const SoftwareMouseClass* mouse, int frame_width = 800,
                           int frame_height = 600) {
  if (mouse == nullptr || shot.Empty()) return 0.0;
  const MouseCursorClass* entry = Get_Mouse_Cursor(mouse->Get_Cursor());
  if (entry == nullptr || entry->Texture == nullptr) return 0.0;
  SurfaceClass* surface = entry->Texture->Get_Surface_Level(0);
  if (surface == nullptr) return 0.0;
  SurfaceClass::SurfaceDescription desc;
  surface->Get_Description(desc);
  // The picture's corner in the frame's pixels; the picture is as many pixels as the texture's texels.
  const int left = int((mouse->Get_X() + mouse->Get_Hot_X_Offset()) * float(frame_width) + 0.5f);
  const int top = int((mouse->Get_Y() + mouse->Get_Hot_Y_Offset()) * float(frame_height) + 0.5f);
  const double sx = double(shot.Width) / frame_width, sy = double(shot.Height) / frame_height;
  int bright = 0, shown = 0;
  for (int ty = 0; ty < int(desc.Height); ++ty)
    for (int tx = 0; tx < int(desc.Width); ++tx) {
      Vector3 texel;
      surface->Get_Pixel(texel, tx, ty);
      if (texel.x + texel.y + texel.z < 1.5f) continue;  // the outline, the clear around the shape
      const int x = int((left + tx) * sx), y = int((top + ty) * sy);
      if (x < 0 || y < 0 || x >= shot.Width || y >= shot.Height) continue;
      ++bright;
      const uint8_t* p = shot.At(x, y);
      const auto near = [](uint8_t got, float want) { return std::abs(int(got) - int(want * 255.0f)) <= 48; };
      if (near(p[0], texel.x) && near(p[1], texel.y) && near(p[2], texel.z)) ++shown;
    }
  surface->Release_Ref();
  return bright > 0 ? double(shown) / bright : 0.0;
}

// What the program's window shows of its last frame, the pointer with it, as a picture of the frame's size.
inline png::Image Window_Picture() {
  png::Image picture;
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  if (!plat::d3d8::Read_Shown_Picture(plat::window::Get_Main_Window(), argb, width, height)) return picture;
  picture.Resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
      uint8_t* out = picture.At(x, y);
      out[0] = uint8_t(p >> 16);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p);
    }
  return picture;
}

}  // namespace drawnpointer
