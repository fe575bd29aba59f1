#pragma once
// ClientTask: the kernel task that carries the player from the login front end into the game and back.
//
// The login task builds it with a granted ticket (the login start-game hook); the task owns the space
// client. It joins the galaxy through the master server ("Master_Join" with the ticket), which answers
// with the sector server's address ("Client_Redirect", handled against the task); it connects the session
// there and sends "Login", runs the session every cycle and follows its result: stay, back to the login
// front end (results 1, 2, 5), close after the reliable messages are out (3), or another sector (4: join
// again with the session's renewed ticket). When the session ends the task removes itself and a new
// login task takes the focus.
//
// Modes: 0 join, 1 waiting for the redirect, 2 in a sector, 3 waiting to close. At most 50 joins in a row
// without reaching a sector; the 51st sends the player back to the login screen. A master connection that
// cannot be made is not sent on; the join is tried again at the next run.
//
// Main thread only.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "Qflib/task.h"
#include "app/Client/session/session_areas.h"
#include "app/Packets/login_ticket.h"
#include "app/Packets/packet_session.h"

class CameraClass;
class ConnectionClass;
class KernelClass;
class LoginTaskClass;
class RenderObjClass;
class SceneClass;
class SpaceClientClass;

class ClientTask : public TaskClass, public PacketSessionClass {
 public:
  enum : int32_t {
    MODE_JOIN = 0,
    MODE_WAIT_FOR_REDIRECT = 1,
    MODE_SECTOR = 2,
    MODE_WAIT_FOR_CLOSE = 3,
  };
  static constexpr int32_t MAX_REDIRECTS = 50;
  static constexpr int32_t CLOSE_WAIT_SECONDS = 5;
  static constexpr int32_t DEFAULT_MASTER_PORT = 3801;

  // The session it starts is made with the areas (a task whose session shows nothing names
  // Absent_Session_Areas()).
  ClientTask(const char* login_name, const char* password, const SessionAreas& areas);
  ~ClientTask() override;

  // Builds the space client with the ticket, loads the player's options, initialises the client and
  // enters MODE_JOIN; false (reported) without a kernel or ticket. The master address is IPv4 in host
  // byte order; 0 takes the master server from "network.ini".
  bool Start(KernelClass* kernel, const LoginTicketClass* ticket, uint32_t master_address);

  // What the libraries below reach the game through: the game views' client and player object, the
  // control keys' player identifier, the render settings from the registry, and the ship helpers' session
  // effects. The client's hook install runs it (and installs the login task's start-game hook, which
  // knows the program's game areas).
  static void Install_Hooks();
  static void Remove_Hooks();

  ClientTask* As_Client_Task() override { return this; }
  bool Accept_Focus() override { return true; }
  bool Yield_Focus() override { return true; }
  void Run() override;
  int32_t Get_Interval() override;
  void Process_Input() override {}
  void Render() override;
  // The kernel's last call before it deletes the task: the client shuts down (once).
  bool Shutdown() override;
  bool Delete_When_Removed() override { return true; }
  // Shuts the client down.
  bool Stop();

  // The master server's redirect (address in host byte order).
  void Redirect(uint32_t address, uint16_t port);
  void On_Client_Redirect(const ClientRedirectPacketClass& message) override;
  void Set_Mode(int32_t mode);

  int32_t Get_Mode() const { return Mode; }
  int32_t Get_Redirect_Count() const { return RedirectCount; }
  SpaceClientClass* Get_Client() const { return Client.get(); }
  ConnectionClass* Peek_Master_Connection() const { return Master_Connection.get(); }
  const LoginTicketClass& Get_Ticket() const { return Ticket; }
  uint32_t Get_Master_Address() const { return MasterAddress; }
  time_t Get_Close_Deadline() const { return CloseDeadline; }
  const std::string& Get_Login_Name() const { return LoginName; }
  const std::string& Get_Password() const { return Password; }
  // The task has handed over to a login task (or is about to leave its kernel).
  bool Is_Leaving() const { return Leaving; }

 private:
  void Join();
  void Wait_For_Redirect();
  void Run_Sector();
  void Wait_For_Close();
  // The task ends and a login task in state 1 takes over with the login name and password.
  void Leave_To_Login();
  // The task ends; a login task asked to connect takes over in state 7 (state 1 when it cannot).
  void Leave_To_Character_Select();
  // Both of the above: ends the task and hands the login name and password to a new login task.
  void Hand_Back_To_Login(bool reconnect);
  // Removes the task from its kernel; true when it had one.
  bool Remove_From_Kernel();

  LoginTicketClass Ticket;
  int32_t Mode = MODE_JOIN;
  int32_t RedirectCount = 0;
  std::unique_ptr<ConnectionClass> Master_Connection;
  uint32_t MasterAddress = 0;
  std::unique_ptr<SpaceClientClass> Client;
  std::string LoginName;
  std::string Password;
  SessionAreas Areas;
  time_t CloseDeadline = 0;  // seconds of the monotonic clock (plat::Steady_Ms)
  bool Leaving = false;
  bool Stopped = false;
};

// A still picture drawn while the first connection is made: kind 0 one of "install00a".."install06a"
// chosen by the clock (time() mod 7), kind 1 "starmap00a".
class Splash {
 public:
  explicit Splash(int kind);
  ~Splash();
  Splash(const Splash&) = delete;
  Splash& operator=(const Splash&) = delete;
  // Two frames, so both buffers of the display show the picture.
  void Render();
  // The picture's name for the kind at that time.
  static std::string Picture_Name(int kind, time_t now);
  RenderObjClass* Peek_Picture() const { return Picture; }

 private:
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  RenderObjClass* Picture = nullptr;
};

// The client's protocol version pair, sent by the login task in its version request.
struct ClientVersionStruct {
  int32_t Major = 0;
  int32_t Minor = 0;
};
const ClientVersionStruct& Get_Client_Version();
// "Release".
const char* Get_Build_Name();
// The program's string resources 1 (the device error text) and 2 (the program title).
const char* Get_Direct3D_Error_Text();
const char* Get_Program_Title();

// What the login task's start-game hook does: builds the game task with the program's game areas for the
// login task's name and password, starts it with the ticket and the master server address of the
// character's galaxy (0: the one "network.ini" names), adds it to the kernel with the focus.
bool Start_Game_From_Login(LoginTaskClass& task, const LoginTicketClass& ticket, uint32_t master_address,
                           const SessionAreas& areas);
