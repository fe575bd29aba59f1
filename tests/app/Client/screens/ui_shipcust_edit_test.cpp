// The ship screen's record rules: edits reach the confirmed record exactly, the insignia page never
// reaches past the decal list, kept swatch and secret decals survive a confirm, and a record from
// outside with values the screen has no button for is reported and made safe.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Qflib/random.h"
#include "app/Client/figures/decal.h"
#include "app/Client/screens/ui_shipcust_edit.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// Two records count as equal when Write gives the same bytes for both. Write runs on a copy, so
// the caller's record is untouched. EXPECT is used because the ASSERT macros return without a
// value and cannot stand in a function that returns one.
std::vector<uint8_t> Wire(const ShipCustomizationClass& record) {
  ShipCustomizationClass copy = record;
  LinearBuffer buffer(0, 256);
  EXPECT_TRUE(copy.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

// Everything but race and profession keeps its default, so a test that changes one field knows
// what the rest hold.
ShipCustomizationClass Record_For(int race, int profession) {
  ShipCustomizationClass r;
  r.Set_Race(race);
  r.Set_Profession(profession);
  return r;
}

// A palette whose colour can be worked out again from its coordinates: u 0.2 and v 0.75 give (0.2,
// 0.25, 0.25). The random paint test uses this to check that colour and coordinates belong
// together.
Vector3 Palette(float u, float v) { return Vector3(u, 1.0f - v, 0.25f); }

TEST(ShipScreenEditor, TheConfirmedRecordHoldsExactlyTheEditsMade) {
  ShipCustomizationClass view = Record_For(1, 2);
  std::strcpy(view.ShipName, "Old");
  ShipScreenEditor editor;
  // Keep is false but the character exists, so the editor starts from the view's record and not
  // from a fresh ship. The 12 is the number of texture decals.
  editor.Begin(view, false, true, 1, 2, 12, 2, 1);

  ShipCustomizationClass expect = view;
  editor.Step_Hull(-1);
  // A step of -1 is written as +2 modulo 3, which keeps the value from going negative: style 0
  // becomes 2.
  expect.HullStyle = (view.HullStyle + 2) % 3;
  editor.Step_Wing(+1);
  expect.WingStyle = (view.WingStyle + 1) % 3;
  // Paint edits go to the selected part and setting only, so both are chosen before the colour.
  // The expected record changes just this one pair.
  editor.Select_Part(2);
  editor.Select_Setting(1);
  editor.Pick_Color(Vector3(0.1f, 0.2f, 0.3f), 0.25f, 0.75f);
  editor.Set_Matte(true);
  // The last two values are the matte flag and the metal, where -1 means plain paint.
  expect.PartAttributes[2].Settings[1] = ShipPartSettingsClass(Vector3(0.1f, 0.2f, 0.3f), 0.25f, 0.75f, true, -1);
  editor.Select_Part(3);
  editor.Select_Setting(0);
  editor.Set_Metal(2);
  expect.PartAttributes[3].Settings[0].Metal = 2;
  // Each call moves the page by one position, so after two calls button 0 stands for position 2
  // and button 4 for position 6. Position 0 is "none", which makes position 6 decal 5.
  editor.Page_Right();
  editor.Page_Right();
  ASSERT_TRUE(editor.Choose_Button(4));  // position 6: texture decal 5
  expect.SelectedDecal = 5;
  // The name is cut to its first 25 characters, which end exactly after "twenty".
  editor.Set_Name("A name longer than twenty-five letters");
  // Zeroing the whole field first leaves nothing of the old name behind the terminator, whatever
  // part of the array is compared.
  std::memset(expect.ShipName, 0, sizeof(expect.ShipName));
  std::strcpy(expect.ShipName, "A name longer than twenty");
  editor.Set_Name_Color(Vector3(0.5f, 0.0f, 1.0f), 0.9f, 0.1f);
  expect.ShipNameColor = Vector3(0.5f, 0.0f, 1.0f);
  expect.NamePaletteU = 0.9f;
  expect.NamePaletteV = 0.1f;

  const ShipCustomizationClass got = editor.Confirmed();
  EXPECT_EQ(Wire(got), Wire(expect));
  EXPECT_EQ(std::string(got.ShipName), "A name longer than twenty");
  EXPECT_FLOAT_EQ(got.PartAttributes[2].Settings[1].PaletteU, 0.25f);
  EXPECT_FLOAT_EQ(got.NamePaletteV, 0.1f);
  // Until confirmed, the view's record is untouched.
  EXPECT_EQ(std::string(view.ShipName), "Old");
}

TEST(ShipScreenEditor, AFreshShipFollowsRaceAndProfessionUnlessKeptOrExisting) {
  ShipCustomizationClass view = Record_For(0, 0);
  view.HullStyle = 2;
  view.SelectedDecal = 3;
  std::strcpy(view.ShipName, "Kept");
  // Only the case with neither a kept ship nor an existing character gives a fresh ship; either
  // flag alone is enough to hold on to the view's record.
  struct Case { bool keep, exists; bool fresh; } cases[] = {{false, false, true}, {true, false, false},
                                                            {false, true, false}, {true, true, false}};
  for (const Case& c : cases) {
    ShipScreenEditor editor;
    editor.Begin(view, c.keep, c.exists, 2, 1, 12, 0, 0);
    const ShipCustomizationClass& r = editor.Record();
    if (c.fresh) {
      // The fresh record takes race 2 and profession 1 from the arguments of Begin, not the 0 and
      // 0 in the view's record, and it drops the hull style, decal and name set above.
      EXPECT_EQ(Wire(editor.Confirmed()), Wire([] {
                  ShipCustomizationClass f = Record_For(2, 1);
                  return f;
                }()));
      EXPECT_EQ(editor.Selection(), 0);
    } else {
      EXPECT_EQ(std::string(r.ShipName), "Kept");
      // Decal 3 sits at position 4, because position 0 is taken by "none".
      EXPECT_EQ(editor.Selection(), 4);
      EXPECT_EQ(editor.Confirmed().SelectedDecal, 3);
    }
  }
}

TEST(ShipScreenEditor, InsigniaPagesStayInsideTheDecalList) {
  // With "none" at position 0, n decals fill positions 0 to n. Ten buttons show ten of them, so
  // the last page starts at n - 9, or at 0 for short lists: 25 decals give 16, while 9 and 5 give
  // 0.
  struct Case {
    int decals;
    int max_page;
    std::vector<int> first_page_positions;  // -1: the button stands for nothing
  } cases[] = {
      {0, 0, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {5, 0, {0, 1, 2, 3, 4, 5, -1, -1, -1, -1}},
      {9, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {25, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decals);
    ShipScreenEditor editor;
    editor.Begin(Record_For(0, 0), true, true, 0, 0, c.decals, 0, 0);
    EXPECT_EQ(editor.Max_Page(), c.max_page);
    std::vector<int> positions;
    for (int b = 0; b < 10; ++b) positions.push_back(editor.Button_Position(b));
    EXPECT_EQ(positions, c.first_page_positions);
    for (int b = 0; b < 10; ++b) {
      const bool usable = positions[size_t(b)] >= 0;
      EXPECT_EQ(editor.Choose_Button(b), usable);
      if (usable) {
        // NO_DECAL is compared as -1, so choosing "none" passes the check even when the list is
        // empty and the limit is 0.
        EXPECT_LT(editor.Decal_Number() == NO_DECAL ? -1 : editor.Decal_Number(), c.decals);
      }
    }
    // Forty steps are far more than the largest page, 16, so this checks that paging stops at the
    // limit instead of running past it.
    for (int i = 0; i < 40; ++i) editor.Page_Right();
    EXPECT_EQ(editor.Page(), c.max_page);
    EXPECT_FALSE(editor.Can_Page_Right());
    for (int b = 0; b < 10; ++b) EXPECT_LE(editor.Button_Position(b), c.decals);
    for (int i = 0; i < 40; ++i) editor.Page_Left();
    EXPECT_EQ(editor.Page(), 0);
    EXPECT_FALSE(editor.Can_Page_Left());
  }
}

TEST(ShipScreenEditor, SelectionAndRandomDecalLandOnTheirPage) {
  ShipScreenEditor editor;
  ShipCustomizationClass r = Record_For(0, 0);
  r.SelectedDecal = 24;  // position 25, the last of 25
  editor.Begin(r, true, true, 0, 0, 25, 0, 0);
  EXPECT_EQ(editor.Page(), 16);
  EXPECT_EQ(editor.Selected_Button(), 9);
  // The page now shows positions 15 to 24, so the selection at 25 has no button. Paging moves the
  // view only; the selection stays until a button is chosen, and button 0 then means position 15,
  // decal 14.
  editor.Page_Left();
  EXPECT_EQ(editor.Selected_Button(), -1);  // off the page
  ASSERT_TRUE(editor.Choose_Button(0));
  EXPECT_EQ(editor.Selection(), 15);
  EXPECT_EQ(editor.Confirmed().SelectedDecal, 14);
  // Position 0 ("none") is never shown selected, and confirms as no decal.
  for (int i = 0; i < 20; ++i) editor.Page_Left();
  ASSERT_TRUE(editor.Choose_Button(0));
  EXPECT_EQ(editor.Selected_Button(), -1);
  EXPECT_EQ(editor.Confirmed().SelectedDecal, NO_DECAL);

  // A fixed seed repeats the same draws on every run. A random choice is at least position 1, so
  // it never lands on "none", and the page must follow it so that one of the ten buttons shows it.
  RandomClass random(7);
  for (int i = 0; i < 50; ++i) {
    editor.Random_Decal(random);
    ASSERT_GE(editor.Selection(), 1);
    ASSERT_LE(editor.Selection(), 25);
    EXPECT_EQ(editor.Button_Position(editor.Selected_Button()), editor.Selection());
  }
}

TEST(ShipScreenEditor, SwatchAndSecretDecalsSurviveAConfirmUntilAButtonIsChosen) {
  // These numbers lie outside the texture list, so they have no position and the selection is -1.
  // Decal_Number still returns them, and that is what a confirm writes back. With the same 2 and 1
  // at the end of Begin, -3 and SECRET_DECALS + 1 are turned away in the next test.
  for (int kept : {-1, -2, DecalMaterialManagerClass::SECRET_DECALS}) {
    SCOPED_TRACE(kept);
    ShipCustomizationClass r = Record_For(0, 0);
    r.SelectedDecal = kept;
    ShipScreenEditor editor;
    editor.Begin(r, true, true, 0, 0, 12, 2, 1);
    EXPECT_EQ(editor.Selection(), -1);
    EXPECT_EQ(editor.Selected_Button(), -1);
    EXPECT_EQ(editor.Page(), 0);
    EXPECT_EQ(editor.Decal_Number(), kept);
    EXPECT_EQ(editor.Confirmed().SelectedDecal, kept);
    ASSERT_TRUE(editor.Choose_Button(3));
    EXPECT_EQ(editor.Confirmed().SelectedDecal, 2);
  }
}

TEST(ShipScreenEditor, OutOfRangeRecordsAreReportedAndMadeSafe) {
  // Each case spoils a single field of a good record, so exactly one report is expected and the
  // check looks at the value put in its place.
  struct Case {
    const char* what;
    void (*spoil)(ShipCustomizationClass&);
    void (*check)(const ShipCustomizationClass&);
  } cases[] = {
      {"hull", [](ShipCustomizationClass& r) { r.HullStyle = 7; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.HullStyle, 0); }},
      {"wing", [](ShipCustomizationClass& r) { r.WingStyle = -3; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.WingStyle, 0); }},
      {"metal", [](ShipCustomizationClass& r) { r.PartAttributes[1].Settings[1].Metal = 9; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.PartAttributes[1].Settings[1].Metal, -1); }},
      {"low metal", [](ShipCustomizationClass& r) { r.PartAttributes[3].Settings[0].Metal = -5; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.PartAttributes[3].Settings[0].Metal, -1); }},
      {"texture decal", [](ShipCustomizationClass& r) { r.SelectedDecal = 5; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.SelectedDecal, NO_DECAL); }},
      {"swatch", [](ShipCustomizationClass& r) { r.SelectedDecal = -3; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.SelectedDecal, NO_DECAL); }},
      {"secret", [](ShipCustomizationClass& r) { r.SelectedDecal = DecalMaterialManagerClass::SECRET_DECALS + 1; },
       [](const ShipCustomizationClass& r) { EXPECT_EQ(r.SelectedDecal, NO_DECAL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipCustomizationClass r = Record_For(1, 1);
    c.spoil(r);
    // The capture must exist before Begin is called, because Begin is where the bad value is found
    // and reported.
    ReportCapture reports;
    ShipScreenEditor editor;
    // With 5 decals the last valid number is 4, so the texture decal case with 5 is just one past
    // the end. Button 5 stands for position 5 and confirms as decal 4.
    editor.Begin(r, true, true, 1, 1, 5, 2, 1);
    EXPECT_EQ(reports.Count(), 1u);
    c.check(editor.Confirmed());
    // The screen stays usable.
    editor.Step_Hull(1);
    EXPECT_TRUE(editor.Choose_Button(5));
    EXPECT_EQ(editor.Confirmed().SelectedDecal, 4);
  }
}

TEST(ShipScreenEditor, PaintMetalsAndRandomLooks) {
  ShipScreenEditor editor;
  editor.Begin(Record_For(0, 0), true, true, 0, 0, 12, 0, 0);
  editor.Select_Part(2);
  editor.Select_Setting(1);
  const Vector3 before = editor.Setting().Color;
  editor.Set_Metal(1);
  EXPECT_EQ(editor.Setting().Metal, 1);
  EXPECT_EQ(editor.Setting().Color, before);  // a metal keeps the colour
  {
    ReportCapture reports;
    // A metal outside the range is reported and ignored, so the earlier metal 1 stays. This
    // differs from Begin, which replaces a bad metal with -1.
    editor.Set_Metal(3);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_EQ(editor.Setting().Metal, 1);
  }
  // Picking a colour also takes the metal off again, setting it to -1. The coordinates 1.5 and
  // -0.5 are brought to 1 and 0.
  editor.Pick_Color(Vector3(1, 0, 0), 1.5f, -0.5f);  // clamped to the palette
  EXPECT_EQ(editor.Setting().Metal, -1);
  EXPECT_FLOAT_EQ(editor.Setting().PaletteU, 1.0f);
  EXPECT_FLOAT_EQ(editor.Setting().PaletteV, 0.0f);

  RandomClass random(3);
  for (int round = 0; round < 20; ++round) {
    editor.Random_Paint(random, Palette);
    // This is a reference to the editor's own record, so the checks after Random_Styles below read
    // the new styles through it.
    const ShipCustomizationClass& r = editor.Record();
    for (int s = 0; s < 2; ++s)
      for (int p = 1; p < 4; ++p) {
        const ShipPartSettingsClass& a = r.PartAttributes[0].Settings[s];
        // Random paint gives all four parts the same look within a setting, so parts 1 to 3 are
        // compared with part 0. The two settings are not compared with each other.
        const ShipPartSettingsClass& b = r.PartAttributes[p].Settings[s];
        EXPECT_EQ(a.Metal, b.Metal);
        // Colours are compared only for paint. Setting a metal leaves the colour underneath as it
        // was, so under a metal the parts may still hold different colours.
        if (a.Metal == -1) {
          EXPECT_EQ(a.Color, b.Color);
          EXPECT_EQ(a.IsMatte, b.IsMatte);
          EXPECT_EQ(a.Color, Palette(a.PaletteU, a.PaletteV));
        }
      }
    // All parts were painted, yet the part and setting selected before the loop must still be the
    // current ones.
    EXPECT_EQ(editor.Current_Part(), 2);
    EXPECT_EQ(editor.Current_Setting(), 1);
    editor.Random_Styles(random);
    EXPECT_GE(r.HullStyle, 0);
    EXPECT_LE(r.HullStyle, 2);
    EXPECT_GE(r.WingStyle, 0);
    EXPECT_LE(r.WingStyle, 2);
  }
  // Style steps wrap both ways.
  editor.Record().HullStyle = 0;
  editor.Step_Hull(-1);
  EXPECT_EQ(editor.Record().HullStyle, 2);
  editor.Record().WingStyle = 2;
  editor.Step_Wing(1);
  EXPECT_EQ(editor.Record().WingStyle, 0);
}

TEST(ShipScreenEditor, OnlyTheBadShipNameErrorIsClaimed) {
  struct Case { int kind, code; bool claimed; } cases[] = {{6, 17, true}, {6, 16, false}, {5, 17, false}, {0, 0, false}};
  for (const Case& c : cases) {
    // A new capture for each case keeps the report from the claimed error out of the cases after
    // it, where the text must be absent.
    ReportCapture reports;
    EXPECT_EQ(Ship_Screen_Claims_Error(c.kind, c.code), c.claimed) << c.kind << "/" << c.code;
    EXPECT_EQ(reports.Contains("BAD SHIP NAME"), c.claimed);
  }
}

}  // namespace
