#pragma once
// A font database on the recording device for the text-object tests: a 640 x 480 display (one
// layout unit per pixel), one strip font whose glyphs are 10 x 16 blocks, a few colours and named
// effects, the manual clock and a frame driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/text_sound_player.h"
#include "engine/core/qf3d.h"
#include "font_test_util.h"
#include "platform/kernel/kernel.h"
#include "recording_device.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace textobj {

inline int DisplayWidth = 640;
inline int DisplayHeight = 480;
inline void Test_Display(int& width, int& height) {
  width = DisplayWidth;
  height = DisplayHeight;
}
inline bool Test_Loader(const char* /*filename*/, FontImage& image) {
  image = Make_Strip_Image(16, [](int) { return 10; }, 255);
  return true;
}

// The effects the tests name: "<TYPE>" plus a few variants, in fontcode.ini form.
inline const char* const EFFECTS =
    "[COLOR-0]\nColorID=WHITE\nRGB=255,255,255\n[COLOR-1]\nColorID=BLACK\nRGB=0,0,0\n"
    "[COLOR-2]\nColorID=RED\nRGB=255,0,0\n[COLOR-3]\nColorID=BLUE\nRGB=0,0,255\n"
    "[EFFECT-0]\nEffectID=fadein\nEffectType=FADE\nInitial=0\nIntensity=1\nSpeed=2\n"
    "[EFFECT-1]\nEffectID=stayend\nEffectType=STAY\nTime=-1\n"
    "[EFFECT-2]\nEffectID=stay2\nEffectType=STAY\nTime=2\n"
    "[EFFECT-3]\nEffectID=drop\nEffectType=DROP\nOffset=2,-2\n"
    "[EFFECT-4]\nEffectID=switch\nEffectType=SWITCH\n"
    "[EFFECT-5]\nEffectID=revert\nEffectType=REVERT\nSpeed=1\n"
    "[EFFECT-6]\nEffectID=fadeout\nEffectType=FADE\nInitial=1\nIntensity=0\nSpeed=2\n"
    "[EFFECT-7]\nEffectID=bogus\nEffectType=SPARKLE\n"
    "[EFFECT-8]\nEffectID=pulse\nEffectType=PULSE\nIntensity=0.2\nSpeed=1\n";

class TextObjectTest : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    DisplayWidth = 640;
    DisplayHeight = 480;
    PreviousDisplay = Set_Font_Display_Size_Hook(&Test_Display);
    PreviousLoader = Set_Font_Image_Loader(&Test_Loader);
    plat::Set_Manual_Clock(true, 1000);
    QF3D::Sync(1000);
    QF3D::Sync(1000);
    Folder.Write_Text("fontsys.ini",
                      "[INIT-0]\nResWidth=640\nResHeight=480\nFont0=a.tga\nFontID0=space6\n"
                      "Font1=b.tga\nFontID1=alt\n");
    Folder.Write_Text("fontcode.ini", EFFECTS);
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
  }
  void TearDown() override {
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    plat::Set_Manual_Clock(false);
    Set_Font_Display_Size_Hook(PreviousDisplay);
    Set_Font_Image_Loader(PreviousLoader);
    RecordingDeviceTest::TearDown();
  }
  // An entry in white on the strip font with the given string, justified top left at the origin.
  static TextEntryClass Entry(const char* text) {
    TextEntryClass e;
    e.StringID = "T";
    e.String = text;
    e.Color = "WHITE";
    e.AltColor = "RED";
    e.Justify[0] = FontSys::JUSTIFY_TOP;
    e.Justify[1] = FontSys::JUSTIFY_LEFT;
    return e;
  }
  // One frame of ms milliseconds on the engine's and the program's clocks.
  static void Frame(FontSys& text, int ms) {
    plat::Advance_Manual_Clock(static_cast<uint32_t>(ms));
    QF3D::Sync(QF3D::Get_Sync_Time() + static_cast<uint32_t>(ms));
    text.Update_Text(true);
  }

  TempFolder Folder;
  ReportCapture Reports;
  FontDatabaseClass* Database = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  FontImageLoaderType PreviousLoader = nullptr;
};

}  // namespace textobj
