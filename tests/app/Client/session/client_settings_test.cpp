/*
 * Checks how the client settings are filled from three sources and how they hold up against bad
 * values. Render budgets come from a registry store that each test replaces with a temporary one
 * before it builds the settings, since the constructor already reads it. Camera modes come from
 * INI text and are appended to an array that grows in blocks, with mode 0 as first person and the
 * cycling calls moving among the later ones. Chat colours pass between the settings and an options
 * object, and are clamped on the way in. Where a wrong call should be reported, a ReportCapture
 * counts the reports made during its lifetime.
 */
#include "app/Client/session/client_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/kernel/options.h"
#include "engine/core/qf3d.h"
#include "platform/registry/registry.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// A registry store of the test's own holding the given value lines under the render key.
class SettingsRegistry {
 public:
  // The file has to be written before the store path points at it. The object must then outlive
  // the reads that depend on it, so the tests declare it ahead of the settings.
  explicit SettingsRegistry(const std::string& values) {
    Folder.Put("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Quillfen Studios\\Zeltrane\\Render]\n" + values);
    plat::Set_Registry_Store_Path(Folder.P("registry.ini"));
  }
  ~SettingsRegistry() { plat::Set_Registry_Store_Path(""); }

 private:
  TempDir Folder{"tess_settings"};
};

