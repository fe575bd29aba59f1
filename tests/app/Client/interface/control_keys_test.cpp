/*
 * Checks the key definitions and the bindings that players get, change and save. Definitions come
 * from control_keys.ini and are shared by the managers, one per client; a manager's rows start
 * from keymap.ini or from the PSW defaults. Tests mostly take a manager from Make and a row from
 * Row, then check how a key is turned back into a module's or a screen's command. The tables
 * outlive a test's own objects, so the fixture shuts them down before and after each test, and
 * Restart does so within one to stand for a new run.
 */
#include "app/Client/interface/control_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "Qflib/wwstring.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/signal_map.h"
#include "engine/core/scene.h"
#include "tests/support/report_capture.h"
#include "platform/window/window.h"
#include "tests/support/temp_folder.h"

namespace {

// Three players' clients; the hook answers their identifiers.
int ClientA, ClientB, ClientC;
// The values cover an identifier above 32 bits, a small one and the largest 64-bit one, since
// identifiers are turned into decimal text that names sections in keymap.ini. A client other than
// A and B gets the last.
uint64_t Player_Of(void* client) {
  if (client == &ClientA) return 1000000000001ull;
  if (client == &ClientB) return 2;
  return 18446744073709551615ull;
}

const char* const CONTROL_KEYS =
    "[Screenshot]\nText=Take a screenshot\nContext=General\nPSW_1=F12\nSIM_1=$F12\n"
    "[-Retired]\nText=Old command\nPSW_1=F11\n"
    "[Untitled]\nContext=Camera\nPSW_1=F10\n"
    "[Next Target]\nText=Next target\nContext=Targeting\nPSW_1=Tab\nPSW_2=^T\nSIM_1=T\n"
    "[Chat Line]\nText=Open chat\nContext=Chat\nKEY=Enter\nPSW_1=F9\n"
    "[Odd Context]\nText=Odd\nContext=camera\nPSW_1=F8\n";

// Without flags this is a plain key press; INPUT_FLAG_RELEASE turns it into a release.
InputEvent Key(uint16_t code, uint16_t flags = 0) {
  InputEvent e;
  e.Code = code;
  e.Flags = flags;
  return e;
}

class ControlKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tables left by an earlier test would still hold its definitions, so they go first.
    ControlKeysManager::Shutdown();
    // Set before any manager is made, so that managers get their identifiers from it.
    ControlKeysManager::Set_Player_Id_Hook(&Player_Of);
    Folder.Write_Text("control_keys.ini", CONTROL_KEYS);
  }
  void TearDown() override {
    ControlKeysManager::Shutdown();
    ControlKeysManager::Set_Player_Id_Hook(nullptr);
  }
  // A later run of the program: every table is built again from the files.
  static void Restart() { ControlKeysManager::Shutdown(); }
  static const KeyMapping& Row(ControlKeysManager* m, const char* name) {
    // A definition's Index is also the place of its row in the user keys. The name must be a
    // defined one: an unknown name answers null, which would be dereferenced here.
    return m->Get_User_Keys()[ControlKeysManager::Find_Definition(name)->Index];
  }
  static KeyMapping* Mutable_Row(ControlKeysManager* m, const char* name) {
    // Assign_Key wants a writable pointer to the manager's own row, not to a copy. Pass it on
    // only: writing a binding through it would bypass the check for a key that another row holds.
    return const_cast<KeyMapping*>(&Row(m, name));
  }
  static ControlKeysManager* Make(void* client) {
    EXPECT_TRUE(ControlKeysManager::Add_Instance(client));
    return ControlKeysManager::Find_Instance(client);
  }

  TempFolder Folder;
  ReportCapture Reports;
};

