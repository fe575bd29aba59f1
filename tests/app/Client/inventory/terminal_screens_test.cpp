// The starbase terminals over small models: the category icon rows (packing, one icon per 0.1 s, the
// withdrawal), the station browser's page after twenty updates, and the manufacture, analysis and
// refinery screens against a lab whose replicated data is sent as the server sends it. Every message is
// checked byte for byte (113, 114, 115, 118 most significant byte first, 116 least significant first).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Client/interface/web_pages.h"
#include "app/Client/inventory/manufacture_icons.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/ui_analyze.h"
#include "app/Client/inventory/ui_manufacture.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_refinery.h"
#include "app/Client/inventory/ui_station_browser.h"
#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/packet_wire.h"

namespace terminal_screens_test {

// Runs the terminal screens against a lab that exists twice: Server is the server's copy of its
// data and Lab is the client's object that receives it. A test writes values into Server, passes
// the changed nodes to Send, and calls Frame so that the screen's Think takes them in. What the
// screen sends back gathers in Client.Sent and is compared with whole messages built by Big or
// Little. Time moves by the milliseconds given to Frame, so the two-second waits need no real
// delay. The icon row tests at the start use the row functions alone, without a lab.
constexpr int32_t PLAYER = 77;
constexpr int32_t LAB_ID = 900;

// Builds the expected message of two 32-bit values, a before b, high byte first. Big(115, PLAYER,
// 5002) carries 00 00 00 4D 00 00 13 8A, as 77 is 0x4D and 5002 is 0x138A. The cast to unsigned
// keeps the shift free of sign bits.
std::vector<uint8_t> Big(int16_t type, int32_t a, int32_t b) {
  std::vector<uint8_t> payload;
  for (int32_t v : {a, b})
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  return Message_Bytes(type, payload);
}
// The same two values with the low byte first: 0x01020304 goes out as 04 03 02 01. The refinery's
// recipe request, type 116, is the message compared with this one.
std::vector<uint8_t> Little(int16_t type, int32_t a, int32_t b) {
  std::vector<uint8_t> payload;
  for (int32_t v : {a, b})
    for (int shift = 0; shift <= 24; shift += 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  return Message_Bytes(type, payload);
}

// A client whose frame length the test sets.
class TerminalClient : public invtest::TestClient {
 public:
  // Writes the inherited frame length directly, so a test can let two seconds pass in one Think.
  void Set_Frame_Ms(uint32_t ms) { FrameElapsed = ms; }
};

// Records which pages a screen opens and closes, so tests can read Open[page] afterwards. The page
// number indexes the array unchecked and must be 0 to 3. There is no cargo page object here, so
// the screens run with a null one.
class TestPDA : public PDAPageHost {
 public:
  void Open_PDA_Page(int page) override { Open[page] = true; }
  void Close_PDA_Page(int page) override { Open[page] = false; }
  void Toggle_PDA_Page(int page) override { Open[page] = !Open[page]; }
  bool Is_PDA_Page_Open(int page) override { return Open[page]; }
  bool Is_Any_PDA_Page_Open() override { return Open[0] || Open[1] || Open[3]; }
  PDACargoInterface* Get_Cargo_Page() override { return nullptr; }
  bool Open[4] = {false, false, false, false};
};

// Returns a model with one named sub-object per part; the caller owns the reference. It is a
// WindowModel, so overlays that a slot gadget attaches later can find their container.
RenderObjClass* Model_With(const char* name, const std::vector<std::string>& parts) {
  auto* model = new slottest::WindowModel(name);
  for (const std::string& part : parts) {
    auto* sub = new uitest::TestModel(part);
    model->Add_Sub_Object(sub);
    // The model keeps its own reference to the part, so the creation reference is dropped.
    sub->Release_Ref();
  }
  return model;
}

// Adds the parts that the three terminal models share, named with the model's prefix: for "TSM03A"
// these are "TSM03A.E00" to "TSM03A.E05" and "TSM03A.RESULT". The names passed in stay without a
// prefix. The list is taken by value, so the caller's copy does not change.
std::vector<std::string> Parts(const char* model, std::vector<std::string> parts) {
  for (int i = 0; i < 6; ++i) parts.push_back(std::string(model) + ".E0" + std::to_string(i));
  parts.push_back(std::string(model) + ".RESULT");
  return parts;
}

// Lives at namespace scope because the sound hook captures nothing and could not reach a fixture
// member. It is separate from the list of the same name in slottest, and SetUp empties it for each
// test.
inline std::vector<std::string> Sounds;

// Holds the client, both copies of the lab and the one open screen. Screen owns a reference: a
// test that releases its screen by hand must null the pointer or replace it with a new screen
// before TearDown runs.
class Terminals : public uitest::UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    Sounds.clear();
    // Starts from the hooks in force and replaces just the sound one, so the others keep working;
    // TearDown puts the whole previous set back.
    SlotWindowHooks hooks = Get_Slot_Window_Hooks();
    hooks.Play_Sound = [](const char* name) { Sounds.emplace_back(name); };
    PreviousHooks = Set_Slot_Window_Hooks(hooks);
    Add_Model("TSM01A", [] {
      std::vector<std::string> parts = {"exit", "item00", "cat00", "sub00", "item00f", "cat00f", "sub00f",
                                        "recent00", "go", "tutorial", "name"};
      for (int i = 0; i < 10; ++i) parts.push_back("desc0" + std::to_string(i));
      // Positions 1 to 5 of the three rows, each with a partner whose name ends in "f", such as
      // "item03" and "item03f". Position 0 of each row is in the list above.
      for (const char* row : {"item", "cat", "sub"})
        for (int i = 1; i <= 5; ++i) {
          parts.push_back(std::string(row) + "0" + std::to_string(i));
          parts.push_back(std::string(row) + "0" + std::to_string(i) + "f");
        }
      return Model_With("TSM01A", Parts("TSM01A", parts));
    });
    Add_Model("TSM02A", [] {
      return Model_With("TSM02A", Parts("TSM02A", {"exit", "item00", "cat00", "sub00", "item00f", "cat00f", "sub00f",
                                                   "go", "inv", "tutorial"}));
    });
    Add_Model("TSM03A", [] {
      std::vector<std::string> parts = {"exit", "go", "tutorial"};
      for (int i = 0; i < 10; ++i) parts.push_back("desc0" + std::to_string(i));
      return Model_With("TSM03A", Parts("TSM03A", parts));
    });
    Add_Model("JWEB00", [] { return Model_With("JWEB00", {"exit", "exit_button", "Box01", "BROWSER"}); });
    // The same ID goes to the client object, to the Server tree and to Set_Manufacture_Lab_ID. The
    // last of these is how the screens find the lab: with 0 there they behave as if no lab
    // existed.
    Lab = new ClientObjectClass(Client.Get_Object_Session(), 39, LAB_ID);
    Client.Add_Object(Lab);
    Client.Set_Manufacture_Lab_ID(LAB_ID);
    Server.Attach_As_Root();
  }
  void TearDown() override {
    if (Screen != nullptr) {
      // Closing sends messages through Client and may play sounds, so it happens while the client
      // and the hooks are still in place. A screen that the test already closed is not closed a
      // second time.
      if (Screen->Is_Active()) Screen->Deactivate();
      Screen->Release_Ref();
    }
    Set_Slot_Window_Hooks(PreviousHooks);
    UIModelFixture::TearDown();
  }
  // The lab's members sent as the server sends them, then taken in by the screen's next frame.
  void Send(const std::vector<DeltaClass*>& nodes) { ASSERT_TRUE(invtest::Send_Update(nodes, Lab->Peek_Aux_Data())); }
  // One frame of the screen. The change marks are cleared after Think, so each frame sees what was
  // sent since the one before; two Sends without a Frame between them reach the screen together.
  void Frame(uint32_t ms = 16) {
    Client.Set_Frame_Ms(ms);
    Screen->Think();
    Lab->Clear_Aux_Changes();
  }
  // One path with a visible recipe category (top 0, second 1, third 2, ID 140) and two recipes.
  void Send_One_Path() {
    // The indexes 0, 1 and 2 are what the tests later read back as the screen's three selections
    // and as the digits in "IM_012.tga".
    MfgSubcategoryRecord* third = Server.PrimaryCategories->Get_Element(0)->Categories->Get_Element(1)->Subcategories->Get_Element(2);
    third->ID->Value = ItemCategoryType(140);
    third->Visible->Value = true;
    // A value written into Server stays on the server side until its node is listed in a Send.
    Send({third->ID, third->Visible});
  }
  void Send_Recipes(const std::vector<std::pair<std::string, int32_t>>& recipes, MfgFormulaArrayClass* list = nullptr) {
    // The default is the list of recipes for the chosen category; the recent attempts test passes
    // PreviousAttempts instead.
    if (list == nullptr) list = Server.KnownFormula;
    std::vector<DeltaClass*> nodes;
    for (size_t i = 0; i < recipes.size(); ++i) {
      // Entries are filled from 0 upwards and later ones are left alone, so a shorter list sent
      // second would keep the tail of the first.
      MfgFormulaRecord* entry = list->Get_Element(int(i));
      entry->ItemName->Set(recipes[i].first.c_str());
      entry->ItemID->Value = recipes[i].second;
      nodes.push_back(entry->ItemName);
      nodes.push_back(entry->ItemID);
    }
    Send(nodes);
  }
  // Sends the lab's state code. In these tests 10 enables go, 12 is a success, and the low codes
  // from 3 to 7 are failures.
  void Send_Validity(int32_t validity) {
    Server.Validity->Value = ManufacturingValidityType(validity);
    Send({Server.Validity});
  }
  template <class T>
  T* Open(T* screen) {
    // Stored before the gadgets are built and the screen is activated, so TearDown releases the
    // screen even when a test stops early. An earlier screen must be released first, as its
    // pointer is overwritten here.
    Screen = screen;
    screen->Build_Gadgets();
    screen->Activate();
    return screen;
  }

