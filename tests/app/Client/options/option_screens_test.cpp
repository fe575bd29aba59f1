// The option screens as a player drives them: the main, quit and account menus moving through the chat
// panel's state, the check, channel and slider screens writing (or leaving) the options, the control
// keys screen with its refused keys and confirmations, the slash command list, the popup browser and
// the petition windows.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Qflib/ini.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/web_pages.h"
#include "app/Client/options/option_dialogs.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/options/ui_petition.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_petition_stuck.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/Client/options/ui_slash_commands.h"
#include "tests/app/Client/options/option_fakes.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the dialogs without a session or a real screen: they sit on a chat panel with a fake link,
// use a test view and call a services fake that records sounds, saves, packets and log-offs. A
// test sends command numbers as clicks and then reads the panel state, the options or those
// records. Panel and services live for a whole test, so several loops clear the records they are
// about to compare. Questions to the player are answered by filling Services->Results and calling
// Update. The derived key fixture adds a key manager, and the last test feeds shortened input to
// the slash command fuzz entry.
class OptionScreens : public ::testing::Test {
 protected:
  // The options are a process-wide singleton. Destroying a leftover instance first gives the test
  // default values, whatever an earlier test wrote.
  void SetUp() override {
    OptionsClass::Destroy_Instance();
    OptionsClass::Create_Instance();
    Panel = new ChatPanelInterface(nullptr, new FakeChatLink);
    Services = std::make_shared<FakeOptionServices>();
  }
  void TearDown() override {
    // The panel is reference counted, so it is released here and not deleted.
    Panel->Release_Ref();
    OptionsClass::Destroy_Instance();
  }
  // Makes the dialog through the factory and returns null if the factory made none or one of
  // another type. The view is attached without activating, so tests that need an active dialog
  // call Activate themselves.
  template <class T>
  T* Open(int32_t kind, int32_t mode, const char* text = nullptr) {
    T* dialog = dynamic_cast<T*>(Make_Option_Dialog(Panel, Services, kind, mode, text));
    if (dialog != nullptr) dialog->Set_View(&View, false);
    return dialog;
  }
  // The view is detached first, because the dialog may no longer exist once its reference is
  // released.
  static void Drop(InterfaceClass* dialog) {
    dialog->Set_View(nullptr, false);
    dialog->Release_Ref();
  }
  // Valid only between SetUp and TearDown, since the instance is dereferenced without a check.
  static OptionsClass& Options() { return *OptionsClass::Get_Instance(); }

  // Files written here are found by the dialogs under their bare names, such as
  // "slash_commands.ini".
  TempFolder Folder;
  ReportCapture Reports;
  UITestView View;
  ChatPanelInterface* Panel = nullptr;
  std::shared_ptr<FakeOptionServices> Services;
};

TEST_F(OptionScreens, MainScreenExitSavesAndEachButtonAsksItsState) {
  struct Case {
    uint32_t Command;
    int State;
    int Saves;
  };
  // Command 1 is exit: it saves and leaves the panel state at 0. Commands 2 to 7 ask for another
  // screen through the state and must not save, for example command 2 asks for state 4.
  for (const Case& c : {Case{1, 0, 1}, Case{2, 4, 0}, Case{3, 8, 0}, Case{4, 7, 0}, Case{5, 5, 0}, Case{6, 6, 0}, Case{7, 11, 0}}) {
    auto* main = Open<OptionMainInterface>(CHAT_DIALOG_MAIN_OPTIONS, 0);
    ASSERT_NE(main, nullptr);
    main->Activate();
    // The dialog is new in each round but the services and the panel are not. Without the two
    // resets, the round for command 2 would still count the save made by command 1.
    Services->Saves = 0;
    Panel->Set_Panel_State(0);
    EXPECT_TRUE(main->Handle_Command(c.Command));
    EXPECT_EQ(Panel->Get_Panel_State(), c.State) << c.Command;
    EXPECT_EQ(Services->Saves, c.Saves) << c.Command;
    EXPECT_EQ(main->Get_Pending_Close(), 1);
    EXPECT_EQ(Services->Sounds.back(), "Roll_Select02b.wav");
    Drop(main);
  }
  auto* main = Open<OptionMainInterface>(CHAT_DIALOG_MAIN_OPTIONS, 0);
  // An unknown command is reported as not handled.
  EXPECT_FALSE(main->Handle_Command(9));
  Drop(main);
}

