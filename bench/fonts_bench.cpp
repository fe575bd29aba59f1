// What a screen change costs in text: every text of a screen measured, split at the text's width
// and each line rendered into a new text texture. Ours cuts the glyphs once from a strip picture
// (drawn by FreeType at 16 pixels) and copies them; the other side renders every glyph with FreeType
// once as well, at the same 16 pixels, and keeps the coverage and advance of each (as our strip
// does), then wraps by the same rule and writes the coverage as A4R4G4B4 into a texture of the same
// side. Both sides make their glyphs before the timing and their textures on the recording device
// (pixels in memory). Ours/Screen against FreeType/Screen: the ratio (FreeType's time / ours, medians
// of interleaved repetitions) comes after the usual output. Each side wraps by its own
// widths (our strip's character widths, FreeType's advances plus the same one-pixel spacing), so the
// line counts may differ: the counter "lines" gives how many textures each side made.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_texture.h"
#include "app/Client/interface/split_string.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/vector_array.h"
#include "platform/d3d8/d3d8.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/peer_ratio.h"
#include "sample_gen/font_writer.h"

namespace {

constexpr int PIXELS = 16;
constexpr float WRAP = 200.0f;  // layout units = pixels on a 640 x 480 display

const char* const SCREEN[] = {
    "Create a new character",
    "Choose your race: the Terran Alliance, the Ossimar Collective or the Kaldri Dominion",
    "Back", "Next", "Exit", "Options", "Accept", "Cancel",
    "Your ship is the first thing other captains will see. Choose a hull, then paint it in the colours of your house.",
    "Hull", "Wings", "Engines", "Paint", "Insignia", "Name",
    "Warrior", "Tradesman", "Explorer",
    "Explorers chart the far sectors and find the routes that traders later follow for profit.",
    "Press Enter to continue or Escape to return to the previous screen.",
    "Sound volume", "Music volume", "Speech volume", "Texture detail",
};

struct Device {
  Device() {
    DX8Wrapper::Set_Direct3D_Create_Function([](UINT) -> IDirect3D8* { return plat::d3d8::Create_Recording_Direct3D8(); });
    Ready = DX8Wrapper::Init(nullptr) && DX8Wrapper::Set_Device_Resolution(0, 640, 480, 32, 1);
  }
  ~Device() { DX8Wrapper::Shutdown(); }
  bool Ready = false;
};

Device& The_Device() {
  static Device device;
  return device;
}

FreeTypeFace& Face() {
  static FreeTypeFace face(DEFAULT_FONT_FACE);
  return face;
}

Font32BitClass* Our_Font() {
  static Font32BitClass* font = [] {
    ImageRGBA strip;
    std::string error;
    auto* f = new Font32BitClass();
    f->Set_Spacing(1);
    if (Face().Get() == nullptr || !Draw_Strip_Font(Face().Get(), PIXELS, 0, strip, error)) return f;
    std::vector<uint8_t> rgba;
    for (const RGBA& p : strip.Pixels) rgba.insert(rgba.end(), {p.R, p.G, p.B, p.A});
    f->Load_Font_Image(FontImage::From_RGBA(strip.Width, strip.Height, rgba.data()));
    return f;
  }();
  return font;
}

void Ours_Screen(benchmark::State& state) {
  if (!The_Device().Ready) return state.SkipWithError("no recording device");
  Font32BitClass* font = Our_Font();
  int lines = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<FontTextureClass>> textures;
    for (const char* text : SCREEN) {
      SplitStringClass split(font, text, WRAP, -1);
      for (int i = 0; i < split.Get_Line_Count(); ++i) {
        textures.push_back(std::make_unique<FontTextureClass>());
        textures.back()->Set_Text(font, split.Get_Line(i), 0);
      }
    }
    lines = static_cast<int>(textures.size());
  }
  state.counters["lines"] = lines;
}
BENCHMARK(Ours_Screen)->Name("Ours/Screen")->Unit(benchmark::kMicrosecond);

// FreeType: advances for measuring and wrapping, then each line's glyphs rendered and written.
struct Line {
  std::string Text;
  int Width = 0;
};

// A glyph as FreeType rendered it, kept for every later use.
struct Glyph {
  bool Rendered = false;
  int Advance = 0;  // pixels
  int Left = 0, Top = 0;
  unsigned Width = 0, Rows = 0;
  std::vector<uint8_t> Coverage;  // Width x Rows
};

