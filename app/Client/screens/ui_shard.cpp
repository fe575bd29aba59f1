/*
 * Runs the galaxy list, the name entry and the way out of the screen as a set of flags that Think
 * polls once per call. The constructor builds the scene and starts the opening animation;
 * Handle_Command reacts to buttons and keys, starts requests or animations and notes the intent in
 * Pending; Think later sees the animation, the narrator or the server finish and moves the login
 * task on. Enable_Buttons, Disable_Buttons and Show_Rows turn these flags into what the user sees
 * and can press. While Is_Busy() or Requested holds, commands are refused, so a step under way is
 * not started twice.
 */
#include "app/Client/screens/ui_shard.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/figures/tutorial_manager.h"
#include "base/report/debug_report.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

using namespace ui_screen;

namespace {

constexpr const char* SCREEN_MODEL = "FE02A";
constexpr const char* TEXT_FILE = "fa_fe02a.ini";
constexpr const char* SHOOSH = "fontshoosh.wav";
constexpr const char* PLAIN_NAME = "co0102nw.tga";
constexpr const char* GOOD_NAME = "co0102nw_gd.tga";

// Ties a command to the model part that carries its button. The position in the table is also the
// index into Buttons, and the six rows must stay first: Show_Rows uses Buttons[row] directly and
// Enable_Buttons treats n < ROWS as a row. COMMAND_QUIT has no entry because it comes from the
// Escape key.
struct ButtonEntry {
  uint32_t Command;
  const char* Part;
};
constexpr ButtonEntry BUTTON_TABLE[] = {
    {1, "button_shard00"}, {2, "button_shard01"}, {3, "button_shard02"}, {4, "button_shard03"},
    {5, "button_shard04"}, {6, "button_shard05"}, {7, "skip"},           {8, "name"},
    {9, "button_cancel"},  {10, "exit"},          {13, "button_up"},     {14, "button_down"},
};
// Twelve entries, while Buttons has 14 slots, so the last two stay null and loops over the whole
// array must test for that.
constexpr int BUTTON_COUNT = int(sizeof(BUTTON_TABLE) / sizeof(BUTTON_TABLE[0]));

// Builds the name of a row's text in the layout: "Pop" and row 3 give "Pop03_fe02a".
std::string Row_Text(const char* base, int row) {
  char name[32];
  std::snprintf(name, sizeof(name), "%s%02d_fe02a", base, row);
  return name;
}

}  // namespace

// Codes 8 to 13 index the table after subtracting 8, so 10 gives lines[2], "NameTooShort". New
// lines must be added in code order and the range widened with them.
const char* ShardSelectInterface::Refusal_Line(int error) {
  static const char* const lines[] = {"NameTaken", "NameWithNumbers", "NameTooShort", "NameNoVowels",
                                      "NameRepeatCharacters", "NameRestricted"};
  return error >= 8 && error <= 13 ? lines[error - 8] : nullptr;
}

// The list comes in by value, so the caller's copy keeps its order.
std::vector<GalaxyEntryClass> ShardSelectInterface::Sorted(std::vector<GalaxyEntryClass> galaxies) {
  std::stable_sort(galaxies.begin(), galaxies.end(),
                   [](const GalaxyEntryClass& a, const GalaxyEntryClass& b) { return a.PlayerCount < b.PlayerCount; });
  return galaxies;
}

// Null also when the command has a table entry but the model lacked the part, so callers test the
// result.
SubObjectButtonClass* ShardSelectInterface::Peek_Button(uint32_t command) const {
  for (int n = 0; n < BUTTON_COUNT; ++n)
    if (BUTTON_TABLE[n].Command == command) return Buttons[n];
  return nullptr;
}

