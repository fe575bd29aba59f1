// The renderers beyond the plain item slot over a small window: the factory's choice by window and use,
// the range ring's frames and sound, the manufacturing slot's numeral and dimming, the cargo shortcut
// that follows its item kind, the equipment shortcut's marks and switch sounds, the recharge time, and a
// skill slot's key, marks and tooltip.

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/inv_renders.h"
#include "app/Client/inventory/manu_render.h"
#include "app/Client/inventory/range_gauge.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/auxdata/delta_template.h"
#include "engine/core/qf3d.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace slottest;

// A renderer that must be released whatever the test's outcome.
struct Held {
  // Takes over the reference the factory hands out without adding one, and null is allowed. The
  // destructor gives that reference back even when a failed ASSERT leaves the test early. A copy
  // would release the same reference twice, so a Held stays where it was made.
  explicit Held(SlotDataRender* r) : Render(r) {}
  ~Held() {
    if (Render != nullptr) Render->Release_Ref();
  }
  SlotDataRender* Render;
};

// The smallest window that counts as a skill window: its slots carry SkillData, and it answers
// As_Skill_Interface with itself, where the cargo windows of these tests lead to item renderers.
class SkillWindow : public SlotDataInterface {
 public:
  explicit SkillWindow(SpaceClientClass* client) : SlotDataInterface(client) {}
  SlotDataClass* Create_Slot_Data() override { return new SkillData(Get_Client()); }
  SlotDataInterface* As_Skill_Interface() override { return this; }
};

using Renderers = SlotWindows;

TEST_F(Renderers, TheFactoryChoosesByWindowAndUse) {
  struct Case {
    int32_t WindowKind;
    int Kind;
    const char* Expected;  // "inv", "trade", "manu", "cargo", "equip" or null for none
  };
  // Window and use decide together. Window 7 gives a trade row as a gadget, a plain item while
  // dragged and nothing as a shortcut, whereas 12 and 13 stay manufacturing slots in both uses
  // listed here. Kind 5 is none of the uses, so it gives no renderer even for window 0.
  const Case cases[] = {
      {0, SlotDataRender::KIND_GADGET, "inv"},     {7, SlotDataRender::KIND_GADGET, "trade"},
      {7, SlotDataRender::KIND_DRAG, "inv"},       {12, SlotDataRender::KIND_GADGET, "manu"},
      {13, SlotDataRender::KIND_DRAG, "manu"},     {0, SlotDataRender::KIND_SHORTCUT, "cargo"},
      {10, SlotDataRender::KIND_SHORTCUT, "cargo"}, {1, SlotDataRender::KIND_SHORTCUT, "equip"},
      {11, SlotDataRender::KIND_SHORTCUT, "equip"}, {7, SlotDataRender::KIND_SHORTCUT, nullptr},
      {0, 5, nullptr},
  };
  for (const Case& c : cases) {
    CargoWindow* window = new CargoWindow(&Client, c.WindowKind);
    window->Init();
    // A fresh capture for each row, opened before the factory runs, so that a report from one row
    // cannot satisfy the check of a later one.
    ReportCapture reports;
    Held held(Create_Slot_Render(c.Kind, window, nullptr));
    SlotDataRender* r = held.Render;
    std::string got = "none";
    if (r != nullptr) {
      // The special kinds are asked first and the plain item last, so a renderer that also answers
      // As_Inv_Render is still named by its special kind.
      if (r->As_Inv_Trade_Render() != nullptr) got = "trade";
      else if (r->As_Manu_Render() != nullptr) got = "manu";
      else if (dynamic_cast<InvCargoShortcutRender*>(r) != nullptr) got = "cargo";
      else if (dynamic_cast<InvEquipShortcutRender*>(r) != nullptr) got = "equip";
      else if (r->As_Inv_Render() != nullptr) got = "inv";
    }
    EXPECT_EQ(got, c.Expected != nullptr ? c.Expected : "none") << c.WindowKind << "/" << c.Kind;
    if (c.Expected == nullptr) {
      EXPECT_TRUE(reports.Has("!render"));
    }
    // Held is emptied before the release by hand, or it would release the renderer a second time
    // at the end of the row. Doing it by hand lets the renderer go before its window.
    held.Render = nullptr;
    if (r != nullptr) r->Release_Ref();
    window->Release_Ref();
  }
  SkillWindow* skills = new SkillWindow(&Client);
  skills->Init();
  // For a skill window the use makes no difference: gadget, shortcut and drag must all give a
  // skill renderer. Held ends with each pass, so the renderers are gone when the window is
  // released below.
  for (int kind : {SlotDataRender::KIND_GADGET, SlotDataRender::KIND_SHORTCUT, SlotDataRender::KIND_DRAG}) {
    Held held(Create_Slot_Render(kind, skills, nullptr));
    ASSERT_NE(held.Render, nullptr) << kind;
    EXPECT_NE(held.Render->As_Skill_Render(), nullptr) << kind;
  }
  skills->Release_Ref();
}

