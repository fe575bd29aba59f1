// The land object on the recording device: loading a land file with its height map and colour map, the
// patch grid numbers, the lightmap textures and the first full rebuild, the ".pld" cache beside the
// height map and its freshness by file dates, refused land files, the shore map and the world scene's
// projector hooks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Client/world/land.h"
#include "app/Client/world/landpatch.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/texproject.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "land_fixtures.h"
#include "rs_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"
#include "sample_gen/q3d_builder.h"

namespace {

using landtest::LandPtr;
using landtest::Pgm_Text;
using landtest::Tga_Bytes;

// Heights of the test land: a slope with a ridge, 16 x 16.
int Land_Test_Height(int x, int y) { return 200 + 10 * x + (y == 8 ? 300 : 0); }

class LandLoading : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 320, 240, 32, 1), 0);
    Folder.Write_Text("h.pgm", Pgm_Text(16, &Land_Test_Height));
    Write_Color_Map(32);
  }
  void TearDown() override {
    QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    WorldTest::TearDown();
  }
  // Stored row r of the colour map has blue r, green x, red 7, alpha 40 + r.
  void Write_Color_Map(int depth, int width = 16, const std::string& name = "c.tga") {
    Folder.Write_Bytes(name, Tga_Bytes(width, depth, [](int x, int row) {
                         return std::vector<uint8_t>{uint8_t(row), uint8_t(x), 7, uint8_t(40 + row)};
                       }));
  }
  void Write_Land(const std::string& extra = "", const std::string& land = "[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=4\n") {
    Folder.Write_Text("land0001.ini", "[HEIGHTMAP]\nHEIGHT_MAP=h.pgm\nHSCALE=160\nVSCALE=100\n" + land + extra);
  }
  LandPtr Load(bool overbright = false) { return LandPtr(LandClass::Create("land0001.ini", overbright)); }
  // Sets a file's modification time to base + seconds (the land compares DOS dates of 2 s steps).
  void Date(const std::string& name, int seconds) {
    std::filesystem::last_write_time(Folder.File(name), Base + std::chrono::seconds(seconds));
  }
  const std::filesystem::file_time_type Base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
};

