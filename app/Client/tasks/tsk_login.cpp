/*
 * Leads the player from login through character choice or creation to a granted ticket, then hands
 * over to the game. Run is the cycle: it polls the connection, applies a pending screen change,
 * steps the current state and handles the server's replies last. State selects the screen and
 * StateChanged asks the next Run to set the view to it. Replies arrive through the On_ handlers,
 * which fill the slot arrays, the galaxy list and the ticket that later states wait for. Hooks
 * shared by the whole program connect it to the game start and to local character files.
 */
#include "app/Client/tasks/tsk_login.h"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/web_pages.h"
#include "app/Common/connect.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "app/dbgmgr/debug_manager.h"
#include "app/dbgmgr/program_clock.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/input/input_dispatcher.h"
#include "engine/core/qf3d.h"
#include "engine/core/still_frame.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr const char* DEFAULT_LOGIN_NAME = "Click to enter name";
constexpr uint16_t KEY_SCROLL_LOCK = 145;
// The input codes of the mouse buttons.
constexpr uint16_t MOUSE_LEFT_CODE = 1;
constexpr uint16_t MOUSE_RIGHT_CODE = 2;

// The pointer must have been a LoginTaskClass pointer when it became void*, because the cast back
// adjusts nothing.
void View_Reset_Hook(void* task) {
  if (task != nullptr) static_cast<LoginTaskClass*>(task)->Reset_View();
}

SoftwareMouseClass* View_Mouse_Hook(void* task) {
  return task != nullptr ? static_cast<LoginTaskClass*>(task)->Peek_Software_Mouse() : nullptr;
}

// One hook serves every login task in the program, so it outlives the task that hands over to the
// game.
LoginStartGameHook& Start_Game_Hook() {
  static LoginStartGameHook hook = nullptr;
  return hook;
}

// Fast start happens once in a program run.
bool& Fast_Start_Allowed() {
  // Cleared by the constructor when it takes the fast start, so a login task made after the game
  // session shows its normal screens even though the switch is still on the command line.
  static bool allowed = true;
  return allowed;
}

LocalCharacterFileHooks& Local_Files() {
  static LocalCharacterFileHooks hooks;
  return hooks;
}

// False as well when there is no view, which is the case during a fast start.
bool Dialog_Box_Open(CharacterViewClass* view) {
  InterfaceClass* box = view != nullptr ? view->Get_Dialog_Box() : nullptr;
  return box != nullptr && box->Is_Active();
}

}  // namespace

LocalCharacterFileHooks Set_Local_Character_File_Hooks(const LocalCharacterFileHooks& hooks) {
  // Copied before the overwrite, so the caller gets the old set and can put it back later.
  const LocalCharacterFileHooks previous = Local_Files();
  Local_Files() = hooks;
  return previous;
}

// Refers to the live set, not a copy: a later Set_Local_Character_File_Hooks changes what the
// caller sees through it.
const LocalCharacterFileHooks& Get_Local_Character_File_Hooks() { return Local_Files(); }
LoginStartGameHook Get_Login_Start_Game_Hook() { return Start_Game_Hook(); }

// With a null hook, Leave_For_Game cannot start the game and quits the program instead.
LoginStartGameHook Set_Login_Start_Game_Hook(LoginStartGameHook hook) {
  const LoginStartGameHook previous = Start_Game_Hook();
  Start_Game_Hook() = hook;
  return previous;
}

// Both constructors call this before a view can exist, so a view can already reach its task
// through the hooks.
void LoginTaskClass::Install_View_Hooks() {
  CharacterViewTaskHooks hooks;
  hooks.Reset_View = &View_Reset_Hook;
  hooks.Get_Software_Mouse = &View_Mouse_Hook;
  Set_Character_View_Task_Hooks(hooks);
}

// Leaves out the settings, view, mouse, dispatcher and connection; a derived class sets up what it
// needs itself.
LoginTaskClass::LoginTaskClass(DerivedTag) { Install_View_Hooks(); }

