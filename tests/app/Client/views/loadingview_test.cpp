// The loading view: its two lines and the caption's dots, the markers on the system bones, the route
// line between them, the plain screen, a missing galaxy model, over-long system names, the held sounds
// and the screen-text file's users through builds, rebuilds and take-downs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/avatar_assets.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/views/loadingview.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/rendobj.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "platform/audio/sound_system.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/report_capture.h"

namespace loadtest {

TEST(LoadingViewText, TheTwoLinesFollowTheNames) {
  struct Case {
    const char* Sector;
    const char* System;
    const char* Source;
  };
  const Case sources[] = {
      {"Alpha", "Home System", "Now leaving Alpha"},
      {"", "Home System", "Now leaving "},
      {"Alpha", "", "Now leaving Alpha"},
      {"", "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : sources) EXPECT_EQ(LoadingView::Source_Text(c.Sector, c.System), c.Source);
  const Case destinations[] = {
      {"Beta", "Far System", "Entering Beta (Far System)"},
      {"Beta", "", "Docking with Beta"},
      {"", "Far System", "Entering  (Far System)"},
      {"", "", ""},
  };
  for (const Case& c : destinations) EXPECT_EQ(LoadingView::Destination_Text(c.Sector, c.System), c.Source);
  // A huge name is cut at 1023 characters, never overflows.
  const std::string huge(5000, 'x');
  EXPECT_EQ(LoadingView::Destination_Text(huge.c_str(), "").size(), 1023u);
}

TEST(LoadingViewText, TheCaptionCountsOneToFiveOnceASecond) {
  LoadingView::Reset_Caption_For_Test();
  std::string text;
  EXPECT_FALSE(LoadingView::Advance_Caption(1000, &text));  // not more than 1000 ms since 0
  const char* expected[] = {"Loading.", "Loading..", "Loading...", "Loading....", "Loading.....", "Loading."};
  uint32_t t = 1001;
  for (const char* e : expected) {
    ASSERT_TRUE(LoadingView::Advance_Caption(t, &text));
    EXPECT_EQ(text, e);
    EXPECT_FALSE(LoadingView::Advance_Caption(t + 1000, &text));
    t += 1001;
  }
  LoadingView::Reset_Caption_For_Test();
}

int TaskToken = 0;

class LoadingViewTest : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The task here is a token: the views do not ask it for its client.
    PreviousViews = Get_Client_View_Hooks();
    Set_Client_View_Hooks(ClientViewHooks{});
    Database = std::make_unique<FontDatabaseClass>();
    Folder.Write_Text("fc_default.ini", "");
    Folder.Write_Text("fc_map_load00.ini", "");
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Audio = std::make_unique<QFAudioClass>(true);
    Lines().clear();
    LoadingRouteLineHooks hooks;
    hooks.Build = [](INIClass&, const char* section, const Vector3& colour, RenderObjClass* from,
                     RenderObjClass* to) -> RenderObjClass* {
      Lines().push_back({section, colour, from, to});
      return nullptr;
    };
    PreviousLine = Set_Loading_Route_Line_Hooks(hooks);
  }
  void TearDown() override {
    Set_Loading_Route_Line_Hooks(PreviousLine);
    Audio.reset();
    FontIniLoaderClass::Set_Instance(nullptr);
    Loader.reset();
    Database.reset();
    Set_Client_View_Hooks(PreviousViews);
    WorldTest::TearDown();
  }
  void Write_Map() {
    Write_Model("map_load00", {"Home_System", "Far_System", "text00", "text01"});
    Write_Model("map_select", {"select"});
    Write_Model("map_from", {"from"});
    for (const char* name : {"map_load00", "map_select", "map_from"}) Load_Model(name);
  }
  int Users() const { return Loader->Get_User_Count("fc_map_load00.ini"); }

  struct Line {
    std::string Section;
    Vector3 Colour;
    RenderObjClass* From;
    RenderObjClass* To;
  };
  static std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
  }

  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<QFAudioClass> Audio;
  LoadingRouteLineHooks PreviousLine;
  ClientViewHooks PreviousViews;
};

TEST_F(LoadingViewTest, MarkersHangOnTheSystemBonesWithARedLineBetween) {
  Write_Map();
  LoadingView view(&TaskToken);
  view.Prepare("Alpha", "Home System", "Beta", "Far System");
  ASSERT_TRUE(view.Is_Active());
  EXPECT_FALSE(view.Is_Plain());
  RenderObjClass* map = view.Peek_Map();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(view.Peek_Dest_Marker(), nullptr);
  ASSERT_NE(view.Peek_Source_Marker(), nullptr);
  EXPECT_EQ(view.Peek_Dest_Marker()->Get_Container(), map);
  EXPECT_EQ(view.Peek_Source_Marker()->Get_Container(), map);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Section, "SectorLoadLine");
  EXPECT_EQ(Lines()[0].Colour, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(Lines()[0].From, view.Peek_Source_Marker());
  EXPECT_EQ(Lines()[0].To, view.Peek_Dest_Marker());
  // New sounds are held from the preparation on; the sound preference is the loading one.
  EXPECT_TRUE(Audio->Are_New_Sounds_Paused());
  EXPECT_EQ(plat::audio::Get_Preference(LoadingView::SOUND_PREFERENCE), 16);
  EXPECT_EQ(Users(), 1);

  view.Clear();
  EXPECT_FALSE(view.Is_Active());
  EXPECT_EQ(view.Peek_Map(), nullptr);
  EXPECT_EQ(Users(), 0);
  EXPECT_EQ(plat::audio::Get_Preference(LoadingView::SOUND_PREFERENCE), 8);
  // Clear does not resume the sounds: the client does.
  EXPECT_TRUE(Audio->Are_New_Sounds_Paused());
}

