// The light editors: the sector editor's sliders show a light's position + 0.95 and limit the ambient
// light's intensity to 0.99, leaving without saving puts back the sector file's lights; the starbase
// editor pulls near back to far, blanks its value texts in ambient mode, and writes its data files only
// behind the developer switch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/Client/options/ui_light_editors.h"
#include "app/Client/views/starbase_lights.h"
#include "app/Client/world/orbitalmanager.h"
#include "engine/core/light.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/options/option_fakes.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test builds the object to be edited, gives the editor a callback that returns it, and works
// the editor through slider setters and command numbers rather than a pointer. After Set_Slider
// the tests call Read_Sliders before they look at the lights, since that is the step that takes
// the slider values over. The view stub's sector 7 matches the number in light_sector0007.ini,
// which both sector tests write before the editor loads its layout.
class LightSectorView : public ViewInterface {
 public:
  SceneClass* Get_Orbital_Scene() override { return nullptr; }
  int Get_Sector() override { return 7; }
};
class LightOrbitalClient : public OrbitalClientInterface {
 public:
  SplineDatabase* Get_Spline_Database() override { return nullptr; }
  BaseAssetClientInterface* Get_Base_Asset_Client() override { return nullptr; }
};

class LightEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the shell would let the saves through that the tests expect to be
    // refused.
    unsetenv("TESSIVAL_DEVELOPER");
    Services = std::make_shared<FakeOptionServices>();
  }
  // Cleared again here because the starbase test sets the switch, and a failed ASSERT would leave
  // the test body early.
  void TearDown() override { unsetenv("TESSIVAL_DEVELOPER"); }
  // Detaches the editor from the view before giving up the test's reference; the pointer must not
  // be used afterwards. The editors' callbacks capture locals of the test by reference, so this
  // comes before those locals go out of scope.
  template <class T>
  void Drop(T* dialog) {
    dialog->Set_View(nullptr, false);
    dialog->Release_Ref();
  }
  TempFolder Folder;
  ReportCapture Reports;
  UITestView View;
  std::shared_ptr<FakeOptionServices> Services;
};

TEST_F(LightEditors, SectorSlidersMapPositionsAndTheAmbientIntensityStopsAt099) {
  // Declared before the manager that is given its address, so it is destroyed after it.
  LightOrbitalClient client;
  OrbitalManager orbitals(&client, new LightSectorView);
  Folder.Write_Text("light_sector0007.ini", "[LIGHTS]\nKEYR=1\nKEYI=2\nKEYX=0.5\nAMBIENTI=0.5\n");
  auto* editor = new SectorLightEditorInterface(nullptr, Services, [&] { return &orbitals; });
  editor->Load_Layout();
  editor->Set_View(&View, true);
  ASSERT_EQ(editor->Get_Selected(), 0);
  EXPECT_FLOAT_EQ(editor->Get_Slider(0), 0.5f + 0.95f);
  EXPECT_FLOAT_EQ(editor->Get_Slider(1), 0.95f);  // a position of 0 shows 0.95
  EXPECT_FLOAT_EQ(editor->Get_Slider_Max(0), 1.8f);
  // The fourth slider is the intensity and has no offset: KEYI=2 shows as 2.
  EXPECT_FLOAT_EQ(editor->Get_Slider(3), 2.0f);

  // The sliders cover -0.95 to 0.85 in the light.
  editor->Set_Slider(1, 0.0f);
  // Beyond the maximum of 1.8, so the light gets 1.8 - 0.95 = 0.85.
  editor->Set_Slider(2, 5.0f);
  editor->Read_Sliders();
  EXPECT_FLOAT_EQ(orbitals.Get_Light_Position(0).y, -0.95f);
  EXPECT_NEAR(orbitals.Get_Light_Position(0).z, 0.85f, 1e-5f);

  editor->Handle_Command(7);  // ambient
  EXPECT_NEAR(editor->Get_Slider_Max(3), 0.99f, 1e-6f);
  editor->Set_Slider(3, 3.0f);
  // The limit already shows without a Read_Sliders in between.
  EXPECT_NEAR(editor->Get_Slider(3), 0.99f, 1e-6f);
  Drop(editor);
}