// Brings up the front end in the given state. On a fast start it returns early, without view,
// mouse or dispatcher, so the other methods have to cope with those being null.
LoginTaskClass::LoginTaskClass(int state) : State(state), PreviousState(state) {
  Install_View_Hooks();
  Load_Login_Settings();
  ListRequested = false;
  Init_Mouse_Cursor_Table();
  // Tells the destructor that this task took the cursor table; the derived constructor takes none
  // and so must release none.
  CursorTableHeld = true;
  Stop_All_Sounds();
  if (Fast_Start_Allowed() && CommandLineClass().Find("-FASTSTART") != nullptr) {
    Fast_Start_Allowed() = false;
    Debug_Print("LoginTask: Entering Fast Start Mode.");
    State = PreviousState = STATE_FAST_START;
    FastStartStep = 1;
    // FastStartStep and State are set first, because Connect looks at State and may change it to
    // STATE_ERROR.
    Connect();
    return;
  }
  // The mouse is identified by the low 32 bits of the task's address; the upper half is dropped on
  // a 64-bit build.
  SoftwareMouse = new SoftwareMouseClass(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu);
  SoftwareMouse->Set_Cursor(1);
  View = new CharacterViewClass(this, State);
  View->Set_Mode(State);
  Mouse_To_View();
  Dispatcher = new InputDispatcherClass;
}

LoginTaskClass::~LoginTaskClass() {
  // The cursor leaves the view's scene before the view goes.
  if (SoftwareMouse != nullptr) SoftwareMouse->Set_Scene(nullptr);
  if (View != nullptr) {
    // The view is taken down in this order while the mouse and the connection still exist; it was
    // built with a pointer to this task, so it must be gone before the task is.
    View->Activate_Interface(false);
    View->Shutdown();
    delete View;
    View = nullptr;
  }
  if (CursorTableHeld) Release_Mouse_Cursor_Table();
  delete SoftwareMouse;
  SoftwareMouse = nullptr;
  delete Dispatcher;
  Dispatcher = nullptr;
  Disconnect();
  Galaxies.clear();
  LoginName.clear();
  Password.clear();
}

// The command line wins over "login.ini", since it is read second. The password comes from the
// command line alone and is otherwise empty.
void LoginTaskClass::Load_Login_Settings() {
  INIClass ini("login.ini");
  LoginName = ini.Get_String("LOGIN_DATA", "Name", DEFAULT_LOGIN_NAME).Peek_Buffer();
  Password.clear();
  CommandLineClass command_line;
  if (const char* name = command_line.Find_Value("-LOGIN")) LoginName = name;
  // The program wipes this value from its visible argument vector at start-up; the login messages have
  // no field for it.
  if (const char* password = command_line.Find_Value("-PASSWORD")) Password = password;
}

// Has to follow each Set_Mode, as the cursor must be in the scene the view uses now. Does nothing
// in a fast start, which has neither view nor mouse.
void LoginTaskClass::Mouse_To_View() {
  if (View == nullptr || SoftwareMouse == nullptr) return;
  // The cursor draws over every screen.
  LocalInterfaceSort sort(View, true);
  SoftwareMouse->Set_Scene(View->Get_Interface_Scene());
}

// A slot out of range is reported and the current slot stays as it was.
void LoginTaskClass::Set_Current_Slot(int slot) {
  if (REPORT_IF(slot < 0 || slot >= SLOT_COUNT)) return;
  CurrentSlot = slot;
}

// An avatar_id of 0 marks an empty slot. The range test comes first, so a bad slot number answers
// false instead of reading outside the array.
bool LoginTaskClass::Is_Slot_Used(int slot) const {
  return slot >= 0 && slot < SLOT_COUNT && CharacterInfo[slot].avatar_id != 0;
}

// A used slot with a negative shard_id holds a local character: avatar_id 12 with shard_id -1 is
// used but not registered.
bool LoginTaskClass::Is_Registered_Character(int slot) const {
  return Is_Slot_Used(slot) && CharacterInfo[slot].shard_id >= 0;
}

bool LoginTaskClass::Any_Slot_Used() const {
  for (int slot = 0; slot < SLOT_COUNT; ++slot)
    if (Is_Slot_Used(slot)) return true;
  return false;
}

// The three arrays describe one character and are cleared together, so the next one in the slot
// inherits no looks or ship.
void LoginTaskClass::Reset_Slot(int slot) {
  if (slot < 0 || slot >= SLOT_COUNT) return;
  CharacterInfo[slot] = CharacterInfoClass();
  AvatarDesc[slot] = AvatarDescClass();
  ShipDesc[slot] = ShipCustomizationClass();
}

// ---- focus and the cycle ----