TEST_F(ControlKeysTest, DefinitionsFromTheFile) {
  // The definitions are read on the way to the first manager, so Make comes before the look-ups.
  ControlKeysManager* m = Make(&ClientA);
  ASSERT_NE(m, nullptr);
  // "-Retired" and the section without Text take no index.
  ASSERT_EQ(ControlKeysManager::Get_Num_Key_Defs(), 4u);
  EXPECT_EQ(ControlKeysManager::Find_Definition("Screenshot")->Index, 0);
  EXPECT_EQ(ControlKeysManager::Find_Definition("Next Target")->Index, 1);
  EXPECT_EQ(ControlKeysManager::Find_Definition("Chat Line")->Index, 2);
  EXPECT_EQ(ControlKeysManager::Find_Definition("-Retired"), nullptr);
  EXPECT_EQ(ControlKeysManager::Find_Definition("Untitled"), nullptr);
  EXPECT_TRUE(Reports.Has("!text_str[0]"));
  // Contexts are compared exactly; others are General, reported.
  EXPECT_EQ(ControlKeysManager::Find_Definition("Next Target")->Context, KeyDefinition::TARGETING);
  EXPECT_EQ(ControlKeysManager::Find_Definition("Odd Context")->Context, KeyDefinition::GENERAL);
  EXPECT_TRUE(Reports.Contains("[Odd Context]: Context is not valid"));
  // A fixed key label means no default bindings, even with PSW_1 present.
  const KeyMapping& chat = Row(m, "Chat Line");
  EXPECT_EQ(chat.Get_Key_Label(), "Enter");
  EXPECT_EQ(chat.Binding[0].Code, 0);
  // Without keymap.ini the player starts with the PSW defaults.
  const KeyMapping& next = Row(m, "Next Target");
  EXPECT_EQ(next.Binding[0].Code, VK_TAB);
  EXPECT_EQ(next.Binding[1].Code, 'T');
  // "^T" was split into the key T and the Ctrl flag; Get_Set_Text joins them again as "Ctrl-T".
  EXPECT_EQ(next.Binding[1].Flags, INPUT_FLAG_CONTROL);
  EXPECT_EQ(next.Get_Text(), "Next target");
  StringClass text;
  next.Get_Set_Text(1, text);
  EXPECT_STREQ(text.Peek_Buffer(), "Ctrl-T");
  std::vector<KeyMapping*> rows;
  // Odd is listed too, because its unknown context, "camera" in lower case, was turned into
  // General.
  m->List_Key_Definitions(rows, KeyDefinition::GENERAL);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->Get_Text(), "Take a screenshot");
  EXPECT_EQ(rows[1]->Get_Text(), "Odd");
}

TEST_F(ControlKeysTest, InstancesPerClient) {
  EXPECT_FALSE(ControlKeysManager::Add_Instance(nullptr));
  EXPECT_TRUE(Reports.Has("!client"));
  EXPECT_FALSE(ControlKeysManager::Check_Instance(&ClientA));
  EXPECT_TRUE(ControlKeysManager::Add_Instance(&ClientA));
  // One manager per client: a second call for the same client is refused and the first manager
  // stays.
  EXPECT_FALSE(ControlKeysManager::Add_Instance(&ClientA));
  EXPECT_TRUE(ControlKeysManager::Check_Instance(&ClientA));
  EXPECT_EQ(ControlKeysManager::Find_Instance(&ClientA)->Get_Identifier(), "1000000000001");
  EXPECT_TRUE(ControlKeysManager::Add_Instance(&ClientC));
  EXPECT_EQ(ControlKeysManager::Find_Instance(&ClientC)->Get_Identifier(), "18446744073709551615");
}

