// The appearance editor's rules against a recording figure and a table of assets: selectors and steps,
// palette picks, metals, pads, tattoo scale, random appearance and height and weight.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Qflib/random.h"
#include "app/Client/ui_avatr_edit.h"
#include "tests/support/report_capture.h"

namespace {

// Stands in for the figure on screen and keeps its own copy of the description. The setters write
// straight into that copy without clamping or checking, so a bad number from the editor shows up
// in a test instead of being corrected here.
class RecordingFigure : public AppearanceFigure {
 public:
  explicit RecordingFigure(const AvatarDescClass& d) : Desc(d) {}
  const AvatarDescClass& Get_Desc() const override { return Desc; }
  void Set_Head_Type(int n) override { Desc.head_type = int8_t(n); }
  void Set_Hair(int n) override { Desc.hair_num = int8_t(n); }
  void Set_Beard(int n) override { Desc.beard_num = int8_t(n); }
  void Set_Goggles(int n) override { Desc.goggle_num = int8_t(n); }
  void Set_Ears(int n) override { Desc.ear_num = int8_t(n); }
  void Set_Head_Texture(int n) override { Desc.head_texture_num = int8_t(n); }
  void Set_Tattoo(int n) override { Desc.tattoo_texture_num = int8_t(n); }
  void Set_Tattoo_Offset(const Vector3& o) override { Desc.tattoo_offset = o; }
  void Build_Body(int b, int p) override {
    Desc.body_type = int8_t(b);
    Desc.pants_type = int8_t(p);
  }
  // Body and head get the same weights, and both arrays are written because the body pad test
  // compares each of them with its table.
  void Set_Weights(const float w[AVATAR_MORPH_COUNT]) override {
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) Desc.body_weight[i] = Desc.head_weight[i] = w[i];
  }
  // The target is a plain index, so the order of this table has to agree with the editor's target
  // numbers. There is no bounds check: a target outside 0 to 6 would write through a pointer read
  // from beyond the array.
  void Set_Target_Color(int target, const Vector3& c) override {
    Vector3* slots[7] = {&Desc.hair_color, &Desc.eye_color, &Desc.skin_color, &Desc.shirt_primary_color,
                         &Desc.shirt_secondary_color, &Desc.pants_primary_color, &Desc.pants_secondary_color};
    *slots[target] = c;
  }
  // Parts count from 1 here, unlike the colour targets above: part 1 lands in slots[0] and part 4
  // in slots[3]. Part 0 would read before the array.
  void Set_Metal(int part, int metal) override {
    int32_t* slots[4] = {&Desc.shirt_primary_metal, &Desc.shirt_secondary_metal, &Desc.pants_primary_metal,
                         &Desc.pants_secondary_metal};
    *slots[part - 1] = metal;
  }
  void Update_Clothing() override { ++ClothingUpdates; }

  AvatarDescClass Desc;
  int ClothingUpdates = 0;
};

// Models and textures by name; palettes give (s, t, image) so that a pick shows where it read.
class TableAssets : public AppearanceAssets {
 public:
  // Models and textures share one set of names. They cannot collide because the texture names end
  // in ".tga". The lookup is case-sensitive, so "GOGGLE01" and "head01" must be spelled as the
  // editor asks for them.
  bool Has_Model(const char* name) override { return Names.count(name) != 0; }
  bool Has_Texture(const char* name) override { return Names.count(name) != 0; }
  void Show_Palette(AppearancePalette p) override { Shown = p; }
  // Reads from whichever palette was shown last, so Show_Palette has to come first. On a missing
  // palette it returns false and leaves c untouched. Otherwise x and y hold the coordinates and z
  // the palette's number, which lets a test tell both where and from which image a colour came.
  bool Palette_Texel(float s, float t, Vector3& c) override {
    if (Missing.count(Shown) != 0) return false;
    c = Vector3(s, t, float(Shown));
    return true;
  }
  std::set<std::string> Names;
  std::set<int> Missing;
  AppearancePalette Shown = PALETTE_AVATAR;
};

