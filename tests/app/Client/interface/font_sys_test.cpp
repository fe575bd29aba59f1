// The text render object: strings, the Wait delay and the on sound, changes of text by mode,
// blend shaders, and the quads the build step makes (pieces, justification, clipping, shadow).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/sound_effect.h"
#include "text_object_util.h"

namespace {

using textobj::TextObjectTest;

// A 2D sound that only counts what is done to it.
struct CountingSound : SoundEffectClass {
  bool Play(bool) override {
    ++Plays;
    return true;
  }
  bool Stop(bool) override {
    ++Stops;
    return true;
  }
  void Set_Volume(float v) override { Volume = v; }
  // The counters are static because the player asks the maker for the sounds itself, so a test has
  // no pointer to the sounds it wants to check.
  static inline int Plays = 0;
  static inline int Stops = 0;
  static inline int Made = 0;
  static inline std::vector<std::string> Names;
  float Volume = 0.0f;
};

SoundEffectClass* Make_Counting(const char* name) {
  ++CountingSound::Made;
  CountingSound::Names.push_back(name);
  return new CountingSound;
}

class FontSysTest : public TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    // Static counts carry over from one test to the next unless they are set back here.
    CountingSound::Plays = CountingSound::Stops = CountingSound::Made = 0;
    CountingSound::Names.clear();
    PreviousMaker = TextSoundPlayer::Set_Sound_Maker(&Make_Counting);
    TextSoundPlayer::Set_Instance(&Player);
  }
  void TearDown() override {
    // Player is a member and dies with the fixture, so the shared instance pointer is cleared
    // before that.
    TextSoundPlayer::Set_Instance(nullptr);
    TextSoundPlayer::Set_Sound_Maker(PreviousMaker);
    TextObjectTest::TearDown();
  }
  TextSoundPlayer Player;
  TextSoundPlayer::SoundMakerType PreviousMaker = nullptr;
};

// Null and empty text both turn into a single space. That blank still gives one quad, but the
// underline is left out, so two quads become one.
TEST_F(FontSysTest, EmptyOrNullTextShowsABlankWithoutUnderline) {
  TextEntryClass entry = Entry("Hi");  // 20 pixels: one piece of the 32-pixel texture
  entry.Underline = true;
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  text->Update_Text(false);
  EXPECT_EQ(text->Get_Quads().size(), 2u) << "text and underline";
  // The cast gives both list items the type const char*; a bare nullptr next to "" would leave the
  // list's type undeduced.
  for (const char* change : {static_cast<const char*>(nullptr), ""}) {
    text->Change_Text(change, 1);
    EXPECT_STREQ(text->Get_Text(), " ");
    EXPECT_TRUE(text->Is_Blank());
    text->Update_Text(false);
    EXPECT_EQ(text->Get_Quads().size(), 1u) << "no underline under a blank";
  }
  text->Release_Ref();
}

