// The poster and its two poster ship views on stand-in models: next stores the heading as the slot's label
// and saves the records, the picture hides the buttons for one frame and lands on the desktop as a JPEG
// that an independent decoder reads at 800x600, a desktop that cannot be written is reported and the
// screen stays usable, the race picks background, fog and lights, the ship bobs, and the trackball turns.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tools/Pelloran/poster_picture.h"
#include "Tools/Pelloran/ui_poster.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/shared/linear_buffer.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "tests/app/Client/screens/screens_util.h"
#include "sample_gen/sample_content.h"
#include "tests/Tools/Pelloran/jpeg_size_util.h"
#include "tests/Tools/Pelloran/view_lights_util.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace screentest;

// Records the save the poster asks for.
class SavingTask : public RecordingTask {
 public:
  // Writes the call as one step, such as "create -1 true", so its arguments and its place among
  // the other steps are checked together. The records are copied because they arrive by reference
  // and may change after the call.
  void* Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int galaxy, bool flag) override {
    Steps.push_back("create " + std::to_string(galaxy) + (flag ? " true" : " false"));
    SavedDesc = desc;
    SavedShip = ship;
    return nullptr;
  }
  AvatarDescClass SavedDesc;
  ShipCustomizationClass SavedShip;
};

// Other modes get no screen, among them the popup mode Open_Poster starts in, so the poster is
// built only once the records are filled.
InterfaceClass* Poster_Factory(CharacterViewClass* view, int mode, const LayerClass&) {
  // The poster is a creator state; the tests show it in the view's first free mode.
  return mode == CHARACTER_SHIP_CUSTOMIZE ? new PosterInterface(view) : nullptr;
}

// Turns a record into the bytes Write puts out, so two records can be compared whole. It works on
// a copy because the argument is const and Write is called on a record that can change.
std::vector<uint8_t> Wire(const ShipCustomizationClass& record) {
  ShipCustomizationClass copy = record;
  LinearBuffer buffer(0, 256);
  EXPECT_TRUE(copy.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

// The time source is a plain function pointer and cannot capture anything, so the time it returns
// has to live at file scope.
float FixedTime = 0.0f;
float Fixed_Time() { return FixedTime; }

class PosterTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Home = std::make_unique<TempDir>("poster_home");
    // Copied into a string because setenv may invalidate the pointer getenv returned. The null
    // check is needed since a string cannot be built from null.
    OldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // From here on the desktop is a folder inside the temporary one, so the tests never write
    // pictures to the real desktop.
    setenv("HOME", Home->Root.c_str(), 1);
    OldProgram = Desktop_Folder_Program();
    // Naming a program that does not exist keeps the machine's own desktop setting out of the
    // result, which leaves HOME to decide. The function returns a reference, so the old name must
    // be kept for TearDown.
    Desktop_Folder_Program() = Home->P("no-such-program");
    std::string ini;
    int n = 0;
    for (const char* id : {"BUTTON_NEXT", "BUTTON_SAVE", "BUTTON_EDIT_LABEL", "BUTTON_PREVIOUS", "POSTER_HEADING"})
      ini += "[STR-" + std::to_string(n++) + "]\nStringID=" + id +
             "\nString0=x\nRenderObj=FE_POSTER00\nFontType=space6\nColor=WHITE\nWidth=600\n";
    Folder.Write_Text("FA_FE14A.INI", ini.c_str());
    Assets->Add_Model("FE_POSTER00", [] {
      return Parts_Model("FE_POSTER00", {"BUTTON_NEW", "BUTTON_EMAIL", "BUTTON_SAVE", "EXIT", "BOX01"}, {});
    });
    for (const char* background : {"Fe_Poster02", "Fe_Poster03", "Fe_Poster04"})
      Assets->Add_Model(background, [background] { return new uitest::TestModel(background); });
    Assets->Add_Model("BONE_HOV01A", [] { return Parts_Model("BONE_HOV01A", {}, {"NewShipScale"}); });
    for (const char* part : {"STH11", "STH21", "STH31", "SOH11", "SOH21", "SOH31", "SKH11", "SKH21", "SKH31"})
      Assets->Add_Model(part, [part] { return new uitest::TestModel(part); });
  }
  void TearDown() override {
    // The time source, the program name and HOME all outlive the fixture, so each is put back here
    // or it would leak into later tests. The temporary folder goes last, once nothing points to
    // it.
    PosterShipView::Set_Time_Source(nullptr);
    Desktop_Folder_Program() = OldProgram;
    setenv("HOME", OldHome.c_str(), 1);
    ScreenTest::TearDown();
    Home.reset();
  }
  PosterInterface* Screen() { return dynamic_cast<PosterInterface*>(View->Peek_Interface()); }
  void Open_Poster(int race) {
    // The order matters: the factory must be in place before the view is made, and the race and
    // ship name must be set before the mode change builds the poster from them.
    Set_Character_Screen_Factory(&Poster_Factory);
    View = new CharacterViewClass(static_cast<LoginTaskClass*>(&Saving), CHARACTER_POPUP_MESSAGE, Figures());
    View->Get_Edit_Desc() = AvatarDescClass(race, 0, 0);
    View->Get_Ship_Desc().Set_Race(race);
    std::snprintf(View->Get_Ship_Desc().ShipName, 26, "%s", "Skerry");
    View->Set_Mode(CHARACTER_SHIP_CUSTOMIZE);
    Box = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box());
    ASSERT_NE(Screen(), nullptr);
  }
  // True only if all four buttons exist, have a model and are hidden. A missing button therefore
  // counts as not hidden, and a false result means at least one is showing or absent, not that all
  // four are back.
  bool Parts_Hidden() {
    for (uint32_t c = 1; c <= 4; ++c) {
      SubObjectButtonClass* b = Screen()->Peek_Button(c);
      if (b == nullptr || b->Peek_Render_Object() == nullptr || !b->Peek_Render_Object()->Is_Hidden()) return false;
    }
    return true;
  }
  std::string Desktop() const { return Home->P("Desktop"); }

  SavingTask Saving;
  std::unique_ptr<TempDir> Home;
  std::string OldHome, OldProgram;
};