TEST_F(Renderers, TheRangeRingFillsTurnsAndSoundsOnEntering) {
  // Get_Sub_Object hands out a reference that the test owns and gives back in its last line.
  RenderObjClass* slot = Model->Get_Sub_Object(0);
  ShortcutRangeGauge gauge(slot);
  ASSERT_NE(gauge.Peek_Render_Object(), nullptr);
  // Construction alone hangs the ring on the model, but it stays hidden until an update gives it
  // something to show.
  EXPECT_TRUE(Model->Holds(gauge.Peek_Render_Object()));
  EXPECT_FALSE(gauge.Is_Shown());

  struct Case {
    float Distance;
    int Mode;
    int Frame;
    bool Shown;
  };
  // Range 1000: within, at one and a half, at twice and past twice the range; hidden without a target.
  const Case cases[] = {{1000.0f, 2, 15, true}, {1500.0f, 2, 7, true}, {2000.0f, 2, 0, true},
                        {2500.0f, 2, 0, true},  {500.0f, 1, 14, true}, {-1.0f, 2, 0, false}};
  // In mode 2 the frame is 15 at the range and sinks to 0 at twice the range. 1500 against 1000
  // lies halfway, 7.5, and is cut to 7; past 2000 it stays at 0 and does not go negative. Mode 1
  // stops at 14 even well within range.
  for (const Case& c : cases) {
    gauge.Update(c.Distance, 1000.0f, c.Mode, false);
    EXPECT_EQ(gauge.Is_Shown(), c.Shown) << c.Distance;
    // A hidden ring's frame is left open, so the row without a target checks visibility alone.
    if (c.Shown) {
      EXPECT_EQ(gauge.Get_Frame(), c.Frame) << c.Distance;
    }
  }
  // The hidden mode wins over a distance that is well within range.
  gauge.Update(500.0f, 1000.0f, ShortcutRangeGauge::MODE_HIDDEN, true);
  EXPECT_FALSE(gauge.Is_Shown());

  // Entering the range with the full mode plays the sound once; leaving it stops the sound.
  HeldSounds.clear();
  // Starts outside the range, so that the next update is an entry and not merely a stay inside.
  gauge.Update(1500.0f, 1000.0f, ShortcutRangeGauge::MODE_FULL, true);
  // Time passes between the two updates, which gives the ring something to turn by before its
  // angle is checked.
  uitest::UIAssetScope::Frame(100);
  gauge.Update(400.0f, 1000.0f, ShortcutRangeGauge::MODE_FULL, true);
  // A second update inside the range must not add another start to HeldSounds.
  gauge.Update(300.0f, 1000.0f, ShortcutRangeGauge::MODE_FULL, true);
  EXPECT_EQ(HeldSounds, std::vector<std::string>{"+weapon_range_green_1.wav"});
  EXPECT_EQ(gauge.Get_Sound_State(), ShortcutRangeGauge::SOUND_IN_RANGE);
  EXPECT_GT(gauge.Get_Angle(), 0.0f);
  // 1800 is past the range but short of the 2000 at which the ring is empty, so the sound is tied
  // to the range itself and not to the ring running out. The "-" entry is the stop.
  gauge.Update(1800.0f, 1000.0f, ShortcutRangeGauge::MODE_FULL, true);
  EXPECT_EQ(HeldSounds, (std::vector<std::string>{"+weapon_range_green_1.wav", "-"}));
  EXPECT_EQ(gauge.Get_Sound_State(), ShortcutRangeGauge::SOUND_SILENT);
  slot->Release_Ref();
}

