#pragma once
// The game session run in-process, headless, against scripted peers on the loopback address: the
// creator's run (hidden window, registry store, manual clock, driver task, fresh folders) started as
// the program starts with "-FASTSTART -LOGIN <account>", so that the login task's fast start gets a
// ticket from the global server and enters the game through the installed start-game hook; the game
// task then joins the master server, follows its redirect and logs in at the sector server.
//
//   class MyTest : public sessiontest::SessionRun {};
//   TEST_F(MyTest, X) {
//     ASSERT_TRUE(Start_Session(false));        // true: master and sector over reliable UDP
//     ASSERT_TRUE(Enter_Game());                // fast start, join, redirect, login
//     // or: ASSERT_TRUE(Enter_Game_Through_Screens());  // the login, character and galaxy screens
//     Sector->Send_Raw(...)...; Sector->Run();  // the session's own script
//     Simulate_Ms(10000);
//     Stop_Session();
//   }
//
// The peers: Global (GlobalServer_Client, always TCP), Master (MasterServer) and Sector, named by the
// "network.ini" written into the run's folder. Each pumps the application's kernel while its script
// waits. The session is the program's own, made with the program's game areas. The probe reads the game
// task and its space client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "Tools/Pelloran/character_file.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/screens/ui_avsel.h"
#include "app/Client/screens/ui_login.h"
#include "app/Client/screens/ui_shard.h"
#include "app/Client/session/sclient.h"
#include "app/Client/tasks/tsk_game.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Common/connect.h"
#include "app/Common/net_transports.h"
#include "app/Common/udpconn.h"
#include "app/qfudp/cordcon.h"
#include "engine/core/qf3d.h"
#include "engine/device/frame_motion.h"
#include "engine/device/textureloader.h"
#include "tests/support/creator_run.h"
#include "tests/support/creator_user_run.h"
#include "tests/support/figure_colours.h"
#include "tests/support/loader_step.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/report_places.h"
#include "tests/support/screen_check.h"
#include "tests/support/session_peer.h"

namespace sessiontest {

class SessionRun : public creatortest::CreatorRun {
 protected:
  void SetUp() override {
    CreatorRun::SetUp();
    Reset_Flow_Allowances();
    Shutdown_Reliable_UDP();
    Release_Network_INI();
    // What the run's captures see starts here (a run without one makes no report the layer counts).
    ReportCapture::Texts().clear();
    RunStartMs = plat::timeGetTime();
  }
  void TearDown() override {
    if (SampleTooltips)
      for (const std::string& text : MissingTooltips) ADD_FAILURE() << "a control's tooltip reads \"" << text << "\"";
    for (const std::string& type : MissingDialogs)
      ADD_FAILURE() << "the program asked for the dialog \"" << type << "\", which dialogbox.ini does not define";
    Stop_Session();
    Expect_Nothing_Left_Out();
    Shutdown_Reliable_UDP();
    Release_Network_INI();
    CreatorRun::TearDown();
  }

  // The main view reports its frame rate every frame by design, a debug line of the renderer ("Render",
  // no kind, its own place in frameint.cpp): a run that shows space for more frames than the bound lets
  // through goes past it at that place.
  static constexpr const char* FRAME_RATE_HEADER = "Render  frameint.cpp ";

  // No place reported so often in the run that the report layer left some out, save those whose
  // reports come every frame or with every message by design (RepeatedHeaders), which are judged as
  // such: each of their places hands on no more than the bound lets through in the run's time, and the
  // rest is told as left out. The counts are asked for first; a capture that ended told them to itself
  // as it went.
  void Expect_Nothing_Left_Out() {
    Debug_Report_Tell_Left_Out();
    const std::vector<std::string>& texts = ReportCapture::Texts();
    const uint32_t run_ms = plat::timeGetTime() - RunStartMs;
    for (const std::string& header : RepeatedHeaders)
      for (const auto& [place, t] : reportplaces::Tally_Places(texts, header))
        EXPECT_LE(t.Handed, reportplaces::Most_Handed_In(run_ms)) << "\"" << header << "\" at " << place << " in " << run_ms << " ms";
    for (const std::string& text : texts) {
      if (reportplaces::Left_Out_Count(text) == 0) continue;
      bool repeated = false;
      for (const std::string& header : RepeatedHeaders) repeated = repeated || text.rfind(header, 0) == 0;
      if (!repeated) ADD_FAILURE() << "the report layer left reports out: " << text;
    }
  }