// A female description starts with hair 1, because 0 is the bald number that steps and random
// picks avoid for her when models exist. Fields not set here keep what the AvatarDescClass
// constructor gives them.
AvatarDescClass Desc_Of(int race, int gender) {
  AvatarDescClass d;
  d.race = race;
  d.gender = gender;
  d.hair_num = gender == 1 ? 1 : 0;
  d.beard_num = 0;
  d.head_type = d.ear_num = d.goggle_num = d.head_texture_num = d.tattoo_texture_num = 0;
  return d;
}

// Two heads, hairs and beards, one goggle and ear, three faces and three tattoos for both genders of
// the Terran and Kaldri races; the Ossimar have nothing.
TableAssets Standard_Assets() {
  // Holds 47 names: four prefixes with eleven parts each, and three tattoo textures that carry no
  // prefix.
  TableAssets a;
  // Each prefix is joined to each part, as in "AMT" + "head01" = "AMThead01". Adding a numbered
  // variant here raises the highest number of its selector, which several tests state as a fixed
  // value.
  for (const char* p : {"AMT", "AFT", "AMK", "AFK"}) {
    for (const char* part : {"head01", "head02", "hair01", "hair02", "beard01", "beard02", "GOGGLE01", "EAR01",
                             "FACETEX01.tga", "FACETEX02.tga", "FACETEX03.tga"})
      a.Names.insert(std::string(p) + part);
  }
  for (const char* t : {"atattoo01.tga", "atattoo02.tga", "atattoo03.tga"}) a.Names.insert(t);
  return a;
}

// Members are built in the order they are declared, not in the order of the initializer list.
// Editor is given the other three, so it must stay last; Random comes from its own default
// initializer before any of them.
struct Rig {
  // The selectors are set up inside the constructor, so part numbers beyond the variants found are
  // already replaced when it returns. A test that wants the reports from this step must create its
  // ReportCapture before the Rig.
  explicit Rig(const AvatarDescClass& d, TableAssets a = Standard_Assets())
      : Figure(d), Assets(std::move(a)), Editor(Figure, Assets, Random) {
    Editor.Init_Part_Selectors();
  }
  // A fixed seed keeps each run the same; tests that need other sequences assign a new generator
  // to this member.
  RandomClass Random{7};
  RecordingFigure Figure;
  TableAssets Assets;
  AvatarAppearanceEditor Editor;
};

TEST(AppearanceEditor, SelectorsCountVariantsAndStepRound) {
  Rig r(Desc_Of(0, 0));
  struct Row {
    int which;
    int highest;
  } rows[] = {{SELECT_HEAD, 2}, {SELECT_HAIR, 2}, {SELECT_BEARD, 2}, {SELECT_FACE, 3},
              {SELECT_TATTOO, 3}, {SELECT_GOGGLES, 1}, {SELECT_EARS, 1}};
  // The highest number equals the count of variants because 0 is a further choice: two heads give
  // the numbers 0, 1 and 2.
  for (const Row& row : rows) EXPECT_EQ(r.Editor.Get_Selector(row.which).Highest, row.highest) << row.which;

  // Previous from 0 gives the highest; next from the highest gives 0 (head type: 22, 23).
  r.Editor.Step_Part(22);
  EXPECT_EQ(r.Figure.Desc.head_type, 2);
  r.Editor.Step_Part(23);
  EXPECT_EQ(r.Figure.Desc.head_type, 0);
  // Shirt style: next wraps after 2, previous goes to 2 before 0.
  r.Editor.Step_Part(38);
  EXPECT_EQ(r.Figure.Desc.body_type, 2);
  r.Editor.Step_Part(39);
  EXPECT_EQ(r.Figure.Desc.body_type, 0);
  r.Editor.Step_Part(41);
  // Pants have their own button and start from 0, so one step forward gives 1 whatever the shirt
  // buttons did before.
  EXPECT_EQ(r.Figure.Desc.pants_type, 1);
  // False means that the button is not a part step. Button 17 lies just below the hair buttons 18
  // and 19, and 32 selects a colour target.
  EXPECT_FALSE(r.Editor.Step_Part(17));
  EXPECT_FALSE(r.Editor.Step_Part(32));
}