TEST_F(PosterTest, NextStoresTheHeadingAsTheLabelAndSavesTheRecords) {
  Open_Poster(0);
  // 200 characters are more than the label holds: it must keep the first 127 and drop the rest,
  // without disturbing the save.
  const std::string long_heading(200, 'h');
  ASSERT_NE(Screen()->Peek_Heading(), nullptr);
  Screen()->Peek_Heading()->Set_Text(long_heading.c_str());
  ASSERT_TRUE(Screen()->Handle_Command(PosterInterface::COMMAND_NEXT));
  EXPECT_EQ(std::string(Screen()->Get_Label().Get_Text()), std::string(127, 'h'));
  // The save must come before the step to the next screen; the whole list is compared, so a second
  // save or another step would fail as well.
  EXPECT_EQ(Saving.Steps, (std::vector<std::string>{"create -1 true", "next"}));
  EXPECT_EQ(Wire(Saving.SavedShip), Wire(View->Get_Ship_Desc()));
  EXPECT_EQ(std::string(Saving.SavedShip.ShipName), "Skerry");
  // Buttons are off now: a second command is ignored.
  EXPECT_FALSE(Screen()->Handle_Command(PosterInterface::COMMAND_PREVIOUS));
}

TEST_F(PosterTest, APictureHidesTheButtonsForOneFrameAndTwoPicturesAreNumberedInTurn) {
  if (!Have_Djpeg()) GTEST_SKIP() << "djpeg is not installed";
  Open_Poster(1);
  Frame();
  std::vector<std::string> pictures;
  // The second round shows that the screen can take another picture after the first, and supplies
  // the second number to compare.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Screen()->Handle_Command(PosterInterface::COMMAND_PICTURE));
    EXPECT_FALSE(Screen()->Handle_Command(PosterInterface::COMMAND_NEXT));  // ignored while pending
    // The command only asks for the picture. The first frame hides the buttons, and the second
    // completes the request and shows them again, so checks belong after each frame.
    Frame();
    EXPECT_TRUE(Screen()->Are_Buttons_Hidden());
    EXPECT_TRUE(Parts_Hidden());
    Frame();
    EXPECT_FALSE(Screen()->Is_Picture_Requested());
    EXPECT_FALSE(Parts_Hidden());
    EXPECT_TRUE(Screen()->Are_Buttons_On());
    EXPECT_TRUE(Screen()->Peek_Button(PosterInterface::COMMAND_NEXT)->Is_Enabled());
    // The screen holds only the latest path, so it is copied out before the next round replaces
    // it.
    pictures.push_back(Screen()->Get_Last_Picture());
  }
  ASSERT_FALSE(pictures[0].empty());
  ASSERT_FALSE(pictures[1].empty());
  EXPECT_EQ(std::filesystem::path(pictures[0]).parent_path().string(), Desktop());
  const std::string a = std::filesystem::path(pictures[0]).filename().string();
  const std::string b = std::filesystem::path(pictures[1]).filename().string();
  EXPECT_EQ(a.substr(0, 6), "Poster");
  // Characters 6 and 7 of the name are the number: if the first picture were Poster03, the second
  // would have to be Poster04.
  EXPECT_EQ(std::stoi(b.substr(6, 2)), std::stoi(a.substr(6, 2)) + 1);
  for (const std::string& p : pictures) EXPECT_EQ(Decoded_Size(p), "800x600") << p;
  // Taking pictures saves no character, and the "next" sent while a picture was pending must not
  // have been put off and carried out later.
  EXPECT_TRUE(Saving.Steps.empty());
}