// A failed ASSERT in a helper leaves just the helper, so the calling test would go on with an
// unloaded INI and fail again at its own checks.
void Load_Ini(INIClass& ini, const std::string& text) {
  BufferSourceClass source(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(ini.Load(source));
}

// A store with the given number of camera modes (headings 0, 10, 20 ... degrees).
void Add_Modes(ClientSettingsClass& settings, int count) {
  // For a count of 3 this writes Mode0 to Mode2 with headings 0, 10 and 20, so a heading tells
  // which mode is current.
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "[Mode" + std::to_string(i) + "]\nHeading=" + std::to_string(i * 10) + "\n";
  INIClass ini;
  Load_Ini(ini, text);
  for (int i = 0; i < count; ++i) settings.Add_Camera_Mode(ini, ("Mode" + std::to_string(i)).c_str());
}

TEST(ClientSettings, RegistryValuesAreClampedAndMissingOnesTakeDefaults) {
  struct Case {
    const char* lines;
    RenderBudgets expected;
  };
  // The expected values follow the field order of the checks below: poly, star, land poly, land
  // LOD, texture reduction, texture filter. In the third row 100 is raised to 8000 and to 500,
  // while 0xc350 = 50000 is cut to 40000. In the last row 0x5208 = 21000 is within range and
  // stays, and a LandLOD of ffffffff ends at 0, so it is taken as negative and not as a huge
  // number.
  const Case cases[] = {
      {"", {10000, 2000, 10000, 1, 0, 0}},
      {"\"StarBudget\"=dword:00001388\n", {10000, 2000, 10000, 1, 0, 0}},  // 5000
      {"\"PolyBudget\"=dword:00000064\n\"StarBudget\"=dword:00000064\n\"LandPolyBudget\"=dword:0000c350\n"
       "\"LandLOD\"=dword:00000009\n\"TextureReduction\"=dword:00000007\n\"TextureFilter\"=dword:00000005\n",
       {8000, 500, 40000, 7, 3, 2}},
      {"\"PolyBudget\"=dword:00005208\n\"LandLOD\"=dword:ffffffff\n\"TextureFilter\"=dword:00000001\n"
       "\"LandPolyBudget\"=\"20000\"\n",  // a text value is not a number: the default
       {21000, 2000, 10000, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    SettingsRegistry registry(c.lines);
    const RenderBudgets b = Read_Render_Budgets();
    EXPECT_EQ(b.PolyBudget, c.expected.PolyBudget);
    EXPECT_EQ(b.StarBudget, c.expected.StarBudget);
    EXPECT_EQ(b.LandPolyBudget, c.expected.LandPolyBudget);
    EXPECT_EQ(b.LandLOD, c.expected.LandLOD);
    EXPECT_EQ(b.TextureReduction, c.expected.TextureReduction);
    EXPECT_EQ(b.TextureFilter, c.expected.TextureFilter);

    // The filter is engine-wide state. Zeroing it first shows that the constructor applies the
    // stored value, and that nothing is left over from the previous case.
    QF3D::Set_Texture_Filter(0);
    ClientSettingsClass settings;
    EXPECT_EQ(settings.PolyBudget, c.expected.PolyBudget);
    EXPECT_EQ(settings.StarBudget, c.expected.StarBudget);
    EXPECT_EQ(settings.LandLOD, c.expected.LandLOD);
    EXPECT_EQ(QF3D::Get_Texture_Filter(), c.expected.TextureFilter);

    // The options side has its own reader, which must agree with the settings on the same store.
    const ClientRenderSettings options_view = Read_Client_Render_Settings();
    EXPECT_EQ(options_view.PolyBudget, c.expected.PolyBudget);
    EXPECT_EQ(options_view.LandPolyBudget, c.expected.LandPolyBudget);
    EXPECT_EQ(options_view.LandLOD, c.expected.LandLOD);
    EXPECT_EQ(options_view.TextureReduction, c.expected.TextureReduction);
  }
  // Puts the engine-wide filter back so that later tests don't inherit the last case's value of 1.
  QF3D::Set_Texture_Filter(0);
}

TEST(ClientSettings, StartsWithItsSwitchesAndNoCameraModes) {
  SettingsRegistry registry("");
  ClientSettingsClass settings;
  EXPECT_FALSE(settings.FrameRateDisplay);
  EXPECT_TRUE(settings.SpareSwitch);
  EXPECT_EQ(settings.LightsGlobalZ, 2.0f);
  EXPECT_TRUE(settings.BridgeMode);
  EXPECT_EQ(settings.Get_Camera_Mode(), 1u);
  EXPECT_EQ(settings.Get_Last_Camera_Mode(), 1u);
  EXPECT_EQ(settings.Get_Camera_Mode_Count(), 0u);
  EXPECT_EQ(settings.CameraModes.Length(), 0);
  // The current mode number starts at 1 while no modes exist, so the lookup has to answer null
  // instead of indexing an empty array.
  EXPECT_EQ(settings.Current_Camera_Mode(), nullptr);
}

TEST(ClientSettings, CameraModesAreReadInRadiansAndTheArrayGrowsByTen) {
  SettingsRegistry registry("");
  ClientSettingsClass settings;
  INIClass ini;
  Load_Ini(ini, "[Mode00]\nHeading=90\nDistance=35.5\nTilt=-45\nElevationOffset=10\n[Mode01]\nFOV=60\n");
  settings.Add_Camera_Mode(ini, "Mode00");
  EXPECT_EQ(settings.CameraModes.Length(), 10);
  settings.Add_Camera_Mode(ini, "Mode01");
  // A section that isn't in the INI still adds a record, filled with defaults: zeros and a
  // 90-degree field of view.
  settings.Add_Camera_Mode(ini, "Missing");
  ASSERT_EQ(settings.Get_Camera_Mode_Count(), 3u);

  const CameraModeStruct first = settings.CameraModes[0];
  // Exact comparison works here because the expected value is formed by the same single float
  // multiplication, 90 * 0.017453293, about 1.5708.
  EXPECT_EQ(first.Heading, 90.0f * 0.017453293f);
  EXPECT_EQ(first.Distance, 35.5f);
  EXPECT_EQ(first.Tilt, -45.0f * 0.017453293f);
  EXPECT_EQ(first.FOV, 90.0f * 0.017453293f);  // the default field of view
  EXPECT_EQ(first.ElevationOffset, 10.0f * 0.017453293f);
  EXPECT_EQ(settings.CameraModes[1].FOV, 60.0f * 0.017453293f);
  EXPECT_EQ(settings.CameraModes[1].Heading, 0.0f);
  EXPECT_EQ(settings.CameraModes[2], (CameraModeStruct{0, 0, 0, 90.0f * 0.017453293f, 0}));

  // Three modes plus eight make eleven, one more than the first block of ten holds, so the array
  // grows to 20. The checks below confirm that record 0 survived the move.
  for (int i = 0; i < 8; ++i) settings.Add_Camera_Mode(ini, "Mode01");
  EXPECT_EQ(settings.Get_Camera_Mode_Count(), 11u);
  EXPECT_EQ(settings.CameraModes.Length(), 20);
  EXPECT_EQ(settings.CameraModes[10], settings.CameraModes[1]);
  EXPECT_EQ(settings.CameraModes[0], first);
}

TEST(ClientSettings, CyclingSkipsFirstPersonAndBadModesBecomeFirstPerson) {
  SettingsRegistry registry("");
  ClientSettingsClass settings;
  Add_Modes(settings, 3);

  settings.Set_Camera_Mode(2);
  // Mode 2 is the last of three, so going forward wraps to 1 and passes over 0. Going back from 1
  // wraps to 2 in the same way.
  settings.Next_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 1u);
  settings.Next_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 2u);
  settings.Set_Camera_Mode(1);
  settings.Previous_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 2u);
  settings.Previous_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 1u);

  // First person cycles into the third-person modes as well.
  settings.Set_Camera_Mode(0);
  EXPECT_EQ(settings.Get_Last_Camera_Mode(), 1u);
  settings.Previous_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 2u);

  {
    ReportCapture reports;
    // Mode 2 was current, so the rejected 5 leaves first person as the mode and 2 as the one
    // remembered, which Restore_Camera_Mode then brings back.
    settings.Set_Camera_Mode(5);
    EXPECT_TRUE(reports.Has("cameramode >=0 && cameramode < CameraModeCount"));
  }
  EXPECT_EQ(settings.Get_Camera_Mode(), 0u);
  EXPECT_EQ(settings.Get_Last_Camera_Mode(), 2u);
  settings.Restore_Camera_Mode();
  EXPECT_EQ(settings.Get_Camera_Mode(), 2u);
  ASSERT_NE(settings.Current_Camera_Mode(), nullptr);
  EXPECT_EQ(settings.Current_Camera_Mode()->Heading, 20.0f * 0.017453293f);
}