  TerminalClient Client;
  TestPDA PDA;
  ClientObjectClass* Lab = nullptr;
  ManufacturingLabAuxData Server{LAB_ID};
  // Owned reference. TearDown lets it go while the client, the PDA and the lab data it works with
  // are still alive.
  InterfaceClass* Screen = nullptr;
  SlotWindowHooks PreviousHooks;
};

// ---- the icon rows ----

TEST(ManufactureIcons, NamesByLevel) {
  struct Case {
    int32_t Level, Primary, Category, Index;
    const char* Tooltip;
    const char* Texture;
  };
  // The name joins the numbers of the path down to the level: level 1 with primary 2 and index 4
  // gives 24, and level 2 with 1, 0 and 2 gives 102. Levels above the one in use are passed as -1
  // and do not appear.
  const Case cases[] = {{0, -1, -1, 3, "ICON_3", "IM_3.tga"}, {1, 2, -1, 4, "ICON_24", "IM_24.tga"}, {2, 1, 0, 2, "ICON_102", "IM_102.tga"}};
  for (const Case& c : cases) {
    std::string tooltip, texture;
    Manufacture_Icon_Names(c.Level, c.Primary, c.Category, c.Index, tooltip, texture);
    EXPECT_EQ(tooltip, c.Tooltip);
    EXPECT_EQ(texture, c.Texture);
  }
}

// Builds a row of five buttons with their frames by hand, so that the packing and the reveal can
// be tested without a screen.
class IconRow : public uitest::UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    for (int i = 0; i < 5; ++i) {
      Buttons[i] = new uitest::TestModel("b" + std::to_string(i));
      Frames[i] = new uitest::TestModel("f" + std::to_string(i));
      Row.Gadgets[i] = new SubObjectButtonClass(Buttons[i], 0x55, 3);
      Row.Models[i] = Frames[i];
    }
  }
  void TearDown() override {
    for (int i = 0; i < 5; ++i) {
      // The gadget goes before the model it was built on, and then the fixture drops its own
      // references to both models.
      Destroy_Gadget(Row.Gadgets[i]);
      Buttons[i]->Release_Ref();
      Frames[i]->Release_Ref();
    }
    UIModelFixture::TearDown();
  }
  // An icon counts as shown when both its frame and its button are visible, so a false result
  // proves just that at least one of them is hidden.
  bool Shown(int i) const { return !Frames[i]->Is_Hidden() && !Buttons[i]->Is_Hidden(); }

  ManufactureIconRow Row{0};
  uitest::TestModel* Buttons[5] = {};
  uitest::TestModel* Frames[5] = {};
};