  // Brings the program up with the fast start and makes the three peers; false when start-up failed.
  bool Start_Session(bool udp, const std::string& account = "pilot") {
    Udp = udp;
    const std::string command_line = std::string(Audio ? "-W" : "-W -NOAUDIO") + " -FASTSTART -LOGIN " + account +
                                     (udp ? " -PROTOCOL UDP" : "");
    if (!Start_App(command_line.c_str())) return false;
    Started = true;
    Previous = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
    Install_Network_Transports();
    Kernel = PelloranApplication::Instance().Get_Kernel();
    Kernel->Add_Task(&Driver);
    Screens.Install();
    Driver.Fixture_Frame = [this] {
      Screens.Next_Frame();
      Note_Missing_Tooltips();
      Note_Missing_Dialog();
    };
    netpeer::ScriptedPeer::Options global;
    global.Kernel = Kernel;
    global.Budget = 2000;
    Global = std::make_unique<netpeer::ScriptedPeer>(global);
    netpeer::ScriptedPeer::Options server = global;
    server.ReliableUDP = udp;
    // The clock is the driver's: the peers move it only by the kernel cycles they run.
    server.UdpClockStepMs = 0;
    Master = std::make_unique<netpeer::ScriptedPeer>(server);
    Sector = std::make_unique<netpeer::ScriptedPeer>(server);
    if (!Global->Is_Listening() || !Master->Is_Listening() || !Sector->Is_Listening()) return false;
    return sessionpeer::Write_Network_Ini(Folder.Get_Path(), {{"GlobalServer_Client", Global->Get_Port()},
                                                              {"MasterServer", Master->Get_Port()},
                                                              {"ChatServer", Global->Get_Port()}});
  }

  // The fast start from the login task to the sector server's login. False (with the transcripts)
  // when a peer's script failed or the game task did not reach its sector.
  bool Enter_Game(const sessionpeer::LoginOptions& login = {}) {
    Login = new LoginTaskClass(LoginTaskClass::STATE_LOGIN);
    if (Login->Get_State() != LoginTaskClass::STATE_FAST_START) {
      ADD_FAILURE() << "no fast start (it happens once a process; run the test on its own)";
      delete Login;
      Login = nullptr;
      return false;
    }
    Kernel->Add_Task(Login);
    Kernel->Set_Focus_Task(Login);
    sessionpeer::Add_To_Peer(*Global, sessionpeer::Login_Script(login));
    if (!Global->Run()) return ADD_FAILURE() << Global->Transcript_Text(), false;
    return Join_Sector(login);
  }

  // The game task's way in once it has its ticket: the master server's join and redirect, the sector
  // server's login. False when a peer's script failed or the game task did not reach its sector.
  bool Join_Sector(const sessionpeer::LoginOptions& login) {
    sessionpeer::OpeningOptions master;
    master.RedirectPort = Sector->Get_Port();
    master.Sector = login.Sector;
    sessionpeer::Add_To_Peer(*Master, sessionpeer::Master_Script(master));
    if (!Master->Run()) return ADD_FAILURE() << Master->Transcript_Text(), false;
    Sector->Expect(LoginPacketClass::TYPE);
    if (!Sector->Run()) return ADD_FAILURE() << Sector->Transcript_Text(), false;
    ClientTask* game = Game_Task();
    if (game == nullptr || game->Get_Mode() != ClientTask::MODE_SECTOR) return ADD_FAILURE() << "the game task is not in its sector", false;
    return true;
  }

