// The engine's switches, each set through the frame class as the programs set it, and judged where it
// takes effect: a texture loading at once or in the background, the inactivity sweep, the width a texture
// loads at, the filter and the texture the device receives, the N-patch count and the 2D renderers' bias;
// and what the device holds of them after a reset. The texture loader's thread does the background loads.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/ffactory.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/device/draw2d.h"
#include "engine/device/frame_statistics.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/device/thumbnail.h"
#include "tests/support/targa_file.h"
#include "tests/support/temp_dir.h"

namespace {

// The side of the test's pictures, in texels.
constexpr int PICTURE_SIDE = 128;

class EngineSwitchThreadTest : public ::testing::Test, protected TempDir {
 protected:
  EngineSwitchThreadTest() : TempDir("tess_switches") {}

  void SetUp() override {
    ASSERT_TRUE(Made());
    coretest::Ensure_Math();
    Files.Set_Sub_Directory((Root + "/").c_str());
    ProgramFiles = TheFileFactory;
    TheFileFactory = &Files;
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    Assets = new QF3DAssetManager;
    DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 1), 0);
    Frame();
    // The texture the rows look at, loaded whole once: its picture's size is known from then on.
    Held = Fresh();
    Load(Held);
  }
  void TearDown() override {
    if (Held != nullptr) Held->Release_Ref();
    // The switches back to their start values, for the tests that come after in this program.
    QF3D::Enable_Background_Texture_Loading(true);
    QF3D::Enable_Texturing(true);
    QF3D::Set_Texture_Reduction(0);
    QF3D::Set_Texture_Filter(0);
    QF3D::Set_NPatch_Level(1);
    QF3D::Set_Screen_Bias(false);
    TextureClass::Enable_Large_Texture_Extra_Reduction(false);
    QF3D::Shutdown();
    delete Assets;
    TextureClass::Set_Clock(nullptr);
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    TheFileFactory = ProgramFiles;
  }

  // One frame of the engine `ms` after the last: the loader's hand-over and its inactivity sweep run.
  void Frame(uint32_t ms = 20) {
    Clock += ms;
    QF3D::Sync(Clock);
    QF3D::Begin_Render(true, true);
    QF3D::End_Render(true);
  }

  // A texture of the asset manager over a picture of its own (a 32-bit Targa, PICTURE_SIDE square).
  TextureClass* Fresh() {
    const std::string name = "picture" + std::to_string(Pictures++) + ".tga";
    EXPECT_TRUE(targafile::Save_True_Colour(P(name), PICTURE_SIDE, PICTURE_SIDE, 32,
                                            std::vector<uint8_t>(size_t(PICTURE_SIDE) * PICTURE_SIDE * 4, 0x80)));
    return Assets->Get_Texture(name.c_str());
  }

  // The texture used on stage 0, and every load it asked for landed.
  static void Load(TextureClass* texture) {
    texture->Apply(0);
    TextureLoader::Flush();
  }

  // The width of level 0 of the texture's device texture (0 without one).
  static unsigned Loaded_Width(TextureClass* texture) { return Loaded_Size(texture).first; }
  static std::pair<unsigned, unsigned> Loaded_Size(TextureClass* texture) {
    D3DSURFACE_DESC desc{};
    IDirect3DTexture8* d3d = texture->Peek_D3D_Texture();
    if (d3d == nullptr || FAILED(d3d->GetLevelDesc(0, &desc))) return {0, 0};
    return {desc.Width, desc.Height};
  }

  // A stage state as the device holds it.
  static DWORD Device_Stage_State(unsigned stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0;
    EXPECT_EQ(DX8Wrapper::_Get_D3D_Device8()->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
  }

  // Whether the device has a texture bound to stage 0.
  static bool Device_Has_Texture() {
    IDirect3DBaseTexture8* bound = nullptr;
    EXPECT_EQ(DX8Wrapper::_Get_D3D_Device8()->GetTexture(0, &bound), D3D_OK);
    if (bound == nullptr) return false;
    bound->Release();
    return true;
  }

  // A fresh texture used once: whether it was read at once, on this thread, with no job left for the loader.
  bool Loads_At_Once() {
    TextureClass* texture = Fresh();
    texture->Apply(0);
    const bool at_once = texture->Is_Initialized() && texture->BackgroundJob == nullptr;
    TextureLoader::Flush();
    texture->Release_Ref();
    return at_once;
  }

  // A fresh texture loaded and then left unused for longer than any inactivation time: whether the
  // frames' inactivity sweep dropped its picture.
  bool Dropped_When_Idle() {
    TextureClass* texture = Fresh();
    Load(texture);
    EXPECT_TRUE(texture->Is_Initialized());
    Frame(5 * TextureClass::FILE_INACTIVATION_MS);
    const bool dropped = !texture->Is_Initialized();
    texture->Release_Ref();
    return dropped;
  }

  DiskFileFactoryClass Files;
  FileFactoryClass* ProgramFiles = nullptr;
  QF3DAssetManager* Assets = nullptr;
  TextureClass* Held = nullptr;
  uint32_t Clock = 1000;
  int Pictures = 0;
};