TEST_F(OptionScreens, QuitScreenLogsOffWithTheKindOfEachKeyAndCancelReturnsOnlyWhenOpenedFromTheMenu) {
  struct Case {
    uint32_t Command;  // 3 Alt+Q, 4 Alt+C, 5 Alt+L
    int32_t Kind;
  };
  // The kinds do not follow the command order: command 4 logs off with kind 3 and command 5 with
  // kind 2.
  for (const Case& c : {Case{3, 1}, Case{4, 3}, Case{5, 2}}) {
    auto* quit = Open<OptionQuitInterface>(CHAT_DIALOG_QUIT, 1);
    quit->Activate();
    Services->LogOffs.clear();
    Services->Saves = 0;
    EXPECT_TRUE(quit->Handle_Command(c.Command));
    // Comparing the whole list also proves that one key press asks for one log-off and no more.
    EXPECT_EQ(Services->LogOffs, std::vector<int32_t>{c.Kind});
    EXPECT_EQ(Services->Saves, 1);
    EXPECT_EQ(quit->Get_Pending_Close(), 1);
    Drop(quit);
  }
  for (int standalone : {1, 0}) {
    // Built directly, so the standalone flag is passed as such and the test has to load the layout
    // itself. Cancel then leaves state 0 when standalone and asks for state 1, the main menu,
    // otherwise.
    auto* quit = new OptionQuitInterface(Panel, Services, standalone != 0);
    quit->Load_Layout();
    Panel->Set_Panel_State(0);
    quit->Handle_Command(2);
    EXPECT_EQ(Panel->Get_Panel_State(), standalone ? 0 : 1);
    Drop(quit);
  }
  // The note is hidden in the starbase.
  Services->Starbase = true;
  auto* quit = Open<OptionQuitInterface>(CHAT_DIALOG_QUIT, 1);
  quit->Activate();
  EXPECT_TRUE(quit->Is_Text_Hidden("Note_opt02a"));
  Drop(quit);
}

TEST_F(OptionScreens, AccountScreenOkReturnsToGraphicsInModeOneAndToTheMenuInModeZero) {
  for (int mode : {0, 1}) {
    auto* account = Open<OptionAccountInterface>(CHAT_DIALOG_ACCOUNT, mode);
    EXPECT_EQ(account->Get_Shown_Text("title_opt05a"), mode == 1 ? "Screen Resolution Info" : "");
    account->Handle_Command(2);
    // The state is not reset between the rounds. The expected values differ, 1 and then 5, so the
    // first round's result cannot satisfy the second.
    EXPECT_EQ(Panel->Get_Panel_State(), mode == 1 ? 5 : 1);
    Drop(account);
  }
}

TEST_F(OptionScreens, CheckScreenOkWritesAndSavesCancelLeavesTheOptions) {
  // The mode packs two values: the screen number times two, plus one if the screen is standalone.
  // Here 1 * 2 + 1 = 3 is screen 1, standalone; the chat screen below uses 0, which is screen 0
  // opened from the menu.
  auto* camera = Open<OptionCheckInterface>(CHAT_DIALOG_CHECK_OPTIONS, 1 * 2 + 1);  // camera, standalone
  camera->Activate();
  EXPECT_TRUE(camera->Is_Checked(0));
  // The camera screen binds no option at index 6, which shows as a null name.
  EXPECT_EQ(camera->Get_Option_Name(6), nullptr);
  // Command 5 toggles the check at index 0. The option itself keeps its value until command 2, OK,
  // writes it.
  camera->Handle_Command(5);  // "Camera_Ship" off
  EXPECT_EQ(Services->Sounds.back(), "fontclick.wav");
  camera->Handle_Command(2);
  EXPECT_FALSE(Options().Get_Bool("Camera_Ship"));
  EXPECT_EQ(Services->Saves, 1);
  EXPECT_EQ(Panel->Get_Panel_State(), 0);  // standalone: no main screen again
  Drop(camera);

  auto* chat = Open<OptionCheckInterface>(CHAT_DIALOG_CHECK_OPTIONS, 0);  // chat messages, from the menu
  chat->Activate();
  chat->Handle_Command(5);
  // Command 3 is cancel: the toggled check is dropped, "Chat_Tell" keeps its default of true, and
  // the panel returns to the menu because the standalone bit is clear.
  chat->Handle_Command(3);
  EXPECT_TRUE(Options().Get_Bool("Chat_Tell"));
  EXPECT_EQ(Panel->Get_Panel_State(), 1);
  Drop(chat);
}

