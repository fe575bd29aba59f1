// One frame of a busy screen's text: 200 text objects, each running effects (pulse, cycle, wipe,
// random letters, stretch, shake, scroll), updated on the engine clock and their quads rebuilt, on
// the recording device. The figure to read is the counter share_of_16ms: the part of a 16 ms frame
// that the 200 texts take.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"

namespace {

// Ignores the requested name and draws the same picture for any font, so no image has to be read
// from disk. The first loop adds up the width and the second draws; both must use the same
// formula, or blocks would run past the image. Character 33 gets 5 + 33 % 5 = 8 columns, at 0 to
// 7, and character 34 starts at 9.
bool Strip_Font(const char*, FontImage& image) {
  // Glyphs 33..255 as solid blocks of 5..9 columns, 16 rows, parted by one clear column.
  int total = 0;
  for (int c = 33; c <= 255; ++c) total += 5 + c % 5 + 1;
  image = FontImage(total, 16);
  int x = 0;
  for (int c = 33; c <= 255; ++c) {
    const int w = 5 + c % 5;
    for (int dx = 0; dx < w; ++dx)
      for (int y = 2; y < 14; ++y) image.Set_Pixel(x + dx, y, 0xFFFF);
    x += w + 1;
  }
  return true;
}

// Holds the folder, device, database and texts for one run. Building it changes process-wide
// state, such as the working directory and the font database instance, so use one at a time.
struct Screen {
  Screen() {
    Folder = std::filesystem::temp_directory_path() / ("textobj_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    // The ini files are written under relative names, so the working directory has to change
    // first.
    std::filesystem::current_path(Folder);
    std::ofstream("fontsys.ini") << "[INIT-0]\nResWidth=640\nResHeight=480\nFont0=a.tga\nFontID0=space6\n";
    std::ofstream("fontcode.ini")
        << "[COLOR-0]\nColorID=WHITE\nRGB=255,255,255\n[COLOR-1]\nColorID=GOLD\nRGB=255,200,0\n"
           "[EFFECT-0]\nEffectID=pulse\nEffectType=PULSE\nIntensity=0.1\nSpeed=1\n"
           "[EFFECT-1]\nEffectID=cycle\nEffectType=CYCLE\nSpeed=0.5\n"
           "[EFFECT-2]\nEffectID=wipe\nEffectType=WIPE\nIntensity=1\nSpeed=5\nDirection=RIGHT\n"
           "[EFFECT-3]\nEffectID=rand\nEffectType=RANDLETTER\nInitial=1\nIntensity=1\nSpeed=0.5\nDirection=RANDOM\n"
           "[EFFECT-4]\nEffectID=stretch\nEffectType=STRETCH\nInitial=0\nIntensity=3\nSpeed=0.1\n"
           "[EFFECT-5]\nEffectID=shake\nEffectType=SHAKE\nIntensity=2\n"
           "[EFFECT-6]\nEffectID=scroll\nEffectType=SCROLL\nSpeed=0.5\nDirection=RIGHT\n";
    Set_Font_Image_Loader(&Strip_Font);
    DX8Wrapper::Set_Direct3D_Create_Function([](UINT) -> IDirect3D8* { return plat::d3d8::Create_Recording_Direct3D8(); });
    // If Init fails, the resolution is not set, yet the constructor still builds the database and
    // texts; callers must check Ready before timing.
    Ready = DX8Wrapper::Init(nullptr) && DX8Wrapper::Set_Device_Resolution(0, 640, 480, 32, 1);
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    const char* effects[] = {"pulse", "cycle", "wipe", "rand", "stretch", "shake", "scroll"};
    for (int i = 0; i < 200; ++i) {
      TextEntryClass entry;
      entry.String = "Text object " + std::to_string(i) + ": choose a hull, then paint it";
      entry.Color = "WHITE";
      entry.AltColor = "GOLD";
      entry.Offset = Vector2(float(i % 10) * 0.1f - 0.5f, float(i / 10) * 0.045f - 0.45f);
      // The two indices differ by 3 modulo 7, so a text gets two different effects: text 37 takes
      // 37 % 7 = 2 (wipe) and 40 % 7 = 5 (shake).
      entry.EffectConst[0] = effects[i % 7];
      entry.EffectConst[1] = effects[(i + 3) % 7];
      Texts.push_back(new FontSys(entry, nullptr, nullptr));
    }
  }
  // The texts go before the database they were built with, and the process leaves the folder
  // before it is deleted.
  ~Screen() {
    for (FontSys* text : Texts) text->Release_Ref();
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    DX8Wrapper::Shutdown();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(Folder);
  }
  std::filesystem::path Folder;
  bool Ready = false;
  FontDatabaseClass* Database = nullptr;
  std::vector<FontSys*> Texts;
};

void BM_TextObjects_Frame(benchmark::State& state) {
  Screen screen;
  if (!screen.Ready) {
    state.SkipWithError("no recording device");
    return;
  }
  uint32_t now = 1000;
  QF3D::Sync(now);
  // An untimed first update keeps the initial building of the quads out of the measurement.
  for (FontSys* text : screen.Texts) text->Update_Text(true);
  for (auto _ : state) {
    // The clock moves by a fixed 16 ms per iteration, so the effects advance equally however fast
    // the machine runs.
    QF3D::Sync(now += 16);
    for (FontSys* text : screen.Texts) text->Update_Text(true);
    benchmark::DoNotOptimize(screen.Texts.front()->Get_Quads().data());
  }
  // Rate and invert together give time spent / (iterations * 0.016): 100 iterations in 0.4 s give
  // 0.4 / 1.6 = 0.25, a quarter of the frame.
  state.counters["share_of_16ms"] =
      benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextObjects_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