ShardSelectInterface::ShardSelectInterface(CharacterViewClass* view, const LayerClass&)
    : InterfaceClass(view), View(view), Task(Login_Task_Of(view)) {
  LocalInterfaceSort sort(this);
  View->Remove_All_View_RObjs();
  View->Set_View_RObj(0, SCREEN_MODEL);
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(1.0f, 1000.0f);
  // Coming from STATE_SELECT, slots 3 and 4 are filled here, with the backdrop coloured for the
  // race in the edit description. This has to follow Remove_All_View_RObjs, which would take them
  // away again.
  if (Task != nullptr && Task->Get_Previous_State() == LoginTaskClass::STATE_SELECT) {
    View->Set_View_RObj(3, "comp00a");
    View->Set_Backdrop_Color(View->Get_Edit_Desc().race, true);
    View->Set_View_RObj(4, "FE_NAR_AGG");
    View->Show_Platform(false);
  }
  View->Create_Narrator();

  RenderObjClass* model = View->Peek_View_RObj(0);
  Texts.Load(TEXT_FILE, model);
  for (int n = 0; n < BUTTON_COUNT; ++n)
    Buttons[n] = Add_Part_Button(*this, model, BUTTON_TABLE[n].Part, 85, 3, BUTTON_TABLE[n].Command);
  // Without a model there is no name entry, which is why the other methods test NameEntry before
  // using it.
  if (model != nullptr) {
    NameEntry = new TextGadgetClass(this, NAME_LENGTH, "Name_fe02a", model, 704, nullptr);
    NameEntry->Set_Text(NAME_PROMPT);
    Add_Gadget(NameEntry, COMMAND_NAME_ENTRY);
  }
  Add_Key(Key(KEY_ESCAPE), COMMAND_QUIT);
  // Enter sends the same command as the accept button but does not depend on that button being
  // enabled, so Handle_Command checks the name and the galaxy again.
  Add_Key(Key(KEY_ENTER), COMMAND_ACCEPT);
  Set_Name_Texture(PLAIN_NAME);

  Galaxies = Sorted(Session_Services().Get_Galaxies(Task));
  Show_Rows();
  // When the animation is missing, HasSceneAnim stays false, Scene_Anim_Over() reports true, and
  // the first Think ends the intro.
  HasSceneAnim = View->Set_Scene_Anim(0, "FE02A.FE02A-1");
  if (HasSceneAnim) View->Play_Scene_Anim(0);
  else DEBUG_WARN("Screens", "no opening animation \"FE02A.FE02A-1\": the galaxy list does not wait for it");
  Play(SHOOSH);
  IntroRunning = true;
  Disable_Buttons();
  int error = 0;
  // The result is dropped on purpose: a reply left from before this screen must not be taken by
  // Think as the answer to a request made here.
  Session_Services().Take_Reply(Task, error);
  TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance();
  // Skipping is offered only to a user whose tutorials are already marked completed; Think sets
  // that mark when a character is accepted.
  SkipOffered = tutorials != nullptr && tutorials->Is_Completed();
}

ShardSelectInterface::~ShardSelectInterface() {
  if (Is_Active()) Deactivate();
  // The texts were loaded onto the model in slot 0, so they are released before the model is
  // removed.
  Texts.Release();
  View->Remove_View_RObj(0);
}

void ShardSelectInterface::Set_Name_Texture(const char* texture) {
  // Remembered even when there is no button or asset manager to show it, so Get_Name_Texture()
  // still tells which state was asked for.
  NameTexture = texture;
  SubObjectButtonClass* button = Peek_Button(COMMAND_NAME);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (button == nullptr || assets == nullptr) return;
  if (TextureClass* picture = assets->Get_Texture(texture)) {
    Set_Render_Obj_Texture(button->Peek_Render_Object(), picture, 0);
    // Gives back the reference that Get_Texture handed out.
    picture->Release_Ref();
  }
}

// Returns to the state before any typing. Think does not count the prompt text as a name, so
// accept stays off until something else is typed.
void ShardSelectInterface::Reset_Name() {
  if (NameEntry != nullptr) NameEntry->Set_Text(NAME_PROMPT);
  Set_Name_Texture(PLAIN_NAME);
  NameSet = false;
}

