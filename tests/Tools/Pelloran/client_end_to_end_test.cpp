// The game client driven end to end on the scripted peers as a player drives it, headless (tests/support/
// session_run.h), once over TCP and once over reliable UDP: the fast start's login and galaxy, the sector
// entered; flight by posted keys and by the mouse (the right button held steers toward the mouse, with
// and without the right-mouse throttle); the server's target read on the cockpit's target display and the radar;
// chat lines on two channels and a private message; the galaxy map's records; the session's PDA, whose
// "Nav Map" and "Galaxy Map" keys open the star map screen and switch it to the galaxy map; a trade
// with the peer's player (the window opened by the server, an offer of credits, the trade completed);
// the character window by the PDA's "Character" and "Missions" keys and its "Factions" button clicked;
// the starbase entered, the player's figure walking in its lounge, the manufacturing lab's terminal
// opened and closed, the PDA's cargo page opened by its key and an item dragged by the mouse from one
// of its slots to another (the Inventory message to the server, the server's answer moving the item),
// and the starbase left again; the takeoff camera and the chase camera after it;
// the scripted movie played to its end; and the log-off back to the login task's login state. Every step checks the session's state, the program's screen shot of each screen is checked
// where a player looks (the player's own figure, where a screen shows it, in the colours its
// description names), and the messages the sector server received from the client are compared with
// the stored transcript tests/data/session/client_end_to_end_transcript.txt. Every screen is also
// compared with its reviewed reference picture in tests/data/session/client_end_to_end/ within the
// tolerance stated below (TESS_PICTURES_UPDATE=1 on the TCP run, or scripts/update_session_pictures.sh,
// writes them anew).
//
// The stored transcript is written anew by running the TCP test with TESS_WRITE_TRANSCRIPTS=1 in the
// environment (both transports must then agree with it). It holds the type and class of each message in
// order, nothing of times or addresses.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Qflib/random.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/character/character_common.h"
#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_cinfo.h"
#include "app/Client/character/ui_faction.h"
#include "app/Client/character/ui_missn.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Packets/pkitem.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_transaction.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/shared/auxdata/player_records.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/hud/viewbttn.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/session/starbase_info.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pkverb.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/avatar_desc.h"
#include "engine/core/qf3d.h"
#include "Qflib/random.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/own_tests_child.h"
#include "tests/support/session_scripts.h"
#include "tests/support/starmap_labels.h"
#include "tests/support/slow_texture_files.h"
#include "tests/support/text_ink.h"
#include "sample_gen/sample_content.h"

namespace clientendtoend {

using sessionscripts::Figure;
using sessionscripts::Item_Template;
using sessionscripts::Lab_Object;
using sessionscripts::Lab_Set;
using sessionscripts::Lounge_Message;
using sessionscripts::Ship_Update;
using sessionscripts::Starbase_Set;
using sessionscripts::Trade;

constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t STATION = 300;
constexpr int32_t LAB = 700;
constexpr uint32_t SPAWN_SEED = 1;
// The parts of the player's figure that the starbase's rooms show, seen from behind: the chat panel
// covers all or most of its calves.
const std::vector<std::string> STANDING_FIGURE_PARTS = {"skin", "shirt", "sleeves", "trousers"};

// The flight keys of the run: function keys, which the chat panel leaves alone. They are the player's own
// bindings ("keymap.ini", the default player's set): the sample set's definitions stay whole, and the
// commands the run does not bind here are left without keys.
const char* const KEYMAP =
    "[Default]\nUser=pilot\n"
    "[pilot]\n"
    "1_Stop=F6\n"
    "1_Move Forward=F2\n"
    "1_Turn Left=F7\n"
    "1_Tilt Up=F10\n"
    "1_Nav Map=F3\n"
    "1_Galaxy Map=F4\n"
    "1_Character=F5\n"
    "1_Missions=F8\n"
    "1_Cargo=F9\n";

// The reference pictures: 200 x 150. Mesa's software rasteriser draws the TCP run's frames the same way
// from run to run; over reliable UDP the client's frames fall a little differently against the
// messages, which moves the sky's stars and the radar's marks by a pixel here and there (a mean
// difference per channel up to 0.21 of 255, up to 0.4 % of the pixels off by more than 48). A screen
// matches when the mean absolute difference per channel is at most 3 and at most 3 % of its pixels
// differ by more than 48 in a channel.
constexpr int REFERENCE_WIDTH = 200, REFERENCE_HEIGHT = 150;
constexpr double MEAN_TOLERANCE = 3.0;
constexpr int PIXEL_THRESHOLD = 48;
constexpr double SHARE_TOLERANCE = 0.03;
std::string Reference_Folder() { return std::string(TESS_TEST_DATA) + "/session/client_end_to_end"; }

std::string Transcript_Path() { return std::string(TESS_TEST_DATA) + "/session/client_end_to_end_transcript.txt"; }

sessionpeer::ScriptMessage Chat_Event(int32_t event, const char* speaker, const char* channel, const char* text) {
  return sessionpeer::Send_Message("chat event", [=] {
    auto m = std::make_unique<ClientChatEventPacketClass>();
    m->EventType = event;
    m->PlayerName = speaker;
    m->ChannelName = channel;
    m->Text = text;
    return m;
  });
}

// A galaxy map record of one star system.
sessionpeer::ScriptMessage Galaxy_System(uint32_t id, uint32_t hash, const char* name) {
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(id);
  put(hash);
  b.insert(b.end(), name, name + std::strlen(name) + 1);
  for (float f : {0.9f, 0.6f, 0.1f, 0.0f, 0.0f, 0.0f, 1.0f}) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put(v);
  }
  put(3);
  return sessionpeer::Send_Message("galaxy system", [b] {
    return sessionpeer::Built<GalaxyMapPacketClass>([&b](GalaxyMapPacketClass& m) {
      m.Type = 4;
      m.Size = int32_t(b.size());
      m.Data.assign(b.begin(), b.end());
    });
  });
}

// A galaxy map message of its type with its data.
sessionpeer::ScriptMessage Galaxy_Message(const char* what, int32_t type, std::vector<uint8_t> b) {
  return sessionpeer::Send_Message(what, [type, b] {
    return sessionpeer::Built<GalaxyMapPacketClass>([&b, type](GalaxyMapPacketClass& m) {
      m.Type = type;
      m.Size = int32_t(b.size());
      m.Data.assign(b.begin(), b.end());
    });
  });
}

// A galaxy map record of one space sector of a system, at its offset from the system.
sessionpeer::ScriptMessage Galaxy_Sector(uint32_t id, uint32_t hash, uint32_t system, const char* name, float x, float y) {
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(id);
  put(hash);
  put(system);
  b.insert(b.end(), name, name + std::strlen(name) + 1);
  put(5);
  for (float f : {x, y, 0.0f}) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put(v);
  }
  return Galaxy_Message("galaxy sector", 5, b);
}

std::string Class_Name(PacketClass& packet) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(packet).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : typeid(packet).name();
  std::free(name);
  return out;
}

