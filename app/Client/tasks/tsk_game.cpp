/*
 * Runs a player's game session as a kernel task that moves between modes. Joining sends the ticket
 * to the master server, and its redirect answer connects the client to a game server and logs in;
 * from then on the client is updated until its result asks for something else. A handoff starts
 * the join again with the client's new ticket, other results lead to the login task or to a short
 * wait for queued packets. Leaving ends the stepping for good. Hooks give other code access to the
 * client, and a splash picture covers the start.
 */
#include "app/Client/tasks/tsk_game.h"

#include <cstdio>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/movies/qa/qa_brain.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_effects.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Common/connect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/kernel/kernel.h"
#include "app/kernel/options.h"
#include "app/Common/udpconn.h"
#include "base/report/debug_report.h"
#include "platform/kernel/kernel.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"

// ---- hooks ----

namespace {

// Whole seconds of the C library's clock; while a test drives the program clock by hand, of that clock.
time_t Clock_Seconds() {
  if (plat::Is_Manual_Clock()) return static_cast<time_t>(plat::timeGetTime() / 1000u);
  return std::time(nullptr);
}

// Whole seconds of the monotonic clock (of the manual one while a test drives it): the wait for the close
// is measured on it, so that a step of the calendar neither cuts it short nor draws it out.
time_t Steady_Seconds() { return static_cast<time_t>(plat::Steady_Ms() / 1000); }

// A void pointer carries no type, so the address must have been a SpaceClientClass pointer when it
// was converted.
SpaceClientClass* Space_Client_Of(void* client) { return static_cast<SpaceClientClass*>(client); }

ClientClass* Host_Client(ClientEffectHostClass* host) { return static_cast<ClientClass*>(host); }

void Stop_Client_Effect(ClientEffectHostClass* host, int effect_id) {
  if (host == nullptr) return;
  // The effect is taken from the client before it is stopped and destroyed; when the client
  // returns none for the number, nothing happens.
  if (EffectObjectClass* effect = Host_Client(host)->Remove_Effect(effect_id)) {
    effect->Stop();
    effect->Destroy();
  }
}

int Next_Local_Effect_Id(ClientEffectHostClass* host) { return host != nullptr ? Host_Client(host)->Next_Proximity_ID() : 0; }

bool Start_Looping_Sound(ClientEffectHostClass* host, int effect_id, int object_id, const char* sound) {
  SpaceClientClass* client = host != nullptr ? Host_Client(host)->As_Space_Client() : nullptr;
  if (client == nullptr) return false;
  EffectObjectClass* effect =
      Create_Looping_Sound_Effect(*client, effect_id, object_id, sound, client->Peek_Current_Time());
  if (effect == nullptr) return false;
  // Without a main view the effect is still added, with a null scene and camera.
  SessionMainView* main_view = client->Peek_Main_View();
  SceneClass* scene = main_view != nullptr ? main_view->Peek_Scene() : nullptr;
  CameraClass* camera = main_view != nullptr ? main_view->Peek_Camera() : nullptr;
  client->Add_Effect(effect, scene, camera);
  return true;
}

// A game view's owner is the game task.
void* View_Client_Of_Task(void* task) {
  return task != nullptr ? static_cast<void*>(static_cast<ClientTask*>(task)->Get_Client()) : nullptr;
}

void* Player_Object_Of(void* client) {
  return client != nullptr ? static_cast<void*>(Space_Client_Of(client)->Get_Player_Object()) : nullptr;
}

// The player number of the session's ticket.
uint64_t Player_Identifier_Of(void* client) {
  return client != nullptr ? Space_Client_Of(client)->Get_Ticket().FirstWord : 0;
}

}  // namespace