TEST_F(IconRow, PacksTheOfferedIconsAndRevealsOneEveryTenthOfASecond) {
  // A 1 leaves the icon out. Icons 0, 2 and 4 remain and are packed to the left, and the two free
  // positions get -1.
  const uint8_t exclude[5] = {0, 1, 0, 1, 0};
  Set_Manufacture_Icons(Row, exclude, -1, -1);
  const int expected[5] = {0, 2, 4, -1, -1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Row.Choices[i], expected[i]) << i;
    // A button is enabled as soon as its icon is chosen, before the reveal has made it visible.
    EXPECT_EQ(Row.Gadgets[i]->Is_Enabled(), i < 3) << i;
    EXPECT_FALSE(Shown(i)) << i;  // waiting for the reveal
  }
  // A frame of 250 ms reveals one icon, not two; the rest of the time reveals the next one.
  Update_Manufacture_Icons(Row, 0.25f);
  EXPECT_TRUE(Shown(0));
  EXPECT_FALSE(Shown(1));
  Update_Manufacture_Icons(Row, 0.0f);
  // The first step used 0.1 s of the 0.25 s, so 0.15 s was left over: enough for this icon. The
  // 0.05 s that remains is too little for the third.
  EXPECT_TRUE(Shown(1));
  Update_Manufacture_Icons(Row, 0.0f);
  EXPECT_FALSE(Shown(2));
  // The engine clock's frame steps drive the same.
  Frame(60);
  // Called without a time, the function takes the step of the engine clock: 60 ms on top of the 50
  // ms carried over passes the 0.1 s mark.
  Update_Manufacture_Icons(Row);
  EXPECT_TRUE(Shown(2));
  Update_Manufacture_Icons(Row, 0.1f);  // the fourth button is not offered: the reveal ends
  // Direction 0 means the row is at rest; the fourth position holds -1, so there is nothing more
  // to reveal.
  EXPECT_EQ(Row.RevealDirection, 0);
  EXPECT_FALSE(Shown(3));
  // Withdrawing goes right to left at the same pace.
  Row.RevealDirection = -1;
  // Withdrawing starts at the last icon shown, position 2, and disables its button as well as
  // hiding it.
  Update_Manufacture_Icons(Row, 0.1f);
  EXPECT_FALSE(Shown(2));
  EXPECT_FALSE(Row.Gadgets[2]->Is_Enabled());
  EXPECT_TRUE(Shown(1));
  Update_Manufacture_Icons(Row, 0.1f);
  Update_Manufacture_Icons(Row, 0.1f);
  EXPECT_FALSE(Shown(0));
  // Three steps hid positions 2, 1 and 0. The fourth finds nothing left, stops the row and leaves
  // Current at 0.
  Update_Manufacture_Icons(Row, 0.1f);
  EXPECT_EQ(Row.RevealDirection, 0);
  EXPECT_EQ(Row.Current, 0);
}

// ---- the station browser ----

TEST_F(Terminals, StationBrowserAsksForItsPageOnTheTwentiethUpdate) {
  auto* browser = new StationBrowserInterface(nullptr, &Client);
  Screen = browser;
  browser->Build_Gadgets();
  browser->Activate();
  // Nineteen updates, one short of the request. The count is of Think calls: no time is passed
  // between them.
  for (int i = 1; i < 20; ++i) browser->Think();
  EXPECT_FALSE(browser->Is_Page_Requested());
  browser->Think();
  EXPECT_TRUE(browser->Is_Page_Requested());
  EXPECT_FALSE(WebBrowserPagesClass::Get_Instance().Query_Page(StationBrowserInterface::PAGE));  // no browser: no page
  browser->Deactivate();
  // Closing withdraws the request, so the next opening has to count its twenty updates again.
  EXPECT_FALSE(browser->Is_Page_Requested());
  // Leaving before the countdown ends asks for no page.
  browser->Activate();
  for (int i = 0; i < 5; ++i) browser->Think();
  browser->Deactivate();
  EXPECT_FALSE(browser->Is_Page_Requested());
  // The countdown is reset as well; otherwise the five updates made here would shorten the wait
  // after the next opening.
  EXPECT_EQ(browser->Get_Countdown(), 0);
  // The two exits leave; the background and the rest are not commands of the window.
  EXPECT_TRUE(browser->Handle_Command(1));
  EXPECT_TRUE(browser->Handle_Command(2));
  EXPECT_FALSE(browser->Handle_Command(4));
  EXPECT_FALSE(browser->Handle_Command(3));
  EXPECT_EQ(Sounds, (std::vector<std::string>{"INTERFACE_MenuSlide01C.wav", "INTERFACE_MenuSlide01C.wav"}));
}

// ---- the manufacture screen ----