// Shows the window of ROWS galaxies that begins at FirstRow. With 8 galaxies and FirstRow 2, the
// rows show indexes 2 to 7 and the down arrow disappears, since 2 < 8 - 6 is false. Rows past the
// end get empty texts.
void ShardSelectInterface::Show_Rows() {
  const int count = int(Galaxies.size());
  // A window that starts past the end is reported and moved back to the top; an empty list is
  // normal and skips the report.
  if (count > 0 && REPORT_IF(count <= FirstRow)) FirstRow = 0;
  for (int row = 0; row < ROWS; ++row) {
    const int index = FirstRow + row;
    const std::string name = Row_Text("Galaxy", row), players = Row_Text("Pop", row);
    if (index < count) {
      char text[16];
      std::snprintf(text, sizeof(text), "%d", int(Galaxies[size_t(index)].PlayerCount));
      if (Texts.Find(name.c_str()) != nullptr) Texts.Change(name.c_str(), Galaxies[size_t(index)].Get_Name());
      if (Texts.Find(players.c_str()) != nullptr) Texts.Change(players.c_str(), text);
    } else {
      if (Texts.Find(name.c_str()) != nullptr) Texts.Change(name.c_str(), "");
      if (Texts.Find(players.c_str()) != nullptr) Texts.Change(players.c_str(), "");
    }
    if (SubObjectButtonClass* button = Buttons[row]) {
      // Selected is an index into Galaxies, not a row, so the flashing moves with its galaxy while
      // scrolling and stops when it leaves the window.
      if (index == Selected && !button->Has_Flash()) button->Start_Flashing();
      if (index != Selected && button->Has_Flash()) button->Stop_Flashing();
    }
  }
  // With fewer than ROWS galaxies, count - ROWS is negative and both arrows are hidden.
  const bool up = FirstRow > 0, down = FirstRow < count - ROWS;
  for (uint32_t command : {uint32_t(COMMAND_UP), uint32_t(COMMAND_DOWN)}) {
    SubObjectButtonClass* arrow = Peek_Button(command);
    if (arrow == nullptr) continue;
    const bool on = command == COMMAND_UP ? up : down;
    // ButtonsOff is respected here so that redrawing the rows cannot bring an arrow back while the
    // screen is locked.
    arrow->Set_Enabled(on && !ButtonsOff);
    arrow->Set_Hidden(!on);
  }
}

void ShardSelectInterface::Enable_Buttons() {
  // Must be cleared before Show_Rows at the end, which reads it to decide about the arrows.
  ButtonsOff = false;
  const int count = int(Galaxies.size());
  for (int n = 0; n < BUTTON_COUNT; ++n) {
    SubObjectButtonClass* button = Buttons[n];
    if (button == nullptr) continue;
    bool on = true;
    if (BUTTON_TABLE[n].Command == COMMAND_SKIP) on = SkipOffered;
    if (n < ROWS) on = FirstRow + n < count;
    button->Set_Enabled(on);
  }
  for (int row = 0; row < ROWS; ++row) {
    if (FontSys* players = Texts.Find(Row_Text("Pop", row).c_str())) players->Set_Hidden(FirstRow + row >= count);
    Texts.Set_Alpha(Row_Text("Galaxy", row).c_str(), 1.0f);
    // The count is the row's text too: Disable_Buttons dimmed it.
    Texts.Set_Alpha(Row_Text("Pop", row).c_str(), 1.0f);
  }
  for (const char* text : {"Skip_fe02a", "Name_fe02a", "Accept_fe02a", "Back_fe02a"}) Texts.Set_Alpha(text, 1.0f);
  // The loop above has switched accept on like the rest; it is corrected here and needs both a
  // name and a galaxy in range.
  const bool accept = NameSet && Selected >= 0 && Selected < count;
  if (SubObjectButtonClass* button = Peek_Button(COMMAND_ACCEPT)) button->Set_Enabled(accept);
  if (!accept) Texts.Set_Alpha("Accept_fe02a", DIM_ALPHA);
  // Runs last because the loop also enabled both arrows, and Show_Rows sets them back to what the
  // window allows.
  Show_Rows();
}

void ShardSelectInterface::Disable_Buttons() {
  ButtonsOff = true;
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr) button->Set_Enabled(false);
  for (int row = 0; row < ROWS; ++row) {
    Texts.Set_Alpha(Row_Text("Galaxy", row).c_str(), DIM_ALPHA);
    Texts.Set_Alpha(Row_Text("Pop", row).c_str(), DIM_ALPHA);
  }
  for (const char* text : {"Skip_fe02a", "Name_fe02a", "Accept_fe02a", "Back_fe02a"}) Texts.Set_Alpha(text, DIM_ALPHA);
}

