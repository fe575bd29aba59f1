// The key commands of the session: the player's camera, screen-shot and version keys bound through the
// control keys of the module "sclient", and the fixed developer keys of the debug mode. Both answer in
// the chat window as debug messages. Released keys and the empty key are never taken.
//
// The developer keys only ask the server for things (Debug, Move, Mode_Request, Action messages); the
// server decides whether this player may have them. The keys that act on the views, the camera, the
// chat panel, the QA automation or a second client go to the session's views and windows and to the
// developer tools of its areas; without the view, window or tools they say so and do nothing else.

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/wwfile.h"
#include "Qflib/profile.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/Audio/music_manager.h"
#include "app/Audio/sound_library.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/qf3d.h"
#include "engine/models/animsound.h"
#include "engine/device/draw2d.h"

namespace {

constexpr const char* KEY_MODULE = "sclient";
// The actions of the module, in the order they are claimed.
constexpr const char* const KEY_ACTIONS[] = {"Screenshot",    "Toggle Auto Level", "Version",     "Restore Camera",
                                             "First Person", "Save Camera",       "Next Camera", "Prev Camera"};
// Each value is the index of its name in KEY_ACTIONS: KEY_VERSION is 2 and the third name is
// "Version". The index is what gets claimed and what comes back as the command, so both lists must
// be changed together.
enum : int32_t {
  KEY_SCREENSHOT = 0,
  KEY_AUTO_LEVEL,
  KEY_VERSION,
  KEY_RESTORE_CAMERA,
  KEY_FIRST_PERSON,
  KEY_SAVE_CAMERA,
  KEY_NEXT_CAMERA,
  KEY_PREV_CAMERA,
};

// The build's texts that the version key shows: the build name and the program's string resources 2
// (the title) and 1 (the device error text), as the program's start-up gives them.
constexpr const char* BUILD_NAME = "Release";
constexpr const char* PROGRAM_TITLE = "Tessival";
constexpr const char* DEVICE_ERROR_TEXT = "Could not initialise the 3D device.";

constexpr float PI = 3.14159265358979f;
constexpr float DEGREES = 180.0f / PI;

// Virtual key codes of the developer keys.
enum : uint16_t {
  // Letters and digits need no entry: their Windows virtual key codes equal the upper-case
  // characters, so Debug_Keys compares with 'B' or '0' directly.
  VK_BACK = 8,
  VK_ESCAPE = 27,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_INSERT = 45,
  VK_ADD = 107,
  VK_SUBTRACT = 109,
  VK_F8 = 119,
  VK_F10 = 121,
  VK_F11 = 122,
  VK_F12 = 123,
  VK_OEM_1 = 186,       // ;
  VK_OEM_MINUS = 189,   // -
  VK_OEM_5 = 220,       // backslash
  VK_OEM_7 = 222,       // '
};

// The claims of the module's actions; claimed again after the control keys were built anew.
void Claim_Session_Keys() {
  // The address of the first definition serves as the mark of the set last claimed. If the control
  // keys are rebuilt and that address changes, the next key press claims again.
  static const KeyDefinition* claimed_with = nullptr;
  const KeyDefinition* first = ControlKeysManager::Find_Definition(KEY_ACTIONS[0]);
  // Null means the definitions do not exist yet. The mark is left alone, so the next key press
  // tries again.
  if (first == nullptr || first == claimed_with) return;
  claimed_with = first;
  // The limit is the length of KEY_ACTIONS and has to grow with it. An action without a definition
  // is passed over and the others keep their numbers.
  for (int32_t action = 0; action < 8; ++action) {
    if (ControlKeysManager::Find_Definition(KEY_ACTIONS[action]) != nullptr)
      ControlKeysManager::Claim_Key(KEY_MODULE, KEY_ACTIONS[action], action);
  }
}

// The modifiers of an event as S (1), C (2) and A (4).
int Modifiers(const InputEvent& event) {
  // Each modifier has its own bit, so a combination has one value: Shift with Alt gives 1 + 4 = 5,
  // the same as S | A. An exact comparison such as m == C therefore refuses Control with Shift.
  return ((event.Flags & INPUT_FLAG_SHIFT) != 0 ? 1 : 0) | ((event.Flags & INPUT_FLAG_CONTROL) != 0 ? 2 : 0) |
         ((event.Flags & INPUT_FLAG_ALT) != 0 ? 4 : 0);
}
constexpr int S = 1, C = 2, A = 4;

// The chat panel's option window that Escape asks for in space: the quit screen.
constexpr int32_t ESCAPE_PANEL_STATE = 2;

const char* Enabling(bool on) { return on ? "Enabling" : "Disabling"; }

}  // namespace

