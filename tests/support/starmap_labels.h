#pragma once
// The star map's name labels as a player reads them in the program's screen shot: each label whose
// object's icon lies on the drawn map was drawn in the frame the shot shows, reads its object's name,
// and shows letters of its colour, standing out from the map behind them, in the box it was drawn in,
// beside its icon.
//
//   std::set<int> kinds = starmaplabels::Expect_Labels_Beside_Icons(shot, Screens.Frame_On_Screen(), *map, "starmap", client);
//
// The map's texts draw in the 640 x 480 layout spread over the map's rectangle: a box the frame records
// for them lies in that layout and is carried onto the screen's layout here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Qflib/wwstring.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/radar_label.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/hud/starmap_pip.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/png_image.h"
#include "tests/support/text_ink.h"

namespace starmaplabels {

// The least pixels of letter each character of a name leaves in its box (the map's names leave 20 or
// more; a name cut short or covered leaves fewer).
constexpr int MIN_LETTER_PIXELS_PER_CHARACTER = 8;

// How far the letters' colour lies at least from the ground's (distance in RGB steps).
constexpr int MIN_INK_CONTRAST = 100;

// How far, in the screen's layout units, a label's letters may lie from its icon's centre: the icon is
// about 8 units across, and its name begins at its edge.
constexpr float MAX_ICON_GAP = 12.0f;

// A box of the map's own layout as a box of the screen's layout.
inline probe::Box On_Screen(const StarmapPIPClass& map, const probe::Box& box) {
  const float sx = map.Get_Width() / 640.0f, sy = map.Get_Height() / 480.0f;
  return {map.Get_Left() + (box.Left + 320.0f) * sx, map.Get_Bottom() + (box.Top + 240.0f) * sy,
          map.Get_Left() + (box.Right + 320.0f) * sx, map.Get_Bottom() + (box.Bottom + 240.0f) * sy};
}

// The pixels of a box of the screen's layout that lie nearer the letters' colour than the ground's (the
// box's median colour: a name's box is mostly ground), and all its pixels. The map's letters are small
// and soft-edged, and a blinking label may be drawn short of full strength: what counts is that a pixel
// reads as letter rather than ground.
inline int Colour_Distance(const uint8_t* p, const uint8_t* q) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d += (int(p[c]) - int(q[c])) * (int(p[c]) - int(q[c]));
  return int(std::lround(std::sqrt(double(d))));
}

struct LetterCount {
  int Letters = 0, All = 0;
  uint8_t Ground[3] = {0, 0, 0};
};
inline LetterCount Count_Letters(const png::Image& shot, const probe::Box& box, const uint8_t ink[3]) {
  LetterCount out;
  if (shot.Width <= 0 || shot.Height <= 0) return out;
  const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
  const int left = std::max(0, int((box.Left + 320.0f) * sx)), right = std::min(shot.Width, int((box.Right + 320.0f) * sx + 0.999f));
  const int top = std::max(0, int((240.0f - box.Top) * sy)), bottom = std::min(shot.Height, int((240.0f - box.Bottom) * sy + 0.999f));
  std::vector<uint8_t> channels[3];
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) channels[c].push_back(shot.At(x, y)[c]);
  if (channels[0].empty()) return out;
  for (int c = 0; c < 3; ++c) {
    std::nth_element(channels[c].begin(), channels[c].begin() + channels[c].size() / 2, channels[c].end());
    out.Ground[c] = channels[c][channels[c].size() / 2];
  }
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* p = shot.At(x, y);
      out.Letters += Colour_Distance(p, ink) < Colour_Distance(p, out.Ground) ? 1 : 0;
      ++out.All;
    }
  return out;
}

// The distance from a point to a box (0 inside it), in layout units.
inline float Gap(const probe::Box& box, float x, float y) {
  const float dx = std::max({box.Left - x, 0.0f, x - box.Right}), dy = std::max({box.Bottom - y, 0.0f, y - box.Top});
  return std::sqrt(dx * dx + dy * dy);
}

// Checks every label of the map whose object's icon lies on the drawn map; gives back the kinds checked.
inline std::set<int> Expect_Labels_Beside_Icons(const png::Image& shot, const std::vector<probe::DrawnText>& frame,
                                                const StarmapPIPClass& map, const std::string& where, SpaceClientClass* client) {
  std::set<int> kinds;
  for (const auto& label : map.Get_Labels()) {
    FontSys* text = label->Peek_Text();
    ClientObjectClass* object = client != nullptr ? client->Find_Object(label->Get_Tracked_ID()) : nullptr;
    StarmapDataClass* sdata = object != nullptr ? DataBinder::Get_Starmap_Data(object, false) : nullptr;
    if (text == nullptr || sdata == nullptr) continue;
    const float ix = sdata->Get_Icon_X(), iy = sdata->Get_Icon_Y();
    // An icon off the drawn map leaves its label to the map's clip.
    if (ix < 0.0f || ix > 1.0f || iy < 0.0f || iy > 1.0f) continue;
    const std::string name = text->Get_Text() != nullptr ? text->Get_Text() : "";
    const std::string what = where + ": the label of kind " + std::to_string(label->Get_Kind()) + " \"" + name + "\"";
    kinds.insert(label->Get_Kind());
    StringClass display;
    object->Get_Display_Name(display);
    EXPECT_EQ(name, display.Peek_Buffer() != nullptr ? display.Peek_Buffer() : "") << what << " reads its object's name";
    const probe::DrawnText* drawn = textink::Drawn_Of(frame, text);
    if (drawn == nullptr) {
      ADD_FAILURE() << what << " was not drawn";
      continue;
    }
    const probe::Box box = On_Screen(map, drawn->Extent);
    const LetterCount count = Count_Letters(shot, box, drawn->Ink);
    const int characters = int(std::count_if(name.begin(), name.end(), [](char c) { return c != ' '; }));
    EXPECT_GE(Colour_Distance(drawn->Ink, count.Ground), MIN_INK_CONTRAST)
        << what << " in " << box.Text() << ": its colour does not stand out from the ground (" << int(count.Ground[0]) << ", "
        << int(count.Ground[1]) << ", " << int(count.Ground[2]) << ")";
    EXPECT_GE(count.Letters, MIN_LETTER_PIXELS_PER_CHARACTER * characters)
        << what << " in " << box.Text() << " shows " << count.Letters << " pixels nearer its colour than its ground's";
    EXPECT_LT(count.Letters, count.All / 2) << what << " in " << box.Text() << ": " << count.Letters << " of its " << count.All
                                            << " pixels are nearer its colour than its ground's";
    const float icon_x = map.Get_Left() + ix * map.Get_Width(), icon_y = map.Get_Top() - iy * map.Get_Height();
    EXPECT_LE(Gap(box, icon_x, icon_y), MAX_ICON_GAP)
        << what << " in " << box.Text() << " lies away from its icon at (" << icon_x << ", " << icon_y << ")";
  }
  return kinds;
}

}  // namespace starmaplabels