bool LoginTaskClass::Accept_Focus() {
  Debug_Print("LoginTask: accepting focus.");
  Mouse_To_View();
  // Leave_For_Game switches this back on before it starts the game.
  QF3D::Enable_Background_Texture_Loading(false);
  // From here the task holds the focus until Run reaches STATE_QUIT or Leave_For_Game has a
  // ticket.
  YieldAllowed = false;
  return true;
}

bool LoginTaskClass::Yield_Focus() {
  // A kernel that stops (the window was closed) takes the focus back in any case, so that every task is
  // shut down cleanly.
  const bool stopping = Get_Kernel() != nullptr && Get_Kernel()->Is_Quitting();
  if (YieldAllowed || stopping) {
    Debug_Print("LoginTask: yielding focus.");
    return true;
  }
  Debug_Print("LoginTask: F* that! Not yielding focus.");
  return false;
}

// Returns false without a view; Run then ends its cycle early for the screen states.
bool LoginTaskClass::Think_View() {
  CharacterViewClass* CharacterView = View;
  if (REPORT_IF(!CharacterView)) return false;
  View->Think();
  return true;
}

// A state set by a screen or a reply during one cycle gets its screen at the start of the next,
// since the change is applied before the switch and replies are read after it.
void LoginTaskClass::Run() {
  ProfileScopeClass scope("LoginTask::Run");
  // Called every cycle because the polling connect needs repeated calls to finish; once Connected
  // is set it returns at once.
  Connect();
  if (StateChanged) {
    {
      CharacterViewClass* CharacterView = View;
      if (REPORT_IF(!CharacterView)) return;
    }
    View->Remove_Interface();
    if (State < STATE_PLAY) {
      View->Set_Mode(State);
      Mouse_To_View();
    }
    StateChanged = false;
  }
  // The connection was lost: the box says so and the front end stops.
  if (Connected && (Connection == nullptr || !Connection->Is_Connected()) && State != STATE_ERROR &&
      State != STATE_PLAY && State != STATE_QUIT) {
    // STATE_ERROR is excluded above so that the box is not shown anew every cycle.
    Show_Error_Box("Lost connection to the global server.");
    // StateChanged is left alone, so the screen beneath the box is not replaced.
    State = STATE_ERROR;
  }
  // The view thinks once a cycle. A box that is open over a screen of the states below is updated by that
  // screen's own update; the box alone gets an update only in the states that have none.
  const bool stepping_state = (State >= STATE_END && State <= STATE_SHIP) || State == STATE_POSTER;
  if (Dialog_Box_Open(View) && !stepping_state) Think_View();
  if (auto* box = View != nullptr ? dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box()) : nullptr) {
    if (box->Is_Active()) {
      if (State == STATE_ERROR && box->Take_Result("OK") != 0) {
        box->Close("OK");
        // The switch below sees the new state in this same cycle and quits.
        State = STATE_QUIT;
      } else if (State == STATE_LOGIN && box->Take_Result("CANCEL") != 0) {
        // CANCEL belongs to the box Connect shows while a polling connect is under way; cancelling
        // it quits the program.
        box->Close("CANCEL");
        State = STATE_QUIT;
      }
    }
  } else if (State == STATE_ERROR) {
    // Without a box (a fast start has no view) no one can take the OK that ends the error state: the
    // error was written as debug output, and the front end quits as the OK would have made it.
    State = STATE_QUIT;
  }
  switch (State) {
    case STATE_END:
    case STATE_LOGIN:
    case STATE_SELECT:
    case STATE_CLASS:
    case STATE_APPEARANCE:
    case STATE_GALAXY:
    case STATE_SHIP:
    case STATE_POSTER:
      if (!Think_View()) return;
      break;
    case STATE_CONNECTED:
      if (!Connected) {
        Think_View();
      } else if (Request_Character_List()) {
        Set_State(STATE_LOGIN);
      } else {
        Set_State(STATE_WAIT_LIST);
      }
      break;
    case STATE_WAIT_LIST:
      if (CharacterListReceived) {
        // Taken back once used, so the next wait needs a new list. A list that arrived before the
        // wait began still counts.
        CharacterListReceived = false;
        Set_State(STATE_SELECT);
      } else {
        Think_View();
      }
      break;
    case STATE_PLAY:
      // Repeated each cycle until the ticket has arrived or a reply changes the state.
      Leave_For_Game();
      break;
    case STATE_FAST_START:
      Fast_Start_Step();
      break;
    case STATE_QUIT:
      Debug_Print("LoginTask: killing kernel and exiting the game");
      // Must be allowed before the kernel is told to quit, or the task could refuse to give up the
      // focus.
      YieldAllowed = true;
      if (Get_Kernel() != nullptr) Get_Kernel()->Set_Quit();
      break;
    default:
      break;
  }
  if (SoftwareMouse != nullptr) SoftwareMouse->Update();
  Process_Replies();
}