TEST_F(Renderers, AManufacturingSlotShowsItsTechLevelAndDimsWhenEmpty) {
  Client.Add_Template(invtest::Template(500).Tech(0).Texts("Ore", "", ""));
  Client.Add_Template(invtest::Template(501).Tech(3).Texts("Hull plate", "", ""));
  Send_Cargo({500, 501}, {4, 2});
  // Two slots in a window of kind 12, one of those for which the factory makes manufacturing
  // renderers.
  CargoWindow* window = Open(2, 12);
  auto* ore = static_cast<InvManuRender*>(window->Get_Slot_Gadgets()[0]->Peek_Slot_Render()->As_Manu_Render());
  auto* plate = static_cast<InvManuRender*>(window->Get_Slot_Gadgets()[1]->Peek_Slot_Render()->As_Manu_Render());
  ASSERT_NE(ore, nullptr);
  ASSERT_NE(plate, nullptr);
  ore->Refresh(true);
  plate->Refresh(true);
  // Tech level 0 has no numeral: the text object exists but is not hung on the model. Level 3 is
  // written as "III".
  EXPECT_FALSE(Model->Holds(ore->Peek_Level_Text()));
  EXPECT_TRUE(Model->Holds(plate->Peek_Level_Text()));
  EXPECT_STREQ(plate->Peek_Level_Text()->Get_Text(), "III");
  EXPECT_FLOAT_EQ(plate->Get_Icon_Light(), 1.0f);
  std::string text;
  // The tooltip comes in two parts: the return value is the key of the tooltip, and the item's own
  // text is written to the string passed in.
  EXPECT_STREQ(plate->Get_Tool_Tip(&text), "NORMAL_SLOT");
  EXPECT_EQ(text, "Hull plate\n");

  // The stack drops to 0: the icon turns grey on the next unforced refresh.
  Client.Record()->Clear_Changed();
  // The change marks of both records are cleared before the new cargo is sent, so the unforced
  // refresh can react only to the stack that follows.
  Ship->Peek_Aux_Data()->Clear_Changed();
  Send_Cargo({500, 501}, {4, 0});
  plate->Refresh(false);
  EXPECT_FLOAT_EQ(plate->Get_Icon_Light(), 0.5f);
}

TEST_F(Renderers, ACargoShortcutFollowsItsItemKindOverAllStacks) {
  Client.Add_Template(invtest::Template(500).Texts("Missile", "", ""));
  Client.Add_Template(invtest::Template(501).Texts("Ore", "", ""));
  // Template 500 lies in slots 0 and 2 with stacks of 5 and 3, so the shortcut's total is 8. The
  // ore between them must not be counted.
  Send_Cargo({500, 501, 500}, {5, 1, 3});
  CargoWindow* window = Open(3, 0);
  Held held(Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, window, nullptr));
  auto* shortcut = dynamic_cast<InvCargoShortcutRender*>(held.Render);
  ASSERT_NE(shortcut, nullptr);
  // The slot only serves to pick the item kind. The shortcut then looks for that kind itself,
  // which is why it reports slot 2 afterwards although 0 was set.
  shortcut->Set_Slot(0);
  EXPECT_EQ(shortcut->Get_Template_ID(), 500);
  EXPECT_EQ(shortcut->Get_Total_Count(), 8);
  EXPECT_EQ(shortcut->Get_Slot(), 2);  // the last stack
  EXPECT_STREQ(shortcut->Peek_Count_Text()->Get_Text(), "8");

  // The second stack goes: the shortcut falls back to the first; with none left it keeps its kind.
  Ship->Peek_Aux_Data()->Clear_Changed();
  // A template of -1 empties the slot. Slot 2 is gone, so 5 remain and slot 0 is the last stack
  // left.
  Send_Cargo({500, 501, -1}, {5, 1, 0});
  // The window takes in the new cargo before the shortcut is refreshed; the same order is kept for
  // the next change.
  window->Think();
  shortcut->Refresh(false);
  EXPECT_EQ(shortcut->Get_Total_Count(), 5);
  EXPECT_EQ(shortcut->Get_Slot(), 0);
  Ship->Peek_Aux_Data()->Clear_Changed();
  Send_Cargo({-1, 501, -1}, {0, 1, 0});
  window->Think();
  shortcut->Refresh(false);
  EXPECT_EQ(shortcut->Get_Total_Count(), 0);
  // With no stack left the slot becomes -1 while the template stays 500, so slot and item kind
  // must be read separately.
  EXPECT_EQ(shortcut->Get_Slot(), -1);
  EXPECT_EQ(shortcut->Get_Template_ID(), 500);
}