// The second argument decides when the new text appears and what becomes of the look. Mode 2 lets
// the off effects run first, mode 0 swaps the string and touches nothing else, and mode 1 swaps it
// and starts over from phase 0 with a glyph scale of 1.
TEST_F(FontSysTest, ChangeTextByMode) {
  TextEntryClass entry = Entry("Old");
  entry.EffectOff[0] = "fadeout";
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  text->Set_Glyph_Scale(2.0f);
  text->Change_Text("New", 2);  // waits for the off effects
  EXPECT_STREQ(text->Get_Text(), "Old");
  // Phase 2 is the off phase: the old string stays in view until it is over.
  EXPECT_EQ(text->Get_Phase(), 2);
  text->Change_Text("Now", 0);  // at once, effects untouched
  EXPECT_STREQ(text->Get_Text(), "Now");
  // The width follows the new string at once: three letters of 10 pixels.
  EXPECT_EQ(text->Get_Text_Width(), 30);
  EXPECT_EQ(text->Get_Glyph_Scale(), 2.0f);
  text->Change_Text("Reset", 1);  // restarts the look
  EXPECT_STREQ(text->Get_Text(), "Reset");
  EXPECT_EQ(text->Get_Phase(), 0);
  EXPECT_EQ(text->Get_Glyph_Scale(), 1.0f);
  text->Change_Text_Printf(1, "%d-%s", 42, "x");
  EXPECT_STREQ(text->Get_Text(), "42-x");
  // Formatted text is cut to 255 characters, so of these 400 letters 145 are lost without an
  // error.
  const std::string wide(400, 'w');
  text->Change_Text_Printf(1, "%s", wide.c_str());
  EXPECT_EQ(std::string(text->Get_Text()).size(), 255u);
  text->Release_Ref();

  FontSys* plain = new FontSys(Entry("Old"), nullptr, nullptr);  // no off effects: like mode 1, look kept
  plain->Set_Glyph_Scale(2.0f);
  plain->Change_Text("New", 2);
  EXPECT_STREQ(plain->Get_Text(), "New");
  EXPECT_EQ(plain->Get_Glyph_Scale(), 2.0f);
  plain->Release_Ref();
}

// The wait of 1.5 s is 15 frames of 100 ms: the loop stops at 1400 ms with nothing played, and the
// next frame starts the sound. Further frames must not start it again.
TEST_F(FontSysTest, WaitDelayKeepsTheTextInvisibleThenPlaysTheOnSoundOnce) {
  TextEntryClass entry = Entry("Hi");
  entry.Wait = 1.5f;
  entry.EffectOn[0] = "pulse";  // the on sound belongs to the on phase
  entry.SoundOnID = "beep";
  entry.SoundOnVol = 0.25f;
  entry.SoundOnDur = 2.5f;
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  Frame(*text, 0);
  for (int i = 0; i < 14; ++i) {
    Frame(*text, 100);
    EXPECT_EQ(CountingSound::Plays, 0) << i;
  }
  Frame(*text, 100);  // 1500 ms
  EXPECT_EQ(CountingSound::Plays, 1);
  ASSERT_EQ(CountingSound::Names.size(), 1u);
  EXPECT_EQ(CountingSound::Names[0], "beep");
  for (int i = 0; i < 10; ++i) Frame(*text, 100);
  EXPECT_EQ(CountingSound::Plays, 1);
  // The text sound player stops it 2500 ms after it started.
  EXPECT_EQ(CountingSound::Stops, 0);
  // The ten frames above brought the sound to 1000 ms. These 16 take it to 2600 ms, just past its
  // 2500 ms, where it is stopped.
  for (int i = 0; i < 16; ++i) Frame(*text, 100);
  EXPECT_EQ(CountingSound::Stops, 1);
  text->Release_Ref();
}

// An empty name makes no sound at all. Of the other four, the one with a negative duration is
// played but not kept, which leaves a count of 3.
TEST_F(FontSysTest, SoundPlayerDurations) {
  Player.Play("", 1, 1);
  EXPECT_EQ(CountingSound::Made, 0);
  Player.Play("short", 1, 2.5f);
  Player.Play("long", 1, 90.0f);
  Player.Play("fire and forget", 1, -1.0f);
  // In milliseconds this would be 1e15, far more than 32 bits hold, so it must be treated as
  // endless and not converted to a stop time.
  Player.Play("huge", 1, 1e12f);
  EXPECT_EQ(Player.Get_Count(), 3);
  // Thirty steps make 3000 ms, enough for the 2.5 s sound to run out and be stopped.
  for (int i = 0; i < 30; ++i) {
    plat::Advance_Manual_Clock(100);
    Player.Update();
  }
  EXPECT_EQ(Player.Get_Count(), 2) << "the 2.5 s sound ran out; 90 s and more never do";
  EXPECT_EQ(CountingSound::Stops, 1);
}

