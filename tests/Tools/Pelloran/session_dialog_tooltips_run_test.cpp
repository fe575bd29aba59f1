// The option, help and petition dialogs of the game session, its social windows, maps and cargo pages
// as a player meets them, run headless against the scripted sector server (tests/support/session_run.h)
// with the sample set's models and tooltip file: each window is opened the way the program offers it
// (the chat panel's menus clicked open, the Escape key in space, the PDA's commands and keys, the
// buttons of another dialog), then the mouse rests on each of its buttons until the tooltip window
// shows, and the text that window draws is the button's tooltip from the sample set.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/ui_ping.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/interface/combo_box.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/options/ui_petition.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_slash_commands.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/session_run.h"

namespace dialogtips {

// A button of a dialog (by its command) and the tooltip the sample set gives it.
struct Tip {
  uint32_t Command;
  const char* Text;
};

class DialogTooltipsSessionRun : public sessiontest::SessionRun {
 protected:
  // The session entered with the player's ship in an empty sector.
  void Open_Sector() {
    ASSERT_TRUE(Enter_Own_Ship_Sector());
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
  }

  // The chat panel's menu clicked open, then its row of that item.
  void Choose(int menu, const char* item) {
    ComboBoxClass* combo = Panel->Peek_Menu(menu);
    ASSERT_NE(combo, nullptr);
    Click_Control(combo->Peek_Text_Field());
    Simulate_Ms(500);
    ComboBoxRowGadget* row = nullptr;
    for (int i = 0; combo->Peek_Row(i) != nullptr; ++i)
      if (std::string(combo->Peek_Row(i)->Get_Text()) == item) row = combo->Peek_Row(i);
    ASSERT_NE(row, nullptr) << item << " is not a row of the open menu";
    Click_Control(row);
  }

  // Each button's tooltip in turn; the screen with the last one showing is looked at as every session
  // screen is (texts inside their boxes, no window over another's controls) unless `look` is false.
  void Expect_Tips(const char* what, InterfaceClass* dialog, const std::vector<Tip>& tips, bool look = true) {
    ASSERT_NE(dialog, nullptr) << what;
    ASSERT_TRUE(dialog->Is_Active()) << what;
    for (const Tip& tip : tips) EXPECT_EQ(Hover_Tool_Tip(dialog->Peek_Gadget_Of(tip.Command)), tip.Text) << what << ", command " << tip.Command;
    if (!look) return Mouse_Away();
    std::string name = std::string("tooltip_") + what;
    std::replace(name.begin(), name.end(), ' ', '_');
    Screen_Shot(name);
    Mouse_Away();
  }

  // A setting dialog of the chat panel's menus: the menu and its row that open it, its buttons'
  // tooltips, and a word one of its buttons reads (none when null).
  struct Menu {
    int Menu;
    const char* Item;
    std::vector<Tip> Tips;
    const char* Caption = nullptr;
  };
  // The buttons of the setting screens that only tick, keep or forget.
  static std::vector<Tip> Check_Tips() {
    return {{1, "Close without changes"}, {2, "Keep the ticked settings"}, {3, "Forget the changes"}};
  }
  // Each dialog opened from its menu in turn, its tooltips read, then closed by its exit button.
  void Expect_Menus_Tips(const std::vector<Menu>& menus) {
    for (const Menu& m : menus) {
      SCOPED_TRACE(m.Item);
      Choose(m.Menu, m.Item);
      ChatPanelBaseClass* dialog = Panel->Peek_Menu_Window();
      Expect_Tips(m.Item, dialog, m.Tips);
      if (m.Caption != nullptr) {
        EXPECT_TRUE(probe::Was_Drawn(Screens, m.Caption)) << "a button reads \"" << m.Caption << "\"";
      }
      if (dialog != nullptr) Click_Control(dialog->Peek_Gadget_Of(1));
      EXPECT_EQ(Panel->Peek_Menu_Window(), nullptr) << "closed by its exit button";
    }
  }

  // The petition window, opened from the chat panel's help menu.
  void Open_Petition() {
    ASSERT_NO_FATAL_FAILURE(Open_Sector());
    Choose(ChatPanelInterface::MENU_HELP, "Petition");
    Petition = dynamic_cast<PetitionInterface*>(Panel->Peek_Menu_Window());
    ASSERT_NE(Petition, nullptr);
  }
  // The buttons of a petition's text window, for a question and for a complaint alike.
  static std::vector<Tip> Entry_Tips() {
    return {{1, "Cancel the petition and close"},
            {2, "Back to the categories"},
            {3, "Send the petition to the support staff"},
            {4, "Type a short subject"},
            {6, "Describe the problem here"}};
  }