TEST_F(OptionScreens, ChannelScreenJoinsAndLeavesOnlyChangedPublicChannels) {
  auto* channels = Open<OptionChannelInterface>(CHAT_DIALOG_CHANNEL_OPTIONS, 1);
  channels->Activate();
  // Apply compares the checks with the options, so calling it straight after Activate is the case
  // without a difference.
  channels->Apply();
  EXPECT_TRUE(Services->Packets.empty());  // nothing changed, nothing sent

  channels->Set_Checked(4, true);    // "Channel_OOC" on
  // The guild line changes its option like the others, but it has no public channel to join or
  // leave, so no packet may follow.
  channels->Set_Checked(9, false);   // "Channel_Guild" off: no channel name
  channels->Set_Checked(10, false);  // "Channel_Newbie" off
  channels->Handle_Command(2);
  // Request 6 enters a channel and request 7 leaves one. The text after the bar is the password: a
  // single blank for entering, nothing for leaving. The packets come in line order.
  EXPECT_EQ(Services->Packets, (std::vector<std::string>{"request 6 Out of Context| ", "request 7 New Players|"}));
  EXPECT_TRUE(Options().Get_Bool("Channel_OOC"));
  EXPECT_FALSE(Options().Get_Bool("Channel_Guild"));
  EXPECT_EQ(Services->Saves, 0);  // saved when the main screen closes
  Drop(channels);
}

TEST_F(OptionScreens, SliderValuesAboveNinetyNineShowAndWriteNinetyNine) {
  // The value is put into the option directly, past what the slider can show, as if an options
  // file had held it.
  Options().Find_Float("Interface_Tooltip_Delay")->Value = 250.0f;
  auto* sliders = Open<OptionSliderInterface>(CHAT_DIALOG_SLIDER_OPTIONS, 2 * 2 + 0);
  sliders->Activate();
  EXPECT_EQ(sliders->Get_Value(0), 99);
  EXPECT_FALSE(sliders->Is_Slider_Enabled(1));  // no option bound
  // OK writes the shown value although no slider was moved, so the stored 250 becomes 99.
  sliders->Handle_Command(2);
  EXPECT_EQ(Options().Get_Float("Interface_Tooltip_Delay"), 99.0f);
  EXPECT_EQ(Panel->Get_Panel_State(), 1);
  Drop(sliders);
}

TEST_F(OptionScreens, GraphicsDefaultDisablesTheSlidersAndTogglingReappliesTheView) {
  // Mode 0 * 2 + 1 is slider screen 0, graphics, opened standalone.
  auto* graphics = Open<OptionSliderInterface>(CHAT_DIALOG_SLIDER_OPTIONS, 0 * 2 + 1);
  graphics->Activate();
  // The rest relies on the default being on: command 12 toggles, so another start value would
  // reverse the later expectations.
  ASSERT_TRUE(graphics->Is_Checked());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(graphics->Is_Slider_Enabled(i)) << i;
  // The label of a disabled slider is dimmed to 0.33 and returns to 1.0 when the slider is
  // enabled.
  EXPECT_FLOAT_EQ(graphics->Get_Text_Opacity("text01_opt04a"), 0.33f);
  graphics->Handle_Command(12);
  EXPECT_EQ(Services->Reapplied, 1);
  EXPECT_TRUE(Options().Get_Bool("Graphics_Default"));  // unchanged until OK
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(graphics->Is_Slider_Enabled(i)) << i;
  EXPECT_FLOAT_EQ(graphics->Get_Text_Opacity("text05_opt04a"), 1.0f);
  Drop(graphics);
}