// The table is indexed by blend type, and types 0 and 7 share one value. Switching to the
// alternate font makes AltBlendType count instead of BlendType, so the result is entry 5 of the
// table whichever type came first.
TEST_F(FontSysTest, BlendTypesGivePackedShaders) {
  const uint32_t want[] = {0x984B7, 0x98477, 0x98437, 0x98497, 0x90457, 0x94417, 0xD4417, 0x984B7};
  for (int type = 0; type < 8; ++type) {
    TextEntryClass entry = Entry("A");
    entry.BlendType = type;
    entry.AltBlendType = 5;
    FontSys* text = new FontSys(entry, nullptr, nullptr);
    EXPECT_EQ(text->Get_Blend_Shader(), want[type]) << type;
    text->Use_Alt_Font(1);
    EXPECT_EQ(text->Get_Blend_Shader(), 0x94417u);
    text->Release_Ref();
  }
}

// An unknown id gives the default entry, while the text passed to the constructor is still shown.
// An unknown colour name does not stop the text from being made either.
TEST_F(FontSysTest, MissingEntryAndColourGiveDefaults) {
  FontSys* text = new FontSys("no such entry", nullptr, "x");
  EXPECT_EQ(text->Get_Entry().StringID, "NewStringInfo");
  EXPECT_STREQ(text->Get_Text(), "x");
  text->Release_Ref();
  TextEntryClass entry = Entry("A");
  entry.Color = "NOCOLOUR";
  FontSys* grey = new FontSys(entry, nullptr, nullptr);
  TextEffectClass glow;
  glow.EffectID = "g";
  glow.EffectType = FontSys::GLOW;
  grey->Apply_Effect(&glow);  // no colour records: the colour stays
  EXPECT_EQ(grey->Get_Target_Color()[0], 10.0f);
  grey->Release_Ref();
}

// ---- quads ----

struct Span {
  float Left, Right, Upper, Lower;
};
// Corner 0 is lower left, corner 1 gives the right side and corner 2 the upper one. Y grows
// upward, so Upper is the larger number.
Span Span_Of(const TextQuadClass& q) { return {q.Vertex[0].X, q.Vertex[1].X, q.Vertex[2].Y, q.Vertex[0].Y}; }

// The pieces lie side by side on the screen but one below the other in the texture. A side of 64
// would need five rows of 16 pixels, 80 in all, and so is too small; at 128 three rows take 48.
// The third piece ends at U = 44/128.
TEST_F(FontSysTest, LongTextIsCutIntoPiecesOfTheTexture) {
  // 30 letters of 10 pixels: 300 pixels in a 128-pixel texture give pieces of 128, 128 and 44.
  FontSys* text = new FontSys(Entry("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"), nullptr, nullptr);
  text->Update_Text(false);
  const auto& quads = text->Get_Quads();
  ASSERT_EQ(text->Get_Text_Texture().Get_Side(), 128);
  ASSERT_EQ(quads.size(), 3u);
  const float lefts[] = {0, 128, 256}, widths[] = {128, 128, 44};
  for (int i = 0; i < 3; ++i) {
    const Span s = Span_Of(quads[size_t(i)]);
    EXPECT_FLOAT_EQ(s.Left, lefts[i]);
    EXPECT_FLOAT_EQ(s.Right - s.Left, widths[i]);
    EXPECT_FLOAT_EQ(s.Upper, 0.0f) << "top justified: the text hangs from the anchor";
    EXPECT_FLOAT_EQ(s.Lower, -16.0f);
    EXPECT_FLOAT_EQ(quads[size_t(i)].Vertex[2].V, float(i * 16) / 128.0f) << "texture rows 0, h and 2h down";
  }
  EXPECT_FLOAT_EQ(quads[2].Vertex[1].U, 44.0f / 128.0f);
  text->Release_Ref();
}