TEST_F(Renderers, AnEquipmentShortcutShowsItsStateAndSoundsItsSwitch) {
  Client.Add_Template(invtest::Template(700).Category(1).Texts("Laser", "", ""));
  EquippedItemRecord* laser = Server.Inventory->Equipped->Get_Element(0);
  laser->ItemTemplateID->Value = 700;
  laser->StackCount->Value = 1;
  laser->Structure->Value = -1.0f;
  laser->Quality->Value = -1.0f;
  // The four fields go out in one update before the window opens, so the laser is already in place
  // when the shortcut is set to slot 0.
  ASSERT_TRUE(invtest::Send_Update({laser->ItemTemplateID, laser->StackCount, laser->Structure, laser->Quality},
                                   Ship->Peek_Aux_Data()));
  CargoWindow* window = Open(1, 1, INV_EQUIP);
  Held held(Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, window, nullptr));
  auto* shortcut = dynamic_cast<InvEquipShortcutRender*>(held.Render);
  ASSERT_NE(shortcut, nullptr);
  shortcut->Set_Slot(0);
  using R = InvEquipShortcutRender;
  EXPECT_FALSE(shortcut->Is_Indicator_Shown(R::ON));
  EXPECT_FALSE(shortcut->Is_Indicator_Shown(R::VALIDITY));  // a weapon without a fault bit is not dark
  EXPECT_FALSE(shortcut->Is_Indicator_Shown(R::RECHARGE));

  struct Case {
    uint32_t State;
    bool On, OutOfAmmo, Dark, CannotUse;
  };
  // The states are bits: 1 lights ON, 8 adds the ammunition mark, 2 means the item cannot be used
  // and 0x200 darkens it. Each row replaces the whole state, so marks must also go out again: ON
  // is lit in the second row and off in the third.
  const Case cases[] = {{1, true, false, false, false},
                        {1 | 8, true, true, false, false},
                        {2, false, false, false, true},
                        {0x200, false, false, true, false}};
  // Sounds from setting up are dropped. The press comes before the first row, so the switch to
  // state 1 is the one it accounts for; the later switch off, from 1|8 to 2, has no press behind
  // it.
  Sounds.clear();
  shortcut->On_Press();
  for (const Case& c : cases) {
    // Clearing the marks leaves the item's state as the only change the unforced refresh can see
    // in this row.
    Ship->Peek_Aux_Data()->Clear_Changed();
    laser->ItemState->Value = static_cast<ItemStateEnum>(c.State);
    ASSERT_TRUE(invtest::Send_Update({laser->ItemState}, Ship->Peek_Aux_Data()));
    shortcut->Refresh(false);
    EXPECT_EQ(shortcut->Is_Indicator_Shown(R::ON), c.On) << c.State;
    EXPECT_EQ(shortcut->Is_Indicator_Shown(R::OUT_OF_AMMO), c.OutOfAmmo) << c.State;
    EXPECT_EQ(shortcut->Is_Indicator_Shown(R::VALIDITY), c.Dark) << c.State;
    EXPECT_EQ(shortcut->Is_Indicator_Shown(R::CANNOT_USE), c.CannotUse) << c.State;
  }
  // Only the switch after a press sounds, and only once.
  EXPECT_EQ(Sounds, std::vector<std::string>{"shortcut_activate_weapon.wav"});
  std::string text;
  // Read after the last row, state 0x200, when the ON mark is out.
  EXPECT_STREQ(shortcut->Get_Tool_Tip(&text), "WEAPON_ON");
  EXPECT_EQ(text, "Laser\n");
}