TEST_F(Terminals, ManufactureWalksOnePathToItsRecipesAndAttemptsOne) {
  Send_One_Path();
  // The category is already in the lab's data when the screen opens but no longer marked as
  // changed, so the screen must read it while opening and not wait for a change.
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new ManufactureInterface(nullptr, &Client, &PDA));
  EXPECT_TRUE(PDA.Open[0]);
  // Opening asks for the manufacture categories, and the one path leads straight to its recipes.
  ASSERT_EQ(Client.Sent.size(), 2u);
  // Message 113 tells the lab which terminal is in use: 1 for manufacture, 2 for analysis and 4
  // for the refinery, with 0 sent on closing. Message 114 asks for the recipes of one category by
  // its ID.
  EXPECT_EQ(Client.Sent[0], Big(113, PLAYER, 1));
  EXPECT_EQ(Client.Sent[1], Big(114, PLAYER, 140));
  EXPECT_EQ(screen->Get_Level(), ManufactureInterface::LEVEL_LIST);
  EXPECT_EQ(screen->Get_Selection(0), 0);
  EXPECT_EQ(screen->Get_Selection(1), 1);
  EXPECT_EQ(screen->Get_Selection(2), 2);
  // The recipe request is out but no answer has come, so the list stays at 0 lines until the next
  // Send and Frame.
  EXPECT_EQ(screen->Get_Waiting(), ManufactureInterface::WAIT_RECIPES);
  EXPECT_EQ(screen->Get_Count(), 0);
  EXPECT_EQ(screen->Get_Header_Texture(2), "IM_012.tga");

  // The recipes arrive; a list without an empty name lists every entry it has.
  Send_Recipes({{"Pulse Laser", 5001}, {"Ion Drive", 5002}});
  Frame();
  EXPECT_EQ(screen->Get_Waiting(), ManufactureInterface::WAIT_NONE);
  EXPECT_EQ(screen->Get_Count(), 2);
  EXPECT_EQ(screen->Get_Line(0), "Pulse Laser");
  EXPECT_EQ(screen->Get_Line(1), "Ion Drive");
  // Asking for a line past the end of the list gives an empty text.
  EXPECT_EQ(screen->Get_Line(2), "");

  // The second line asks for its recipe; go waits for "Validity" 10.
  Client.Sent.clear();
  // Line commands count up from COMMAND_LINE0, so +1 is the second entry and the message carries
  // its ID, 5002.
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_LINE0 + 1));
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(115, PLAYER, 5002)}));
  EXPECT_FALSE(screen->Is_Go_Enabled());
  // The three values go out in one Send, so a single frame sees the recipe's answer complete.
  Server.Validity->Value = ManufacturingValidityType(10);
  Server.Difficulty->Value = ManufacturingDifficultyType(1);
  Server.ManufactureComponents->Get_Element(0)->ItemTemplateID->Value = 7;
  Send({Server.Validity, Server.Difficulty, Server.ManufactureComponents->Get_Element(0)->ItemTemplateID});
  Frame();
  EXPECT_TRUE(screen->Is_Go_Enabled());
  EXPECT_EQ(screen->Get_Difficulty_Text(), "Automatic");

  // Go: the attempt, and for two seconds every command does nothing.
  Client.Sent.clear();
  Sounds.clear();
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_GO));
  // Message 118 with 1 starts the attempt; with 0 it cancels.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 1)}));
  // Go is switched off at once, before the lab has answered, so the same attempt cannot be sent
  // twice.
  EXPECT_FALSE(screen->Is_Go_Enabled());
  // The success is already here but must wait: it is read after the two-second timer has run out.
  Send_Validity(12);
  Frame(1000);
  // A swallowed command still returns true. That it did nothing is shown by the message count,
  // which stays at 1.
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_LINE0));
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0));
  EXPECT_EQ(Client.Sent.size(), 1u);
  // 1000 + 1001 ms passes the two seconds. This frame just ends the timer, and the result is read
  // in the next one.
  Frame(1001);  // the timer runs out
  EXPECT_EQ(screen->Get_Result_Text(), "");
  Frame();      // the result, and the recipe asked for again
  EXPECT_EQ(screen->Get_Result_Text(), "Attempt Succeeded");
  EXPECT_EQ(Client.Sent.back(), Big(115, PLAYER, 5002));
  EXPECT_EQ(Sounds, (std::vector<std::string>{"manufacture_1.wav", "success_1.wav"}));  // swallowed: not even a click
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_GO));  // shown for 2 s: swallowed
  EXPECT_EQ(Client.Sent.back(), Big(115, PLAYER, 5002));
  // The result has its own two seconds on screen, during which commands are swallowed too; after
  // them the text is emptied.
  Frame(2001);
  EXPECT_EQ(screen->Get_Result_Text(), "");

  // Closing cancels and tells the lab.
  Client.Sent.clear();
  screen->Deactivate();
  // The order matters: the attempt is cancelled first, then the lab is told that the terminal
  // closes.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0), Big(113, PLAYER, 0)}));
  EXPECT_FALSE(PDA.Open[0]);
  // Opening again while open only asks for the categories again.
  screen->Activate();
  Client.Sent.clear();
  screen->Activate();
  // No cancel and no new recipe request go out with it.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(113, PLAYER, 1)}));
}