  // The fast start into a sector whose opening shows the player's own ship "Dawn Runner" at the
  // origin and the `others` (no second login, no log-off), then `settle_ms` of the session. False when
  // a step failed.
  bool Enter_Own_Ship_Sector(uint32_t settle_ms = 1000, const std::vector<sessionpeer::SessionObject>& others = {}) {
    sessionpeer::OpeningOptions o = sessionpeer::In_Space_Opening();
    o.Objects.insert(o.Objects.end(), others.begin(), others.end());
    return Enter_Sector_With(o, settle_ms);
  }

  // The fast start into a sector whose opening is `o`, then `settle_ms` of the session. False when a step
  // failed or the session has no space client.
  bool Enter_Sector_With(const sessionpeer::OpeningOptions& o, uint32_t settle_ms = 1000) {
    if (!Start_Session(false) || !Enter_Game()) return false;
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    if (!Sector->Run()) return ADD_FAILURE() << Sector->Transcript_Text(), false;
    Simulate_Ms(settle_ms);
    return Space_Client() != nullptr;
  }

  // ---- the login screens ----

  // What the login screens are given, and the global server's answers.
  struct ScreensOptions {
    std::string Account = "pilot";
    std::string Password = "Quartz7";
    // The character made with the creator (a local file in slot 0), named on the galaxy screen.
    std::string CharacterFirstName = "Ilsa";
    std::string CharacterName = "Ilsa";
    sessionpeer::LoginOptions Login;
    // Called on each screen once it stands ready ("login", "login typed", "select", "select chosen",
    // "galaxy", "galaxy named"): pictures and checks of the caller.
    std::function<void(const std::string& screen)> On_Screen;
  };

  // The program as the user starts it, without the fast start: the command line taken again without
  // "-FASTSTART" and "-LOGIN" (the account is typed on the login screen).
  void Drop_Fast_Start() {
    Free_Command_Line();
    const std::string command_line = std::string(Audio ? "-W" : "-W -NOAUDIO") + (Udp ? " -PROTOCOL UDP" : "");
    Parse_Command_Line(command_line.c_str(), "@");
  }

  // A character made with the creator, in the local file of the slot: the class-0 character (Terran
  // warrior, male) with the colours and parts of its defaults in "avatardef.ini", as the creator saves it.
  bool Save_Local_Character(int slot, const std::string& first_name) {
    Enable_Character_Files();
    const StringClass folder = Get_Character_Folder();
    if (folder.Peek_Buffer() == nullptr || folder.Peek_Buffer()[0] == '\0') return ADD_FAILURE() << "no character folder", false;
    AvatarDescClass desc(0, 0, 0);
    desc.Set_First_Name(first_name.c_str(), true);
    ShipCustomizationClass ship;
    CharacterLabelClass label;
    return Save_Character_File(folder.Peek_Buffer(), slot, desc, ship, label);
  }

  // The account's character list: its one galaxy, and the character of slot 0 once it is registered
  // there, described as the client's creation message described it.
  static std::unique_ptr<PacketClass> Account_List(const sessionpeer::LoginOptions& o, const AvatarDescClass* registered) {
    auto list = std::make_unique<AvatarListPacketClass>();
    GalaxyEntryClass galaxy;
    galaxy.GalaxyID = o.GalaxyID;
    galaxy.Available = 1;
    galaxy.PlayerCount = 12;
    galaxy.Set_Name("Seventh");
    list->Galaxies.push_back(galaxy);
    if (registered != nullptr) {
      list->Characters[0].avatar_id = o.AvatarID;
      list->Characters[0].shard_id = o.GalaxyID;
      list->AvatarDescs[0] = *registered;
    }
    return list;
  }

  // Runs kernel cycles until `ready` holds or `ms` of the clock have passed; false on the time-out.
  bool Wait_Until(const std::function<bool()>& ready, uint32_t ms = 20000) {
    const uint32_t start = plat::timeGetTime();
    while (!ready()) {
      if (plat::timeGetTime() - start > ms || !Kernel->Contains_Task(&Driver)) return false;
      Simulate_Ms(20);
    }
    return true;
  }