TEST(RechargeTime, SecondsMinutesAndHours) {
  // Milliseconds are cut to whole seconds but never shown as less than 1, so 0, 999 and 1999 all
  // give "1 second". From a minute on the unit word gives way to colons with two-digit parts:
  // 3725000 ms is 3725 s, which is 1 hour, 2 minutes and 5 seconds.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "Time: 1 second\n"},         {999, "Time: 1 second\n"},        {1999, "Time: 1 second\n"},
      {2000, "Time: 2 seconds\n"},     {59000, "Time: 59 seconds\n"},    {65000, "Time: 1:05\n"},
      {3600000, "Time: 1:00:00\n"},    {3725000, "Time: 1:02:05\n"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(Format_Recharge_Time(ms), text) << ms;
  ReportCapture reports;
  // UINT64_MAX milliseconds are about 5.1 million million hours, more than an int holds, so the
  // hours are capped at 2147483647 and a report is made. The rfind from position 0 checks only how
  // the text begins.
  EXPECT_EQ(Format_Recharge_Time(UINT64_MAX).rfind("Time: 2147483647:", 0), 0u);
  EXPECT_TRUE(reports.Has("Time > INT_MAX"));
}

// ---- skills ----

class SkillRenderers : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Write_Tables("[All Skills]\n0=Gunnery\n1=Scanning\n2=Trade\n");
  }
  // The name databases are static and would carry over into the next test, so they are cleared
  // before the files are removed and the base fixture is taken down.
  void TearDown() override {
    SkillAbilityNamesDatabase::Clear();
    SkillNamesDatabase::Clear();
    for (const std::string& path : Paths) std::remove(path.c_str());
    SlotWindows::TearDown();
  }
  // The process id in the name keeps test processes running side by side from sharing a file.
  // Writing the same name twice replaces the file and lists its path twice; the second removal
  // then finds nothing, which does no harm.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "slot82_" + std::to_string(::getpid()) + "_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    Paths.push_back(path);
    return path;
  }
  // Gunnery has two activated abilities (levels 1 and 3) and a passive one; Trade only a passive one.
  void Write_Tables(const std::string& skills) {
    // Clearing first lets a test call this again with other skill numbers. The skills are loaded
    // before the abilities because each ability names its skill by text. The ability numbers do
    // not depend on the argument: Barrage is 1 either way.
    SkillAbilityNamesDatabase::Clear();
    SkillNamesDatabase::Clear();
    SkillNamesDatabase::Load(Write("cskill_t.ini", skills).c_str(), nullptr);
    SkillAbilityNamesDatabase::Load(
        Write("cskill_ability_t.ini",
              "[Activated Abilities]\n0=Snap Shot\n1=Barrage\n[Passive Abilities]\n2=Steady Hand\n3=Haggle\n"
              "[Snap Shot]\nSkill=Gunnery\nMinLevel=1\nColor=1,0,0\nDesc=A quick shot\n"
              "[Barrage]\nSkill=Gunnery\nMinLevel=3\nColor=0,1,0\nDesc=Many shots\n"
              "[Steady Hand]\nSkill=Gunnery\nMinLevel=2\nDesc=Steadier\n"
              "[Haggle]\nSkill=Trade\nMinLevel=1\nDesc=Cheaper\n")
            .c_str(),
        nullptr);
  }
  // Sets the values on the sending side and passes just these two fields to the client's record.
  // Players must have been attached as root before. The ASSERT here leaves only this helper, not
  // the test that called it.
  void Send_Skill(int skill, int32_t level) {
    SkillLevelAvailabilityStruct a;
    a.Levels[0] = 2;
    SkillRecord* record = Players.RPGInfo->Skills->Get_Element(skill);
    record->Availability->Value = a;
    record->Level->Value = level;
    std::vector<DeltaClass*> nodes = {record->Availability, record->Level};
    ASSERT_TRUE(invtest::Send_Update(nodes, Client.Record()));
  }
  SkillWindow* Open_Skills() {
    Skills = new SkillWindow(&Client);
    Skills->Init();
    Skills->Think();
    return Skills;
  }
  // Called by the tests after the block that holds their renderers has closed, so the window is
  // released last. Resetting the pointer makes a second call harmless.
  void TearDown_Skills() {
    if (Skills != nullptr) Skills->Release_Ref();
    Skills = nullptr;
  }

  std::vector<std::string> Paths;
  PlayerRecordClass Players;
  SkillWindow* Skills = nullptr;
};