TEST_F(LandLoading, LoadsTheLandFileIntoTheGridMapsAndTextures) {
  Write_Land("LIGHTMAP_CHUNK=4\nXDETAIL_SCALE=3\n");
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->Class_ID(), 35);
  EXPECT_EQ(land->Clone(), nullptr);
  EXPECT_TRUE(land->Is_Always_Visible());
  EXPECT_EQ(land->Get_Width(), 16);
  EXPECT_FLOAT_EQ(land->HeightMap->CellSizeX, 10.0f);
  EXPECT_FLOAT_EQ(land->HeightMap->HeightScale, 100.0f / 650.0f);
  EXPECT_EQ(land->GridWidth, 4);
  EXPECT_EQ(land->LogGridWidth, 2);
  EXPECT_EQ(land->HalfGridWidth, 2);
  EXPECT_EQ(land->PatchCount, 16);
  EXPECT_EQ(land->GridMask, 3);
  EXPECT_EQ(land->LogPatchCells, 2);
  EXPECT_EQ(land->PatchCells, 4);
  EXPECT_EQ(land->PatchVerts, 5);
  EXPECT_EQ(land->LightmapChunk, 4);
  EXPECT_FLOAT_EQ(land->XDetailScale, 3.0f);
  EXPECT_EQ(land->Reciprocals.size(), size_t(31));
  EXPECT_FLOAT_EQ(land->Reciprocals[3], 0.25f);
  ASSERT_EQ(land->Patches.size(), size_t(16));
  for (LandPatchClass* patch : land->Patches) ASSERT_NE(patch, nullptr);
  EXPECT_EQ(land->Patches[5]->VertsPerSide, 5);
  EXPECT_EQ(land->PatchRenderRecords.size(), size_t(16));
  EXPECT_FALSE(land->HasSea);
  EXPECT_EQ(land->SeaPassCount, 0);

  // The colour map: the first row kept is the picture's top (the last stored row of a bottom-left
  // Targa); the 32-bit picture's alpha becomes the glow map.
  EXPECT_EQ(land->ColorMap[0], 15);  // blue of the last stored row
  EXPECT_EQ(land->ColorMap[3 * 5 + 1], 5);
  EXPECT_EQ(land->ColorMap[2], 7);
  EXPECT_EQ(land->ColorMap[size_t(16 * 15) * 3], 0);
  ASSERT_EQ(land->GlowMap.size(), size_t(256));
  EXPECT_EQ(land->GlowMap[0], 55);

  // Lightmaps: 32-bit on a 32-bit display, both default-pool textures flagged as holding nothing yet.
  EXPECT_FALSE(land->Lightmap16Bit);
  ASSERT_NE(land->Lightmaps[0], nullptr);
  ASSERT_NE(land->Lightmaps[1], nullptr);
  EXPECT_EQ(land->Lightmaps[0]->Get_Texture_Format(), TF_A8R8G8B8);
  EXPECT_EQ(land->Lightmaps[0]->Get_Pool(), TextureClass::POOL_DEFAULT);
  EXPECT_EQ(land->LightmapStaging->Get_Pool(), TextureClass::POOL_SYSTEMMEM);
  EXPECT_EQ(land->Lightmaps[0]->Get_Min_Filter(), TextureClass::FILTER_BEST);
  EXPECT_EQ(land->Lightmaps[0]->Get_Mip_Mapping(), TextureClass::FILTER_NONE);
  EXPECT_TRUE(land->Lightmaps[0]->Is_Recreated());

  // The terrain's shader: the default word without gradients, detail scale (2), fog, culling.
  EXPECT_EQ(land->Shader.Get_Primary_Gradient(), 0u);
  EXPECT_EQ(land->Shader.Get_Detail_Color(), 2u);
  EXPECT_EQ(land->Shader.Get_Fog_Mode(), 1u);
  EXPECT_EQ(land->Shader.Get_Cull_Back_Faces(), 1u);
  LandPtr bright = Load(true);
  ASSERT_NE(bright, nullptr);
  EXPECT_TRUE(bright->Overbright);
  EXPECT_EQ(bright->Shader.Get_Detail_Color(), 11u);
}

TEST_F(LandLoading, ALostFrontTextureForcesAFullRebuild) {
  Write_Land("LIGHTMAP_CHUNK=8\n");
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  LandLightStruct light;
  wrapper_log::Log()->Clear();
  land->Update_Lightmap_ManualThreaded(light);  // the first call after loading builds it all
  EXPECT_EQ(land->LightmapSerial, 1);
  EXPECT_EQ(land->FrontLightmap, 1);
  EXPECT_FALSE(land->Lightmaps[1]->Is_Recreated());
  EXPECT_EQ(wrapper_log::Calls("UpdateTexture").size(), 1u);
  EXPECT_EQ(land->ChunkCursor.X, 0);
  // Then one region per call: (16 / 8)^2 = 4 calls, and the fifth swaps.
  for (int call = 0; call < 4; ++call) land->Update_Lightmap_ManualThreaded(light);
  EXPECT_EQ(land->LightmapSerial, 1);
  EXPECT_EQ(wrapper_log::Calls("UpdateTexture").size(), 5u);
  land->Update_Lightmap_ManualThreaded(light);
  EXPECT_EQ(land->LightmapSerial, 2);
  EXPECT_EQ(land->FrontLightmap, 0);
  // A device reset marks the front texture again: the next call rebuilds at once, mid-pass or not.
  land->Update_Lightmap_ManualThreaded(light);
  land->Lightmaps[land->FrontLightmap]->Set_Recreated(true);
  land->Update_Lightmap_ManualThreaded(light);
  EXPECT_EQ(land->LightmapSerial, 3);
  EXPECT_EQ(land->ChunkCursor.X, 8);  // the pass in progress carries on afterwards
}

