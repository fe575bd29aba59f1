// The effect step frame by frame on the manual clock: each type as a table of frames, then the
// phases driven by named effects of the font database, and the faults at the edges (BLINK speeds,
// long RANDLETTER strings, types and values out of range).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text_object_util.h"

namespace {

using textobj::TextObjectTest;

TextEffectClass Effect(int type, float initial, float intensity, float speed, int direction = 0) {
  TextEffectClass e;
  e.EffectType = type;
  e.Initial = initial;
  e.Intensity = intensity;
  e.Speed = speed;
  e.Direction = direction;
  return e;
}

// What a row of the table reads after a frame.
enum Probe { SCALE_, ALPHA, SQUASH, WINDOW_RIGHT, WINDOW_LEFT, POS_X, POS_Y, SETTLED, COMPLETE, TARGET_R, TARGET_G, TARGET_B, FONT };

// Turns each probe into a float so that one table can hold scales, pixels and flags alike.
// Get_Text_Window hands out left, right, top, bottom, with the two horizontal edges first, unlike
// Get_Clip_Rect.
float Read(FontSys& t, Probe p) {
  int l, r, top, b;
  t.Get_Text_Window(l, r, top, b);
  switch (p) {
    case SCALE_: return t.Get_Glyph_Scale();
    case ALPHA: return t.Get_Alpha();
    case SQUASH: return t.Get_Squash();
    case WINDOW_RIGHT: return float(r);
    case WINDOW_LEFT: return float(l);
    case POS_X: return t.Get_Current_Position().x;
    case POS_Y: return t.Get_Current_Position().y;
    case SETTLED: return float(t.Get_Settled_Letters());
    case COMPLETE: return t.Is_Complete() ? 1.0f : 0.0f;
    case TARGET_R: return t.Get_Target_Color()[0];
    case TARGET_G: return t.Get_Target_Color()[1];
    case TARGET_B: return t.Get_Target_Color()[2];
    case FONT: return float(t.Get_Alt_Font_Index());
  }
  return 0.0f;
}

// AtMs has to be a multiple of the case's StepMs, because Run compares it with the frame times for
// equality: with a step of 200, a check at 300 would never be read.
struct Check {
  int AtMs;  // time since shown after the frame
  Probe What;
  float Want;
};

struct EffectCase {
  const char* Name;
  TextEffectClass Def;
  const char* Text;
  int StepMs;
  std::vector<Check> Checks;
};

class TextEffectsTest : public TextObjectTest {
 protected:
  // Runs frames of the step, applying the effect once a frame, and checks each row at its time.
  void Run(const EffectCase& c) {
    TextEntryClass entry = Entry(c.Text);
    // Blue is the colour that the toggle row counts from: after its first frame red is 0.1 and
    // blue 0.9, and after ten frames red is 1.
    entry.Color = "BLUE";
    FontSys* text = new FontSys(entry, nullptr, nullptr);
    Frame(*text, 0);  // the start mark
    int last = 0;
    for (const Check& check : c.Checks) last = std::max(last, check.AtMs);
    for (int t = c.StepMs; t <= last; t += c.StepMs) {
      Frame(*text, c.StepMs);
      text->Apply_Effect(&c.Def);
      for (const Check& check : c.Checks)
        if (check.AtMs == t) {
          EXPECT_NEAR(Read(*text, check.What), check.Want, 1e-3f) << c.Name << " at " << t << " probe " << check.What;
        }
    }
    text->Release_Ref();
  }
};

// Effects differ in the clock they use. PULSE follows the time since shown, so at 250 ms it is
// already at its crest, 1 + 0.2 = 1.2. FADE and SCALE count from their own first frame: the fade
// is still 0 at 100 ms, has run 400 ms at 500 and so reads 0.4, and is complete at 1100. SCALE
// grows by 2 a second here: 0.5 + 0.2 * 2 = 0.9 at 300 ms, and at 700 it is held at 1.5 rather
// than 1.7.
TEST_F(TextEffectsTest, EachTypeFrameByFrame) {
  // Letters are 10 pixels wide in these rows. LETTER and RANDLETTER go through 5 letters a second
  // at speed 1, so 1000 ms give 5 letters or 50 pixels, and 12 letters are due at 2400; LETTER is
  // complete in that frame, RANDLETTER not yet there but at 2600. WIPE at speed 10 covers 100
  // pixels a second, so 20 letters take 2000 ms. With DIR_RIGHT, revealing moves the right edge of
  // the window and concealing the left one.
  const EffectCase cases[] = {
      {"pulse", Effect(FontSys::PULSE, 0, 0.2f, 1), "A", 250, {{250, SCALE_, 1.2f}, {500, SCALE_, 1.0f}, {750, SCALE_, 0.8f}}},
      {"blink", Effect(FontSys::BLINK, 0, 0, 1), "A", 125, {{125, ALPHA, 0.5f}, {250, ALPHA, 1.0f}, {500, ALPHA, 0.0f}}},
      {"rotate in", Effect(FontSys::ROTATE, 0, 1, 1), "A", 125,
       {{125, SQUASH, 0.0f}, {250, SQUASH, -std::sin(125 * 0.0062831f)}, {375, SQUASH, -1.0f}, {375, COMPLETE, 0}, {500, COMPLETE, 1}}},
      {"rotate out", Effect(FontSys::ROTATE, 1, 0, 1), "A", 125, {{125, SQUASH, -1.0f}, {375, SQUASH, -std::cos(1.5707963f)}}},
      {"fade in", Effect(FontSys::FADE, 0, 1, 2), "A", 100,
       {{100, ALPHA, 0.0f}, {500, ALPHA, 0.4f}, {1000, COMPLETE, 0}, {1100, ALPHA, 1.0f}, {1100, COMPLETE, 1}}},
      {"fade equal", Effect(FontSys::FADE, 0.5f, 0.5f, 2), "A", 100, {{100, ALPHA, 0.5f}, {100, COMPLETE, 1}}},
      {"scale", Effect(FontSys::SCALE, 0.5f, 1.5f, 1), "A", 100, {{100, SCALE_, 0.5f}, {300, SCALE_, 0.9f}, {700, SCALE_, 1.5f}}},
      {"scale equal", Effect(FontSys::SCALE, 2, 2, 1), "A", 100, {{100, SCALE_, 1.0f}}},
      {"randletter right", Effect(FontSys::RANDLETTER, 0, 0, 1, FontSys::DIR_RIGHT), "ABCDEFGHIJKL", 200,
       {{2400, COMPLETE, 0}, {2600, COMPLETE, 1}, {2600, WINDOW_RIGHT, 120}}},
      {"randletter random", Effect(FontSys::RANDLETTER, 1, 1, 1, FontSys::DIR_RANDOM), "ABCDEFGHIJKL", 200,
       {{200, SETTLED, 1}, {1000, SETTLED, 5}, {2400, SETTLED, 12}, {2600, COMPLETE, 1}}},
      {"letter reveal right", Effect(FontSys::LETTER, 0, 1, 1, FontSys::DIR_RIGHT), "ABCDEFGHIJKL", 200,
       {{200, WINDOW_RIGHT, 10}, {1000, WINDOW_RIGHT, 50}, {2400, WINDOW_RIGHT, 120}, {2400, COMPLETE, 1}}},
      {"letter reveal left ends at 1", Effect(FontSys::LETTER, 0, 1, 1, FontSys::DIR_LEFT), "ABCDEFGHIJKL", 200,
       {{1000, WINDOW_LEFT, 70}, {2400, WINDOW_LEFT, 1}, {2400, COMPLETE, 1}}},
      {"wipe reveal", Effect(FontSys::WIPE, 0, 1, 10, FontSys::DIR_RIGHT), "ABCDEFGHIJKLMNOPQRST", 500,
       {{1000, WINDOW_RIGHT, 100}, {1500, COMPLETE, 0}, {2000, WINDOW_RIGHT, 200}, {2000, COMPLETE, 1}}},
      {"wipe conceal", Effect(FontSys::WIPE, 0, 0, 10, FontSys::DIR_RIGHT), "ABCDEFGHIJKLMNOPQRST", 500,
       {{1000, WINDOW_LEFT, 100}, {2000, WINDOW_LEFT, 200}, {2000, COMPLETE, 1}}},
      {"wipe without direction", Effect(FontSys::WIPE, 0, 1, 10, 0), "ABC", 500, {{2000, WINDOW_RIGHT, 30}, {2000, COMPLETE, 0}}},
      {"scroll up", Effect(FontSys::SCROLL, 0, 0, 1, FontSys::DIR_UP), "A", 100, {{100, POS_Y, 2.0f}, {500, POS_Y, 10.0f}}},
      {"scroll right", Effect(FontSys::SCROLL, 0, 0, 2, FontSys::DIR_RIGHT), "A", 100, {{500, POS_X, 20.0f}}},
      {"scroll left without owner", Effect(FontSys::SCROLL, 0, 0, 2, FontSys::DIR_LEFT), "A", 100, {{500, POS_X, 0.0f}}},
      {"glow", Effect(FontSys::GLOW, 0, 0, 0), "A", 100, {{100, TARGET_R, 1.0f}, {100, TARGET_G, 0.0f}, {100, TARGET_B, 1.0f}}},
      {"toggle", Effect(FontSys::TOGGLE, 0, 0, 0.1f), "A", 100, {{100, TARGET_R, 0.1f}, {100, TARGET_B, 0.9f}, {1000, TARGET_R, 1.0f}}},
      {"cycle", Effect(FontSys::CYCLE, 0, 0, 1), "A", 250,
       {{250, TARGET_R, 254.0f * 0.00392156f}, {250, TARGET_B, 0.0f}, {500, TARGET_R, 127.0f * 0.00392156f}}},
      {"switch once", Effect(FontSys::SWITCH, 0, 0, 0), "A", 100, {{100, FONT, 1}, {200, FONT, 1}, {200, COMPLETE, 1}}},
      {"no type", Effect(0, 1, 1, 1), "A", 100, {{100, SCALE_, 1.0f}, {100, ALPHA, 1.0f}, {100, COMPLETE, 0}}},
      {"type beyond the table", Effect(21, 1, 1, 1), "A", 100, {{100, SCALE_, 1.0f}, {100, COMPLETE, 0}}},
  };
  for (const EffectCase& c : cases) Run(c);
}

TEST_F(TextEffectsTest, MoveReachesTheTargetAndCompletes) {
  TextEntryClass entry = Entry("A");
  entry.Target = Vector2(0.1f, -0.05f);  // (64, -24) layout units
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  const TextEffectClass move = Effect(FontSys::MOVE, 0, 0, 10);  // 200 units a second
  Frame(*text, 0);
  Frame(*text, 100);
  text->Apply_Effect(&move);
  // 200 units a second for 100 ms are 20 units on each axis, not 20 along the line to the target,
  // which would give y a smaller share than x.
  EXPECT_FLOAT_EQ(text->Get_Current_Position().x, 20.0f);
  EXPECT_FLOAT_EQ(text->Get_Current_Position().y, -20.0f);
  EXPECT_FALSE(text->Is_Complete());
  // Counting the first frame, x would go 20, 40, 60, 80 and is held at 64 from the fourth; y stops
  // at -24 in the second.
  for (int i = 0; i < 4; ++i) {
    Frame(*text, 100);
    text->Apply_Effect(&move);
  }
  EXPECT_FLOAT_EQ(text->Get_Current_Position().x, 64.0f);
  EXPECT_FLOAT_EQ(text->Get_Current_Position().y, -24.0f);
  Frame(*text, 100);
  text->Apply_Effect(&move);
  EXPECT_TRUE(text->Is_Complete());
  EXPECT_TRUE(static_cast<RenderObjClass*>(text)->Is_Complete());  // also through the render object
  text->Release_Ref();
}

TEST_F(TextEffectsTest, ShakeStaysWithinHalfTheIntensityAndHoldsReleaseIt) {
  FontSys* text = new FontSys(Entry("A"), nullptr, nullptr);
  const TextEffectClass shake = Effect(FontSys::SHAKE, 0, 4, 0);
  Frame(*text, 0);
  // Intensity 4 is the full span of the shake, so each axis may lie from -2 to 2; the loop checks
  // that bound in every frame instead of an exact value.
  for (int i = 0; i < 50; ++i) {
    Frame(*text, 16);
    text->Apply_Effect(&shake);
    EXPECT_LE(std::fabs(text->Get_Effect_Offset().x), 2.0f);
    EXPECT_LE(std::fabs(text->Get_Effect_Offset().y), 2.0f);
  }
  Frame(*text, 16);  // the hold drops to 1 here: the frame that ran it
  Frame(*text, 16);  // no SHAKE: back to rest
  EXPECT_EQ(text->Get_Effect_Offset().x, 0.0f);
  EXPECT_EQ(text->Get_Effect_Offset().y, 0.0f);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, StretchWidensTheTextAndTheHoldRestoresIt) {
  FontSys* text = new FontSys(Entry("ABCD"), nullptr, nullptr);
  const TextEffectClass stretch = Effect(FontSys::STRETCH, 0, 4, 1);  // 50 pixels a second
  Frame(*text, 0);
  EXPECT_EQ(text->Get_Text_Width(), 40);
  // The spacing grows by 50 * 0.02 = 1 pixel a frame and is held at the intensity of 4, so the
  // fifth frame adds nothing: each of the four letters then takes 10 + 4 = 14 pixels.
  for (int i = 0; i < 5; ++i) {
    Frame(*text, 20);
    text->Apply_Effect(&stretch);
  }
  EXPECT_EQ(text->Get_Text_Width(), 4 * 14);
  EXPECT_TRUE(text->Is_Complete());
  EXPECT_EQ(text->Peek_Font()->Get_Spacing(), 0) << "the shared font keeps its spacing";
  Frame(*text, 20);
  Frame(*text, 20);
  EXPECT_EQ(text->Get_Text_Width(), 40);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, RevertBringsScaleAlphaAndSquashBack) {
  FontSys* text = new FontSys(Entry("A"), nullptr, nullptr);
  text->Set_Glyph_Scale(1.5f);
  // Equal start and end values put the alpha at 0.4 in the first frame, with no run to wait for.
  const TextEffectClass fade = Effect(FontSys::FADE, 0.4f, 0.4f, 1);
  const TextEffectClass revert = Effect(FontSys::REVERT, 0, 0, 1);
  Frame(*text, 0);
  Frame(*text, 100);
  text->Apply_Effect(&fade);
  text->Apply_Effect(&revert);  // the alpha is held by the fade in this frame
  EXPECT_FLOAT_EQ(text->Get_Alpha(), 0.4f);
  EXPECT_FLOAT_EQ(text->Get_Glyph_Scale(), 1.4f);
  Frame(*text, 100);
  Frame(*text, 100);
  // The two frames without a fade let its hold run out, so this revert moves alpha by 1 * 0.1 s,
  // from 0.4 to 0.5. The scale was not held and takes its second step, 1.4 to 1.3.
  text->Apply_Effect(&revert);
  EXPECT_NEAR(text->Get_Alpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(text->Get_Glyph_Scale(), 1.3f, 1e-5f);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, BlinkSpeedsOutsideItsRangeStaySafe) {
  // A period worked out from the speed would divide by zero at 0, and NaN fails every ordered
  // comparison, so a test such as speed < 0 doesn't catch it.
  for (float speed : {0.0f, -3.0f, 501.0f, 1e9f, std::nanf("")}) {
    FontSys* text = new FontSys(Entry("A"), nullptr, nullptr);
    const TextEffectClass blink = Effect(FontSys::BLINK, 0, 0, speed);
    Frame(*text, 0);
    for (int i = 0; i < 5; ++i) {
      Frame(*text, 7);
      text->Apply_Effect(&blink);
      // These checks also fail for a NaN alpha, since NaN is neither at least 0 nor at most 1.
      EXPECT_GE(text->Get_Alpha(), 0.0f) << speed;
      EXPECT_LE(text->Get_Alpha(), 1.0f) << speed;
    }
    text->Release_Ref();
  }
}

TEST_F(TextEffectsTest, RandLetterBeyondTheLetterFlags) {
  // 300 letters: the first 255 settle at random, the rest always show; completion after all are due.
  const std::string long_text(300, 'x');
  FontSys* text = new FontSys(Entry(long_text.c_str()), nullptr, nullptr);
  const TextEffectClass rand_in = Effect(FontSys::RANDLETTER, 1, 1, 100, FontSys::DIR_RANDOM);  // 500 a second
  Frame(*text, 0);
  Frame(*text, 400);  // 200 due
  text->Apply_Effect(&rand_in);
  EXPECT_EQ(text->Get_Settled_Letters(), 200);
  Frame(*text, 400);  // 400 due: the flags stop at 255
  text->Apply_Effect(&rand_in);
  EXPECT_EQ(text->Get_Settled_Letters(), 255);
  // Completion goes by the letters due, 400 against 300, and not by the flags, which end at 255
  // and could never reach 300.
  EXPECT_TRUE(text->Is_Complete());
  // A shorter text without a reset: the count never exceeds what is due.
  text->Change_Text("short", 0);
  // The count was 255 for the old text; it has to come down to at most the 5 letters of the new
  // one, though nothing restarted the effect.
  Frame(*text, 16);
  text->Apply_Effect(&rand_in);
  EXPECT_LE(text->Get_Settled_Letters(), 5);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, HugeAndNegativeValuesStaySafe) {
  FontSys* text = new FontSys(Entry("ABC"), nullptr, nullptr);
  // These run one after the other on the same text, so each meets whatever state the last one
  // left. Converting 1e30 to int is undefined in C++, so such a value has to be limited before it
  // becomes a pixel or letter count.
  const TextEffectClass cases[] = {
      Effect(FontSys::WIPE, 0, 1, 1e30f, FontSys::DIR_RIGHT), Effect(FontSys::LETTER, 0, 1, -5, FontSys::DIR_LEFT),
      Effect(FontSys::RANDLETTER, 0, 1, 1e30f, FontSys::DIR_LEFT), Effect(FontSys::STRETCH, 0, 1e30f, 1e30f),
      Effect(FontSys::SCROLL, 0, 0, -1e3f, FontSys::DIR_UP), Effect(FontSys::STAY, 0, 0, 0), Effect(FontSys::FADE, -1, 1, -4)};
  Frame(*text, 0);
  for (const TextEffectClass& e : cases) {
    Frame(*text, 100);
    text->Apply_Effect(&e);
    int l, r, t, b;
    text->Get_Text_Window(l, r, t, b);
    EXPECT_LE(l, r);
  }
  text->Apply_Effect(nullptr);
  text->Release_Ref();
}

// ---- phases driven by the entry's named effects ----

TEST_F(TextEffectsTest, FadeThenStayOnCompletionMovesToTheConstantPhaseInThatFrame) {
  TextEntryClass entry = Entry("A");
  entry.EffectOn[0] = "fadein";
  entry.EffectOn[1] = "stayend";
  // The slots run in order within a frame: slot 0 completes the fade, slot 1 sees that and
  // switches the phase, and slot 2 is then taken from the constant list. In an earlier constant
  // slot DROP would have to wait for the next frame.
  entry.EffectConst[2] = "drop";
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  EXPECT_EQ(text->Get_Phase(), 0);
  Frame(*text, 0);
  int frames = 0;
  while (text->Get_Phase() == 0 && frames < 100) {
    Frame(*text, 100);
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // the fade clock reaches 1000 ms on the eleventh frame
  EXPECT_EQ(text->Get_Phase(), 1);
  EXPECT_TRUE(text->Is_Double_Draw()) << "slot 2 already ran the constant phase's DROP";
  text->Release_Ref();
}

TEST_F(TextEffectsTest, TimedStayCarriesTheExcessAndEndsInPhaseThree) {
  TextEntryClass entry = Entry("A");
  entry.EffectOn[0] = "stay2";
  entry.EffectConst[0] = "stay2";
  entry.EffectOff[0] = "stay2";
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  Frame(*text, 0);
  for (int i = 0; i < 7; ++i) Frame(*text, 300);  // 2100 ms
  EXPECT_EQ(text->Get_Phase(), 1);
  EXPECT_EQ(text->Get_Time_Since_Shown(), 100);
  // After these, 6300 ms have passed in all, more than the 6000 of three stays of 2 seconds; the
  // 100 ms carried over count towards the second stay.
  for (int i = 0; i < 14; ++i) Frame(*text, 300);
  EXPECT_EQ(text->Get_Phase(), 3);
  const int before = text->Get_Time_Since_Shown();
  Frame(*text, 300);
  EXPECT_EQ(text->Get_Phase(), 3);
  EXPECT_EQ(text->Get_Time_Since_Shown(), before + 300);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, OffPhaseEndedOnCompletionFollowsTheEndAction) {
  struct Case {
    int EndAction;
    int Phase;
    bool Shown;
  };
  // Both actions swap in the new text, but restart goes back to phase 0 and shows it, while hide
  // stays in phase 2 with the shown flag off.
  for (const Case& c : {Case{FontSys::END_RESTART, 0, true}, Case{FontSys::END_HIDE, 2, false}}) {
    TextEntryClass entry = Entry("A");
    entry.EffectOff[0] = "fadeout";
    entry.EffectOff[1] = "stayend";
    FontSys* text = new FontSys(entry, nullptr, nullptr);
    text->EndAction = c.EndAction;
    text->Change_Text("B", 2);  // waits for the off effects
    EXPECT_EQ(text->Get_Phase(), 2);
    EXPECT_STREQ(text->Get_Text(), "A");
    Frame(*text, 0);
    for (int i = 0; i < 20; ++i) Frame(*text, 100);
    EXPECT_EQ(text->Get_Phase(), c.Phase) << c.EndAction;
    EXPECT_EQ(text->Is_Shown_Flag(), c.Shown) << c.EndAction;
    EXPECT_STREQ(text->Get_Text(), "B") << "the pending text is swapped in at the end of the off phase";
    text->Release_Ref();
  }
}

TEST_F(TextEffectsTest, UnknownEffectNamesResolveToNothing) {
  TextEntryClass entry = Entry("A");
  entry.EffectOn[0] = "no such effect";
  entry.EffectOn[1] = "bogus";  // a type word outside the table
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  EXPECT_EQ(text->Get_Effect(FontSys::LIST_ON, 0), nullptr);
  Frame(*text, 0);
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Glyph_Scale(), 1.0f);
  EXPECT_EQ(text->Get_Alpha(), 1.0f);
  text->Release_Ref();
}

TEST_F(TextEffectsTest, SelectedAttachedTextRunsItsClickEffects) {
  // A model with the attach box: the text is attached, so the selected flag drives the click run.
  class Model : public RenderObjClass {
   public:
    struct Box : RenderObjClass {
      void Render(RenderContextClass&) override {}
      // Centre, then half size: hence the clip rectangle checked below starts at 0 - 50 on the
      // left and 0 + 20 at the top, with y up.
      void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass({0, 0, 0}, {50, 20, 0}); }
    };
    Model() : Sub(new Box) {}
    ~Model() override { Sub->Release_Ref(); }
    void Render(RenderContextClass&) override {}
    RenderObjClass* Get_Sub_Object_By_Name(const char* name) const override {
      if (std::string(name) != "box") return nullptr;
      // The caller gets a reference of its own to release, so the model's own one lasts until its
      // destructor.
      Sub->Add_Ref();
      return Sub;
    }
    Box* Sub;
  };
  Model* model = new Model;
  TextEntryClass entry = Entry("A");
  entry.Attach = "box";
  entry.MouseClick[0] = "pulse";
  entry.TriggerTime = 0.5f;
  FontSys* text = new FontSys(entry, model, nullptr);
  EXPECT_EQ(text->Get_Attach_State(), FontSys::ATTACHED);
  int l, t, r, b;
  text->Get_Clip_Rect(l, t, r, b);
  EXPECT_EQ(l, -50);
  EXPECT_EQ(t, 20);
  Frame(*text, 0);
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Glyph_Scale(), 1.0f);
  // Being attached, the text starts its click run from this flag with no mouse input; 225 ms later
  // it is still inside the 500 ms of TriggerTime.
  text->Selected = 1;
  Frame(*text, 100);
  Frame(*text, 125);
  EXPECT_GT(text->Get_Remaining_Effect_Time(), 0);
  EXPECT_NE(text->Get_Glyph_Scale(), 1.0f);
  // Clearing the flag ends the run early: only 325 of the 500 ms have passed, yet the remaining
  // time is 0.
  text->Selected = 0;
  Frame(*text, 100);
  EXPECT_EQ(text->Get_Remaining_Effect_Time(), 0);
  text->Release_Ref();
  model->Release_Ref();
}

}  // namespace
