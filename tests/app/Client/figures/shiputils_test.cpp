#include "app/Client/figures/shiputils.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/figures/decal.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font32bit.h"
#include "client_assets_util.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "tests/app/Client/interface/font_test_util.h"
#include "tests/app/Client/interface/recording_device.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

using namespace assettest;

namespace {

// The detail setting sits in bits 20 to 23 of the shader word: 0xFF2FFFFF gives 2.
unsigned Detail_Of(uint32_t shader) { return (shader >> 20) & 0xF; }

// Each half pairs a metal code with a colour. Codes from 0 up are metals, and negative ones are
// paints that use the colour.
RegionMaterialDef Def(int metal1, Vector3 c1, int metal2, Vector3 c2) {
  RegionMaterialDef d;
  d.primary = {metal1, c1};
  d.secondary = {metal2, c2};
  return d;
}

void Expect_Color(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// GREY is the colour nearly all meshes start with, so reading it back means that a mesh was left
// alone.
const Vector3 RED(1, 0, 0), GREEN(0, 1, 0), BLUE(0, 0, 1), GREY(0.5f, 0.5f, 0.5f);

}  // namespace

TEST(ShipNaming, MeshBoneAndMaterialNames) {
  struct SlotCase {
    const char* Name;
    int Slot;
  };
  // The word must open the name or follow its first dot, in either case, with two digits after it.
  // So "hull.Decal15x" is 15 because the tail is ignored, "decal1" lacks a digit, and
  // "a.b.decal01" has "b." in the way. A slot of 20 is still returned here; limiting it is left to
  // the caller.
  const SlotCase slots[] = {{"Hull.decal03", 3}, {"DECAL01", 1},  {"hull.Decal15x", 15}, {"decal20", 20},
                            {"Hull.decal1", -1}, {"decalab", -1}, {"a.b.decal01", -1},   {"mydecal01", -1}};
  for (const SlotCase& c : slots) EXPECT_EQ(Decal_Slot_Of(c.Name), c.Slot) << c.Name;
  EXPECT_TRUE(Is_Name_Plate("Hull.NameDecal01"));
  EXPECT_FALSE(Is_Name_Plate("Hull.decal01"));

  // A region bone is a tilde and two digits, and what follows is ignored: "~03_02" is region 3.
  // Weapon bones also start with a tilde but give no region.
  const std::pair<const char*, int> bones[] = {{"~03_02", 3}, {"~01", 1}, {"~1", -1}, {"~weap_01", -1}, {"03", -1}};
  for (const auto& [name, region] : bones) EXPECT_EQ(Region_Of_Bone(name), region) << name;
  EXPECT_TRUE(Is_Weapon_Bone("~WEAP_02"));
  EXPECT_FALSE(Is_Weapon_Bone("~wea"));

  // Unlike decal names, these are case-sensitive and need a digit after the word: "shirt1" and
  // "PANTS" both fail. Region 0 covers shirt, arms and head, region 1 the pants.
  const std::pair<const char*, int> clothes[] = {{"Body.SHIRT1", 0}, {"ARM2", 0},  {"HEAD1", 0},  {"HEAD", -1},
                                                 {"shirt1", -1},     {"PANT3", 1}, {"PANTS", -1}, {"SHIRT", -1}};
  for (const auto& [name, region] : clothes) EXPECT_EQ(Clothing_Region_Of(name), region) << name;

  // Role 0 takes the primary setting, 1 the secondary and 2 the skin colour; the letter's case
  // does not matter.
  const std::pair<const char*, int> roles[] = {{"~s1", 0}, {"~S2", 1}, {"~sK", 2}, {"~s3", -1}, {"s1", -1}, {"", -1}};
  for (const auto& [name, role] : roles) EXPECT_EQ(Material_Role_Of(name), role) << name;

  // Only the four detail bits may change; all the others must come through as they were.
  EXPECT_EQ(With_Detail_Color(0xFFFFFFFFu, 2), 0xFF2FFFFFu);
}

struct ShipDecals : ::testing::Test {
  TempFolder Folder;
  MeshHooks Hooks;
  DecalMaterialManagerClass Decals;
  Node* Root = Container("Ship");
  void SetUp() override {
    Folder.Write_Text("t.ini", "[Decal0000]\nFile=emblem.tga\n");
    Folder.Write_Text("s.ini", "[Decal0000]\nFile=secret.tga\n");
    Folder.Write_Text("w.ini", "[Decal00]\nSwatch=sw_missing\n");
    // Catches whatever Init reports and ends with SetUp, so a test's own capture counts only what
    // the test causes.
    ReportCapture quiet;
    Decals.Init("t.ini", "w.ini", "s.ini");
  }
  void TearDown() override { Root->Release_Ref(); }
  // The mesh starts with a material but no texture, so a texture found later must have come from a
  // decal.
  Node* Decal_Mesh(const char* name) {
    Node* m = Root->Add(Mesh(name));
    m->Add_Material("plain", GREY);
    return m;
  }
};

TEST_F(ShipDecals, ListEntriesGoToTheirSlotsLaterWinsAndOutOfRangeIsTheLastSlot) {
  Node* three = Decal_Mesh("Ship.decal03");
  Node* fifteen = Decal_Mesh("Ship.DECAL15");
  Node* twenty = Decal_Mesh("Ship.decal20");
  Node* plain = Decal_Mesh("Ship.decal7");
  Node* empty = Decal_Mesh("Ship.decal04");
  Node* sibling = Mesh("Ship.decal03");  // shares three's model until made unique
  // This node stays outside Root, so the call never visits it. Its model would change only if the
  // shared one were edited in place.
  sibling->Mdl = three->Mdl;

  std::vector<ShipDecalSlot> list(3);
  list[0].slot_id = 3;
  // Two entries name slot 3, first decal 0 and then 1000, so secret.tga must win over emblem.tga.
  list[0].decal = 0;
  list[1].slot_id = 3;
  list[1].decal = 1000;
  list[1].weights[3] = 7.0f;  // clamped to 1
  // Slot 20 lies past the last slot, 15. The entry is moved to 15, and so is the mesh named
  // decal20, which is why both meshes end up with the emblem.
  list[2].slot_id = 20;
  list[2].decal = 0;
  const uint32_t plain_shader = Single_Shader(plain->Mdl->Desc);
  ReportCapture reports;
  Apply_Ship_Decals(Root, list, &Decals);
  EXPECT_EQ(reports.Count(), 2u) << "the list entry and the mesh of slot 20";

  ASSERT_NE(Single_Texture(three->Mdl->Desc), nullptr);
  EXPECT_STREQ(Single_Texture(three->Mdl->Desc)->Get_Texture_Name().Peek_Buffer(), "secret.tga");
  EXPECT_EQ(Single_Shader(three->Mdl->Desc), DecalMaterialManagerClass::DECAL_TEXTURE_SHADER);
  // One texture and one material: the decal replaces what the mesh had and does not add to it.
  EXPECT_EQ(three->Mdl->Info->Texture_Count(), 1);
  EXPECT_EQ(three->Mdl->Info->Vertex_Material_Count(), 1);
  // The same object, not just an equal one: with the weight of 7 cut to 1 there is no tint, so the
  // shared template material serves as it is.
  EXPECT_EQ(Single_Material(three->Mdl->Desc), Decals.Decal_Texture_Template().Peek_Material(0));
  EXPECT_NE(sibling->Mdl, three->Mdl) << "the shared model was copied first";
  EXPECT_EQ(Single_Texture(sibling->Mdl->Desc), nullptr);

  for (Node* n : {fifteen, twenty}) {
    ASSERT_NE(Single_Texture(n->Mdl->Desc), nullptr) << n->Name;
    EXPECT_STREQ(Single_Texture(n->Mdl->Desc)->Get_Texture_Name().Peek_Buffer(), "emblem.tga");
  }
  // A decal mesh whose slot has no entry is not skipped; it is set to the no-decal look.
  EXPECT_EQ(Single_Shader(empty->Mdl->Desc), DecalMaterialManagerClass::NO_DECAL_SHADER);
  EXPECT_EQ(Single_Texture(empty->Mdl->Desc), nullptr);
  // One digit is no slot number, so this mesh is not a decal and never gets a private copy.
  EXPECT_EQ(plain->Uniques, 0);
  EXPECT_EQ(Single_Shader(plain->Mdl->Desc), plain_shader);
  sibling->Release_Ref();
}

TEST_F(ShipDecals, SelectedDecalKeepsItsNumberSoSwatchesShow) {
  Node* one = Decal_Mesh("Ship.decal01");
  Node* two = Decal_Mesh("Ship.decal02");
  // A swatch decal (-1) is passed as itself: it shows (here the bare template, its model is missing).
  Apply_Ship_Decals(Root, Ship_Decal_List(-1), &Decals);
  for (Node* n : {one, two}) {
    EXPECT_EQ(Single_Shader(n->Mdl->Desc), DecalMaterialManagerClass::DECAL_TEXTURE_SHADER);
    // Negative numbers are swatches counted from -1, so -1 is index 0.
    EXPECT_EQ(Single_Material(n->Mdl->Desc), Decals.Get_Swatch(0).Peek_Material(0));
  }
  // A texture decal with the list's weights is untinted; no decal gives the no-decal material.
  Apply_Ship_Decals(Root, Ship_Decal_List(0), &Decals);
  EXPECT_EQ(Single_Material(one->Mdl->Desc), Decals.Decal_Texture_Template().Peek_Material(0));
  Apply_Ship_Decals(Root, Ship_Decal_List(DecalMaterialManagerClass::NO_DECAL), &Decals);
  EXPECT_EQ(Single_Shader(two->Mdl->Desc), DecalMaterialManagerClass::NO_DECAL_SHADER);

  ReportCapture reports;
  // A missing manager and a missing root each give one report and nothing worse.
  Apply_Ship_Decals(Root, Ship_Decal_List(0), nullptr);
  Apply_Ship_Decals(nullptr, Ship_Decal_List(0), &Decals);
  EXPECT_EQ(reports.Count(), 2u);
}

struct ShipColours : ::testing::Test {
  MeshHooks Hooks;
  std::vector<RegionMaterialDef> Defs;
  Node* Root = Container("Hull");
  ShipColours() {
    // Regions 0 to 2 are alike, and region 3 differs only in its primary half, so a green or metal
    // result points to region 3.
    Defs.resize(4, Def(-1, RED, -2, BLUE));
    Defs[3] = Def(2, GREEN, -2, BLUE);
  }
  ~ShipColours() override { Root->Release_Ref(); }
};

TEST_F(ShipColours, RegionsFollowBonesAndSettingsGiveMapperColourAndDetail) {
  Node* a = Root->Add(Mesh("Hull.body"), "root");
  a->Add_Material("~s1", GREY);
  Node* engine = Root->Add(Container("Engine", RenderObjClass::CLASSID_COLLECTION), "~03_02");
  // The pod and the ring are added without a bone name, so their region can only come from the
  // engine's own bone, "~03_02".
  Node* b = engine->Add(Mesh("Engine.pod"));
  b->Add_Material("~S2", GREY);
  Node* metal = engine->Add(Mesh("Engine.ring"));
  metal->Add_Material("~s1", RED);
  Node* weapon = Root->Add(Mesh("Hull.gun"), "~weap_01");
  weapon->Add_Material("~s1", GREY);
  Node* untouched = Root->Add(Mesh("Hull.glass"), "root2");
  untouched->Add_Material("glass", GREY);

  Apply_Region_Materials(Root, Defs, 0, 1);

  Expect_Color(a->Material(0)->Get_Diffuse(), RED);
  Expect_Color(a->Material(0)->Get_Ambient(), RED);
  EXPECT_EQ(Detail_Of(Single_Shader(a->Mdl->Desc)), 12u);
  TextureMapperClass* mapper = a->Material(0)->Peek_Mapper(1);
  ASSERT_NE(mapper, nullptr);
  // Only the kind of mapper is compared, not its settings.
  EXPECT_EQ(mapper->Mapper_ID(), GridAxisReflectionMapperClass(0, 1, 0, 3, 1, 1).Mapper_ID());

  // Region 3 from the engine bone, down through a container without bones.
  Expect_Color(b->Material(0)->Get_Diffuse(), BLUE);
  EXPECT_EQ(Detail_Of(Single_Shader(b->Mdl->Desc)), 2u);
  // Metal 2: 0.25 grey whatever the colour, detail 11.
  Expect_Color(metal->Material(0)->Get_Diffuse(), Vector3(0.25f, 0.25f, 0.25f));
  EXPECT_EQ(Detail_Of(Single_Shader(metal->Mdl->Desc)), 11u);
  // A weapon bone leaves its parent's region.
  Expect_Color(weapon->Material(0)->Get_Diffuse(), RED);
  // Nothing to colour: the model stays shared.
  EXPECT_EQ(untouched->Uniques, 0);
  Expect_Color(untouched->Material(0)->Get_Diffuse(), GREY);
}

// The mesh renderer groups a drawn model's polygons by their shaders: a change of finish (paint,
// flat paint, metal) tells it to take the model again, and a change of colour alone, which keeps the
// shaders, does not (a palette drag repaints every frame).
TEST_F(ShipColours, AChangedFinishMakesTheRendererTakeTheModelAgain) {
  Node* single = Root->Add(Mesh("Hull.body"), "root");
  single->Add_Material("~s1", GREY);
  Node* per_polygon = Root->Add(Mesh("Hull.trim", 2, 2));
  Set_Vertex_Material(per_polygon->Mdl->Desc, 0, per_polygon->Add_Material("~s1", GREY, false));
  Set_Vertex_Material(per_polygon->Mdl->Desc, 1, per_polygon->Add_Material("~s2", GREY, false));
  Make_Shader_Array(per_polygon->Mdl->Desc);
  // The first polygon starts at a "~s1" vertex and the second at a "~s2" one. Only the primary
  // setting changes below, yet that alone must count as a change for the mesh.
  per_polygon->Mdl->FirstVertex = {0, 1};
  const struct {
    int Metal;
    Vector3 Color;
    int Changes;  // the renderer told so far, for each mesh
  } steps[] = {{0, RED, 1}, {0, BLUE, 1}, {-1, BLUE, 2}, {-1, GREEN, 2}, {-2, GREEN, 3}, {-2, GREEN, 3}, {1, GREEN, 4}};
  for (const auto& step : steps) {
    // The count rises only when the code differs from the step before. Going from 0 to -1 takes it
    // from 1 to 2; going from blue to green under -1 leaves it at 2.
    Defs[0].primary.metal = step.Metal;
    Defs[0].primary.color = step.Color;
    Apply_Region_Materials(Root, Defs, 0, 2);
    EXPECT_EQ(single->Mdl->MaterialChanges, step.Changes) << step.Metal;
    EXPECT_EQ(per_polygon->Mdl->MaterialChanges, step.Changes) << step.Metal;
  }
}

TEST_F(ShipColours, SeveralMaterialsPerPolygonShadersAndConflicts) {
  // Per-polygon shaders: each polygon by its first vertex's material.
  Node* poly = Root->Add(Mesh("Hull.trim", 3, 3));
  VertexMaterialClass* p = poly->Add_Material("~s1", GREY, false);
  VertexMaterialClass* s = poly->Add_Material("~s2", GREY, false);
  VertexMaterialClass* o = poly->Add_Material("other", GREY, false);
  Set_Vertex_Material(poly->Mdl->Desc, 0, p);
  Set_Vertex_Material(poly->Mdl->Desc, 1, s);
  Set_Vertex_Material(poly->Mdl->Desc, 2, o);
  Make_Shader_Array(poly->Mdl->Desc);
  // The order is crossed on purpose: polygon 0 starts at vertex 1 and takes the secondary detail,
  // 2, while polygon 1 starts at vertex 0 and takes the primary, 12. Looking materials up by
  // polygon number would swap them.
  poly->Mdl->FirstVertex = {1, 0, 2};
  // One shader with both names: the conflict is reported, the shader kept, the materials coloured.
  Node* both = Root->Add(Mesh("Hull.both"));
  both->Add_Material("~s1", GREY, false);
  both->Add_Material("~S2", GREY, false);
  // A single shader cannot carry two finishes, so this value must still be there afterwards.
  Set_Single_Shader(both->Mdl->Desc, 0x8441B);

  ReportCapture reports;
  Apply_Region_Materials(Root, Defs, 0, 2);
  EXPECT_EQ(Detail_Of(Poly_Shader(poly->Mdl->Desc, 0)), 2u);
  EXPECT_EQ(Detail_Of(Poly_Shader(poly->Mdl->Desc, 1)), 12u);
  EXPECT_EQ(Poly_Shader(poly->Mdl->Desc, 2), 0u);
  EXPECT_TRUE(reports.Has("primary_material_present && secondary_material_present"));
  EXPECT_EQ(Single_Shader(both->Mdl->Desc), 0x8441Bu);
  Expect_Color(both->Material(0)->Get_Diffuse(), RED);
  Expect_Color(both->Material(1)->Get_Diffuse(), BLUE);
}

TEST_F(ShipColours, BadRegionsAndMetalCodesChangeNothing) {
  // Region 17 is beyond the four settings, so everything below this bone stays as it was.
  Node* far = Root->Add(Container("Far", RenderObjClass::CLASSID_COLLECTION), "~17");
  Node* m = far->Add(Mesh("Far.m"));
  m->Add_Material("~s1", GREY);
  std::vector<RegionMaterialDef> bad = Defs;
  // The mesh in this region uses only the primary setting, which is valid. It still stays grey, so
  // one bad code rules out the whole region.
  bad[0].secondary.metal = -3;
  Node* n = Root->Add(Mesh("Hull.n"), "root");
  n->Add_Material("~s1", GREY);

  ReportCapture reports;
  Apply_Region_Materials(Root, bad, 0, 2);
  EXPECT_TRUE(reports.Contains("reg_mat_defs.size()"));
  EXPECT_TRUE(reports.Contains("metal code -3"));
  for (Node* x : {m, n}) {
    Expect_Color(x->Material(0)->Get_Diffuse(), GREY);
    EXPECT_EQ(x->Uniques, 0);
  }
  Apply_Region_Materials(nullptr, Defs, 0, 2);
  EXPECT_TRUE(reports.Has("!robj"));
}

TEST_F(ShipColours, ClothingBySkinShirtAndPants) {
  EnvironmentMapManagerClass env;
  Node* shirt = Root->Add(Mesh("Body.SHIRT1"));
  shirt->Add_Material("~s1", GREY);
  Node* pants = Root->Add(Mesh("Body.PANT2"));
  pants->Add_Material("~s2", GREY);
  // The head belongs to region 0, but its "~sk" material takes the skin colour and not the red of
  // that region.
  Node* face = Root->Add(Mesh("Body.HEAD1"));
  face->Add_Material("~sk", GREY);
  // BOOT1 is no clothing name, so its "~s1" material is not enough to get it coloured.
  Node* boots = Root->Add(Mesh("Body.BOOT1"));
  boots->Add_Material("~s1", GREY);
  std::vector<RegionMaterialDef> clothes = {Def(-1, RED, -1, RED), Def(-2, GREEN, -2, BLUE)};

  Apply_Clothing_Materials(Root, clothes, &env, Vector3(0.8f, 0.6f, 0.4f));
  Expect_Color(shirt->Material(0)->Get_Diffuse(), RED);
  Expect_Color(pants->Material(0)->Get_Diffuse(), BLUE);
  Expect_Color(face->Material(0)->Get_Diffuse(), Vector3(0.8f, 0.6f, 0.4f));
  Expect_Color(boots->Material(0)->Get_Diffuse(), GREY);
}

TEST_F(ShipColours, WeaponMountsTakeTheFlatColourOfTheirRegion) {
  TempFolder folder;
  folder.Write_Text("metal_equivalent_rgbs.ini", "[Metal-01]\nR=0.5\nG=0.25\nB=0.75\n");
  Node* gun = Root->Add(Mesh("Hull.gun"), "~WEAP_01");
  gun->Add_Material("~s1", GREY);
  Node* hull = Root->Add(Mesh("Hull.body"), "root");
  hull->Add_Material("~s1", GREY);
  // The tail hangs on a region bone, so the weapon bone inside it takes region 3, while the gun on
  // the hull takes region 0.
  Node* tail = Root->Add(Container("Tail", RenderObjClass::CLASSID_HLOD), "~03");
  Node* tail_gun = tail->Add(Mesh("Tail.gun"), "~weap_02");
  tail_gun->Add_Material("~S1", GREY);

  std::vector<RegionMaterialDef> defs(4, Def(-1, GREEN, -1, BLUE));
  defs[3] = Def(1, GREEN, -1, BLUE);
  Color_Weapon_Mounts(Root, defs);
  Expect_Color(gun->Material(0)->Get_Diffuse(), GREEN);
  Expect_Color(hull->Material(0)->Get_Diffuse(), GREY);
  // Region 3 has metal 1, so its green is passed over for the equivalent colour from the file,
  // (0.5, 0.25, 0.75).
  Expect_Color(tail_gun->Material(0)->Get_Diffuse(), Vector3(0.5f, 0.25f, 0.75f));
  EXPECT_EQ(Metal_Equivalent_Color(7).x, 1.0f) << "absent metals are white";

  // Already the colour: no private copy.
  const int uniques = gun->Uniques;
  Color_Weapon_Mounts(Root, defs);
  EXPECT_EQ(gun->Uniques, uniques);
}

TEST_F(ShipColours, AnimationFractionLeavesModelsWithoutTheAnimationUnposed) {
  ZLTAssetManager assets;
  Node* wing = Root->Add(Container("Wing", RenderObjClass::CLASSID_HLOD));
  Set_Model_Animation_Fraction(Root, 3, 0.5f);
  // Both nodes still hold -1, so neither the root nor its child was posed when the animation could
  // not be found.
  EXPECT_EQ(Root->LastMode, -1);
  EXPECT_EQ(wing->LastMode, -1);
}

class ShipNamePlate : public RecordingDeviceTest {};

TEST_F(ShipNamePlate, NamePlatesGetTheNameTextureAndColour) {
  MeshHooks hooks;
  // Static, so the loader below can read it without a capture and the later change to 12 reaches
  // it.
  static int height = 16;
  FontImageLoaderType previous = Set_Font_Image_Loader([](const char*, FontImage& image) {
    image = Make_Strip_Image(height, [](int) { return 4; });
    return true;
  });
  Node* root = Container("Hull");
  Node* plate = root->Add(Mesh("Hull.NAMEDECAL01"));
  plate->Add_Material("plate", GREY);
  Node* other = root->Add(Mesh("Hull.decal01"));
  other->Add_Material("plate", GREY);
  Node* arrays = root->Add(Mesh("Hull.namedecal02"));
  arrays->Add_Material("plate", GREY);
  // A name plate needs a single shader. This one has one per polygon, so it is reported and gets
  // no texture, while the other plate is still done.
  Make_Shader_Array(arrays->Mdl->Desc);

  ReportCapture reports;
  Set_Ship_Name_Texture(root, "", GREEN);  // an empty name still builds the texture
  TextureClass* t = Single_Texture(plate->Mdl->Desc);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Get_Width(), 64);
  EXPECT_EQ(t->Get_U_Addr_Mode(), 2u);
  EXPECT_EQ(Single_Shader(plate->Mdl->Desc), 0x0009441Bu | (1u << 18));
  Expect_Color(plate->Material(0)->Get_Diffuse(), GREEN);
  // A new name is a new texture: the renderer takes the plate again each time.
  EXPECT_EQ(plate->Mdl->MaterialChanges, 1);
  Set_Ship_Name_Texture(root, "Dawn", GREEN);
  EXPECT_EQ(plate->Mdl->MaterialChanges, 2);
  // The second name takes the place of the first texture, so the count does not grow with each
  // renaming.
  EXPECT_EQ(plate->Mdl->Info->Texture_Count(), 1);
  EXPECT_EQ(Single_Texture(other->Mdl->Desc), nullptr);
  EXPECT_TRUE(reports.Contains("Has_Shader_Array(0)"));
  EXPECT_EQ(Single_Texture(arrays->Mdl->Desc), nullptr);

  // A font of the wrong height is reported and nothing changes.
  height = 12;
  reports.Clear();
  Set_Ship_Name_Texture(root, "Kestrel", RED);
  EXPECT_TRUE(reports.Contains("!= 16"));
  // The colour asked for was red. It stays green because the failed texture stops the whole
  // change, not just the picture.
  Expect_Color(plate->Material(0)->Get_Diffuse(), GREEN);
  // The loader is shared by the whole program, so the earlier one is put back for the tests that
  // follow.
  Set_Font_Image_Loader(previous);
  root->Release_Ref();
}