TEST(ClientSettings, WithoutThirdPersonModesCyclingFallsBackToFirstPerson) {
  SettingsRegistry registry("");
  // With first person alone, going back lands on it without a report.
  for (int count : {0, 1}) {
    SCOPED_TRACE(count);
    ClientSettingsClass settings;
    if (count > 0) Add_Modes(settings, count);
    // Capturing starts after the modes are added, so the count covers just the two cycling calls.
    // With no modes both of them report; with one mode only the forward step does.
    ReportCapture reports;
    settings.Next_Camera_Mode();
    EXPECT_EQ(settings.Get_Camera_Mode(), 0u);
    settings.Previous_Camera_Mode();
    EXPECT_EQ(settings.Get_Camera_Mode(), 0u);
    EXPECT_EQ(reports.Count(), count == 0 ? 2u : 1u);
  }
}

TEST(ClientSettings, CameraModeArraysCompareAndFindRecords) {
  CameraModeArray a;
  CameraModeArray b;
  EXPECT_TRUE(a == b);
  a.Resize(3);
  a[1].Distance = 5.0f;
  a[2].FOV = 1.0f;
  EXPECT_FALSE(a == b);
  b.Resize(3);
  b[1].Distance = 5.0f;
  EXPECT_FALSE(a == b);  // the last record differs in one float
  b[2].FOV = 1.0f;
  EXPECT_TRUE(a == b);

  // The record's fields run heading, distance, tilt, field of view, elevation offset, so this
  // matches a[1]. The all-zero record matches the untouched a[0], and -1 means that no record is
  // equal.
  EXPECT_EQ(a.Find_Index(CameraModeStruct{0, 5.0f, 0, 0, 0}), 1);
  EXPECT_EQ(a.Find_Index(CameraModeStruct{}), 0);
  EXPECT_EQ(a.Find_Index(CameraModeStruct{0, 0, 0, 0, 7.0f}), -1);

  a.Resize(2);
  EXPECT_EQ(a.Length(), 2);
  EXPECT_EQ(a[1].Distance, 5.0f);  // the first records stay
  // A negative length is treated as zero, leaving an empty array.
  a.Resize(-4);
  EXPECT_EQ(a.Length(), 0);
}