TEST_F(ControlKeysTest, SavedKeysBecomeTheDefaultPlayersInTheNextRun) {
  ControlKeysManager* a = Make(&ClientA);
  KeyBinding f5{0x74, INPUT_FLAG_SHIFT};
  // Index 1 is the second set, written below as "2_Screenshot". No other row holds Shift+F5, so
  // null comes back without force.
  EXPECT_EQ(a->Assign_Key(Mutable_Row(a, "Screenshot"), 1, f5, false), nullptr);
  a->Save_User_Keys();
  INIClass written("keymap.ini");
  // Saving also names the player as the default one, whose bindings a player without a section
  // gets in the next run.
  EXPECT_STREQ(written.Get_Value("Default", "User"), "1000000000001");
  EXPECT_STREQ(written.Get_Value("1000000000001", "1_Screenshot"), "F12");
  EXPECT_STREQ(written.Get_Value("1000000000001", "2_Screenshot"), "$F5");
  EXPECT_EQ(written.Get_Value("1000000000001", "1_Chat Line"), nullptr) << "unbound keys are not written";
  // Player B has no section: in this run he has the defaults, in the next A's bindings.
  ControlKeysManager* b = Make(&ClientB);
  // The save did not change the defaults of the current run: Screenshot's second set is empty, as
  // in the PSW defaults.
  EXPECT_EQ(Row(b, "Screenshot").Binding[1].Code, 0);
  Restart();
  b = Make(&ClientB);
  EXPECT_EQ(Row(b, "Screenshot").Binding[1].Code, 0x74);
  EXPECT_EQ(Row(b, "Screenshot").Binding[1].Flags, INPUT_FLAG_SHIFT);
}

TEST_F(ControlKeysTest, PlayerSectionsAndTheirBadEntries) {
  Folder.Write_Text("keymap.ini",
                    "[Default]\nUser=123456789012345678901234567890\n"
                    "[2]\n1_Screenshot=F3\n0_Next Target=F4\n3_Next Target=F6\n9999999999_Next Target=F6\n"
                    "2_Nothing Such=F7\nScreenshot=F8\n2_=F9\n-1_Screenshot=F2\n");
  // The number before the underscore counts sets from 1, so "1_" is Binding[0]. "0_" and "-1_"
  // fall below the range, "3_" and "9999999999_" above the two sets; the other bad entries have no
  // set number or name no definition. All are passed over and leave F3 on Screenshot.
  ControlKeysManager* b = Make(&ClientB);
  // Only what the section binds is bound.
  EXPECT_EQ(Row(b, "Screenshot").Binding[0].Code, 0x72);
  EXPECT_EQ(Row(b, "Screenshot").Binding[1].Code, 0);
  // A section replaces the defaults as a whole: Next Target does not get Tab and Ctrl+T back,
  // although its own entries were refused.
  for (const char* name : {"Next Target", "Chat Line", "Odd Context"})
    for (int set = 0; set < 2; ++set) EXPECT_EQ(Row(b, name).Binding[set].Code, 0) << name << " " << set;
  EXPECT_TRUE(Reports.Has("set < 0"));
  EXPECT_TRUE(Reports.Has("set >= ControlKeysManager::NUM_MAPPING_SETS"));
  EXPECT_TRUE(Reports.Has("def_it == t.KeyDefinitions.end()"));
  // The over-long default player names nobody: a player without a section gets the PSW defaults.
  EXPECT_TRUE(Reports.Contains("is not a player identifier"));
  // The default player's entry has 30 digits, while a 64-bit identifier has at most 20.
  ControlKeysManager* a = Make(&ClientA);
  EXPECT_EQ(Row(a, "Next Target").Binding[0].Code, VK_TAB);
}

TEST_F(ControlKeysTest, CommandsOfTheClaimingModule) {
  ControlKeysManager* a = Make(&ClientA);
  EXPECT_TRUE(ControlKeysManager::Claim_Key("sclient", "Screenshot", 0));
  // A key can be claimed once: the second claim fails even with the same module and command, and
  // so does another module's.
  EXPECT_FALSE(ControlKeysManager::Claim_Key("sclient", "Screenshot", 0));
  EXPECT_FALSE(ControlKeysManager::Claim_Key("chat", "Screenshot", 4));
  // A negative command is refused, since -1 is the look-up's answer for "no command".
  EXPECT_FALSE(ControlKeysManager::Claim_Key("chat", "Next Target", -1));
  EXPECT_FALSE(ControlKeysManager::Claim_Key("chat", "No Such Key", 3));
  EXPECT_TRUE(Reports.Has("!ControlKeysManager::_Does_Key_Exist(key_name)"));
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(&ClientA, "sclient", Key(0x7B)), 0);
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(&ClientA, "chat", Key(0x7B)), -1);
  // Module names are compared whole, so the mere beginning of one finds nothing.
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(&ClientA, "sclien", Key(0x7B)), -1);
  // Flags are part of the match. Shift+F12 is Screenshot's SIM key, but this player has the PSW
  // set; the release of F12 does not count as the key either.
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B, INPUT_FLAG_SHIFT)), -1);
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B, INPUT_FLAG_RELEASE)), -1);
  // Client B has no manager here, so the question is reported and answered like an unbound key.
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(&ClientB, "sclient", Key(0x7B)), -1);
  EXPECT_TRUE(Reports.Has("!keys_manager"));
}

