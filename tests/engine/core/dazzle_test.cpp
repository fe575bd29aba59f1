// Dazzle and lens-flare types from their INI file, the intensity rules, flare vertices, the per-frame
// step with its smoothing and queueing, the layer's draws, and saved dazzles.

#include "engine/core/dazzle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/chunkio.h"
#include "Qflib/ini.h"
#include "Qflib/saveload.h"
#include "tests/support/chunk_buffer.h"
#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8vertexbuffer.h"

namespace {

// ASSERT_TRUE needs a function returning void. A failure leaves only this helper, and the calling
// test carries on.
void Load_Types(const std::string& text) {
  INIClass ini;
  BufferSourceClass source(text.data(), int(text.size()));
  ASSERT_TRUE(ini.Load(source));
  DazzleRenderObjClass::Init_From_INI(&ini);
}

// The list sections map an index to a section name, and flare keys count from 1 while the arrays
// count from 0. Plain sets its direction area to 0, which lets its dazzle show from every side;
// Lamp keeps the default and shows only a halo. Gaps such as the missing FlareSize2 are there to
// bring out the defaults.
const char* const TypesIni =
    "[Lensflares_List]\n0=Flare\n1=Empty\n"
    "[Flare]\nTextureName=flare.tga\nFlareCount=2\nFlareLocation1=0.5\nFlareSize1=0.1\nFlareColor1=1,0.5,0\n"
    "FlareUV1=0.25,0,0.5,0.25\nFlareLocation2=-1\nFlareUV2=0.5,0.5,1\n"
    "[Empty]\n"
    "[Dazzles_List]\n0=Plain\n1=Lamp\n2=Plain\n"
    "[Plain]\nDazzleDirectionArea=0\n"
    "[Lamp]\nLensflareName=Flare\nHaloIntensityPow=2\nDazzleTextureName=lamp.tga\n";

class DazzleTypes : public ::testing::Test {
 protected:
  void SetUp() override { coretest::Ensure_Math(); }
  // The type tables are static, so they would carry over into the next test if they were not
  // emptied.
  void TearDown() override { DazzleRenderObjClass::Deinit(); }
};

}  // namespace

TEST_F(DazzleTypes, TablesFromTheIniFile) {
  Load_Types(TypesIni);
  ASSERT_EQ(DazzleRenderObjClass::Get_Type_Count(), 3u);
  ASSERT_EQ(DazzleRenderObjClass::Get_Lensflare_Count(), 2u);
  EXPECT_EQ(DazzleRenderObjClass::Get_Dazzle_Shader(), 0x14437u);
  EXPECT_EQ(DazzleRenderObjClass::Get_Halo_Shader(), 0x14433u);
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_ID("Plain"), 0);  // two of that name: the lower index
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_ID("Lamp"), 1);
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_ID("lamp"), -1);  // case matters
  EXPECT_STREQ(DazzleRenderObjClass::Get_Type_Name(1), "Lamp");
  // An id past the end still gives a usable name instead of a null pointer.
  EXPECT_STREQ(DazzleRenderObjClass::Get_Type_Name(7), "DEFAULT");

  const DazzleTypeClass* lamp = DazzleRenderObjClass::Get_Type_Class(1);
  // The name "Flare" was resolved to its index in the lens-flare list; a type that names no flare
  // has -1.
  EXPECT_EQ(lamp->Get_Lensflare_ID(), 0);
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_Class(0)->Get_Lensflare_ID(), -1);
  const DazzleInitClass& d = lamp->Init();  // defaults where keys are missing
  EXPECT_FLOAT_EQ(d.halo_intensity, 0.95f);
  EXPECT_FLOAT_EQ(d.dazzle_scale_x, 100.0f);
  EXPECT_FLOAT_EQ(d.fadeout_end, 50.0f);
  EXPECT_TRUE(d.use_camera_translation);
  EXPECT_FLOAT_EQ(d.dazzle_color.y, 1.0f);
  EXPECT_STREQ(d.primary_texture_name.Peek_Buffer(), "lamp.tga");

  const LensflareInitClass& f = DazzleRenderObjClass::Get_Lensflare_Class(0)->Init();
  ASSERT_EQ(f.flare_count, 2);
  // UVs lie in one array with four floats per flare, so the first flare has entries 0 to 3 and the
  // second 4 to 7.
  EXPECT_FLOAT_EQ(f.flare_uv[0], 0.25f);
  EXPECT_FLOAT_EQ(f.flare_uv[3], 0.25f);
  // The second flare's UV gives three numbers: the whole default is taken.
  EXPECT_FLOAT_EQ(f.flare_uv[4], 0.0f);
  EXPECT_FLOAT_EQ(f.flare_uv[6], 1.0f);
  EXPECT_FLOAT_EQ(f.flare_uv[7], 1.0f);
  EXPECT_FLOAT_EQ(f.flare_sizes[1], 1.0f);
  EXPECT_EQ(DazzleRenderObjClass::Get_Lensflare_Class(1)->Get_Flare_Count(), 0);

  // A second load with fewer entries replaces slot by slot and keeps the rest.
  Load_Types("[Dazzles_List]\n0=Other\n[Other]\n");
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_Count(), 3u);
  EXPECT_STREQ(DazzleRenderObjClass::Get_Type_Name(0), "Other");
  EXPECT_STREQ(DazzleRenderObjClass::Get_Type_Name(1), "Lamp");
}