class ClientEndToEnd : public sessiontest::SessionRun {
 protected:
  void Run() { ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text(); }
  void Send(const sessionpeer::Script& script, uint32_t ms = 200) {
    sessionpeer::Add_To_Peer(*Sector, script);
    Run();
    Simulate_Ms(ms);
  }
  // The middle of where a gadget takes the mouse, in layout units (640 x 480 about the centre, y up):
  // the mean of the points of an 8-unit grid that hit it. False when none does.
  static bool Centre_Of(GadgetClass* gadget, float& layout_x, float& layout_y) {
    double sx = 0, sy = 0;
    int hits = 0;
    for (float y = 236; y > -240; y -= 8)
      for (float x = -316; x < 320; x += 8)
        if (gadget->Hit_Test((x + 320.0f) / 640.0f, (240.0f - y) / 480.0f)) sx += x, sy += y, ++hits;
    if (hits == 0) return false;
    layout_x = float(sx / hits), layout_y = float(sy / hits);
    return true;
  }
  static int Pixel_X(float layout_x) { return int((layout_x + 320.0f) / 640.0f * 800.0f); }
  static int Pixel_Y(float layout_y) { return int((240.0f - layout_y) / 480.0f * 600.0f); }
  void Key(int vk) {
    plat::window::Post_Key(vk, true);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false);
    Simulate_Ms(50);
  }
  // The program's own screen shot once every texture the screen asks for is in; kept as a PNG when
  // TESS_PICTURES_DIR names a folder.
  png::Image Screen(const std::string& name, bool compare = true) {
    const png::Image shot = Settled_Shot(name, name + (Udp ? "_udp" : "_tcp"));
    if (shot.Width > 0 && compare) Compare_With_Reference(name, shot);
    Check_Screen(name, shot);
    return shot;
  }
  // The screen against its reviewed reference picture (tests/data/session/client_end_to_end/<name>.png,
  // 200 x 150, box-averaged from the 800 x 600 screen shot). TESS_PICTURES_UPDATE=1 on the TCP run
  // writes the references anew (scripts/update_session_pictures.sh); both transports must match them.
  void Compare_With_Reference(const std::string& name, const png::Image& shot) {
    const png::Image small = png::Scaled(shot, REFERENCE_WIDTH, REFERENCE_HEIGHT);
    const std::string file = Reference_Folder() + "/" + name + ".png";
    const char* update = std::getenv("TESS_PICTURES_UPDATE");
    if (update != nullptr && std::string(update) == "1") {
      if (!Udp) {
        std::filesystem::create_directories(Reference_Folder());
        EXPECT_TRUE(png::Write(file, small)) << file;
      }
      return;
    }
    png::Image reference;
    if (!png::Read(file, reference)) {
      ADD_FAILURE() << "no reference picture " << file << " (scripts/update_session_pictures.sh writes it)";
      return;
    }
    const png::Difference d = png::Compare(small, reference, PIXEL_THRESHOLD);
    const char* keep = std::getenv("TESS_PICTURES_DIR");
    if (keep != nullptr) std::fprintf(stderr, "%s: mean difference %.3f, share %.4f\n", name.c_str(), d.Mean, d.Share);
    EXPECT_LE(d.Mean, MEAN_TOLERANCE) << name << " differs from " << file;
    EXPECT_LE(d.Share, SHARE_TOLERANCE) << name << " differs from " << file;
    if (keep != nullptr && (d.Mean > MEAN_TOLERANCE || d.Share > SHARE_TOLERANCE)) {
      png::Write(std::string(keep) + "/" + name + (Udp ? "_udp" : "_tcp") + "_reference.png", reference);
      png::Write(std::string(keep) + "/" + name + (Udp ? "_udp" : "_tcp") + "_small.png", small);
    }
  }
  // The pixels of a box in layout units (640 x 480, origin at the centre, y up) that pass the test.
  template <class Test>
  static int Count(const png::Image& image, float left, float top, float right, float bottom, Test test) {
    if (image.Width == 0) return 0;
    const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
    int n = 0;
    for (int y = int((240.0f - top) * sy); y < int((240.0f - bottom) * sy); ++y)
      for (int x = int((left + 320.0f) * sx); x < int((right + 320.0f) * sx); ++x) n += test(image.At(x, y)) ? 1 : 0;
    return n;
  }
  static bool Lit(const uint8_t* p) { return p[0] + p[1] + p[2] > 60; }
  // The HUD windows' faces: dark, clearly blue (the rooms' walls and floors are grey or brown, the figure
  // pale pink).
  static bool Face(const uint8_t* p) { return p[2] > p[0] + 15 && p[0] < 80; }
  // The chat window and the menu buttons' faces (at "Emote", where the figure stands in the lounge) are
  // drawn over a starbase room; nobody speaks in a room, so the top right corner shows the room, not
  // the speaker's box.
  void Expect_Panels_Over_Room(const png::Image& shot, const char* room) {
    EXPECT_GT(Count(shot, -300, -110, 10, -230, Face), 30000) << room << ": the chat window's face";
    EXPECT_GT(Count(shot, -38, -88, 18, -97, Face), 300) << room << ": the face of the \"Emote\" button";
    EXPECT_LT(Count(shot, 220, 232, 312, 144, Face), 100) << room << ": a speaker's box in the top right corner";
  }
  static bool Bright(const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
  // The blue-grey of the HUD's frames (the speaker's, the chat panel's).
  static bool Frame(const uint8_t* p) {
    return std::abs(int(p[0]) - 30) < 8 && std::abs(int(p[1]) - 40) < 8 && std::abs(int(p[2]) - 60) < 8;
  }
  // The sample ship's hull where a light falls on it: a blue-grey, neither the black of space nor the
  // white of the stars and the dust.
  static bool Lit_Hull(const uint8_t* p) {
    return p[0] > 70 && p[2] >= p[0] && p[2] > 90 && p[2] < 235 && std::abs(int(p[0]) - int(p[1])) < 30;
  }
  // A system's additive glow in its gold over the map's dark blue.
  static bool Glow(const uint8_t* p) { return p[0] > 60 && p[0] > p[2] + 30; }
  static bool Gold(const uint8_t* p) { return p[0] > 120 && p[1] > 70 && p[2] < 90 && p[0] > p[2] + 60; }
  // The sample laser's icon: a strong red.
  static bool Icon_Red(const uint8_t* p) { return p[0] > 170 && p[1] < 120 && p[2] < 110; }
  static bool Cyan(const uint8_t* p) { return p[0] < 100 && p[1] > 120 && p[2] > 120; }
  // The star map's dark blue, and the blue of slot buttons and rows.
  static bool Map_Blue(const uint8_t* p) { return p[0] < 30 && p[1] < 30 && p[2] >= 50 && p[2] < 140; }
  static bool Slot_Blue(const uint8_t* p) { return p[2] > 90 && p[0] < 90 && p[2] > p[0] + 40; }
  // A letter's pixel on the dark panels: some channel strong (the chat's colours, the HUD's gold and white).
  static bool Ink(const uint8_t* p) { return p[0] > 150 || p[1] > 150 || p[2] > 150; }
  // The share of the whole picture that is not (nearly) black.
  static double Lit_Share(const png::Image& image) {
    const int lit = Count(image, -320, 240, 320, -240, Lit);
    return image.Width > 0 ? double(lit) / (double(image.Width) * image.Height) : 0.0;
  }

  std::string Chat_History() const {
    std::string text;
    UserMessageListClass* history = As_Chat_Panel(Space_Client()->Peek_Chat_Panel())->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < history->Count(); ++i) text += history->Get_Line(i)->Text + "|";
    return text;
  }

  // Every message the sector server received from the client, in order, with what is still unread.
  std::string Transcript() {
    ConnectionClass* connection = Sector->Peek_Connection();
    if (connection == nullptr) connection = Sector->Peek_UDP_Connection();
    std::ostringstream out;
    for (const auto& p : Sector->Get_Received()) out << netpeer::Type_Of(*p) << " " << Class_Name(*p) << "\n";
    while (connection != nullptr) {
      std::unique_ptr<PacketClass> p = connection->Get_Packet();
      if (!p) break;
      out << netpeer::Type_Of(*p) << " " << Class_Name(*p) << "\n";
    }
    return out.str();
  }

  void Play(bool udp);
  // The slowed files of a run that reads its pictures slowly (they outlive the program's stop).
  std::unique_ptr<SlowTextureFiles> SlowFiles;
};

