// The shortcut places of one player and window in "shortcut.ini": read with their checks, written whole
// (the display name kept to one value), put back on the bars once they are up, and a new shortcut sounding
// its creation while restored ones do not.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/inventory/shortcut_gadgets.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the shortcut store against a real "shortcut.ini" in a temporary folder. A test writes the
// ini text and builds a KeySet, whose construction reads the section named by the player's number
// and the window's name. FakeBars is then attached, and restoring turns each stored key into a
// gadget placed on it. After the set is detached and gone, the file is read back to see what was
// saved. Sounds are collected in this file-scope list, which the fixture's hook fills and its
// SetUp empties.
std::vector<std::string> ShortcutSounds;

// Bars that take every gadget at any free place and hold it until it goes.
class FakeBars : public ShortcutBarSet, public ShortcutOwnerInterface {
 public:
  explicit FakeBars(SpaceClientClass* client) : Client(client) {}
  bool Is_Active() const override { return true; }
  SpaceClientClass* Get_Client() const override { return Client; }
  // Keeps the place under the gadget's address, so adding the same gadget again moves it. The bars
  // also become the gadget's owner, a link that Remove_Gadget must undo.
  bool Add_Gadget_At(SlotDataGadget* gadget, int bar, int group, int button) override {
    Places[gadget] = {bar, group, button};
    gadget->Set_Shortcut_Owner(this);
    return true;
  }
  // Uses the number of held gadgets as the button: with two already placed, the next one goes to
  // group 0, button 2.
  bool Add_Gadget_On_Bar(SlotDataGadget* gadget, int bar) override { return Add_Gadget_At(gadget, bar, 0, int(Places.size())); }
  bool Add_Gadget(SlotDataGadget* gadget) override { return Add_Gadget_On_Bar(gadget, 2); }
  // The three outputs are written only when the gadget is found; on false they keep whatever the
  // caller had in them.
  bool Find_Gadget(SlotDataGadget* gadget, int* bar, int* group, int* button) const override {
    auto it = Places.find(gadget);
    if (it == Places.end()) return false;
    *bar = it->second[0];
    *group = it->second[1];
    *button = it->second[2];
    return true;
  }
  // Drops the place and the gadget's link back to these bars together, so neither side points at
  // the other afterwards. The gadget itself is not released here.
  void Remove_Gadget(SlotDataGadget* gadget) override {
    Places.erase(gadget);
    gadget->Clear_Shortcut_Owner();
  }
  // The cast selects the overload above; without it this method would call itself without end.
  void Remove_Gadget(SlotDataShortcutGadget* gadget) override { Remove_Gadget(static_cast<SlotDataGadget*>(gadget)); }

  SpaceClientClass* Client;
  // Bar, group and button, in that order, by gadget. The pointers are plain and hold no reference.
  std::map<SlotDataGadget*, std::array<int, 3>> Places;
};

// Gadgets stand for key texts; the key "<gone/>" no longer yields one (its item was sold).
class KeySet : public ShortcutGadgetInterface {
 public:
  using ShortcutGadgetInterface::ShortcutGadgetInterface;
  // Slot 7 becomes the key "<7/>", the text the second test later finds in the file for its new
  // shortcut.
  SlotDataGadget* Create_Gadget(int32_t slot) override { return Make("<" + std::to_string(slot) + "/>"); }
  SlotDataGadget* Create_Gadget_From_Key(const char* key) override {
    return std::string(key) == "<gone/>" ? nullptr : Make(key);
  }
  // Answers from the texts noted by Make. A gadget not made there gets an empty text, and the
  // result is still true.
  bool Get_Key(SlotDataGadget* gadget, std::string& key) override {
    key = Keys[gadget];
    return true;
  }
  // Makes a new gadget on each call, even for an equal key, and notes the key so that Get_Key can
  // give it back when the places are saved.
  SlotDataGadget* Make(const std::string& key) {
    ReportCapture quiet;  // a gadget without window and renderer reports so
    auto* gadget = new SlotDataShortcutGadget(nullptr, nullptr, LayerClass());
    Keys[gadget] = key;
    return gadget;
  }
  std::map<SlotDataGadget*, std::string> Keys;
};

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so sounds of an earlier one would otherwise be counted here.
    ShortcutSounds.clear();
    SlotWindowHooks hooks;
    hooks.Play_Sound = [](const char* name) { ShortcutSounds.emplace_back(name); };
    // The hooks are shared by the whole process; the earlier ones are kept for TearDown to put
    // back.
    Previous = Set_Slot_Window_Hooks(hooks);
    // This number is the front part of the section names, "12345_PDA_CARGO" for instance, so it
    // has to be set before a KeySet is built.
    Client.Get_Ticket().FirstWord = 12345;
  }
  void TearDown() override { Set_Slot_Window_Hooks(Previous); }

  TempFolder Folder;
  invtest::TestClient Client;
  SlotWindowHooks Previous;
};

