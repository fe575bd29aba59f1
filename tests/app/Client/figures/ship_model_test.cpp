/*
 * Checks that a customization record is turned into a complete ship: named parts hung on their
 * mounts, regions painted, decal slots and name plate filled. The fixture registers small part
 * models, three decal lists and a font loader, and prepares one valid record. Constructing the
 * ship model from that record builds it at once, and the tests then search the hull and the parts
 * hung below it. Each region has its own paint, so a wrong region shows up as a wrong colour. Bad
 * records have to leave out the affected piece and report it while the rest is still built.
 */
#include "app/Client/figures/ship_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Client/figures/decal.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/figures/shiputils.h"
#include "engine/device/texture.h"
#include "tests/app/Client/interface/font_test_util.h"
#include "ship_fixtures.h"
#include "tests/support/report_capture.h"

using namespace shiptest;
using namespace assettest;
using Names = std::vector<std::string>;

namespace {

// GREY equals the diffuse colour the fixture gives to new meshes, so finding it on a part means
// that the part was not painted.
const Vector3 RED(1, 0, 0), BLUE(0, 0, 1), GREEN(0, 1, 0), YELLOW(1, 1, 0), CYAN(0, 1, 1), GREY(0.5f, 0.5f, 0.5f);

void Expect_Color(const Vector3& got, const Vector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Takes bits 20 to 23 of the shader word: 0x00C00000 shifted right by 20 is 0xC, which gives 12.
unsigned Detail_Of(uint32_t shader) { return (shader >> 20) & 0xF; }

// The first mesh of that name below the object, depth first, no reference.
Node* Find_Mesh(RenderObjClass* root, const std::string& name) {
  // Accepting null lets callers pass on a bone lookup directly; a failed lookup then ends as "not
  // found".
  if (root == nullptr) return nullptr;
  // The class is tested before the cast, since containers and effects can be in the tree as well.
  // Part meshes made by the fixture are of type Node.
  if (root->Class_ID() == RenderObjClass::CLASSID_MESH && name == root->Get_Name()) return static_cast<Node*>(root);
  for (int i = 0; i < root->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = root->Get_Sub_Object(i);
    sub->Release_Ref();  // the parent still holds it
    // A child is searched to its end before the next sibling, so with several clones of one part
    // the first one met is returned.
    if (Node* found = Find_Mesh(sub, name)) return found;
  }
  return nullptr;
}

// The two middle values stay at 0.5, so paints in these tests differ only in colour, matte and
// metal.
ShipPartSettingsClass Paint(const Vector3& color, bool matte = false, int metal = SHIP_METAL_NONE) {
  return ShipPartSettingsClass(color, 0.5f, 0.5f, matte, metal);
}

// Answers any file name with the same generated image, so the name plate can be drawn without a
// font file.
bool Plate_Loader(const char*, FontImage& image) {
  image = Make_Strip_Image(16, [](int) { return 4; });
  return true;
}

}  // namespace

// Holds the part models, the managers and a valid record. Tests that need a broken record mostly
// spoil a copy of it.
class ShipModel : public ShipAssets {
 protected:
  void SetUp() override {
    ShipAssets::SetUp();
    // The loader is global; the old one is kept so that TearDown can put it back.
    PreviousLoader = Set_Font_Image_Loader(&Plate_Loader);
    // Hulls: region meshes, decal slots 1..3 and the name plate; mounts for the parts and engines.
    const std::vector<Part> hull_parts = {{"hull", "~s1"},      {"cockpit", "~s2"},  {"decal01", "plate"},
                                          {"decal02", "plate"}, {"decal03", "plate"}, {"namedecal", "plate"}};
    // The digits after "~" tell the mounts apart: 01 takes the profession part, 02 the wing, and
    // 03_01 and 03_02 the engines. The materials "~s1" and "~s2" select paint setting 0 or 1 of
    // the region.
    for (const char* hull : {"STH11", "SKH11"})
      Add_Model(hull, {{"~01"}, {"~02"}, {"~03_01"}, {"~03_02"}}, hull_parts);
    // Only the second engine mount exists here, which the test of the missing first mount relies
    // on.
    Add_Model("STH21", {{"~01"}, {"~02"}, {"~03_02"}}, {{"hull", "~s1"}});  // engine mount 01 missing
    Add_Model("STE01", {{"eng1"}}, {{"engine", "~s1"}});
    Add_Model("SKE01", {{"eng1"}}, {{"engine", "~s1"}});
    Add_Model("STW11", {{"~03_01"}}, {{"wing", "~s1"}, {"wingtip", "~s2"}});
    Add_Model("SKW11", {}, {{"wing", "~s1"}});
    // Profession parts: the warrior's (digit 2) with weapon mounts in both races.
    Add_Model("STP21", {{"~weap_01"}}, {{"module", "~s2"}});
    // Two weapon mounts against the one of STP21, so a weapon hung on just the first mount would
    // be noticed.
    Add_Model("SKP21", {{"~weap_01"}, {"~weap_02"}}, {{"module", "~s2"}});
    Add_Model("PU43", {}, {{"barrel", "~s1"}});
    for (const char* e : {"p-eng1", "p-eng2", "p-eng3", "p-eng4"}) Add_Object(e);
    Add_Swatch();
    // The decal number picks the list: 0 and up the ordinary one, numbers from SECRET_DECALS the
    // secret one, and negative numbers the swatches, -1 being the first.
    Folder.Write_Text("t.ini", "[Decal0000]\nFile=emblem.tga\n[Decal0001]\nFile=wolf.tga\n");
    Folder.Write_Text("s.ini", "[Decal0000]\nFile=secret.tga\n");
    Folder.Write_Text("w.ini", "[Decal00]\nSwatch=sw00\n");
    // Takes in what the decal set-up reports until SetUp returns; tests that look at reports open
    // a capture of their own.
    ReportCapture quiet;
    // The swatch list comes second and the secret list last. The files and the "sw00" mesh are put
    // in place before this call.
    Decals.Init("t.ini", "w.ini", "s.ini");

    // Race, profession and both styles at 0 lead to the part names STH11, STP21, STW11 and STE01.
    Record.Set_Race(0);
    Record.Set_Profession(0);
    Record.HullStyle = 0;
    Record.WingStyle = 0;
    std::strcpy(Record.ShipName, "Kestrel");
    Record.ShipNameColor = GREEN;
    // The first index is the region (0 hull, 1 profession part, 2 wing, 3 engines), the second the
    // setting used by "~s1" or "~s2". Settings without a matching material in the part models are
    // not filled.
    Record.PartAttributes[0].Settings[0] = Paint(RED);
    Record.PartAttributes[0].Settings[1] = Paint(BLUE, true);
    Record.PartAttributes[1].Settings[1] = Paint(GREEN, false, SHIP_METAL_BRONZE);
    Record.PartAttributes[2].Settings[0] = Paint(YELLOW, true);
    Record.PartAttributes[2].Settings[1] = Paint(RED);
    Record.PartAttributes[3].Settings[0] = Paint(CYAN);
  }
  void TearDown() override {
    // Goes first so that the test loader is out of use before the base class takes the assets and
    // the device down.
    Set_Font_Image_Loader(PreviousLoader);
    ShipAssets::TearDown();
  }
  void Add_Swatch() {
    Node* swatch = assettest::Mesh("sw00");
    swatch->Add_Material("swatch", GREY);
    Assets->Add_Prototype(new NodeProto(swatch));
  }