// True also when there is nothing to wait for: no animation was set, or the view holds none. A
// frame below 0 counts as over too, which suits the reverse play that COMMAND_BACK starts.
bool ShardSelectInterface::Scene_Anim_Over() {
  if (!HasSceneAnim) return true;
  if (View->Is_Scene_Anim_Done(0)) return true;
  const CharacterViewClass::SceneAnim* anim = View->Peek_Scene_Anim(0);
  return anim == nullptr || anim->Anim == nullptr || anim->Frame < 0.0f;
}

bool ShardSelectInterface::Handle_Command(uint32_t command) {
  if (Is_Busy() || Requested) return false;
  Play("ButtonClick02.wav");
  const int count = int(Galaxies.size());
  switch (command) {
    case COMMAND_SKIP:
      SkipTutorial = !SkipTutorial;
      if (Texts.Find("Skip_fe02a") != nullptr)
        Texts.Change("Skip_fe02a", SkipTutorial ? "Skipping Beginner Tutorial" : "Playing with Beginner Tutorial");
      return true;
    case COMMAND_NAME:
      if (NameEntry != nullptr) {
        NameEntry->Set_Focus(true);
        // Clears the prompt or the old name so that typing starts from an empty entry.
        NameEntry->Set_Text(nullptr);
      }
      NameSet = false;
      Set_Name_Texture(PLAIN_NAME);
      Enable_Buttons();
      return true;
    case COMMAND_ACCEPT: {
      // Returns true although nothing happens, so that Enter without a name or galaxy still counts
      // as handled.
      if (!NameSet || Selected < 0 || Selected >= count) return true;
      // A Pending other than 0 keeps Think from switching the buttons on again while the server
      // has not answered.
      Pending = COMMAND_ACCEPT;
      if (NameEntry != nullptr) NameEntry->Set_Focus(false);
      Disable_Buttons();
      AvatarDescClass& desc = View->Get_Edit_Desc();
      // Get_Text hands over a new array that the caller must delete, hence the unique_ptr.
      std::unique_ptr<char[]> typed(NameEntry != nullptr ? NameEntry->Get_Text() : nullptr);
      StringClass name = Format_Character_Name(typed != nullptr ? typed.get() : "");
      // A name longer than the record's field is cut to fit, with its ending zero kept.
      std::snprintf(desc.avatar_first_name, sizeof(desc.avatar_first_name), "%s", name.Peek_Buffer());
      if (Task != nullptr)
        Task->Create_Character(desc, View->Get_Ship_Desc(), Galaxies[size_t(Selected)].GalaxyID, SkipTutorial);
      Requested = true;
      return true;
    }
    case COMMAND_BACK:
      Pending = COMMAND_BACK;
      // Leaving backwards plays the opening animation in reverse. If it cannot be set, clearing
      // HasSceneAnim lets the next Think leave at once.
      if (!View->Set_Scene_Anim(0, "FE02A.FE02A-1")) HasSceneAnim = false;
      else {
        HasSceneAnim = true;
        View->Play_Scene_Anim_Reverse(0);
      }
      if (NameEntry != nullptr) NameEntry->Set_Focus(false);
      NarratorLeaving = true;
      View->Clear_Narrator_Queue();
      View->Narrator_Walk(true);
      Disable_Buttons();
      return true;
    case COMMAND_QUIT:
      View->Ask_Quit();
      QuitAsked = true;
      return true;
    case COMMAND_UP:
      if (FirstRow > 0) --FirstRow;
      Show_Rows();
      return true;
    case COMMAND_DOWN:
      if (FirstRow < count - ROWS) ++FirstRow;
      Show_Rows();
      return true;
    default:
      if (command >= COMMAND_FIRST_ROW && command < COMMAND_FIRST_ROW + ROWS) {
        // With FirstRow 2, command 3 selects galaxy 2 + (3 - 1) = 4. An index past the list does
        // no harm here, because accept tests it against the count.
        Selected = FirstRow + int(command - COMMAND_FIRST_ROW);
        Enable_Buttons();
        return true;
      }
      return false;
  }
}