// 0 lets the task run again without a pause while the kernel can render; without a kernel or a
// picture the runs are spaced out by 500.
int32_t LoginTaskClass::Get_Interval() {
  TaskKernelClass* kernel = Get_Kernel();
  return kernel != nullptr && kernel->Can_Render() ? 0 : 500;
}

// Handles at most one event a call. The gadgets see it first, then the task's own dispatcher, then
// the view's.
void LoginTaskClass::Process_Input() {
  if (State >= STATE_PLAY) return;
  {
      CharacterViewClass* CharacterView = View;
      if (REPORT_IF(!CharacterView)) return;
    }
  Input_Clamp_Mouse();
  // A click made while the screen ignores its buttons for a moment waits in the queue for the
  // moment's end (at most INPUT_DEFER_FRAMES cycles); keys go on at once.
  InputEvent next;
  InterfaceClass* screen = View->Peek_Interface();
  // Peeking leaves the event in the queue, so a click can be held back without being lost.
  const bool click = Input_Peek_Event(next) && (next.Code == MOUSE_LEFT_CODE || next.Code == MOUSE_RIGHT_CODE);
  if (click && screen != nullptr && screen->Is_Input_Deferred() && DeferredFrames < INPUT_DEFER_FRAMES) {
    ++DeferredFrames;
    // Whatever was queued behind the click waits with it, which keeps the input in order.
    return;
  }
  DeferredFrames = 0;
  InputEvent event;
  if (View->Get_Gadget_Manager() != nullptr) {
    event = Process_Interface_Input(View->Get_Gadget_Manager());
  } else {
    Input_Get_Event(event);
  }
  // Code 0 means no event, or none left over for the dispatchers.
  if (event.Code == 0) return;
  View->Note_Input();
  // The shot is taken when Scroll Lock is let go.
  if (event.Code == KEY_SCROLL_LOCK && (event.Flags & INPUT_FLAG_RELEASE) != 0)
    QF3D::Make_Screen_Shot("ScreenShot", 1.3f, 0);
  // An event the task's dispatcher takes is not offered to the view's.
  if (Dispatcher != nullptr && Dispatcher->Dispatch(event)) return;
  if (InputDispatcherClass* view_dispatcher = View->Get_Input_Dispatcher()) view_dispatcher->Dispatch(event);
}

void LoginTaskClass::Render() {
  // The engine clock runs on the program clock, as the loading view's and the session's frames set it.
  const uint32_t now = Get_Program_Time_Ms();
  // A screen that stands still is not drawn again: the frame's clock moves on, its sounds play, and the
  // cycle waits out a frame as a present would (not on the manual clock of scripted runs), so the
  // screens keep their pace. The first change draws the next frame. A window that was covered meanwhile
  // gets its picture back from the window layer, which shows the device's last frame again.
  if (State <= STATE_ERROR && View != nullptr && !View->Is_Frame_Wanted(now)) {
    QF3D_Sync_Still(now);
    View->Update_Sound();
    Wait_Out_Frame();
    ++StillFrames;
    return;
  }
  // Comes before the state test, so the engine clock keeps running in the states that draw
  // nothing.
  QF3D::Sync(now);
  if (State > STATE_ERROR) return;
  {
      CharacterViewClass* CharacterView = View;
      if (REPORT_IF(!CharacterView)) return;
    }
  View->Render(true);
}

// Sleeps until the next frame is due. With a period of 20 ms and the deadline 12 ms away it sleeps
// 12 ms and moves the deadline on by 20.
void LoginTaskClass::Wait_Out_Frame() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  if (plat::Is_Manual_Clock()) {
    NextStillFrame = now;
    return;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / STILL_FRAME_RATE));
  if (NextStillFrame > now && NextStillFrame - now <= period) {
    std::this_thread::sleep_until(NextStillFrame);
    // Added to the old deadline rather than to the current time, so a late wake-up does not slow
    // the following frames.
    NextStillFrame += period;
  } else {
    // The deadline is past, as after a run of drawn frames, or further off than one period: wait a
    // full period and start counting afresh.
    std::this_thread::sleep_for(period);
    NextStillFrame = Clock::now() + period;
  }
}

