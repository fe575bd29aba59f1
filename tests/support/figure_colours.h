#pragma once
// The colour a part of a figure shows in a picture, told by hue: the session runs give the figures'
// clothes colours of their own and check that each part shows the hue it was given (lit as the room
// lights it, so lighter or darker, but of that hue and not washed out to grey or white).

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/figures/shiputils.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector3.h"
#include "tests/support/png_image.h"

namespace figurecolours {

// Hue in degrees (0..360) and saturation (0..1) of a colour given in 0..1 per channel.
inline void Hue_Saturation(double r, double g, double b, double& hue, double& saturation) {
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  saturation = hi > 0 ? d / hi : 0;
  hue = 0;
  if (d <= 0) return;
  double h = hi == r ? (g - b) / d : hi == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= 60;
  hue = h < 0 ? h + 360 : h;
}

inline double Hue_Distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// The meshes under a model (at any depth) whose name, after its first '.', is one of `names`.
inline void Find_Meshes(RenderObjClass* robj, const std::vector<std::string>& names, std::vector<RenderObjClass*>& out) {
  if (robj == nullptr) return;
  if (robj->Class_ID() == RenderObjClass::CLASSID_MESH) {
    const char* name = Mesh_Short_Name(robj->Get_Name());
    for (const std::string& n : names)
      if (name != nullptr && strcasecmp(name, n.c_str()) == 0) out.push_back(robj);
    return;
  }
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Find_Meshes(sub, names, out);
    sub->Release_Ref();
  }
}

// What a box of a picture (its pixels, left top inclusive, right bottom exclusive) shows of a given
// colour: empty when most of its coloured pixels (saturation 0.25 or more, not near black) have the
// given colour's hue within `tolerance` degrees and they make at least a third of the box; else what
// it shows instead.
inline std::string Shows_Colour(const png::Image& image, int left, int top, int right, int bottom, const Vector3& given,
                                double tolerance = 25) {
  double want = 0, want_saturation = 0;
  Hue_Saturation(given.x, given.y, given.z, want, want_saturation);
  std::vector<double> hues;
  int all = 0;
  double grey_sum = 0;
  for (int y = std::max(0, top); y < std::min(image.Height, bottom); ++y) {
    for (int x = std::max(0, left); x < std::min(image.Width, right); ++x) {
      const uint8_t* p = image.At(x, y);
      ++all;
      double h = 0, s = 0;
      Hue_Saturation(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, h, s);
      if (std::max({p[0], p[1], p[2]}) < 12) continue;
      if (s < 0.25) {
        grey_sum += 1;
        continue;
      }
      hues.push_back(h);
    }
  }
  if (all == 0) return "the box lies outside the picture";
  const int matching = int(std::count_if(hues.begin(), hues.end(), [&](double h) { return Hue_Distance(h, want) <= tolerance; }));
  if (3 * matching >= all) return "";
  std::string text = "given hue " + std::to_string(int(want)) + ": of " + std::to_string(all) + " pixels " +
                     std::to_string(matching) + " show it, " + std::to_string(int(grey_sum)) + " are grey or white";
  if (!hues.empty()) {
    std::nth_element(hues.begin(), hues.begin() + hues.size() / 2, hues.end());
    text += ", the coloured ones' median hue is " + std::to_string(int(hues[hues.size() / 2]));
  }
  return text;
}

}  // namespace figurecolours