TEST_F(PosterTest, ADesktopThatCannotBeMadeIsReportedAndTheScreenStaysUsable) {
  // A plain file already holds the name Desktop, so no folder can be made there and no picture
  // written below it.
  Home->Put("Desktop", "a file in the desktop's place");
  Open_Poster(0);
  Frame();
  // Capturing starts after the screen is built and drawn once, so anything reported earlier does
  // not count towards the total.
  ReportCapture reports;
  ASSERT_TRUE(Screen()->Handle_Command(PosterInterface::COMMAND_PICTURE));
  // The same two frames as for a picture that succeeds: a failure must also bring the buttons back
  // by the end of the second.
  Frames(2);
  EXPECT_TRUE(Screen()->Get_Last_Picture().empty());
  EXPECT_GE(reports.Count(), 1u);
  EXPECT_TRUE(Screen()->Are_Buttons_On());
  EXPECT_FALSE(Parts_Hidden());
  // Going back proves that commands are accepted again, and the single "back" step that nothing
  // was saved on the way.
  ASSERT_TRUE(Screen()->Handle_Command(PosterInterface::COMMAND_PREVIOUS));
  EXPECT_EQ(Saving.Steps, (std::vector<std::string>{"back"}));
}

TEST_F(PosterTest, TheRacePicksBackgroundFogAndLights) {
  struct Lamp {
    float intensity;
    Vector3 diffuse;
  };
  // Each view's key and fill light, as the race gives them: no light is scaled to match another
  // screen's (the Ossimar ship's key stays at 1.0, the others' at 4.0).
  struct Case {
    int race;
    const char* background;
    Vector3 fog;
    float fog_end;
    Lamp ship_key, ship_fill, figure_key, figure_fill;
  } cases[] = {
      {0, "Fe_Poster03", Vector3(0.48f, 0.56f, 0.6f), 750.0f, {4.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0.35f, 0.49f, 0.56f)},
       {1.0f, Vector3(1, 1, 1)}, {1.0f, Vector3(0.4f, 0.42f, 0.99f)}},
      {1, "Fe_Poster04", Vector3(0.27f, 0.33f, 0.41f), 1000.0f, {1.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0.4f, 0.42f, 0.99f)},
       {1.0f, Vector3(0.9f, 0.8f, 0.85f)}, {2.0f, Vector3(0.4f, 0.42f, 0.99f)}},
      {2, "Fe_Poster02", Vector3(0.56f, 0.5f, 0.48f), 1000.0f, {4.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0, 0, 0)},
       {1.0f, Vector3(0.9f, 0.8f, 0.85f)}, {1.0f, Vector3(1.0f, 0.05f, 0.05f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    Open_Poster(c.race);
    EXPECT_STREQ(PosterInterface::Background_Of(c.race), c.background);
    bool found = false;
    RenderObjClass* model = View->Peek_View_RObj(0);
    // The background is looked for by name among the parts of the model in place 0. The loop does
    // not stop at a match, and it releases each part because Get_Sub_Object hands out a reference.
    for (int i = 0; model != nullptr && i < model->Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = model->Get_Sub_Object(i);
      found = found || std::string(sub->Get_Name()) == c.background;
      sub->Release_Ref();
    }
    EXPECT_TRUE(found);
    SceneClass* scene = Screen()->Peek_Ship_View()->Peek_Scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->Get_Fog_Enable());
    EXPECT_EQ(scene->Get_Fog_Color(), c.fog);
    float start = 0, end = 0;
    scene->Get_Fog_Range(&start, &end);
    EXPECT_FLOAT_EQ(start, 100.0f);
    EXPECT_FLOAT_EQ(end, c.fog_end);
    // In both views light 0 is the key and light 1 the fill; the names only label a failure.
    const struct {
      const char* name;
      PosterShipView* view;
      int index;
      Lamp want;
    } lamps[] = {{"ship key", Screen()->Peek_Ship_View(), 0, c.ship_key},
                 {"ship fill", Screen()->Peek_Ship_View(), 1, c.ship_fill},
                 {"figure key", Screen()->Peek_Figure_View(), 0, c.figure_key},
                 {"figure fill", Screen()->Peek_Figure_View(), 1, c.figure_fill}};
    for (const auto& lamp : lamps) {
      LightClass* light = lamp.view->Peek_Light(lamp.index);
      ASSERT_NE(light, nullptr) << lamp.name;
      Vector3 diffuse;
      light->Get_Diffuse(&diffuse);
      EXPECT_EQ(diffuse, lamp.want.diffuse) << lamp.name;
      EXPECT_FLOAT_EQ(light->Get_Intensity(), lamp.want.intensity) << lamp.name;
    }
    // Each race needs a newly built poster, since background, fog and lights are checked as they
    // stand right after opening.
    delete View;
    View = nullptr;
  }
}