TEST_F(LandLoading, LightDataCacheBesideTheHeightMapIsUsedWhileFresh) {
  Write_Land();
  LandPtr first = Load();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Folder.Exists("h.pld"));
  EXPECT_FALSE(Folder.Exists("h.pld.tmp"));
  std::vector<uint8_t> cache = Folder.Read_Bytes("h.pld");
  EXPECT_EQ(cache, first->Serialize_Light_Data());
  ASSERT_EQ(cache.size(), 4 + 256 * 8 + 256 * 12u);

  // A cache newer than the height map, colour map and land file is read as it is.
  const size_t sky_red = 4 + 256 * 5;
  cache[sky_red] = uint8_t(cache[sky_red] ^ 0x5A);
  Folder.Write_Bytes("h.pld", cache);
  Date("h.pgm", 0);
  Date("c.tga", 10);
  Date("land0001.ini", 20);
  Date("h.pld", 30);
  LandPtr cached = Load();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->SkyRed[0], cache[sky_red]);

  // Touching the colour map so that it is newer makes the next load compute and write the data again.
  Date("c.tga", 40);
  LandPtr recomputed = Load();
  ASSERT_NE(recomputed, nullptr);
  EXPECT_EQ(recomputed->SkyRed[0], first->SkyRed[0]);
  EXPECT_EQ(Folder.Read_Bytes("h.pld"), first->Serialize_Light_Data());

  // A cache of another map's size is rejected and rewritten.
  Folder.Write_Bytes("h.pld", std::vector<uint8_t>{0, 4, 0, 0, 9, 9});  // 1024 samples: a 32-wide map
  Date("h.pld", 100);
  LandPtr rewritten = Load();
  ASSERT_NE(rewritten, nullptr);
  EXPECT_EQ(Folder.Read_Bytes("h.pld"), first->Serialize_Light_Data());
}

TEST_F(LandLoading, HeightMapNamesThatClimbOutGetNoCacheWritten) {
  std::filesystem::create_directories(Folder.File("maps"));
  Folder.Write_Text("maps/h.pgm", Pgm_Text(16, &Land_Test_Height));
  Folder.Write_Text("land0001.ini",
                    "[HEIGHTMAP]\nHEIGHT_MAP=maps/../maps/h.pgm\n[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=4\n");
  ReportCapture reports;
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  EXPECT_FALSE(Folder.Exists("maps/h.pld"));
  EXPECT_TRUE(reports.Contains("not cached"));
  EXPECT_NE(land->SkyRed[0], 0);  // the light data were computed all the same
}

TEST_F(LandLoading, UnusableLandFilesFailWithAReport) {
  Write_Color_Map(16, 16, "c16.tga");
  Write_Color_Map(24, 32, "c32wide.tga");
  Write_Color_Map(24, 8, "c8.tga");
  struct Case {
    const char* Name;
    std::string Land;
  };
  const Case cases[] = {
      {"no colour map file", "[LAND]\nCOLOR_MAP=none.tga\n"},
      {"no colour map named", "[LAND]\nPatch_Grid_Width=4\n"},
      {"16-bit colour map", "[LAND]\nCOLOR_MAP=c16.tga\nPatch_Grid_Width=4\n"},
      {"colour map too wide", "[LAND]\nCOLOR_MAP=c32wide.tga\nPatch_Grid_Width=4\n"},
      {"colour map too narrow", "[LAND]\nCOLOR_MAP=c8.tga\nPatch_Grid_Width=4\n"},
      {"grid not a power of two", "[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=3\n"},
      {"grid wider than the map", "[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=32\n"},
      {"grid of 0", "[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=0\n"},
  };
  for (const Case& c : cases) {
    Write_Land("", c.Land);
    ReportCapture reports;
    EXPECT_EQ(Load(), nullptr) << c.Name;
    EXPECT_GT(reports.Count(), 0u) << c.Name;
  }
  Folder.Write_Text("land0001.ini", "[HEIGHTMAP]\nHEIGHT_MAP=gone.pgm\n[LAND]\nCOLOR_MAP=c.tga\n");
  EXPECT_EQ(Load(), nullptr);
  EXPECT_EQ(LandClass::Create("no_such_land.ini", false), nullptr);
}