// Returns true when the key is taken. On false, Handle_Input offers the same event to Debug_Keys,
// so a false from here does not mean that nothing will happen.
bool SpaceClientClass::Key_Commands(const InputEvent& event) {
  if (event.Code == 0 || (event.Flags & INPUT_FLAG_RELEASE) != 0) return false;
  if (event.Code == VK_ESCAPE) {
    // The chat panel's escape action: its child windows close; in space, where none was open, the
    // panel is asked for the quit screen.
    if (ChatPanel == nullptr) return true;
    const bool in_space = CurrentView != nullptr && CurrentView == MainView;
    // Read before the windows are closed, since afterwards the answer would be lost. One press of
    // Escape thus either closes windows or asks for the quit screen, not both.
    const bool child_open = ChatPanel->Has_Child_Window();
    ChatPanel->Close_Child_Windows(true);
    if (!in_space || child_open) return true;
    ChatPanel->Set_Option_Panel_State(ESCAPE_PANEL_STATE);
    return true;
  }
  Claim_Session_Keys();
  if (!ControlKeysManager::Check_Instance(this)) return false;
  const int action = ControlKeysManager::Get_Key_Command(this, KEY_MODULE, event);
  if (action < 0) return false;
  switch (action) {
    case KEY_SCREENSHOT:
      Add_Chat_Message(17, "Taking Screenshot...");
      QF3D::Make_Screen_Shot("ScreenShot", 1.3f);
      Add_Chat_Message(17, "*SNAP* Done!");
      return true;
    case KEY_AUTO_LEVEL: {
      // This sends a request and changes nothing locally; no message is shown either.
      MovePacketClass move(PlayerID, 13);
      Send_Packet(&move);
      return true;
    }
    case KEY_VERSION: {
      RequestVersionPacketClass request;
      Send_Packet(&request);
      // The client's own line is shown at once and does not wait for a reply to the request sent
      // above.
      Add_Chat_Message_Format(17, "Client build: %s %s %s", BUILD_NAME, PROGRAM_TITLE, DEVICE_ERROR_TEXT);
      return true;
    }
    case KEY_RESTORE_CAMERA:
    case KEY_FIRST_PERSON:
    case KEY_SAVE_CAMERA:
    case KEY_NEXT_CAMERA:
    case KEY_PREV_CAMERA:
      return Camera_Key(action);
    default:
      G_ASSERT(false);
      return false;
  }
}