TEST_F(Terminals, ManufactureHeadersAndRowsWalkTheLevels) {
  // Two top categories each with a visible path: nothing is chosen at first.
  for (int top = 0; top < 2; ++top) {
    // The visible paths are 0/0/0 with ID 150 and 1/0/1 with ID 151. The third-level position
    // differs so that a row position and a category index cannot be mistaken for each other.
    MfgSubcategoryRecord* third = Server.PrimaryCategories->Get_Element(top)->Categories->Get_Element(0)->Subcategories->Get_Element(top);
    third->ID->Value = ItemCategoryType(150 + top);
    third->Visible->Value = true;
    Send({third->ID, third->Visible});
  }
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new ManufactureInterface(nullptr, &Client, &PDA));
  // With two top categories to choose from, the screen does not walk on by itself and sends just
  // its opening message.
  EXPECT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(screen->Get_Level(), ManufactureInterface::LEVEL_NONE);
  // Header 0 opens the top level: its row offers both.
  Client.Sent.clear();
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0));
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0)}));  // a cancel
  EXPECT_EQ(screen->Get_Level(), 0);
  // Choices hold category indexes, packed from the left, with -1 after the last one offered.
  EXPECT_EQ(screen->Get_Row(0).Choices[0], 0);
  EXPECT_EQ(screen->Get_Row(0).Choices[1], 1);
  EXPECT_EQ(screen->Get_Row(0).Choices[2], -1);
  // The second icon chooses top category 1, then its only second and third levels by their rows.
  Client.Sent.clear();
  // Row commands are numbered five to a row: ROW0 + 1 is row 0 position 1, ROW0 + 5 is row 1
  // position 0, and ROW0 + 10 is row 2 position 0.
  screen->Handle_Command(ManufactureInterface::COMMAND_ROW0 + 1);
  EXPECT_EQ(screen->Get_Level(), 1);
  EXPECT_EQ(screen->Get_Selection(0), 1);
  EXPECT_EQ(screen->Get_Row(1).Choices[0], 0);
  EXPECT_EQ(screen->Get_Row(1).Choices[1], -1);
  EXPECT_EQ(screen->Get_Row(0).Choices[0], -1);  // the other rows are cleared
  screen->Handle_Command(ManufactureInterface::COMMAND_ROW0 + 5);
  EXPECT_EQ(screen->Get_Level(), 2);
  // The row's first position stands for category index 1, since index 0 is not visible. A click
  // must go through Choices to get the index.
  EXPECT_EQ(screen->Get_Row(2).Choices[0], 1);  // third-level position 1 is the visible one
  // An icon of a column that offers nothing does nothing.
  screen->Handle_Command(ManufactureInterface::COMMAND_ROW0 + 10 + 3);
  EXPECT_EQ(screen->Get_Level(), 2);
  screen->Handle_Command(ManufactureInterface::COMMAND_ROW0 + 10);
  EXPECT_EQ(screen->Get_Level(), ManufactureInterface::LEVEL_LIST);
  // Sent was cleared before the first icon was clicked, so the two steps in between sent nothing;
  // just the complete path 1/0/1 asks for its recipes, with ID 151.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(114, PLAYER, 151)}));
  // Clicking another header opens that level again; the open level's header shows the list.
  screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0 + 1);
  EXPECT_EQ(screen->Get_Level(), 1);
  // The same header a second time closes the level it opened: the list comes back and the row is
  // emptied.
  screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0 + 1);
  EXPECT_EQ(screen->Get_Level(), ManufactureInterface::LEVEL_LIST);
  EXPECT_EQ(screen->Get_Row(1).Choices[0], -1);
  // Commands of no gadget are not handled.
  EXPECT_FALSE(screen->Handle_Command(7));
  EXPECT_FALSE(screen->Handle_Command(40));
}

TEST_F(Terminals, ManufactureWithoutVisibleCategoriesOrLabOffersNothing) {
  auto* screen = Open(new ManufactureInterface(nullptr, &Client, &PDA));
  // NO_CATEGORIES is a different value from the -1 of a level where nothing is chosen yet, and it
  // ends up in the texture name as -2.
  EXPECT_EQ(screen->Get_Selection(0), ManufactureInterface::NO_CATEGORIES);
  EXPECT_EQ(screen->Get_Header_Texture(0), "IM_-2.tga");  // a name no texture has: the header hides
  screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0);
  EXPECT_EQ(screen->Get_Row(0).Choices[0], -1);
  screen->Deactivate();
  // Without a lab object the screen reads nothing and sends only its own opening and closing.
  Client.Set_Manufacture_Lab_ID(0);
  Client.Sent.clear();
  screen->Activate();
  Frame();
  EXPECT_FALSE(screen->Is_Go_Enabled());
  EXPECT_EQ(screen->Get_Count(), 0);
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_HEADER0));
  // The header command was accepted but sent no cancel, unlike the same command with a lab
  // present.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(113, PLAYER, 1)}));
}

TEST_F(Terminals, ManufactureRecentAttemptsListAndRestoreTheirCategory) {
  Send_One_Path();
  // The empty name in the second entry ends the list, so the third entry is never shown although
  // it has an ID.
  Send_Recipes({{"Old Shield", 6001}, {"", 0}, {"Hidden", 6003}}, Server.PreviousAttempts);
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new ManufactureInterface(nullptr, &Client, &PDA));
  Client.Sent.clear();
  EXPECT_TRUE(screen->Handle_Command(ManufactureInterface::COMMAND_RECENT));
  EXPECT_TRUE(screen->Is_Recent_Mode());
  EXPECT_EQ(screen->Get_Count(), 1);  // up to the first empty name
  EXPECT_EQ(screen->Get_Line(0), "Old Shield");
  // Recent attempts can come from different categories, so the headers lose their selection until
  // a recipe is picked.
  EXPECT_EQ(screen->Get_Selection(0), -1);
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0)}));
  Client.Sent.clear();
  screen->Handle_Command(ManufactureInterface::COMMAND_LINE0);
  // In recent mode the line's ID is taken from PreviousAttempts, here 6001.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(115, PLAYER, 6001)}));
  // Its components arrive with the recipe's category: the headers follow it.
  Server.CurrentItemCategory->Value = ItemCategoryType(140);
  Server.ManufactureComponents->Get_Element(0)->ItemTemplateID->Value = 9;
  Send({Server.CurrentItemCategory, Server.ManufactureComponents->Get_Element(0)->ItemTemplateID});
  Frame();
  // The lab sends just the category ID 140; the screen finds its place in the category tree and
  // gets the path 0/1/2 back.
  EXPECT_EQ(screen->Get_Selection(0), 0);
  EXPECT_EQ(screen->Get_Selection(1), 1);
  EXPECT_EQ(screen->Get_Selection(2), 2);
}

// ---- the script drives the manufacture screen ----

time_t g_now = 1000000;
// The script's clock in seconds. Script_Frame moves it on, so script waits do not depend on real
// time.
time_t Test_Now() { return g_now; }
// Ignores the time it is given, so log names stay the same while the clock moves. tm_mon counts
// from 0, so 2 is written as 03 and the name holds 03_07_09_05_03.
bool Test_Local(time_t, struct tm* out) {
  *out = {};
  out->tm_mon = 2;
  out->tm_mday = 7;
  out->tm_hour = 9;
  out->tm_min = 5;
  out->tm_sec = 3;
  out->tm_year = 126;
  return true;
}