// ---- the flow ----

void* LoginTaskClass::Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int galaxy, bool flag) {
  if (Connection == nullptr) return nullptr;
  if (Galaxies.empty()) {
    FAIL_IF(Galaxies.empty());
    return nullptr;
  }
  // A negative galaxy means the first one in the server's list; the test above makes sure there is
  // one.
  if (galaxy < 0) galaxy = Galaxies.front().GalaxyID;
  GlobalCreateCharacterPacketClass message(galaxy, CurrentSlot, LoginName.c_str(), &desc, ship, flag);
  // The outcome arrives later as a reply: On_Character_List sets ReplyStatus to 1, On_Global_Error
  // to 2.
  Connection->Send_Packet(&message);
  return nullptr;
}

bool LoginTaskClass::Request_Character_List() {
  ListRequested = false;
  return true;
}

void LoginTaskClass::Delete_Character() {
  const int slot = CurrentSlot;
  if (!Is_Slot_Used(slot)) return;
  // A registered character lives on the server (its deletion request is the server side's); the local
  // file of its slot is a different character and stays.
  if (Is_Registered_Character(slot)) {
    if (Connection != nullptr) {
      GlobalDeleteCharacterPacketClass message(slot);
      Connection->Send_Packet(&message);
    }
  } else {
    if (Local_Files().Delete != nullptr) Local_Files().Delete(slot);
    // No server reply follows a local deletion, so the flag is raised here for a state that waits
    // for the list.
    CharacterListReceived = true;
  }
  // Comes last, because clearing the slot wipes the shard_id that tells a registered character
  // from a local one.
  Reset_Slot(slot);
}

// An empty slot goes through class, appearance and ship before the galaxy; a used one goes from
// the selection straight to the galaxy. Nothing moves once the state has reached STATE_PLAY.
void LoginTaskClass::Go_Next_Step() {
  if (State >= STATE_PLAY) return;
  PreviousState = State;
  switch (State) {
    case STATE_END:
    case STATE_CONNECTED:
    case STATE_WAIT_LIST:
      State = STATE_LOGIN;
      break;
    case STATE_LOGIN:
      State = STATE_SELECT;
      break;
    case STATE_SELECT:
      if (!Is_Slot_Used(CurrentSlot)) {
        State = STATE_CLASS;
      } else {
        G_ASSERT(!Is_Registered_Character(CurrentSlot));
        State = STATE_GALAXY;
      }
      break;
    case STATE_CLASS:
      State = STATE_APPEARANCE;
      break;
    case STATE_APPEARANCE:
      State = STATE_SHIP;
      break;
    case STATE_GALAXY:
      // Moves to STATE_PLAY only if the galaxy is available. Otherwise the state stays, and
      // StateChanged below makes the next Run set the same screen again.
      Enter_Selected_Galaxy();
      break;
    case STATE_SHIP:
      State = STATE_GALAXY;
      break;
    default:
      G_ASSERT(!"Unknown state in LoginTaskClass::Go_Next_Step");
      break;
  }
  StateChanged = true;
}

// Follows a fixed table and does not consult PreviousState. Going back from STATE_END quits the
// program.
void LoginTaskClass::Go_Back_Step() {
  if (State >= STATE_PLAY) return;
  PreviousState = State;
  switch (State) {
    case STATE_END:
      State = STATE_QUIT;
      break;
    case STATE_LOGIN:
      State = STATE_END;
      break;
    case STATE_SELECT:
    case STATE_CONNECTED:
    case STATE_WAIT_LIST:
      State = STATE_LOGIN;
      break;
    case STATE_CLASS:
      State = STATE_SELECT;
      break;
    case STATE_APPEARANCE:
      State = STATE_CLASS;
      break;
    case STATE_GALAXY:
      State = STATE_SHIP;
      break;
    case STATE_SHIP:
      State = STATE_APPEARANCE;
      break;
    default:
      G_ASSERT(!"Unknown state in LoginTaskClass::Go_Back_Step");
      break;
  }
  StateChanged = true;
}