TEST_F(OptionScreens, SoundCancelRestoresThePreviewedMusicVolume) {
  auto* sound = Open<OptionSliderInterface>(CHAT_DIALOG_SLIDER_OPTIONS, 1 * 2 + 1);
  sound->Activate();
  EXPECT_EQ(sound->Get_Value(0), 30);
  // Set_Value moves the slider alone; the next Think carries 70 into the option as a preview.
  sound->Set_Value(0, 70);
  sound->Think();
  EXPECT_EQ(Options().Get_Float("Sound_Music"), 70.0f);  // heard at once
  sound->Handle_Command(3);
  EXPECT_EQ(Options().Get_Float("Sound_Music"), 30.0f);
  // Another Think after cancel must not write the slider's 70 over the restored 30.
  sound->Think();
  EXPECT_EQ(Options().Get_Float("Sound_Music"), 30.0f);
  Drop(sound);
}

// ---- control keys ----

int KeyClient;

// Adds a key manager instance with 30 definitions in the Targeting context, two in Activation and
// one in Chat. The manager finds its instance by the address of KeyClient, which is a plain int
// and not a real client.
class ControlKeysScreen : public OptionScreens {
 protected:
  // The order matters: the old manager state is shut down first, and the player id hook and the
  // definitions file are in place before the instance is added. The hook ignores its argument
  // because KeyClient holds no player id.
  void SetUp() override {
    OptionScreens::SetUp();
    ControlKeysManager::Shutdown();
    ControlKeysManager::Set_Player_Id_Hook([](void*) -> uint64_t { return 5; });
    std::string ini;
    for (int i = 0; i < 30; ++i)
      ini += "[Target " + std::to_string(i) + "]\nText=Target " + std::to_string(i) + "\nContext=Targeting\n";
    ini += "[Fire]\nText=Fire\nContext=Activation\nPSW_1=F1\n[Cycle]\nText=Cycle\nContext=Activation\nPSW_1=F2\n";
    // The chat key is given as KEY and not as PSW_1. It is shown but its line is disabled, so the
    // player cannot change it.
    ini += "[Chat]\nText=Open chat\nContext=Chat\nKEY=Enter\n";
    Folder.Write_Text("control_keys.ini", ini);
    ASSERT_TRUE(ControlKeysManager::Add_Instance(&KeyClient));
    Services->Keys = ControlKeysManager::Find_Instance(&KeyClient);
    Screen = Open<OptionControlKeysInterface>(CHAT_DIALOG_CONTROL_KEYS, 1);
    Screen->Activate();
  }
  void TearDown() override {
    // The screen goes before the manager, because Services->Keys points to an instance that
    // Shutdown removes.
    Drop(Screen);
    ControlKeysManager::Shutdown();
    ControlKeysManager::Set_Player_Id_Hook(nullptr);
    OptionScreens::TearDown();
  }
  static InputEvent Key(uint16_t code, uint16_t flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    return e;
  }
  // Clicks the primary key of line j and presses the key.
  void Press(int j, const InputEvent& key) {
    Screen->Handle_Command(15 + static_cast<uint32_t>(j));
    Screen->Capture_Ended(key);
    Screen->Update();
  }
  OptionControlKeysInterface* Screen = nullptr;
};

TEST_F(ControlKeysScreen, ThirtyDefinitionsScrollElevenLinesAtATime) {
  EXPECT_EQ(Screen->Get_Definition_Count(), 30);
  EXPECT_EQ(Screen->Get_Max_Top_Line(), 19);
  Screen->Scroll_To(40);
  EXPECT_EQ(Screen->Get_Top_Line(), 19);
  EXPECT_EQ(Screen->Get_Line_Name(10), "Target 29");
  Screen->Handle_Command(7);  // Activation
  EXPECT_EQ(Screen->Get_Context(), 3);
  EXPECT_EQ(Screen->Get_Line_Key(0, 0), "F1");
  EXPECT_FALSE(Screen->Is_Line_Enabled(2));  // past the end
  Screen->Handle_Command(8);  // Chat: a fixed key
  EXPECT_EQ(Screen->Get_Line_Key(0, 0), "Enter");
  EXPECT_FALSE(Screen->Is_Line_Enabled(0));
}