TEST(AppearanceEditor, FemaleHairNeverZeroAndNoHairModelDoesNotHang) {
  Rig r(Desc_Of(0, 1));
  for (int i = 0; i < 6; ++i) {
    r.Editor.Step_Part(19);
    EXPECT_NE(r.Figure.Desc.hair_num, 0);
    r.Editor.Step_Part(18);
    EXPECT_NE(r.Figure.Desc.hair_num, 0);
  }
  // A female figure of a race with no hair model: her hair number stays as given, steps return at
  // once and leave it; random appearance picks the only one there is, 0.
  ReportCapture reports;
  // Race 1 with gender 1 looks for names beginning with "AFO", of which the standard table has
  // none. The capture above is made first so that it also sees reports from the constructor.
  Rig bare(Desc_Of(1, 1));
  EXPECT_EQ(bare.Figure.Desc.hair_num, 1);
  // The return value says that the button was recognised, not that anything changed: the hair
  // number is still 1 afterwards.
  EXPECT_TRUE(bare.Editor.Step_Part(19));
  EXPECT_TRUE(bare.Editor.Step_Part(18));
  EXPECT_EQ(bare.Figure.Desc.hair_num, 1);
  // On the gender tab a random appearance covers head and body together, so hair is included.
  bare.Editor.Set_Tab(TAB_GENDER);
  bare.Editor.Randomize_Appearance();
  EXPECT_EQ(bare.Figure.Desc.hair_num, 0);
  EXPECT_TRUE(reports.Contains("No hair model for AFO"));
}

TEST(AppearanceEditor, FemaleBeardButtonsDoNothing) {
  // The table does hold "AFTbeard01" and "AFTbeard02", so it is the gender that stops the step and
  // not a lack of models.
  Rig r(Desc_Of(0, 1));
  r.Editor.Step_Part(21);
  EXPECT_EQ(r.Figure.Desc.beard_num, 0);
}

TEST(AppearanceEditor, OutOfRangeNumbersFallBackWithReport) {
  // Each row spoils one field and checks its replacement. The lambdas capture nothing, which is
  // what lets them convert to plain function pointers.
  struct Row {
    const char* what;
    void (*spoil)(AvatarDescClass&);
    bool (*check)(const AvatarDescClass&);
  } rows[] = {
      {"race", [](AvatarDescClass& d) { d.race = 7; }, [](const AvatarDescClass& d) { return d.race == 0; }},
      {"gender", [](AvatarDescClass& d) { d.gender = 5; }, [](const AvatarDescClass& d) { return d.gender == 0; }},
      {"race below", [](AvatarDescClass& d) { d.race = -3; }, [](const AvatarDescClass& d) { return d.race == 0; }},
      {"body type", [](AvatarDescClass& d) { d.body_type = 99; },
       [](const AvatarDescClass& d) { return d.body_type == 0; }},
      {"metal", [](AvatarDescClass& d) { d.pants_primary_metal = 9; },
       [](const AvatarDescClass& d) { return d.pants_primary_metal == AVATAR_METAL_NONE; }},
      {"hair", [](AvatarDescClass& d) { d.hair_num = -4; }, [](const AvatarDescClass& d) { return d.hair_num == 0; }},
  };
  for (const Row& row : rows) {
    ReportCapture reports;
    // A fresh description for each row keeps one spoiled field from hiding the result of another.
    AvatarDescClass d = Desc_Of(0, 0);
    row.spoil(d);
    // The function corrects the description in place and returns true when it had to change
    // something.
    EXPECT_TRUE(Sanitize_Appearance(d)) << row.what;
    EXPECT_TRUE(row.check(d)) << row.what;
    EXPECT_NE(reports.Count(), 0u) << row.what;
  }
  // The counterpart: a description within all ranges returns false.
  AvatarDescClass good = Desc_Of(2, 1);
  EXPECT_FALSE(Sanitize_Appearance(good));

  // Part numbers past the variants found become 0, except hair and beard, which stay as the
  // description has them (a female figure's beard and missing hair too); stepping goes on from there.
  ReportCapture reports;
  AvatarDescClass d = Desc_Of(0, 1);
  d.hair_num = 40;
  d.head_type = 9;
  d.beard_num = 1;
  d.tattoo_texture_num = 4;
  Rig r(d);
  // Hair 40 survives although only two models exist, while head 9 and tattoo 4, past their limits
  // of 2 and 3, drop to 0.
  EXPECT_EQ(r.Figure.Desc.hair_num, 40);
  EXPECT_EQ(r.Figure.Desc.head_type, 0);
  // Beard 1 has a model, yet no step could give it to a female figure. It is kept because it came
  // with the description.
  EXPECT_EQ(r.Figure.Desc.beard_num, 1);
  EXPECT_EQ(r.Figure.Desc.tattoo_texture_num, 0);
  EXPECT_EQ(r.Editor.Get_Selector(SELECT_HAIR).Current, 40);
  EXPECT_TRUE(reports.Contains("HAIR 40"));
  const int highest = r.Editor.Get_Selector(SELECT_HAIR).Highest;
  // Without at least one hair model the previous step would leave the number at 40, so the check
  // below would say nothing about stepping.
  ASSERT_GE(highest, 1);
  EXPECT_TRUE(r.Editor.Step_Part(18));  // previous: the highest there is
  // Stepping back from 40 goes to 2, the highest variant, and not to 39.
  EXPECT_EQ(r.Figure.Desc.hair_num, highest);

  d = Desc_Of(0, 1);
  d.hair_num = 0;  // a bald female figure, as stored
  Rig bald(d);
  // Hair 0 is kept for her here, although steps and random picks do not produce it where hair
  // models exist.
  EXPECT_EQ(bald.Figure.Desc.hair_num, 0);
  EXPECT_EQ(bald.Editor.Get_Selector(SELECT_HAIR).Current, 0);
}