// Every colour a poster part can take keeps its hue under the poster's lights: each texel of the
// palettes a view's parts are painted from, and the metals' grey, times the brightest light the view
// gives it, stays within white in every channel, so no channel is cut at white while the others grow.
// The figures' lit colour is doubled by their shader setting, so theirs stays within half of white.
TEST_F(PosterTest, NoColourAPartCanTakeRunsIntoWhiteUnderThePostersLights) {
  constexpr float METAL_GREY = 0.25f;  // the material colour of every metal setting
  struct Palettes {
    const char* name;
    // A pointer to the member function lets one table serve both views; the view is fetched again
    // for each race because the poster is rebuilt.
    PosterShipView* (PosterInterface::*view)() const;
    float doubled;
    std::vector<std::string> files;
  };
  const Palettes views[] = {{"ship", &PosterInterface::Peek_Ship_View, 1.0f, {"fa_ship_color.tga", "fa_name_color.tga"}},
                            {"figure", &PosterInterface::Peek_Figure_View, 2.0f, {"fa_avatar_color.tga", "fa_skin_color.tga"}}};
  for (int race = 0; race < 3; ++race) {
    SCOPED_TRACE(race);
    Open_Poster(race);
    for (const Palettes& v : views) {
      PosterShipView* view = (Screen()->*v.view)();
      ASSERT_NE(view, nullptr) << v.name;
      // Doubling the light rather than halving the limit lets both views share the limit of 1.0
      // below.
      const Vector3 light = viewlights::Brightest_Light_Sum(*view) * v.doubled;
      // The brightest lit channel of a colour, and where it was found.
      float worst = 0.0f;
      std::string at;
      // Keeps the brightest channel seen so far and where it was, so a failure names one texel.
      // Only a strictly brighter value replaces it, so the first of equals stays.
      const auto look = [&](const std::string& where, const Vector3& colour) {
        for (int c = 0; c < 3; ++c)
          if (colour[c] * light[c] > worst) {
            worst = colour[c] * light[c];
            at = where + " channel " + std::to_string(c);
          }
      };
      look("metal", Vector3(METAL_GREY, METAL_GREY, METAL_GREY));
      for (const std::string& file : v.files)
        for (int y = 0; y < PALETTE_SIZE; ++y)
          for (int x = 0; x < PALETTE_SIZE; ++x) {
            const RGBA t = Palette_Texel(file, x, y);
            // Bytes are scaled to the range 0 to 1, so 255 becomes 1.0 and a channel of 255 allows
            // a light of at most 1.0.
            look(file + " texel " + std::to_string(x) + "," + std::to_string(y), Vector3(t.R / 255.0f, t.G / 255.0f, t.B / 255.0f));
          }
      // The small allowance is for rounding: the metal grey of 0.25 under a light of 4.0 lands
      // exactly on the limit and must pass.
      EXPECT_LE(worst, 1.0f + 1e-5f) << v.name << ": " << at << " lit by (" << light.x << ", " << light.y << ", " << light.z << ")";
    }
    delete View;
    View = nullptr;
  }
}