TEST_F(DazzleTypes, LongSectionNamesAndBadCountsAndUVText) {
  const std::string longname(100, 'S');
  Load_Types("[Dazzles_List]\n0=" + longname + "\n[Lensflares_List]\n0=Big\n[Big]\nFlareCount=99999999\n");
  // Names are cut to 79 characters, so a longer one can no longer be found by its full text.
  EXPECT_EQ(std::string(DazzleRenderObjClass::Get_Type_Name(0)), longname.substr(0, 79));
  // The count comes from the file and decides how much is stored, so it is held to 256 at most.
  EXPECT_LE(DazzleRenderObjClass::Get_Lensflare_Class(0)->Get_Flare_Count(), 256);

  const struct {
    const char* text;
    // Spaces and negative numbers are accepted. A trailing comma does not stand for a fourth
    // number, and semicolons do not separate.
    bool ok;
  } cases[] = {{"0,0,1,1", true},  {" 0.5 , .25,1,-2 ", true}, {"1,2,3", false}, {"1,2,3,", false},
               {"a,b,c,d", false}, {"", false},                {"1;2;3;4", false}};
  for (const auto& c : cases) {
    // The nines show whether a failed parse wrote to the output: callers can fill in defaults
    // first and ignore a failure.
    float uv[4] = {9, 9, 9, 9};
    EXPECT_EQ(DazzleRenderObjClass::Parse_Flare_UV(c.text, uv), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FLOAT_EQ(uv[0], 9.0f) << c.text;  // untouched on failure
    }
  }
  EXPECT_FALSE(DazzleRenderObjClass::Parse_Flare_UV(nullptr, nullptr));
}