// The texel is read at (u, 1 - v): v is measured from the palette's bottom, the image from its top.
TEST(AppearanceEditor, PaletteDragReadsTexelAtUOneMinusV) {
  struct Row {
    int button;
    float u, v;          // drag position
    float s, t;          // texel read
    float image;         // palette shown
    // A pointer to member lets each row name the colour that its button should change, so one loop
    // serves all targets.
    Vector3 AvatarDescClass::*colour;
  } rows[] = {
      {32, 0.25f, 0.75f, 0.25f, 0.25f, PALETTE_AVATAR, &AvatarDescClass::hair_color},
      {33, 0.5f, 0.1f, 0.5f, 0.9f, PALETTE_AVATAR, &AvatarDescClass::eye_color},
      {34, 0.8f, 0.3f, 0.8f, 0.7f, PALETTE_SKIN, &AvatarDescClass::skin_color},
      {44, 0.0f, 1.0f, 0.01f, 0.01f, PALETTE_AVATAR, &AvatarDescClass::pants_primary_color},  // edges: 0.01, 0.99
      {45, 1.0f, 0.0f, 0.99f, 0.99f, PALETTE_AVATAR, &AvatarDescClass::pants_secondary_color},
  };
  // For button 33 the drag at v = 0.1 reads t = 1 - 0.1 = 0.9. For button 44 the drag at (0, 1) is
  // first held to (0.01, 0.99), so t = 1 - 0.99 = 0.01.
  for (const auto& row : rows) {
    Rig r(Desc_Of(0, 0));
    r.Editor.Select_Color_Target(row.button);
    r.Editor.Drag_Color(row.u, row.v);
    const Vector3 c = r.Figure.Desc.*row.colour;
    EXPECT_NEAR(c.x, row.s, 1e-5f) << row.button;
    EXPECT_NEAR(c.y, row.t, 1e-5f) << row.button;
    // The z component is the palette's number as TableAssets stored it, a small whole number, so
    // an exact comparison is fine.
    EXPECT_EQ(c.z, row.image) << row.button;
    // The kept position is the one after clamping. It still measures v from the bottom, hence 1 -
    // t: for button 44 that is 0.99 and not the dragged 1.0.
    const Vector2 p = r.Editor.Get_Position(AvatarAppearanceEditor::Target_Of_Button(row.button));
    EXPECT_NEAR(p.x, row.s, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f - row.t, 1e-5f);
  }
}