TEST_F(Shortcuts, RecordsAreCheckedAsTheyAreRead) {
  // 5 + 80 + 12 = 97 characters, well past the 63 that the check below speaks of.
  const std::string long_key = "<3/><" + std::string(80, 'S') + "/><ABILITY/>";
  // Records 0 and 3 are complete, 1 has a negative bar and 2 has no button line. The section of
  // player 99 holds a good record that must not turn up in this player's list.
  Folder.Write_Text("shortcut.ini", "[12345_PDA_CARGO]\nNum=4\n"
                                    "0_Bar=1\n0_Group=0\n0_Button=2\n0_Key=<12/>\n"
                                    "1_Bar=-1\n1_Group=0\n1_Button=0\n1_Key=<1/>\n"
                                    "2_Bar=0\n2_Group=0\n2_Key=<2/>\n"
                                    "3_Bar=2\n3_Group=1\n3_Button=0\n3_Key=" + long_key + "\n"
                                    "ShortcutBeenCreated=yes\n"
                                    "[99_PDA_CARGO]\nNum=1\n0_Bar=0\n0_Group=0\n0_Button=0\n0_Key=<5/>\n");
  ReportCapture reports;
  KeySet set("PDA_CARGO", &Client);
  EXPECT_EQ(set.Get_Section(), "12345_PDA_CARGO");
  EXPECT_TRUE(set.Was_Shortcut_Created());
  ASSERT_EQ(set.Get_Restore().size(), 2u);  // a negative bar and a missing button are skipped
  EXPECT_EQ(set.Get_Restore()[0].Key, "<12/>");
  EXPECT_EQ(set.Get_Restore()[0].Button, 2);
  // Record 3 of the file is entry 1 here, because skipped records leave no gap.
  EXPECT_EQ(set.Get_Restore()[1].Key, long_key);  // read whole, past 63 characters
  EXPECT_TRUE(reports.Has("bar < 0"));
  EXPECT_TRUE(reports.Has("button < 0"));

  // A count far beyond what is stored is bounded.
  Folder.Write_Text("shortcut.ini", "[12345_SHIP_CARGO]\nNum=2000000000\n");
  // 2000000000 still fits a 32-bit int, so it is the limit on records that catches it and not a
  // failed number conversion.
  KeySet huge("SHIP_CARGO", &Client);
  EXPECT_TRUE(huge.Get_Restore().empty());
  EXPECT_TRUE(reports.Has("Num > MAX_SHORTCUT_RECORDS"));
}