TEST_F(PosterTest, TheShipBobsAroundItsRestPlace) {
  // Set before the poster opens, so the ship view runs on the test's clock from its first update.
  PosterShipView::Set_Time_Source(&Fixed_Time);
  Open_Poster(0);
  PosterShipView* ship = Screen()->Peek_Ship_View();
  ASSERT_NE(ship->Peek_Object(), nullptr);
  const Vector3 rest = ship->Get_Rest_Transform().Get_Translation();
  const Vector3 up = ship->Get_Rest_Transform().Get_Z_Vector();
  // Quarter turns of the sine: the expected offsets are 0, 2, 0 and -2 units along the rest
  // transform's own Z axis, which need not be the world's upright.
  for (float t : {0.0f, 1.5707963f, 3.1415926f, 4.712389f}) {
    FixedTime = t;
    ship->Update();
    const Vector3 moved = ship->Peek_Object()->Get_Transform().Get_Translation() - rest;
    EXPECT_NEAR(Vector3::Dot_Product(moved, up), 2.0f * std::sin(t), 1e-4f) << t;
  }
}

TEST_F(PosterTest, TheTrackballTurnsTheFigureAboutTheUprightAndAQuickDragCoasts) {
  Open_Poster(0);
  Frame();
  struct Case {
    const char* what;
    bool figure;
    float dx, dy;  // drag in screen fractions within one 20 ms frame
    bool coasts;
  } cases[] = {{"figure, sideways and up", true, 0.05f, 0.05f, true},
               {"ship, up", false, 0.0f, 0.06f, true},
               {"ship, slow", false, 0.001f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PosterShipView* view = c.figure ? Screen()->Peek_Figure_View() : Screen()->Peek_Ship_View();
    // The cases share one poster, and the ship is dragged twice, so spin left from the first drag
    // would upset the slow one.
    view->Set_Spin(0.0f, 0.0f);  // still from the case before
    const Vector3 before = view->Get_View_Transform().Get_Translation();
    const float x = c.figure ? 0.1f : 0.6f, y = 0.5f;
    InputEvent event;
    view->Fire_Event(event, x, y, GADGET_LEFT_PRESS);
    // The frame between press and drag lets time pass, so the drag has a speed and not just a
    // distance.
    Frame();
    // Screen y grows downwards, so subtracting dy makes a positive value an upward drag.
    view->Fire_Event(event, x + c.dx, y - c.dy, GADGET_LEFT_DOWN);
    const Vector3 moved = view->Get_View_Transform().Get_Translation();
    // An orbit keeps the distance to the origin; a changed length would mean the drag also moved
    // the camera in or out.
    EXPECT_NEAR(moved.Length(), before.Length(), before.Length() * 1e-3f) << "the camera orbits the origin";
    if (c.figure) {
      EXPECT_NEAR(moved.z, before.z, 1e-3f) << "the figure only turns about the upright";
    }
    if (!c.figure && c.dy != 0.0f) {
      EXPECT_GT(std::fabs(moved.z - before.z), 1e-3f) << "the ship also tilts";
    }
    view->Fire_Event(event, x + c.dx, y - c.dy, GADGET_LEFT_RELEASE);
    // This holds for the slow drag too: the view counts as coasting right after any release, and
    // only the spin tells whether it moves.
    EXPECT_TRUE(view->Is_Coasting());
    const float spin = std::fabs(view->Get_Yaw_Spin()) + std::fabs(view->Get_Pitch_Spin());
    const Vector3 released = view->Get_View_Transform().Get_Translation();
    Frame();
    const Vector3 after = view->Get_View_Transform().Get_Translation();
    if (c.coasts) {
      EXPECT_GT((after - released).Length(), 1e-4f) << "keeps turning after the release";
      // Both spins shrink by the same factor, so their sum does too: a total of 1.0 at release is
      // 0.99 one frame later.
      EXPECT_NEAR(std::fabs(view->Get_Yaw_Spin()) + std::fabs(view->Get_Pitch_Spin()), spin * 0.99f, spin * 1e-3f);
    } else {
      // A drag of 0.001 in one frame is too slow to leave any spin, so the camera must stay
      // exactly where it was released.
      EXPECT_EQ(spin, 0.0f);
      EXPECT_EQ(after, released);
    }
  }
}

}  // namespace
