// What the shader module does for the libraries below it, once its install has run: spheres and rings
// keep the shader record of their file, get fog on load when the asset manager asks for it and go to
// the static sort level of their shader; segmented lines too; material passes take their fog from
// the shader's blend.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/ringobj.h"
#include "engine/core/segline.h"
#include "engine/core/sortlist.h"
#include "engine/core/sphereobj.h"
#include "engine/device/matpass.h"
#include "engine/mesh/shader.h"
#include "tests/engine/core/asset_test_util.h"
#include "tests/engine/core/core_test_util.h"

using assettest::MemFactory;
using assettest::Q3DWriter;

namespace {

// A shader record of a model file: depth test less-or-equal, no depth write, the blend pair, primary
// gradient modulate, textured.
void Write_Record(uint8_t record[16], uint8_t src, uint8_t dest) {
  std::memset(record, 0, 16);
  record[0] = 3;     // depth compare
  record[3] = dest;  // destination blend
  record[5] = 1;     // primary gradient
  record[7] = src;   // source blend
  record[8] = 1;     // texturing
}

template <class Definition>
Bytes Object_File(uint32_t chunk, const Definition& def) {
  Q3DWriter w;
  w.W().Begin_Chunk(chunk);
  uint8_t raw[Definition::SIZE];
  def.Write(raw);
  w.Raw_Chunk(1, raw, sizeof raw);
  w.W().End_Chunk();
  return w.Data();
}

struct BlendCase {
  const char* Label;
  uint8_t Src, Dest;
  uint32_t Shader;  // the converted record: no fog, back faces culled
  uint32_t Fog;     // the fog mode the blend gives
  int Level;        // its static sort level
};

// ONE/ONE is additive, ONE/INVSRCCOLOR screen, ONE/ZERO opaque.
constexpr BlendCase CASES[] = {
    {"additive", 1, 1, 0x94433, ShaderClass::FOG_SCALE_FRAGMENT, 10},
    {"screen", 1, 3, 0x94473, ShaderClass::FOG_SCALE_FRAGMENT, 15},
    {"opaque", 1, 0, 0x94413, ShaderClass::FOG_ENABLE, 0},
};

constexpr uint32_t FOG_BITS = 0x300, CULL_BIT = 0x80000;

class ShaderHooks : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    coretest::RecordingEngine::SetUp();
    ShaderClass::Install_Hooks();
    WasSorting = QF3D::Is_Sorting_Enabled();
    Assets = new QF3DAssetManager;
    Assets->Register_Prototype_Loader(&TheSphereLoader);
    Assets->Register_Prototype_Loader(&TheRingLoader);
  }
  void TearDown() override {
    delete Assets;
    QF3D::Enable_Sorting(WasSorting);
    QF3D::Enable_Static_Sort_Lists(false);
    ShaderClass::Remove_Hooks();
    coretest::RecordingEngine::TearDown();
  }

  // A sphere and a ring named after the case, from files whose shader record has the case's blend.
  void Load(const BlendCase& c) {
    SphereDefinition sphere;
    std::snprintf(sphere.Name, sizeof sphere.Name, "s_%s", c.Label);
    Write_Record(sphere.Shader, c.Src, c.Dest);
    RingDefinition ring;
    std::snprintf(ring.Name, sizeof ring.Name, "r_%s", c.Label);
    Write_Record(ring.Shader, c.Src, c.Dest);
    Files.Files[std::string(c.Label) + ".q3d"] = Object_File(SphereLoaderClass::CHUNK_SPHERE, sphere);
    Files.Files[std::string(c.Label) + "_ring.q3d"] = Object_File(RingLoaderClass::CHUNK_RING, ring);
    ASSERT_TRUE(Assets->Load_3D_Assets((std::string(c.Label) + ".q3d").c_str()));
    ASSERT_TRUE(Assets->Load_3D_Assets((std::string(c.Label) + "_ring.q3d").c_str()));
  }
  KeyframedObjClass* Create(const char* prefix, const BlendCase& c) {
    RenderObjClass* obj = Assets->Create_Render_Obj((std::string(prefix) + c.Label).c_str());
    return dynamic_cast<KeyframedObjClass*>(obj);
  }

  QF3DAssetManager* Assets = nullptr;
  MemFactory Files;
  bool WasSorting = true;
};

}  // namespace