// Each switch through its setter, each value followed by what the switch's reader then does.
TEST_F(EngineSwitchThreadTest, EverySwitchReachesWhatReadsIt) {
  struct Row {
    const char* What;
    std::function<void(int)> Set;
    std::function<int()> Seen;
    std::vector<std::pair<int, int>> Values;  // the value set, and what is seen then
  };
  const int aniso = D3DTEXF_ANISOTROPIC, linear = D3DTEXF_LINEAR, point = D3DTEXF_POINT;
  const Row rows[] = {
      {"background loading: a texture asked for is read at once (1) or by the loader's thread (0)",
       [](int on) { QF3D::Enable_Background_Texture_Loading(on != 0); }, [this] { return int(Loads_At_Once()); },
       {{0, 1}, {1, 0}, {0, 1}}},
      {"background loading: the inactivity sweep drops an idle texture (1) or keeps it (0)",
       [](int on) { QF3D::Enable_Background_Texture_Loading(on != 0); }, [this] { return int(Dropped_When_Idle()); },
       {{1, 1}, {0, 0}, {1, 1}}},
      {"texture reduction: the width a 128-wide texture loads at when next used",
       [](int level) { QF3D::Set_Texture_Reduction(level); },
       [this] {
         Load(Held);
         return int(Loaded_Width(Held));
       },
       {{2, 32}, {1, 64}, {0, 128}, {3, 16}, {2, 32}, {-1, 128}}},
      {"texture filter: the minification filter stage 0 receives",
       [](int level) { QF3D::Set_Texture_Filter(level); },
       [this] {
         Held->Apply(0);
         return int(Device_Stage_State(0, D3DTSS_MINFILTER));
       },
       {{2, aniso}, {0, linear}, {1, linear}, {7, aniso}, {-3, linear}}},
      {"texture filter: the mip filter stage 0 receives", [](int level) { QF3D::Set_Texture_Filter(level); },
       [this] {
         Held->Apply(0);
         return int(Device_Stage_State(0, D3DTSS_MIPFILTER));
       },
       {{0, point}, {1, linear}, {2, linear}, {0, point}}},
      {"texturing: stage 0 has the texture bound (1) or none (0)",
       [](int on) { QF3D::Enable_Texturing(on != 0); },
       [this] {
         Held->Apply(0);
         return int(Device_Has_Texture());
       },
       {{0, 0}, {1, 1}, {0, 0}, {1, 1}}},
      {"N-patch level: the polygons ten patched triangles count for",
       [](int level) { QF3D::Set_NPatch_Level(uint32_t(level)); },
       [] { return int(FrameStatistics::Counted_Polygons(10, 0x20000, true)); }, {{4, 160}, {1, 10}, {9, 640}}},
      {"screen bias: a 2D renderer moves its points left (1) or not (0)",
       [](int on) { QF3D::Set_Screen_Bias(on != 0); },
       [] {
         Draw2DClass renderer;
         renderer.Reset();
         return int(renderer.Convert_Vert(Vector2(0.0f, 0.0f)).x < 0.0f);
       },
       {{1, 1}, {0, 0}}},
  };
  for (const Row& row : rows) {
    for (const auto& [value, seen] : row.Values) {
      row.Set(value);
      EXPECT_EQ(row.Seen(), seen) << row.What << ", set to " << value;
    }
  }
}