// Carries out the five camera actions. The mode number is the shared state: 0 is first person and
// any other value a third person slot. Changes take effect through Apply_Camera_Mode, which has to
// follow the change.
bool SpaceClientClass::Camera_Key(int32_t action) {
  switch (action) {
    case KEY_RESTORE_CAMERA:
      Apply_Camera_Mode();
      return true;
    case KEY_FIRST_PERSON:
      // The key is taken but does nothing in a starbase, so it does not fall through to the debug
      // keys.
      if (In_Starbase_View()) return true;
      if (Get_Camera_Mode() != 0) {
        Set_Camera_Mode(0);
        Add_Chat_Message(17, "Camera set to 1st person mode.");
        if (OptionsClass* options = OptionsClass::Get_Instance()) {
          // The option is kept in step with the mode because Draw_Current_View reads it after the
          // settle frames. Without this, the next change of client type would undo the player's
          // choice.
          if (OptionBoolRecord* record = options->Find_Bool("Bridge_Mode")) record->Value = true;
        }
      } else {
        // Goes back to a third person mode. The number is read again for the message, since the
        // restoring decides which slot it is.
        Restore_Camera_Mode();
        Add_Chat_Message_Format(17, "Camera set to 3rd person mode %i,", static_cast<int>(Get_Camera_Mode()));
        if (OptionsClass* options = OptionsClass::Get_Instance()) {
          if (OptionBoolRecord* record = options->Find_Bool("Bridge_Mode")) record->Value = false;
        }
      }
      Apply_Camera_Mode();
      return true;
    case KEY_SAVE_CAMERA: {
      if (In_Starbase_View()) {
        Add_Chat_Message(17, "Cannot save camera in starbase.");
        return true;
      }
      // First person has no slot to save. Unlike the starbase case this returns false, so the
      // event goes on to Debug_Keys.
      if (Get_Camera_Mode() == 0) {
        Add_Chat_Message(17, "Cannot save camera in first person mode.");
        return false;
      }
      // The current mode is written as the camera manager was last given it.
      const CameraModeStruct* mode = Current_Camera_Mode();
      // The values are copied before the save, and the message prints the copies. Without a
      // current mode the save is not tried and the failure line appears.
      const bool read = mode != nullptr;
      const float heading = read ? mode->Heading : 0.0f, distance = read ? mode->Distance : 0.0f;
      const float tilt = read ? mode->Tilt : 0.0f, fov = read ? mode->FOV : 0.0f;
      const float elevation = read ? mode->ElevationOffset : 0.0f;
      if (read && Save_Camera_Mode()) {
        Add_Chat_Message_Format(17, "Camera Slot %i Saved: H%.2f, T:%.2f, D:%.2f FOV:%.2f EO:%.2f",
                                static_cast<int>(Get_Camera_Mode()), heading, tilt, distance, fov, elevation);
      } else {
        Add_Chat_Message_Format(17, "Failed to save Camera Slot %i!", static_cast<int>(Get_Camera_Mode()));
      }
      return true;
    }
    case KEY_NEXT_CAMERA:
    case KEY_PREV_CAMERA:
      if (In_Starbase_View()) return false;
      // In third person the two keys step through the slots. In first person there is nothing to
      // step through, so either key switches the bridge on or off.
      if (Get_Camera_Mode() != 0) {
        if (action == KEY_NEXT_CAMERA) {
          Next_Camera_Mode();
        } else {
          Previous_Camera_Mode();
        }
        Apply_Camera_Mode();
        Add_Chat_Message_Format(17, "Camera set to 3rd person mode %i", static_cast<int>(Get_Camera_Mode()));
      } else {
        BridgeMode = !BridgeMode;
        Add_Chat_Message(17, BridgeMode ? "Camera set to 1st person mode with bridge."
                                        : "Camera set to 1st person mode without bridge.");
        Apply_Camera_Mode();
      }
      return true;
    default:
      return false;
  }
}