TEST_F(LandLoading, LightmapChunksThatDoNotTileTheMapAreReplaced) {
  struct Case {
    int Chunk;
    int Used;
  };
  for (const Case& c : {Case{0, 8}, Case{-4, 8}, Case{5, 4}, Case{100, 16}, Case{16, 16}, Case{2, 2}}) {
    Write_Land("LIGHTMAP_CHUNK=" + std::to_string(c.Chunk) + "\n");
    LandPtr land = Load();
    ASSERT_NE(land, nullptr) << c.Chunk;
    EXPECT_EQ(land->LightmapChunk, c.Used) << c.Chunk;
  }
}

TEST_F(LandLoading, ColourMapsAreAveragedDownLikeTheHeightMap) {
  Write_Land();
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  // A 32-wide map on a limit of 16: 2 x 2 blocks, rows counted from the picture's top.
  Write_Color_Map(24, 32, "wide.tga");
  ASSERT_TRUE(land->Load_Color_Map("wide.tga", false, 16));
  EXPECT_EQ(land->ColorMap[0], (31 + 31 + 30 + 30) / 4);
  EXPECT_EQ(land->ColorMap[3 * 1 + 1], (2 + 3 + 2 + 3) / 4);
  EXPECT_TRUE(land->GlowMap.empty());
  ASSERT_TRUE(land->Load_Color_Map("wide.tga", true, 16));  // FLIP_TGA: the stored order
  EXPECT_EQ(land->ColorMap[0], (0 + 0 + 1 + 1) / 4);
}

TEST_F(LandLoading, ShoreMapMarksSamplesAtOrAboveTheSea) {
  Write_Land("[GENERAL]\nHASSEA=yes\n[SEA]\nSEA_LEVEL=50\nSWATCH=no_such_swatch\n");
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  EXPECT_TRUE(land->HasSea);
  EXPECT_EQ(land->SeaPassCount, 0);
  EXPECT_FLOAT_EQ(land->SeaLevel, 50.0f);
  EXPECT_EQ(land->SeaShaders[0].Get_Fog_Mode(), 1u);
  EXPECT_EQ(land->SeaShaders[0].Get_Cull_Back_Faces(), 0u);
  ASSERT_TRUE(land->Save_Shore_Map("shore.tga"));
  EXPECT_FALSE(Folder.Exists("shore.tga.tmp"));
  const std::vector<uint8_t> tga = Folder.Read_Bytes("shore.tga");
  ASSERT_GE(tga.size(), size_t(18 + 256));
  EXPECT_EQ(tga[2], 3);   // uncompressed grey
  EXPECT_EQ(tga[12], 16);
  EXPECT_EQ(tga[14], 16);
  EXPECT_EQ(tga[16], 8);
  EXPECT_EQ(tga[17] & 0x30, 0);  // bottom-left origin
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      const bool dry = land->HeightMap->Get_Sample_Height(i, j) >= 50.0f;
      ASSERT_EQ(tga[18 + size_t(i + 16 * j)], dry ? 255 : 0) << i << "," << j;
    }
  }
  // Heights rise from 200 * 100 / 650 = 30.8: the low west columns lie under the sea.
  EXPECT_EQ(tga[18], 0);
  EXPECT_EQ(tga[18 + 15], 255);

  Write_Land();
  LandPtr dry = Load();
  ASSERT_NE(dry, nullptr);
  EXPECT_FALSE(dry->Save_Shore_Map("shore2.tga"));
  EXPECT_FALSE(Folder.Exists("shore2.tga"));
}

TEST_F(LandLoading, TheWorldSceneLaysItsProjectorsThroughTheLandHooks) {
  Write_Land();
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  const SpaceSceneLandHooks& hooks = Get_Space_Scene_Land_Hooks();
  ASSERT_NE(hooks.Add_Projector, nullptr);
  ASSERT_NE(hooks.Clear_Projectors, nullptr);
  auto* projector = new TexProjectClass;
  hooks.Add_Projector(land.get(), projector);
  ASSERT_EQ(land->Projectors.size(), 1u);
  EXPECT_EQ(land->Projectors[0], projector);
  hooks.Clear_Projectors(land.get());
  EXPECT_TRUE(land->Projectors.empty());
  hooks.Add_Projector(land.get(), projector);
  projector->Release_Ref();  // the land still holds its own reference until it goes
}

