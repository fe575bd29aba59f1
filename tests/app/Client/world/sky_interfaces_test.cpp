// The debris field interface (sections, their rules, selection, the tuning commands and saving) and
// the backdrop interface (the shown object and its override in the backdrop scene, following the camera).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/main_view_access.h"
#include "engine/core/camera.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"
#include "engine/models/particles/point_batch.h"
#include "rs_fixtures.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

using rstest::WorldTest;

namespace {

// Drives the debris field and backdrop interfaces against plain scenes and judges them mainly by
// which objects the scene holds. Debris settings are parsed from text in memory into an INIClass
// that the caller owns and must delete. Both fixtures hold their own references to the scene and
// the interface, and let go of the interface before the view and scene it was given. The last test
// feeds seed files, whole and damaged, to a fuzz entry and checks only its return value and the
// number of seeds.
INIClass* Debris_Settings_Ini(const std::string& text) {
  auto* ini = new INIClass;
  BufferSourceClass source(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  ini->Load(source);
  return ini;
}

// A null object counts as not in the scene, so a negative check alone does not prove that the
// object exists.
bool In_Scene(SceneClass* scene, RenderObjClass* object) { return object != nullptr && object->Peek_Scene() == scene; }

class DebrisUi : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    World = new SceneClass;
  }
  void TearDown() override {
    // Null when a test never called Make. The interface goes first, while the view and scene it
    // was given still exist.
    if (Ui != nullptr) Ui->Release_Ref();
    View.reset();
    World->Release_Ref();
    WorldTest::TearDown();
  }
  // The returned pointer is borrowed; TearDown drops the reference. A second call overwrites Ui
  // without releasing it, so release the old one first. The parsed settings are deleted on return,
  // so whatever the fields need has to be taken from them during construction.
  DebrisFieldInterface* Make(const std::string& text) {
    std::unique_ptr<INIClass> ini(Debris_Settings_Ini(text));
    View = std::make_unique<UITestView>();
    Ui = new DebrisFieldInterface(View.get(), World, *ini);
    Ui->Set_View(View.get(), false);
    return Ui;
  }

  SceneClass* World = nullptr;
  std::unique_ptr<UITestView> View;
  DebrisFieldInterface* Ui = nullptr;
};

}  // namespace

TEST_F(DebrisUi, SectionsAreReadUpToTheFirstGapWithTheirRules) {
  DebrisFieldInterface* ui = Make(
      "[Debris00]\nMinDist=500\nMaxDist=300\nFadeIn=0.3\nFadeOut=0.5\nRowsColumnsLog2=9\nR=0.25\nAdditive=0\n"
      "[Debris02]\nSpacing=50\n");
  // Debris01 is missing, so Debris02 is not reached.
  ASSERT_EQ(ui->Get_Field_Count(), 1);
  DebrisFieldClass* f = ui->Peek_Field(0);
  // MaxDist 300 lies below MinDist 500, and the expected 550 is 1.1 times MinDist.
  EXPECT_FLOAT_EQ(f->MaxDist, 550.0f);
  // FadeIn 0.3 is not beyond FadeOut 0.5, so it moves halfway between FadeOut and 1: (0.5 + 1) / 2
  // = 0.75.
  EXPECT_FLOAT_EQ(f->FadeIn, 0.75f);
  EXPECT_FLOAT_EQ(f->FadeOut, 0.5f);
  // The 9 is cut to 4, a grid of 16 x 16 frames.
  EXPECT_EQ(f->Peek_Points()->Get_Frame_Row_Column_Count_Log2(), 4u);
  EXPECT_EQ(f->Red, 0.25f);
  EXPECT_FALSE(f->Additive);
  // Debris00 gives no Spacing, so this is the default and not the 50 of the unread section.
  EXPECT_EQ(f->Spacing, 200.0f);

  // The rows run through defaults and limits. In the second, MinDist -4 rises to 0, MaxDist 0.5 to
  // 1, and the fades are held to 0.99 and 0.01. In the third, MaxDist 5 under MinDist 10 becomes
  // 11. The FadeIn of 0.505 is again the midpoint, (0.01 + 1) / 2.
  struct Case {
    const char* text;
    float min_dist, max_dist, fade_in, fade_out;
  } cases[] = {
      {"[Debris00]\nA=1\n", 0.0f, 900.0f, 0.505f, 0.01f},  // defaults: FadeIn not beyond FadeOut
      {"[Debris00]\nMinDist=-4\nMaxDist=0.5\nFadeIn=2\nFadeOut=-1\n", 0.0f, 1.0f, 0.99f, 0.01f},
      {"[Debris00]\nMinDist=10\nMaxDist=5\n", 10.0f, 11.0f, 0.505f, 0.01f},
  };
  for (const Case& c : cases) {
    // Make would otherwise lose this reference. The field f belongs to the interface dropped here
    // and is not read again.
    Ui->Release_Ref();
    Ui = nullptr;
    DebrisFieldClass* g = Make(c.text)->Peek_Field(0);
    EXPECT_FLOAT_EQ(g->MinDist, c.min_dist) << c.text;
    EXPECT_FLOAT_EQ(g->MaxDist, c.max_dist) << c.text;
    EXPECT_FLOAT_EQ(g->FadeIn, c.fade_in) << c.text;
    EXPECT_FLOAT_EQ(g->FadeOut, c.fade_out) << c.text;
  }
}