TEST_F(ControlKeysTest, RebindingAndSchemes) {
  ControlKeysManager* a = Make(&ClientA);
  ASSERT_TRUE(ControlKeysManager::Claim_Key("sclient", "Screenshot", 0));
  KeyMapping* shot = Mutable_Row(a, "Screenshot");
  const KeyBinding tab{static_cast<uint16_t>(VK_TAB), 0};
  // Tab belongs to Next Target: not forced, the holder is answered and keeps it.
  EXPECT_EQ(a->Assign_Key(shot, 0, tab, false), &Row(a, "Next Target"));
  EXPECT_EQ(Row(a, "Next Target").Binding[0].Code, VK_TAB);
  // Forced, it moves.
  EXPECT_EQ(a->Assign_Key(shot, 0, tab, true), nullptr);
  EXPECT_EQ(Row(a, "Next Target").Binding[0].Code, 0);
  EXPECT_EQ(shot->Binding[0].Code, VK_TAB);
  // Null comes back for a set out of range as well, so here the report, not the answer, tells that
  // the call was refused.
  EXPECT_EQ(a->Assign_Key(shot, 2, tab, true), nullptr);
  EXPECT_TRUE(Reports.Has("(unsigned int)set >= NUM_MAPPING_SETS"));
  a->Save_User_Keys();
  // Saving brings the edited rows into the command look-up. Rows and look-up are separate states,
  // which is why the undo further down restores one and leaves the other.
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(VK_TAB)), 0);
  // The SIM scheme takes effect at once; undo brings back the saved keys, while commands still resolve
  // through the SIM bindings until the next save.
  a->Use_Default_Set_B();
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B, INPUT_FLAG_SHIFT)), 0);
  a->Undo_Changes();
  EXPECT_EQ(Row(a, "Screenshot").Binding[0].Code, VK_TAB);
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(VK_TAB)), -1);
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B, INPUT_FLAG_SHIFT)), 0);
  // The PSW scheme also takes effect without a save, so plain F12 resolves again at once.
  a->Use_Default_Set_A();
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B)), 0);
}

// A screen that installs the screenshot key under command 77.
class KeyScreen : public InterfaceClass {
 public:
  explicit KeyScreen(ViewClass* view) : InterfaceClass(view) {}
  bool Handle_Command(uint32_t command) override {
    Commands.push_back(command);
    return true;
  }
  void Add_Control_Keys(ControlKeysManager* manager) override {
    // A failed call answers -1, which would lower the sum and so show up in the test's counts.
    if (manager != nullptr) Added += manager->Add_User_Keys(this, "Screenshot", 77, 0);
  }
  void Remove_Control_Keys(ControlKeysManager* manager) override {
    if (manager != nullptr) Removed += manager->Remove_Restore_Keys(this, "Screenshot", 0);
  }
  std::vector<uint32_t> Commands;
  int Added = 0;
  int Removed = 0;
};

// A view of player A's client, with a scene for its screens.
class ClientView : public ViewClass {
 public:
  ClientView() : Scene(new SceneClass) {}
  ~ClientView() override {
    // Has to run before the release and in this destructor: once it has ended, the overrides below
    // no longer apply to calls from the base class, and Scene may be gone.
    Shutdown();
    Scene->Release_Ref();
  }
  // Ties the screens in this view to player A's manager.
  void* Get_Key_Context() override { return &ClientA; }
  SceneClass* Get_Interface_Scene() override { return Scene; }
  SceneClass* Scene;
};