  FontImageLoaderType PreviousLoader = nullptr;
  EnvironmentMapManagerClass EnvMaps;
  DecalMaterialManagerClass Decals;
  ShipCustomizationClass Record;
};

TEST(ShipPartNames, RaceKindStyleAndLevel) {
  struct Case {
    int Race, Kind, Style, Level;
    const char* Name;
  };
  // A name is S, a race letter (T, O, K), a kind letter (H, P, W, E) and two digits: style + 1 and
  // level + 1. Race -1, style 2 and level 1 of a wing give STW32, because an unknown race falls
  // back to T and an unknown kind to H. Engines have 0 as their style digit. Profession parts swap
  // the first two styles: 0 gives 2 and 1 gives 1.
  const Case cases[] = {{0, 0, 0, 0, "STH11"}, {0, 3, 0, 0, "STE01"}, {0, 1, 0, 0, "STP21"}, {1, 0, 2, 0, "SOH31"},
                        {1, 1, 2, 0, "SOP31"}, {1, 2, 1, 0, "SOW21"}, {1, 3, 2, 0, "SOE01"}, {2, 1, 1, 3, "SKP14"},
                        {7, 9, 0, 0, "STH11"}, {-1, 2, 2, 1, "STW32"}, {0, 1, 4, 0, "STP51"}};
  for (const Case& c : cases)
    EXPECT_STREQ(ShipModelClass::Make_Part_Name(c.Race, c.Kind, c.Style, c.Level), c.Name)
        << c.Race << c.Kind << c.Style << c.Level;
}

TEST_F(ShipModel, PartsHangOnTheirMountsWithHiddenEngineTrails) {
  ShipModelClass ship(Record, &EnvMaps, NO_DECAL, &Decals);
  RenderObjClass* hull = ship.Peek_Hull();
  ASSERT_NE(hull, nullptr);
  EXPECT_STREQ(hull->Get_Name(), "STH11");
  EXPECT_EQ(On_Bone(hull, "~01"), Names{"STP21"});
  EXPECT_EQ(On_Bone(hull, "~02"), Names{"STW11"});
  EXPECT_EQ(On_Bone(hull, "~03_01"), Names{"STE01"});
  EXPECT_EQ(On_Bone(hull, "~03_02"), Names{"STE01"});
  // The wing has an engine mount of its own, so this ship carries three engine clones: two on the
  // hull and one here.
  EXPECT_EQ(On_Bone(ship.Peek_Wing(), "~03_01"), Names{"STE01"});
  // Not a Kaldri ship: no weapon, its mounts stay empty.
  EXPECT_EQ(ship.Peek_Weapon(), nullptr);
  EXPECT_EQ(On_Bone(ship.Peek_Profession_Part(), "~weap_01"), Names{});
  // Every engine clone carries its four trails, hidden; the prototype is never hung anywhere.
  RenderObjClass* engine = Peek_On_Bone(hull, "~03_01", "STE01");
  ASSERT_NE(engine, nullptr);
  // Peek_Engine returns the source the clones are made from. It must not be hung itself, since
  // several mounts need an engine at the same time.
  EXPECT_NE(engine, ship.Peek_Engine());
  EXPECT_EQ(On_Bone(engine, "eng1"), (Names{"p-eng1", "p-eng2", "p-eng3", "p-eng4"}));
  EXPECT_TRUE(Peek_On_Bone(engine, "eng1", "p-eng3")->Is_Hidden());
  // Trails are added to the clones after they are made, so the source stays bare.
  EXPECT_EQ(On_Bone(ship.Peek_Engine(), "eng1"), Names{});

  // The Kaldri warrior carries a weapon clone on every mount of its profession part.
  Record.Set_Race(2);
  Record.Set_Profession(0);
  Record.HullStyle = Record.WingStyle = 0;
  ShipModelClass kaldri(Record, &EnvMaps, NO_DECAL, &Decals);
  ASSERT_NE(kaldri.Peek_Weapon(), nullptr);
  for (const char* mount : {"~weap_01", "~weap_02"})
    EXPECT_EQ(On_Bone(kaldri.Peek_Profession_Part(), mount), Names{"PU43"}) << mount;
}

TEST_F(ShipModel, ColoursMetalsDecalAndNamePlateFollowTheRecord) {
  ShipModelClass ship(Record, &EnvMaps, 1, &Decals);
  RenderObjClass* hull = ship.Peek_Hull();
  ASSERT_NE(hull, nullptr);
  // The detail value tells the finishes apart: 12 for plain paint, 2 for matte and 11 for bronze.
  // Bronze also replaces the chosen colour, so the green setting of the module ends up as a grey
  // of 0.25.
  struct Want {
    const char* Mesh;
    Vector3 Color;
    unsigned Detail;
  };
  // Region 0 the hull, 1 the profession part, 2 the wing, 3 every engine clone.
  const Want wants[] = {{"STH11.hull", RED, 12},    {"STH11.cockpit", BLUE, 2},       {"STP21.module", {0.25f, 0.25f, 0.25f}, 11},
                        {"STW11.wing", YELLOW, 2},  {"STW11.wingtip", RED, 12},       {"STE01.engine", CYAN, 12}};
  for (const Want& w : wants) {
    Node* mesh = Find_Mesh(hull, w.Mesh);
    ASSERT_NE(mesh, nullptr) << w.Mesh;
    Expect_Color(mesh->Material(0)->Get_Diffuse(), w.Color, w.Mesh);
    // The second stage has a mapper on matte parts too; matte differs in the shader's detail
    // value.
    EXPECT_NE(mesh->Material(0)->Peek_Mapper(1), nullptr) << w.Mesh;
    EXPECT_EQ(Detail_Of(Single_Shader(mesh->Mdl->Desc)), w.Detail) << w.Mesh;
  }
  // The engine clone on the wing is region 3 as well.
  Node* wing_engine = Find_Mesh(Peek_On_Bone(ship.Peek_Wing(), "~03_01", "STE01"), "STE01.engine");
  ASSERT_NE(wing_engine, nullptr);
  Expect_Color(wing_engine->Material(0)->Get_Diffuse(), CYAN, "wing engine");

  // Decal 1 on slots 1 and 2; slot 3 plain.
  for (const char* slot : {"STH11.decal01", "STH11.decal02"}) {
    TextureClass* t = Single_Texture(Find_Mesh(hull, slot)->Mdl->Desc);
    ASSERT_NE(t, nullptr) << slot;
    // Decal 1 is the section [Decal0001] of the ordinary list, which names wolf.tga.
    EXPECT_STREQ(t->Get_Texture_Name().Peek_Buffer(), "wolf.tga") << slot;
  }
  EXPECT_EQ(Single_Shader(Find_Mesh(hull, "STH11.decal03")->Mdl->Desc), DecalMaterialManagerClass::NO_DECAL_SHADER);

  // The name plate shows the name in its colour.
  Node* plate = Find_Mesh(hull, "STH11.namedecal");
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(Single_Texture(plate->Mdl->Desc), nullptr);
  Expect_Color(plate->Material(0)->Get_Diffuse(), GREEN, "name plate");

  // A swatch decal keeps its stored (negative) number and shows; no decal leaves the slots plain.
  ship.Apply_Decal(-1, &Decals);
  // Number -1 stands for swatch 0. The slot uses the very material of the swatch, so the pointers
  // are compared.
  EXPECT_EQ(Single_Material(Find_Mesh(hull, "STH11.decal01")->Mdl->Desc), Decals.Get_Swatch(0).Peek_Material(0));
  ship.Apply_Decal(NO_DECAL, &Decals);
  // Applying a decal replaces the one before, so the slot returns to plain after showing the
  // swatch.
  EXPECT_EQ(Single_Shader(Find_Mesh(hull, "STH11.decal01")->Mdl->Desc), DecalMaterialManagerClass::NO_DECAL_SHADER);
  // The first number of the secret range maps to entry 0 of the secret list, whose file is
  // secret.tga.
  ship.Apply_Decal(DecalMaterialManagerClass::SECRET_DECALS, &Decals);
  EXPECT_STREQ(Single_Texture(Find_Mesh(hull, "STH11.decal02")->Mdl->Desc)->Get_Texture_Name().Peek_Buffer(),
               "secret.tga");
}

TEST_F(ShipModel, RebuildingLeavesNoStrayClonesAndAMissingFirstMountMeansNoEngines) {
  ShipModelClass ship(Record, &EnvMaps, NO_DECAL, &Decals);
  RenderObjClass* old_hull = ship.Peek_Hull();
  RenderObjClass* old_wing = ship.Peek_Wing();
  // Build lets go of the old parts; these extra references keep them alive so that their bones can
  // still be looked at afterwards.
  old_hull->Add_Ref();
  old_wing->Add_Ref();
  ship.Build(&EnvMaps, NO_DECAL, &Decals);
  // A second rebuild makes leftovers visible: clones that were not taken off would show as more
  // than one STE01 on a mount.
  ship.Build(&EnvMaps, NO_DECAL, &Decals);
  EXPECT_EQ(On_Bone(ship.Peek_Hull(), "~03_01"), Names{"STE01"});
  EXPECT_EQ(On_Bone(ship.Peek_Wing(), "~03_01"), Names{"STE01"});
  // The clones were taken off the parts the model let go of.
  EXPECT_EQ(On_Bone(old_hull, "~03_01"), Names{});
  EXPECT_EQ(On_Bone(old_wing, "~03_01"), Names{});
  old_hull->Release_Ref();
  old_wing->Release_Ref();

  ship.Clear();
  EXPECT_EQ(ship.Peek_Hull(), nullptr);
  EXPECT_EQ(ship.Peek_Engine(), nullptr);

  ShipCustomizationClass second = Record;
  // Style 1 gives the digit 2 and so the hull STH21, which has "~03_02" but no "~03_01". The
  // engine mounts are walked by number and the walk ends at the first gap, so the existing second
  // mount stays empty.
  second.HullStyle = 1;
  ShipModelClass gap(second, &EnvMaps, NO_DECAL, &Decals);
  ASSERT_NE(gap.Peek_Hull(), nullptr);
  EXPECT_EQ(On_Bone(gap.Peek_Hull(), "~03_02"), Names{});
}

TEST_F(ShipModel, BadRecordsAndMissingPiecesAreReportedAndLeftOut) {
  ReportCapture reports;
  // Fields outside the art's range: reported, that part (or, for the level, every part) left out.
  struct FieldCase {
    // Writes straight into the fields, so values outside the range reach the builder unchanged.
    // The flags after it say which parts must still exist.
    void (*Spoil)(ShipCustomizationClass&);
    const char* Report;
    bool Hull, Wing, Profession, Engine;
  };
  const FieldCase fields[] = {
      {[](ShipCustomizationClass& r) { r.HullStyle = 3; }, "HullStyle", false, true, true, true},
      {[](ShipCustomizationClass& r) { r.WingStyle = -1; }, "WingStyle", true, false, true, true},
      {[](ShipCustomizationClass& r) { r.Profession = 5; }, "Profession", true, true, false, true},
      {[](ShipCustomizationClass& r) { r.TechLevel = 9; }, "TechLevel", false, false, false, false},
  };
  for (const FieldCase& c : fields) {
    ShipCustomizationClass r = Record;
    c.Spoil(r);
    // Cleared for each case, so the text of an earlier case cannot satisfy the check; building
    // happens in the constructor, right after.
    reports.Clear();
    ShipModelClass ship(r, &EnvMaps, NO_DECAL, &Decals);
    EXPECT_TRUE(reports.Contains(c.Report)) << c.Report;
    EXPECT_EQ(ship.Peek_Hull() != nullptr, c.Hull) << c.Report;
    EXPECT_EQ(ship.Peek_Wing() != nullptr, c.Wing) << c.Report;
    EXPECT_EQ(ship.Peek_Profession_Part() != nullptr, c.Profession) << c.Report;
    EXPECT_EQ(ship.Peek_Engine() != nullptr, c.Engine) << c.Report;
    // With a bad hull style the other parts are still made but have nothing to hang on, so the
    // mounts are looked at only when there is a hull.
    if (ship.Peek_Hull()) {
      // The mount of a part left out must be empty, not filled with some default part.
      EXPECT_EQ(On_Bone(ship.Peek_Hull(), "~01"), c.Profession ? Names{"STP21"} : Names{}) << c.Report;
      EXPECT_EQ(On_Bone(ship.Peek_Hull(), "~02"), c.Wing ? Names{"STW11"} : Names{}) << c.Report;
    }
  }
  {
    // A metal the record does not know leaves its region's paint as it was; the rest is coloured.
    ShipCustomizationClass r = Record;
    r.PartAttributes[0].Settings[0].Metal = 7;
    reports.Clear();
    ShipModelClass ship(r, &EnvMaps, NO_DECAL, &Decals);
    EXPECT_TRUE(reports.Contains("metal 7"));
    // The grey is the colour the mesh was made with, so the whole paint setting was skipped, its
    // red included.
    Expect_Color(Find_Mesh(ship.Peek_Hull(), "STH11.hull")->Material(0)->Get_Diffuse(), GREY, "bad metal");
    Expect_Color(Find_Mesh(ship.Peek_Hull(), "STW11.wing")->Material(0)->Get_Diffuse(), YELLOW, "wing");
  }
  {
    // A decal the manager does not hold: reported, the slots plain.
    reports.Clear();
    ShipModelClass ship(Record, &EnvMaps, 57, &Decals);
    // The ordinary list holds only decals 0 and 1.
    EXPECT_TRUE(reports.Contains("decal 57"));
    EXPECT_EQ(Single_Shader(Find_Mesh(ship.Peek_Hull(), "STH11.decal01")->Mdl->Desc),
              DecalMaterialManagerClass::NO_DECAL_SHADER);
    reports.Clear();
    ship.Apply_Decal(-2, &Decals);  // only one swatch
    // Number -2 means swatch 1, one past the single entry of the swatch list.
    EXPECT_TRUE(reports.Contains("decal -2"));
  }
  {
    // A race without its art: the missing parts are reported, nothing hangs where they belong.
    ShipCustomizationClass r = Record;
    // Race 1 gives names with O, and no part model with such a name is registered.
    r.Set_Race(1);
    reports.Clear();
    ShipModelClass ship(r, &EnvMaps, 0, &Decals);
    EXPECT_EQ(ship.Peek_Hull(), nullptr);
    EXPECT_TRUE(reports.Contains("SOH11"));
  }
  {
    // Without managers: colours and decal are skipped (reported), the parts still built.
    reports.Clear();
    ShipModelClass ship(Record, nullptr, 0, nullptr);
    ASSERT_NE(ship.Peek_Hull(), nullptr);
    // Each missing manager is reported with its own failed condition, and neither stops the hull
    // from being built.
    EXPECT_TRUE(reports.Contains("env_maps == nullptr"));
    EXPECT_TRUE(reports.Contains("decals == nullptr"));
    Expect_Color(Find_Mesh(ship.Peek_Hull(), "STH11.hull")->Material(0)->Get_Diffuse(), GREY, "no env maps");
  }
  {
    // A name that fills the whole field is cut to the field, never read past it.
    ShipCustomizationClass r = Record;
    // Fills the field to its last byte and leaves no terminating zero, so the length has to come
    // from the field size.
    std::memset(r.ShipName, 'W', sizeof(r.ShipName));
    ShipModelClass ship(r, &EnvMaps, NO_DECAL, &Decals);
    EXPECT_NE(Single_Texture(Find_Mesh(ship.Peek_Hull(), "STH11.namedecal")->Mdl->Desc), nullptr);
  }
}