void ClientEndToEnd::Play(bool udp) {
  Folder.Write_Text("keymap.ini", KEYMAP);
  // ---- log in: the fast start takes the account's galaxy from the global server ----
  ASSERT_TRUE(Start_Session(udp));
  ASSERT_TRUE(udp ? Enter_Game() : Enter_Game_Through_Screens());
  ClientTask* game = Game_Task();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Get_Login_Name(), "pilot");

  // ---- the sector ----
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;  // in space the player's own object is its ship
  sessionpeer::SessionObject ship = sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0));
  ship.Fill = [](AuxRecordNode& tree) {
    auto* data = dynamic_cast<ShipAuxData*>(&tree);
    data->Name->Set("Dawn Runner");
    data->Owner->Set("Dawn Runner");
    data->MaxSpeed->Set(0.5f);
    data->MinSpeed->Set(-0.2f);
    data->LockSpeed->Set(false);
    data->LockOrient->Set(false);
    sessionpeer::Fill_Sample_Mounts(*data);
  };
  o.Objects.push_back(ship);
  // The other ship, an NPC of combat level 12: the level the server later names as the target's threat.
  sessionpeer::SessionObject kestrel = sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0));
  kestrel.Fill = [](AuxRecordNode& tree) {
    auto* data = dynamic_cast<ShipAuxData*>(&tree);
    data->Name->Set("Far Kestrel");
    data->CombatLevel->Set(12);
  };
  o.Objects.push_back(kestrel);
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  o.Objects.push_back(Lab_Object(LAB));
  sessionpeer::Script opening = sessionpeer::Opening_Script(o);
  opening.push_back(Lab_Set(LAB));
  // The player's character as the server tells it on entry: the figure's description (its name) and
  // the player's record with the levels, credits, two missions and two factions the character screens
  // show.
  opening.push_back(Figure(o.PlayerID, "Ilsa", "Marr"));
  opening.push_back(sessionpeer::Player_Record_Update("character", [](PlayerRecordClass& record) {
    record.RPGInfo->CombatLevel->Set(12);
    record.RPGInfo->TradeLevel->Set(7);
    record.RPGInfo->ExploreLevel->Set(3);
    record.Money->Set(2500u);
    MissionRecord* cargo = record.Missions->Get_Element(0);
    cargo->ID->Set(7);
    cargo->Name->Set("Cargo Run");
    cargo->StartTime->Set(100);
    cargo->StageCount->Set(1);
    cargo->Stage->Set(1);
    cargo->Stages->Get_Element(0)->Text->Set("Fly to Hesper");
    MissionRecord* escort = record.Missions->Get_Element(1);
    escort->ID->Set(8);
    escort->Name->Set("Escort");
    escort->StartTime->Set(50);
    escort->StageCount->Set(1);
    escort->Stage->Set(1);
    escort->Stages->Get_Element(0)->Text->Set("Meet the convoy");
    const char* const keys[] = {"FACTION_TERRAN", "FACTION_TRADERS"};
    for (int i = 0; i < 2; ++i) {
      FactionRecord* f = record.Reputation->Faction->Get_Element(i);
      f->Name->Set(keys[i]);
      f->Reaction->Set(i == 0 ? 5000.0f : -2500.0f);
      f->Order->Set(i);
    }
    record.Reputation->Affiliation->Set("FACTION_TERRAN");
  }));
  Send(opening, 1000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Is_Started());
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(client->Peek_Current_View(), view);
  EXPECT_EQ(view->Get_Sector(), o.Sector);
  for (int32_t id : {o.ShipID, OTHER_SHIP, STATION}) EXPECT_NE(client->Find_Object(id), nullptr) << id;
  const int32_t id = client->Get_Player_ID();
  CockpitInterface* cockpit = Find_Cockpit(client);
  ASSERT_NE(cockpit, nullptr);
  EXPECT_TRUE(cockpit->Is_Active());
  {
    const png::Image shot = Screen("e2e_01_space");
    EXPECT_GT(Lit_Share(shot), 0.05) << "the sector's sky and the cockpit are drawn";
    // The cockpit's top bar is on the screen, and its bottom right corner shows the chat window's frame.
    EXPECT_GT(Count(shot, -320, 240, 320, 180, Lit), 1000) << "the cockpit along the top";
    // The chat window below its menus holds no line yet but is there; the speed reads on the cockpit.
    EXPECT_GT(Count(shot, -310, -105, 20, -240, Lit), 10000) << "the chat window's face";
    EXPECT_GT(Count(shot, -170, 222, -130, 198, Ink), 30) << "the speed reading";
    // Nobody has spoken: the top right corner shows the sky, neither the speaker's frame nor a name.
    EXPECT_LT(Count(shot, 220, 232, 312, 144, Frame), 100) << "the speaker's frame with nobody to show";
    EXPECT_EQ(Count(shot, 216, 236, 316, 140, Gold), 0) << "a speaker's name with nobody speaking";
    // The player's own ship ahead of the chase camera, which looks down onto it from behind: its hull
    // from the middle of the screen down to its stern, lit, not a dark box.
    const int hull = Count(shot, -60, 60, 60, -90, Lit_Hull);
    EXPECT_GT(hull, 6000) << "the player's ship is lit (" << hull << " pixels)";
    // The whole picture is the screen's: 800 x 600.
    EXPECT_EQ(shot.Width, 800);
    EXPECT_EQ(shot.Height, 600);
  }

  // ---- flight by keys: forward and its stop, a turn and its end, a tilt ----
  Sector->Expect_Passing_Others(MovePacketClass::TYPE, Same_As(MovePacketClass(id, 0)));
  Sector->Expect_Passing_Others(MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4)));
  Sector->Expect_Passing_Others(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, -1.0f)));
  Sector->Expect_Passing_Others(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 0.0f)));
  Sector->Expect_Passing_Others(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 1.0f)));
  Sector->Expect_Passing_Others(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 0.0f)));
  Key(VK_F1 + 1);
  Key(VK_F1 + 6);
  Key(VK_F1 + 9);
  Run();
  EXPECT_EQ(cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);

  // ---- flight by the mouse: the right button held over open space steers toward the mouse ----
  // The mouse at (600, 150) of the 800 x 600 screen lies at (0.75, 0.25): Turn 0.5 and Tilt 0.5; moved
  // to (200, 450), Turn -0.5 and Tilt -0.5; the release ends the steering with Turn 0 and Tilt 0 once.
  // The right-mouse throttle is off, so no Move is sent.
  CockpitMouseGadgetClass* mouse_gadget = cockpit->Peek_Mouse_Gadget();
  ASSERT_NE(mouse_gadget, nullptr);
  SoftwareMouseClass* pointer = client->Peek_Software_Mouse();
  ASSERT_NE(pointer, nullptr);
  for (float v : {0.5f, -0.5f, 0.0f}) {
    Sector->Expect_Passing_Others(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, v)));
    Sector->Expect_Passing_Others(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, v)));
  }
  plat::window::Post_Mouse_Move(600, 150);
  Simulate_Ms(50);
  plat::window::Post_Mouse_Button(2, true, 600, 150);
  Simulate_Ms(50);
  EXPECT_TRUE(mouse_gadget->Is_Steering()) << "the right button held steers";
  // The arrow for the mouse at three quarters of the width: the sixth of seven, right.
  EXPECT_EQ(pointer->Get_Cursor(), CockpitMouseSteeringClass::Arrow_Cursor(0.75f, false));
  // Moves inside one cell of the 32 by 32 grid send nothing more.
  plat::window::Post_Mouse_Move(602, 151);
  Simulate_Ms(50);
  plat::window::Post_Mouse_Move(200, 450);
  Simulate_Ms(50);
  EXPECT_EQ(pointer->Get_Cursor(), CockpitMouseSteeringClass::Arrow_Cursor(0.25f, false));
  plat::window::Post_Mouse_Button(2, false, 200, 450);
  Simulate_Ms(50);
  Run();
  EXPECT_FALSE(mouse_gadget->Is_Steering()) << "the release ended the steering";
  EXPECT_FALSE(mouse_gadget->Is_Right_Mouse_Throttle_Engaged());
  EXPECT_EQ(pointer->Get_Cursor(), int(CockpitMouseSteeringClass::CURSOR_POINTER));
  // With the right-mouse throttle on, the ship also thrusts while the mouse stays in the screen's central
  // box: Move 0 as the steering starts at (450, 225), Move 4 as the mouse leaves the box at (700, 225),
  // Move 0 back inside at (450, 375), and Move 4 with Turn 0 and Tilt 0 at the release.
  mouse_gadget->Set_Throttle_Right_Mouse(true);
  const struct {
    int X, Y;
    float Turn, Tilt;
    int Move;  // -1: none
  } throttle_steps[] = {{450, 225, 0.125f, 0.25f, CockpitMouseSteeringClass::MOVE_FORWARD},
                        {700, 225, 0.75f, 0.25f, CockpitMouseSteeringClass::MOVE_STOP},
                        {450, 375, 0.125f, -0.25f, CockpitMouseSteeringClass::MOVE_FORWARD}};
  for (const auto& step : throttle_steps) {
    Sector->Expect_Passing_Others(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, step.Turn)));
    Sector->Expect_Passing_Others(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, step.Tilt)));
    Sector->Expect_Passing_Others(MovePacketClass::TYPE, Same_As(MovePacketClass(id, uint8_t(step.Move))));
  }
  Sector->Expect_Passing_Others(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 0.0f)));
  Sector->Expect_Passing_Others(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 0.0f)));
  Sector->Expect_Passing_Others(MovePacketClass::TYPE, Same_As(MovePacketClass(id, CockpitMouseSteeringClass::MOVE_STOP)));
  plat::window::Post_Mouse_Move(450, 225);
  Simulate_Ms(50);
  plat::window::Post_Mouse_Button(2, true, 450, 225);
  Simulate_Ms(50);
  EXPECT_TRUE(mouse_gadget->Is_Right_Mouse_Throttle_Engaged()) << "thrusting near the centre";
  EXPECT_EQ(pointer->Get_Cursor(), CockpitMouseSteeringClass::Arrow_Cursor(0.5625f, true));
  plat::window::Post_Mouse_Move(700, 225);
  Simulate_Ms(50);
  EXPECT_FALSE(mouse_gadget->Is_Right_Mouse_Throttle_Engaged()) << "no thrust outside the central box";
  plat::window::Post_Mouse_Move(450, 375);
  Simulate_Ms(50);
  plat::window::Post_Mouse_Button(2, false, 450, 375);
  Simulate_Ms(50);
  Run();
  EXPECT_FALSE(mouse_gadget->Is_Steering());
  EXPECT_FALSE(mouse_gadget->Is_Right_Mouse_Throttle_Engaged());
  mouse_gadget->Set_Throttle_Right_Mouse(false);
  plat::window::Post_Mouse_Move(400, 300);
  Simulate_Ms(50);

  // ---- the target: the server's choice shows on the target display and the radar ----
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [](ShipAuxData& data) {
                             // The whole tree travels: the ship keeps its names as the server holds them.
                             data.Name->Set("Dawn Runner");
                             data.Owner->Set("Dawn Runner");
                             data.TargetGameID->Set(OTHER_SHIP);
                             data.TargetThreat->Set("Dangerous");
                             data.TargetThreatSound->Set("");
                             data.TargetThreatLevel->Set(12);
                           })});
  Sector->Expect_Passing_Others(VerbRequestPacketClass::TYPE, Same_As(VerbRequestPacketClass(id, OTHER_SHIP, 1)));
  Run();
  Simulate_Ms(300);
  ClientObjectClass* other = client->Find_Object(OTHER_SHIP);
  ScannerInterface* scanner = cockpit->Peek_Scanner();
  ASSERT_NE(scanner, nullptr);
  EXPECT_EQ(scanner->Get_Target(), other);
  ASSERT_NE(scanner->Peek_Threat_Text(), nullptr);
  EXPECT_STREQ(scanner->Peek_Threat_Text()->Get_Text(), "Combat Level 12");
  ASSERT_NE(scanner->Peek_Line(0).Text, nullptr);
  EXPECT_EQ(std::string(scanner->Peek_Line(0).Text->Get_Text()).rfind("Far Kestrel", 0), 0u);
  auto* radar = static_cast<RadarSystemClass*>(view->Peek_Windows().Radar);
  ASSERT_NE(radar, nullptr);
  EXPECT_EQ(radar->Get_Shown_Count(), 2) << "the other ship and the station, not the player's own";
  radar->Set_Target(other);
  Simulate_Ms(100);
  EXPECT_EQ(radar->Get_Target(), other);
  // The target's label on the screen's edge tells the same level.
  {
    GutterDataClass* label = DataBinder::Get<GutterDataClass>(client->Find_Object(OTHER_SHIP), false);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->Peek_Name_Label(), nullptr);
    EXPECT_STREQ(label->Peek_Name_Label()->Get_Text(), "Far Kestrel (Combat Lvl 12)");
  }
  {
    const png::Image shot = Screen("e2e_02_target");
    EXPECT_GT(Lit_Share(shot), 0.05);
    // The target's name and distance inside the target display (its panel at the bottom right).
    EXPECT_GT(Count(shot, 200, -175, 300, -210, Bright), 60) << "the target's name and distance";
    // The target's label at the screen's left edge, where the radar's border puts a target off screen.
    EXPECT_GT(Count(shot, -310, -5, -180, -20, Ink), 40) << "the target's label on the border";
    // Both name the target as drawn in the frame of the shot, with letters of their colour in their boxes.
    textink::Expect_Starts_With(shot, Screens.Frame_On_Screen(), scanner->Peek_Line(0).Text, "Far Kestrel", "the target display's first line");
    GutterDataClass* label = DataBinder::Get<GutterDataClass>(other, false);
    ASSERT_NE(label, nullptr);
    textink::Expect_Starts_With(shot, Screens.Frame_On_Screen(), label->Peek_Name_Label(), "Far Kestrel", "the target's label");
  }

  // ---- chat: the sector's channel, a channel of the player's, and a private message ----
  Send({Chat_Event(3, "Vex", "Sector_1", "hello sector"), Chat_Event(3, "Vex", "Ops", "on station"),
        Chat_Event(4, "Vex", "", "meet me")},
       500);
  const std::string history = Chat_History();
  EXPECT_NE(history.find("hello sector"), std::string::npos) << history;
  EXPECT_NE(history.find("[Ops] Vex: on station"), std::string::npos) << history;
  EXPECT_NE(history.find("Vex (private): meet me"), std::string::npos) << history;
  {
    const png::Image shot = Screen("e2e_03_chat");
    // Four lines, each inside the chat window (left of its right edge at about x 20).
    EXPECT_GT(Count(shot, -305, -112, -80, -165, Ink), 400) << "the chat window's lines";
    EXPECT_EQ(Count(shot, -304, -176, -104, -232, Ink), 0) << "nothing under the four lines";
  }

  // ---- the galaxy map's records: the layout of three objects first, as the server synchronises the map
  // before it fills it, then a system with two sectors, both known ----
  Send({Galaxy_Message("galaxy layout", 3, {0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}),
        Galaxy_System(0, 100, "Vessa"), Galaxy_Sector(1, 1001, 100, "Vessa Prime", 2.0f, -3.0f),
        Galaxy_Sector(2, 1002, 100, "Vessa Reach", -2.0f, 1.0f), Galaxy_Message("known sectors", 2, {0x06})},
       500);
  ClientGalaxyMapClass* map = As_Client_Galaxy_Map(client->Peek_Galaxy_Map());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Get_Systems().size(), 1u);
  EXPECT_EQ(map->Get_Sectors().size(), 2u);

  // ---- the PDA: its keys open the star map, switch it to the galaxy map, and close it ----
  auto* pda = As_PDA(client->Peek_PDA());
  ASSERT_NE(pda, nullptr) << "the session makes its PDA at its start";
  ASSERT_NE(pda->Peek_Model(), nullptr);
  ASSERT_TRUE(pda->Is_Active());
  Key(VK_F1 + 2);  // "Nav Map"
  Simulate_Ms(300);
  ASSERT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP)) << "the nav map key opened the star map screen";
  StarmapInterface* starmap = pda->Peek_Starmap();
  ASSERT_NE(starmap, nullptr);
  EXPECT_TRUE(starmap->Is_Showing(StarmapInterface::MAP_STAR));
  EXPECT_NE(starmap->Get_Starmap_PIP(true), nullptr);
  {
    const png::Image shot = Screen("e2e_04_starmap");
    // The map's dark blue fills the window's middle, the ship's cyan icon at its centre.
    const float middle = (STARMAP_TOP + STARMAP_BOTTOM) / 2;
    EXPECT_GT(Count(shot, -180, middle + 85, 180, middle - 85, Map_Blue), 75000) << "the star map's face";
    EXPECT_GT(Count(shot, -10, middle + 8, 10, middle - 8, Cyan), 3) << "the ship's icon";
    // Its name beside it, in the letters of the map's labels.
    EXPECT_EQ(starmaplabels::Expect_Labels_Beside_Icons(shot, Screens.Frame_On_Screen(), *starmap->Get_Starmap_PIP(true),
                                                        "e2e_04_starmap", client),
              std::set<int>{RadarLabelClass::KIND_PLAYER});
  }
  Key(VK_F1 + 3);  // "Galaxy Map"
  Simulate_Ms(500);
  EXPECT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_TRUE(starmap->Is_Showing(StarmapInterface::MAP_GALAXY));
  {
    const png::Image shot = Screen("e2e_05_galaxy_map");
    // The galaxy's one system in the map's middle: its glow in its gold between its two sectors, its name
    // in gold under it, in letters of the large font's size; the star map's blue is gone.
    const float middle = (STARMAP_TOP + STARMAP_BOTTOM) / 2;
    EXPECT_GT(Count(shot, -16, middle + 12, 16, middle - 12, Glow), 300) << "the system's glow";
    const int name = Count(shot, -40, middle - 19, 40, middle - 43, Gold);
    EXPECT_GT(name, 100) << "the system's name";
    EXPECT_LT(name, Count(shot, -40, middle - 19, 40, middle - 43, [](const uint8_t*) { return true; }) / 4) << "the name is letters, not a blur";
    EXPECT_EQ(Count(shot, -180, middle + 85, 180, middle + 25, Gold) + Count(shot, -180, middle - 55, 180, middle - 95, Gold), 0)
        << "nothing of the name far from it";
    EXPECT_LT(Count(shot, -180, middle + 85, 180, middle - 85, Map_Blue), 5000) << "no star map behind it";
  }
  ASSERT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_MAP));
  Simulate_Ms(200);
  EXPECT_FALSE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP));

  // ---- trade with the peer's player: the window opens, an offer of credits, the trade completed ----
  PlayerTradeInterface* trade = Trade_Window_Of(client->Peek_Main_View());
  ASSERT_NE(trade, nullptr);
  // The sector describes the partner's figure, a player of the first race with its defaults, as it does
  // every player it shows: the trade window's picture of the partner is that figure, its name under it.
  AvatarDescClass partner(1, 0, 1);
  partner.Set_First_Name("Vex", true);
  Send({sessionpeer::Send("avatar", AvatarDescPacketClass::TYPE, [partner](RawPacketClass& raw) {
    raw.Write_Long(OTHER_SHIP);
    AvatarDescClass copy = partner;
    raw.Write_Sub_Object(copy);
  })});
  Send({Trade(OTHER_SHIP, 0)}, 300);
  ASSERT_TRUE(trade->Is_Active()) << "the trade message opened the window";
  EXPECT_EQ(trade->Get_Partner(), OTHER_SHIP);
  Sector->Expect_Passing_Others(ActionPacketClass::TYPE, Same_As(ActionPacketClass(id, int8_t(24), OTHER_SHIP, 0)));
  trade->Take_Credit_Entry(true, "0");
  Run();
  {
    const png::Image shot = Screen("e2e_06_trade");
    // The player's figure in its picture, down to the knees.
    Expect_Own_Figure_Lit("e2e_06_trade", {"skin", "shirt", "sleeves", "trousers"});
    // The slot buttons' blue in the middle of the screen.
    EXPECT_GT(Count(shot, -72, 100, 72, -92, Slot_Blue), 8000) << "the slots";
    // Both traders' faces (the tops of their pictures) in their skin's warm colours, and the partner's
    // light clothes lit below.
    const auto lit = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 180; };
    const auto skin = [](const uint8_t* p) { return p[0] > 70 && p[0] > p[2] + 30 && p[1] > p[2]; };
    EXPECT_GT(Count(shot, -296, 158, -210, 140, skin), 15) << "the player's face";
    EXPECT_GT(Count(shot, -42, 158, 44, 140, skin), 15) << "the partner's face";
    EXPECT_GT(Count(shot, -42, 158, 44, 92, lit), 600) << "the partner's figure";
  }
  Send({Trade(OTHER_SHIP, 2)}, 2600);
  EXPECT_FALSE(trade->Is_Active()) << "closed after the completed trade";

  // ---- the character screens through the PDA: skills, missions, factions ----
  Key(VK_F1 + 4);  // "Character"
  Simulate_Ms(500);
  ASSERT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_CHARACTER));
  auto* info = dynamic_cast<CharacterInfoMenuInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CHARACTER));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_ATTRIBUTES);
  {
    const png::Image shot = Screen("e2e_07_skills");
    // The player's figure on the summary, down to the waist.
    Expect_Own_Figure_Lit("e2e_07_skills", {"skin", "shirt", "sleeves"});
    // The window's three menu buttons along its top, their names in white.
    EXPECT_GT(Count(shot, -200, 222, 120, 200, Bright), 100) << "the menu's names";
  }
  // The summary shows what the server sent: the figure's name, the levels and their sum, the credits.
  auto text_of = [](RenderObjClass* model, const char* name) {
    FontSys* text = model != nullptr ? charscreens::Find_Text(model, name) : nullptr;
    return std::string(text != nullptr && text->Get_Text() != nullptr ? text->Get_Text() : "(none)");
  };
  {
    ASSERT_NE(info->Peek_Attributes_Page(), nullptr);
    RenderObjClass* summary = info->Peek_Attributes_Page()->Peek_Summary()->Peek_Model();
    EXPECT_EQ(text_of(summary, "CHARACTER_NAME_ATT"), "Ilsa Marr");
    EXPECT_EQ(text_of(summary, "CHARACTER_LEVEL_ATT"), "Level: 22");
    EXPECT_EQ(text_of(summary, "Combat_val"), "12");
    EXPECT_EQ(text_of(summary, "Trade_val"), "7");
    EXPECT_EQ(text_of(summary, "Exploration_val"), "3");
    EXPECT_EQ(text_of(summary, "CHARACTER_CREDITS_ATT"), "Credits: 2500");
  }
  Key(VK_F1 + 7);  // "Missions"
  Simulate_Ms(500);
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_MISSIONS);
  {
    const png::Image shot = Screen("e2e_08_missions");
    EXPECT_GT(Count(shot, -200, 222, 120, 200, Bright), 100) << "the menu's names";
  }
  // The two missions, the newest first; the third row empty.
  {
    RenderObjClass* missions = info->Peek_Missions_Page()->Peek_Model();
    EXPECT_EQ(text_of(missions, "WRAP_Title00_TSI22A").rfind("Cargo Run", 0), 0u) << text_of(missions, "WRAP_Title00_TSI22A");
    EXPECT_EQ(text_of(missions, "WRAP_Title01_TSI22A").rfind("Escort", 0), 0u) << text_of(missions, "WRAP_Title01_TSI22A");
  }
  Click_Layout(60, 210);  // the "Factions" button along the window's top
  Simulate_Ms(300);
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_FACTION);
  {
    const png::Image shot = Screen("e2e_09_factions");
    // The faction rows: the two factions' blue bars at the top of the left half.
    EXPECT_GT(Count(shot, -190, 114, 10, 76, Slot_Blue), 3000) << "the faction rows";
  }
  // The affiliation by its faction's name, and the two rows named.
  {
    RenderObjClass* factions = info->Peek_Faction_Page()->Peek_Model();
    EXPECT_EQ(text_of(factions, "AFFILIATED_TSI30A"), "Terran Alliance");
    EXPECT_EQ(text_of(factions, "NAME00_TSI30A"), "Terran Alliance");
    EXPECT_EQ(text_of(factions, "NAME01_TSI30A"), "Free Traders");
  }
  Click_Layout(280, 210);  // the window's exit button
  Simulate_Ms(300);
  EXPECT_FALSE(pda->Is_Page_Open(PDAInterface::PAGE_CHARACTER)) << "the exit button closed the page";
  // ---- the starbase: entered, its lounge, and left into space ----
  // The player's figure is known since the sector's entry. The arrival ends with the figure at a spawn
  // point drawn from the program's generator, which the two transports have drawn from a different number
  // of times by then: while the arrival plays, each step starts the generator anew, so both put the
  // figure at the same spot (and give the same picture).
  Send({Starbase_Set(STATION, 0), Lounge_Message(STATION)}, 0);
  const auto hangar_of = [&]() -> StarbaseRoomInterface* {
    auto* view = client->In_Starbase_View() ? dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View()) : nullptr;
    return view != nullptr ? dynamic_cast<StarbaseRoomInterface*>(view->Peek_Room_Window()) : nullptr;
  };
  for (int i = 0; i < 100 && (hangar_of() == nullptr || !hangar_of()->Is_Arrival_Playing()); ++i) Simulate_Ms(10);
  ASSERT_TRUE(client->In_Starbase_View());
  auto* starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  EXPECT_EQ(client->Peek_Current_View(), starbase);
  StarbaseRoomInterface* hangar = hangar_of();
  ASSERT_TRUE(hangar != nullptr && hangar->Is_Arrival_Playing()) << "the ship's arrival plays in the hangar";
  for (int i = 0; i < 100 && hangar->Is_Arrival_Playing(); ++i) {
    ProgramRandom = RandomClass(SPAWN_SEED);
    Simulate_Ms(10);
  }
  EXPECT_FALSE(hangar->Is_Arrival_Playing()) << "the arrival ended";
  ASSERT_NE(starbase->Peek_Room_Info(), nullptr);
  EXPECT_EQ(starbase->Peek_Room_Info()->Rooms.size(), 3u);
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_HANGAR);
  Simulate_Ms(1000);  // the hangar's camera settles (its picture then agrees over both transports)
  {
    const png::Image shot = Screen("e2e_10_hangar");
    Expect_Own_Figure_Lit("e2e_10_hangar", STANDING_FIGURE_PARTS);
    EXPECT_GT(Lit_Share(shot), 0.05);
    // The hangar's model: its lit back wall across the middle above the panels.
    EXPECT_GT(Count(shot, -200, 70, 200, -40, Lit), 25000) << "the hangar's model is drawn";
    Expect_Panels_Over_Room(shot, "hangar");
  }
  // The chat window in the starbase is laid out as in space: its lines are not wrapped anew, and none is
  // marked as scrolled out (which would draw it with a leading "^").
  {
    const std::string text = Chat_History();
    EXPECT_NE(text.find("[Ops] Vex: on station|"), std::string::npos) << text;
    UserMessageListClass* lines = As_Chat_Panel(client->Peek_Chat_Panel())->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < lines->Count(); ++i)
      EXPECT_FALSE(lines->Get_Line(i)->Is_Scrolled_Out()) << lines->Get_Line(i)->Text;
  }
  // Through the main deck into the lounge, and a walk forward: the figure moves along its heading.
  starbase->Request_Room(StarbaseViewClass::ROOM_MAIN_DECK);
  Simulate_Ms(100);
  starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  Simulate_Ms(300);
  auto* lounge = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
  ASSERT_NE(lounge, nullptr);
  EXPECT_TRUE(lounge->Is_Active());
  AvatarClass* figure = client->Find_Avatar(id);
  ASSERT_NE(figure, nullptr);
  const Vector3 entered = figure->Get_Stored_Transform().Get_Translation();
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS));
  Simulate_Ms(1000);
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS + 1));
  Simulate_Ms(300);
  EXPECT_GT(figure->Get_Stored_Transform().Get_Translation().x, entered.x + 2.0f) << "the figure walked";
  {
    const png::Image shot = Screen("e2e_11_lounge");
    Expect_Own_Figure_Lit("e2e_11_lounge", STANDING_FIGURE_PARTS);
    EXPECT_GT(Lit_Share(shot), 0.10) << "the lounge's model is drawn";
    EXPECT_GT(Count(shot, -140, 90, 140, -50, Lit), 40000) << "the room fills the middle of the screen";
    Expect_Panels_Over_Room(shot, "lounge");
  }

  // ---- a terminal: the manufacturing lab's screen, closed again ----
  ASSERT_NE(client->Get_Manufacture_Object(), nullptr) << "the server named the current lab";
  starbase->Open_Facility(StarbaseViewClass::FACILITY_MANUFACTURING, 0);
  Simulate_Ms(600);
  EXPECT_TRUE(starbase->Is_Facility_Open());
  EXPECT_EQ(starbase->Get_Facility_Type(), StarbaseViewClass::FACILITY_MANUFACTURING);
  {
    const png::Image shot = Screen("e2e_12_terminal");
    // Behind the windows the view draws the terminal's close-up instead of the room (and the figure in
    // it): the console's dark blue steel where no window lies, right of the chat window under the cargo
    // page.
    const auto console = [](const uint8_t* p) { return p[0] < 40 && p[2] > p[0] + 8 && p[2] > 18 && p[2] < 80; };
    EXPECT_GT(Count(shot, 200, -150, 310, -230, console), 12000) << "the terminal's close-up behind the windows";
    // The terminal left of the cargo page: its list of blue rows at its right, the lab's name in gold
    // at its top.
    EXPECT_GT(Count(shot, -80, 200, 95, 20, Slot_Blue), 5000) << "the terminal's rows";
    EXPECT_GT(Count(shot, -300, 230, -110, 214, Gold), 40) << "the lab's name";
    // Each figure along the bottom beside its caption in grey letters: the credits and the cost on one
    // row, the difficulty under the credits.
    const auto grey = [](const uint8_t* p) {
      return p[0] > 80 && p[0] < 180 && std::abs(p[0] - p[1]) < 16 && std::abs(p[1] - p[2]) < 16;
    };
    EXPECT_GT(Count(shot, -317, -32, -259, -52, grey), 15) << "the credits' caption";
    EXPECT_GT(Count(shot, -177, -32, -147, -52, grey), 10) << "the cost's caption";
    EXPECT_GT(Count(shot, -317, -53, -259, -73, grey), 15) << "the difficulty's caption";
  }
  starbase->Close_Facility();
  Simulate_Ms(300);
  EXPECT_FALSE(starbase->Is_Facility_Open());

  // ---- the inventory: the cargo page by its key, an item dragged from one of its slots to another ----
  // The server names the item's template and puts one in the first cargo slot; the player drags it
  // onto the fifth (the middle of the second row): the client asks the server with one Inventory
  // message and moves nothing itself; the server's answer moves it.
  constexpr int32_t ITEM = 1001;  // the sample set's "Pulse Laser", its icon base asset of that number
  ClientObjectClass* hold = client->Get_Second_Object();
  ASSERT_NE(hold, nullptr) << "the player's ship holds the cargo";
  const auto cargo_holding = [&](int32_t slot) {
    return Ship_Update(hold->Get_Game_ID(), [slot](ShipAuxData& data) {
      for (int s = 0; s < data.Inventory->Cargo->Get_Count(); ++s) {
        ItemRecord* item = data.Inventory->Cargo->Get_Element(s);
        item->ItemTemplateID->Value = s == slot ? ITEM : -1;
        item->StackCount->Value = s == slot ? 1 : 0;
      }
    });
  };
  Send({Item_Template(ITEM, "Pulse Laser", ITEM), cargo_holding(0)}, 300);
  // The PDA goes with the player into the starbase: the session shows it on the view it makes current.
  EXPECT_EQ(pda->Get_View(), starbase);
  ASSERT_TRUE(pda->Is_Active());
  Key(VK_F1 + 8);  // "Cargo"
  Simulate_Ms(500);
  ASSERT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_CARGO)) << "the cargo key opened the cargo page";
  auto* cargo = dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO));
  ASSERT_NE(cargo, nullptr);
  InvDataClass* cargo_data = cargo->Peek_Inv_Data();
  ASSERT_NE(cargo_data, nullptr);
  EXPECT_EQ(cargo_data->Get_Inventory_Peek().Get_Item_Template_ID(0), ITEM);
  EXPECT_EQ(cargo_data->Get_Inventory_Peek().Get_Item_Template_ID(4), -1);
  // Where the two slots' buttons take the mouse.
  float from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  for (SlotDataGadget* gadget : cargo->Get_Slot_Gadgets()) {
    if (gadget->Get_Slot() == 0) {
      ASSERT_TRUE(Centre_Of(gadget, from_x, from_y));
    } else if (gadget->Get_Slot() == 4) {
      ASSERT_TRUE(Centre_Of(gadget, to_x, to_y));
    }
  }
  ASSERT_GT(to_x, from_x) << "the fifth slot's button is right of the first";
  ASSERT_LT(to_y, from_y) << "and below it";
  // The icon's red inside a slot's button (the buttons are about 40 units wide).
  const auto icon_in = [](const png::Image& shot, float x, float y) { return Count(shot, x - 18, y + 18, x + 18, y - 18, Icon_Red); };
  {
    const png::Image shot = Screen("e2e_13_cargo");
    Expect_Own_Figure_Lit("e2e_13_cargo", STANDING_FIGURE_PARTS);
    EXPECT_GT(icon_in(shot, from_x, from_y), 300) << "the item's icon in the first slot";
    EXPECT_EQ(icon_in(shot, to_x, to_y), 0) << "the fifth slot is empty";
    // The page's credits in gold below the slots.
    EXPECT_GT(Count(shot, 150, -57, 270, -73, Gold), 30) << "the credits";
  }
  // The drag: pressed on the item, moved over the fifth slot in steps (the item's picture rides on the
  // mouse), released there.
  Sector->Expect_Passing_Others(InventoryPacketClass::TYPE,
                                Same_As(InventoryPacketClass(id, INV_CARGO, 0, INV_CARGO, 4, 1)));
  plat::window::Post_Mouse_Move(Pixel_X(from_x), Pixel_Y(from_y));
  Simulate_Ms(50);
  plat::window::Post_Mouse_Button(1, true, Pixel_X(from_x), Pixel_Y(from_y));
  Simulate_Ms(50);
  ASSERT_NE(cargo->Peek_Drag(), nullptr);
  EXPECT_EQ(cargo->Peek_Drag()->Get_State(), DragMouseClass::STATE_PRESSED);
  for (int step = 1; step <= 4; ++step) {
    const float t = float(step) / 4.0f;
    plat::window::Post_Mouse_Move(Pixel_X(from_x + (to_x - from_x) * t), Pixel_Y(from_y + (to_y - from_y) * t));
    Simulate_Ms(50);
  }
  EXPECT_EQ(cargo->Peek_Drag()->Get_State(), DragMouseClass::STATE_DRAGGING);
  EXPECT_EQ(pointer->Peek_Drag_Picture(), cargo->Peek_Drag());
  // The drag picture (a second renderer of the slot) is in the starbase view's interface scene at the
  // mouse, and the item's icon shows there over the fifth slot's empty button.
  SlotDataRender* picture = cargo->Peek_Drag()->Peek_Slot_Render();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->Peek_Container(), nullptr);
  EXPECT_EQ(picture->Peek_Container()->Peek_Scene(), starbase->Get_Interface_Scene());
  EXPECT_EQ(picture->Get_Slot(), 0);
  EXPECT_NEAR(picture->Peek_Container()->Get_Position().x, to_x, 2.0f);
  EXPECT_NEAR(picture->Peek_Container()->Get_Position().y, to_y, 2.0f);
  EXPECT_GT(icon_in(Screen("e2e_13_dragging", false), to_x, to_y), 300) << "the dragged item's icon at the mouse";
  plat::window::Post_Mouse_Button(1, false, Pixel_X(to_x), Pixel_Y(to_y));
  Simulate_Ms(50);
  Run();
  EXPECT_EQ(cargo->Peek_Drag()->Get_State(), DragMouseClass::STATE_INACTIVE) << "the drop ended the drag";
  EXPECT_EQ(pointer->Peek_Drag_Picture(), nullptr);
  EXPECT_EQ(cargo->Peek_Transaction()->Get_State(), InvTransaction::TRANSACTION_IDLE) << "the request went out";
  EXPECT_EQ(cargo_data->Get_Inventory_Peek().Get_Item_Template_ID(0), ITEM) << "the client moves nothing itself";
  // The server's answer: the item in the fifth slot.
  Send({cargo_holding(4)}, 300);
  plat::window::Post_Mouse_Move(Pixel_X(-250), Pixel_Y(150));  // off the page, so that no slot is lit
  Simulate_Ms(100);
  EXPECT_EQ(cargo_data->Get_Inventory_Peek().Get_Item_Template_ID(0), -1);
  EXPECT_EQ(cargo_data->Get_Inventory_Peek().Get_Item_Template_ID(4), ITEM);
  {
    const png::Image shot = Screen("e2e_14_cargo_moved");
    Expect_Own_Figure_Lit("e2e_14_cargo_moved", STANDING_FIGURE_PARTS);
    EXPECT_EQ(icon_in(shot, from_x, from_y), 0) << "the first slot is empty";
    EXPECT_GT(icon_in(shot, to_x, to_y), 300) << "the item's icon in the fifth slot";
  }
  Key(VK_F1 + 8);  // "Cargo" again closes the page
  Simulate_Ms(300);
  EXPECT_FALSE(pda->Is_Page_Open(PDAInterface::PAGE_CARGO));

  Send({Starbase_Set(STATION, 1)}, 300);
  client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->In_Starbase_View());
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
  // Out in space the takeoff camera climbs the ship away, and the chase camera follows again.
  SessionCameraManager* cameras = client->Peek_Camera_Manager();
  ASSERT_NE(cameras, nullptr);
  cameras->Add_Request(CameraManagerClass::REQUEST_TAKEOFF);
  Simulate_Ms(100);
  EXPECT_EQ(cameras->Get_State(), CameraManagerClass::STATE_TAKEOFF);
  // The ship the hangar showed is back in space, where the takeoff camera films it.
  {
    RenderObjClass* ship_model = client->Find_Object(id)->Peek_Render_Obj();
    ASSERT_NE(ship_model, nullptr);
    EXPECT_EQ(ship_model->Peek_Scene(), view->Get_World_Scene()) << "the player's ship is in the space scene again";
  }
  {
    const png::Image shot = Screen("e2e_15_takeoff");
    EXPECT_GT(Lit_Share(shot), 0.05);
    // The takeoff camera films the ship as it lifts off.
    const int hull = Count(shot, -100, 60, 100, -60, Lit_Hull);
    EXPECT_GT(hull, 500) << "the ship in the takeoff camera (" << hull << " pixels)";
  }
  cameras->Add_Request(CameraManagerClass::REQUEST_CHASE);
  Simulate_Ms(100);
  EXPECT_EQ(cameras->Get_State(), CameraManagerClass::STATE_CHASE);

  // ---- the scripted movie, to its end ----
  Folder.Write_Text("moviescript.txt", Sample_Movie_Script());
  client->ClientClass::Set_Debug_Mode(true);
  const int32_t before = client->Get_Client_Type();
  plat::window::Post_Key(VK_CONTROL, true);
  plat::window::Post_Key(VK_SHIFT, true);
  plat::window::Post_Key('M', true);
  plat::window::Post_Key('M', false);
  plat::window::Post_Key(VK_SHIFT, false);
  plat::window::Post_Key(VK_CONTROL, false);
  Simulate_Ms(1500);
  ASSERT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_SCRIPTED_MOVIE);
  ASSERT_NE(client->Peek_Scripted_Movie_View(), nullptr);
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Scripted_Movie_View());
  {
    const png::Image shot = Screen("e2e_16_movie");
    EXPECT_GT(Lit_Share(shot), 0.01) << "the movie has faded in";
    EXPECT_EQ(Count(shot, -320, 240, 320, 180, Lit) < 1000, true) << "no cockpit over the movie";
  }
  Simulate_Ms(3000);
  EXPECT_EQ(client->Peek_Scripted_Movie_View(), nullptr);
  EXPECT_EQ(client->Get_Client_Type(), before);
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
  client->ClientClass::Set_Debug_Mode(false);

  // ---- log off to the login screen ----
  client->Log_Off(SpaceClientClass::LOGOFF_LOGIN);
  Sector->Expect_Passing_Others(LogoffRequestPacketClass::TYPE);
  Sector->Send_Raw(LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {});
  Run();
  Simulate_Ms(1000);
  EXPECT_FALSE(Kernel->Contains_Task(game)) << "the game task ended";
  auto* login = dynamic_cast<LoginTaskClass*>(Kernel->Get_Focus_Task());
  ASSERT_NE(login, nullptr) << "the login task has the focus";
  EXPECT_EQ(login->Get_State(), LoginTaskClass::STATE_LOGIN);

  // ---- what the client sent ----
  const std::string transcript = Transcript();
  const char* write = std::getenv("TESS_WRITE_TRANSCRIPTS");
  if (write != nullptr && std::string(write) == "1" && !udp) {
    std::filesystem::create_directories(std::filesystem::path(Transcript_Path()).parent_path());
    std::ofstream(Transcript_Path(), std::ios::binary) << transcript;
  }
  std::ifstream in(Transcript_Path(), std::ios::binary);
  ASSERT_TRUE(in.good()) << "no stored transcript; write it with TESS_WRITE_TRANSCRIPTS=1";
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(transcript, stored.str());
}