void LoginTaskClass::Enter_Selected_Galaxy() {
  const int32_t shard = CharacterInfo[Clamp_Slot(CurrentSlot)].shard_id;
  // Both are cleared first, so a galaxy missing from the list counts as unavailable and no address
  // from an earlier choice is left behind.
  GalaxyAvailable = 0;
  GalaxyMasterAddress = 0;
  for (const GalaxyEntryClass& galaxy : Galaxies)
    if (galaxy.GalaxyID == shard) {
      GalaxyAvailable = galaxy.Available;
      GalaxyMasterAddress = galaxy.MasterAddress;
      break;
    }
  if (GalaxyAvailable != 0) {
    Request_Ticket();
    // The ticket has only been asked for; Leave_For_Game waits for it in this state.
    State = STATE_PLAY;
    return;
  }
  Show_Error_Box("The galaxy this character resides on is currently unavailable.  Please try again later.");
}

void LoginTaskClass::Request_Ticket() {
  if (Connection == nullptr) return;
  GlobalTicketRequestPacketClass message(CurrentSlot);
  Connection->Send_Packet(&message);
}

// Without a dialog box, as in a fast start, the text goes to the debug output under the given
// source place.
void LoginTaskClass::Show_Error_Box(const char* text, SourcePlace where) {
  auto* box = View != nullptr ? dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box()) : nullptr;
  if (box == nullptr) {
    Debug_Warn("LoginTask", "warning", where.File, where.Line, "%s", text);
    return;
  }
  // Closes whatever the box was showing, such as the connecting message, before it is used for the
  // error.
  box->Close(nullptr);
  box->Show("OK", false, text, 320, false, false);
}

void LoginTaskClass::Disconnect() {
  if (Connection != nullptr) Connection->Disconnect();
  Connection.reset();
  // Lets a later Connect begin again with a new connection.
  Connected = false;
}

// From STATE_PLAY on, changes are ignored unless forced, so a late reply cannot pull the player
// back to a screen. Code that reports an error assigns State directly and is not held by this.
void LoginTaskClass::Set_State(int state, bool force) {
  if (State >= STATE_PLAY && !force) return;
  State = state;
  StateChanged = true;
}

// True does not prove a connection: it is also returned while an attempt is still under way.
// Connected is the member to test.
bool LoginTaskClass::Connect() {
  if (Connected) return true;
  if (State == STATE_END || State == STATE_ERROR || State == STATE_PLAY || State == STATE_QUIT) return false;
  auto* box = View != nullptr ? dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box()) : nullptr;
  const char* protocol = CommandLineClass().Find_Value("-PROTOCOL");
  // TCP or UDP, in either case of letters, selects the polling connect that spreads over several
  // cycles; anything else, or no switch, makes a single attempt below.
  if (protocol != nullptr && (strcasecmp(protocol, "TCP") == 0 || strcasecmp(protocol, "UDP") == 0)) {
    if (Connection == nullptr) {
      Connection = Create_Connection_By_Name("GlobalServer_Client", false);
      ConnectionClass* GlobalConnection = Connection.get();
      G_ASSERT(GlobalConnection);
      if (GlobalConnection == nullptr) return false;
      // Shown only when the connection object is made, not on each later poll.
      if (box != nullptr) box->Show("CANCEL", false, "Connecting to server...", 320, false, false);
    }
    if (Connection->Is_Connected()) {
      G_ASSERT(0);
      if (box != nullptr) box->Close("CANCEL");
      Connected = true;
      return true;
    }
    // The polling connect answers false while the attempt is under way, true once it has ended.
    if (!Connection->Connect(false)) return true;
    if (box != nullptr) box->Close("CANCEL");
    if (!Connection->Is_Connected()) {
      Show_Error_Box("Connection to the global server failed.");
      State = STATE_ERROR;
      return false;
    }
  } else {
    // A finished connection is dropped so that a new one can be made; one that still lives is left
    // to go on.
    if (Connection != nullptr && Connection->Is_Finished()) Connection.reset();
    if (Connection != nullptr) return true;
    Connection = Create_Connection_By_Name("GlobalServer_Client", true);
    ConnectionClass* GlobalConnection = Connection.get();
    G_ASSERT(GlobalConnection);
    if (GlobalConnection == nullptr) return false;
    if (!Connection->Is_Connected()) {
      Show_Error_Box("Couldn't connect to the server, try again later.");
      State = STATE_ERROR;
      return false;
    }
  }
  Connected = true;
  VersionRequestPacketClass request(VERSION_MAJOR, VERSION_MINOR);
  // Sent once for the connection, as later calls return at the top when Connected is set.
  // On_Version_Response handles the answer.
  Connection->Send_Packet(&request);
  return true;
}