// The anchor is at 0, 0 and the text is 30 wide and 16 high. Zero means centred: from -15 to 15
// across, with the upper edge at 8. Bottom justified text stands on the anchor, so its upper edge
// is at 16.
TEST_F(FontSysTest, JustificationPlacesTheText) {
  struct Case {
    int Vertical, Horizontal;
    float Left, Right, Upper;
  };
  const Case cases[] = {
      {FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_LEFT, 0, 30, 0},
      {FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_RIGHT, -30, 0, 0},
      {0, 0, -15, 15, 8},
      {FontSys::JUSTIFY_BOTTOM, 0, -15, 15, 16},
  };
  for (const Case& c : cases) {
    TextEntryClass entry = Entry("ABC");  // 30 pixels: one piece
    entry.Justify[0] = c.Vertical;
    entry.Justify[1] = c.Horizontal;
    FontSys* text = new FontSys(entry, nullptr, nullptr);
    text->Update_Text(false);
    ASSERT_EQ(text->Get_Quads().size(), 1u);
    const Span s = Span_Of(text->Get_Quads()[0]);
    EXPECT_FLOAT_EQ(s.Left, c.Left) << c.Vertical << "/" << c.Horizontal;
    EXPECT_FLOAT_EQ(s.Right, c.Right) << c.Vertical << "/" << c.Horizontal;
    EXPECT_FLOAT_EQ(s.Upper, c.Upper) << c.Vertical << "/" << c.Horizontal;
    text->Release_Ref();
  }
}

// Clipping moves the corners and the texture coordinates by the same amount, so letters are cut
// off and not squeezed. The arguments are left, top, right and bottom. In the second piece U
// starts again at 0: the right side at 70 is 6 pixels in, giving 6/64.
TEST_F(FontSysTest, ClipRectangleCutsQuadsAndTextureTogether) {
  // 100 pixels from x = 0 in a 64-pixel texture: pieces [0, 64) and [64, 100).
  FontSys* text = new FontSys(Entry("ABCDEFGHIJ"), nullptr, nullptr);
  ASSERT_EQ(text->Get_Text_Texture().Get_Side(), 64);
  text->Set_Clip_Rect(20, 240, 70, -240);
  text->Update_Text(false);
  ASSERT_EQ(text->Get_Quads().size(), 2u);
  const TextQuadClass& first = text->Get_Quads()[0];
  const TextQuadClass& second = text->Get_Quads()[1];
  EXPECT_FLOAT_EQ(first.Vertex[0].X, 20.0f);
  EXPECT_FLOAT_EQ(first.Vertex[0].U, 20.0f / 64.0f);
  EXPECT_FLOAT_EQ(first.Vertex[1].X, 64.0f);
  EXPECT_FLOAT_EQ(second.Vertex[0].X, 64.0f);
  EXPECT_FLOAT_EQ(second.Vertex[1].X, 70.0f);
  EXPECT_FLOAT_EQ(second.Vertex[1].U, 6.0f / 64.0f);
  // Both limits fall inside the first piece, and the second lies wholly to the right of them, so
  // it gives no quad.
  text->Set_Clip_Rect(30, 240, 40, -240);  // both sides of one piece
  text->Update_Text(false);
  ASSERT_EQ(text->Get_Quads().size(), 1u);
  EXPECT_FLOAT_EQ(text->Get_Quads()[0].Vertex[0].X, 30.0f);
  EXPECT_FLOAT_EQ(text->Get_Quads()[0].Vertex[1].X, 40.0f);
  text->Set_Clip_Rect(200, 240, 300, -240);  // wholly outside
  text->Update_Text(false);
  EXPECT_TRUE(text->Get_Quads().empty());
  text->Release_Ref();
}