// Adds the automation object and an empty working directory, because scripts and logs are opened
// by plain file names. The directory belongs to the whole process, so it has to be put back after
// each test.
class ScriptedTerminals : public Terminals {
 protected:
  void SetUp() override {
    Terminals::SetUp();
    Old = std::filesystem::current_path();
    // The process ID and the test name keep test programs that run at the same time out of each
    // other's files.
    Dir = std::filesystem::temp_directory_path() /
          ("terminal_test_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::filesystem::current_path(Dir);
  }
  void TearDown() override {
    // The screen is closed first, as closing can still write to a log in Dir. Then the old
    // directory is restored, and after that Dir can be removed.
    Terminals::TearDown();
    std::filesystem::current_path(Old);
    std::filesystem::remove_all(Dir);
  }
  // A file that cannot be opened gives an empty text, so a log that was never written fails the
  // search in the test.
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Script_Frame(uint32_t ms = 16) {
    // One second passes for the script in each frame, whatever length the frame has for the
    // screen.
    ++g_now;
    Frame(ms);
  }
  std::filesystem::path Old, Dir;
  QAAutomationClass QA{QAAutomationClass::Clock{&Test_Now, &Test_Local}};
};

TEST_F(ScriptedTerminals, TheManufactureScriptChoosesGoesLogsAndStopsWithTheScreen) {
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // script is started. The long wait at the end keeps the script running through the rest of the
  // test.
  std::ofstream("Manufacture_Automation_Script.txt") << "RetryBegin\nSelectFirstRecipe\nManufacture\nWaitSeconds 100\n";
  Send_One_Path();
  Lab->Clear_Aux_Changes();
  // The screen is opened before the script is started, because opening it would stop a running
  // script.
  auto* screen = Open(new ManufactureInterface(nullptr, &Client, &PDA, &QA));
  Send_Recipes({{"Pulse Laser", 5001}});
  Frame();
  Send_Validity(10);
  Frame();
  QA.Toggle_Manufacture(PLAYER, nullptr);
  ASSERT_TRUE(QA.Is_Manufacture_Running());
  Client.Sent.clear();
  Script_Frame();  // RetryBegin
  Script_Frame();  // SelectFirstRecipe: the first line's recipe
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(115, PLAYER, 5001)}));
  // The script raises this flag and the screen clears it when it has acted, so one script line
  // gives one request. ManufactureGo works the same way.
  EXPECT_FALSE(QA.ManufactureFirstRecipe);
  Script_Frame();  // Manufacture: go
  EXPECT_EQ(Client.Sent.back(), Big(118, PLAYER, 1));
  EXPECT_FALSE(QA.ManufactureGo);
  // Code 4 is a failure here. The 2100 ms frame ends the attempt's timer and the frame after it
  // reads the result.
  Send_Validity(4);
  Script_Frame(2100);
  Script_Frame();  // the failure is logged and the script goes back to its retry line
  EXPECT_EQ(screen->Get_Result_Text(), "Attempt Failed");
  // The failure sent the script back to RetryBegin and was counted once.
  EXPECT_EQ(QA.Get_Retry_Count(), 1);
  screen->Deactivate();
  EXPECT_FALSE(QA.Is_Manufacture_Running());
  // The space before ".txt" is part of the file name.
  const std::string log = Read("QA_ManufactureLog03_07_09_05_03 .txt");
  EXPECT_NE(log.find(" >>>>>> GAME_RESULT : Attempt Failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Stop_Manufacture : User Deactivated Manufacture Panel"), std::string::npos) << log;
}

TEST_F(ScriptedTerminals, OpeningAScreenStopsItsRunningScript) {
  std::ofstream("Manufacture_Automation_Script.txt") << "WaitSeconds 100\n";
  std::ofstream("Analyze_Automation_Script.txt") << "WaitSeconds 100\n";
  // The script is started with no screen open, so the opening below finds it running and has to
  // stop it.
  QA.Toggle_Manufacture(PLAYER, nullptr);
  Open(new ManufactureInterface(nullptr, &Client, &PDA, &QA));
  EXPECT_FALSE(QA.Is_Manufacture_Running());
  EXPECT_NE(Read("QA_ManufactureLog03_07_09_05_03 .txt").find("User Activated Manufacture Panel : Reset"), std::string::npos);
  Screen->Deactivate();
  // Open overwrites the fixture's pointer, so the first screen is released by hand before the
  // second is made.
  Screen->Release_Ref();
  QA.Toggle_Analyze(PLAYER, nullptr);
  Screen = nullptr;
  Open(new AnalyzeInterface(nullptr, &Client, &PDA, &QA));
  EXPECT_FALSE(QA.Is_Analyze_Running());
  EXPECT_NE(Read("QA_AnalyzeLog03_07_09_05_03 .txt").find("User Activated Analyze Panel : Reset"), std::string::npos);
}

TEST_F(ScriptedTerminals, TheAnalyzeScriptGoesAndTakesTheItemBack) {
  std::ofstream("Analyze_Automation_Script.txt") << "Analyze\nStoreAnalyzedInventory\nWaitSeconds 100\n";
  // Mode 2 makes the terminal analyse; mode 3 makes it dismantle.
  Server.Mode->Value = ManufacturingModeType(2);
  Server.Validity->Value = ManufacturingValidityType(10);
  Send({Server.Mode, Server.Validity});
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new AnalyzeInterface(nullptr, &Client, &PDA, &QA));
  QA.Toggle_Analyze(PLAYER, nullptr);
  Client.Sent.clear();
  Script_Frame();  // Analyze: go
  EXPECT_TRUE(screen->Is_Pending());
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 1)}));
  Script_Frame();  // the item's return waits while the attempt is pending
  // Still just the attempt: a return would have added a cancel, message 118 with 0.
  EXPECT_EQ(Client.Sent.size(), 1u);
  EXPECT_FALSE(QA.AnalyzeReturnItem);
}

// ---- the analysis screen ----