  // The login task of the moment (the focus task), and its view's screen.
  LoginTaskClass* Login_Task() const { return Kernel != nullptr ? dynamic_cast<LoginTaskClass*>(Kernel->Get_Focus_Task()) : nullptr; }
  InterfaceClass* Login_Screen() const {
    LoginTaskClass* task = Login_Task();
    return task != nullptr && task->Peek_View() != nullptr ? task->Peek_View()->Peek_Interface() : nullptr;
  }
  template <class Screen>
  Screen* Login_Screen_As() const { return dynamic_cast<Screen*>(Login_Screen()); }

  // A left click at a pixel of the 800 x 600 screen: the mouse moves there, presses and lets go, with
  // 50 ms between the steps and `settle_ms` after.
  void Click_Pixel(int x, int y, uint32_t settle_ms = 50) {
    plat::window::Post_Mouse_Move(x, y);
    Simulate_Ms(50);
    plat::window::Post_Mouse_Button(1, true, x, y);
    Simulate_Ms(50);
    plat::window::Post_Mouse_Button(1, false, x, y);
    Simulate_Ms(settle_ms);
  }
  // A left click at a layout point (640 x 480 about the centre, y up) of the 800 x 600 screen.
  void Click_Layout(float layout_x, float layout_y) {
    Click_Pixel(int((layout_x + 320.0f) / 640.0f * 800.0f), int((240.0f - layout_y) / 480.0f * 600.0f));
  }
  // The mouse rests at a layout point until a tooltip has had time to show (600 ms with the default
  // delay); the text the tooltip window then draws, "" when none shows.
  std::string Tool_Tip_At(float layout_x, float layout_y) {
    plat::window::Post_Mouse_Move(int((layout_x + 320.0f) / 640.0f * 800.0f), int((240.0f - layout_y) / 480.0f * 600.0f));
    Simulate_Ms(1500);
    return probe::Tooltip_Text(Screens.Frame_On_Screen());
  }
  // The same, on the middle of the control as the screen shows it.
  std::string Hover_Tool_Tip(GadgetClass* gadget) {
    probe::Box box;
    if (gadget == nullptr || !probe::Control_Box(gadget, box)) return "(not on the screen)";
    return Tool_Tip_At((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  }
  // A left click in the middle of the control as the screen shows it, and 200 ms after.
  void Click_Control(GadgetClass* gadget) {
    probe::Box box;
    ASSERT_NE(gadget, nullptr);
    ASSERT_TRUE(probe::Control_Box(gadget, box)) << "the control is not on the screen";
    Click_Layout((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    Simulate_Ms(200);
  }
  // The shown view's dialog box, and what the screen shows of it now: its text lines from the top down
  // joined by blanks, and its option labels from left to right (empty when no dialog shows).
  DialogBoxClass* View_Dialog_Box() const {
    auto* view = dynamic_cast<UIViewClass*>(Shown_View());
    return view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
  }
  struct ShownDialog {
    std::string Text;
    std::vector<std::string> Options;
  };
  ShownDialog Shown_Dialog() const {
    std::vector<const probe::DrawnText*> lines, options;
    for (const probe::DrawnText& t : Screens.Frame_On_Screen()) {
      if (t.Id == "DIALOG_INFO") lines.push_back(&t);
      if (t.Id.rfind("OPTION_INFO_", 0) == 0) options.push_back(&t);
    }
    std::sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->Extent.Top > b->Extent.Top; });
    std::sort(options.begin(), options.end(), [](auto* a, auto* b) { return a->Extent.Left < b->Extent.Left; });
    ShownDialog shown;
    for (const probe::DrawnText* t : lines) shown.Text += (shown.Text.empty() ? "" : " ") + t->Text;
    for (const probe::DrawnText* t : options) shown.Options.push_back(t->Text);
    return shown;
  }
  // A click on the middle of option n of the dialog box (the shown view's unless one is given); false
  // when it has no such option. The option's box is in screen fractions (y down).
  bool Click_Dialog_Option(int n, DialogBoxClass* box = nullptr) {
    if (box == nullptr) box = View_Dialog_Box();
    GadgetClass* option = box != nullptr ? box->Peek_Option_Gadget(n) : nullptr;
    if (option == nullptr) return false;
    float centre[3], extent[3];
    option->Get_Bounding_Box(centre, extent);
    if (!(extent[0] > 0.0f) || !(extent[1] > 0.0f)) return false;
    Click_Pixel(int(centre[0] * 800.0f), int(centre[1] * 600.0f));
    return true;
  }
  // The mouse moved off the windows, to the bottom edge of the screen.
  void Mouse_Away() {
    plat::window::Post_Mouse_Move(400, 598);
    Simulate_Ms(200);
  }

  // A click where the current login screen's gadget of that command takes it; false (reported) when
  // no point of it can be reached.
  bool Click_Command(uint32_t command) {
    LoginTaskClass* task = Login_Task();
    InterfaceClass* screen = Login_Screen();
    GadgetListManager* manager = task != nullptr && task->Peek_View() != nullptr ? task->Peek_View()->Get_Gadget_Manager() : nullptr;
    const e2e::ScreenPoint p = e2e::Command_Point(screen, manager, command);
    if (!p.Found) return ADD_FAILURE() << p.Why, false;
    Click_Pixel(p.X, p.Y);
    return true;
  }
  void Press_Key(int vk) {
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    Simulate_Ms(60);
  }
  // The text typed key by key (letters, digits and blanks), one key a few frames apart.
  void Type_Text(const std::string& text) {
    for (char c : text) {
      bool shift = false;
      const int vk = e2e::Key_Of(c, shift);
      if (vk == 0) {
        ADD_FAILURE() << "no key types '" << c << "'";
        continue;
      }
      if (shift) plat::window::Post_Key(VK_SHIFT, true);
      plat::window::Post_Key(vk, true);
      plat::window::Post_Key(vk, false);
      if (shift) plat::window::Post_Key(VK_SHIFT, false);
      Simulate_Ms(60);
    }
  }

  // Before a picture, the frames go on until every texture the screen asks for is in: the loader's
  // thread (kept in step with the frames, tests/support/loader_step.h) has read what was asked for, a
  // frame has taken it, and that frame asked for nothing more (a frame starts at most two loads and
  // shows the other new textures' thumbnails until later frames). It waits for that state, in real
  // time with the clock standing while the thread reads; the frames it runs are the same on every
  // machine. A run whose textures never come in fails here.
  void Settle_Textures() {
    for (int frame = 0;; ++frame) {
      if (!loaderstep::Wait_Until_Settled()) {
        ADD_FAILURE() << "the texture loader's thread read nothing for two minutes";
        return;
      }
      if (loaderstep::Textures_In()) return;
      if (frame == 10000 || !Kernel->Contains_Task(&Driver)) {
        ADD_FAILURE() << "textures were still coming in after " << frame << " frames";
        return;
      }
      Run_Cycle();
    }
  }

  // The same once every texture the screen asks for is in (Settle_Textures): what every picture a run
  // judges is taken with.
  png::Image Settled_Shot(const std::string& name, const std::string& keep_as) {
    Settle_Textures();
    return Take_Screen_Shot(name, keep_as);
  }
  // The settled picture, kept as <name>_tcp.png or <name>_udp.png, and checked (Check_Screen).
  png::Image Screen_Shot(const std::string& name) {
    png::Image shot = Settled_Shot(name, name + (Udp ? "_udp" : "_tcp"));
    Check_Screen(name, shot);
    return shot;
  }
  // The picture of the frame as it stands, whatever textures are still loading (kept as Screen_Shot
  // keeps it); not checked.
  png::Image Shot_As_It_Stands(const std::string& name) { return Take_Screen_Shot(name, name + (Udp ? "_udp" : "_tcp")); }

  // The view the program shows: the login task's while it has the focus, else the session's current view.
  ViewClass* Shown_View() const {
    if (LoginTaskClass* login = Login_Task()) return login->Peek_View();
    SpaceClientClass* client = Space_Client();
    return client != nullptr ? client->Peek_Current_View() : nullptr;
  }

  // The checks every screen of a session run passes (tests/support/screen_check.h), on the frame the
  // shot shows: a fault not in the known list fails the test, a known one is reported with what is
  // wrong. TESS_PICTURES_TEXTS=1 prints the screen's windows with their parts.
  void Check_Screen(const std::string& name, const png::Image& shot) {
    const screencheck::Screen screen = screencheck::Look(Shown_View(), Screens.Frame_On_Screen(), shot);
    std::vector<std::string> unknown, known;
    screencheck::Split_Known(name, screen.Faults, unknown, known);
    for (const std::string& fault : unknown) ADD_FAILURE() << name << ": " << fault;
    for (const std::string& fault : known) std::fprintf(stderr, "%s: %s\n", name.c_str(), fault.c_str());
    if (std::getenv("TESS_PICTURES_TEXTS") != nullptr) std::fprintf(stderr, "---- %s\n%s", name.c_str(), screencheck::Describe(screen).c_str());
  }

  // The login task on its login screen, connected to the global server, which has answered the
  // version check. The program's command line loses the fast start; a character made with the creator
  // waits in slot 0. False (with the transcript) when a step failed.
  bool Open_Login_Screen(const ScreensOptions& s) {
    Drop_Fast_Start();
    if (!Save_Local_Character(0, s.CharacterFirstName)) return false;
    Login = new LoginTaskClass(LoginTaskClass::STATE_LOGIN);
    Kernel->Add_Task(Login);
    Kernel->Set_Focus_Task(Login);
    Global->Expect(VersionRequestPacketClass::TYPE);
    Global->Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    if (!Global->Run()) return ADD_FAILURE() << Global->Transcript_Text(), false;
    if (!Wait_Until([this] {
          auto* screen = Login_Screen_As<LoginInterface>();
          return screen != nullptr && screen->Are_Buttons_On();
        }))
      return ADD_FAILURE() << "the login screen did not come up", false;
    return true;
  }

  // The login through the screens the player sees: the account and the password typed on the login
  // screen (Enter in the password field logs in), the global server's character list, the creator's
  // character picked on the character selection and continued, a galaxy row clicked and the character
  // named on the galaxy screen, accepted; the server registers the character there and grants the
  // ticket; then the master server's redirect and the sector server's login as in Enter_Game.
  bool Enter_Game_Through_Screens() { return Enter_Game_Through_Screens(ScreensOptions()); }
  bool Enter_Game_Through_Screens(const ScreensOptions& s) {
    auto at = [&s](const char* screen) {
      if (s.On_Screen) s.On_Screen(screen);
    };
    if (!Open_Login_Screen(s)) return false;
    at("login");
    if (!Click_Command(LoginInterface::COMMAND_NAME)) return false;
    Type_Text(s.Account);
    Press_Key(VK_TAB);
    Type_Text(s.Password);
    at("login typed");
    Press_Key(VK_RETURN);
    Simulate_Ms(200);
    if (Login_Task() == nullptr || Login_Task()->Get_Login_Name() != s.Account)
      return ADD_FAILURE() << "the login screen did not take the account", false;
    const sessionpeer::LoginOptions o = s.Login;
    Global->Send([o] { return Account_List(o, nullptr); });
    if (!Global->Run()) return ADD_FAILURE() << Global->Transcript_Text(), false;

    // The character selection: the creator's character in slot 0, picked and continued.
    auto selection_ready = [this] {
      auto* screen = Login_Screen_As<AvatarSelectionInterface>();
      return screen != nullptr && !screen->Is_Flying_In() && !screen->Is_Blocked() && !screen->Is_Leaving();
    };
    if (!Wait_Until(selection_ready)) return ADD_FAILURE() << "no character selection", false;
    at("select");
    if (!Click_Command(AvatarSelectionInterface::COMMAND_FIRST_NAME)) return false;
    if (!Wait_Until([this] {
          auto* screen = Login_Screen_As<AvatarSelectionInterface>();
          return screen != nullptr && screen->Get_Selected() == 0 && !screen->Is_Walking_In() && !screen->Is_Blocked();
        }))
      return ADD_FAILURE() << "the character was not picked", false;
    at("select chosen");
    if (!Click_Command(AvatarSelectionInterface::COMMAND_CONTINUE)) return false;

    // The galaxy screen: the row, the name, accept.
    auto galaxy_ready = [this] {
      auto* screen = Login_Screen_As<ShardSelectInterface>();
      return screen != nullptr && !screen->Is_Busy();
    };
    if (!Wait_Until(galaxy_ready)) return ADD_FAILURE() << "no galaxy selection", false;
    at("galaxy");
    if (!Click_Command(ShardSelectInterface::COMMAND_FIRST_ROW)) return false;
    if (!Click_Command(ShardSelectInterface::COMMAND_NAME)) return false;
    Type_Text(s.CharacterName);
    Simulate_Ms(200);
    at("galaxy named");
    if (!Click_Command(ShardSelectInterface::COMMAND_ACCEPT)) return false;
    auto created = std::make_shared<AvatarDescClass>();
    Global->Expect(GlobalCreateCharacterPacketClass::TYPE, [o, created](PacketClass& p) {
      auto* create = dynamic_cast<GlobalCreateCharacterPacketClass*>(&p);
      if (create == nullptr || create->GalaxyID != o.GalaxyID) return false;
      *created = create->AvatarDesc;
      return true;
    });
    Global->Send([o, created] { return Account_List(o, created.get()); });
    Global->Expect(GlobalTicketRequestPacketClass::TYPE);
    LoginTicketClass ticket;
    ticket.Grant = o.Grant;
    ticket.Sector = static_cast<uint32_t>(o.Sector);
    Global->Send([ticket] { return std::make_unique<GlobalTicketPacketClass>(0, ticket); });
    if (!Global->Run()) return ADD_FAILURE() << Global->Transcript_Text(), false;
    return Join_Sector(o);
  }

  // One kernel cycle: a frame of the program and the driver's step.
  void Run_Cycle() {
    Kernel->Pump_Messages();
    Kernel->Run_One_Cycle();
  }

  // Runs kernel cycles until `ms` of the manual clock have passed (the driver moves it each cycle;
  // nothing sleeps); the number of frames run.
  int Simulate_Ms(uint32_t ms) {
    const int before = Driver.Frames;
    const uint32_t start = plat::timeGetTime();
    while (plat::timeGetTime() - start < ms && Kernel->Contains_Task(&Driver)) {
      Kernel->Pump_Messages();
      Kernel->Run_One_Cycle();
    }
    return Driver.Frames - before;
  }

  // The frame drawn again as it stands, with the clock still, and the program's screen shot of it, not
  // kept: after meshes were shown or hidden. A screen that stands still is drawn again only when
  // something notes a change, which a mesh hidden alone does not.
  png::Image Redrawn_Shot() {
    const uint32_t step = Driver.StepMs;
    Driver.StepMs = 0;
    for (int n = 0; n < 2; ++n) {
      FrameMotionClass::Note();
      Kernel->Pump_Messages();
      Kernel->Run_One_Cycle();
    }
    Driver.StepMs = step;
    return Take_Screen_Shot("redrawn", "");
  }
  // The player's own figure as the screen shows it, lit as the server described it: each of its parts
  // in `shown` ("skin", "shirt", "sleeves", "trousers", "calves") in the colour the description names,
  // and the figure not a dark silhouette (figurecolours::Figure_Faults).
  void Expect_Own_Figure_Lit(const std::string& screen, const std::vector<std::string>& shown) {
    SpaceClientClass* client = Space_Client();
    ASSERT_NE(client, nullptr) << screen;
    const AvatarDescClass* desc = client->Get_Avatar_Description(client->Get_Player_ID());
    ASSERT_NE(desc, nullptr) << screen << ": the server described no figure of the player";
    const AvatarDescClass described = *desc;
    AvatarClass* figure = client->Find_Avatar(client->Get_Player_ID());
    for (const std::string& fault : figurecolours::Figure_Faults(screen, figure, described, [this] { return Redrawn_Shot(); }, shown))
      ADD_FAILURE() << fault;
  }

  void Stop_Session() {
    Screens.Remove();
    Driver.Fixture_Frame = nullptr;
    if (!Started) return;
    Started = false;
    if (Kernel != nullptr) Kernel->Remove_Task(&Driver);
    Sector.reset();
    Master.reset();
    Global.reset();
    Stop_App();
    Set_Connection_Factory_Hooks(Previous);
    Kernel = nullptr;
  }

  // The reports of a run that are not what a session without its later areas makes: debug lines, the
  // input layer's and the TCP manager's traces. The session's change of view registers the software
  // mouse outside any interface ("CurrentInterface"), which the session core has yet to mend. None of
  // them comes so often that the report layer leaves some out: the counts left out so far are told
  // first, and any is unexpected.
  static std::vector<std::string> Unexpected(const ReportCapture& reports) {
    Debug_Report_Tell_Left_Out();
    return reportplaces::Not_Allowed(reports.Texts(), {"win32_handlers", "log tcpmgr"});
  }

  // ---- probe ----
  ClientTask* Game_Task() const {
    return Kernel != nullptr ? dynamic_cast<ClientTask*>(Kernel->Get_Focus_Task()) : nullptr;
  }
  SpaceClientClass* Space_Client() const {
    ClientTask* game = Game_Task();
    return game != nullptr ? game->Get_Client() : nullptr;
  }

  // The tooltip each control of the shown view carries is looked up in "tooltip.ini" when the window sets
  // it: a section or key the file lacks leaves the text that names them ("ToolTip [S]:K not found!"),
  // which a player resting the mouse on the control would read. Every frame of a run notes them.
  void Note_Missing_Tooltips() {
    ViewClass* view = Shown_View();
    GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
    if (manager == nullptr) return;
    for (GadgetListManager::Iterator walk(manager); GadgetClass* gadget = walk.Current(); walk.Next()) {
      const char* tip = gadget->Get_Tool_Tip();
      if (tip != nullptr && std::strstr(tip, " not found!") != nullptr) MissingTooltips.insert(tip);
    }
  }

  // A dialog type that "dialogbox.ini" lacks (or gives no option) leaves the view's dialog box unbuilt
  // with the type named until the next request: the player sees no question and the caller waits for
  // an answer that never comes. Every frame of a run notes such a type.
  void Note_Missing_Dialog() {
    DialogBoxClass* box = View_Dialog_Box();
    if (box != nullptr && box->Get_Type_Name()[0] != '\0' && !box->Is_Built()) MissingDialogs.insert(box->Get_Type_Name());
  }

  // The texts of each frame drawn, for the screen checks.
  probe::FrameProbe Screens;
  // The tooltips that named a missing entry in any frame of the run; the run fails on them unless it
  // brought a tooltip file of its own (SampleTooltips false).
  std::set<std::string> MissingTooltips;
  bool SampleTooltips = true;
  // The dialog types asked for in any frame of the run that the dialog file lacks; the run fails on them.
  std::set<std::string> MissingDialogs;
  bool Udp = false;
  // The manual clock when the run began.
  uint32_t RunStartMs = 0;
  // The beginnings of the reports ("<category> <kind> [<file> ]") that come every frame or with every
  // message by design, and so go past the bound in a long enough run: the main view's frame rate line in
  // every run, and what a run adds (a hostile peer's flood of bad messages).
  std::vector<std::string> RepeatedHeaders = {FRAME_RATE_HEADER};
  // The program's sound: off (-NOAUDIO) unless the run asks for it before Start_Session; the sounds then
  // play on the device of ALSOFT_DRIVERS (null in the test runs).
  bool Audio = false;
  bool Started = false;
  KernelClass* Kernel = nullptr;
  LoginTaskClass* Login = nullptr;
  std::unique_ptr<netpeer::ScriptedPeer> Global, Master, Sector;
  ConnectionFactoryHooks Previous;
};

}  // namespace sessiontest