// Three records are stored, one is lost and one is added, so Num ends at 3 again, but with the
// records numbered anew.
TEST_F(Shortcuts, RestoredPlacesAreWrittenBackWithoutTheLostOnes) {
  Folder.Write_Text("shortcut.ini", "[12345_SHIP_EQUIP]\nName=Old\nNum=3\n"
                                    "0_Bar=0\n0_Group=0\n0_Button=1\n0_Key=<1/>\n"
                                    "1_Bar=0\n1_Group=0\n1_Button=2\n1_Key=<gone/>\n"
                                    "2_Bar=1\n2_Group=0\n2_Button=0\n2_Key=<4/>\n"
                                    "[12345_SHIP_CARGO]\nNum=0\n");
  auto* bars = new FakeBars(&Client);
  {
    // The inner scope ends the set before the file is read back, so anything it writes on its way
    // out is included.
    KeySet set("SHIP_EQUIP", &Client);
    EXPECT_EQ(set.Get_State(), ShortcutGadgetInterface::STATE_NONE);
    set.Attach(bars);
    EXPECT_EQ(set.Get_State(), ShortcutGadgetInterface::STATE_NOT_RESTORED);
    {
      ReportCapture reports;
      EXPECT_TRUE(set.Restore_Gadgets());
    }
    EXPECT_EQ(set.Get_State(), ShortcutGadgetInterface::STATE_RESTORED);
    EXPECT_EQ(set.Get_Gadgets().size(), 2u);
    EXPECT_TRUE(ShortcutSounds.empty());  // restored ones make no sound

    ASSERT_NE(set.Add_Shortcut(7), nullptr);
    EXPECT_EQ(ShortcutSounds, std::vector<std::string>{"shortcut_created_sn_1.wav"});
    // Detach empties the list and the bars, yet the file read below still has all three records:
    // the places have to be taken down before the gadgets leave the bars.
    set.Detach();
    EXPECT_TRUE(set.Get_Gadgets().empty());
    EXPECT_TRUE(bars->Places.empty());
  }
  bars->Release_Ref();
  INIClass written("shortcut.ini");
  EXPECT_EQ(written.Get_Int("12345_SHIP_EQUIP", "Num", -1), 3);
  EXPECT_EQ(written.Get_String("12345_SHIP_EQUIP", "0_Key", ""), StringClass("<1/>"));
  // "<4/>" was record 2 and moves up to 1 in place of the lost key; its bar, 1, moves with it, as
  // the check of 1_Bar shows.
  EXPECT_EQ(written.Get_String("12345_SHIP_EQUIP", "1_Key", ""), StringClass("<4/>"));
  EXPECT_EQ(written.Get_String("12345_SHIP_EQUIP", "2_Key", ""), StringClass("<7/>"));
  EXPECT_EQ(written.Get_Int("12345_SHIP_EQUIP", "1_Bar", -1), 1);
  // The file had no such line at the start; the flag comes from the shortcut added for slot 7.
  EXPECT_TRUE(written.Get_Bool("12345_SHIP_EQUIP", "ShortcutBeenCreated", false));
  EXPECT_NE(written.Find_Section("12345_SHIP_CARGO"), nullptr);  // other windows' sections stay
}

TEST_F(Shortcuts, SavingWritesOneSectionWholeAndTheNameAsOneValue) {
  Folder.Write_Text("shortcut.ini", "[12345_Skills]\nNum=2\n0_Bar=0\n0_Group=0\n0_Button=0\n0_Key=<1/>\n"
                                    "1_Bar=0\n1_Group=0\n1_Button=1\n1_Key=<2/>\n");
  {
    KeySet set("Skills", &Client);
    auto* bars = new FakeBars(&Client);
    set.Attach(bars);
    set.Detach();  // nothing was put back: the saved places are kept
    bars->Release_Ref();
  }
  INIClass kept("shortcut.ini");
  EXPECT_EQ(kept.Get_Int("12345_Skills", "Num", -1), 2);

  INIClass ini;
  // Written raw, the line breaks in this name would open the section a second time and set Num to
  // 99. Each break character becomes one space instead, so "\r\n" leaves two, and the brackets
  // stay as plain text of the value.
  Write_Shortcut_Section(ini, "12345_Skills", "Evil\r\n[12345_Skills]\nNum=99", {}, false);
  EXPECT_EQ(ini.Section_Count(), 1);
  EXPECT_EQ(ini.Get_Int("12345_Skills", "Num", -1), 0);  // no records: Num 0, the earlier ones gone
  EXPECT_EQ(ini.Get_Int("12345_Skills", "0_Bar", -1), -1);
  EXPECT_EQ(ini.Get_String("12345_Skills", "Name", ""), StringClass("Evil  [12345_Skills] Num=99"));
}

}  // namespace