// The 256 glyphs of the face at its current size, rendered once.
std::vector<Glyph> Render_Glyphs(FT_Face face) {
  std::vector<Glyph> glyphs(256);
  for (unsigned c = 0; c < 256; ++c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    Glyph& out = glyphs[c];
    out.Rendered = true;
    out.Advance = static_cast<int>(g->advance.x >> 6);
    out.Left = g->bitmap_left;
    out.Top = g->bitmap_top;
    out.Width = g->bitmap.width;
    out.Rows = g->bitmap.rows;
    out.Coverage.resize(size_t(out.Width) * out.Rows);
    for (unsigned y = 0; y < out.Rows; ++y) {
      for (unsigned x = 0; x < out.Width; ++x)
        out.Coverage[size_t(y) * out.Width + x] = g->bitmap.buffer[y * static_cast<unsigned>(g->bitmap.pitch) + x];
    }
  }
  return glyphs;
}

int Advance(const std::vector<Glyph>& glyphs, unsigned char c) {
  return glyphs[c].Rendered ? glyphs[c].Advance + 1 : 0;
}

std::vector<Line> Wrap(const std::vector<Glyph>& glyphs, const char* text) {
  std::vector<Line> lines;
  Line line;
  size_t last_blank = std::string::npos;
  for (const char* p = text; *p != 0; ++p) {
    const int w = Advance(glyphs, static_cast<unsigned char>(*p));
    if (line.Width + w > WRAP && !line.Text.empty()) {
      if (last_blank != std::string::npos) {
        const std::string rest = line.Text.substr(last_blank + 1);
        line.Text.resize(last_blank);
        lines.push_back(line);
        line = Line{rest, 0};
        for (char c : rest) line.Width += Advance(glyphs, static_cast<unsigned char>(c));
      } else {
        lines.push_back(line);
        line = Line{};
      }
      last_blank = std::string::npos;
    }
    if (*p == ' ') last_blank = line.Text.size();
    line.Text += *p;
    line.Width += w;
  }
  if (!line.Text.empty()) lines.push_back(line);
  return lines;
}

TextureClass* Render_Line(const std::vector<Glyph>& glyphs, const Line& line, int height, int ascender) {
  const int a = std::max(line.Width, 1);
  int side = Next_Power_Of_Two(static_cast<int>(std::ceil(std::sqrt(double(a) * height))));
  if (side * (side / height) < a) side *= 2;
  while (side < height) side *= 2;
  auto* texture = new TextureClass(side, side, TF_A4R4G4B4, 1, TextureClass::POOL_MANAGED, false);
  SurfaceClass* level = texture->Get_Surface_Level(0);
  if (level == nullptr) return texture;
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(level->Lock(&pitch));
  std::vector<uint8_t> row(static_cast<size_t>(a) * static_cast<size_t>(height));
  int pen = 0;
  for (unsigned char c : line.Text) {
    const Glyph& g = glyphs[c];
    if (!g.Rendered) continue;
    for (unsigned y = 0; y < g.Rows; ++y) {
      const int py = ascender - g.Top + static_cast<int>(y);
      if (py < 0 || py >= height) continue;
      for (unsigned x = 0; x < g.Width; ++x) {
        const int px = pen + g.Left + static_cast<int>(x);
        if (px >= 0 && px < a) row[static_cast<size_t>(py) * static_cast<size_t>(a) + static_cast<size_t>(px)] = g.Coverage[size_t(y) * g.Width + x];
      }
    }
    pen += g.Advance + 1;
  }
  for (int i = 0; i * side < a; ++i) {
    for (int y = 0; y < height && i * height + y < side; ++y) {
      uint8_t* out = bits + static_cast<ptrdiff_t>(i * height + y) * pitch;
      for (int x = 0; x < std::min(side, a - i * side); ++x)
        bytes::Put_LE16(out + x * 2, static_cast<uint16_t>(0x0FFF | (row[static_cast<size_t>(y) * static_cast<size_t>(a) + static_cast<size_t>(i * side + x)] >> 4) << 12));
    }
  }
  level->Unlock();
  level->Release_Ref();
  return texture;
}

void FreeType_Screen(benchmark::State& state) {
  if (!The_Device().Ready || Face().Get() == nullptr) return state.SkipWithError("no device or no face");
  FT_Face face = Face().Get();
  FT_Set_Pixel_Sizes(face, 0, PIXELS);
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int height = ascender + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  static const std::vector<Glyph> glyphs = Render_Glyphs(face);  // once, as our strip
  int lines = 0;
  for (auto _ : state) {
    std::vector<TextureClass*> textures;
    for (const char* text : SCREEN) {
      for (const Line& line : Wrap(glyphs, text)) textures.push_back(Render_Line(glyphs, line, height, ascender));
    }
    lines = static_cast<int>(textures.size());
    for (TextureClass* t : textures) t->Release_Ref();
  }
  state.counters["lines"] = lines;
}
BENCHMARK(FreeType_Screen)->Name("FreeType/Screen")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return peer_ratio::Run_With_Ratios(argc, argv, {{"a screen's texts", "Ours/Screen", "FreeType/Screen"}}, "FreeType");
}
