#pragma once
// The login task: the kernel task that runs the front end's screens.
//
// It owns the front-end view (a CharacterViewClass or a derived view), the software mouse and an input
// dispatcher, keeps five character slots, and walks a state machine over the screens until it quits.
// The state number is also the view's mode: a step stores the new state and sets the changed flag, and
// the next Run releases the old screen and sets the view's mode, which builds the new one.
//
// States of the game's front end: 0 end screen, 1 login, 2 character selection, 3 class selection,
// 4 appearance, 5 galaxy selection, 6 ship, 7 connected, 8 waiting for the character list, 13 and 14
// screens of derived tasks, 15 stopped by an error, 16 leaving for the game, 17 quit, 18 fast start.
//
// The global server: Connect opens the connection named "GlobalServer_Client" ("-PROTOCOL" TCP or UDP
// connects without waiting, behind a "Connecting to server..." box) and sends the version request; the
// replies are processed against the task (version verdict, character list, errors, ticket). Failures end
// in an "OK" box and state 15, which quits once the box is closed. The login name comes from "login.ini",
// "-LOGIN" or the login screen; the login messages carry no password. Leaving for the game (state 16)
// waits for a granted ticket and hands it to the game's start hook; without one the task quits.
//
// A derived task replaces the flow operations.
//
// Deleting a character: a registered one (known to a galaxy) is the server's; the local file of its slot
// belongs to another character (one made with the creator, shown only while the server's slot is free)
// and stays. An unregistered character is the local file's, which is deleted.
//
// Main thread only.

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "Qflib/task.h"
#include "app/Packets/galaxy_entry.h"
#include "app/Packets/login_ticket.h"
#include "app/Packets/packet_session.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/shipcust_desc.h"
#include "base/report/debug_report.h"

class CharacterViewClass;
class ConnectionClass;
class InputDispatcherClass;
class LoginTaskClass;
class SoftwareMouseClass;

// The local character files of the slots (made by the creator), which the game's flow shows in free
// slots. Until they are installed a slot has no local file. The creator's start-up installs them
// (Install_Local_Character_File_Hooks).
struct LocalCharacterFileHooks {
  // Loads the slot's file into the records; true when a character was loaded.
  bool (*Load)(int slot, CharacterInfoClass& info, AvatarDescClass& desc, ShipCustomizationClass& ship) = nullptr;
  // Deletes the slot's file when it holds a sound character.
  bool (*Delete)(int slot) = nullptr;
};
LocalCharacterFileHooks Set_Local_Character_File_Hooks(const LocalCharacterFileHooks& hooks);
const LocalCharacterFileHooks& Get_Local_Character_File_Hooks();

// Starts the game with a granted ticket: builds the game task for the login name and password with the
// master server address of the character's galaxy (0: the one "network.ini" names), adds it to the kernel
// with the focus. Installed by the game task's hook install; false when the game did not start.
using LoginStartGameHook = bool (*)(LoginTaskClass& task, const LoginTicketClass& ticket, uint32_t master_address);
LoginStartGameHook Set_Login_Start_Game_Hook(LoginStartGameHook hook);
LoginStartGameHook Get_Login_Start_Game_Hook();

class LoginTaskClass : public TaskClass, public PacketSessionClass {
 public:
  static constexpr int SLOT_COUNT = 5;
  enum : int {
    STATE_END = 0,
    STATE_LOGIN = 1,
    STATE_SELECT = 2,
    STATE_CLASS = 3,
    STATE_APPEARANCE = 4,
    STATE_GALAXY = 5,
    STATE_SHIP = 6,
    STATE_CONNECTED = 7,
    STATE_WAIT_LIST = 8,
    STATE_POSTER = 13,
    STATE_FRONT = 14,
    STATE_ERROR = 15,
    STATE_PLAY = 16,
    STATE_QUIT = 17,
    STATE_FAST_START = 18,
  };

  // The task with the given state: reads the login settings, builds the view for the state, the software
  // mouse and the input dispatcher.
  explicit LoginTaskClass(int state);
  ~LoginTaskClass() override;

  LoginTaskClass* As_Login_Task() override { return this; }
  bool Accept_Focus() override;
  bool Yield_Focus() override;
  void Run() override;
  int32_t Get_Interval() override;
  void Process_Input() override;
  // Draws the view's frame, unless the picture stands still (CharacterViewClass::Is_Frame_Wanted).
  void Render() override;
  // The most frame cycles a click waits for a screen that defers its input
  // (InterfaceClass::Is_Input_Deferred); after them it is given to the screen as it is.
  static constexpr int INPUT_DEFER_FRAMES = 600;
  // The frame cycles that drew nothing because the picture stood still.
  uint32_t Get_Still_Frames() const { return StillFrames; }
  // The rate at which a still screen's cycle runs: the display's usual refresh.
  static constexpr double STILL_FRAME_RATE = 60.0;
  // The kernel owns the task once it is added.
  bool Delete_When_Removed() override { return true; }