void ClientTask::Install_Hooks() {
  Set_Render_Settings_Hook(&Read_Client_Render_Settings);
  ControlKeysManager::Set_Player_Id_Hook(&Player_Identifier_Of);
  ClientViewHooks views;
  views.Get_Client = &View_Client_Of_Task;
  views.Get_Game_Object = &Player_Object_Of;
  Set_Client_View_Hooks(views);
  // The present hooks are read first and three of them replaced, so other members keep their
  // values. The view hooks above are set as a whole.
  ShipEffectHooks effects = Get_Ship_Effect_Hooks();
  effects.Stop_Client_Effect = &Stop_Client_Effect;
  effects.Next_Local_Effect_Id = &Next_Local_Effect_Id;
  effects.Start_Looping_Sound = &Start_Looping_Sound;
  Set_Ship_Effect_Hooks(effects);
}

void ClientTask::Remove_Hooks() {
  ShipEffectHooks effects = Get_Ship_Effect_Hooks();
  effects.Stop_Client_Effect = nullptr;
  effects.Next_Local_Effect_Id = nullptr;
  effects.Start_Looping_Sound = nullptr;
  Set_Ship_Effect_Hooks(effects);
  Set_Client_View_Hooks(ClientViewHooks{});
  ControlKeysManager::Set_Player_Id_Hook(nullptr);
  Set_Render_Settings_Hook(nullptr);
}

// ---- the task ----

ClientTask::ClientTask(const char* login_name, const char* password, const SessionAreas& areas)
    : LoginName(login_name != nullptr ? login_name : ""), Password(password != nullptr ? password : ""), Areas(areas) {}

// Stop needs a living client and asserts without one, so it runs before the reset and is skipped
// for a task whose Start failed. The options are saved before the client shuts down.
ClientTask::~ClientTask() {
  Master_Connection.reset();
  if (Client != nullptr) {
    if (OptionsClass* options = OptionsClass::Get_Instance()) options->Save();
    Stop();
    Client.reset();
  }
}

// Fails only on a null argument, before anything is created. The ticket is kept twice: the task
// joins with its own copy, and the client's copy is taken over at a handoff.
bool ClientTask::Start(KernelClass* kernel, const LoginTicketClass* ticket, uint32_t master_address) {
  if (kernel == nullptr || ticket == nullptr) {
    G_ASSERT(kernel && ticket);
    return false;
  }
  Client = std::make_unique<SpaceClientClass>(this, Areas);
  Client->Set_Owner_Task(this);
  Client->Get_Ticket() = *ticket;
  Ticket = *ticket;
  if (OptionsClass* options = OptionsClass::Get_Instance()) {
    // The player's options are loaded, and the volumes applied from them, before the client is
    // initialised.
    options->Load(static_cast<int>(ticket->FirstWord), Get_Client_Render_Settings());
    SoundLibraryClass::Apply_Volumes();
  }
  Client->Set_Kernel(kernel);
  Client->Init();
  MasterAddress = master_address;
  Mode = MODE_JOIN;
  return true;
}

int32_t ClientTask::Get_Interval() {
  TaskKernelClass* kernel = Get_Kernel();
  return kernel != nullptr && kernel->Can_Render() ? 0 : 500;
}

void ClientTask::Run() {
  ProfileScopeClass scope("ClientTask::Run");
  // A task that has asked to leave may be run once more, and must not step its session again.
  if (Leaving) return;
  switch (Mode) {
    case MODE_JOIN:
      Join();
      break;
    case MODE_WAIT_FOR_REDIRECT:
      Wait_For_Redirect();
      break;
    case MODE_SECTOR:
      Run_Sector();
      break;
    case MODE_WAIT_FOR_CLOSE:
      Wait_For_Close();
      break;
    default:
      G_ASSERT(false);
      break;
  }
}

void ClientTask::Render() {
  if (Client == nullptr) {
    G_ASSERT(Client);
    return;
  }
  if (Mode != MODE_SECTOR) {
    // Outside the sector mode the client is drawn from here only while its loading view is busy.
    SessionLoadingView* loading = Client->Peek_Loading_View();
    if (loading == nullptr || !loading->Is_Loading()) return;
  }
  Client->Render();
}