TEST_F(SkillRenderers, TheKeyFollowsSkillAndAbilityByName) {
  Players.Attach_As_Root();
  Send_Skill(0, 4);
  Send_Skill(2, 1);
  SkillWindow* window = Open_Skills();
  {
    Held held(Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, window, nullptr));
    auto* render = static_cast<SkillRender*>(held.Render->As_Skill_Render());
    ASSERT_NE(render, nullptr);
    // Gunnery at level 4 reaches both Snap Shot (1) and Barrage (3), so ability 1 is chosen.
    // Steady Hand is within the level too, but is passive and does not count.
    render->Set_Slot(0);
    // The last activated ability within the skill's level.
    EXPECT_EQ(render->Get_Ability(), 1);
    std::string key;
    render->Write_Key(key);
    // The key holds the skill's number and both names. The names are what allow it to be read
    // again after the numbers have changed.
    EXPECT_EQ(key, "<0/><Gunnery/><Barrage/>");
    Vector3 colour;
    ASSERT_TRUE(render->Get_Colour(&colour));
    EXPECT_FLOAT_EQ(colour.y, 1.0f);

    // A skill without an activated ability keeps the slot it had.
    ReportCapture reports;
    // The ability is taken away first. Trade has only the passive Haggle, so moving to slot 2 is
    // refused with a report and slot 0 stays.
    render->Set_Ability(-1, false);
    render->Set_Slot(2);
    EXPECT_TRUE(reports.Has("!s_ability.NumActivatable"));
    EXPECT_EQ(render->Get_Slot(), 0);

    // The tables are numbered anew: the same key finds Gunnery at its new number.
    Write_Tables("[All Skills]\n0=Trade\n1=Scanning\n2=Gunnery\n");
    // Number 2 was Trade at level 1 and is now Gunnery, so its level is raised to 4 to bring
    // Barrage within reach.
    Send_Skill(2, 4);
    Held again(Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, window, nullptr));
    auto* restored = static_cast<SkillRender*>(again.Render->As_Skill_Render());
    // The key still says 0, which is Trade by now, yet the slot found is 2: the name decides, not
    // the number. A key that cannot be read gives null instead.
    EXPECT_STREQ(restored->Read_Key(key.c_str()), "");
    EXPECT_EQ(restored->Get_Slot(), 2);
    EXPECT_EQ(restored->Get_Ability(), SkillAbilityNamesDatabase::Find_Ability("Barrage"));
    ReportCapture bad;
    // Piloting is in no table, so the lookup finds no slot. The key further down has an empty
    // skill name and is refused by a check of its own.
    EXPECT_EQ(restored->Read_Key("<0/><Piloting/><Barrage/>"), nullptr);
    EXPECT_TRUE(bad.Has("slot < 0"));
    EXPECT_EQ(restored->Read_Key("<0/></><Barrage/>"), nullptr);
    EXPECT_TRUE(bad.Has("string.empty()"));
  }
  TearDown_Skills();
}