TEST_F(ControlKeysScreen, RefusedKeysNeverReachTheKeyManager) {
  struct Case {
    InputEvent Key;
    const char* Dialog;
  };
  // A null Dialog means that only the general refusal phrase is looked for, not the wording for
  // the key.
  const Case cases[] = {
      {Key(0, 0), "OK: Ctrl, Alt, and Shift cannot be used alone.  They can be used as modifiers to other keys."},
      {Key(81, INPUT_FLAG_ALT), "OK: Alt-Q\nis not allowed as a hot key!\n"},
      {Key(49, INPUT_FLAG_ALT), "OK: Alt-1\nis not allowed as a hot key!\n"},
      {Key(44), nullptr},
      {Key(91), nullptr},
      {Key(92), nullptr},
      {Key(27), nullptr},  // Escape on an empty slot
  };
  for (const Case& c : cases) {
    Services->Dialogs.clear();
    Press(0, c.Key);
    ASSERT_EQ(Services->Dialogs.size(), 1u) << c.Key.Code;
    if (c.Dialog != nullptr) EXPECT_EQ(Services->Dialogs[0], c.Dialog);
    else EXPECT_NE(Services->Dialogs[0].find("is not allowed as a hot key!"), std::string::npos);
    EXPECT_EQ(Screen->Get_Line_Key(0, 0), "") << c.Key.Code;
    // The refusal has to be answered before the next round, because an open dialog swallows
    // commands and the next click on the key would do nothing.
    Services->Results["OK"] = 1;
    Screen->Update();
  }
  // Alt with a function key is taken.
  Press(0, Key(112, INPUT_FLAG_ALT));
  // Alt itself is therefore not refused, only certain combinations such as Alt-Q and Alt-1 above.
  EXPECT_EQ(Screen->Get_Line_Key(0, 0), "Alt-F1");
}

TEST_F(ControlKeysScreen, ATakenKeyMovesOnlyAfterYesAndEscapeAsksToClearTheSlot) {
  Screen->Handle_Command(7);  // Activation: Fire F1, Cycle F2
  Press(1, Key(112));        // F1 for Cycle
  ASSERT_EQ(Services->Dialogs.size(), 1u);
  EXPECT_EQ(Services->Dialogs[0], "YES_NO: F1 is already tied to:\nFire\nDo you want to change it to:\nCycle?");
  // Answer 2 leaves both bindings as they were: F1 on Fire and F2 on Cycle.
  Services->Results["YES_NO"] = 2;  // No
  Screen->Update();
  EXPECT_EQ(Screen->Get_Line_Key(0, 0), "F1");
  EXPECT_EQ(Screen->Get_Line_Key(1, 0), "F2");

  Press(1, Key(112));
  // Answer 1 moves the key: Fire loses F1, and F1 replaces F2 in the same slot of Cycle. One key
  // never stays on both lines.
  Services->Results["YES_NO"] = 1;
  Screen->Update();
  EXPECT_EQ(Screen->Get_Line_Key(0, 0), "");
  EXPECT_EQ(Screen->Get_Line_Key(1, 0), "F1");

  Services->Dialogs.clear();
  // Escape is not bound as a key. On a filled slot it asks to clear the slot; on an empty one it
  // is refused, as the test above shows.
  Press(1, Key(27));
  ASSERT_EQ(Services->Dialogs.size(), 1u);
  EXPECT_EQ(Services->Dialogs[0], "YES_NO: Do you wish to clear F1 from Cycle?");
  // True means handled here, even though the command has no effect.
  EXPECT_TRUE(Screen->Handle_Command(3));  // swallowed while the dialog is open
  Services->Results["YES_NO"] = 1;
  Screen->Update();
  EXPECT_EQ(Screen->Get_Line_Key(1, 0), "");

  // OK saves "keymap.ini"; a change after it is undone by exit.
  Screen->Handle_Command(3);
  INIClass saved("keymap.ini");
  EXPECT_TRUE(saved.Is_Loaded());
}

// ---- slash commands ----