TEST(AppearanceEditor, StoredAndDefaultPicksAndMissingPalette) {
  Rig r(Desc_Of(0, 0));
  // From a stored position (u, v): the texel at (u, 1 - v); the position stays.
  r.Editor.Set_Position(TARGET_HAIR, Vector2(0.3f, 0.2f));
  r.Editor.Pick_Color(TARGET_HAIR, true, true);
  // TableAssets puts t into y, so the stored v of 0.2 shows as 1 - 0.2 = 0.8.
  EXPECT_NEAR(r.Figure.Desc.hair_color.y, 0.8f, 1e-5f);
  EXPECT_NEAR(r.Editor.Get_Position(TARGET_HAIR).y, 0.2f, 1e-5f);

  // A missing palette: the colour stays, a report, and the position is still kept.
  ReportCapture reports;
  // The palette is taken away after the Rig is built. This works because the editor uses the Rig's
  // own Assets object and not a copy.
  r.Assets.Missing.insert(PALETTE_SKIN);
  r.Figure.Desc.skin_color = Vector3(0.1f, 0.2f, 0.3f);
  r.Editor.Select_Color_Target(34);
  r.Editor.Drag_Color(0.6f, 0.6f);
  // The colour was set to a value that the table would not return for this drag, so any write
  // would be noticed.
  EXPECT_EQ(r.Figure.Desc.skin_color, Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_TRUE(reports.Contains("fa_skin_color.tga is missing"));
  EXPECT_NEAR(r.Editor.Get_Position(TARGET_SKIN).x, 0.6f, 1e-5f);
}

TEST(AppearanceEditor, MetalsFollowTargetAndDragClearsThem) {
  Rig r(Desc_Of(0, 0));
  r.Editor.Set_Tab(TAB_HEAD);
  r.Editor.Select_Color_Target(42);
  // On the head tab the press is ignored even though a shirt target is selected; the same press
  // counts once the body tab is open.
  r.Editor.Select_Metal(1);  // only on the body tab
  EXPECT_EQ(r.Figure.Desc.shirt_primary_metal, AVATAR_METAL_NONE);
  r.Editor.Set_Tab(TAB_BODY);
  r.Editor.Select_Metal(1);
  EXPECT_EQ(r.Figure.Desc.shirt_primary_metal, 1);
  r.Editor.Select_Color_Target(43);
  // Each clothing target has its own metal. Switching to 43 shows none, and going back to 42 finds
  // the 1 that was set there.
  EXPECT_EQ(r.Editor.Get_Metal(), AVATAR_METAL_NONE);
  r.Editor.Select_Color_Target(42);
  EXPECT_EQ(r.Editor.Get_Metal(), 1);
  r.Editor.Drag_Color(0.5f, 0.5f);
  // A dragged colour replaces the metal of the selected target, in the description as well as in
  // the editor's own answer.
  EXPECT_EQ(r.Figure.Desc.shirt_primary_metal, AVATAR_METAL_NONE);
  EXPECT_EQ(r.Editor.Get_Metal(), AVATAR_METAL_NONE);
}

TEST(AppearanceEditor, BodyPadWeightsAndMoves) {
  Rig r(Desc_Of(0, 0));
  struct Row {
    float x, y;
    float w[5];
  } rows[] = {
      {0.5f, 0.5f, {0.5f, 0, 0, 0, 0}}, {0, 0, {0, 1, 0, 0, 0}}, {1, 0, {0, 0, 1, 0, 0}},
      {1, 1, {0, 0, 0, 1, 0}},          {0, 1, {0, 0, 0, 0, 1}},
  };
  // The centre of the pad gives half of weight 0 and nothing else. Each corner gives one full
  // weight, running 1 to 4 from (0, 0) through (1, 0) and (1, 1) to (0, 1).
  for (const Row& row : rows) {
    r.Editor.Set_Body_Pull(row.x, row.y);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(r.Figure.Desc.body_weight[i], row.w[i], 1e-5f) << row.x << "," << row.y << " #" << i;
      EXPECT_NEAR(r.Figure.Desc.head_weight[i], row.w[i], 1e-5f);
    }
  }
  // Starts near a corner so that small moves overshoot: 0.98 + 0.05 = 1.03 is held at 1, and 0.02
  // - 0.05 = -0.03 at 0. The limits are assigned exactly, so the checks need no tolerance.
  r.Editor.Set_Body_Pull(0.02f, 0.98f);
  r.Editor.Move_Pad(PAD_BODY, false, 0.0f, 0.05f);
  r.Editor.Move_Pad(PAD_BODY, false, -0.05f, 0.0f);
  EXPECT_EQ(r.Editor.Get_Body_Pull().y, 1.0f);
  EXPECT_EQ(r.Editor.Get_Body_Pull().x, 0.0f);
}