// The shadow is a second copy of the text quad and stands before it in the list. Its place is
// checked against the main quad, not against fixed numbers, so the test holds wherever the text
// itself lands.
TEST_F(FontSysTest, ShadowCopyComesFirstInTheAlternateColour) {
  TextEntryClass entry = Entry("AB");
  entry.EffectConst[0] = "drop";
  FontSys* text = new FontSys(entry, nullptr, nullptr);
  Frame(*text, 0);
  Frame(*text, 16);
  ASSERT_EQ(text->Get_Quads().size(), 2u);
  const TextQuadClass& shadow = text->Get_Quads()[0];
  const TextQuadClass& main = text->Get_Quads()[1];
  EXPECT_EQ(shadow.Vertex[0].Color, 0xFFFF0000u) << "red alternate colour";
  EXPECT_EQ(main.Vertex[0].Color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(shadow.Vertex[0].X - main.Vertex[0].X, 2.0f);
  EXPECT_FLOAT_EQ(shadow.Vertex[2].Y - main.Vertex[2].Y, 2.0f) << "offset y -2 pixels moves the shadow up 2";
  text->Release_Ref();
}

TEST_F(FontSysTest, AlphaFactorLimitsTheVertexAlpha) {
  FontSys* text = new FontSys(Entry("AB"), nullptr, nullptr);
  text->Set_Alpha_Factor(0.33f);
  text->Update_Text(false);
  ASSERT_FALSE(text->Get_Quads().empty());
  // The top byte of the colour is alpha: 0.33 x 255 = 84.15, kept as 84.
  EXPECT_EQ(text->Get_Quads()[0].Vertex[0].Color >> 24, 84u);
  text->Release_Ref();
}

}  // namespace

namespace {

// A line that has another one after it gets "..." when it sits too close to the clip bottom for
// the next to follow. With the bottom at -10 the limit is -10 + 16 = 6: a base position of 0 is
// below it, and 10 is above it.
TEST_F(FontSysTest, WrappedLineNearTheClipBottomShowsAnEllipsis) {
  FontSys* text = new FontSys(Entry("ABC"), nullptr, nullptr);
  text->Set_Line(1, 2);
  text->Set_Clip_Rect(-320, 240, 320, -10);  // one line (16 units) above the bottom reaches y = 6
  Frame(*text, 0);
  Frame(*text, 16);
  EXPECT_TRUE(text->Has_Ellipsis());
  // Six characters of 10 pixels. The dots are part of the measured width and go again, back to 30,
  // once the line is moved up.
  EXPECT_EQ(text->Get_Text_Width(), 60) << "ABC...";
  text->Set_Base_Position(Vector3(0, 10, 0));
  Frame(*text, 16);
  EXPECT_FALSE(text->Has_Ellipsis());
  EXPECT_EQ(text->Get_Text_Width(), 30);
  text->Set_Line(2, 2);  // the last line never shows one
  text->Set_Base_Position(Vector3(0, 0, 0));
  Frame(*text, 16);
  EXPECT_FALSE(text->Has_Ellipsis());
  text->Release_Ref();
}

// The text takes the container's level less one, so 5 gives 4. The step down ends at 1: a
// container at 1 gives 1, not 0, and one at 0 leaves the text at 0.
TEST_F(FontSysTest, ContainerGivesTheSortLevelBelowItsLowest) {
  struct Level : RenderObjClass {
    explicit Level(int level) : L(level) {}
    void Render(RenderContextClass&) override {}
    int Get_Sort_Level() const override { return L; }
    int L;
  };
  struct Case {
    int ContainerLevel;
    int Want;
  };
  for (const Case& c : {Case{5, 4}, Case{1, 1}, Case{0, 0}}) {
    Level* container = new Level(c.ContainerLevel);
    FontSys* text = new FontSys(Entry("A"), nullptr, nullptr);
    text->Set_Container(container);
    EXPECT_EQ(text->Get_Sort_Level(), c.Want) << c.ContainerLevel;
    EXPECT_EQ(text->Get_Container(), container);
    // Taking the container away brings the level back to 0, and it leaves the text without a
    // pointer to the container before both are released.
    text->Set_Container(nullptr);
    EXPECT_EQ(text->Get_Sort_Level(), 0);
    text->Release_Ref();
    container->Release_Ref();
  }
}

}  // namespace
