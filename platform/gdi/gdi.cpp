/*
 * Finds a font file through fontconfig, opens it with FreeType and blends its glyphs into a 24-bit
 * bitmap. Font::Create runs the lookup, opens and sizes the face under a lock, and hands it to a
 * font object that owns it from then on. The FreeType library is shared by the whole program, so
 * opening and closing faces take the same lock, while measuring and drawing do not. A few helpers
 * answer screen resolution, code page and scaled division without touching the fonts.
 */
#include "platform/gdi/gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/report/debug_report.h"

namespace plat::gdi {

// Pitch is computed from the clamped Width, and Pixels from Pitch and Height, which relies on the
// order the members are declared in. A width of 5 needs 15 bytes and gets a pitch of 16. The
// picture starts black.
Dib24::Dib24(int width, int height)
    : Width(std::max(width, 0)), Height(std::max(height, 0)), Pitch((Width * 3 + 3) & ~3),
      Pixels((size_t)Pitch * Height, 0) {}

void Dib24::Fill(uint32_t rgb) {
  for (int y = 0; y < Height; ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < Width; ++x) {
      p[x * 3 + 0] = (uint8_t)(rgb & 0xFF);
      p[x * 3 + 1] = (uint8_t)((rgb >> 8) & 0xFF);
      p[x * 3 + 2] = (uint8_t)((rgb >> 16) & 0xFF);
    }
  }
}

namespace {

// One FreeType library for the program; faces are used on the thread that made them.
std::mutex LibraryLock;
// The initializer runs once, so a failed start is remembered and later calls return null without
// trying again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      DEBUG_WARN("gdi", "the glyph library did not start");
      return (FT_Library) nullptr;
    }
    return l;
  }();
  return library;
}

// Starts fontconfig (its configuration is loaded once) and has it release that configuration when
// the program exits, so that nothing of it is left behind. False when it cannot start.
bool Start_Fontconfig() {
  static const bool started = [] {
    if (!FcInit()) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  return started;
}

// The file and face index that fontconfig offers for a face name and weight.
bool Find_Face(const char* face, bool bold, std::string& file, int& index) {
  if (!Start_Fontconfig()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)(face ? face : ""));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must be done before matching; they apply the configured aliases and fill in
  // the properties left unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    // The path belongs to the match, so it is copied before the match is destroyed.
    file = (const char*)path;
    int i = 0;
    index = FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch ? i : 0;
  }
  FcPatternDestroy(match);
  return found;
}

// FreeType measures in 64ths of a pixel. Adding half a pixel first rounds to the nearest: 95 gives
// 1 and 100 gives 2.
int Round26_6(FT_Pos v) { return (int)((v + 32) >> 6); }

class FreeTypeFont : public Font {
 public:
  // The face must already have its pixel size set, since the metrics are read from it. FreeType's
  // descender is negative below the baseline, hence the sign change.
  FreeTypeFont(FT_Face face, std::string file) : Face(face), File(std::move(file)) {
    const FT_Size_Metrics& m = Face->size->metrics;
    Text.Ascent = Round26_6(m.ascender);
    Text.Descent = Round26_6(-m.descender);
    Text.Height = Text.Ascent + Text.Descent;
    Text.MaxCharWidth = Round26_6(m.max_advance);
    Text.AveCharWidth = Advance('x');
  }
  ~FreeTypeFont() override {
    // The lock is not recursive, so a font must not be destroyed by code that already holds it.
    std::lock_guard<std::mutex> hold(LibraryLock);
    FT_Done_Face(Face);
  }
  const TextMetrics& Metrics() const override { return Text; }
  const char* File_Name() const override { return File.c_str(); }

  int Advance(uint32_t code) override {
    // Loading replaces the face's single glyph slot, which Draw_Char uses too.
    if (FT_Load_Char(Face, code, FT_LOAD_DEFAULT) != 0) return 0;
    return Round26_6(Face->glyph->advance.x);
  }

