// The starbase terminals in the game session entered headless (tests/support/session_run.h) with the
// program's own start-up: the sector server puts a manufacturing lab beside the player (its replicated
// data: one visible recipe category, two recipes, "Validity" 10) and names it the current lab, the
// player enters the starbase, and the view opens its manufacture, refinery, analysis and browser
// terminals. Each request reaches the server in its own byte order (113, 114, 115, 118 most significant
// byte first, 116 least significant first), checked byte for byte at the scripted peer. The screens are
// taken through the program's screen shot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/web_pages.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/inventory/ui_analyze.h"
#include "app/Client/inventory/ui_manufacture.h"
#include "app/Client/inventory/ui_refinery.h"
#include "app/Client/inventory/ui_station_browser.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkstarbase.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/qf3d.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/Tools/Pelloran/screen_probe.h"

namespace terminal_session_test {

using sessionscripts::Lab_Object;
using sessionscripts::Lab_Set;
using sessionscripts::Lounge_Message;
using sessionscripts::Starbase_Set;

constexpr int32_t STATION_ID = 300;
constexpr int32_t LAB_ID = 700;
constexpr int32_t MARKER = 4322;

std::vector<uint8_t> Big(int16_t type, int32_t a, int32_t b) {
  std::vector<uint8_t> payload;
  for (int32_t v : {a, b})
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  return Message_Bytes(type, payload);
}
std::vector<uint8_t> Little(int16_t type, int32_t a, int32_t b) {
  std::vector<uint8_t> payload;
  for (int32_t v : {a, b})
    for (int shift = 0; shift <= 24; shift += 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  return Message_Bytes(type, payload);
}

// The screens the production start-up made, noted as they are made.
InterfaceClass* g_made[10] = {};
StarbaseFacilityHooks g_production;

// The lab's recipes, as the server answers a category or a refinery's opening.
sessionpeer::ScriptMessage Recipes_Update() {
  ManufacturingLabAuxData lab(LAB_ID);
  lab.Attach_As_Root();
  lab.KnownFormula->Get_Element(0)->ItemName->Set("Pulse Laser");
  lab.KnownFormula->Get_Element(0)->ItemID->Value = 5001;
  lab.KnownFormula->Get_Element(1)->ItemName->Set("Ion Drive");
  lab.KnownFormula->Get_Element(1)->ItemID->Value = 0x01020304;
  AuxUpdateWriter writer;
  for (int i = 0; i < 2; ++i) {
    writer.Send(lab.KnownFormula->Get_Element(i)->ItemName);
    writer.Send(lab.KnownFormula->Get_Element(i)->ItemID);
  }
  const std::vector<uint8_t> update = writer.Indexed();
  return sessionpeer::Send("the recipes", AuxDataPacketClass::TYPE, [update](RawPacketClass& raw) {
    raw.Write_Long(LAB_ID);
    raw.Write_Short(static_cast<int16_t>(update.size()));
    raw.Write(update.data(), static_cast<int>(update.size()));
  });
}

// Pixels of a picture about a point in layout units (640 by 480 about the middle, y up) that pass a test.
int Count_Pixels(const png::Image& image, float x, float y, float half_width, float half_height,
                 const std::function<bool(const uint8_t*)>& test) {
  const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
  int count = 0;
  for (int py = int((240.0f - y - half_height) * sy); py < int((240.0f - y + half_height) * sy); ++py)
    for (int px = int((x + 320.0f - half_width) * sx); px < int((x + 320.0f + half_width) * sx); ++px)
      if (px >= 0 && py >= 0 && px < image.Width && py < image.Height && test(image.At(px, py))) ++count;
  return count;
}
bool Letter(const uint8_t* p) { return p[0] > 190 && p[1] > 190 && p[2] > 190; }
bool Blue_Field(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > 110 && p[1] < 130; }
bool Green_Field(const uint8_t* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 20; }
bool Orange_Field(const uint8_t* p) { return p[0] > p[2] + 70 && p[0] > 120; }

class TerminalSessionRun : public sessiontest::SessionRun {
 protected:
  void TearDown() override {
    Driver.Every_Frame = nullptr;
    Probe.Remove();
    SessionRun::TearDown();
    for (InterfaceClass*& made : g_made) made = nullptr;
  }
  // What the last frame drew: each of `texts`, and every label of a button inside its button.
  void Expect_Shown(StarbaseViewClass* view, std::initializer_list<const char*> texts) {
    for (const char* text : texts) EXPECT_TRUE(probe::Was_Drawn(Probe, text)) << text;
    for (const std::string& fault : probe::Labels_Outside_Buttons(Probe, view->Get_Gadget_Manager())) ADD_FAILURE() << fault;
  }
  // The production hooks, wrapped to note the windows they make.
  void Note_Terminals() {
    g_production = Get_Starbase_Facility_Hooks();
    ASSERT_NE(g_production.Create_Manufacturing, nullptr);
    StarbaseFacilityHooks hooks = g_production;
    hooks.Create_Refinery = [](StarbaseViewClass* v, const LayerClass& l) { return g_made[5] = g_production.Create_Refinery(v, l); };
    hooks.Create_Analysis = [](StarbaseViewClass* v, const LayerClass& l) { return g_made[6] = g_production.Create_Analysis(v, l); };
    hooks.Create_Manufacturing = [](StarbaseViewClass* v, const LayerClass& l) {
      return g_made[7] = g_production.Create_Manufacturing(v, l);
    };
    hooks.Create_Station_Browser = [](StarbaseViewClass* v, void* c) { return g_made[9] = g_production.Create_Station_Browser(v, c); };
    Previous = Set_Starbase_Facility_Hooks(hooks);
    Restore = true;
  }
  void Restore_Hooks() {
    if (Restore) Set_Starbase_Facility_Hooks(Previous);
    Restore = false;
  }
  // The wire bytes of every message the client sent since the last call (up to a marker request).
  std::vector<std::vector<uint8_t>> Sent_Since() {
    SpaceClientClass* client = Space_Client();
    RequestSkillStringsPacketClass marker(client->Get_Player_ID(), MARKER);
    client->Send_Packet(&marker);
    Sector->Expect_Passing_Others(RequestSkillStringsPacketClass::TYPE, [](PacketClass& p) {
      return static_cast<RequestSkillStringsPacketClass&>(p).Request == MARKER;
    });
    EXPECT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    std::vector<std::vector<uint8_t>> out;
    const auto& received = Sector->Get_Received();
    for (size_t i = Seen; i + 1 < received.size(); ++i) {
      out.push_back(Wire_Bytes(*received[i]));
    }
    Seen = received.size();
    return out;
  }
  // Only the lab's messages (types 113 to 118).
  static std::vector<std::vector<uint8_t>> Lab_Messages(const std::vector<std::vector<uint8_t>>& sent) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& bytes : sent) {
      if (bytes.size() < size_t(PACKET_HEADER_SIZE)) continue;
      const PacketHeaderStruct header = PacketHeaderStruct::Decode(bytes.data());
      if (header.Type >= 113 && header.Type <= 118) out.push_back(bytes);
    }
    return out;
  }
  // The screen as the program's screen shot takes it, with the cargo page the terminal opens beside
  // itself; checked, and saved when pictures are asked for.
  bool Take_Picture(const std::string& name, png::Image& image) {
    image = Settled_Shot(name, name);
    Simulate_Ms(50);
    if (image.Width == 0) return false;
    Check_Screen(name, image);
    return true;
  }

