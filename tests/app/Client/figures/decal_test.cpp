/*
 * Checks how the decal manager turns three settings files into materials. The fixture writes the
 * files to a temporary folder and registers two swatch prototypes, but leaves Init to each test,
 * so that a test can capture the reports Init makes. A decal number then picks the source: 0 and
 * up a texture, negative a swatch, 1000 and up a secret texture. The tests compare names, shader
 * bits and material pointers, where an equal pointer means the material is shared with a template.
 */
#include "app/Client/figures/decal.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Client/figures/client_assetmgr.h"
#include "client_assets_util.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

using namespace assettest;

namespace {

// Makes the model a swatch section names: a two-pass mesh, or a collection node that the manager
// must turn down as not a mesh.
class SwatchProto : public PrototypeClass {
 public:
  SwatchProto(const char* name, bool mesh) : Name(name), IsMesh(mesh) {}
  const char* Get_Name() const override { return Name.c_str(); }
  RenderObjClass* Create() override {
    if (!IsMesh) return Container(Name.c_str(), RenderObjClass::CLASSID_COLLECTION);
    Node* n = (new Node(Name.c_str(), RenderObjClass::CLASSID_MESH))->Make_Model(2, 3, 2);
    VertexMaterialClass* vm = n->Add_Material("swatch", Vector3(0.2f, 0.4f, 0.6f));
    // Add_Material set the material on pass 0 only; pass 1 needs it too, as the first test reads
    // it there.
    Set_Single_Material(n->Mdl->Desc, vm, 1);
    auto* t = new TextureClass("swatch_stripes.tga");
    Set_Single_Texture(n->Mdl->Desc, t, 1, 1);
    // Gives up the creating reference once the description has been handed the texture.
    t->Release_Ref();
    Set_Single_Shader(n->Mdl->Desc, 0x1234, 1);
    return n;
  }
  std::string Name;
  bool IsMesh;
};

// Members are destroyed in reverse order: Decals goes first, then Assets, and the mesh hooks are
// cleared only after both.
struct DecalMaterials : ::testing::Test {
  TempFolder Folder;
  MeshHooks Hooks;
  ZLTAssetManager Assets;
  DecalMaterialManagerClass Decals;
  void SetUp() override {
    Assets.Add_Prototype(new SwatchProto("sw_mesh", true));
    Assets.Add_Prototype(new SwatchProto("sw_box", false));
    // Sections 0 and 2 with none numbered 1: only the first is read.
    Folder.Write_Text("decal_textures.ini",
                      "[Decal0000]\nFile=emblem_a.tga\n[Decal0002]\nFile=emblem_c.tga\n[Decal0003]\nFile=emblem_d.tga\n");
    // The second name is 50 letters plus ".tga", 54 characters, which is over the limit of 49 that
    // the report mentions.
    Folder.Write_Text("secret_decal_textures.ini",
                      "[Decal0000]\nFile=secret_a.tga\nTextureWrap=false\n[Decal0001]\nFile=" + std::string(50, 'x') +
                          ".tga\n");
    // Section 04 is absent, so reading stops after four sections although 05 names a valid mesh.
    Folder.Write_Text("decal_swatches.ini",
                      "[Decal00]\nSwatch=sw_mesh\n[Decal01]\nSwatch=sw_box\n[Decal02]\nSwatch=sw_nothing\n"
                      "[Decal03]\nNote=no swatch here\n[Decal05]\nSwatch=sw_mesh\n");
  }
};

const float WHITE[4] = {1, 1, 1, 1};

}  // namespace

