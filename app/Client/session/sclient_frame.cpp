// The running session: one frame (Update), the packet loop, the AI step, drawing, input routing, the
// current view and client type, music, and leaving the session (logoff, a lost connection).

#include <cmath>

#include "app/Audio/footsteps.h"
#include "app/Audio/music_manager.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/camera_observer.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pklifecycle.h"
#include "app/dbgmgr/program_clock.h"
#include "app/input/input.h"
#include "app/input/input_dispatcher.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/physics/px.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/textureloader.h"
#include "engine/mesh/dx8renderer.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "Qflib/task.h"
#include "Qflib/thread.h"

namespace {

constexpr float HALF_PI = 1.5707963f;

// Null covers three cases: no view, a view without a dialog box, and a box of another class.
// Callers test the result before using it.
DialogBoxClass* Dialog_Box_Of(ClientViewClass* view) {
  return view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
}

}  // namespace

// ---- one frame ----

int SpaceClientClass::Update(bool has_focus) {
  // 1. The connection.
  if (Connection->Is_Finished()) {
    // This return comes before the process list is pushed in step 3, so it leaves the process
    // stack balanced. A return added after the push would need its own Pop.
    if (NotStarted) return RESULT_LOGIN;
    Connection_Lost();
  } else {
    int32_t silent = 0;
    // Of the seven outputs just the last is wanted, the seconds of silence. It starts at zero, so
    // it reads as no problem if the call leaves it alone.
    Get_Connection_Stats(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &silent);
    const bool problem = silent >= CONNECTION_PROBLEM_SECONDS;
    // The panel is told on a change, not on each frame: once when the silence reaches the limit
    // and once when it falls below it again.
    if (problem != ConnectionProblemShown) {
      ConnectionProblemShown = problem;
      if (ChatPanel != nullptr) ChatPanel->Show_Connection_Problem(problem);
    }
  }

  // 2. The change marks of the trees: those seen during the frame are its packets'.
  if (!NotStarted) {
    if (PlayerData != nullptr) PlayerData->Clear_Changed();
    for (ClientObjectClass* object : ObjectList.Values()) object->Clear_Aux_Changes();
  }

  // 3. The frame's process list, parity, result and clock.
  PxProcessStack::Push(ProcessList.get());
  // The program clock: the one the time exchange, the clock correction and every replicated time are kept on.
  Begin_Frame_Time(Get_Program_Time_Ms());
  // Reset ahead of the input and the packets, so that a result set later in the same frame, such
  // as the login result of step 9, survives to the return.
  Result = RESULT_STAY;

  // 4. Input.
  if (has_focus) {
    QF3D::Sync(CurrentTime);
    const bool loading = LoadingView != nullptr && LoadingView->Is_Loading();
    if (!loading) {
      Input_Clamp_Mouse();
      GadgetListManager* queue = InputView != nullptr ? InputView->Get_Gadget_Manager() : nullptr;
      if (queue != nullptr) {
        // The limit keeps a flood of input from holding up the frame; what is left waits for the
        // next one. An event with code 0 means the queue is empty.
        for (int i = 0; i < MAX_INPUT_EVENTS; ++i) {
          const InputEvent event = Process_Interface_Input(queue);
          if (event.Code == 0) break;
          Handle_Input(event);
        }
      } else {
        InputEvent event;
        // Without a gadget manager, as when no view is current, at most one event is handled per
        // frame. Peeking leaves it in place and the get then removes it.
        if (Input_Peek_Event(event)) {
          Input_Get_Event(event);
          Handle_Input(event);
        }
      }
    }
  }

  // 5. The packets.
  Process_Packets();

  // 6. The sound channels: a finished sound leaves its channel and the next queued one starts. They are
  // serviced every frame, drawn or not. The sound library's dialog queue moves on too.
  ChannelSounds->Update();
  SoundLibraryClass::Update_Dialog();

  // 7. The world.
  if (!NotStarted) {
    // The objects and the camera move before the view thinks and the bridge and cockpit update, so
    // those work with this frame's positions.
    Process_AI();
    if (CurrentView != nullptr) CurrentView->Think();
    if (Bridge != nullptr && Bridge->Is_Shown()) Bridge->Update(MainView != nullptr ? MainView->Peek_Camera() : nullptr);
    if (MainView != nullptr && CurrentView == MainView) MainView->Update_Cockpit();
    if (SecondaryConnection != nullptr && SecondaryConnection->Is_Finished()) SecondaryConnection.reset();
    Update_Guild_Dialogs();
    Update_Confirmed_Action_Dialog();
  }

  // 8. A movie that has ended gives the previous client type back.
  if (ClientType == CLIENT_TYPE_MOVIE && (MovieView == nullptr || MovieView->Has_Ended())) {
    SessionMovieView* movie = MovieView;
    G_ASSERT(movie);
    // The type changes while the member still points to the movie, because Set_Current_View tells
    // the outgoing movie that it is no longer shown. Deleting first would make that call use freed
    // memory. The argument is passed by value, so it stays intact although Set_Client_Type
    // overwrites PreviousClientType.
    Set_Client_Type(PreviousClientType);
    if (movie != nullptr) {
      movie->Shutdown();
      delete movie;
    }
    // Cleared after the deletion, since Handle_Input, Set_Current_View and the debug keys take a
    // non-null pointer for a live movie.
    MovieView = nullptr;
  } else if (ClientType == CLIENT_TYPE_SCRIPTED_MOVIE &&
             (ScriptedMovieView == nullptr || ScriptedMovieView->Has_Ended())) {
    SessionMovieView* movie = ScriptedMovieView;
    G_ASSERT(movie);
    // The same order as for the other movie: switch away first, then shut down, delete and clear.
    Set_Client_Type(PreviousClientType);
    if (movie != nullptr) {
      movie->Shutdown();
      delete movie;
    }
    ScriptedMovieView = nullptr;
  }

  // 9. The lost-connection box answered.
  if (LostConnectionPending) {
    // The view is chosen as in Connection_Lost, so the box asked here is the one that showed the
    // message. A view change in between closes the boxes and drops the pending flag.
    ClientViewClass* view = CurrentView == StarbaseView && StarbaseView != nullptr ? static_cast<ClientViewClass*>(StarbaseView) : MainView;
    DialogBoxClass* box = Dialog_Box_Of(view);
    // A view without a dialog box counts as answered; otherwise the player would wait for a button
    // that cannot appear.
    if (box == nullptr || box->Take_Result("OK") > 0) {
      Result = RESULT_LOGIN;
      if (box != nullptr) box->Close("OK");
      LostConnectionPending = false;
    }
  }

  // 10.
  PxProcessStack::Pop();
  return Result;
}