// Takes a key just in debug mode and on its press. Most cases compare the modifiers exactly and
// return false for other combinations; the cases that test shift or alt alone accept further
// modifiers too.
bool SpaceClientClass::Debug_Keys(const InputEvent& event) {
  if (!Debug_Mode) return false;
  if (event.Code == 0 || (event.Flags & INPUT_FLAG_RELEASE) != 0) return false;
  const int m = Modifiers(event);
  const bool shift = (m & S) != 0, control = (m & C) != 0, alt = (m & A) != 0;
  // The three helpers let a case act and return in one statement. The first two answer true
  // whether or not the server grants the request.
  auto debug = [this](int32_t command, int32_t user_data = 0) {
    Send_Debug(PlayerID, command, user_data);
    return true;
  };
  auto move = [this](uint8_t type) {
    MovePacketClass packet(PlayerID, type);
    Send_Packet(&packet);
    return true;
  };
  // The current camera mode's elevation offset or FOV changed and applied.
  auto camera_change = [this](float elevation_step, float fov_factor) {
    // Without a current camera mode there is nothing to change, and the key counts as not taken.
    CameraModeStruct* mode = Current_Camera_Mode();
    if (mode == nullptr) return false;
    // A step of zero selects the FOV branch, so one call changes either the elevation or the FOV.
    if (elevation_step != 0.0f) {
      // The offset is in radians and kept within a quarter turn either way. A step of 0.05 is
      // about 2.9 degrees; from 1.55 it would reach 1.6 and is held at about 1.5708.
      mode->ElevationOffset = std::fmin(std::fmax(mode->ElevationOffset + elevation_step, -PI / 2), PI / 2);
      Apply_Camera_Mode();
      Add_Chat_Message_Format(17, "Elevation offset: %f degrees", mode->ElevationOffset * DEGREES);
    } else {
      mode->FOV *= fov_factor;
      Apply_Camera_Mode();
      Add_Chat_Message_Format(17, "FOV %f degrees.", mode->FOV * DEGREES);
    }
    return true;
  };
  const bool planet = ClientType == CLIENT_TYPE_PLANET;

  switch (event.Code) {
    case VK_BACK:
      if (control) {
        // Only the layout of the main view follows here. Switching off shows the cockpit windows
        // if the cockpit mode is 0 and hides them otherwise.
        BridgeMode = !BridgeMode;
        if (MainView != nullptr) {
          if (BridgeMode) {
            MainView->Bridge_Layout();
          } else {
            MainView->Show_Cockpit_Windows(CockpitMode == 0);
          }
        }
        return true;
      }
      if (shift || alt) {
        // Asks for the opposite mode: 1 while the cockpit mode is 0, else 0. CockpitMode itself is
        // not changed here.
        ModeRequestPacketClass request(PlayerID, CockpitMode == 0 ? 1 : 0);
        Send_Packet(&request);
        return true;
      }
      return false;
    case VK_PRIOR:
      return m == C ? debug(11) : false;
    case VK_NEXT:
      return m == C ? debug(12) : false;
    case VK_INSERT: {
      // One row per combination: the exact modifiers, the chat text and the number sent to the
      // server. The order of the rows does not matter as long as no combination appears twice in a
      // table.
      struct Insert {
        int Modifiers;
        const char* Text;
        int32_t Command;
      };
      static constexpr Insert SPACE[] = {{A, "Inserting planet.", 1},     {S | A, "Inserting component.", 13},
                                         {C | A, "Inserting drones.", 4}, {S | C, "Inserting starbase.", 5},
                                         {0, "Inserting ship.", 0},       {S, "Inserting stargate.", 3},
                                         {C, "Inserting nebula.", 2}};
      static constexpr Insert PLANET[] = {{S | A, "Inserting component.", 13}, {C | A, "Inserting drones.", 4},
                                          {S | C, "Inserting harvester.", 8},  {0, "Inserting ship.", 0},
                                          {S, "Inserting surface ore.", 9}};
      if (ClientType != CLIENT_TYPE_SPACE && !planet) return false;
      // The same keys can mean different things: Control with Shift sends 5 in space and 8 on a
      // planet. Alt alone sends 1 in space and has no row on a planet, so there it is not taken.
      const Insert* table = planet ? PLANET : SPACE;
      // These are the row counts of the two tables; a row added to one of them needs its count
      // raised, or the search would not reach it.
      const int count = planet ? 5 : 7;
      for (int i = 0; i < count; ++i) {
        if (table[i].Modifiers != m) continue;
        Add_Chat_Message(17, table[i].Text);
        return debug(table[i].Command);
      }
      return false;
    }
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      if (m != C) return false;
      if (MainView == nullptr) return Command_Unavailable("Render mode");
      // The digit's character code less that of '0' is the mode, so Control with 7 gives 7.
      MainView->Set_Render_Mode(event.Code - '0');
      return true;
    }
    case 'B':
      if (m == (C | A)) {
        if (!Areas.Tools->Has_QA_Tools()) return Command_Unavailable("The QA brain");
        Add_Chat_Message(17, Areas.Tools->Toggle_QA_Brain(this) ? "Brain enabled." : "Brain disabled.");
        return true;
      }
      if (m == A) return debug(17);
      if (m == C) return debug(18);
      return false;
    case 'C': {
      if (m != 0) return false;
      if (CameraManager == nullptr) return Command_Unavailable("Camera tilt following");
      // The toggle returns the new state, so the text describes what holds from now on.
      Add_Chat_Message(17, CameraManager->Toggle_Follow_Tilt() ? "Camera follows target tilting."
                                                               : "Camera does not follow target tilting.");
      return true;
    }
    case 'D':
      if (m == (S | C | A)) {
        // The state is read back for the message instead of being assumed from the toggle.
        QF3D::Enable_Sorting(!QF3D::Is_Sorting_Enabled());
        Add_Chat_Message(17, QF3D::Is_Sorting_Enabled() ? "Sorting activated." : "Sorting deactivated.");
        return true;
      }
      if (m == (S | C)) return debug(31);
      if (m == A) return debug(21);
      return false;
    case 'E':
      if (m == A) {
        Waggle_Suppression = !Waggle_Suppression;
        Add_Chat_Message_Format(17, "%s waggle suppression.", Enabling(Waggle_Suppression));
        return true;
      }
      if (m == C) {
        Waggle_Static_Lerp = !Waggle_Static_Lerp;
        Add_Chat_Message_Format(17, "Waggle suppression will use %s lerp..", Waggle_Static_Lerp ? "static" : "dynamic");
        return true;
      }
      return false;
    case 'F':
      if (m != S) return false;
      // Back one test effect (from the first to the last), and play it.
      if (!Get_Test_Effects().empty())
        TestEffectIndex = TestEffectIndex <= 0 ? int32_t(Get_Test_Effects().size()) - 1 : TestEffectIndex - 1;
      // With five effects, index 3 becomes 2 and index 0 wraps to 4. The index moves before
      // playing here, whereas G plays first and moves afterwards.
      Play_Test_Effect(TestEffectIndex);
      return true;
    case 'G':
      if (shift && !alt) {
        // The current test effect plays, and the next one is current (after the last, the first).
        Play_Test_Effect(TestEffectIndex);
        // With five effects, 4 is followed by 0. An empty list also gives 0, since 1 is not below
        // a size of zero.
        TestEffectIndex = TestEffectIndex + 1 >= int32_t(Get_Test_Effects().size()) ? 0 : TestEffectIndex + 1;
        return true;
      }
      if (shift && alt) {
        // Stops the effect with instance ID 0 and leaves it in the table; Process_AI takes it out
        // once its Process call reports the end.
        if (EffectObjectClass* effect = Find_Effect(0)) effect->Stop();
        return true;
      }
      if (alt && !shift) return debug(19);
      return false;
    case 'H':
      // The modifiers are not looked at, so H toggles this in any combination.
      Hermite_Interpolation = !Hermite_Interpolation;
      Add_Chat_Message_Format(17, "%s hermite interpolation", Enabling(Hermite_Interpolation));
      return true;
    case 'I':
      if (m != A) return false;
      Add_Chat_Message(17, "Inserting test component.");
      return debug(26);
    case 'J':
      if (m == 0) return move(8);
      // Tested before Control with Alt, so any combination that includes Shift sends 9, even with
      // both others held.
      if (shift) return move(9);
      if (m == (C | A)) return move(10);
      return false;
    case 'K':
      // The plain key empties the client's world at once. With any modifier the world stays and
      // command 22 goes to the server.
      if (m == 0) {
        Clear_World();
        return true;
      }
      return debug(22);
    case 'L':
      // Both uses of this key belong to a planet. Alt alone toggles the time of day, and every
      // other combination, the plain key included, asks to leave.
      if (!planet) return false;
      if (m == A) {
        if (MainView == nullptr) return Command_Unavailable("Time of day");
        Add_Chat_Message(17, MainView->Toggle_Time_Of_Day() ? "Time of Day Paused." : "Time of Day Unpaused.");
        return true;
      }
      {
        Add_Chat_Message(0, "Leaving planet.");
        SoundLibraryClass::Play_Sound("1512_00_032Se.mp3", 2);
        ActionPacketClass action(PlayerID, 27, PlayerID, 0);
        Send_Packet(&action);
      }
      return true;
    case 'M':
      if (m == (C | A)) {
        MonoDisplay = !MonoDisplay;
        Add_Chat_Message(17, MonoDisplay ? "Enabling mono display" : "Disabling mono display.");
        return true;
      }
      if (m == 0 || m == (S | A) || m == (S | C | A)) {
        // Just the view changes and ClientType stays the same, so no settle frames start. From any
        // view other than the main one the key leads back to the main view.
        ClientViewClass* next = CurrentView == MainView ? SecondaryView : MainView;
        if (next != nullptr) Set_Current_View(next);
        return true;
      }
      if (m == (S | C)) {
        if (ClientType == CLIENT_TYPE_MOVIE || ClientType == CLIENT_TYPE_SCRIPTED_MOVIE) return false;
        bool script = false;
        {
          FileHolderClass file(TheFileFactory, "moviescript.txt");
          script = file.Get_File() != nullptr && file->Is_Available();
        }
        if (script) {
          // A movie that still exists must not be overwritten, or it would be lost without being
          // deleted. The key is taken and nothing new is started.
          if (ScriptedMovieView != nullptr) {
            G_ASSERT(!ScriptedMovieView);
            return true;
          }
          ScriptedMovieView = Areas.Movies->Create_Scripted_Movie_View(Owner, "moviescript.txt", this);
          // The member is assigned first because Set_Client_Type reads it to find the view. If no
          // view was made, the type stays as it was.
          if (ScriptedMovieView != nullptr) Set_Client_Type(CLIENT_TYPE_SCRIPTED_MOVIE);
        } else {
          if (MovieView != nullptr) {
            G_ASSERT(!MovieView);
            return true;
          }
          MovieView = Areas.Movies->Create_Movie_View(Owner, this);
          if (MovieView != nullptr) {
            // Initialised before it becomes current, since Set_Client_Type already tells the view
            // that it is shown.
            MovieView->Init();
            Set_Client_Type(CLIENT_TYPE_MOVIE);
          }
        }
        return true;
      }
      return false;
    case 'N':
      if (m == (C | A)) {
        // The shutdown has to come first, so that the start builds the animation sounds afresh
        // instead of adding to the old ones.
        AnimatedSoundManagerClass::Shutdown();
        AnimatedSoundManagerClass::Initialize();
        return true;
      }
      if (m == A) return Sound_Debug_Action();
      if (m == S) {
        Sound_Debug_Listing();
        return true;
      }
      if (m != C) return false;
      // The sound-sample display (debug display mode 2), with the statistics switch that the main view
      // draws its overlays by.
      DebugDisplayMode = DebugDisplayMode == 2 ? 0 : 2;
      // The switch follows the display mode and is not toggled on its own, so the two cannot drift
      // apart through this key.
      FrameRateDisplay = DebugDisplayMode == 2;
      Draw_Sound_Samples(true);
      return true;
    case 'O':
      if (m != (C | A)) return false;
      Overbright = !Overbright;
      Add_Chat_Message_Format(17, "Overbright mode set to %s.", Overbright ? "on" : "off");
      Add_Chat_Message(17, "Overbright change will take effect when entering next sector.");
      return true;
    case 'P':
      if (m == S) {
        Delayed_Playback = !Delayed_Playback;
        Add_Chat_Message_Format(17, "%s delayed playback", Enabling(Delayed_Playback));
        return true;
      }
      if (m == C) {
        Packet_Delivery = !Packet_Delivery;
        Add_Chat_Message_Format(17, "%s packet delivery", Enabling(Packet_Delivery));
        return true;
      }
      return false;
    case 'Q':
      // Alt alone sends 24; the plain key and every other combination send 25.
      return debug(m == A ? 24 : 25);
    case 'R':
      if (m == 0) return debug(23);
      if (shift) return debug(20);
      if (control) {
        Profile_Reset();
        return true;
      }
      return false;
    case 'S':
      if (m == (S | C)) return debug(29);
      if (m == C) {
        // Control sends a single time request, while Alt below starts the session's own
        // resynchronising.
        RequestTimePacketClass request;
        Send_Packet(&request);
        return true;
      }
      if (m == A) {
        Resync_Time();
        return true;
      }
      return false;
    case 'V':
      return m == C ? debug(28) : false;
    case 'W': {
      if (m != (C | A)) return false;
      // The debug settings: the lights' height; the views' own settings are theirs to add.
      INIClass ini;
      // The existing file is read first, so entries that are not set here are still there when it
      // is written back.
      ini.Load_File("settings.ini");
      ini.Put_Float("Lights", "GlobalZ", LightsGlobalZ);
      // The secondary view has nothing of its own to add.
      if (MainView != nullptr) MainView->Save_Settings(ini);
      // A zero from the save means failure. It is reported, and the key still counts as taken.
      if (ini.Save("settings.ini") == 0) Fail_If_Reported("settings.ini not written", TESS_SOURCE_NAME, __LINE__);
      return true;
    }
    case 'X':
      if (m == A) return debug(15);
      if (m == C) return debug(16);
      return false;
    case 'Y':
      if (m != A) return false;
      PerformanceSampling = !PerformanceSampling;
      Add_Chat_Message(17, PerformanceSampling ? "Start performance sampling." : "End performance sampling.");
      return true;
    case 'Z': {
      if (ChatPanel == nullptr) return Command_Unavailable("The chat debug display");
      ChatPanel->Toggle_Debug();
      return true;
    }
    case VK_F8:
    case VK_F11: {
      const bool analyze = event.Code == VK_F8;
      // Checked before the toggle, so a session without these tools answers with a message that
      // names the script in question.
      if (!Areas.Tools->Has_QA_Tools())
        return Command_Unavailable(analyze ? "The QA analyze script" : "The QA manufacture script");
      Areas.Tools->Toggle_QA_Script(this, analyze ? SessionToolsArea::QA_ANALYZE_SCRIPT
                                                  : SessionToolsArea::QA_MANUFACTURE_SCRIPT);
      return true;
    }
    case VK_F12: {
      Debug_Say("session", "info", TESS_SOURCE_NAME, __LINE__, "starting client");
      // The result decides both the log line and the answer: a client that did not start is
      // reported to the player as unavailable.
      const bool started = Areas.Tools->Start_Second_Client(1);
      Debug_Say("session", "info", TESS_SOURCE_NAME, __LINE__, "%s", started ? "done" : "second client not started");
      return started ? true : Command_Unavailable("A second client");
    }
    case VK_OEM_5: {
      if (!planet) return false;
      if (MainView == nullptr) return Command_Unavailable("Resource information display");
      Add_Chat_Message_Format(17, "Resource information display is %s.", MainView->Toggle_Resource_Info() ? "on" : "off");
      return true;
    }
    case VK_OEM_MINUS: {
      if (m != C) return false;
      if (MainView == nullptr) return Command_Unavailable("The second debug display");
      MainView->Toggle_Second_Debug();
      return true;
    }
    case VK_ADD:
      // Plus and minus undo each other. With Shift the offset moves by 0.05 up or down; with
      // Control and Alt the FOV is multiplied by 1.1 or by its reciprocal, so 1.0 goes to 1.1 and
      // back to about 1.0.
      if (m == S) return camera_change(0.05f, 1.0f);
      if (m == C) return debug(27, 100000);
      if (m == (C | A)) return camera_change(0.0f, 1.1f);
      return false;
    case VK_SUBTRACT:
      if (m == S) return camera_change(-0.05f, 1.0f);
      if (m == (C | A)) return camera_change(0.0f, 0.9090909f);
      return false;
    case VK_F10:
      if (m != (C | A)) return false;
      QF3D::Invalidate_Textures();
      Add_Chat_Message(17, "Texture cache flushed.");
      return true;
    case VK_OEM_1:
    case VK_OEM_7:
      if (!planet) return false;
      // The offset wraps within a day from 0 up to but not including 1. From 0.002, a step down
      // gives -0.003, and adding 1 makes it 0.997.
      DayOffset = std::fmod(DayOffset + (event.Code == VK_OEM_1 ? -0.005f : 0.005f), 1.0f);
      if (DayOffset < 0.0f) DayOffset += 1.0f;
      // A tiny negative value plus 1 can round to exactly 1.0, which is the same moment as 0 but
      // lies outside the range.
      if (DayOffset >= 1.0f) DayOffset = 0.0f;
      Add_Chat_Message_Format(17, "Day offset is %f.", DayOffset);
      return true;
    default:
      return false;
  }
}