TEST_F(Terminals, AnalysisShowsTheOutcomeAndTheLearnedCategory) {
  Send_One_Path();
  Server.Mode->Value = ManufacturingModeType(2);
  Server.Validity->Value = ManufacturingValidityType(10);
  Server.Difficulty->Value = ManufacturingDifficultyType(1);
  Server.NegotiatedCost->Value = 250;
  Send({Server.Mode, Server.Validity, Server.Difficulty, Server.NegotiatedCost});
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new AnalyzeInterface(nullptr, &Client, &PDA));
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0], Big(113, PLAYER, 2));
  EXPECT_TRUE(screen->Is_Go_Enabled());
  EXPECT_EQ(screen->Get_Slot_Text(1), "Analyze");
  EXPECT_EQ(screen->Get_Slot_Text(3), "250");
  // Difficulty 1 reads "Very Easy" here, while the manufacture screen shows "Automatic" for the
  // same value.
  EXPECT_EQ(screen->Get_Slot_Text(4), "Very Easy");
  // The icons are not commands.
  for (uint32_t command : {2u, 3u, 4u}) EXPECT_FALSE(screen->Handle_Command(command));

  Client.Sent.clear();
  EXPECT_TRUE(screen->Handle_Command(AnalyzeInterface::COMMAND_GO));
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 1)}));
  EXPECT_EQ(screen->Get_Slot_Text(5), "Analyzing Target");
  EXPECT_FALSE(screen->Is_Go_Enabled());
  // While pending, go and the item's return are refused.
  EXPECT_FALSE(screen->Handle_Command(AnalyzeInterface::COMMAND_INV));
  // The category is sent with the success so that the screen can place ID 140 in the tree and show
  // its path as icons.
  Server.CurrentItemCategory->Value = ItemCategoryType(140);
  Server.Validity->Value = ManufacturingValidityType(12);
  Send({Server.CurrentItemCategory, Server.Validity});
  Frame(2100);  // the attempt's two seconds
  Frame();      // the outcome
  EXPECT_FALSE(screen->Is_Pending());
  EXPECT_EQ(screen->Get_Slot_Text(5), "Attempt Succeeded");
  EXPECT_EQ(screen->Get_Slot_Text(6), "Formula Added");
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(screen->Is_Icon_Shown(n)) << n;
  // Each icon adds one level of the path 0/1/2 to its name: 0, then 01, then 012.
  EXPECT_EQ(screen->Get_Icon_Texture(0), "IM_0.tga");
  EXPECT_EQ(screen->Get_Icon_Texture(1), "IM_01.tga");
  EXPECT_EQ(screen->Get_Icon_Texture(2), "IM_012.tga");
  Frame(2100);
  EXPECT_EQ(screen->Get_Slot_Text(5), "");
  // The item back: a cancel, and the icons go.
  Client.Sent.clear();
  // The command refused earlier is accepted now, because the attempt is no longer pending.
  EXPECT_TRUE(screen->Handle_Command(AnalyzeInterface::COMMAND_INV));
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0)}));
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(screen->Is_Icon_Shown(n)) << n;
}

TEST_F(Terminals, AnalysisLetsThePlayerLeaveWhileAnAttemptIsPending) {
  Server.Mode->Value = ManufacturingModeType(3);
  Server.Validity->Value = ManufacturingValidityType(10);
  Send({Server.Mode, Server.Validity});
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new AnalyzeInterface(nullptr, &Client, &PDA));
  EXPECT_EQ(screen->Get_Slot_Text(1), "Dismantle");
  screen->Handle_Command(AnalyzeInterface::COMMAND_GO);
  EXPECT_EQ(screen->Get_Slot_Text(5), "Dismantling Target");
  // The lab never answers: exit (and Escape, the same command) still leaves, cancelling on the way.
  for (int i = 0; i < 5; ++i) Frame(1000);
  // Five seconds are well past the two-second timer, yet the code is still 10, so the attempt
  // stays pending: time alone does not end it.
  ASSERT_TRUE(screen->Is_Pending());
  EXPECT_TRUE(screen->Handle_Command(AnalyzeInterface::COMMAND_EXIT));
  // Cleared after the exit command, so the two messages below are known to come from the closing
  // itself.
  Client.Sent.clear();
  screen->Deactivate();
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0), Big(113, PLAYER, 0)}));
  EXPECT_FALSE(screen->Is_Pending());
}

TEST_F(Terminals, AnalysisShowsTheLabsRefusalAndDismantlingShowsNoIcons) {
  Send_One_Path();
  Server.Mode->Value = ManufacturingModeType(3);
  Server.Validity->Value = ManufacturingValidityType(10);
  Send({Server.Mode, Server.Validity});
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new AnalyzeInterface(nullptr, &Client, &PDA));
  // An empty refusal text leaves the result line as it was.
  Server.Validity->Value = ManufacturingValidityType(6);
  Send({Server.Validity});
  Frame();
  // Code 6 came without a text, so there is nothing to show on the result line.
  EXPECT_EQ(screen->Get_Slot_Text(6), "");
  Server.FailureMessage->Set("Your cargo hold is locked.");
  Server.Validity->Value = ManufacturingValidityType(10);
  Send({Server.FailureMessage, Server.Validity});
  Frame();
  EXPECT_EQ(screen->Get_Slot_Text(6), "Your cargo hold is locked.");
  // The target panel takes no drags while the refusal shows, and does again after it.
  EXPECT_EQ(screen->Peek_Target_Panel()->Get_Flags() & SlotDataInterface::SLOT_DRAGGABLE, 0u);
  // The refusal is shown for two seconds like a result, and dragging comes back when it ends.
  Frame(2100);
  EXPECT_NE(screen->Peek_Target_Panel()->Get_Flags() & SlotDataInterface::SLOT_DRAGGABLE, 0u);
  Server.FailureMessage->Set("");
  Send({Server.FailureMessage});
  Frame();
  screen->Handle_Command(AnalyzeInterface::COMMAND_GO);
  Server.CurrentItemCategory->Value = ItemCategoryType(140);
  Server.Validity->Value = ManufacturingValidityType(12);
  Send({Server.CurrentItemCategory, Server.Validity});
  Frame(2100);
  Frame();
  EXPECT_EQ(screen->Get_Slot_Text(6), "Target Dismantled");
  // Category 140 was sent here as well, so it is the dismantle mode that keeps the icons hidden.
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(screen->Is_Icon_Shown(n)) << n;
}