TEST_F(LandLoading, ShadowSectionsKeepTheSunFromTheGroundBeneathWithoutChangingIt) {
  // A 30 x 30 x 10 slab, placed by "M" (column by column, translation last) 60 units up.
  Q3DModel model;
  model.Name = "SLAB";
  model.Tree = Q3DTree("SLAB");
  Q3DMesh box = Make_Box({0, 0, 0}, {30, 30, 10});
  box.Name = "BODY";
  box.Container = "SLAB";
  model.Add_Part(box);
  ByteVector bytes;
  std::string error;
  ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
  Folder.Write_Bytes("SLAB.Q3D", bytes);
  const std::string shadow = "[SHADOW0]\nAsset=SLAB\nM=1,0,0,0,1,0,0,0,1,0,0,60\n[SHADOW2]\nAsset=SLAB\n";
  Write_Land(shadow);
  ASSERT_TRUE(QF3DAssetManager::Get_Instance()->Load_3D_Assets("SLAB.Q3D"));
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  const size_t under = 8 + 16 * 8;  // world (0, 0)
  EXPECT_EQ(land->HorizonMinusX[under], 65535);
  EXPECT_EQ(land->HorizonPlusX[under], 65535);
  EXPECT_EQ(land->HeightMap->Get_Sample(8, 8), Land_Test_Height(8, 7));  // the drawn terrain keeps its heights
  EXPECT_LT(land->HorizonPlusX[2 + 16 * 2], 65535);
  // With the sun up every sample under the slab is shaded: ambient times its sky light.
  LandLightStruct light;
  light.SunElevation = 1.2f;
  land->Update_Lightmap(light);
  const uint32_t shade = ((land->AmbientColor & 0xFF) * land->SkyBlue[under]) >> 8;
  const uint32_t lit = (shade + land->GlowMap[under]) * land->ColorMap[under * 3];
  EXPECT_EQ(land->LightmapImage[under * 4], lit >= 65536 ? 255 : lit >> 8);
  EXPECT_EQ(land->LightmapImage[under * 4 + 3], 255);

  // A wrapping terrain ignores the objects.
  Folder.Write_Text("land0001.ini", "[HEIGHTMAP]\nHEIGHT_MAP=h.pgm\nHSCALE=160\nVSCALE=100\nWRAPPING=1\n"
                                    "[LAND]\nCOLOR_MAP=c.tga\nPatch_Grid_Width=4\n" + shadow);
  LandPtr wrapping = Load();
  ASSERT_NE(wrapping, nullptr);
  EXPECT_TRUE(wrapping->HeightMap->Wrapping);
  EXPECT_LT(wrapping->HorizonMinusX[under], 65535);
}

TEST_F(LandLoading, RayAndBoxTestsForwardToTheHeightField) {
  Write_Land();
  LandPtr land = Load();
  ASSERT_NE(land, nullptr);
  CastResult result;
  RayCastTestClass down(LineSegmentClass({5.0f, 5.0f, 500.0f}, {5.0f, 5.0f, -500.0f}), &result, 1);
  ASSERT_TRUE(land->Cast_Ray(down));
  EXPECT_EQ(down.CollidedObject, land.get());
  EXPECT_NEAR(500.0f - 1000.0f * result.Fraction, land->HeightMap->Get_Height(5.0f, 5.0f), 1e-2f);
  CastResult box;
  AlignedBoxSweepTestClass drop(AlignedBoxClass({5.0f, 5.0f, 400.0f}, {1, 1, 1}), {0, 0, -800}, &box, 1);
  EXPECT_TRUE(land->Cast_AABox(drop));
  CastResult obox;
  OrientedBoxSweepTestClass odrop(OrientedBoxClass(AlignedBoxClass({5.0f, 5.0f, 400.0f}, {1, 1, 1})), {0, 0, -800},
                                  &obox, 1);
  EXPECT_TRUE(land->Cast_OBBox(odrop));
}

}  // namespace