// Does one of three things by place: the listing in a starbase, the bridge's timed action while
// the bridge is shown, and otherwise the name of the current music. The key is taken in each case.
bool SpaceClientClass::Sound_Debug_Action() {
  if (In_Starbase_View()) {
    Areas.Sound->Starbase_Sound_Listing(this);
    return true;
  }
  if (Bridge != nullptr && Bridge->Is_Shown()) {
    Bridge->Timed_Action(Get_Current_Time());
    return true;
  }
  const char* music = MusicManager != nullptr ? MusicManager->Get_Current_Component_Name() : nullptr;
  // No music manager, no current component and an empty name all read as "Silence".
  Add_Chat_Message(17, music != nullptr && music[0] != '\0' ? music : "Silence");
  return true;
}

// Writes to the chat the number of sound definitions, then the samples in use, then the sector
// sound's own listing. Without an audio device the middle part is left out.
void SpaceClientClass::Sound_Debug_Listing() {
  Add_Chat_Message_Format(17, "Sound library: %d definitions.", SoundLibraryClass::Get_Definition_Count());
  if (QFAudioClass* audio = QFAudioClass::Get_Instance()) {
    // The first pass covers the 2D samples and the second the 3D ones, each with its own count.
    for (int kind = 0; kind < 2; ++kind) {
      const int count = kind == 0 ? audio->Get_2D_Sample_Count() : audio->Get_3D_Sample_Count();
      for (int i = 0; i < count; ++i) {
        SoundEffectClass* owner = kind == 0 ? audio->Get_Sample_Owner(i) : audio->Get_3D_Sample_Owner(i);
        const char* name = owner != nullptr ? owner->Get_Filename() : nullptr;
        // A sample without an owner, or whose owner has no file name, is skipped, so the printed
        // numbers can have gaps.
        if (name != nullptr) Add_Chat_Message_Format(17, "%s sample %d: %s", kind == 0 ? "2D" : "3D", i, name);
      }
    }
  }
  if (SectorSound != nullptr) SectorSound->Debug_Listing(this);
}