bool ClientTask::Stop() {
  if (Client == nullptr) {
    G_ASSERT(Client);
    return true;
  }
  // Shutdown and the destructor both come through here, so the flag keeps the client from being
  // shut down twice. The QA brain is removed while the client is still up.
  if (!Stopped) {
    Stopped = true;
    QABrains::Remove(Client.get());
    Client->Shutdown();
  }
  return true;
}

bool ClientTask::Shutdown() { return Stop(); }

void ClientTask::Join() {
  G_ASSERT(Mode == MODE_JOIN);
  // A master connection still open from an earlier join is used again, for instance after a
  // handoff.
  if (Master_Connection == nullptr || Master_Connection->Is_Finished()) {
    Master_Connection.reset();
    if (MasterAddress != 0) {
      const int port = Get_Network_INI().Get_Int("MasterServer", "Port", DEFAULT_MASTER_PORT);
      Master_Connection = Create_Connection_By_Address(MasterAddress, port, true, true);
    } else {
      Master_Connection = Create_Connection_By_Name("MasterServer", true);
    }
    if (Master_Connection == nullptr) {
      // Nothing to send on: the join is tried again at the next run, and counts toward the limit.
      G_ASSERT(Master_Connection);
      Set_Mode(MODE_WAIT_FOR_REDIRECT);
      // Past the limit Set_Mode has already begun to leave, and the mode is then left as it is.
      if (!Leaving) Mode = MODE_JOIN;
      return;
    }
  }
  MasterJoinPacketClass join(Ticket);
  Master_Connection->Send_Packet(&join);
  Set_Mode(MODE_WAIT_FOR_REDIRECT);
}

void ClientTask::Wait_For_Redirect() {
  G_ASSERT(Mode == MODE_WAIT_FOR_REDIRECT);
  if (Client != nullptr) Client->Render();
  // A lost connection joins again in the same run, and that attempt counts toward the limit too.
  if (Master_Connection == nullptr || Master_Connection->Is_Finished()) {
    Set_Mode(MODE_JOIN);
    Join();
    return;
  }
  // One packet is taken per run, so a redirect has switched the mode before another packet is
  // looked at. Processing runs with this task as the receiver and may end in On_Client_Redirect.
  if (std::unique_ptr<PacketClass> packet = Master_Connection->Get_Packet()) packet->Process_Packet(this);
  if (Leaving) return;
  if (Master_Connection != nullptr && Master_Connection->Is_Finished()) Master_Connection.reset();
}

void ClientTask::On_Client_Redirect(const ClientRedirectPacketClass& message) {
  Redirect(message.Get_Host_IP(), message.Get_Host_Port());
}

void ClientTask::Redirect(uint32_t address, uint16_t port) {
  G_ASSERT(Mode == MODE_WAIT_FOR_REDIRECT);
  if (Client == nullptr) {
    G_ASSERT(Client);
    return;
  }
  // The connection has to exist before the login packet is sent on it. Entering the sector mode
  // afterwards clears the count of join attempts.
  Client->Connect_To_Server(address, port);
  const char* gm_name = CommandLineClass().Find_Value("-GM_NAME");
  LoginPacketClass login(Ticket, gm_name, 0);
  Client->Send_Packet(&login);
  Set_Mode(MODE_SECTOR);
}