// The order of the blocks matters: the name state is settled first, then the intro and the leaving
// steps, then the server's reply, and the check for an open dialog comes after them because it
// reads the flags they change.
void ShardSelectInterface::Think() {
  FrontEndSessionServices& services = Session_Services();
  const int count = int(Galaxies.size());
  const bool accept_on = NameSet && Selected >= 0 && Selected < count;
  if (NameEntry != nullptr) {
    std::unique_ptr<char[]> typed(NameEntry->Get_Text());
    const std::string text = typed != nullptr ? typed.get() : "";
    if (accept_on && text.empty()) {
      NameSet = false;
      Set_Name_Texture(PLAIN_NAME);
      // While the buttons are off, only the flag and the picture change; the next Enable_Buttons
      // picks the new state up.
      if (!ButtonsOff) Enable_Buttons();
    } else if (!accept_on && !text.empty() && text != NAME_PROMPT && !NameSet) {
      NameSet = true;
      Set_Name_Texture(GOOD_NAME);
      if (!ButtonsOff) Enable_Buttons();
    }
  }
  if (IntroRunning && Scene_Anim_Over()) {
    IntroRunning = false;
    Enable_Buttons();
    services.Speak(View, "ChooseShard");
  }
  // The narrator finishes "AllGood" before the closing animation starts. Without that animation,
  // the block below goes on in this same call.
  if (Approved && !NarratorLeaving && services.Has_Finished(View, "AllGood")) {
    HasSceneAnim = View->Set_Scene_Anim(0, "FE02A.FE02A-2");
    if (HasSceneAnim) View->Play_Scene_Anim(0);
    Play(SHOOSH);
    NarratorLeaving = true;
    View->Narrator_Walk(true);
  }
  // Both ways out end here, and Pending tells them apart. Back returns to the selection if the
  // user came from there, else one step back.
  if (NarratorLeaving && Scene_Anim_Over()) {
    NarratorLeaving = false;
    if (Task != nullptr) {
      if (Pending == COMMAND_BACK) {
        if (Task->Get_Previous_State() == LoginTaskClass::STATE_SELECT) Task->Set_State(LoginTaskClass::STATE_SELECT);
        else Task->Go_Back_Step();
        View->Remove_Narrator();
      } else if (Pending == COMMAND_ACCEPT) {
        Task->Go_Next_Step();
        if (TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance()) tutorials->Mark_Completed();
      }
    }
    Pending = 0;
  }
  int error = 0;
  const int reply = services.Take_Reply(Task, error);
  // A refusal clears Requested and Pending, so commands work again. The chosen galaxy stays
  // selected, and only the name has to be typed anew.
  if (reply == 2) {
    // Refused: the name goes, and the user may try again.
    Reset_Name();
    if (const char* line = Refusal_Line(error)) services.Speak(View, line);
    Requested = false;
    Pending = 0;
    Enable_Buttons();
  } else if (reply == 1) {
    // An approval alone is not enough: the narrator speaks once the task has received the
    // character list as well.
    WaitingForList = true;
  }
  if (WaitingForList && Task != nullptr && Task->Is_Character_List_Received()) {
    WaitingForList = false;
    Approved = true;
    services.Speak(View, "AllGood");
  }
  if (QuitAsked && View->Update_Quit_Box()) {
    QuitAsked = false;
    Requested = false;
  }
  const bool box_open = Dialog_Open(View);
  if (box_open && !ButtonsOff) {
    // An open dialog locks the screen. It is unlocked only when no intro, quit question, leaving
    // step or pending command needs the lock for itself.
    Disable_Buttons();
  } else if (!box_open && ButtonsOff && !Is_Busy() && Pending == 0 && !IntroRunning) {
    Enable_Buttons();
    Requested = false;
  }
  if (NameEntry != nullptr && NameEntry->Is_Changed() && NameEntry->Has_Focus()) {
    std::unique_ptr<char[]> typed(NameEntry->Get_Text());
    const std::string text = typed != nullptr ? typed.get() : "";
    StringClass formatted = Format_Character_Name(text.c_str());
    // Written back only when formatting changed something, and only while the user types in the
    // focused entry.
    if (text != formatted.Peek_Buffer()) NameEntry->Set_Text(formatted.Peek_Buffer());
  }
  // Comes last so that a name reformatted above is displayed in the same call.
  if (NameEntry != nullptr) NameEntry->Update_Display();
}