TEST_F(ShaderHooks, SpheresAndRingsKeepTheirFilesShaderAndTakeFogOnLoadWhenAsked) {
  for (const BlendCase& c : CASES) {
    SCOPED_TRACE(c.Label);
    Load(c);
    for (bool fog_on_load : {false, true}) {
      SCOPED_TRACE(fog_on_load ? "fog on load" : "no fog on load");
      Assets->Set_Mesh_Load_Option(fog_on_load);
      KeyframedObjClass* sphere = Create("s_", c);
      KeyframedObjClass* ring = Create("r_", c);
      ASSERT_NE(sphere, nullptr);
      ASSERT_NE(ring, nullptr);
      const uint32_t fog = fog_on_load ? c.Fog << 8 : 0u;
      EXPECT_EQ(sphere->Get_Shader(), (c.Shader & ~FOG_BITS) | fog);
      // A ring loaded with fog also draws both faces.
      EXPECT_EQ(ring->Get_Shader(), ((c.Shader & ~FOG_BITS) | fog) & ~(fog_on_load ? CULL_BIT : 0u));
      sphere->Release_Ref();
      ring->Release_Ref();
    }
  }
}

TEST_F(ShaderHooks, WithoutDepthSortingObjectsGoToTheStaticSortLevelOfTheirShader) {
  QF3D::Enable_Sorting(false);
  QF3D::Enable_Static_Sort_Lists(true);
  auto* list = static_cast<StandardSortListClass*>(QF3D::Get_Static_Sort_List());
  ASSERT_NE(list, nullptr);
  CameraClass camera;
  RenderContextClass context(camera);
  for (const BlendCase& c : CASES) {
    SCOPED_TRACE(c.Label);
    Load(c);
    KeyframedObjClass* sphere = Create("s_", c);
    KeyframedObjClass* ring = Create("r_", c);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(ring, nullptr);
    SegmentedLineClass line;
    const Vector3 points[2] = {Vector3(0, 0, 0), Vector3(1, 0, 0)};
    line.Set_Points(2, points);
    line.Set_Shader(c.Shader);
    const size_t draws_before = coretest::Calls("DrawIndexedPrimitive").size();
    sphere->Render(context);
    ring->Render(context);
    line.Render(context);
    if (c.Level != 0) {
      EXPECT_EQ(list->Count(unsigned(c.Level)), 3);
      EXPECT_EQ(coretest::Calls("DrawIndexedPrimitive").size(), draws_before);  // nothing drawn yet
      QF3D::Enable_Static_Sort_Lists(false);  // as the engine does around the list's own render
      list->Render_And_Clear(context);
      QF3D::Enable_Static_Sort_Lists(true);
      EXPECT_EQ(list->Count(unsigned(c.Level)), 0);
    } else {
      // An opaque shader has no sort level: the sphere and the ring are drawn at once.
      EXPECT_EQ(coretest::Calls("DrawIndexedPrimitive").size(), draws_before + 2);
    }
    EXPECT_GT(coretest::Calls("DrawIndexedPrimitive").size(), draws_before);
    sphere->Release_Ref();
    ring->Release_Ref();
  }
}

TEST_F(ShaderHooks, MaterialPassesTakeTheFogOfTheirBlend) {
  struct {
    ShaderClass Shader;
    uint32_t Fog;
  } const cases[] = {
      {ShaderClass::Preset_Multiply, ShaderClass::FOG_WHITE},       // ZERO / SRCCOLOR
      {ShaderClass::Preset_Additive, ShaderClass::FOG_SCALE_FRAGMENT},
      {ShaderClass::Preset_Opaque, ShaderClass::FOG_ENABLE},
  };
  for (const auto& c : cases) {
    MaterialPassClass pass;
    pass.Set_Shader(c.Shader.Get_Bits());
    ShaderClass stored(pass.Peek_Shader());
    EXPECT_EQ(stored.Get_Fog_Mode(), c.Fog) << std::hex << c.Shader.Get_Bits();
    stored.Set_Fog_Mode(ShaderClass::FOG_DISABLE);
    EXPECT_EQ(stored.Get_Bits(), c.Shader.Get_Bits() & ~FOG_BITS);  // nothing else changes
  }
}