TEST_F(DazzleTypes, IntensityRules) {
  DazzleInitClass plain;
  plain.dazzle_direction_area = 0.0f;
  DazzleTypeClass type(plain);
  // The vector u points from the dazzle to the camera, and s is the squared distance: 100 means 10
  // units away.
  const Vector3 view(0, 0, -1), toward_camera(0, 0, 1), none(0, 0, 0);
  struct Case {
    const char* what;
    Vector3 u;
    float s;
    float i, size, h;
  } cases[] = {
      {"straight ahead, near", toward_camera, 100.0f, 0.9f, 1.0f, 0.95f},
      {"cosine 0.95: outside the window", Vector3(std::sqrt(1 - 0.95f * 0.95f), 0, 0.95f), 100.0f, 0.0f, 0.0f, 0.95f},
      {"past the fade end", toward_camera, 51.0f * 51.0f, 0.0f, 0.0f, 0.0f},
      {"half way through the fade", toward_camera, 37.5f * 37.5f, 0.45f, 1.0f, 0.475f},
  };
  for (const Case& c : cases) {
    // None of these start values is expected in any row, so an output that was never written fails
    // the check.
    float i = 1, size = -1, h = 1;
    type.Calculate_Intensities(i, size, h, view, none, c.u, c.s);
    EXPECT_NEAR(i, c.i, 1e-4f) << c.what;
    EXPECT_NEAR(size, c.size, 1e-4f) << c.what;
    EXPECT_NEAR(h, c.h, 1e-4f) << c.what;
  }
  // The default direction (0, 0, 0) with the default direction area: no dazzle, but a halo.
  DazzleTypeClass defaults{DazzleInitClass{}};
  float i = 1, size = 1, h = 1;
  defaults.Calculate_Intensities(i, size, h, view, none, toward_camera, 4.0f);
  EXPECT_FLOAT_EQ(i, 0.0f);
  EXPECT_FLOAT_EQ(h, 0.95f);
  // A halo power: nothing at or behind the camera plane.
  DazzleInitClass powered;
  powered.halo_intensity_pow = 2.0f;
  DazzleTypeClass p(powered);
  h = 1;
  // The direction is at right angles to the view, so its cosine is 0 and so is its square, the
  // halo's factor.
  p.Calculate_Intensities(i, size, h, view, none, Vector3(1, 0, 0), 4.0f);
  EXPECT_FLOAT_EQ(h, 0.0f);
  // A window of width 0 divides by nothing.
  DazzleInitClass narrow = plain;
  narrow.dazzle_area = 0.0f;
  DazzleTypeClass n(narrow);
  h = 1;
  n.Calculate_Intensities(i, size, h, view, none, toward_camera, 4.0f);
  // Only the absence of a NaN matters here; a window of width 0 has no one right intensity.
  EXPECT_FALSE(std::isnan(i));
}

TEST_F(DazzleTypes, FlareVertices) {
  LensflareInitClass init;
  init.flare_count = 1;
  init.flare_locations = {0.5f};
  init.flare_sizes = {0.1f};
  init.flare_colors = {Vector3(1, 0.5f, 2)};
  init.flare_uv = {0.1f, 0.2f, 0.3f, 0.4f};
  LensflareTypeClass flare(init);
  VertexFormatXYZNDUV2 v[4];
  int count = 0;
  // The flare's location scales the projected point: 0.5 times (0.6, 0.8) is the centre (0.3,
  // 0.4). Depth 0.25 passes through unchanged.
  const float projected[4] = {0.6f, 0.8f, 0.25f, 1};
  flare.Generate_Vertices(v, count, 1.0f, 1.0f, 1.0f, projected);
  ASSERT_EQ(count, 4);
  // A size of 0.1 gives a half extent of 0.2, so x runs from 0.1 to 0.5 and y from 0.2 to 0.6.
  // Vertices 0 and 2 are opposite corners.
  EXPECT_NEAR(v[0].x, 0.5f, 1e-5f);  // centre (0.3, 0.4), half extents 0.2
  EXPECT_NEAR(v[0].y, 0.2f, 1e-5f);
  EXPECT_NEAR(v[2].x, 0.1f, 1e-5f);
  EXPECT_NEAR(v[2].y, 0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(v[1].z, 0.25f);
  EXPECT_FLOAT_EQ(v[1].u1, 0.3f);
  EXPECT_FLOAT_EQ(v[1].v1, 0.2f);
  EXPECT_FLOAT_EQ(v[3].u1, 0.1f);
  EXPECT_FLOAT_EQ(v[3].v1, 0.4f);
  // The bytes are alpha, red, green, blue. Green 0.5 becomes 127 (0x7F), rounded down, and blue 2
  // is held at 255 instead of spilling into green.
  EXPECT_EQ(v[0].diffuse, 0xFFFF7FFFu);
  LensflareTypeClass empty{LensflareInitClass{}};
  empty.Generate_Vertices(v, count, 1, 1, 1, projected);
  // The count is a running total that flares add to; one without any flares leaves the earlier 4
  // as it was.
  EXPECT_EQ(count, 4);
}

// ---- the per-frame step and the layer ---------------------------------------------------------

namespace {

// Replaces the real visibility test by a number, so a test can hide or show a dazzle without
// building a scene.
class FixedVisibility : public DazzleVisibilityClass {
 public:
  float Compute_Dazzle_Visibility(RenderContextClass&, DazzleRenderObjClass*, const Vector3&) const override {
    return Value;
  }
  float Value = 1.0f;
};

class DazzleFrame : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    // The base fixture comes first, since the types, the camera and the sync times need a running
    // engine.
    coretest::RecordingEngine::SetUp();
    Load_Types(TypesIni);
    camera = new CameraClass;
    DazzleRenderObjClass::Install_Visibility_Handler(&visibility);
    QF3D::Sync(1000);
    // Two syncs 16 ms apart give the first rendered frame a known length, which the fade test
    // counts on.
    QF3D::Sync(1016);
  }
  void TearDown() override {
    // The current layer is a local of the test and is already gone here, so the static pointer to
    // it is cleared first. The visibility handler is a member of this fixture and must be
    // uninstalled before it dies too.
    DazzleRenderObjClass::Set_Current_Dazzle_Layer(nullptr);
    DazzleRenderObjClass::Install_Visibility_Handler(nullptr);
    camera->Release_Ref();
    DazzleRenderObjClass::Deinit();
    coretest::RecordingEngine::TearDown();
  }
  // Returns a dazzle ten units straight ahead of the default camera. The caller owns the reference
  // and releases it.
  DazzleRenderObjClass* Make(unsigned type) {
    auto* d = new DazzleRenderObjClass(type);
    Matrix3x4 m;
    m.Set_Translation(Vector3(0, 0, -10));
    d->Set_Transform(m);
    return d;
  }
  CameraClass* camera = nullptr;
  FixedVisibility visibility;
};

}  // namespace