void ClientTask::Run_Sector() {
  G_ASSERT(Mode == MODE_SECTOR);
  if (Client == nullptr) {
    G_ASSERT(Client);
    return;
  }
  const int result = Client->Update(Has_Focus());
  // The QA brain steps after the client's update but before the result is acted on, since the
  // cases below may take this task out of the kernel.
  QABrains::Run(Client.get());
  switch (result) {
    case SpaceClientClass::RESULT_STAY:
      break;
    case SpaceClientClass::RESULT_LOGIN:
    case SpaceClientClass::RESULT_LOGIN_TOO:
      Leave_To_Login();
      break;
    case SpaceClientClass::RESULT_CHARACTER_SELECT:
      Leave_To_Character_Select();
      break;
    case SpaceClientClass::RESULT_DESKTOP:
      Mode = MODE_WAIT_FOR_CLOSE;
      CloseDeadline = Steady_Seconds() + CLOSE_WAIT_SECONDS;
      break;
    case SpaceClientClass::RESULT_HANDOFF:
      G_ASSERT(Mode == MODE_SECTOR);
      // The join packet is built from the task's ticket, so the client's ticket is copied before
      // the mode changes. The join itself follows at the next run.
      Ticket = Client->Get_Ticket();
      Set_Mode(MODE_JOIN);
      break;
    default:
      G_ASSERT(0);
      break;
  }
}

void ClientTask::Wait_For_Close() {
  const int queued = Reliable_UDP_Pending_Count();
  // Waits while reliable packets are queued, up to and including the deadline second: with a
  // deadline of 105 it still waits at 105 and leaves at 106, whatever is queued.
  if (Steady_Seconds() <= CloseDeadline && queued > 0) return;
  TaskKernelClass* kernel = Get_Kernel();
  Leaving = true;
  Remove_From_Kernel();
  // The login task in its end state is added only if no other task has the focus once this one is
  // removed.
  if (kernel != nullptr && kernel->Get_Focus_Task() == nullptr) {
    auto* login = new LoginTaskClass(LoginTaskClass::STATE_CONNECTED);
    login->Set_State(LoginTaskClass::STATE_END);
    kernel->Add_Task(login);
    kernel->Set_Focus_Task(login);
  }
}

bool ClientTask::Remove_From_Kernel() {
  TaskKernelClass* kernel = Get_Kernel();
  if (kernel == nullptr) return false;
  kernel->Remove_Task(this);
  return true;
}

void ClientTask::Leave_To_Login() { Hand_Back_To_Login(false); }

void ClientTask::Leave_To_Character_Select() { Hand_Back_To_Login(true); }

// Gives the name and password to a new login task, which takes the focus. Without a kernel the
// session just stops stepping. The kernel pointer is read before the removal, so the rest does not
// depend on this task's link to it.
void ClientTask::Hand_Back_To_Login(bool reconnect) {
  TaskKernelClass* kernel = Get_Kernel();
  Leaving = true;
  // The kernel lets this task go after its step; what follows touches only copies.
  const std::string name = LoginName;
  const std::string password = Password;
  Remove_From_Kernel();
  if (kernel == nullptr) return;
  auto* login = new LoginTaskClass(reconnect ? LoginTaskClass::STATE_CONNECTED : LoginTaskClass::STATE_LOGIN);
  login->Set_Login_Name(name.c_str());
  login->Set_Password(password.c_str());
  // Back to the character selection needs the connection again; without it the player logs in anew.
  if (reconnect) login->Set_State(login->Connect() ? LoginTaskClass::STATE_CONNECTED : LoginTaskClass::STATE_LOGIN);
  kernel->Add_Task(login);
  kernel->Set_Focus_Task(login);
}

// Counts join attempts since the last sector: with a limit of 3 the fourth wait for a redirect
// goes back to the login. That takes this task out of the kernel, so callers check Leaving before
// they go on with the session.
void ClientTask::Set_Mode(int32_t mode) {
  Mode = mode;
  if (mode == MODE_WAIT_FOR_REDIRECT) {
    ++RedirectCount;
    if (RedirectCount > MAX_REDIRECTS) {
      G_ASSERT(RedirectCount <= 50);
      Leave_To_Login();
    }
  } else if (mode == MODE_SECTOR) {
    RedirectCount = 0;
  }
}