TEST_F(DebrisUi, OnlyTheSelectedFieldIsInTheSceneWhileActive) {
  DebrisFieldInterface* ui = Make("[Debris00]\nA=1\n[Debris01]\nA=1\n[Debris02]\nA=1\n");
  ASSERT_EQ(ui->Get_Field_Count(), 3);
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(0)));
  ui->Activate();
  ASSERT_TRUE(ui->Is_Active());
  EXPECT_TRUE(In_Scene(World, ui->Peek_Field(0)));
  // With three fields, an index past the end is held to the last one, 2.
  ui->Select_Field(7);
  EXPECT_EQ(ui->Get_Current_Field(), 2);
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(0)));
  EXPECT_TRUE(In_Scene(World, ui->Peek_Field(2)));
  ui->Select_Field(2);  // the current one again: nothing changes
  EXPECT_TRUE(In_Scene(World, ui->Peek_Field(2)));
  ui->Select_Field(1);
  EXPECT_TRUE(In_Scene(World, ui->Peek_Field(1)));
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(2)));
  // Command 0 hides and shows it again.
  EXPECT_TRUE(ui->Handle_Command(DebrisFieldInterface::TOGGLE));
  EXPECT_FALSE(ui->Is_Active());
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(1)));
  ui->Select_Field(0);  // inactive: only the index changes
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(0)));
  EXPECT_TRUE(ui->Handle_Command(DebrisFieldInterface::TOGGLE));
  EXPECT_TRUE(In_Scene(World, ui->Peek_Field(0)));
  // Opacity (clamped) and drift go to the shown field.
  ui->Set_Opacity(1.5f);
  // Field 0 is the current one because it was selected while the interface was inactive.
  EXPECT_EQ(ui->Peek_Field(0)->Opacity, 1.0f);
  ui->Set_Opacity(-1.0f);
  EXPECT_EQ(ui->Peek_Field(0)->Opacity, 0.0f);
  ui->Set_Drift(Vector3(1, 2, 3));
  EXPECT_EQ(ui->Peek_Field(0)->Offset, Vector3(1, 2, 3));
  EXPECT_EQ(ui->Peek_Field(1)->Offset, Vector3());
  ui->Deactivate();
  EXPECT_FALSE(In_Scene(World, ui->Peek_Field(0)));
}