TEST_F(OptionScreens, SlashCommandsEndAtTheFirstGapWithTheirDefaults) {
  // Section 001 exists but has no command, so it is kept and shown as "Undefined". Section 002 is
  // missing, which ends the list, so 003 is never read and two entries remain.
  Folder.Write_Text("slash_commands.ini",
                    "[SLASH-000]\nCommand=/tell <name>\nDesc=Talks to one player\n[SLASH-001]\nDesc=Nameless\n"
                    "[SLASH-003]\nCommand=/late\n");
  auto* list = Open<SlashCommandListInterface>(CHAT_DIALOG_SLASH_COMMANDS, 0);
  list->Activate();
  ASSERT_EQ(list->Get_Entries().size(), 2u);
  EXPECT_EQ(list->Get_Line_Text(0), "/tell <name>");
  EXPECT_EQ(list->Get_Line_Text(1), "Undefined");
  EXPECT_EQ(list->Get_Line_Text(2), "");
  list->Handle_Command(4);
  EXPECT_EQ(list->Get_Description(), "Talks to one player");
  list->Handle_Command(6);  // an empty line: the description stays
  EXPECT_EQ(list->Get_Description(), "Talks to one player");
  list->Handle_Command(2);  // "add" closes as exit
  EXPECT_EQ(list->Get_Pending_Close(), 1);
  Drop(list);

  Folder.Write_Text("slash_commands.ini", "[SLASH-000]\nCommand=/a\n");
  // A newly opened list reads the rewritten file, where the entry has no description and gets the
  // default text.
  list = Open<SlashCommandListInterface>(CHAT_DIALOG_SLASH_COMMANDS, 0);
  list->Activate();
  list->Handle_Command(4);
  EXPECT_EQ(list->Get_Description(), "No Description available");
  Drop(list);
}

TEST_F(OptionScreens, NineSlashCommandsScrollAndTheSelectionIsHighlightedOnlyWhileShown) {
  std::string ini;
  // The section numbers have three digits; the fixed "00" prefix works because n stays below 10.
  for (int n = 0; n < 9; ++n) ini += "[SLASH-00" + std::to_string(n) + "]\nCommand=/c" + std::to_string(n) + "\n";
  Folder.Write_Text("slash_commands.ini", ini);
  auto* list = Open<SlashCommandListInterface>(CHAT_DIALOG_SLASH_COMMANDS, 0);
  list->Activate();
  // Nine entries on seven lines give 9 - 7 = 2 as the last top line.
  EXPECT_EQ(list->Get_Max_Top_Line(), 2);
  list->Handle_Command(4);  // /c0
  EXPECT_TRUE(list->Is_Line_Highlighted(0));
  list->Scroll_To(2);
  EXPECT_EQ(list->Get_Line_Text(0), "/c2");
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(list->Is_Line_Highlighted(i));
  list->Scroll_To(0);
  EXPECT_TRUE(list->Is_Line_Highlighted(0));
  Drop(list);
}

TEST_F(OptionScreens, AMissingSlashCommandFileGivesAnEmptyList) {
  // No file was written in this test; opening the list must still work and reading a line must
  // give an empty text.
  auto* list = Open<SlashCommandListInterface>(CHAT_DIALOG_SLASH_COMMANDS, 0);
  list->Activate();
  EXPECT_TRUE(list->Get_Entries().empty());
  EXPECT_EQ(list->Get_Line_Text(0), "");
  Drop(list);
}

// ---- browser ----

TEST_F(OptionScreens, BrowserWithoutItsFrameOpensNoPageAndRestoresTheCursor) {
  auto* browser = Open<PopupBrowserInterface>(CHAT_DIALOG_BROWSER, 5, "Credits");
  EXPECT_EQ(browser->Get_Title(), "Credits");
  browser->Activate();
  EXPECT_FALSE(Services->CursorShown);
  // Repeated updates give the browser its chances to open the page, which it may not do without a
  // frame.
  for (int i = 0; i < 8; ++i) browser->Update();
  EXPECT_FALSE(browser->Was_Page_Asked());  // no frame: the page is never opened
  // Command 3 is reported as not handled but still plays the button sound.
  EXPECT_FALSE(browser->Handle_Command(3));
  EXPECT_EQ(Services->Sounds.back(), "Roll_Select02b.wav");
  EXPECT_TRUE(browser->Handle_Command(1));
  EXPECT_TRUE(Services->CursorShown);
  EXPECT_EQ(browser->Get_Pending_Close(), 1);
  Drop(browser);

  // A null title must become an empty string.
  auto* untitled = new PopupBrowserInterface(Panel, Services, 9, nullptr);
  EXPECT_EQ(untitled->Get_Title(), "");
  Drop(untitled);
}