bool Start_Game_From_Login(LoginTaskClass& task, const LoginTicketClass& ticket, uint32_t master_address,
                           const SessionAreas& areas) {
  TaskKernelClass* kernel = task.Get_Kernel();
  // The game needs a KernelClass; a null or different kernel makes the cast null, and nothing is
  // created.
  auto* kernel_class = dynamic_cast<KernelClass*>(kernel);
  if (kernel_class == nullptr) return false;
  auto* game = new ClientTask(task.Get_Login_Name().c_str(), task.Get_Password().c_str(), areas);
  // A game that did not start was not added to the kernel, so it is deleted here. After Add_Task
  // it is no longer deleted by this function.
  if (!game->Start(kernel_class, &ticket, master_address)) {
    delete game;
    return false;
  }
  kernel->Add_Task(game);
  kernel->Set_Focus_Task(game);
  // Drawn at once, before the new task's first run, and freed again when the function returns.
  Splash splash(1);
  splash.Render();
  return true;
}

// ---- splash ----

std::string Splash::Picture_Name(int kind, time_t now) {
  // Kind 0 picks one of seven pictures by the second: 10 % 7 is 3, which gives "install03a". Other
  // kinds give "starmap00a" at any time.
  char name[64];
  if (kind == 0)
    std::snprintf(name, sizeof name, "install%02da", static_cast<int>(now % 7));
  else
    std::snprintf(name, sizeof name, "starmap%02da", 0);
  return name;
}

Splash::Splash(int kind) {
  const std::string name = Picture_Name(kind, Clock_Seconds());
  Scene = new SceneClass;
  Scene->Set_Ambient_Light(Vector3(0.33f, 0.33f, 0.33f));
  Camera = new CameraClass;
  // The view is 1 wide and 0.75 high, a ratio of 4 to 3. The camera's distance of 640 from the
  // origin lies between the clip planes set below.
  Camera->Set_View_Plane(Vector2(-0.5f, -0.375f), Vector2(0.5f, 0.375f));
  Matrix3x4 transform = Matrix3x4::Identity;
  transform.Set_Translation(Vector3(0.0f, 0.0f, 640.0f));
  Camera->Set_Transform(transform);
  Camera->Set_Clip_Planes(0.1f, 5000.0f);
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
    // Loading on demand is switched on before the picture is asked for, and stays on. Without an
    // asset manager or a picture, Render draws nothing.
    assets->Set_Load_On_Demand(true);
    Picture = assets->Create_Render_Obj(name.c_str());
  }
  if (Picture != nullptr) Scene->Add_Render_Object(Picture);
}

Splash::~Splash() {
  if (Camera != nullptr) Camera->Release_Ref();
  if (Picture != nullptr) {
    // The picture leaves the scene before its reference is given up, and the scene is released
    // last.
    Picture->Remove();
    Picture->Release_Ref();
  }
  if (Scene != nullptr) Scene->Release_Ref();
}

void Splash::Render() {
  ProfileScopeClass scope("Splash::Render");
  if (Picture == nullptr) return;
  // Drawing two frames puts the picture into both buffers of a double-buffered display.
  for (int frame = 0; frame < 2; ++frame) {
    QF3D::Begin_Render(true, true, Vector3(0.0f, 0.0f, 0.0f));
    Scene->Visibility_Check(Camera);
    QF3D::Render(Scene, Camera);
    QF3D::End_Render(true);
  }
}

// ---- program texts ----

const ClientVersionStruct& Get_Client_Version() {
  static const ClientVersionStruct version{0, 0};
  return version;
}

const char* Get_Build_Name() { return "Release"; }

const char* Get_Direct3D_Error_Text() {
  // The buffer is static so that the returned pointer stays valid after the call; callers share it
  // and must not free it.
  static char text[128];
  std::snprintf(text, sizeof text, "%s", "Could not initialise the 3D device.");
  return text;
}

const char* Get_Program_Title() {
  static char text[128];
  std::snprintf(text, sizeof text, "%s", "Tessival");
  return text;
}