  // ---- the flow (replaced by derived tasks) ----
  virtual void* Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int galaxy, bool flag);
  virtual bool Request_Character_List();
  virtual void Delete_Character();
  virtual void Go_Next_Step();
  virtual void Go_Back_Step();
  virtual void Enter_Selected_Galaxy();
  virtual void Set_State(int state, bool force = false);
  virtual bool Connect();
  virtual void Process_Replies();
  virtual bool Reset_View();
  virtual void Create_View();

  // State 17 at once, without the changed flag (the end screens).
  void Quit() { State = STATE_QUIT; }
  void Disconnect();
  void Request_Ticket();

  // ---- the global server's replies ----
  void On_Version_Response(int32_t status) override;
  void On_Ticket(const GlobalTicketPacketClass& message) override;
  void On_Global_Error(const GlobalErrorPacketClass& message) override;
  void On_Character_List(const AvatarListPacketClass& message) override;

  void Set_Login_Name(const char* text) { LoginName = text != nullptr ? text : ""; }
  void Set_Password(const char* text) { Password = text != nullptr ? text : ""; }
  const std::string& Get_Login_Name() const { return LoginName; }
  bool Has_Password() const { return !Password.empty(); }
  const std::string& Get_Password() const { return Password; }

  // ---- state (screens and tests) ----
  int Get_State() const { return State; }
  int Get_Previous_State() const { return PreviousState; }
  bool Is_State_Changed() const { return StateChanged; }
  int Get_Current_Slot() const { return CurrentSlot; }
  // A slot outside 0..4 is reported and ignored.
  void Set_Current_Slot(int slot);
  bool Is_Character_List_Received() const { return CharacterListReceived; }
  void Set_Character_List_Received(bool on) { CharacterListReceived = on; }
  bool Is_Slot_Used(int slot) const;
  bool Is_Registered_Character(int slot) const;
  bool Any_Slot_Used() const;
  CharacterInfoClass& Get_Character_Info(int slot) { return CharacterInfo[Clamp_Slot(slot)]; }
  AvatarDescClass& Get_Avatar_Desc(int slot) { return AvatarDesc[Clamp_Slot(slot)]; }
  ShipCustomizationClass& Get_Ship_Desc(int slot) { return ShipDesc[Clamp_Slot(slot)]; }
  CharacterViewClass* Peek_View() const { return View; }
  SoftwareMouseClass* Peek_Software_Mouse() const { return SoftwareMouse; }
  InputDispatcherClass* Peek_Input_Dispatcher() const { return Dispatcher; }
  bool Is_Yield_Allowed() const { return YieldAllowed; }
  bool Is_Connected() const { return Connected; }
  ConnectionClass* Peek_Connection() const { return Connection.get(); }
  const std::list<GalaxyEntryClass>& Get_Galaxies() const { return Galaxies; }
  const LoginTicketClass& Get_Ticket() const { return Ticket; }
  int32_t Get_Reply_Status() const { return ReplyStatus; }
  int32_t Get_Server_Error_Code() const { return ServerErrorCode; }
  // Forgets the last reply (status and error code), once a screen has taken it.
  void Clear_Reply() {
    ReplyStatus = 0;
    ServerErrorCode = 0;
  }
  int32_t Get_Fast_Start_Step() const { return FastStartStep; }
  // The program's version, sent in the version request.
  static constexpr int32_t VERSION_MAJOR = 1;
  static constexpr int32_t VERSION_MINOR = 0;

  // Installs the hooks through which the view reaches this kind of task (its quit answer, the mouse);
  // the client's hook install runs it, and so does every login task's construction.
  static void Install_View_Hooks();

 protected:
  // The base of derived tasks: state and previous state 14, empty records; no settings read, and no
  // view, mouse or dispatcher made.
  struct DerivedTag {};
  explicit LoginTaskClass(DerivedTag);

  static int Clamp_Slot(int slot) { return slot < 0 ? 0 : (slot >= SLOT_COUNT ? SLOT_COUNT - 1 : slot); }
  void Load_Login_Settings();
  // The view's update of a frame; reports and answers false without a view.
  bool Think_View();
  void Mouse_To_View();
  void Reset_Slot(int slot);
  // Closes any box and shows an "OK" box with the text.
  // The view's dialog box shows the text; without one it is reported, from the caller's place.
  void Show_Error_Box(const char* text, SourcePlace where = SourcePlace::Current());
  void Fast_Start_Step();
  void Leave_For_Game();

  InputDispatcherClass* Dispatcher = nullptr;
  CharacterViewClass* View = nullptr;
  bool StateChanged = false;
  SoftwareMouseClass* SoftwareMouse = nullptr;
  bool YieldAllowed = false;
  bool CharacterListReceived = false;
  int32_t ReplyStatus = 0;
  int32_t State = STATE_FRONT;
  int32_t PreviousState = STATE_FRONT;
  std::unique_ptr<ConnectionClass> Connection;
  bool Connected = false;
  LoginTicketClass Ticket;
  CharacterInfoClass CharacterInfo[SLOT_COUNT];
  AvatarDescClass AvatarDesc[SLOT_COUNT];
  ShipCustomizationClass ShipDesc[SLOT_COUNT];
  std::list<GalaxyEntryClass> Galaxies;
  int32_t GalaxyAvailable = 0;
  uint32_t GalaxyMasterAddress = 0;  // of the character's galaxy; handed to the game task
  bool ListRequested = false;
  int32_t CurrentSlot = 0;
  std::string LoginName;
  std::string Password;
  int32_t FastStartStep = 0;
  int32_t ServerErrorCode = 0;
  bool CursorTableHeld = false;

 private:
  // Waits until a frame period after the last still frame (at once on the manual clock).
  void Wait_Out_Frame();
  std::chrono::steady_clock::time_point NextStillFrame;
  uint32_t StillFrames = 0;
  // Cycles the click at the head of the input queue has waited for the screen.
  int DeferredFrames = 0;
};