  StarbaseFacilityHooks Previous;
  probe::FrameProbe Probe;
  bool Restore = false;
  size_t Seen = 0;
};

TEST_F(TerminalSessionRun, TheTerminalsSpeakToTheLabInTheirByteOrders) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  Note_Terminals();
  Probe.Install();
  Driver.Every_Frame = [this] { Probe.Next_Frame(); };
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION_ID));
  o.Objects.push_back(Lab_Object(LAB_ID, [](ManufacturingLabAuxData& lab) {
    lab.Difficulty->Value = ManufacturingDifficultyType(3);
    lab.NegotiatedCost->Value = 250;
    lab.Mode->Value = ManufacturingModeType(2);
  }));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  script.push_back(Lab_Set(LAB_ID));
  // The player's own figure as the server tells it on entry: the rooms show the player.
  script.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
  script.push_back(Starbase_Set(STATION_ID, 0));
  script.push_back(Lounge_Message(STATION_ID));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_NE(client->Get_Manufacture_Object(), nullptr);
  auto* starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  const int32_t player = client->Get_Player_ID();
  Sent_Since();

  // Manufacture: the categories asked for, and the lab's one path straight to its recipes.
  starbase->Open_Facility(StarbaseViewClass::FACILITY_MANUFACTURING, 0);
  auto* manufacture = dynamic_cast<ManufactureInterface*>(g_made[7]);
  ASSERT_NE(manufacture, nullptr);
  EXPECT_TRUE(manufacture->Is_Active());
  Simulate_Ms(600);
  EXPECT_EQ(Lab_Messages(Sent_Since()), (std::vector<std::vector<uint8_t>>{Big(113, player, 1), Big(114, player, 140)}));
  EXPECT_EQ(manufacture->Get_Level(), ManufactureInterface::LEVEL_LIST);
  sessionpeer::Add_To_Peer(*Sector, {Recipes_Update()});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  manufacture->Handle_Command(ManufactureInterface::COMMAND_LINE0 + 1);
  Simulate_Ms(600);
  EXPECT_EQ(manufacture->Get_Line(0), "Pulse Laser");
  EXPECT_EQ(manufacture->Get_Line(1), "Ion Drive");
  {
    // What the picture showed: the chosen path's three icons in the headers (top category blue, second
    // level green, third orange), the two recipes on the first lines of the list and nothing below them,
    // the icon rows withdrawn while the list shows.
    png::Image image;
    ASSERT_TRUE(Take_Picture("terminal_manufacture", image));
    // The screen lies left of the cargo page, its middle at (-103, 78).
    EXPECT_GT(Count_Pixels(image, -293, 182, 12, 5, Blue_Field), 40);
    EXPECT_GT(Count_Pixels(image, -251, 182, 12, 5, Green_Field), 40);
    EXPECT_GT(Count_Pixels(image, -209, 182, 12, 5, Orange_Field), 40);
    EXPECT_GT(Count_Pixels(image, 7, 206, 60, 8, Letter), 20);
    EXPECT_GT(Count_Pixels(image, 7, 185, 60, 8, Letter), 20);
    EXPECT_EQ(Count_Pixels(image, 7, 164, 60, 8, Letter), 0);
    EXPECT_EQ(Count_Pixels(image, -293, 142, 17, 17, Blue_Field), 0);
    Expect_Shown(starbase, {"Go", "Pulse Laser", "Ion Drive"});
  }
  {
    // Resting on them: the headers name the chosen path's categories, the buttons what they do.
    const struct {
      uint32_t Command;
      const char* Text;
    } tips[] = {{ManufactureInterface::COMMAND_HEADER0, "Ship equipment"},
                {ManufactureInterface::COMMAND_HEADER0 + 1, "Devices and drones"},
                {ManufactureInterface::COMMAND_HEADER0 + 2, "Other devices and drones"},
                {ManufactureInterface::COMMAND_RECENT, "Recently made items"},
                {ManufactureInterface::COMMAND_GO, "Make the chosen item"}};
    for (const auto& tip : tips) EXPECT_EQ(Hover_Tool_Tip(manufacture->Peek_Gadget_Of(tip.Command)), tip.Text) << tip.Command;
    Mouse_Away();
  }
  EXPECT_TRUE(manufacture->Is_Go_Enabled());
  manufacture->Handle_Command(ManufactureInterface::COMMAND_GO);
  Simulate_Ms(100);
  EXPECT_EQ(Lab_Messages(Sent_Since()), (std::vector<std::vector<uint8_t>>{Big(115, player, 0x01020304), Big(118, player, 1)}));
  starbase->Request_Reset();
  Simulate_Ms(3000);
  EXPECT_FALSE(starbase->Is_Facility_Open());
  {
    const auto sent = Lab_Messages(Sent_Since());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], Big(118, player, 0));
    EXPECT_EQ(sent.back(), Big(113, player, 0));
  }

  // Refinery: its recipe travels least significant byte first.
  starbase->Open_Facility(StarbaseViewClass::FACILITY_REFINERY, 0);
  auto* refinery = dynamic_cast<RefineryInterface*>(g_made[5]);
  ASSERT_NE(refinery, nullptr);
  Simulate_Ms(100);
  EXPECT_EQ(Lab_Messages(Sent_Since()), (std::vector<std::vector<uint8_t>>{Big(113, player, 4)}));
  sessionpeer::Add_To_Peer(*Sector, {Recipes_Update()});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  EXPECT_EQ(refinery->Get_Line(1), "Ion Drive");
  refinery->Handle_Command(RefineryInterface::COMMAND_LINE0 + 1);
  Simulate_Ms(100);
  EXPECT_EQ(Lab_Messages(Sent_Since()), (std::vector<std::vector<uint8_t>>{Little(116, player, 0x01020304)}));
  {
    // The refinery's recipes on its first two lines, the third empty, the go label; the facility's
    // name over it and the captions of its credits and cost.
    png::Image image;
    ASSERT_TRUE(Take_Picture("terminal_refinery", image));
    EXPECT_GT(Count_Pixels(image, -113, 197, 60, 8, Letter), 20);
    EXPECT_GT(Count_Pixels(image, -113, 178, 60, 8, Letter), 20);
    EXPECT_EQ(Count_Pixels(image, -113, 159, 60, 8, Letter), 0);
    EXPECT_GT(Count_Pixels(image, 57, -58, 40, 10, Letter), 20);
    Expect_Shown(starbase, {"Refining", "Credits", "Cost", "Refine", "Ion Drive"});
  }
  starbase->Request_Reset();
  Simulate_Ms(100);
  Sent_Since();

  // Analysis.
  starbase->Open_Facility(StarbaseViewClass::FACILITY_ANALYSIS, 0);
  auto* analysis = dynamic_cast<AnalyzeInterface*>(g_made[6]);
  ASSERT_NE(analysis, nullptr);
  Simulate_Ms(100);
  EXPECT_EQ(analysis->Get_Slot_Text(1), "Analyze");
  {
    // Go reads "Analyze"; no category icons before an analysis; no attempt or result line yet.
    png::Image image;
    ASSERT_TRUE(Take_Picture("terminal_analysis", image));
    // The screen's middle at (-108, 78).
    EXPECT_GT(Count_Pixels(image, 22, -47, 40, 10, Letter), 20);
    for (float x : {-48.0f, -3.0f, 42.0f}) {
      EXPECT_EQ(Count_Pixels(image, x, 178, 18, 18, Blue_Field), 0) << x;
      EXPECT_EQ(Count_Pixels(image, x, 178, 18, 18, Orange_Field), 0) << x;
    }
    EXPECT_EQ(Count_Pixels(image, -148, 118, 140, 8, Letter), 0);
    EXPECT_EQ(Count_Pixels(image, -148, 93, 140, 8, Letter), 0);
    // The facility's name over it, and the credits, cost and difficulty under their captions.
    Expect_Shown(starbase, {"Analyze", "Return", "Credits", "Cost", "Difficulty", "Moderate", "250"});
  }
  starbase->Request_Reset();
  Simulate_Ms(100);
  {
    const auto sent = Lab_Messages(Sent_Since());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), Big(113, player, 2));
  }

  // The station browser: twenty updates, and the page host shows nothing.
  starbase->Open_Facility(StarbaseViewClass::FACILITY_STATION_BROWSER, 0);
  auto* browser = dynamic_cast<StationBrowserInterface*>(g_made[9]);
  ASSERT_NE(browser, nullptr);
  Simulate_Ms(1000);
  EXPECT_TRUE(browser->Is_Page_Requested());
  EXPECT_FALSE(WebBrowserPagesClass::Get_Instance().Query_Page(StationBrowserInterface::PAGE));
  starbase->Request_Reset();
  Simulate_Ms(100);
  EXPECT_FALSE(starbase->Is_Facility_Open());
  Restore_Hooks();
}

}  // namespace terminal_session_test