TEST_F(LightEditors, LeavingTheSectorEditorWithoutSavingPutsBackTheFilesLights) {
  LightOrbitalClient client;
  OrbitalManager orbitals(&client, new LightSectorView);
  Folder.Write_Text("light_sector0007.ini", "[LIGHTS]\nKEYR=0.25\nKEYI=1.5\n");
  auto* editor = new SectorLightEditorInterface(nullptr, Services, [&] { return &orbitals; });
  editor->Load_Layout();
  editor->Set_View(&View, true);
  editor->Set_Slider(3, 3.5f);
  editor->Pick_Color(0.2f, 0.3f, Vector3(1, 0, 0));
  editor->Read_Sliders();
  // Index 3 of the light's colour is its intensity, indices 0 to 2 are red, green and blue.
  EXPECT_FLOAT_EQ(orbitals.Get_Light_Color(0)[3], 3.5f);
  EXPECT_FLOAT_EQ(orbitals.Get_Light_Color(0)[0], 1.0f);

  editor->Handle_Command(2);  // save: refused without the developer switch
  // The refusal is reported as one chat message.
  EXPECT_EQ(Services->Chat.size(), 1u);
  // Leaving drops both edits: red goes from 1 back to 0.25 and the intensity from 3.5 to 1.5.
  editor->Handle_Command(1);
  EXPECT_FLOAT_EQ(orbitals.Get_Light_Color(0)[0], 0.25f);
  EXPECT_FLOAT_EQ(orbitals.Get_Light_Color(0)[3], 1.5f);
  Drop(editor);
}

TEST_F(LightEditors, StarbaseNearIsPulledBackToFarAndAmbientModeBlanksTheValues) {
  uitest::TestModel room("room");
  // The two D_LIGHT bones give the two lights asserted below.
  room.Add_Bone("D_LIGHT00", Vector3(0, 0, 0));
  room.Add_Bone("D_LIGHT01", Vector3(1, 0, 0));
  StarbaseRoomLightsClass lights;
  lights.Set_Light_Key(1, 2, 1);
  lights.Create_Lights(&room, nullptr);
  ASSERT_EQ(lights.Get_Lights().size(), 2u);

  auto* editor = new StarbaseLightEditorInterface(nullptr, Services, [&] { return &lights; });
  editor->Load_Layout();
  editor->Set_View(&View, true);
  EXPECT_EQ(editor->Get_Light_Count(), 2);
  editor->Handle_Command(3);  // previous from the first: the last
  EXPECT_EQ(editor->Get_Selected(), 1);
  editor->Set_Slider(StarbaseLightEditorInterface::FAR_SLIDER, 40.0f);
  // Near 90 lies past far 40, so near becomes 40 and far stays as it was.
  editor->Set_Slider(StarbaseLightEditorInterface::NEAR_SLIDER, 90.0f);
  editor->Read_Sliders(false);
  EXPECT_FLOAT_EQ(editor->Get_Slider(StarbaseLightEditorInterface::NEAR_SLIDER), 40.0f);
  float near_start = 0, far_end = 0;
  // Light 1 is the selected one; a range whose start and end are both 40 is accepted.
  lights.Get_Lights()[1]->Get_Far_Attenuation_Range(near_start, far_end);
  EXPECT_FLOAT_EQ(near_start, 40.0f);
  EXPECT_FLOAT_EQ(far_end, 40.0f);
  // The text follows the corrected value, not the 90 that was set.
  EXPECT_EQ(editor->Get_Shown_Text("near_light02a"), "Near 40");
  EXPECT_EQ(editor->Get_Shown_Text("GO_light02a"), "Light 01");

  editor->Handle_Command(6);  // ambient mode
  EXPECT_FALSE(editor->Is_Slider_Shown(StarbaseLightEditorInterface::NEAR_SLIDER));
  EXPECT_TRUE(editor->Is_Slider_Shown(StarbaseLightEditorInterface::FILL_SLIDER));
  EXPECT_EQ(editor->Get_Shown_Text("GO_light02a"), "Ambient Light");
  // A blanked text is a single space, not an empty string.
  for (const char* name : {"near_light02a", "far_light02a", "Int_light02a", "Fill_light02a"})
    EXPECT_EQ(editor->Get_Shown_Text(name), " ") << name;

  // Saving writes the table only with the developer switch.
  EXPECT_FALSE(editor->Save_Lights());
  EXPECT_FALSE(std::filesystem::exists(Folder.File("starbase_lights.ini")));
  // Set while the editor is already open: the switch is looked up at the save, not when the editor
  // is made.
  setenv("TESSIVAL_DEVELOPER", "1", 1);
  EXPECT_TRUE(editor->Save_Lights());
  EXPECT_TRUE(std::filesystem::exists(Folder.File("starbase_lights.ini")));
  Drop(editor);
  // The lighting table is released separately from the editor, so that it does not carry over into
  // later tests.
  Release_Starbase_Light_Table();
}

}  // namespace