  ChatPanelInterface* Panel = nullptr;
  PetitionInterface* Petition = nullptr;
};

// The chat panel's menus open the setting screens, the key screen and the command list; the Escape
// key in space the quit screen; the PDA's options command the main options; the graphics screen's
// resolution button the account screen's note. Each test takes a few of them, so that each stays short
// under a slow build.
TEST_F(DialogTooltipsSessionRun, TheChannelAndHelpMenusDialogsShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  Expect_Menus_Tips({
      {ChatPanelInterface::MENU_CHANNELS, "Set Messages", Check_Tips()},
      {ChatPanelInterface::MENU_CHANNELS, "Set Channels",
       {{1, "Close without changes"}, {2, "Join the ticked channels and leave the others"}, {3, "Forget the changes"}}},
      {ChatPanelInterface::MENU_HELP, "Commands", {{1, "Close the list of commands"}, {2, "Done: close the list"}}, "Done"},
  });
}

TEST_F(DialogTooltipsSessionRun, TheOptionsMenusDialogsShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  Expect_Menus_Tips({
      {ChatPanelInterface::MENU_OPTIONS, "Camera", Check_Tips()},
      {ChatPanelInterface::MENU_OPTIONS, "Sound", {{1, "Close and undo what you tried"}, {2, "Keep these settings"}, {3, "Undo the changes"}}},
      {ChatPanelInterface::MENU_OPTIONS, "Interface", {{1, "Close and undo what you tried"}, {2, "Keep these settings"}}},
  });
}

TEST_F(DialogTooltipsSessionRun, TheKeyScreensButtonsShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  Expect_Menus_Tips({
      {ChatPanelInterface::MENU_OPTIONS, "Control",
       {{1, "Close and undo unsaved changes"},
        {2, "Undo unsaved changes and close"},
        {3, "Save your keys and close"},
        {4, "Use the first set of default keys"},
        {5, "Use the second set of default keys (the arrows tilt)"},
        {6, "Keys for choosing targets"},
        {7, "Keys for weapons and devices"},
        {8, "Keys for chat"},
        {9, "Keys for flying"},
        {10, "Keys for windows and maps"},
        {11, "Keys for the camera"}}},
  });
}

TEST_F(DialogTooltipsSessionRun, TheQuitMainGraphicsAndAccountScreensShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  // The quit screen, by Escape in space.
  Press_Key(VK_ESCAPE);
  Simulate_Ms(200);
  auto* quit = dynamic_cast<OptionQuitInterface*>(Panel->Peek_Option_Window());
  Expect_Tips("quit", quit,
              {{1, "Close and keep playing"},
               {2, "Keep playing"},
               {3, "Quit the game to the desktop (Alt+Q)"},
               {4, "Choose another character (Alt+C)"},
               {5, "Log out to the login screen (Alt+L)"}});
  if (quit != nullptr) Click_Control(quit->Peek_Gadget_Of(1));

  // The main options, by the PDA's options command.
  PDAInterface* pda = As_PDA(Space_Client()->Peek_PDA());
  ASSERT_NE(pda, nullptr);
  pda->Handle_Command(PDAInterface::COMMAND_OPTIONS);
  Simulate_Ms(200);
  auto* main = dynamic_cast<OptionMainInterface*>(Panel->Peek_Option_Window());
  Expect_Tips("main", main,
              {{1, "Close the options and save them"},
               {2, "When the camera follows what happens"},
               {3, "Change the keys of each action"},
               {4, "How soon tooltips appear"},
               {5, "Brightness and detail of the picture"},
               {6, "Volume of music, effects and speech"},
               {7, "Who made the game"}});

  // Its graphics button opens the graphics screen, whose resolution button opens the account note.
  ASSERT_NE(main, nullptr);
  Click_Control(main->Peek_Gadget_Of(5));
  auto* graphics = dynamic_cast<OptionSliderInterface*>(Panel->Peek_Option_Window());
  Expect_Tips("graphics", graphics,
              {{1, "Close and undo what you tried"}, {2, "Keep these settings"}, {3, "Undo the changes"}, {4, "How to change the screen resolution"}});
  ASSERT_NE(graphics, nullptr);
  Click_Control(graphics->Peek_Gadget_Of(4));
  auto* account = dynamic_cast<OptionAccountInterface*>(Panel->Peek_Option_Window());
  Expect_Tips("account", account, {{1, "Close"}, {2, "Close this note"}});
}

// The petition from the chat panel's help menu: the category buttons, and the petition's text window
// that gameplay opens beside them (and the gameplay button's tooltip while it is open).
TEST_F(DialogTooltipsSessionRun, ThePetitionsCategoriesAndItsTextWindowShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Petition());
  Expect_Tips("petition", Petition,
              {{1, "Close"},
               {2, "Look for answers in the knowledge base"},
               {3, "Report a fault in the game"},
               {4, "Questions about your account and payments"},
               {5, "Ask the support staff about playing"},
               {6, "Your ship is stuck and cannot move"},
               {7, "Complain about another player"}});

  Click_Control(Petition->Peek_Gadget_Of(5));
  auto* entry = dynamic_cast<PetitionEntryInterface*>(Petition->Peek_Sub_Window());
  Expect_Tips("gameplay entry", entry, Entry_Tips());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Hover_Tool_Tip(Petition->Peek_Gadget_Of(5)), "Write your question in the window beside") << "gameplay while its entry is open";
  Click_Control(entry->Peek_Gadget_Of(2));
  EXPECT_EQ(Petition->Peek_Sub_Window(), nullptr) << "back closes the entry";
  EXPECT_EQ(Hover_Tool_Tip(Petition->Peek_Gadget_Of(5)), "Ask the support staff about playing") << "gameplay after its entry closed";
}