// Shows the message in the dialog box of the starbase view if that is current, else in the main
// view's, and repeats it in the chat. The pending flag then makes step 9 of Update wait for the
// answer before it returns to the login.
void SpaceClientClass::Connection_Lost() {
  SoundLibraryClass::Play_Sound("Lost_Connection", 0);
  ClientViewClass* view = CurrentView == StarbaseView && StarbaseView != nullptr ? static_cast<ClientViewClass*>(StarbaseView) : MainView;
  if (DialogBoxClass* box = Dialog_Box_Of(view)) box->Show("OK", false, "Lost connection to server.", 320, false, false);
  LostConnectionPending = true;
  Add_Chat_Message(13, "Lost connection to server.");
  // The session runs on without a server until the player has read the message.
  DEBUG_WARN("SClient", "lost connection to the server");
  Install_Connection(nullptr);
}

// Handles packets in order of arrival: peek, process, and remove after success. The return value
// is 0 in every case and says nothing about how many were handled.
int SpaceClientClass::Process_Packets() {
  InPacketLoop = true;
  for (;;) {
    // The raw pointer is kept to notice a handler that swaps the connection. After a swap the loop
    // must not remove a packet, as the new connection's first one has not been handled.
    LookAheadConnectionClass* connection = Connection.get();
    PacketClass* packet = connection->Peek_Packet();
    // A message the connection dropped (and reported) does not end what has arrived.
    if (packet == nullptr && connection->Dropped_Message()) continue;
    if (packet == nullptr) break;
    // Many packets can arrive while a sector loads, so the loading screen is redrawn between them
    // rather than standing still until the loop ends.
    if (Has_Input_Focus() && LoadingView != nullptr && LoadingView->Is_Loading()) LoadingView->Draw_Loading();
    // A handler that answers false waits for something: its packet stays first for the next frame.
    HandlingConnection = connection;
    const bool done = packet->Process_Packet(this);
    HandlingConnection = nullptr;
    // A handler that put another connection in place ends the loop; the old one goes with its messages.
    if (Connection.get() != connection) break;
    if (!done) break;
    // Removed only now, so a handler that answered false is called again with the same packet.
    // Such a handler must bear being run more than once.
    connection->Get_Packet();
  }
  InPacketLoop = false;
  // A replaced connection is freed after the loop, when no handler is still running on one of its
  // packets.
  RetiredConnection.reset();
  return 0;
}