// ---- the validity texts ----

TEST_F(Terminals, FailingValiditiesAreToldInTheChatPanelByScreen) {
  struct Case {
    int Screen;  // 0 manufacture, 1 analysis, 2 refinery
    int32_t Validity;
    const char* Text;  // null: nothing told
  };
  // A null text covers the success code 12 and also code 4 on the analysis and refinery screens,
  // which tell the player nothing for it.
  const Case cases[] = {
      {0, 3, "Insufficient credits to manufacture item."},
      {0, 4, "One or more missing components required to manufacture item."},
      {0, 5, "More empty cargo space required to manufacture item."},
      {0, 6, "Not qualified to manufacture this item."},
      {0, 7, "Item too difficult to manufacture."},
      {0, 12, nullptr},
      {1, 3, "Insufficient credits to analyze or dismantle item."},
      {1, 4, nullptr},
      {1, 5, "More empty cargo space required to dismantle item."},
      {1, 6, "Not qualified to analyze or dismantle this item."},
      {1, 7, "Item too difficult to analyze or dismantle."},
      {2, 3, "Insufficient credits to refine item."},
      {2, 4, nullptr},
      {2, 5, "More empty cargo space required to refine item."},
      {2, 6, "Not qualified to refine item."},
      {2, 7, "Item too difficult to refine."},
  };
  for (const Case& c : cases) {
    // The code is in place and its change mark cleared before the screen opens, so the text must
    // come from the opening; no frame is run.
    Send_Validity(c.Validity);
    Lab->Clear_Aux_Changes();
    LabTerminalInterface* screen = nullptr;
    if (c.Screen == 0) {
      screen = Open(new ManufactureInterface(nullptr, &Client, &PDA));
    } else if (c.Screen == 1) {
      screen = Open(new AnalyzeInterface(nullptr, &Client, &PDA));
    } else {
      screen = Open(new RefineryInterface(nullptr, &Client, &PDA));
    }
    EXPECT_EQ(screen->Get_Chat_Count() > 0, c.Text != nullptr) << c.Screen << " " << c.Validity;
    // The null texts must be skipped, as comparing a string with a null pointer is undefined.
    if (c.Text != nullptr) {
      EXPECT_EQ(screen->Get_Last_Chat(), c.Text) << c.Screen << " " << c.Validity;
    }
    // The loop opens a new screen for each case, so this one is closed and released here; the null
    // keeps TearDown from releasing it again.
    screen->Deactivate();
    screen->Release_Ref();
    Screen = nullptr;
  }
}

// ---- the refinery screen ----

TEST_F(Terminals, RefineryChoosesARecipeAndReadsTheOutcomeWhenTheProductChanges) {
  Send_Validity(10);
  Lab->Clear_Aux_Changes();
  auto* screen = Open(new RefineryInterface(nullptr, &Client, &PDA));
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0], Big(113, PLAYER, 4));
  EXPECT_EQ(screen->Get_Waiting(), RefineryInterface::WAIT_LIST);
  // At 70 characters the name is longer than the 63 that a line shows.
  const std::string long_name(70, 'x');
  Send_Recipes({{"Refined Ore", 0x01020304}, {long_name, 8002}});
  Frame();
  EXPECT_EQ(screen->Get_Count(), 2);
  EXPECT_EQ(screen->Get_Line(1), std::string(63, 'x'));  // cut on its line

  // Without a chosen recipe go does nothing, even when offered.
  EXPECT_TRUE(screen->Is_Go_Enabled());
  Client.Sent.clear();
  // The lab's code 10 enables the button, but the attempt also needs a chosen recipe, so nothing
  // is sent.
  screen->Handle_Command(RefineryInterface::COMMAND_GO);
  EXPECT_TRUE(Client.Sent.empty());
  // The first line's recipe, little-endian.
  screen->Handle_Command(RefineryInterface::COMMAND_LINE0);
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Little(116, PLAYER, 0x01020304)}));
  EXPECT_EQ(screen->Get_Waiting(), RefineryInterface::WAIT_RECIPE);
  Client.Sent.clear();
  screen->Handle_Command(RefineryInterface::COMMAND_GO);
  // The attempt is sent high byte first, although the recipe request just before it was low byte
  // first.
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 1)}));
  // No fixed delay: nothing until the product changes, however long it takes.
  Frame(5000);
  EXPECT_EQ(screen->Get_Result_Text(), "");
  Server.Validity->Value = ManufacturingValidityType(12);
  // The changed product is what makes the screen read the code. The 77 is an item template ID here
  // and has nothing to do with PLAYER.
  Server.ManufactureTarget->Get_Element(0)->ItemTemplateID->Value = 77;
  Send({Server.Validity, Server.ManufactureTarget->Get_Element(0)->ItemTemplateID});
  Frame();
  EXPECT_EQ(screen->Get_Result_Text(), "Attempt Succeeded");
  EXPECT_EQ(Client.Sent.back(), Little(116, PLAYER, 0x01020304));  // the recipe asked for again
  EXPECT_TRUE(screen->Handle_Command(RefineryInterface::COMMAND_EXIT));  // swallowed while shown
  // The command returned true either way, so the sound tells the difference: the last one is still
  // the success and not a click.
  EXPECT_EQ(Sounds.back(), "success_1.wav");
  Frame(2100);
  EXPECT_EQ(screen->Get_Result_Text(), "");
  EXPECT_TRUE(screen->Handle_Command(RefineryInterface::COMMAND_EXIT));
  // With the result gone, the same command is carried out and its click is heard.
  EXPECT_EQ(Sounds.back(), "Roll_Select02b.wav");
  EXPECT_FALSE(screen->Handle_Command(3));
  Client.Sent.clear();
  screen->Deactivate();
  EXPECT_EQ(Client.Sent, (std::vector<std::vector<uint8_t>>{Big(118, PLAYER, 0), Big(113, PLAYER, 0)}));
}

}  // namespace terminal_screens_test