// Empties the queue in one cycle; each message calls the matching On_ handler of this task.
void LoginTaskClass::Process_Replies() {
  if (Connection == nullptr) return;
  while (std::unique_ptr<PacketClass> message = Connection->Get_Packet()) {
    message->Process_Packet(this);
    if (Connection == nullptr) break;  // a reply may have closed it
  }
}

// Status 0 lets the front end carry on; 1 and 2 lead to the error state, where the OK of the box
// quits.
void LoginTaskClass::On_Version_Response(int32_t status) {
  switch (status) {
    case 0:
      break;
    case 1:
      Debug_Print("Error: AvatarSelectionTask-Version too old");
      Show_Error_Box("Error: Your client is out of date. Please run the patch utility.");
      State = STATE_ERROR;
      break;
    case 2:
      Debug_Print("Error: AvatarSelectionTask-Version too new");
      Show_Error_Box("Error: Your client requires a more recent version of the server.");
      State = STATE_ERROR;
      break;
    default:
      G_ASSERT(!"Unhandled status in version response packet");
      break;
  }
}

void LoginTaskClass::On_Character_List(const AvatarListPacketClass& message) {
  // Fast start takes this as the approval of its new character.
  ReplyStatus = 1;
  auto mine = Galaxies.begin();
  for (const GalaxyEntryClass& galaxy : message.Galaxies) {
    if (mine != Galaxies.end()) {
      *mine = galaxy;
      ++mine;
    } else {
      Galaxies.push_back(galaxy);
    }
  }
  Galaxies.erase(mine, Galaxies.end());
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (message.Characters[slot].avatar_id != 0) {
      CharacterInfo[slot] = message.Characters[slot];
      AvatarDesc[slot] = message.AvatarDescs[slot];
    } else {
      // Cleared before the local file is tried, so the slot stays empty when there is no hook. A
      // character from the server takes precedence over a local one in the same slot.
      CharacterInfo[slot] = CharacterInfoClass();
      if (Local_Files().Load != nullptr) Local_Files().Load(slot, CharacterInfo[slot], AvatarDesc[slot], ShipDesc[slot]);
    }
  }
  CharacterListReceived = true;
}

void LoginTaskClass::On_Global_Error(const GlobalErrorPacketClass& message) {
  // The current screen may take the error first (the ship screen takes a refused ship name).
  if (InterfaceClass* screen = View != nullptr ? View->Peek_Interface() : nullptr)
    if (screen->Handle_Server_Error(message.Param1, message.ErrorCode)) return;
  // Reached only if the screen did not take the error, so fast start sees just the errors nobody
  // handled.
  ReplyStatus = 2;
  ServerErrorCode = message.ErrorCode;
  Debug_Print(message.ErrorText.c_str());
  const int32_t code = message.ErrorCode;
  // These codes leave the front end running, the others end it: 9 shows its text and stays, 7 goes
  // to STATE_ERROR.
  const bool stays = code == 3 || (code >= 8 && code <= 13) || code == 17;
  if (stays) {
    if (!message.ErrorText.empty()) Show_Error_Box(message.ErrorText.c_str());
    // The awaited list may not come after an error, so the wait is given up for the login screen.
    if (State == STATE_CONNECTED || State == STATE_WAIT_LIST) Set_State(STATE_LOGIN);
    return;
  }
  Show_Error_Box(message.ErrorText.c_str());
  State = STATE_ERROR;
}

void LoginTaskClass::On_Ticket(const GlobalTicketPacketClass& message) {
  if (message.Status < GlobalTicketPacketClass::STATUS_NOT_AUTHORIZED) {
    // Only stored here; Leave_For_Game finds it by its nonzero grant in the next cycle.
    Ticket = message.Ticket;
  } else if (message.Status == GlobalTicketPacketClass::STATUS_NOT_AUTHORIZED) {
    Debug_Print("Error: AvatarSelectionTask-User not authorized");
    Show_Error_Box("Error: You have not been authorized to play this character.");
    State = STATE_ERROR;
  } else if (message.Status == GlobalTicketPacketClass::STATUS_SHARD_FULL) {
    Debug_Print("Error: AvatarSelectionTask-Shard is full");
    Show_Error_Box("Error: This galaxy is full, please select another character.");
    // Forced, because the ticket was requested on the way into STATE_PLAY, which Set_State
    // otherwise does not leave.
    Set_State(STATE_SELECT, true);
  }
}