// ---- petitions ----

TEST_F(OptionScreens, PetitionEntryNeedsFourVisibleCharactersInSubjectAndDescription) {
  struct Case {
    const char* Subject;
    const char* Description;
    bool Typed;
    bool Accepted;
  };
  // Blanks do not count towards the four characters. "    abcd" has four visible ones and passes,
  // while "   abc" is six long but has three and is refused. The untouched prompt counts as no
  // description, however long it is.
  const Case cases[] = {
      {"Lag", "A long description", true, false},
      {"Lags", "A long description", true, true},
      {"Lags", "    abcd", true, true},
      {"Lags", "   abc", true, false},
      {"Lags", PetitionEntryInterface::PROMPT, false, false},
  };
  for (const Case& c : cases) {
    auto* entry = new PetitionStuckEntryInterface(Panel, Services, 2);
    entry->Type_Subject(c.Subject);
    if (c.Typed) entry->Type_Description(c.Description);
    Services->Packets.clear();
    Services->Dialogs.clear();
    entry->Handle_Command(3);
    EXPECT_EQ(Services->Packets.size(), c.Accepted ? 1u : 0u) << c.Subject << "/" << c.Description;
    // Closing code 2 means the petition was sent; 0 means the window stays open behind the
    // warning.
    EXPECT_EQ(entry->Get_Pending_Close(), c.Accepted ? 2 : 0);
    if (!c.Accepted) {
      EXPECT_EQ(Services->Dialogs, std::vector<std::string>{"PETITION_ENTRY_NO_DATA"});
    }
    Drop(entry);
  }
}

TEST_F(OptionScreens, PetitionExitAndBackAskOnlyWhenThereIsText) {
  auto* empty = new PetitionStuckEntryInterface(Panel, Services, 1);
  empty->Handle_Command(1);
  // Exit from an empty entry closes with 2 at once, without a question.
  EXPECT_EQ(empty->Get_Pending_Close(), 2);
  Drop(empty);

  auto* entry = new PetitionStuckEntryInterface(Panel, Services, 1);
  entry->Type_Subject("Stuck");
  entry->Type_Description("Inside a rock");
  entry->Handle_Command(2);  // back asks
  EXPECT_EQ(entry->Get_Open_Dialog(), "PETITION_ENTRY_CANCEL");
  // Answer 2 closes the question alone; the entry stays open.
  Services->Results["PETITION_ENTRY_CANCEL"] = 2;  // no
  entry->Update();
  EXPECT_EQ(entry->Get_Pending_Close(), 0);
  EXPECT_EQ(entry->Get_Open_Dialog(), "");

  entry->Handle_Command(1);  // exit asks
  Services->Results["PETITION_ENTRY_CANCEL"] = 1;  // yes
  entry->Update();
  EXPECT_EQ(entry->Get_Pending_Close(), 2);
  EXPECT_EQ(Services->Chat, std::vector<std::string>{"13 Petition canceled."});
  Drop(entry);
}