int SpaceClientClass::Pump_Windows_Messages() {
  MSG message;
  // The zero flag leaves the message in the queue and GetMessageA takes it out. GetMessageA
  // returns zero for WM_QUIT, which ends the pumping.
  while (PeekMessageA(&message, nullptr, 0, 0, 0)) {
    if (!GetMessageA(&message, nullptr, 0, 0)) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

// Runs one step of the world in a fixed order: physics, objects, camera, effects, the main view's
// settings and last the volumes that watch the camera position.
void SpaceClientClass::Process_AI() {
  // The physics step: the session's process list runs here, once a frame.
  ProcessList->Process_All();

  for (ClientObjectClass* object : ObjectList.Values()) object->Per_Frame_Update();

  // The camera follows the objects' update so that it sees where they are now. It rests while the
  // starbase view is shown.
  if (!In_Starbase_View() && CameraManager != nullptr) CameraManager->Update();

  for (EffectObjectClass* effect : EffectTable.Values()) {
    // A false answer means the effect has ended. It leaves the table before it is destroyed, so
    // the table does not keep a dead pointer.
    if (effect->Process()) continue;
    EffectTable.Remove_Value(effect->Get_Instance_ID(), effect);
    effect->Destroy();
  }

  if (MainView != nullptr) {
    MainView->Set_Debris_Mode(ServerParameters.DebrisMode);
    MainView->Set_Debris_Scale(1.0f);
    MainView->Reset_Frame_Flags();
    MainView->Refresh_Layer();
  }

  CameraClass* camera = MainView != nullptr ? MainView->Peek_Camera() : nullptr;
  // Without a main view or its camera the volumes are tested against the origin.
  const Vector3 position = camera != nullptr ? camera->Get_Position() : Vector3(0.0f, 0.0f, 0.0f);
  for (CameraPositionObserverClass* volume : ProximityTable.Values()) {
    // A volume that answers false is finished; the table owns it, so it is taken out and deleted
    // here.
    if (volume->Update_Camera_Position(position)) continue;
    ProximityTable.Remove_Value(volume->Get_ID(), volume);
    delete volume;
  }
}

// ---- drawing ----

void SpaceClientClass::Render() {
  // Gives up the processor for about a millisecond per frame, so the drawing loop does not starve
  // other threads.
  ThreadClass::Sleep_Ms(1);

  if (Has_Input_Focus() && LoadingView != nullptr && LoadingView->Is_Loading()) {
    if (ChatPanel != nullptr) ChatPanel->Close_Child_Windows(true);
    LoadingView->Draw_Loading();
    if (MusicManager != nullptr) {
      MusicManager->Play_Music_Type(0, 0, 0, 8);
      SoundLibraryClass::Update();
    }
    // The sector's sound does not outlast the loading screen. Clearing the pointer makes the
    // repeated delete on later loading frames harmless.
    delete SectorSound;
    SectorSound = nullptr;
    return;
  }

  // Sent from here, not from Set_Current_View, so several changes between two drawn frames give
  // one request. While a sector loads the request waits, because the branch above returns first.
  if (ViewChanged) {
    ClientChatRequestPacketClass request(VIEW_CHANGED_CHAT_REQUEST, RequestPlayerID);
    Send_Packet(&request);
    ViewChanged = false;
  }

  // Before the session has started there is nothing to draw, except when the message about the
  // lost connection must be seen.
  if (NotStarted && !LostConnectionPending) return;

  if (SoftwareMouse != nullptr) SoftwareMouse->Update();
  Draw_Current_View();

  CameraClass* listener = Listener_Camera();
  if (listener == nullptr) return;
  // A copy is turned, so the camera keeps its own transform.
  Matrix3x4 transform = listener->Get_Transform();
  // The listener faces along the view.
  transform.Rotate_Y(-HALF_PI);
  transform.Rotate_Z(HALF_PI);
  Set_Sound_Listener_Transform(transform);

  Update_Music();
  if (SectorSound != nullptr) SectorSound->Update_For_Listener(CurrentTime, listener->Get_Position().z);
  SoundLibraryClass::Update();
}

void SpaceClientClass::Draw_Current_View() {
  // Zero means the view has settled and draws normally. Set_Client_Type sets the count, and each
  // settle frame below takes one off.
  if (SettleCount <= 0) {
    if (CurrentView != nullptr) CurrentView->Render(true);
    return;
  }
  // A settle frame: sounds wait, and the view draws without its draw flag while the kernel's two render
  // switches are off; they come back as they were once it has drawn.
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Set_New_Sounds_Paused(true);
  TaskKernelClass* kernel = OwnerTask != nullptr ? OwnerTask->Get_Kernel() : nullptr;
  // The switches are saved before they are cleared, so that whichever of them was on before this
  // frame is on again afterwards.
  const TaskKernelClass::RenderSwitches switches =
      kernel != nullptr ? kernel->Get_Render_Switches() : TaskKernelClass::RenderSwitches{};
  if (kernel != nullptr) kernel->Set_Render_Switches({});
  if (CurrentView != nullptr) CurrentView->Render(false);
  --SettleCount;
  if (kernel != nullptr) kernel->Set_Render_Switches(switches);
  TextureLoader::Update();
  // With a count of 3, two frames leave here and the third goes on to release the sounds and set
  // the camera. Without an audio device that last step is skipped whole, the camera included.
  if (SettleCount > 0) return;
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) {
    audio->Set_New_Sounds_Paused(false);
    audio->Resume_All_Sounds();
    OptionsClass* options = OptionsClass::Get_Instance();
    const bool bridge = options != nullptr && options->Get_Bool("Bridge_Mode");
    // The saved option decides between first person (mode 0) and the last camera mode. Camera_Key
    // writes the same option, so the player's choice outlives a change of client type.
    Set_Camera_Mode(bridge ? 0u : LastCameraMode);
    Apply_Camera_Mode();
  }
}

// An explicitly set listener camera wins, then the starbase view's if that view is current, then
// the main view's. Null means that Render leaves the listener and the music alone for the frame.
CameraClass* SpaceClientClass::Listener_Camera() {
  if (ListenerCamera != nullptr) return ListenerCamera;
  if (StarbaseView != nullptr && CurrentView == StarbaseView) return StarbaseView->Peek_Camera();
  return MainView != nullptr ? MainView->Peek_Camera() : nullptr;
}

// Picks the music from the camera, the view and the client type, in that order. A marked object
// then replaces whatever was picked, because its test comes last.
void SpaceClientClass::Update_Music() {
  int32_t type = 0;
  int32_t starbase_kind = 8;
  const int32_t camera_state = CameraManager != nullptr ? CameraManager->Music_State() : 0;
  if (ClientType == CLIENT_TYPE_SCRIPTED_MOVIE || camera_state == 1) {
    type = 255;
  } else if (camera_state == 2) {
    type = 4;
  } else if (In_Starbase_View()) {
    type = 3;
    starbase_kind = StarbaseView->Get_Kind();
    // Kinds up to 2 pass through; a higher one, such as 5, becomes 8, the value also used outside
    // a starbase.
    if (starbase_kind > 2) starbase_kind = 8;
  } else if (ClientType == CLIENT_TYPE_PLANET || ClientType == CLIENT_TYPE_GAS_GIANT) {
    type = 2;
  }
  if (Any_Object_Marked()) type = 1;

  const auto found = Avatars.find(PlayerID);
  // The player's race comes from the avatar, so no music is chosen until the avatar exists.
  if (found == Avatars.end() || found->second == nullptr) return;
  if (MusicManager == nullptr) return;
  int32_t level = 0;
  if (PlayerData == nullptr) {
    G_ASSERT(PlayerData);
  } else if (PlayerData->RPGInfo != nullptr) {
    // The three levels are added up: combat 10, trade 5 and explore 3 give 18. Without the record
    // the level stays 0.
    level = PlayerData->RPGInfo->CombatLevel->Get() + PlayerData->RPGInfo->TradeLevel->Get() +
            PlayerData->RPGInfo->ExploreLevel->Get();
  }
  MusicManager->Play_Music_Type(type, level, found->second->Desc.race, starbase_kind);
  if (PlayerData != nullptr && PlayerData->MusicID->Is_Changed())
    MusicManager->Play_Theme_By_Number(PlayerData->MusicID->Get());
}

// ---- input ----

bool SpaceClientClass::Handle_Input(const InputEvent& event) {
  // The session's dispatcher has the first say, then the current view's. Key commands see just
  // what both have declined.
  if (Dispatcher != nullptr && Dispatcher->Dispatch(event)) return true;
  if (CurrentView != nullptr) {
    if (InputDispatcherClass* view_dispatcher = CurrentView->Get_Input_Dispatcher())
      if (view_dispatcher->Dispatch(event)) return true;
  }
  // While a scripted movie exists it has the last word: an event it declines is dropped and
  // reaches neither the key commands nor the debug keys.
  if (ScriptedMovieView != nullptr) {
    InputDispatcherClass* movie = ScriptedMovieView->Get_Input_Dispatcher();
    return movie != nullptr && movie->Dispatch(event);
  }
  if (Key_Commands(event)) return true;
  return Debug_Keys(event);
}

// ---- views and client types ----

ClientViewClass* SpaceClientClass::Set_Current_View(ClientViewClass* view) {
  // The old view is remembered for the comparisons below and for the caller. Views are told of the
  // change if they become or cease to be current, so setting the same view again does not notify
  // them.
  ClientViewClass* old = CurrentView;
  // Cleared first and set again below for a real view. With no view it stays null, and Update then
  // reads input one event at a time.
  InputView = nullptr;
  if (CockpitWindow != nullptr) CockpitWindow->Close_Pages();
  if (ChatPanel != nullptr) ChatPanel->Close_Child_Windows(false);

  CurrentView = view;
  if (StarbaseView != nullptr && old != view && (old == StarbaseView || view == StarbaseView))
    StarbaseView->Set_Active(view == StarbaseView);
  for (SessionMovieView* movie : {MovieView, ScriptedMovieView})
    if (movie != nullptr && old != view && (old == movie || view == movie)) movie->Show_As_Current(view == movie);
  if (view != nullptr) {
    InputView = view;
    if (SoftwareMouse != nullptr) SoftwareMouse->Set_Scene(view->Get_Interface_Scene());
    if (view == MainView || (view == StarbaseView && StarbaseView != nullptr)) {
      for (SessionWindow* window : {CockpitWindow, static_cast<SessionWindow*>(ChatPanel)})
        if (window != nullptr) window->Attach_To_View(view);
      for (ClientViewClass* each : {static_cast<ClientViewClass*>(MainView), static_cast<ClientViewClass*>(StarbaseView)})
        if (DialogBoxClass* box = Dialog_Box_Of(each)) box->Close(nullptr);
      // The boxes were just closed, so the answer that step 9 of Update waits for can no longer
      // come.
      LostConnectionPending = false;
      ChatWindow = ChatPanel;
      if (MainView != nullptr) Areas.Hud->Refresh_Galaxy(this);
    } else {
      if (CockpitWindow != nullptr) CockpitWindow->Attach_To_View(nullptr);
    }
    if (TalkWindow != nullptr) TalkWindow->Attach_To_View(view);
  } else {
    if (SoftwareMouse != nullptr) SoftwareMouse->Set_Scene(nullptr);
    SessionWindow* windows[] = {CockpitWindow, ChatPanel, TalkWindow};
    for (SessionWindow* window : windows)
      if (window != nullptr) window->Attach_To_View(nullptr);
  }
  if (LineDisplay != nullptr) LineDisplay->Attach_To_View(view);
  ViewChanged = true;
  return old;
}

// Switches the type and the view that belongs to it. The view must already be in its member, since
// it is read here; an unknown type is stored but leaves the current view as it is.
void SpaceClientClass::Set_Client_Type(int32_t mode) {
  const int32_t old = ClientType;
  PreviousClientType = old;
  ClientType = mode;
  switch (mode) {
    case CLIENT_TYPE_SPACE:
    case CLIENT_TYPE_PLANET:
    case CLIENT_TYPE_GAS_GIANT:
      Set_Current_View(MainView);
      break;
    case CLIENT_TYPE_SECONDARY:
      Set_Current_View(SecondaryView);
      break;
    case CLIENT_TYPE_MOVIE:
      Set_Current_View(MovieView);
      break;
    case CLIENT_TYPE_STARBASE:
      Set_Current_View(StarbaseView);
      break;
    case CLIENT_TYPE_SCRIPTED_MOVIE:
      Set_Current_View(ScriptedMovieView);
      break;
    default:
      break;
  }
  if (MainView != nullptr) MainView->Client_Type_Changed(old, mode);
  // Starts the settle frames anew, also when the type is the same as before, and so cuts off a
  // count still running.
  SettleCount = SETTLE_FRAMES;
}

// ---- leaving ----

void SpaceClientClass::Log_Off(int32_t kind) {
  if (LogoffKind != LOGOFF_NONE) {
    static const char* const texts[] = {nullptr, "Logging off to desktop.", "Logging off to login screen.",
                                        "Logging off to character selection."};
    if (kind >= LOGOFF_DESKTOP && kind <= LOGOFF_CHARACTER_SELECT) Add_Chat_Message(13, texts[kind]);
  }
  // Without a connection there is no one to ask; the kind is still noted, so Confirm_Logoff can
  // turn it into a result.
  if (Connection != nullptr) {
    LogoffRequestPacketClass request(RequestPlayerID);
    Send_Packet(&request);
  }
  LogoffKind = kind;
}

// Turns the kind noted by Log_Off into the result that Update returns. With no logoff under way,
// or an unknown kind, it asserts and leaves the result unchanged.
void SpaceClientClass::Confirm_Logoff() {
  switch (LogoffKind) {
    case LOGOFF_DESKTOP:
      Result = RESULT_DESKTOP;
      break;
    case LOGOFF_LOGIN:
      Result = RESULT_LOGIN;
      break;
    case LOGOFF_CHARACTER_SELECT:
      Result = RESULT_CHARACTER_SELECT;
      break;
    case LOGOFF_NONE:
      G_ASSERT(0);
      break;
    default:
      G_ASSERT(0);
      break;
  }
}

void SpaceClientClass::Clear_World() {
  DX8MeshRenderer::Invalidate();
  if (CameraManager != nullptr) CameraManager->Add_Request(1);
  for (ClientObjectClass* object : ObjectList.Values()) {
    // The ID is read for the removal while the object still exists; deleting first would leave the
    // table with a dangling entry.
    ObjectList.Remove_Value(object->Get_Game_ID(), object);
    delete object;
  }
  ObjectListChanged = true;
  for (EffectObjectClass* effect : EffectTable.Values()) {
    EffectTable.Remove_Value(effect->Get_Instance_ID(), effect);
    effect->Destroy();
  }
  for (CameraPositionObserverClass* volume : ProximityTable.Values()) {
    ProximityTable.Remove_Value(volume->Get_ID(), volume);
    delete volume;
  }
  for (auto& entry : Avatars) {
    if (entry.second == nullptr) continue;
    // The avatar is removed first and then the session's reference is released. It may live on if
    // others hold it, so it is not deleted directly.
    entry.second->Remove();
    entry.second->Release_Ref();
  }
  // The entries hold released pointers by now. With the map empty, Update_Music and Update_Bridge
  // find no avatar and take their paths without one.
  Avatars.clear();
}