TEST(AppearanceEditor, HeightAndWeightTable) {
  struct Row {
    int race, gender;
    float x, y;
    const char* weight;
    const char* height;
  } rows[] = {
      {0, 0, 0, 0, "150 lbs", "5 ft, 4 inch"},  {0, 0, 1, 1, "250 lbs", "6 ft, 10 inch"},
      {2, 0, 1, 1, "320 lbs", "7 ft, 6 inch"},  {1, 1, 0.5f, 0.5f, "135 lbs", "5 ft, 11 inch"},
      {2, 1, 0, 1, "190 lbs", "7 ft, 0 inch"},  {9, 4, 0, 0, "160 lbs", "5 ft, 8 inch"},  // clamped to Kaldri female
  };
  // Weight depends on y as well as on race and gender: a Kaldri female weighs 160 lbs at (0, 0)
  // and 190 lbs at (0, 1). The last row shows that race 9 and gender 4 are held to the nearest
  // valid entries, 2 and 1.
  for (const Row& row : rows) {
    const HeightWeight hw = Height_Weight_Of(row.race, row.gender, row.x, row.y);
    EXPECT_EQ(Weight_Text(hw), row.weight) << row.race << row.gender;
    EXPECT_EQ(Height_Text(hw), row.height) << row.race << row.gender;
  }
}

TEST(AppearanceEditor, TattooScaleGrowsToMaximumThenStops) {
  // Without a facial-feature entry the tattoo is fixed with maximum scale 1.
  Rig r(Desc_Of(0, 0));
  r.Editor.Set_Tab(TAB_HEAD);
  r.Editor.Update_Tattoo_Controls();
  EXPECT_FALSE(r.Editor.Is_Tattoo_Movable());
  EXPECT_FALSE(r.Editor.Can_Scale_Out());  // maximum scale 1 hides the scale buttons
  EXPECT_EQ(r.Editor.Get_Tattoo_Offset().x, 0.5f);
  r.Editor.Scale_Tattoo(1);
  r.Editor.Scale_Tattoo(1);
  // Each press of 1 multiplies the scale by 29/30, so two presses give about 0.934.
  EXPECT_NEAR(r.Editor.Get_Tattoo_Scale(), (1.0f - 1.0f / 30.0f) * (1.0f - 1.0f / 30.0f), 1e-5f);
  // The scale would fall below 0.5 on the 21st press in all (20 give about 0.508, 21 about 0.491).
  // The remaining presses show that it stays at the lower limit.
  for (int i = 0; i < 100; ++i) r.Editor.Scale_Tattoo(1);
  EXPECT_EQ(r.Editor.Get_Tattoo_Scale(), 0.5f);
  EXPECT_FALSE(r.Editor.Can_Scale_In());
  // Code 2 goes the other way and stops at the maximum scale, which is 1 here.
  for (int i = 0; i < 100; ++i) r.Editor.Scale_Tattoo(2);
  EXPECT_EQ(r.Editor.Get_Tattoo_Scale(), 1.0f);
  EXPECT_FALSE(r.Editor.Can_Scale_Out());
  // The tattoo sits at (x, 1 - y) with the scale.
  EXPECT_EQ(r.Figure.Desc.tattoo_offset, Vector3(0.5f, 0.5f, 1.0f));
}