TEST_F(DebrisUi, CommandsTuneTheShownField) {
  DebrisFieldInterface* ui = Make("[Debris00]\nR=0.9\nG=0.5\nB=1.0\nA=0.5\nSize=2\nMinDist=10\nMaxDist=100\n");
  DebrisFieldClass* f = ui->Peek_Field(0);
  struct Case {
    uint32_t command;
    // A pointer to member lets one loop check different settings with the same code.
    float DebrisFieldClass::*field;
    float factor;
  } cases[] = {
      {1, &DebrisFieldClass::Spacing, 0.7937f},           {2, &DebrisFieldClass::Spacing, 1.256f},
      {3, &DebrisFieldClass::Size, 1.5f},                 {4, &DebrisFieldClass::Size, 0.6666666666667f},
      {5, &DebrisFieldClass::MaxDist, 1.5f},              {6, &DebrisFieldClass::MaxDist, 0.6666666666667f},
      {7, &DebrisFieldClass::MinDist, 1.5f},              {8, &DebrisFieldClass::MinDist, 0.6666666666667f},
  };
  for (const Case& c : cases) {
    // Read afresh for each row, since earlier commands have already changed the field: Size goes
    // 2, 3, then back to about 2.
    const float before = f->*c.field;
    EXPECT_TRUE(ui->Handle_Command(c.command));
    EXPECT_FLOAT_EQ(f->*c.field, before * c.factor) << c.command;
  }
  // Brighter on an additive field: colour up by 1.2, capped at 1; dimmer: down by 0.83333.
  EXPECT_TRUE(ui->Handle_Command(DebrisFieldInterface::BRIGHTER));
  // 0.9 * 1.2 = 1.08 is capped at 1, while green goes from 0.5 to 0.6 and alpha is left alone.
  EXPECT_FLOAT_EQ(f->Red, 1.0f);
  EXPECT_FLOAT_EQ(f->Green, 0.6f);
  EXPECT_FLOAT_EQ(f->Blue, 1.0f);
  EXPECT_EQ(f->Alpha, 0.5f);
  EXPECT_TRUE(ui->Handle_Command(DebrisFieldInterface::DIMMER));
  EXPECT_FLOAT_EQ(f->Green, 0.6f * 0.83333f);
  // A field blended by alpha (not additive, mode 0) is tuned through its alpha, not capped.
  f->Additive = false;
  f->BlendMode = 0;
  // Five steps give 0.5 * 1.2^5, about 1.244, which is past 1 and so shows that alpha has no cap.
  for (int i = 0; i < 5; ++i) ui->Handle_Command(DebrisFieldInterface::BRIGHTER);
  EXPECT_FLOAT_EQ(f->Alpha, 0.5f * 1.2f * 1.2f * 1.2f * 1.2f * 1.2f);
  EXPECT_FLOAT_EQ(f->Green, 0.6f * 0.83333f);
  // The blending mode runs 0 -> 1 -> 2 -> 0, each with its shader.
  const int modes[] = {1, 2, 0};
  // Starts from the BlendMode 0 set above, so three steps come full circle.
  for (int mode : modes) {
    EXPECT_TRUE(ui->Handle_Command(DebrisFieldInterface::NEXT_BLEND));
    EXPECT_EQ(f->BlendMode, mode);
    EXPECT_EQ(f->Peek_Points()->Get_Shader(), DebrisFieldClass::BLEND_SHADERS[mode]);
  }
  ReportCapture reports;
  // Commands 0 to 11 are handled; 12 is the first beyond them, so it returns false and leaves a
  // report.
  EXPECT_FALSE(ui->Handle_Command(12));
  EXPECT_TRUE(reports.Has("0"));
}

