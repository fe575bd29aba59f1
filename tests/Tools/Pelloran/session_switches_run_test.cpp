// The session's switches through the program's own start-up of a game session, run headless against the
// scripted sector server (tests/support/session_run.h), each judged where it takes effect: the statistics
// switch of the slash command and the sound-sample key in the main view's picture; the graphics and sound
// settings accepted in a starbase on the display's gamma, the engine's texture detail, the Doppler step's
// switch and the music's volume; the scripted movie's hold on the textures it shows, in the texture
// loader's sweep; and the kernel's render switches through the settle frames after a change of view, at
// the frames' draws and in the game task's interval; and the main view's per-frame look, in its debris
// field, stars and backdrop.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/movies/view/movie_view.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/camera_observer.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "platform/window/window.h"
#include "sample_gen/sample_content.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace sessionswitches {

constexpr int32_t STATION_ID = 300;

class SwitchesSessionRun : public sessiontest::SessionRun {
 protected:
  // The player's ship in space beside a starbase; `enter` adds the server's order to enter the starbase
  // and its lounge message.
  void Open(bool enter) {
    ASSERT_TRUE(Enter_Own_Ship_Sector(1000, {sessionpeer::Sample_Station(STATION_ID)}));
    if (enter) {
      // The player's own figure as the server tells it, then the starbase order and its rooms.
      sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Figure(Space_Client()->Get_Player_ID(), "Ilsa", "Marr"),
                                         sessionscripts::Starbase_Set(STATION_ID, 0), sessionscripts::Lounge_Message(STATION_ID)});
      ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
      Simulate_Ms(1000);
    }
    ASSERT_EQ(Space_Client()->In_Starbase_View(), enter);
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
  }
  // A key pressed with the modifier keys held, as the player presses it.
  void Chord(std::initializer_list<int> held, int vk) {
    for (int key : held) plat::window::Post_Key(key, true);
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    for (int key : held) plat::window::Post_Key(key, false);
    Simulate_Ms(100);
  }
  // The setting screen of the chat panel's options menu ("Graphics" or "Sound") opened, its box unticked,
  // the sliders set to the values (slider, value) and the settings kept with its OK button.
  void Accept_Settings(const char* item, std::initializer_list<std::pair<int, int>> values) {
    Panel->Handle_Menu_Choice(item);
    OptionSliderInterface* screen = nullptr;
    ASSERT_TRUE(Wait_Until([&] {
      screen = dynamic_cast<OptionSliderInterface*>(Panel->Peek_Menu_Window());
      return screen != nullptr && screen->Is_Active();
    })) << item;
    ASSERT_TRUE(screen->Is_Checked()) << "the box is ticked by default";
    Click_Control(screen->Peek_Gadget_Of(12));
    ASSERT_FALSE(screen->Is_Checked());
    for (const auto& [slider, value] : values) screen->Set_Value(slider, value);
    Click_Control(screen->Peek_Gadget_Of(2));
    ASSERT_TRUE(Wait_Until([&] { return Panel->Peek_Menu_Window() == nullptr; })) << item << " closed by OK";
  }
  ChatPanelInterface* Panel = nullptr;
};

// Pixels of the left half of `shot` that are of the colour but were not in `before`: red for the main
// view's budget line, blue for the frame statistics page of the HUD.
bool Red(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }
bool Blue(const uint8_t* p) { return p[2] > 150 && p[0] < 80 && p[1] < 80; }
int New_Pixels(const png::Image& before, const png::Image& shot, bool (*colour)(const uint8_t*)) {
  int n = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width / 2; ++x) n += colour(shot.At(x, y)) && !colour(before.At(x, y)) ? 1 : 0;
  return n;
}

// The display's gamma ramp as the engine last set it: the device's, or the desktop's where the device
// takes none.
bool Display_Ramp(D3DGAMMARAMP& ramp) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (caps != nullptr && caps->Support_Gamma() && device != nullptr) {
    device->GetGammaRamp(&ramp);
    return true;
  }
  WORD desktop[3][256];
  if (!plat::window::Last_Desktop_Gamma_Ramp(desktop)) return false;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = desktop[0][i];
    ramp.green[i] = desktop[1][i];
    ramp.blue[i] = desktop[2][i];
  }
  return true;
}