TEST(ClientSettings, ChatColoursAreWhiteUntilDefaultsAndClampedWhenSet) {
  SettingsRegistry registry("");
  ClientSettingsClass settings;
  for (int i = 0; i < ClientSettingsClass::CHAT_COLOR_COUNT; ++i) EXPECT_EQ(settings.Get_Chat_Color(i), Vector3(1, 1, 1));
  settings.Set_Default_Chat_Colors();
  EXPECT_EQ(settings.Get_Chat_Color(0), Vector3(0.31f, 1.0f, 0.0f));
  EXPECT_EQ(settings.Get_Chat_Color(8), Vector3(0.7f, 0.7f, 1.0f));
  EXPECT_EQ(settings.Get_Chat_Color(17), Vector3(0.33f, 0.99f, 0.99f));
  // Indices outside the table read as white instead of touching memory beyond either end.
  EXPECT_EQ(settings.Get_Chat_Color(18), Vector3(1, 1, 1));
  EXPECT_EQ(settings.Get_Chat_Color(-1), Vector3(1, 1, 1));

  settings.Set_Chat_Color(3, Vector3(1.5f, -0.2f, 0.5f));
  EXPECT_EQ(settings.Get_Chat_Color(3), Vector3(1.0f, 0.0f, 0.5f));
  // NaN needs its own check because it fails every ordered comparison, so a careless clamp would
  // let it through. Here it becomes 0.
  settings.Set_Chat_Color(4, Vector3(std::nanf(""), 0.25f, 2.0f));
  EXPECT_EQ(settings.Get_Chat_Color(4), Vector3(0.0f, 0.25f, 1.0f));
  // Writes outside the table are ignored. The entries at both ends, 17 and 0, are read back to
  // show that nothing spilled into them.
  settings.Set_Chat_Color(18, Vector3(0, 0, 0));
  settings.Set_Chat_Color(-1, Vector3(0, 0, 0));
  EXPECT_EQ(settings.Get_Chat_Color(17), Vector3(0.33f, 0.99f, 0.99f));
  EXPECT_EQ(settings.Get_Chat_Color(0), Vector3(0.31f, 1.0f, 0.0f));
}

TEST(ClientSettings, ChatColoursTravelThroughTheOptions) {
  SettingsRegistry registry("");
  // This options object is passed in explicitly and does not become the global instance, which the
  // last part of the test relies on.
  OptionsClass options;
  options.Register_Options(ClientRenderSettings{});
  ClientSettingsClass settings;
  // The options' own defaults are the store's defaults.
  settings.Load_Chat_Colors(&options);
  for (int i = 0; i < ClientSettingsClass::CHAT_COLOR_COUNT; ++i)
    EXPECT_EQ(settings.Get_Chat_Color(i), ClientSettingsClass::DefaultChatColors[i]) << i;

  // The option itself is given 3.0, beyond the colour range. Loading clamps it, so entry 3 ends
  // with a blue of 1.0.
  OptionsClass::Set_Vector3_Value(options.Find_Vector3("Color_Tell"), 0.1f, 0.2f, 3.0f);
  settings.Load_Chat_Colors(&options);
  EXPECT_EQ(settings.Get_Chat_Color(3), Vector3(0.1f, 0.2f, 1.0f));

  settings.Set_Chat_Color(17, Vector3(0.5f, 0.25f, 0.125f));
  settings.Save_Chat_Colors(&options);
  const OptionVector3 saved = options.Get_Vector3("Color_Debug");
  EXPECT_EQ(saved.x, 0.5f);
  EXPECT_EQ(saved.y, 0.25f);
  EXPECT_EQ(saved.z, 0.125f);

  // Without any options there is a report and nothing changes.
  ASSERT_EQ(OptionsClass::Get_Instance(), nullptr);
  ReportCapture reports;
  // Called without an argument it falls back on the global instance, which is null here. The
  // colour set earlier must survive the failed load.
  settings.Load_Chat_Colors();
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_EQ(settings.Get_Chat_Color(17), Vector3(0.5f, 0.25f, 0.125f));
}

}  // namespace