// The petition's complaint about a player, with its names window and its text window.
TEST_F(DialogTooltipsSessionRun, ThePetitionsComplaintAboutAPlayerShowsItsTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Petition());
  Click_Control(Petition->Peek_Gadget_Of(7));
  auto* player = dynamic_cast<PetitionPlayerInterface*>(Petition->Peek_Sub_Window());
  Expect_Tips("player", player,
              {{1, "Close"},
               {2, "The player's name is offensive"},
               {3, "The player harasses you in chat"},
               {4, "The player harasses you in space"},
               {5, "The player floods the chat"},
               {6, "The player cheats"}});
  ASSERT_NE(player, nullptr);
  Click_Control(player->Peek_Gadget_Of(2));
  auto* player_entry = dynamic_cast<PetitionPlayerEntryInterface*>(player->Peek_Sub_Window());
  ASSERT_NE(player_entry, nullptr);
  Expect_Tips("names", player_entry->Peek_Name_Window(), {{1, "Add the name of the player you target"}, {2, "Type the players' names"}});
  Expect_Tips("player entry", player_entry, Entry_Tips());
}

// The social windows from the chat panel's menu: the friends list showing the friend tooltips that
// replace its first ones, the ignore list, the group window. (The ignore list and the group window are
// not looked at here: where they sit beside the chat menu is the layout's matter.)
TEST_F(DialogTooltipsSessionRun, TheSocialWindowsShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  struct Window {
    const char* Item;
    std::vector<Tip> Tips;
    bool Look;
  };
  const Window windows[] = {
      {"Friends List", {{1, "Close the friends list"}, {2, "Add a friend by name"}, {6, "Sort by name"}, {7, "Sort by where they are"}}, true},
      {"Ignore List", {{1, "Close the ignore list"}, {2, "Ignore a player by name"}}, false},
      {"Find / Leave", {{1, "Close"}, {2, "Tell others you are looking for a group"}, {3, "List the players looking for a group"}}, false},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.Item);
    Panel->Handle_Menu_Choice(w.Item);
    Simulate_Ms(200);
    Expect_Tips(w.Item, Panel->Peek_Menu_Window(), w.Tips, w.Look);
  }
  if (Panel->Peek_Menu_Window() != nullptr) Click_Control(Panel->Peek_Menu_Window()->Peek_Gadget_Of(1));
  EXPECT_EQ(Panel->Peek_Menu_Window(), nullptr) << "closed by its exit button";
}

// The windows the PDA's keys open in space: the star map and the galaxy map (the map switch names the
// other map), the connection light, and the cargo and equipment pages.
TEST_F(DialogTooltipsSessionRun, TheMapsConnectionLightAndCargoPagesShowTheirTooltips) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector());
  PDAInterface* pda = As_PDA(Space_Client()->Peek_PDA());
  ASSERT_NE(pda, nullptr);
  Press_Key(VK_F1 + 6);
  Simulate_Ms(700);
  StarmapInterface* map = pda->Peek_Starmap();
  const std::vector<Tip> map_tips = {{StarmapInterface::COMMAND_EXIT, "Close the map"},
                                     {StarmapInterface::COMMAND_SECTOR, "Show the galaxy map"},
                                     {StarmapInterface::COMMAND_RESIZE, "Larger or smaller map"},
                                     {StarmapInterface::COMMAND_QUESTION, "Help for the star map"},
                                     {StarmapInterface::COMMAND_CENTER, "Centre the map on your ship"},
                                     {StarmapInterface::COMMAND_XYZ, "Change the coordinates shown"},
                                     {StarmapInterface::COMMAND_LABEL, "Change which names are shown"}};
  Expect_Tips("star map", map, map_tips);
  ASSERT_NE(map, nullptr);
  Click_Control(map->Peek_Gadget_Of(StarmapInterface::COMMAND_SECTOR));
  ASSERT_TRUE(map->Is_Showing(StarmapInterface::MAP_GALAXY));
  Expect_Tips("galaxy map", map,
              {{StarmapInterface::COMMAND_SECTOR, "Show the star map"},
               {StarmapInterface::COMMAND_QUESTION, "Help for the galaxy map"},
               {StarmapInterface::COMMAND_CENTER, "Centre the map on your sector"}});
  Press_Key(VK_F1 + 7);
  Simulate_Ms(700);

  Press_Key(VK_F1 + 8);
  Simulate_Ms(700);
  Expect_Tips("connection", pda->Peek_Ping(), {{1, "Connection quality (click for details)"}});
  Press_Key(VK_F1 + 8);
  Simulate_Ms(700);

  Press_Key('I');
  Simulate_Ms(700);
  Expect_Tips("cargo", pda->Get_Page_Window(PDAInterface::PAGE_CARGO), {{13, "Ship equipment"}, {15, "Close the cargo page"}});
  Expect_Tips("equipment", pda->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT),
              {{16, "Switch the ship's figures"}, {17, "Close the equipment page"}});
}

}  // namespace dialogtips