TEST_F(DebrisUi, SavingWritesEightKeysPerField) {
  DebrisFieldInterface* ui = Make("[Debris00]\nSpacing=100\nPrimitive=2\n[Debris01]\nA=0.25\n");
  // Moves Spacing away from the loaded 100, so the saved text must come from the live field.
  ui->Handle_Command(DebrisFieldInterface::DENSER);
  INIClass out;
  ui->Save_Settings(out);
  char spacing[32];
  // The product is formed in float and then widened, so the text carries the same rounding as the
  // stored value.
  std::snprintf(spacing, sizeof(spacing), "%f", double(100.0f * 0.7937f));
  EXPECT_STREQ(out.Get_String("Debris00", "Spacing", "").Peek_Buffer(), spacing);
  EXPECT_STREQ(out.Get_String("Debris01", "A", "").Peek_Buffer(), "0.250000");
  EXPECT_EQ(out.Entry_Count("Debris00"), 8);
  // Primitive is given in the source text but is not among the saved keys.
  EXPECT_EQ(out.Find_Entry("Debris00", "Primitive"), nullptr);
  const char* keys[] = {"Spacing", "Size", "MinDist", "MaxDist", "R", "G", "B", "A"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(out.Get_Entry("Debris01", i), keys[i]);
}

// No section is named Debris00, so each call here has to cope with an empty list of fields.
TEST_F(DebrisUi, WithoutFieldsNothingChanges) {
  DebrisFieldInterface* ui = Make("[Other]\nA=1\n");
  EXPECT_EQ(ui->Get_Field_Count(), 0);
  ui->Select_Field(0);
  ui->Select_Field(5);
  EXPECT_EQ(ui->Get_Current_Field(), 0);
  ui->Set_Opacity(0.5f);
  ui->Set_Drift(Vector3(1, 1, 1));
  ui->Activate();
  // Tuning commands count as handled even with nothing to tune. Command 0 is left out because it
  // would toggle the active state.
  for (uint32_t c = 1; c <= 11; ++c) EXPECT_TRUE(ui->Handle_Command(c));
  ui->Deactivate();
  INIClass out;
  ui->Save_Settings(out);
  EXPECT_FALSE(out.Is_Loaded());
}

// ---------------------------------------------------------------------------------------------------
// The backdrop

namespace {

class BackdropView : public MainViewInterface {
 public:
  SceneClass* Get_World_Scene() override { return nullptr; }
  CameraClass* Get_Camera() override { return Camera; }
  SceneClass* Get_Backdrop_Scene() override { return Scene; }
  OrbitalManager* Get_Orbital_Manager() override { return nullptr; }
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
};

// Holds one reference to each of three distinct objects, so a count above one shows that something
// else holds the object too.
class Backdrop : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Main.Scene = new SceneClass;
    Main.Camera = new CameraClass;
    Sky = new NullRenderObjClass("SKY");
    Other = new NullRenderObjClass("SKY2");
    Special = new NullRenderObjClass("NEBULA");
    View = std::make_unique<UITestView>();
    Ui = new BackgroundInterface(View.get(), &Main, Main.Scene);
    Ui->Set_View(View.get(), false);
    Ui->Init();
  }
  void TearDown() override {
    // Released before the objects, the camera and the scene, which the interface may still be
    // using.
    Ui->Release_Ref();
    View.reset();
    Sky->Release_Ref();
    Other->Release_Ref();
    Special->Release_Ref();
    Main.Camera->Release_Ref();
    Main.Scene->Release_Ref();
    WorldTest::TearDown();
  }
  bool Shown(RenderObjClass* o) { return In_Scene(Main.Scene, o); }

  BackdropView Main;
  RenderObjClass* Sky = nullptr;
  RenderObjClass* Other = nullptr;
  RenderObjClass* Special = nullptr;
  std::unique_ptr<UITestView> View;
  BackgroundInterface* Ui = nullptr;
};

}  // namespace

TEST_F(Backdrop, TheOverrideTakesTheBackdropsPlaceUntilCleared) {
  ASSERT_NE(Ui->Peek_Backdrop(), nullptr);
  // Before any Set_Backdrop call there is already a placeholder backdrop, so activating has
  // something to show.
  EXPECT_STREQ(Ui->Peek_Backdrop()->Get_Name(), "NULL");
  Ui->Activate();
  EXPECT_TRUE(Shown(Ui->Peek_Backdrop()));
  Ui->Set_Backdrop(Sky);
  EXPECT_TRUE(Shown(Sky));
  Ui->Set_Override(Special);
  EXPECT_TRUE(Shown(Special));
  EXPECT_FALSE(Shown(Sky));
  // A new backdrop while the override shows changes nothing in the scene...
  Ui->Set_Backdrop(Other);
  EXPECT_FALSE(Shown(Other));
  EXPECT_FALSE(Shown(Sky));
  EXPECT_TRUE(Shown(Special));
  // ...until the override is cleared.
  Ui->Set_Override(nullptr);
  EXPECT_FALSE(Shown(Special));
  EXPECT_TRUE(Shown(Other));
  EXPECT_EQ(Ui->Peek_Override(), nullptr);
  Ui->Set_Override(nullptr);  // nothing to clear
  EXPECT_TRUE(Shown(Other));
  Ui->Deactivate();
  EXPECT_FALSE(Shown(Other));
}