// Closing code 1 returns to the parent window and code 2 closes the parent too. The parent notices
// its sub window's code in its own Think, so the test has to run the parents by hand, from the
// inside out.
TEST_F(OptionScreens, PetitionWindowsCloseInCascade) {
  auto* petition = Open<PetitionInterface>(CHAT_DIALOG_PETITION, 0);
  ASSERT_NE(petition, nullptr);
  petition->Activate();

  // Gameplay, then Back: the entry closes with 1 and the buttons come back. (The gameplay button's
  // tooltip, which tells while the entry is open, is read on the screen by the dialog tooltip runs.)
  petition->Handle_Command(5);
  auto* entry = dynamic_cast<PetitionStuckEntryInterface*>(petition->Peek_Sub_Window());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Get_Category(), 1);
  EXPECT_FALSE(petition->Is_Button_Enabled(6));
  // The button is disabled, and the command is also swallowed if it arrives anyway: it returns
  // true.
  EXPECT_TRUE(petition->Handle_Command(6));  // ignored while the entry is open
  entry->Handle_Command(2);
  petition->Think();
  EXPECT_EQ(petition->Peek_Sub_Window(), nullptr);
  EXPECT_TRUE(petition->Is_Button_Enabled(6));
  EXPECT_EQ(petition->Get_Pending_Close(), 0);

  // Knowledge base hides the window; closing the browser brings it back.
  petition->Handle_Command(2);
  EXPECT_FALSE(petition->Is_Active());
  auto* browser = dynamic_cast<PopupBrowserInterface*>(petition->Peek_Sub_Window());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->Get_Page(), 0);
  EXPECT_EQ(browser->Get_Title(), "Knowledgebase");
  browser->Activate();
  browser->Handle_Command(1);
  // The petition window is hidden here, so the browser's closing is picked up by Think_Inactive
  // and not by Think.
  petition->Think_Inactive();
  EXPECT_TRUE(petition->Is_Active());

  // Player complaint, bad name, Submit: every level closes with 2.
  petition->Handle_Command(7);
  auto* player = dynamic_cast<PetitionPlayerInterface*>(petition->Peek_Sub_Window());
  ASSERT_NE(player, nullptr);
  player->Activate();
  player->Handle_Command(2);
  auto* complaint = dynamic_cast<PetitionPlayerEntryInterface*>(player->Peek_Sub_Window());
  ASSERT_NE(complaint, nullptr);
  EXPECT_EQ(complaint->Get_Category(), 3);
  complaint->Activate();
  // Each import takes the current target and appends it to the names, separated by "; ".
  Services->Target = "Ann";
  complaint->Peek_Name_Window()->Handle_Command(1);
  Services->Target = "Bob";
  complaint->Peek_Name_Window()->Handle_Command(1);
  EXPECT_EQ(complaint->Peek_Name_Window()->Get_Names(), "Ann; Bob");
  complaint->Type_Subject("Rude name");
  complaint->Type_Description("Offensive name in the lobby");
  complaint->Handle_Command(3);
  // The list holds this petition alone, so the cancelled gameplay entry and the browser sent
  // nothing.
  EXPECT_EQ(Services->Packets, std::vector<std::string>{"petition 3 Rude name|Ann; Bob"});
  EXPECT_EQ(complaint->Get_Pending_Close(), 2);
  // The player window takes the 2 from the complaint first; the hidden petition window can then
  // take it from the player window. In the other order it would not have arrived yet.
  player->Think();
  EXPECT_EQ(player->Get_Pending_Close(), 2);
  petition->Think_Inactive();
  EXPECT_EQ(petition->Get_Pending_Close(), 2);
  Drop(petition);
}

TEST_F(OptionScreens, ImportWithoutAPlayerTargetedLeavesTheNamesAndTypingFormatsOnlyTheTypedName) {
  auto* names = new PetitionNameInterface(Panel, Services);
  names->Handle_Command(1);
  EXPECT_EQ(Services->Chat, std::vector<std::string>{"13 Player target must be selected!"});
  EXPECT_EQ(Services->Sounds.back(), "failure_1.wav");
  EXPECT_FALSE(names->Is_Edited());
  Services->Target = "McAllister";
  names->Handle_Command(1);
  // Only the name after the last "; " is formatted: first letter upper case, the rest lower case,
  // cut to 16 characters. "McAllister" keeps its inner capital because it was imported.
  names->Type_Name(names->Get_Names() + "; bOBBYTHEGREATPILOTOFSPACE");
  EXPECT_EQ(names->Get_Names(), "McAllister; Bobbythegreatpil");
  Drop(names);
}

}  // namespace

extern "C" int Tess_Fuzz_Slash_Commands(const uint8_t* data, size_t size);

namespace {

TEST(SlashCommandsFuzz, SeedAndCuts) {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/slash_commands/seed_0", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string seed = bytes.str();
  // A seed file that cannot be opened reads as empty. Without this check the loop would run no
  // round and the test would prove nothing.
  ASSERT_FALSE(seed.empty());
  ReportCapture reports;
  // Cuts the seed after 0, 5, 10 and so on bytes, starting with empty input. The loop stops short
  // of the full length, so the whole seed is run separately below.
  for (size_t cut = 0; cut < seed.size(); cut += 5)
    EXPECT_EQ(Tess_Fuzz_Slash_Commands(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
  EXPECT_EQ(Tess_Fuzz_Slash_Commands(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), 0);
}

}  // namespace