TEST_F(ControlKeysTest, ScreensTakeUpSavedBindings) {
  // The manager has to exist before the screen enters the view, as that is when the screen is
  // asked to add its keys.
  ControlKeysManager* a = Make(&ClientA);
  ClientView view;
  KeyScreen* screen = new KeyScreen(&view);
  screen->Set_View(&view, true);
  EXPECT_EQ(screen->Added, 1);
  EXPECT_TRUE(view.Get_Input_Dispatcher()->Dispatch(Key(0x7B)));
  // Rebind to Ctrl+S and save: the screen swaps its keys.
  EXPECT_EQ(a->Assign_Key(Mutable_Row(a, "Screenshot"), 0, KeyBinding{'S', INPUT_FLAG_CONTROL}, false), nullptr);
  // Saving makes the attached screen take out its old keys and add them anew, hence one removal
  // and a second addition.
  a->Save_User_Keys();
  EXPECT_EQ(screen->Removed, 1);
  EXPECT_EQ(screen->Added, 2);
  EXPECT_FALSE(view.Get_Input_Dispatcher()->Dispatch(Key(0x7B)));
  EXPECT_TRUE(view.Get_Input_Dispatcher()->Dispatch(Key('S', INPUT_FLAG_CONTROL)));
  // One 77 came from F12 before the save and one from Ctrl+S after it; the F12 that was not taken
  // added none.
  EXPECT_EQ(screen->Commands, (std::vector<uint32_t>{77, 77}));
  screen->Set_View(nullptr, false);
  screen->Release_Ref();
  // Bad calls answer -1.
  EXPECT_EQ(a->Add_User_Keys(nullptr, "Screenshot", 1, 0), -1);
  KeyScreen other(nullptr);
  EXPECT_EQ(a->Add_User_Keys(&other, "Nothing", 1, 0), -1);
  EXPECT_EQ(a->Remove_Restore_Keys(&other, "Nothing", 0), -1);
}

TEST_F(ControlKeysTest, MissingDefinitionsFileGivesNoCommands) {
  Folder.Write_Text("control_keys.ini", "");
  ControlKeysManager* a = Make(&ClientA);
  EXPECT_EQ(ControlKeysManager::Get_Num_Key_Defs(), 0u);
  EXPECT_EQ(a->Find_Key_Command("sclient", Key(0x7B)), -1);
  EXPECT_FALSE(ControlKeysManager::Claim_Key("sclient", "Screenshot", 0));
  // A later manager reads the file again.
  Folder.Write_Text("control_keys.ini", CONTROL_KEYS);
  // No Shutdown comes between: a table that came out empty does not count as loaded, so the next
  // manager reads the file again.
  Make(&ClientB);
  EXPECT_EQ(ControlKeysManager::Get_Num_Key_Defs(), 4u);
}

TEST_F(ControlKeysTest, RepeatedSectionKeepsTheFirstDefinition) {
  Folder.Write_Text("control_keys.ini",
                    "[Screenshot]\nText=First\nPSW_1=F12\n[Other]\nText=Other\nPSW_1=F1\n[Screenshot]\nText=Second\n");
  ControlKeysManager* a = Make(&ClientA);
  // Three sections give two definitions: the repeated one takes no index and does not overwrite
  // the first text.
  EXPECT_EQ(ControlKeysManager::Get_Num_Key_Defs(), 2u);
  EXPECT_EQ(Row(a, "Screenshot").Get_Text(), "First");
  // An index given to the repeated section would leave a row without a definition in this table.
  for (const KeyMapping& row : ControlKeysManager::Get_Default_PSW()) EXPECT_NE(row.DefPtr, nullptr);
  EXPECT_TRUE(Reports.Contains("appears twice"));
}

}  // namespace