// Decides who is seen on the bridge. Without a bridge it does nothing; without a camera manager it
// reports that and leaves the bridge as it was.
void SpaceClientClass::Update_Bridge() {
  if (Bridge == nullptr) return;
  if (CameraManager == nullptr) {
    Fail_If_Reported("!CameraManager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The bridge shows the player only in first person in the main view with the bridge switched on.
  const bool show = CurrentView != nullptr && CurrentView == MainView && Get_Camera_Mode() == 0 && BridgeMode;
  auto it = Avatars.find(Get_Player_ID());
  // Null when the bridge should not show or the player has no avatar yet. It is passed on too, so
  // the bridge also learns when to stop showing someone. The description belongs to the avatar.
  const AvatarDescClass* description = show && it != Avatars.end() ? &it->second->Desc : nullptr;
  Bridge->Set_Description(description);
}

// Builds one text with a line per sample, 2D first, and draws it in one go. SampleNames carries
// the last name heard on each sample from call to call, so a sound that has ended can still be
// read.
void SpaceClientClass::Draw_Sound_Samples(bool reset) {
  if (reset) {
    // The reset comes before the checks below, so the names are cleared even when nothing can be
    // drawn.
    for (auto& name : SampleNames) std::snprintf(name, sizeof name, "%s", "NONE");
  }
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio == nullptr || TextRenderer == nullptr) return;
  // The table below uses one count for both kinds, and SampleNames is indexed by it. Unequal or
  // unexpected counts are reported and nothing is drawn.
  if (audio->Get_2D_Sample_Count() != audio->Get_3D_Sample_Count()) {
    Fail_If_Reported("QFAudioClass::Get_Instance()->Get_2D_Sample_Count() != QFAudioClass::Get_Instance()->Get_3D_Sample_Count()",
                     TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (audio->Get_2D_Sample_Count() != SOUND_SAMPLE_COUNT) {
    Fail_If_Reported("QFAudioClass::Get_Instance()->Get_2D_Sample_Count() != 16", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  static constexpr const char* DASHES = "--------------------------------------------------------\n";
  // Twelve empty lines push the table down from the top of the text.
  std::string text(12, '\n');
  text += DASHES;
  char line[96];
  for (int kind = 0; kind < 2; ++kind) {
    for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
      // The 3D names follow the 2D ones: with 16 samples of each kind, 3D sample 3 is entry 16 + 3
      // = 19.
      char* remembered = SampleNames[kind * SOUND_SAMPLE_COUNT + i];
      SoundEffectClass* owner = kind == 0 ? audio->Get_Sample_Owner(i) : audio->Get_3D_Sample_Owner(i);
      const char* playing = owner != nullptr ? owner->Get_Filename() : nullptr;
      if (playing != nullptr) {
        // The name is copied, not pointed to, because the sound that owns it may be gone at the
        // next call. A name too long for its entry is cut.
        std::snprintf(remembered, sizeof SampleNames[0], "%s", playing);
        std::snprintf(line, sizeof line, "%s Sample %d: %s\n", kind == 0 ? "2D" : "3D", i, remembered);
      } else {
        // The star marks a sample that is silent now; the name after it is the last one heard, or
        // NONE since the reset.
        std::snprintf(line, sizeof line, "%s Sample %d: *%s\n", kind == 0 ? "2D" : "3D", i, remembered);
      }
      text += line;
    }
    text += DASHES;
  }
  TextRenderer->Draw_Text(text.c_str());
}