TEST_F(DazzleFrame, FadesWithVisibilityAndQueuesOnce) {
  DazzleRenderObjClass* d = Make(0);
  RenderContextClass context(*camera);
  d->Render(context);  // no layer: the intensities still follow
  // A visible dazzle reaches its full 0.9 in a single frame; only the way down is smoothed.
  EXPECT_NEAR(d->Get_Current_Intensity(), 0.9f, 1e-4f);
  EXPECT_NEAR(d->Get_Current_Size(), 1.0f, 1e-4f);
  EXPECT_FALSE(d->Is_Queued());

  // Hidden: 0.5 to the 16th of the old value, below 0.05 at once.
  visibility.Value = 0.0f;
  // 0.9 * 0.5^16 is about 0.00001, far below the 0.05 limit, so the intensity drops to exactly 0.
  d->Render(context);
  EXPECT_FLOAT_EQ(d->Get_Current_Intensity(), 0.0f);
  EXPECT_FLOAT_EQ(d->Get_Visibility(), 0.0f);

  // The same sync time twice: a 1 ms frame, intensity 0.9 * 0.5 = 0.45 after one hidden frame.
  visibility.Value = 1.0f;
  // This brings the intensity back to 0.9, the starting point for the next fade.
  d->Render(context);
  visibility.Value = 0.0f;
  // Counted as 0 ms, the frame would multiply by 0.5^0 = 1 and a hidden dazzle would never fade;
  // hence the minimum of 1 ms.
  QF3D::Sync(1016);
  d->Render(context);
  EXPECT_NEAR(d->Get_Current_Intensity(), 0.45f, 1e-4f);

  DazzleLayerClass layer;
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(&layer);
  visibility.Value = 1.0f;
  d->Render(context);
  // The second render finds the dazzle queued and must not add it again, or it would be drawn
  // twice.
  d->Render(context);
  EXPECT_TRUE(d->Is_Queued());
  EXPECT_EQ(layer.Get_Visible_Item_Count(0), 1);
  // A type number without a list counts as empty and is not used as an index.
  EXPECT_EQ(layer.Get_Visible_Item_Count(99), 0);
  layer.Clear_Visible_List(0);
  // Clearing the list also resets the dazzle's own queued flag; otherwise it could never be queued
  // again.
  EXPECT_FALSE(d->Is_Queued());
  d->Set_Hidden(true);
  // The handler still answers 1 here, so the zero visibility comes from the hidden flag alone.
  d->Render(context);
  EXPECT_FALSE(d->Is_Queued());
  EXPECT_FLOAT_EQ(d->Get_Visibility(), 0.0f);
  d->Release_Ref();
}