TEST_F(DecalMaterials, SettingsAreReadUpToTheFirstGapAndEverySectionGivesOneDecal) {
  // Must be in place before Init, which makes the reports checked below.
  ReportCapture reports;
  Decals.Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  ASSERT_EQ(Decals.Texture_Count(), 1);
  EXPECT_STREQ(Decals.Peek_Texture(0)->Get_Texture_Name().Peek_Buffer(), "emblem_a.tga");
  // The section has no TextureWrap entry, so this pins clamping as the default.
  EXPECT_EQ(Decals.Peek_Texture(0)->Get_U_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  EXPECT_EQ(Decals.Peek_Texture(0)->Get_V_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  // The over-long name keeps its number but shows nothing.
  EXPECT_EQ(Decals.Secret_Count(), 2);
  EXPECT_TRUE(reports.Contains("longer than 49"));
  // Mesh, not a mesh, missing model, empty name: four swatches; the one after the gap is never read.
  ASSERT_EQ(Decals.Swatch_Count(), 4);
  EXPECT_TRUE(reports.Contains("Swatch sw_box for swatch decal 1 is not a mesh!"));
  EXPECT_TRUE(reports.Contains("Could not create swatch sw_nothing"));
  EXPECT_TRUE(reports.Contains("No Swatch specified in decal_swatches.ini for swatch decal 3"));

  // Everything checked here was set on pass 1 by SwatchProto::Create, so it shows that the later
  // pass is carried over as well as pass 0.
  const MaterialDescClass& swatch = Decals.Get_Swatch(0);
  EXPECT_EQ(swatch.Pass_Count(), 2);
  ASSERT_NE(swatch.Peek_Texture(1, 1), nullptr);
  EXPECT_STREQ(swatch.Peek_Texture(1, 1)->Get_Texture_Name().Peek_Buffer(), "swatch_stripes.tga");
  EXPECT_EQ(swatch.Get_Shader(1).Get_Bits(), 0x1234u);
  ASSERT_NE(swatch.Peek_Material(1), nullptr);
  EXPECT_EQ(swatch.Peek_Material(1)->Get_Name(), "swatch");
  // The swatch that is not a mesh is the bare template.
  EXPECT_EQ(Decals.Get_Swatch(1).Pass_Count(), 1);
  EXPECT_EQ(Decals.Get_Swatch(1).Get_Shader(0).Get_Bits(), DecalMaterialManagerClass::DECAL_TEXTURE_SHADER);
  EXPECT_EQ(Decals.Get_Swatch(1).Peek_Material(0), Decals.Decal_Texture_Template().Peek_Material(0));
}

TEST_F(DecalMaterials, DecalNumbersAndTints) {
  Decals.Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  MaterialDescClass out;

  Decals.Get_Decal_Material(0, WHITE, &out);
  EXPECT_EQ(out.Peek_Texture(0, 0), Decals.Peek_Texture(0));
  EXPECT_EQ(out.Get_Shader(0).Get_Bits(), 0x985B3u);
  EXPECT_EQ(out.Peek_Material(0), Decals.Decal_Texture_Template().Peek_Material(0)) << "untinted shares the template";
  EXPECT_TRUE(out.Peek_Material(0)->Get_Lighting());

  // Negative numbers count from -1, so -n is swatch n - 1.
  Decals.Get_Decal_Material(-1, WHITE, &out);
  EXPECT_EQ(out.Pass_Count(), 2) << "-1 is the first swatch";
  EXPECT_STREQ(out.Peek_Texture(1, 1)->Get_Texture_Name().Peek_Buffer(), "swatch_stripes.tga");

  Decals.Get_Decal_Material(1000, WHITE, &out);
  EXPECT_STREQ(out.Peek_Texture(0, 0)->Get_Texture_Name().Peek_Buffer(), "secret_a.tga");

  // Refused numbers leave the material as it was.
  {
    ReportCapture reports;
    MaterialDescClass kept(Decals.No_Decal_Template());
    // Each number is just outside a range: 1 is past the single texture, -5 would be swatch 4 of 0
    // to 3, 1002 would be secret 2 of 0 to 1, and 999 is still an ordinary texture number.
    for (int bad : {1, -5, 1002, 999}) {
      Decals.Get_Decal_Material(bad, WHITE, &kept);
      EXPECT_EQ(kept.Get_Shader(0).Get_Bits(), 0x8440Bu) << bad;
      EXPECT_EQ(kept.Peek_Texture(0, 0), nullptr) << bad;
    }
    // One report for each refused number; counted before the null call below adds its own.
    EXPECT_EQ(reports.Count(), 4u);
    Decals.Get_Decal_Material(0, WHITE, nullptr);
    EXPECT_TRUE(reports.Has("!mat_desc"));
  }

  // Tints: near-white keeps the shared material; others get a private one.
  struct Case {
    float Tint[4];
    bool Private;
    float Opacity;
  };
  // The second tint, 1 - 1/512 or about 0.998, still counts as white, while an opacity of 0.99
  // does not.
  const Case cases[] = {
      {{1, 1, 1, 1}, false, 1},
      {{1.0f - 1.0f / 512, 1, 1, 1}, false, 1},
      {{1, 1, 1, 0.99f}, true, 0.99f},
      {{0.5f, 0.25f, 1, 1}, true, 1},
      {{0, 0, 0, 0}, false, 1},  // weights never set: no tint rather than an invisible decal
  };
  for (const Case& c : cases) {
    // The same output is reused for all cases, so the last one also shows that a private material
    // from the case before is replaced by the shared one.
    Decals.Get_Decal_Material(0, c.Tint, &out);
    VertexMaterialClass* vm = out.Peek_Material(0);
    EXPECT_EQ(vm != Decals.Decal_Texture_Template().Peek_Material(0), c.Private) << c.Tint[0] << "," << c.Tint[3];
    EXPECT_FLOAT_EQ(vm->Get_Opacity(), c.Opacity);
    if (c.Private) {
      EXPECT_FLOAT_EQ(vm->Get_Diffuse().x, c.Tint[0]);
      EXPECT_FLOAT_EQ(vm->Get_Ambient().y, c.Tint[1]);
    }
  }
}

// A null name must be refused before the lists are touched: the one texture and four swatches of
// the first Init are still there afterwards.
TEST_F(DecalMaterials, MissingFileNamesAreReportedAndNothingChanges) {
  Decals.Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  ReportCapture reports;
  Decals.Init("decal_textures.ini", nullptr, "secret_decal_textures.ini");
  EXPECT_TRUE(reports.Has("!decal_swatch_ini_filename"));
  EXPECT_EQ(Decals.Texture_Count(), 1);
  EXPECT_EQ(Decals.Swatch_Count(), 4);
  // Missing files give empty lists and no crash.
  Decals.Init("none_a.ini", "none_b.ini", "none_c.ini");
  // The lists were filled before this Init, so zero also shows that a new Init replaces the old
  // entries instead of adding to them.
  EXPECT_EQ(Decals.Texture_Count() + Decals.Swatch_Count() + Decals.Secret_Count(), 0);
}