TEST_F(ClientEndToEnd, APlayersSessionOverTCP) { Play(false); }

TEST_F(ClientEndToEnd, APlayersSessionOverReliableUDP) { Play(true); }

// The session over TCP on a machine whose texture loader's thread takes its time: every picture it reads
// waits 40 ms of real time first (as on a busy machine, where it gets the processor late). Not run on its
// own: the next test runs it beside the plain session.
TEST_F(ClientEndToEnd, DISABLED_APlayersSessionWhosePicturesAreReadSlowly) {
  Wrap_Files = [this](FileFactoryClass* program_files) {
    SlowFiles = std::make_unique<SlowTextureFiles>(program_files, 40);
    return SlowFiles.get();
  };
  Play(false);
  EXPECT_GT(SlowFiles->Slowed().size(), 20u) << "the loader's thread read its pictures through the slowed files";
}

// The pictures a session takes do not depend on how fast the loader's thread reads: the session over
// TCP and the same session with every picture read slowed run side by side, each in a program of its
// own, and take the same pictures, pixel for pixel. (A wait that let the frames or the clock run on while
// the loader read gave the slowed session other pictures: a screen taken later in its animation, or,
// once the waits had moved the clock past the textures' inactivation time, figures whose environment
// maps were read anew.)
TEST_F(ClientEndToEnd, ItsPicturesDoNotDependOnHowFastTheLoaderReads) {
  const std::string plain = Folder.File("plain"), slowed = Folder.File("slowed");
  std::filesystem::create_directories(plain);
  std::filesystem::create_directories(slowed);
  owntests::ChildStarted runs[] = {
      owntests::Start_In_Child("ClientEndToEnd.APlayersSessionOverTCP", "TESS_PICTURES_DIR=" + plain, Folder.File("plain.txt")),
      owntests::Start_In_Child("ClientEndToEnd.DISABLED_APlayersSessionWhosePicturesAreReadSlowly", "TESS_PICTURES_DIR=" + slowed,
                               Folder.File("slowed.txt"))};
  const owntests::ChildRun plain_run = owntests::Finish(runs[0]), slowed_run = owntests::Finish(runs[1]);
  ASSERT_TRUE(WIFEXITED(plain_run.Status) && WEXITSTATUS(plain_run.Status) == 0) << plain_run.Output;
  ASSERT_TRUE(WIFEXITED(slowed_run.Status) && WEXITSTATUS(slowed_run.Status) == 0) << slowed_run.Output;
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(plain)) {
    const std::string name = entry.path().filename().string();
    png::Image a, b;
    ASSERT_TRUE(png::Read(entry.path().string(), a)) << name;
    ASSERT_TRUE(png::Read(slowed + "/" + name, b)) << name << ": the slowed session took no such picture";
    ASSERT_TRUE(a.Width == b.Width && a.Height == b.Height) << name;
    int differing = 0, far = 0;
    for (size_t i = 0; i + 2 < a.Rgb.size(); i += 3) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.Rgb[i + c]) - int(b.Rgb[i + c])));
      differing += most > 0;
      far += most > PIXEL_THRESHOLD;
    }
    EXPECT_EQ(differing, 0) << name << ": " << far << " pixels differ by more than " << PIXEL_THRESHOLD;
    ++pictures;
  }
  EXPECT_GE(pictures, 16) << "the session's screens";
}

}  // namespace clientendtoend