void LoginTaskClass::Leave_For_Game() {
  // No ticket yet: try again next cycle.
  if (Ticket.Get_Grant() == 0) return;
  Debug_Print("LoginTask: removing self.");
  // Set before the hook runs, since the game task it adds takes the focus from this one.
  YieldAllowed = true;
  bool from_next = false;
  if (const char* sector = CommandLineClass().Find_Value("-SECT", &from_next)) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(sector, &end, 10);
    // Text without leading digits keeps the ticket's own sector; "12abc" gives 12.
    if (end != sector) Ticket.Sector = uint32_t(value);
  }
  QF3D::Enable_Background_Texture_Loading(true);
  LoginStartGameHook start = Start_Game_Hook();
  // A master address of 0 makes the game task take the master server from "network.ini".
  if (start == nullptr || !start(*this, Ticket, GalaxyMasterAddress)) {
    DEBUG_WARN("LoginTask", "the game could not be started");
    State = STATE_QUIT;
    return;
  }
  // Run still uses the mouse and the connection after this returns, so the removal must not delete
  // the task on the spot.
  if (Get_Kernel() != nullptr) Get_Kernel()->Remove_Task(this);
}

// Does without screens: waits for the character list, uses or creates a character in the last
// slot, then enters its galaxy. Each call does at most one step and returns at once while a reply
// is outstanding.
void LoginTaskClass::Fast_Start_Step() {
  switch (FastStartStep) {
    case 1:
      Debug_Print("LoginTask: Request Character List.");
      Request_Character_List();
      FastStartStep = 2;
      break;
    case 2: {
      if (!CharacterListReceived) break;
      CharacterListReceived = false;
      Debug_Print("LoginTask: Create new temporary character.");
      CurrentSlot = SLOT_COUNT - 1;
      if (Is_Slot_Used(CurrentSlot)) {
        Enter_Selected_Galaxy();
        break;
      }
      // The list that ended the wait has set ReplyStatus to 1; without this, step 3 would take it
      // for the approval of a character not yet created.
      Clear_Reply();
      AvatarDescClass desc;
      ShipCustomizationClass ship;
      std::string name = "Fast" + LoginName;
      // Starts after "Fast" and turns everything but letters into X: "Bob 7" becomes "FastBobXX".
      for (size_t n = 4; n < name.size(); ++n)
        if (!std::isalpha(static_cast<unsigned char>(name[n]))) name[n] = 'X';
      desc.Set_First_Name(name.c_str(), true);
      Create_Character(desc, ship, -1, true);
      FastStartStep = 3;
      break;
    }
    case 3:
      if (ReplyStatus == 1) {
        Debug_Print("LoginTask: New character approved. Shutting down login server.");
        Request_Character_List();
        // The list that brought the approval has also filled the slot, so its shard_id can be
        // looked up now.
        Enter_Selected_Galaxy();
      } else if (ReplyStatus == 2) {
        Debug_Print("LoginTask: Error creating temporary character.");
        Show_Error_Box("Couldn't create character for fast start.");
        State = STATE_ERROR;
      }
      break;
    default:
      break;
  }
}

// State is assigned directly, so this works from STATE_PLAY too, where Set_State would ignore it.
// Without a view, or with a web page request pending, the program quits instead of returning to
// the first screen.
bool LoginTaskClass::Reset_View() {
  if (View == nullptr || !WebBrowserPagesClass::Get_Instance().Get_Request_Text().empty()) {
    State = STATE_QUIT;
    return true;
  }
  for (int type = 1; type <= 4; ++type) View->Flag_View_RObj_Removal(type, true);
  State = STATE_END;
  StateChanged = true;
  return true;
}

// Gives a task that started without a view one for its current state; an existing view is kept and
// only set to that state. It makes no mouse or dispatcher.
void LoginTaskClass::Create_View() {
  if (View == nullptr) {
    View = new CharacterViewClass(this, State);
    {
      CharacterViewClass* CharacterView = View;
      if (REPORT_IF(!CharacterView)) return;
    }
  }
  View->Set_Mode(State);
  Mouse_To_View();
}