// The statistics switch that "/fps" and the sound-sample key (Ctrl+N, a developer key) turn on and off
// decides whether the main view draws the session's statistics texts at all; the display mode beside it
// which texts there are: in mode 1 the main view's budget line in red and the HUD's frame statistics
// page in blue, in mode 2 only the listing of the sound samples (which the headless run, without the
// sound device's samples, leaves empty).
TEST_F(SwitchesSessionRun, TheStatisticsSwitchShowsAndHidesTheMainViewsOverlays) {
  ASSERT_NO_FATAL_FAILURE(Open(false));
  SpaceClientClass* client = Space_Client();
  client->ClientClass::Set_Debug_Mode(true);
  const png::Image plain = Screen_Shot("switches_statistics_off");
  struct Row {
    const char* What;
    std::function<void()> Act;
    bool Statistics;
  };
  const Row rows[] = {
      {"/fps on", [&] { EXPECT_TRUE(client->Handle_Command("/fps")); }, true},
      {"/fps off", [&] { EXPECT_TRUE(client->Handle_Command("/fps")); }, false},
      {"Ctrl+N on", [&] { Chord({VK_CONTROL}, 'N'); }, false},
      {"/fps from the sample listing", [&] { EXPECT_TRUE(client->Handle_Command("/fps")); }, true},
      {"Ctrl+N from the statistics", [&] { Chord({VK_CONTROL}, 'N'); }, false},
      {"Ctrl+N off", [&] { Chord({VK_CONTROL}, 'N'); }, false},
      {"/fps again", [&] { EXPECT_TRUE(client->Handle_Command("/fps")); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    row.Act();
    Simulate_Ms(100);
    std::string name = std::string("switches_statistics_") + row.What;
    for (char& c : name)
      if (c == ' ' || c == '/' || c == '+') c = '_';
    const png::Image shot = Screen_Shot(name);
    const int red = New_Pixels(plain, shot, Red);
    const int blue = New_Pixels(plain, shot, Blue);
    if (row.Statistics) {
      EXPECT_GT(red, 40) << "the budget line's letters";
      EXPECT_GT(blue, 40) << "the frame statistics page's letters";
    } else {
      EXPECT_LT(red, 10) << "no budget line";
      EXPECT_LT(blue, 10) << "no frame statistics page";
    }
  }
}

// What the player accepts on the graphics and sound screens in a starbase is in force at once: the
// main view, which keeps those settings, applies them although the starbase's view is the one shown.
TEST_F(SwitchesSessionRun, GraphicsAndSoundSettingsAcceptedInAStarbaseTakeEffectAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Open(true));
  D3DGAMMARAMP before{};
  ASSERT_TRUE(Display_Ramp(before));
  ASSERT_EQ(QF3D::Get_Texture_Reduction(), 0) << "the machine's default detail";
  ASSERT_TRUE(Sound3DClass::Get_Doppler_Switch()) << "the option's default";
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  ASSERT_NE(audio, nullptr);

  // Graphics: the machine's defaults unticked, the gamma raised and the texture detail halved.
  ASSERT_NO_FATAL_FAILURE(Accept_Settings("Graphics", {{0, 90}, {4, 50}}));
  ASSERT_TRUE(Space_Client()->In_Starbase_View());
  D3DGAMMARAMP after{};
  ASSERT_TRUE(Display_Ramp(after));
  EXPECT_GT(after.red[96], before.red[96]) << "the raised gamma brightens the middle of the display's ramp";
  EXPECT_EQ(QF3D::Get_Texture_Reduction(), 1) << "the halved texture detail";

  // Sound: Doppler unticked and the music raised to 80.
  ASSERT_NO_FATAL_FAILURE(Accept_Settings("Sound", {{0, 80}}));
  EXPECT_FALSE(Sound3DClass::Get_Doppler_Switch()) << "the Doppler step is off";
  EXPECT_TRUE(Wait_Until([&] { return std::fabs(audio->Get_Music_Volume() - 0.8f) < 0.001f; }))
      << "the music's volume reaches the setting: " << audio->Get_Music_Volume();
}

// While the scripted movie lives, the texture loader's sweep keeps a texture that lies unused for up to
// five minutes (so that one the movie shows again is there); when the movie ends the textures' own
// times count again.
TEST_F(SwitchesSessionRun, TheScriptedMovieHoldsItsTexturesForItsLife) {
  ASSERT_NO_FATAL_FAILURE(Open(false));
  SpaceClientClass* client = Space_Client();
  client->ClientClass::Set_Debug_Mode(true);
  ASSERT_EQ(TextureLoader::Get_Inactivity_Override(), 0u) << "each texture's own time";
  Folder.Write_Text("moviescript.txt", Sample_Movie_Script());
  Chord({VK_CONTROL, VK_SHIFT}, 'M');
  ASSERT_TRUE(Wait_Until([&] { return client->Peek_Scripted_Movie_View() != nullptr; }));
  EXPECT_EQ(TextureLoader::Get_Inactivity_Override(), ScriptedMovieViewClass::TEXTURE_IDLE_AGE_MS);
  EXPECT_EQ(ScriptedMovieViewClass::TEXTURE_IDLE_AGE_MS, 300000u);
  Press_Key(VK_ESCAPE);
  ASSERT_TRUE(Wait_Until([&] { return client->Peek_Scripted_Movie_View() == nullptr; }));
  EXPECT_EQ(TextureLoader::Get_Inactivity_Override(), 0u);
}

// What the kernel says of rendering at each draw of one object of the main view's top scene: the session's
// settle count as the frame drew, whether the kernel can render, and the game task's interval.
struct RenderSwitchProbe : RenderHookClass {
  struct Draw {
    int32_t Settle;
    bool CanRender;
    int32_t Interval;
  };
  explicit RenderSwitchProbe(SpaceClientClass* client) : Client(client) {}
  bool Pre_Render(RenderObjClass*, RenderContextClass&) override {
    TaskClass* task = Client->Get_Owner_Task();
    TaskKernelClass* kernel = task != nullptr ? task->Get_Kernel() : nullptr;
    Draws->push_back({Client->Get_Settle_Count(), kernel != nullptr && kernel->Can_Render(),
                      task != nullptr ? task->Get_Interval() : -1});
    return true;
  }
  void Post_Render(RenderObjClass*, RenderContextClass&) override {}
  SpaceClientClass* Client;
  std::shared_ptr<std::vector<Draw>> Draws = std::make_shared<std::vector<Draw>>();
};

// A change of the session's view (here the server's order to show space) makes the next three frames
// settle frames: they draw while the kernel's two render switches are off, so that the kernel reports
// that it cannot render and the game task asks for 500 ms between its runs; each switch is back after
// the frame, and the frames after the settling draw with the kernel rendering.
TEST_F(SwitchesSessionRun, SettleFramesDrawWithTheKernelsRenderSwitchesOff) {
  ASSERT_NO_FATAL_FAILURE(Open(false));
  SpaceClientClass* client = Space_Client();
  ASSERT_EQ(client->Get_Settle_Count(), 0);
  SceneClass* scene = client->Peek_Main_View() != nullptr ? client->Peek_Main_View()->Peek_Top_Scene() : nullptr;
  ASSERT_NE(scene, nullptr);
  auto* probe = new RenderSwitchProbe(client);
  const std::shared_ptr<std::vector<RenderSwitchProbe::Draw>> draws = probe->Draws;
  NullRenderObjClass* marker = new NullRenderObjClass("switch probe");
  marker->Set_Always_Visible(true);
  marker->Set_Render_Hook(probe);
  scene->Add_Render_Object(marker);
  struct Taken {
    SceneClass* Scene;
    NullRenderObjClass* Marker;
    ~Taken() {
      Scene->Remove_Render_Object(Marker);
      Marker->Release_Ref();
    }
  } taken{scene, marker};

  ASSERT_TRUE(Wait_Until([&] { return !draws->empty(); })) << "the probe is drawn";
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send("client type", SetClientTypePacketClass::TYPE,
                                                       [](RawPacketClass& raw) { raw.Write_Long(0); })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  // Three settle frames, and two frames after them.
  const auto settled = [&] {
    int settling = 0, after = 0;
    for (const RenderSwitchProbe::Draw& d : *draws) {
      if (d.Settle > 0) ++settling;
      else if (settling > 0) ++after;
    }
    return settling >= 3 && after >= 2;
  };
  ASSERT_TRUE(Wait_Until(settled)) << "the settling and two frames after it";
  int settling = 0;
  for (const RenderSwitchProbe::Draw& d : *draws) {
    SCOPED_TRACE(::testing::Message() << "a draw with the settle count at " << d.Settle);
    if (d.Settle > 0) {
      ++settling;
      EXPECT_FALSE(d.CanRender);
      EXPECT_EQ(d.Interval, 500);
    } else {
      EXPECT_TRUE(d.CanRender);
      EXPECT_EQ(d.Interval, 0);
    }
  }
  EXPECT_EQ(settling, 3);
  TaskKernelClass* kernel = client->Get_Owner_Task()->Get_Kernel();
  ASSERT_NE(kernel, nullptr);
  EXPECT_TRUE(kernel->Can_Render()) << "both switches are back after the settling";
}

// What a nebula does to the main view each frame while the camera is inside it, after the session's
// frame has put the view back to its normal look: its sky object in place of the backdrop, no stars, and
// the world fogged. Outside it the volume asks to be let go, as a nebula whose object is gone does. (The
// sample has no nebula model; this volume stands in for one in the session's table of volumes.)
class NebulaLikeVolume : public CameraPositionObserverClass {
 public:
  NebulaLikeVolume(SpaceClientClass* client, MainView* view, RenderObjClass* sky)
      : CameraPositionObserverClass(nullptr, client->Next_Proximity_ID()), View(view), Sky(sky) {}
  bool Update_Camera_Position(const Vector3&) override {
    if (!Inside) return false;
    View->Show_Nebula(Sky, 1);
    SceneClass* scene = View->Peek_Scene();
    scene->Set_Fog_Enable(true);
    scene->Set_Fog_Range(10.0f, 500.0f);
    scene->Set_Fog_Color(Vector3(0.4f, 0.1f, 0.5f));
    return true;
  }
  bool Inside = true;

 private:
  MainView* View;
  RenderObjClass* Sky;
};

// Each frame the session puts the main view back to its normal look before the volumes change it: the
// debris field of the sector's debris mode, at full opacity, in the world; the stars shown; the sector's
// own backdrop; and the world without fog. A nebula's look then lasts to the frame's draw: in space too
// the world is drawn fogged inside it (the view's own update in space leaves the fog to the session's
// frame), and the normal look comes back once the camera is out.
TEST_F(SwitchesSessionRun, EachFrameStartsFromTheNormalLookThatANebulaThenChanges) {
  ASSERT_NO_FATAL_FAILURE(Open(false));
  SpaceClientClass* client = Space_Client();
  MainView* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(client->Get_Client_Type(), MainView::MODE_SPACE);
  DebrisFieldInterface* debris = view->Peek_Debris_Interface();
  ASSERT_NE(debris, nullptr);
  ASSERT_NE(debris->Peek_Current_Field(), nullptr) << "the sample's debris field";
  BackgroundInterface* background = view->Peek_Background();
  ASSERT_NE(background, nullptr);
  SceneClass* world = view->Get_World_Scene();
  NullRenderObjClass* sky = new NullRenderObjClass("nebula sky");
  struct Released {
    RenderObjClass* Object;
    ~Released() { Object->Release_Ref(); }
  } sky_held{sky};
  const auto normal_look = [&] {
    DebrisFieldClass* field = debris->Peek_Current_Field();
    return field != nullptr && debris->Get_Current_Field() == client->Get_Server_Parameters().DebrisMode &&
           field->Opacity == 1.0f && field->Peek_Scene() == world && view->ShowStars &&
           background->Peek_Override() == nullptr && !world->Get_Fog_Enable();
  };

  // Whatever the last frame left, the next one starts from the normal look.
  view->Set_Debris_Opacity(0.25f);
  view->ShowStars = false;
  view->Set_Backdrop_Override(sky);
  world->Set_Fog_Enable(true);
  EXPECT_TRUE(Wait_Until(normal_look)) << "the frame's reset";

  // Inside the nebula its look is what the frame draws.
  auto* nebula = new NebulaLikeVolume(client, view, sky);
  client->Add_Proximity_Object(nebula);
  EXPECT_TRUE(Wait_Until([&] { return background->Peek_Override() == sky && !view->ShowStars && world->Get_Fog_Enable(); }))
      << "the nebula's look at the draw: override " << (background->Peek_Override() == sky) << ", stars "
      << view->ShowStars << ", fog " << world->Get_Fog_Enable();

  // Out of it, the normal look again, and the volume let go.
  nebula->Inside = false;
  EXPECT_TRUE(Wait_Until([&] { return client->Peek_Proximity_Table().Is_Empty() && normal_look(); }))
      << "the normal look after the nebula";
}

}  // namespace sessionswitches