// A change of the detail loads a texture at the size a fresh load at the new detail gives, whatever its
// shape: the file's own picture is judged, not the one held, which a load may have made smaller or, for
// a strip whose aspect passes 8, widened on its short side (a 512 x 32 file is held as 512 x 64). The
// files have thumbnail records, as the programs' textures do, so that a fresh texture knows its size.
TEST_F(EngineSwitchThreadTest, ADetailChangeLoadsEveryShapeAsAFreshLoadWould) {
  using Size = std::pair<unsigned, unsigned>;
  const int walk[] = {0, 2, 1, 3, 0};
  const struct {
    unsigned Width, Height;
    bool Large;  // the large-texture switch
    std::vector<Size> Loaded;  // along the walk of the detail
  } shapes[] = {
      {512, 32, false, {{512, 64}, {512, 64}, {512, 64}, {512, 64}, {512, 64}}},
      {32, 512, false, {{64, 512}, {64, 512}, {64, 512}, {64, 512}, {64, 512}}},
      {512, 32, true, {{512, 64}, {512, 64}, {512, 64}, {512, 64}, {512, 64}}},
      {512, 64, true, {{256, 32}, {64, 8}, {128, 16}, {32, 4}, {256, 32}}},
      {1024, 64, false, {{1024, 128}, {256, 32}, {512, 64}, {128, 16}, {1024, 128}}},
      {128, 128, false, {{128, 128}, {32, 32}, {64, 64}, {16, 16}, {128, 128}}},
  };
  ThumbnailManagerClass* store = Get_Global_Thumbnail_Manager();
  ASSERT_NE(store, nullptr);
  for (const auto& shape : shapes) {
    const std::string name = "strip" + std::to_string(Pictures++) + ".tga";
    SCOPED_TRACE(name + ", " + std::to_string(shape.Width) + " x " + std::to_string(shape.Height) +
                 (shape.Large ? ", large-texture switch on" : ""));
    ASSERT_TRUE(targafile::Save_True_Colour(P(name), int(shape.Width), int(shape.Height), 32,
                                            std::vector<uint8_t>(size_t(shape.Width) * shape.Height * 4, 0x80)));
    store->Insert_Thumbnail(std::make_unique<ThumbnailClass>(store, name.c_str()));
    store->Set_Modified(false);  // the store's file is the program's: nothing written
    TextureClass::Enable_Large_Texture_Extra_Reduction(shape.Large);
    TextureClass* held = Assets->Get_Texture(name.c_str());
    for (size_t step = 0; step < std::size(walk); ++step) {
      QF3D::Set_Texture_Reduction(walk[step]);
      Load(held);
      auto* fresh = new TextureClass(name.c_str(), nullptr, 0);
      Load(fresh);
      EXPECT_EQ(Loaded_Size(held), shape.Loaded[step]) << "held, at detail " << walk[step];
      EXPECT_EQ(Loaded_Size(fresh), shape.Loaded[step]) << "fresh, at detail " << walk[step];
      fresh->Release_Ref();
    }
    held->Release_Ref();
  }
}

// The stages' maximum anisotropy, which only the filter tables send, is the device's again after a reset,
// whichever way the reset comes: by the frame's present or by the kernel's recovery.
TEST_F(EngineSwitchThreadTest, TheFilterStatesOutliveADeviceReset) {
  using plat::d3d8::LossState;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  const struct {
    const char* Way;
    std::function<void()> Reset;
  } ways[] = {
      {"the frame's present", [&] {
         plat::d3d8::Force_Device_State(device, LossState::NotReset);
         Frame();
       }},
      {"the kernel's recovery", [&] {
         plat::d3d8::Force_Device_State(device, LossState::Lost);
         Frame();  // the present fails; the device stays lost
         ASSERT_TRUE(DX8Wrapper::Is_Device_Lost());
         plat::d3d8::Force_Device_State(device, LossState::NotReset);
         ASSERT_EQ(QF3D::Reset_Device(), 0);
       }},
  };
  QF3D::Set_Texture_Filter(2);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Way);
    for (unsigned stage = 0; stage < 8; ++stage) ASSERT_EQ(Device_Stage_State(stage, D3DTSS_MAXANISOTROPY), 2u) << stage;
    const size_t resets = coretest::Calls("Reset").size();
    way.Reset();
    ASSERT_EQ(coretest::Calls("Reset").size(), resets + 1) << "the device was reset";
    ASSERT_FALSE(DX8Wrapper::Is_Device_Lost());
    for (unsigned stage = 0; stage < 8; ++stage)
      EXPECT_EQ(Device_Stage_State(stage, D3DTSS_MAXANISOTROPY), 2u) << "stage " << stage;
    Load(Held);
    EXPECT_EQ(Device_Stage_State(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC)) << "the filter level stayed";
  }
}

}  // namespace