  int Draw_Char(Dib24& dib, int x, int y, uint32_t code, uint32_t color) override {
    if (FT_Load_Char(Face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return 0;
    const FT_GlyphSlot g = Face->glyph;
    const FT_Bitmap& b = g->bitmap;
    const int advance = Round26_6(g->advance.x);
    // A space has no pixels but still moves the pen.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || !b.buffer) return advance;
    const int left = x + g->bitmap_left;
    // bitmap_top counts upwards from the baseline, which lies Ascent below the cell's top. With y
    // 10, ascent 12 and bitmap_top 9, the first row is 13.
    const int top = y + Text.Ascent - g->bitmap_top;
    const uint8_t c[3] = {(uint8_t)(color & 0xFF), (uint8_t)((color >> 8) & 0xFF), (uint8_t)((color >> 16) & 0xFF)};
    for (unsigned row = 0; row < b.rows; ++row) {
      const int dy = top + (int)row;
      if (dy < 0 || dy >= dib.Height) continue;
      const uint8_t* src = b.buffer + (ptrdiff_t)row * b.pitch;
      uint8_t* dst = dib.Row(dy);
      for (unsigned col = 0; col < b.width; ++col) {
        const int dx = left + (int)col;
        const unsigned cover = src[col];
        if (dx < 0 || dx >= dib.Width || cover == 0) continue;
        for (int k = 0; k < 3; ++k) {
          uint8_t& d = dst[dx * 3 + k];
          // Coverage 255 gives the text colour exactly. Half coverage of 128 with 200 over 100
          // gives 38427 / 255 = 150.
          d = (uint8_t)((d * (255 - cover) + c[k] * cover + 127) / 255);
        }
      }
    }
    return advance;
  }

 private:
  FT_Face Face;
  std::string File;
  TextMetrics Text;
};

}  // namespace

std::unique_ptr<Font> Font::Create(const char* face, int pixel_height, int weight) {
  if (pixel_height <= 0 || pixel_height > 4096) {
    DEBUG_WARN("gdi", "font \"%s\": height %d refused", face ? face : "", pixel_height);
    return nullptr;
  }
  std::string file;
  int index = 0;
  if (!Find_Face(face, weight >= 600, file, index)) {
    DEBUG_WARN("gdi", "no face found for \"%s\"", face ? face : "");
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(LibraryLock);
  FT_Library lib = Library();
  if (!lib) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &ft) != 0) {
    DEBUG_WARN("gdi", "face file %s did not open", file.c_str());
    return nullptr;
  }
  if (FT_Set_Pixel_Sizes(ft, 0, (FT_UInt)pixel_height) != 0) {
    DEBUG_WARN("gdi", "face file %s has no size %d", file.c_str(), pixel_height);
    // No font object owns the face yet, so it is released here, with the lock already held.
    FT_Done_Face(ft);
    return nullptr;
  }
  return std::make_unique<FreeTypeFont>(ft, std::move(file));
}

int Screen_Dpi() { return 96; }

unsigned System_Code_Page() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  const char* lang = nullptr;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // An empty variable counts as unset, so the search goes on to the next name.
    if (v && *v) {
      lang = v;
      break;
    }
  }
  if (!lang) return 1252;
  auto starts = [lang](const char* p) { return std::strncmp(lang, p, std::strlen(p)) == 0; };
  if (starts("ja")) return 932;
  if (starts("ko")) return 949;
  // The longer prefixes must be tested before plain "zh", which would match them too.
  if (starts("zh_TW") || starts("zh_HK")) return 950;
  if (starts("zh")) return 936;
  return 1252;
}

int Mul_Div(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = (long long)a * b;
  // Half the divisor is added away from zero before the truncating division: 7 * 1 / 2 gives 4 and
  // -7 * 1 / 2 gives -4.
  const long long q = (p >= 0) == (c > 0) ? (p + (long long)std::llabs(c) / 2) / c : (p - (long long)std::llabs(c) / 2) / c;
  return (int)q;
}

}  // namespace plat::gdi