TEST_F(Backdrop, WhileInactiveOnlyTheReferencesChange) {
  Ui->Set_Backdrop(Sky);
  Ui->Set_Override(Special);
  EXPECT_FALSE(Shown(Sky));
  EXPECT_FALSE(Shown(Special));
  // One reference is the fixture's and one the interface's; the scene holds none while inactive.
  EXPECT_EQ(Sky->Num_Refs(), 2);
  Ui->Activate();
  EXPECT_TRUE(Shown(Special));
  EXPECT_FALSE(Shown(Sky));
  Ui->Set_Override(Other);  // one override replaces another
  EXPECT_TRUE(Shown(Other));
  EXPECT_FALSE(Shown(Special));
  // Back to the fixture's own reference: neither the interface nor the scene keeps a replaced
  // override.
  EXPECT_EQ(Special->Num_Refs(), 1);
}

TEST_F(Backdrop, TheShownObjectFollowsTheCamera) {
  Ui->Set_Backdrop(Sky);
  Ui->Activate();
  Main.Camera->Set_Position(Vector3(100, -50, 7));
  // The camera moved after activation, so the new position can only come from this call. Update
  // below must do the same.
  Ui->Think();
  EXPECT_EQ(Sky->Get_Position(), Vector3(100, -50, 7));
  Ui->Set_Override(Special);
  Main.Camera->Set_Position(Vector3(1, 2, 3));
  Ui->Update();
  EXPECT_EQ(Special->Get_Position(), Vector3(1, 2, 3));
  // Only the shown object is moved; the hidden backdrop keeps its last position.
  EXPECT_EQ(Sky->Get_Position(), Vector3(100, -50, 7));

  ReportCapture reports;
  CameraClass* camera = Main.Camera;
  Main.Camera = nullptr;
  Ui->Update();
  EXPECT_TRUE(reports.Has("!camera"));
  // Put back because TearDown releases the camera through this pointer.
  Main.Camera = camera;
  // Has neither a view nor a main view, so Update must report the missing view and return.
  auto* lost = new BackgroundInterface(nullptr, nullptr, Main.Scene);
  lost->Update();
  EXPECT_TRUE(reports.Has("!Get_View()"));
  lost->Release_Ref();
  // Earlier reports are dropped so that the next check sees only what Set_Backdrop raises.
  reports.Clear();
  Ui->Set_Backdrop(nullptr);
  EXPECT_TRUE(reports.Has("robj"));
  // A null backdrop is refused and the previous one stays.
  EXPECT_EQ(Ui->Peek_Backdrop(), Sky);
}

// ---------------------------------------------------------------------------------------------------
// The fuzz entry of the sky's settings over its seeds, their cuts and flipped bytes

extern "C" int Tess_Fuzz_Sky_Ini(const uint8_t* data, size_t size);

TEST(SkyIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "sky_ini";
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Sky_Ini(b.data(), b.size()), 0);
    // Passes prefixes of 0, 29, 58 and so on bytes, so keys and sections are cut at arbitrary
    // places and empty input is covered.
    for (size_t cut = 0; cut < b.size(); cut += 29) EXPECT_EQ(Tess_Fuzz_Sky_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // Changes three bits in every eleventh byte, starting with the first, on a copy so that the
    // seed stays intact.
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Sky_Ini(flipped.data(), flipped.size()), 0);
  }
  // An exact count, so an empty folder cannot pass unnoticed; adding or removing a seed means
  // changing this number.
  EXPECT_EQ(seeds, 3);
}
