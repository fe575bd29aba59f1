// A message box's text that holds one long word (a folder's path without a blank, a movie script
// command's text read from a data file), laid out for an 800 x 600 window: by the box the window layer
// draws (its text wrapped by the glyphs' widths of its 15-pixel face, the lines measured again for the
// box's width), and for the desktop's box (wrapped by characters). The layout is done again on every
// change of the window's size. The other side is Pango (through FreeType and fontconfig), wrapping the
// same text at the drawn box's text width in the same face and size, breaking a word too long for a
// line between characters.
//
// The figure to read: the items rate (characters a second) stays the same from 1,000 to 100,000
// characters when the layout is linear in the text; and the ratio table after the usual output,
// Pango's time / ours (above 1: ours is faster), at 1,000 and 10,000 characters. Pango takes a
// minute for 100,000 characters of one word, so that size runs for our side only, with fewer
// repetitions.

#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>
#include <vector>

#include "platform/window/drawn_message_box.h"
#include "platform/window/message_box_layout.h"
#include "tests/support/peer_ratio.h"

namespace {

constexpr const char* FACE = "Liberation Sans";
constexpr const char* CAPTION = "Script Error";
// The drawn box's text width in an 800-pixel window: its widest box less its padding.
constexpr int TEXT_WIDTH = plat::window::DRAWN_BOX_MAX_WIDTH - 2 * plat::window::DRAWN_BOX_PADDING;

std::string Long_Word_Text(int64_t characters) {
  std::string text = "Unrecognized command: ";
  for (int64_t i = 0; i < characters; ++i) text += char('a' + i % 26);
  return text;
}

void Ours_Drawn_Box(benchmark::State& state) {
  plat::window::DrawnBoxPainter painter;
  if (!painter.Open()) return state.SkipWithError("no face for the drawn box");
  const std::string text = Long_Word_Text(state.range(0));
  size_t lines = 0;
  for (auto _ : state) {
    painter.Lay_Out(text, CAPTION, 800, 600);
    lines = painter.Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["lines"] = double(lines);
}
BENCHMARK(Ours_Drawn_Box)->Name("Ours/DrawnBox")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Drawn_Box)->Name("Ours/DrawnBox")->Arg(100000)->Repetitions(9)->Unit(benchmark::kMillisecond);

void Ours_Desktop_Box(benchmark::State& state) {
  const std::string text = Long_Word_Text(state.range(0));
  int lines = 0;
  for (auto _ : state) {
    lines = plat::window::Lay_Out_Message_Box(text.c_str(), 800, 600).Lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["lines"] = lines;
}
BENCHMARK(Ours_Desktop_Box)->Name("Ours/DesktopBox")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Pango_Layout(benchmark::State& state) {
  PangoFontMap* map = pango_ft2_font_map_new();
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* face = pango_font_description_from_string(FACE);
  pango_font_description_set_absolute_size(face, plat::window::DRAWN_BOX_FONT_HEIGHT * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, face);
  pango_layout_set_width(layout, TEXT_WIDTH * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  const std::string text = Long_Word_Text(state.range(0));
  int lines = 0;
  for (auto _ : state) {
    // A new text drops the layout made for the one before.
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    lines = pango_layout_get_line_count(layout);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["lines"] = lines;
  g_object_unref(layout);
  pango_font_description_free(face);
  g_object_unref(context);
  g_object_unref(map);
}
BENCHMARK(Pango_Layout)->Name("Pango/Layout")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return peer_ratio::Run_With_Ratios(argc, argv,
                                     {{"one word of 1,000 characters", "Ours/DrawnBox/1000", "Pango/Layout/1000"},
                                      {"one word of 10,000 characters", "Ours/DrawnBox/10000", "Pango/Layout/10000"}},
                                     "Pango");
}