// The map is no figure: a map that loads while some earlier code left the avatar setting on still
// loads as a plain model, its modulated colour not doubled.
TEST_F(LoadingViewTest, TheMapLoadsWithoutTheAvatarSetting) {
  Write_Model("map_load00", {"Home_System", "Far_System", "text00", "text01"});
  avatar_assets::Set_Avatar_Asset_Switch(true);
  LoadingView view(&TaskToken);
  view.Prepare_Plain();
  const bool left_on = avatar_assets::Get_Avatar_Asset_Switch();
  avatar_assets::Set_Avatar_Asset_Switch(false);
  EXPECT_FALSE(left_on);
  RenderObjClass* map = view.Peek_Map();
  ASSERT_NE(map, nullptr) << "the map loads on demand";
  int meshes = 0;
  for (int i = 0; i < map->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = map->Get_Sub_Object(i);
    if (sub->Class_ID() == RenderObjClass::CLASSID_MESH) {
      ++meshes;
      EXPECT_EQ(static_cast<MeshClass*>(sub)->Peek_Model()->Get_Single_Shader(0).Get_Primary_Gradient(),
                uint32_t(ShaderClass::GRADIENT_MODULATE))
          << sub->Get_Name();
    }
    sub->Release_Ref();
  }
  EXPECT_GT(meshes, 0);
  view.Clear();
}

TEST_F(LoadingViewTest, NoLineWithoutBothBonesOrOnOneBone) {
  Write_Map();
  LoadingView view(&TaskToken);
  struct Case {
    const char* SourceSystem;
    const char* DestSystem;
    bool SourceOn;
    bool DestOn;
  };
  const Case cases[] = {
      {"Home System", "", true, false},            // docking: no destination bone
      {"Home System", "Nowhere", true, false},     // an unknown system
      {"Far System", "Far System", false, true},   // both on one bone: only the destination
      {"", "Far System", false, true},
  };
  for (const Case& c : cases) {
    Lines().clear();
    view.Prepare("Alpha", c.SourceSystem, "Beta", c.DestSystem);
    ASSERT_TRUE(view.Is_Active());
    EXPECT_EQ(view.Peek_Source_Marker()->Get_Container() != nullptr, c.SourceOn) << c.SourceSystem << c.DestSystem;
    EXPECT_EQ(view.Peek_Dest_Marker()->Get_Container() != nullptr, c.DestOn) << c.SourceSystem << c.DestSystem;
    EXPECT_TRUE(Lines().empty());
    // Each rebuild took the old screen down first: one user of the text file.
    EXPECT_EQ(Users(), 1);
  }
  view.Shutdown();
  EXPECT_EQ(Users(), 0);
  EXPECT_EQ(view.Peek_Map(), nullptr);
}

TEST_F(LoadingViewTest, ThePlainScreenHidesTheTextsAndMakesNoMarkers) {
  Write_Map();
  LoadingView view(&TaskToken);
  view.Prepare_Plain();
  ASSERT_TRUE(view.Is_Active());
  EXPECT_TRUE(view.Is_Plain());
  EXPECT_EQ(view.Peek_Dest_Marker(), nullptr);
  EXPECT_EQ(view.Peek_Source_Marker(), nullptr);
  EXPECT_TRUE(Lines().empty());
  for (const char* name : {"text00", "text01"}) {
    RenderObjClass* sub = view.Peek_Map()->Get_Sub_Object_By_Name(name);
    if (sub == nullptr) continue;  // the sample model may carry them as bones only
    EXPECT_TRUE(sub->Is_Hidden()) << name;
    sub->Release_Ref();
  }
  // A view destroyed while shown leaves the text file balanced.
  {
    LoadingView second(&TaskToken);
    second.Prepare("A", "Home System", "B", "Far System");
    EXPECT_EQ(Users(), 2);
  }
  EXPECT_EQ(Users(), 1);
}

TEST_F(LoadingViewTest, AMissingModelLeavesTheViewDownAndLongNamesAreNotLookedUp) {
  ReportCapture reports;
  LoadingView view(&TaskToken);
  view.Prepare("Alpha", "Home System", "Beta", "Far System");
  EXPECT_FALSE(view.Is_Active());
  EXPECT_EQ(Users(), 0);
  EXPECT_TRUE(reports.Contains("map_load00"));
  EXPECT_TRUE(Audio->Are_New_Sounds_Paused());

  Write_Map();
  const std::string long_name = std::string(300, 'H');
  view.Prepare("Alpha", long_name.c_str(), "Beta", "Far System");
  ASSERT_TRUE(view.Is_Active());
  EXPECT_EQ(view.Peek_Source_Marker()->Get_Container(), nullptr);
  EXPECT_EQ(LoadingView::Find_System_Bone(view.Peek_Map(), long_name.c_str()), 0);
  EXPECT_NE(LoadingView::Find_System_Bone(view.Peek_Map(), "Far System"), 0);
  EXPECT_EQ(LoadingView::Find_System_Bone(view.Peek_Map(), ""), 0);
  EXPECT_EQ(LoadingView::Find_System_Bone(nullptr, "Far System"), 0);
  view.Clear();
  view.Clear();  // inactive: only the preference
  EXPECT_EQ(Users(), 0);
}

TEST(LoadingViewConstruction, WithoutATaskItIsReported) {
  ReportCapture reports;
  LoadingView view(nullptr);
  EXPECT_TRUE(reports.Contains("ctask"));
}

}  // namespace loadtest