TEST_F(SkillRenderers, ASkillListHidesTheMarksAndItsTooltipTellsAvailability) {
  Players.Attach_As_Root();
  Send_Skill(0, 2);
  SkillWindow* window = Open_Skills();
  {
    Held held(Create_Slot_Render(SlotDataRender::KIND_GADGET, window, nullptr));
    auto* render = static_cast<SkillRender*>(held.Render->As_Skill_Render());
    ASSERT_NE(render, nullptr);
    render->Set_Slot(0);
    // Level 2 reaches Snap Shot but not Barrage, which leaves ability 0.
    EXPECT_EQ(render->Get_Ability(), 0);
    std::string text;
    // Although made as a gadget, the renderer starts out with the shortcut's tooltip; the place is
    // set separately by Set_Location.
    EXPECT_STREQ(render->Get_Tool_Tip(&text), "LOC_SHORTCUT");
    EXPECT_FALSE(text.empty());
    render->Set_Location(SkillRender::LOC_SKILL_LIST);
    render->Refresh(true);
    EXPECT_FALSE(render->Is_Shown(render->Peek_Validity_Indicator()));
    EXPECT_FALSE(render->Is_Shown(render->Peek_Recharge_Indicator()));
    EXPECT_STREQ(render->Get_Tool_Tip(&text), "LOC_SKILL_LIST");
    render->Set_Ability(1, true);  // Barrage needs level 3
    EXPECT_STREQ(render->Get_Tool_Tip(&text), "LOC_SKILL_LIST_NA");
    Vector3 colour;
    render->Get_Colour(&colour);
    // Barrage's own colour has no red, so 0.2 shows that an ability out of reach is not given in
    // its own colour.
    EXPECT_FLOAT_EQ(colour.x, 0.2f);
    render->Set_Location(SkillRender::LOC_SHORTCUT_OPEN);
    EXPECT_STREQ(render->Get_Tool_Tip(&text), "LOC_SHORTCUT_OPEN");
    // The string is the one filled by the first call, so the tooltip of an open shortcut has to
    // clear it and not just leave it alone.
    EXPECT_TRUE(text.empty());
  }
  TearDown_Skills();
}

}  // namespace

namespace {

TEST_F(SkillRenderers, TheTimerShowsUntilTheAbilityIsReadyAgain) {
  Players.Attach_As_Root();
  Send_Skill(0, 4);
  SkillRecord* gunnery = Players.RPGInfo->Skills->Get_Element(0);
  // Activated at 10000 with 5000 to recycle, the ability is ready at 15000. The clock is put at
  // 12000 before the renderer exists, so its first picture already falls within the wait.
  gunnery->LastActivation->Set_Time(10000);
  gunnery->RecycleTime->Value = 5000;
  ASSERT_TRUE(invtest::Send_Update({gunnery->LastActivation, gunnery->RecycleTime}, Client.Record()));
  Client.Set_Current_Time(12000);
  SkillWindow* window = Open_Skills();
  {
    Held held(Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, window, nullptr));
    auto* render = static_cast<SkillRender*>(held.Render->As_Skill_Render());
    ASSERT_NE(render, nullptr);
    render->Set_Slot(0);
    // Makes sure the activation time has reached the slot's data, since the timer checks below
    // would mean little without it.
    ASSERT_EQ(window->Peek_Slot_Data()->As_Skill_Data()->Get_Skill_Peek().Get_Last_Activation(0), 10000);
    EXPECT_TRUE(render->Is_Shown(render->Peek_Recharge_Indicator()));
    Client.Record()->Clear_Changed();
    // One millisecond before the end the timer still shows; at exactly 15000 it is gone, so the
    // end itself counts as ready.
    Client.Set_Current_Time(14999);
    render->Refresh(false);
    EXPECT_TRUE(render->Is_Shown(render->Peek_Recharge_Indicator()));
    Client.Set_Current_Time(15000);
    render->Refresh(false);  // no change of data: the clock alone takes the timer away
    EXPECT_FALSE(render->Is_Shown(render->Peek_Recharge_Indicator()));
  }
  TearDown_Skills();
}

}  // namespace