// Random appearance by tab, over many seeds: what each tab may change, the ranges, female hair, and the
// selectors following the figure (so the next step starts from what is shown).
TEST(AppearanceEditor, RandomAppearanceByTab) {
  struct Row {
    int tab;
    int gender;
    bool head_changes;
    bool body_changes;
  } rows[] = {
      {TAB_GENDER, 0, true, true}, {TAB_GENDER, 1, true, true}, {TAB_HEAD, 0, true, false},
      {TAB_HEAD, 1, true, false},  {TAB_BODY, 0, false, true},  {TAB_BODY, 1, false, true},
  };
  for (const Row& row : rows) {
    // Gathers the values seen over all seeds of a row, to show after the loop that every choice
    // can come up and not merely that none is out of range.
    std::set<int> hairs, bodies, metals;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      // A new Rig for each seed starts every draw from the same description, so changes do not
      // pile up.
      Rig r(Desc_Of(2, row.gender));
      // Reseeding after construction takes effect because the editor draws from this same object.
      r.Random = RandomClass(seed);
      r.Editor.Set_Tab(row.tab);
      // This is a copy taken before the draw, while d below refers to the live description.
      const AvatarDescClass before = r.Figure.Desc;
      r.Editor.Randomize_Appearance();
      const AvatarDescClass& d = r.Figure.Desc;
      // Indexed by the tab, so the names must stay in the order of the tab constants.
      const char* name[] = {"gender", "head", "body"};
      SCOPED_TRACE(std::string(name[row.tab]) + " gender " + std::to_string(row.gender) + " seed " +
                   std::to_string(seed));
      // This holds for the body tab too: hair 1 and beard 0 from Desc_Of are simply left alone
      // there.
      if (row.gender == 1) {
        EXPECT_GE(d.hair_num, 1);
        EXPECT_EQ(d.beard_num, 0);
      }
      EXPECT_LE(d.hair_num, 2);
      EXPECT_LE(d.head_texture_num, 3);
      EXPECT_GE(d.body_type, 0);
      EXPECT_LE(d.body_type, 2);
      EXPECT_EQ(r.Editor.Get_Selector(SELECT_HAIR).Current, d.hair_num);
      EXPECT_EQ(r.Editor.Get_Selector(SELECT_HEAD).Current, d.head_type);
      EXPECT_EQ(r.Editor.Get_Selector(SELECT_FACE).Current, d.head_texture_num);
      EXPECT_EQ(r.Editor.Get_Selector(SELECT_TATTOO).Current, d.tattoo_texture_num);
      EXPECT_EQ(r.Editor.Get_Selector(SELECT_EARS).Current, d.ear_num);
      if (!row.head_changes) {
        EXPECT_EQ(d.hair_num, before.hair_num);
        EXPECT_EQ(d.skin_color, before.skin_color);
      }
      if (!row.body_changes) {
        EXPECT_EQ(d.body_type, before.body_type);
        EXPECT_EQ(d.shirt_primary_color, before.shirt_primary_color);
      }
      for (const Vector3* c : {&d.skin_color, &d.shirt_primary_color}) {
        EXPECT_GE(c->x, 0.0f);
        EXPECT_LE(c->x, 1.0f);
      }
      // The z component shows that skin was read from the skin palette. The body tab is left out
      // since it does not touch skin.
      if (row.head_changes) {
        EXPECT_EQ(d.skin_color.z, float(PALETTE_SKIN));
      }
      hairs.insert(d.hair_num);
      bodies.insert(d.body_type);
      metals.insert(d.pants_secondary_metal);
    }
    if (row.head_changes) {
      // Male hair can be 0, 1 or 2; female hair only 1 or 2. The seeds are fixed, so the result
      // does not vary from run to run.
      EXPECT_EQ(hairs.size(), row.gender == 1 ? 2u : 3u);
    }
    if (row.body_changes) {
      EXPECT_EQ(bodies.size(), 3u);
      EXPECT_EQ(metals.size(), 4u);  // -1..2
    }
  }
}

TEST(AppearanceEditor, StepAfterRandomStartsFromShownPart) {
  // One Rig serves all the seeds, so a selector left behind by an earlier draw would show as a
  // wrong next step.
  Rig r(Desc_Of(0, 0));
  r.Editor.Set_Tab(TAB_HEAD);
  for (uint32_t seed = 1; seed < 20; ++seed) {
    r.Random = RandomClass(seed);
    r.Editor.Randomize_Appearance();
    const int shown = r.Figure.Desc.head_type;
    r.Editor.Step_Part(23);
    // The highest head is 2, so a step forward from 2 gives 0 and from 0 or 1 gives the next
    // number.
    EXPECT_EQ(r.Figure.Desc.head_type, shown >= 2 ? 0 : shown + 1) << seed;
  }
}

}  // namespace
