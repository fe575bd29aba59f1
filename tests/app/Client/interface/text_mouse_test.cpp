// The mouse-over and click tests of a free text through the input layer on a hidden window: the
// hover count, the over and click sounds, the alpha factor that keeps over effects back, and a
// click run that lasts TriggerTime and until its effects complete.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/input.h"
#include "engine/audio/sound_effect.h"
#include "platform/window/window.h"
#include "text_object_util.h"

namespace {

using textobj::TextObjectTest;

std::vector<std::string> Played;
SoundEffectClass* Record_Name(const char* name) {
  Played.push_back(name);
  return nullptr;  // nothing to play: only the request counts
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t result = Input_Call_Callbacks(message, wParam, lParam);
  return result != -1 ? result : DefWindowProcA(hwnd, message, wParam, lParam);
}

class TextMouseTest : public TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    plat::window::WindowConfig config;
    config.Windowed = true;
    config.Hidden = true;
    Window = plat::window::Create_Main_Window(config, &Procedure);
    ASSERT_NE(Window, nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    plat::window::Clear_Key_State();
    Input_Init(Window);
    Played.clear();
    PreviousMaker = TextSoundPlayer::Set_Sound_Maker(&Record_Name);
    TextSoundPlayer::Set_Instance(&Player);
  }
  void TearDown() override {
    TextSoundPlayer::Set_Instance(nullptr);
    TextSoundPlayer::Set_Sound_Maker(PreviousMaker);
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }
  // The mouse at a pixel of the 640 x 480 display counted from its centre, y up.
  static void Mouse_At(int x, int y) { Input_Set_Mouse_Position((320.0f + float(x)) / 640.0f, (240.0f - float(y)) / 480.0f); }

  static TextEntryClass Button() {
    TextEntryClass entry = Entry("ABCD");  // 40 x 16 pixels hanging right and down from the centre
    entry.MouseOver[0] = "pulse";
    entry.MouseClick[0] = "drop";
    entry.SoundOverID = "over";
    entry.SoundClickID = "click";
    entry.TriggerTime = 0.2f;
    return entry;
  }

  HWND Window = nullptr;
  TextSoundPlayer Player;
  TextSoundPlayer::SoundMakerType PreviousMaker = nullptr;
};

TEST_F(TextMouseTest, HoverCountsFourTestsAFrameAndPlaysTheOverSoundOnce) {
  FontSys* text = new FontSys(Button(), nullptr, nullptr);
  ASSERT_EQ(text->Get_Phase(), 1);
  Mouse_At(100, 100);
  Frame(*text, 0);
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Hover_Count(), 0);
  Mouse_At(10, -5);
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Hover_Count(), 4);
  EXPECT_EQ(text->Get_Glyph_Scale(), 1.0f) << "the pulse restarts on the first hover";
  Frame(*text, 125);
  EXPECT_EQ(text->Get_Hover_Count(), 8);
  EXPECT_NE(text->Get_Glyph_Scale(), 1.0f);
  EXPECT_EQ(Played, std::vector<std::string>{"over"});
  Mouse_At(-10, -5);  // left of a left-justified text
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Hover_Count(), 0);
  text->Release_Ref();
}

TEST_F(TextMouseTest, DimmedTextPlaysTheOverSoundButRunsNoOverEffects) {
  FontSys* text = new FontSys(Button(), nullptr, nullptr);
  text->Set_Alpha_Factor(0.33f);
  Mouse_At(10, -5);
  Frame(*text, 0);
  for (int i = 0; i < 5; ++i) Frame(*text, 100);
  EXPECT_EQ(Played, std::vector<std::string>{"over"});
  EXPECT_EQ(text->Get_Glyph_Scale(), 1.0f);
  text->Release_Ref();
}

TEST_F(TextMouseTest, ClickRunsTheClickEffectsForTheTriggerTime) {
  FontSys* text = new FontSys(Button(), nullptr, nullptr);
  Mouse_At(10, -5);
  Frame(*text, 0);
  Frame(*text, 100);
  plat::window::Set_Key_State(VK_LBUTTON, true);
  Frame(*text, 50);
  plat::window::Set_Key_State(VK_LBUTTON, false);
  EXPECT_TRUE(text->Is_Double_Draw()) << "the click list's DROP runs";
  EXPECT_EQ(Played, (std::vector<std::string>{"over", "click"}));
  Frame(*text, 100);
  EXPECT_TRUE(text->Is_Double_Draw());
  Frame(*text, 100);  // 200 ms: the run ends
  Frame(*text, 100);
  EXPECT_FALSE(text->Is_Double_Draw());
  EXPECT_EQ(Played.size(), 2u);
  text->Release_Ref();
}

}  // namespace