namespace {

TEST_F(Renderers, AVendorRowWritesCostStackAndWhatThePlayerOwns) {
  FontManagerClass fonts;
  FontManagerClass::Set_Instance(&fonts);
  SlotRenderHooks hooks;
  // Answers 7 items in 2 slots for template 500, while the cargo sent below holds a single stack
  // of 3. The owned text can therefore only come from this hook.
  hooks.Count_Owned_Items = [](SpaceClientClass*, int32_t id, int32_t* count, int32_t* slots) {
    *count = id == 500 ? 7 : 0;
    *slots = id == 500 ? 2 : 0;
  };
  const SlotRenderHooks previous = Set_Slot_Render_Hooks(hooks);
  auto* row = new uitest::TestModel("row01");
  TextSetClass* texts = fonts.Add_Render_Object_Texts(row);
  ASSERT_NE(texts, nullptr);
  // The names end in the row number and the column letter, the same 1 and "A" that Bind_Row_Texts
  // is given below.
  for (const char* name : {"cost01_A", "stack01_A", "owned_title01_A", "owned01_A"}) {
    TextEntryClass entry;
    entry.StringID = name;
    ReportCapture quiet;  // no fonts in this test
    texts->Add_Text(new FontSys(entry, row, ""));
  }
  Client.Add_Template(invtest::Template(500).Max_Stack(20).Texts("Torpedo", "", ""));
  Send_Cargo({500, -1}, {3, 0});
  ItemRecord* torpedo = Server.Inventory->Cargo->Get_Element(0);
  // A float holds this amount exactly, so the digits in the cost text can be compared one by one.
  torpedo->Price->Value = 2500000000.0f;  // more than a signed 32-bit amount
  ASSERT_TRUE(invtest::Send_Update({torpedo->Price}, Ship->Peek_Aux_Data()));
  CargoWindow* window = Open(3, 7);  // two slots listed: the third row has none
  auto* trade = static_cast<InvTradeRender*>(window->Get_Slot_Gadgets()[0]->Peek_Slot_Render()->As_Inv_Trade_Render());
  auto* empty = static_cast<InvTradeRender*>(window->Get_Slot_Gadgets()[2]->Peek_Slot_Render()->As_Inv_Trade_Render());
  ASSERT_NE(trade, nullptr);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(trade->Bind_Row_Texts(row, 1, "A"));
  ASSERT_NE(trade->Peek_Cost_Text(), nullptr);
  ASSERT_NE(trade->Peek_Owned_Value(), nullptr);
  // Binding finds the texts but leaves them hidden; the refresh writes and shows them.
  EXPECT_FALSE(trade->Peek_Cost_Text()->Is_Shown_Flag());
  trade->Refresh(true);
  EXPECT_STREQ(trade->Peek_Cost_Text()->Get_Text(), "Cost: 2,500,000,000 each");
  EXPECT_STREQ(trade->Peek_Stack_Text()->Get_Text(), "20 per stack");
  EXPECT_STREQ(trade->Peek_Owned_Value()->Get_Text(), "Owned: 7 in 2 slots");
  EXPECT_TRUE(trade->Peek_Cost_Text()->Is_Shown_Flag());
  EXPECT_EQ(trade->Get_Description_Key(), "WRAP_text01_A");

  // The same texts on a row without a slot are hidden.
  ASSERT_TRUE(empty->Bind_Row_Texts(row, 1, "A"));
  // These are the texts the first row has just shown, so the refresh has to hide them actively and
  // cannot rely on their starting state.
  empty->Refresh(true);
  EXPECT_FALSE(empty->Peek_Cost_Text()->Is_Shown_Flag());
  EXPECT_FALSE(empty->Peek_Owned_Value()->Is_Shown_Flag());
  // The texts are taken off the row before the row is released, and the manager's instance is
  // reset before the local manager goes out of scope, so no pointer to it is left behind.
  fonts.Remove_Render_Object_Texts(row);
  row->Release_Ref();
  Set_Slot_Render_Hooks(previous);
  FontManagerClass::Set_Instance(nullptr);
}

}  // namespace