TEST_F(DazzleFrame, LayerDrawsHaloDazzleAndFlaresThenEmpties) {
  DazzleLayerClass layer;
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(&layer);
  RenderContextClass context(*camera);
  DazzleRenderObjClass* lamp = Make(1);
  DazzleRenderObjClass* plain = Make(0);
  // The lamp's default direction gives no dazzle quad: only its halo shows, and no flares.
  lamp->Render(context);
  plain->Render(context);
  EXPECT_EQ(layer.Get_Visible_Item_Count(1), 1);
  // Cleared right before the layer renders, so the count below holds only the layer's draws.
  coretest::Log()->Clear();
  layer.Render(camera);
  // plain: halo and dazzle; lamp: its halo alone.
  EXPECT_EQ(coretest::Calls("DrawIndexedPrimitive").size(), 3u);
  EXPECT_EQ(layer.Get_Visible_Item_Count(0), 0);
  EXPECT_FALSE(lamp->Is_Queued());
  // Only the test's own reference may remain; one left behind by the queue would keep the lamp
  // alive for good.
  EXPECT_EQ(lamp->Num_Refs(), 1);

  // A layer built before a reload that adds types does not index past its own lists.
  DazzleLayerClass old_layer;
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(&old_layer);
  // The layer has three lists from the old tables, and type 4 would need a fifth. E sets its
  // direction area to 0 so that its dazzle is bright enough to queue, and only the missing list
  // can keep it out.
  Load_Types("[Dazzles_List]\n0=A\n1=B\n2=C\n3=D\n4=E\n[E]\nDazzleDirectionArea=0\n");
  DazzleRenderObjClass* late = Make(4);
  late->Render(context);
  EXPECT_FALSE(late->Is_Queued());
  EXPECT_EQ(old_layer.Get_List_Count(), 3u);
  for (auto* d : {lamp, plain, late}) d->Release_Ref();
}

TEST_F(DazzleFrame, SavedDazzlesComeBackWithTypeAndTransform) {
  DazzleRenderObjClass* d = Make(1);
  MemoryFile file;
  {
    ChunkWriterClass writer(&file);
    SaveLoadSystemClass::Begin_Save();
    // The factory's chunk id wraps the object's data, and the reading side has to open that chunk
    // before it calls Load.
    EXPECT_TRUE(writer.Begin_Chunk(d->Get_Factory()->Chunk_ID()));
    EXPECT_TRUE(d->Get_Factory()->Save(writer, d));
    EXPECT_TRUE(writer.End_Chunk());
    SaveLoadSystemClass::End_Save();
  }
  // A second file over the same bytes starts reading at the beginning.
  MemoryFile saved(file.Data);
  ChunkReaderClass reader(&saved);
  ASSERT_TRUE(reader.Open_Chunk());
  PersistentObjectClass* loaded = d->Get_Factory()->Load(reader);
  reader.Close_Chunk();
  // The factory returns the base class, and the cast gives null if it built some other kind of
  // object.
  auto* back = dynamic_cast<DazzleRenderObjClass*>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Dazzle_Type(), 1);
  EXPECT_FLOAT_EQ(back->Get_Position().z, -10.0f);
  back->Release_Ref();
  d->Release_Ref();
}

// ---- the fuzz entry over its seeds ------------------------------------------------------------

extern "C" int Tess_Fuzz_Dazzle_Ini(const uint8_t* data, size_t size);

TEST(DazzleIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  coretest::Ensure_Math();
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "dazzle_ini";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Dazzle_Ini(b.data(), b.size()), 0);
    // Every seventh length is tried, starting from empty input, so the text breaks off inside
    // names, numbers and section headers.
    for (size_t cut = 0; cut < b.size(); cut += 7) EXPECT_EQ(Tess_Fuzz_Dazzle_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // Changing every eleventh byte damages the text while leaving most of its structure for the
    // parser to walk through.
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Dazzle_Ini(flipped.data(), flipped.size()), 0);
  }
  // An empty folder would otherwise pass without having tested anything.
  EXPECT_GT(seeds, 0);
  // The entry has to empty the static tables after each run, or one input would affect the next.
  EXPECT_EQ(DazzleRenderObjClass::Get_Type_Count(), 0u);
}
