// The session's own PDA in the game session entered headless (tests/support/session_run.h), driven by the
// player's keys alone (the sample set's "control_keys.ini"): the session shows its PDA with the main view,
// so that each PDA key opens its page; the radar's labels draw under the PDA's pages; and the player trade
// window and the cargo page that the trade opens sort as their windows do, the one shown last on top and
// a click bringing the other to the front. The program's screen shots are kept with TESS_PICTURES_DIR.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/character/ui_cinfo.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/gutter_radar.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/target_reticle.h"
#include "app/Client/hud/ui_ping.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_transaction.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/ship_equip_pip.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/sbaseview.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkstarbase.h"
#include "app/input/input.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/session_scripts.h"

namespace pdasession {

using sessionscripts::Lounge_Message;
using sessionscripts::Starbase_Set;

constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t STATION = 300;

class PDASessionRun : public sessiontest::SessionRun {
 protected:
  // The sector with the player's ship, another ship and a station straight ahead (2000 units).
  void Open_Sector() {
    ASSERT_FALSE(std::filesystem::exists(Folder.Get_Path() + "/control_keys.ini")) << "the sample set's keys only";
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
    o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
    o.Objects.push_back(sessionpeer::Sample_Station(STATION));
    // The player's character as the server tells it on entry: the figure's description (the character
    // window shows its name) and the player's record (the missions page lists its missions, none yet).
    sessionpeer::Script opening = sessionpeer::Opening_Script(o);
    opening.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
    opening.push_back(sessionpeer::Player_Record_Update("character", [](PlayerRecordClass&) {}));
    sessionpeer::Add_To_Peer(*Sector, opening);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    PDA = As_PDA(Space_Client()->Peek_PDA());
    ASSERT_NE(PDA, nullptr);
  }
  // A key pressed and let go (with Shift held when asked), then time for the chair to turn.
  void Key(int vk, bool shift = false) {
    if (shift) plat::window::Post_Key(VK_SHIFT, true);
    plat::window::Post_Key(vk, true);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false);
    if (shift) plat::window::Post_Key(VK_SHIFT, false);
    Simulate_Ms(700);
  }
  void Send(const sessionpeer::Script& script, uint32_t ms = 300) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(ms);
  }
  // The pages open now, as a bit set (1 << page).
  int Open_Pages() const {
    int open = 0;
    for (int page = 0; page < PDAInterface::PAGE_COUNT; ++page)
      if (PDA->Is_Page_Open(page)) open |= 1 << page;
    return open;
  }
  // Pixels in the rectangle (screen pixels, right and bottom excluded) that pass the test.
  template <class Test>
  static int Count(const png::Image& image, int left, int top, int right, int bottom, Test test) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.Height); ++y)
      for (int x = std::max(left, 0); x < std::min(right, image.Width); ++x)
        if (test(image.At(x, y))) ++n;
    return n;
  }
  // The order in which the main view's windows draw, back to front.
  std::vector<InterfaceClass*> Draw_Order() const {
    auto* scene = As_Interface_Scene(Space_Client()->Peek_Main_View()->Get_Interface_Scene());
    return scene != nullptr ? scene->Get_Sort_List()->Order() : std::vector<InterfaceClass*>{};
  }
  int Draw_Position(InterfaceClass* window) const {
    const std::vector<InterfaceClass*> order = Draw_Order();
    auto at = std::find(order.begin(), order.end(), window);
    return at != order.end() ? int(at - order.begin()) : -1;
  }
  PDAInterface* PDA = nullptr;
};

// Every PDA key of the sample set, pressed by the player: the page it opens (or closes), in turn.
TEST_F(PDASessionRun, EachPDAKeyOpensItsPage) {
  Open_Sector();
  EXPECT_TRUE(PDA->Is_Active()) << "the session shows its PDA with the main view";
  EXPECT_EQ(PDA->Get_View(), Space_Client()->Peek_Main_View());
  StarmapInterface* starmap = PDA->Peek_Starmap();
  ASSERT_NE(starmap, nullptr);
  auto* info = dynamic_cast<CharacterInfoMenuInterface*>(PDA->Get_Page_Window(PDAInterface::PAGE_CHARACTER));
  ASSERT_NE(info, nullptr);
  constexpr int CARGO = 1 << PDAInterface::PAGE_CARGO, EQUIPMENT = 1 << PDAInterface::PAGE_EQUIPMENT,
                CHARACTER = 1 << PDAInterface::PAGE_CHARACTER, STARMAP = 1 << PDAInterface::PAGE_STARMAP;
  struct Case {
    const char* What;
    int Key;
    bool Shift;
    int Pages;      // the open pages after the key
    int Map;        // the star map screen's map while it is open (-1: not asked)
    int Character;  // the character window's page while it is open (0: not asked)
  };
  const Case cases[] = {
      {"F7 Nav Map", VK_F1 + 6, false, STARMAP, StarmapInterface::MAP_STAR, 0},
      {"Shift+M Galaxy Map", 'M', true, STARMAP, StarmapInterface::MAP_GALAXY, 0},
      {"M Nav Map switches back", 'M', false, STARMAP, StarmapInterface::MAP_STAR, 0},
      {"M again closes", 'M', false, 0, -1, 0},
      {"F8 Galaxy Map", VK_F1 + 7, false, STARMAP, StarmapInterface::MAP_GALAXY, 0},
      {"C Character closes the map", 'C', false, CHARACTER, -1, CharacterInfoMenuInterface::PAGE_ATTRIBUTES},
      {"L Missions switches the tab", 'L', false, CHARACTER, -1, CharacterInfoMenuInterface::PAGE_MISSIONS},
      {"F6 Missions again closes", VK_F1 + 5, false, 0, -1, 0},
      {"F2 Character", VK_F1 + 1, false, CHARACTER, -1, CharacterInfoMenuInterface::PAGE_ATTRIBUTES},
      {"B Cargo", 'B', false, CARGO, -1, 0},
      {"F4 Cargo again closes", VK_F1 + 3, false, 0, -1, 0},
      {"I Equipment opens the cargo page first", 'I', false, CARGO | EQUIPMENT, -1, 0},
      {"F3 Equipment again closes both", VK_F1 + 2, false, 0, -1, 0},
      {"V Vault is refused in space", 'V', false, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Key(c.Key, c.Shift);
    EXPECT_EQ(Open_Pages(), c.Pages);
    if (c.Map >= 0) {
      EXPECT_TRUE(starmap->Is_Showing(c.Map));
    }
    if (c.Character != 0) {
      EXPECT_EQ(info->Get_Current_Page(), c.Character);
    }
  }
  // F9 shows and hides the connection window.
  ASSERT_NE(PDA->Peek_Ping(), nullptr);
  Key(VK_F1 + 8);
  EXPECT_TRUE(PDA->Peek_Ping()->Is_Active());
  Key(VK_F1 + 8);
  EXPECT_FALSE(PDA->Peek_Ping()->Is_Active());
}

// The PDA follows the session into the starbase view and back: an open page closes on the way, the vault
// key opens the cargo and vault pages inside, the map keys open nothing there.
TEST_F(PDASessionRun, ThePDAGoesWithThePlayerIntoTheStarbase) {
  Open_Sector();
  Key('B');
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  // The player's own figure as the server tells it, then the starbase order and its rooms.
  Send({sessionscripts::Figure(Space_Client()->Get_Player_ID(), "Ilsa", "Marr"), Starbase_Set(STATION, 0), Lounge_Message(STATION)}, 500);
  SpaceClientClass* client = Space_Client();
  ASSERT_TRUE(client->In_Starbase_View());
  EXPECT_EQ(PDA->Get_View(), client->Peek_Starbase_View());
  EXPECT_TRUE(PDA->Is_Active());
  EXPECT_EQ(Open_Pages(), 0) << "the page open in space closed with the change of view";
  // The player's records as the server sends them, with the vault's slots, all empty.
  Send({sessionpeer::Player_Record_Update("the player's records", [](PlayerRecordClass&) {})}, 200);
  Key('V');
  EXPECT_EQ(Open_Pages(), (1 << PDAInterface::PAGE_CARGO) | (1 << PDAInterface::PAGE_VAULT));
  EXPECT_EQ(PDA->Get_Page_Window(PDAInterface::PAGE_VAULT)->Get_View(), client->Peek_Starbase_View());
  {
    // The vault's window over the hangar left of the cargo page, its gold title at its top.
    const png::Image shot = Screen_Shot("pda_starbase_vault");
    auto yellow = [](const uint8_t* p) { return p[0] > 140 && p[1] > 120 && p[0] - p[2] > 60; };
    EXPECT_GT(Count(shot, 118, 80, 162, 100, yellow), 20) << "the vault's title";
    auto slot_blue = [](const uint8_t* p) { return p[2] > 100 && p[0] < 60; };
    EXPECT_GT(Count(shot, 38, 110, 338, 410, slot_blue), 20000) << "the vault's slot buttons";
  }
  Key('V');
  EXPECT_EQ(Open_Pages(), 0);
  Key('M');
  Key(VK_F1 + 7);
  EXPECT_EQ(Open_Pages(), 0) << "no maps in a starbase";

  Send({Starbase_Set(STATION, 1)}, 1500);
  ASSERT_FALSE(client->In_Starbase_View());
  EXPECT_EQ(PDA->Get_View(), client->Peek_Main_View());
  EXPECT_TRUE(PDA->Is_Active());
  Key('M');
  EXPECT_EQ(Open_Pages(), 1 << PDAInterface::PAGE_STARMAP) << "the map again in space";
}

// The radar's labels over space (the target's on the screen's edge, the name and distance of the station
// under the mouse in the middle) draw under a PDA page opened over them, and stay over space beside it.
TEST_F(PDASessionRun, TheRadarsLabelsDrawUnderThePDAsPages) {
  Open_Sector();
  SpaceClientClass* client = Space_Client();
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  auto* radar = static_cast<RadarSystemClass*>(view->Peek_Windows().Radar);
  auto* gutter = static_cast<GutterRadarClass*>(view->Peek_Windows().GutterRadar);
  ASSERT_TRUE(radar != nullptr && gutter != nullptr);
  ClientObjectClass* other = client->Find_Object(OTHER_SHIP);
  ClientObjectClass* station = client->Find_Object(STATION);
  ASSERT_TRUE(other != nullptr && station != nullptr);
  radar->Set_Target(other);
  GutterDataClass* station_data = DataBinder::Get<GutterDataClass>(station, false);
  ASSERT_NE(station_data, nullptr);
  Input_Set_Mouse_Position(station_data->Get_Icon_X(), station_data->Get_Icon_Y());
  Simulate_Ms(300);
  ASSERT_EQ(radar->Get_Mouse_Over(), station);
  FontSys* distance = gutter->Peek_Mouse_Reticle()->Peek_Distance_Text();
  ASSERT_NE(distance, nullptr);
  ASSERT_NE(distance->Peek_Scene(), nullptr);

  // The labels' yellow text: red and green well above blue (the page's slots and frames are blue or grey).
  auto yellow = [](const uint8_t* p) { return p[0] > 140 && p[1] > 120 && p[0] - p[2] > 60; };
  auto bright = [](const uint8_t* p) { return p[0] > 140 && p[1] > 140; };
  const png::Image before = Screen_Shot("pda_labels_before");
  // The station's icon on the screen (the mouse stands on it): its name starts at the icon and runs to
  // the right, its distance below; the boxes leave out the yellow mouse-over mark on the icon itself.
  const int ix = int(station_data->Get_Icon_X() * float(before.Width));
  const int iy = int(station_data->Get_Icon_Y() * float(before.Height));
  const int name_ink = Count(before, ix + 10, iy - 10, ix + 92, iy + 10, yellow);
  const int distance_ink = Count(before, ix, iy + 20, ix + 40, iy + 40, bright);
  const int target_ink = Count(before, 10, 305, 185, 322, bright);
  EXPECT_GT(name_ink, 30) << "the station's name beside its icon at " << ix << "," << iy;
  EXPECT_GT(distance_ink, 15) << "its distance under the name";
  EXPECT_GT(target_ink, 100) << "the target's name on the left edge";

  // The equipment page (with the cargo page right of it) lies over the screen's middle and its left edge.
  Key('I');
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  ASSERT_NE(distance->Peek_Scene(), nullptr) << "the labels are still shown, under the page";
  const png::Image over = Screen_Shot("pda_labels_under_equipment");
  EXPECT_EQ(Count(over, ix + 10, iy - 10, ix + 92, iy + 10, yellow), 0) << "no name over the equipment page";
  EXPECT_LT(Count(over, 10, 305, 185, 322, bright), target_ink / 4) << "the target's name under the page";
  Input_Set_Mouse_Position(0.9f, 0.2f);
  Simulate_Ms(300);
  Screen_Shot("pda_labels_mouse_away");
}

// The trade opens the cargo page beside its window: the page, shown after the trade window, draws after
// it; a click on the trade window brings it to the front, and the equipment page opened by its key comes
// over it again. The page and the window lie side by side and both show whole.
TEST_F(PDASessionRun, TheWindowShownLastDrawsOverTheTradeWindow) {
  Open_Sector();
  PlayerTradeInterface* trade = Trade_Window_Of(Space_Client()->Peek_Main_View());
  ASSERT_NE(trade, nullptr);
  Send({sessionpeer::Send("trade", TradePacketClass::TYPE,
                          [](RawPacketClass& raw) {
                            raw.Write_Long(OTHER_SHIP);
                            raw.Write_Byte(0);
                          })},
       800);
  ASSERT_TRUE(trade->Is_Active());
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO)) << "the trade opened the cargo page";
  InterfaceClass* cargo = PDA->Get_Page_Window(PDAInterface::PAGE_CARGO);
  EXPECT_GT(Draw_Position(cargo), Draw_Position(trade)) << "the page shown last draws over the trade window";
  // The page opens beside the window, on the screen's right: the page's second slot of its first row
  // and the window's title both show, whichever of the two is in front.
  auto slot_blue = [](const uint8_t* p) { return p[2] > 100 && p[0] < 60; };
  auto yellow = [](const uint8_t* p) { return p[0] > 140 && p[1] > 120 && p[0] - p[2] > 60; };
  const png::Image page_over = Screen_Shot("pda_trade_cargo_over");
  const int slot_ink = Count(page_over, 645, 170, 683, 208, slot_blue);
  EXPECT_GT(slot_ink, 1000) << "the cargo page's slot";
  EXPECT_GT(Count(page_over, 215, 77, 265, 93, yellow), 20) << "the trade window's title beside the page";

  // A click on the trade window brings it to the front.
  Click_Pixel(190, 200, 100);
  EXPECT_GT(Draw_Position(trade), Draw_Position(cargo)) << "the clicked trade window draws over the page";
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  const png::Image trade_over = Screen_Shot("pda_trade_over_cargo");
  EXPECT_GT(Count(trade_over, 645, 170, 683, 208, slot_blue), slot_ink * 3 / 4) << "the page's slot beside the window";
  const int title_ink = Count(trade_over, 215, 77, 265, 93, yellow);
  EXPECT_GT(title_ink, 20) << "the trade window's title";

  // The equipment page, opened by its key now, is shown last and draws over both.
  Key('I');
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  InterfaceClass* equipment = PDA->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT);
  EXPECT_GT(Draw_Position(equipment), Draw_Position(trade));
  {
    // Each of the page's fifteen statistics beside its name.
    probe::FrameProbe texts;
    texts.Install();
    Driver.Every_Frame = [&texts] { texts.Next_Frame(); };
    Simulate_Ms(100);
    for (const char* name : {"Hull", "Defense", "Missile Def.", "Speed", "Warp Speed", "Turn Rate", "Scan Range", "Visibility", "Impact",
                             "Explosive", "Plasma", "Energy", "EMP", "Chemical", "Psionic"})
      EXPECT_TRUE(probe::Was_Drawn(texts, name)) << name;
    Driver.Every_Frame = nullptr;
    texts.Remove();
  }
  const png::Image equipment_over = Screen_Shot("pda_trade_equipment");
  // The cockpit bar above the page stays in sight: its gold speed figures.
  EXPECT_GT(Count(equipment_over, 190, 30, 236, 56, yellow), 20) << "the cockpit's speed above the page";
  EXPECT_EQ(Count(equipment_over, 215, 77, 265, 93, yellow), 0) << "the equipment page covers the trade's title";
  EXPECT_GT(Count(equipment_over, 645, 170, 683, 208, slot_blue), slot_ink * 3 / 4) << "the cargo page beside the equipment page";
  // The page's ship picture stays inside the page: nothing of it between the page and the cargo page,
  // where space shows.
  auto lit = [](const uint8_t* p) { return p[0] > 30 && std::abs(int(p[0]) - int(p[2])) < 40; };
  EXPECT_LT(Count(equipment_over, 549, 150, 560, 260, lit), 300) << "no ship right of the page";
}

// The equipment page shows the player's ship in its picture: the page's frame "ship" carries the bones
// "tl" and "br" between which the picture is drawn, the picture joins the view, and the lit ship shows
// inside the frame, none of it on the page's body beside the frame.
TEST_F(PDASessionRun, TheEquipmentPageShowsTheShipInsideItsPictureFrame) {
  Open_Sector();
  Key('I');
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  auto* equipment = dynamic_cast<PDAEquipInterface*>(PDA->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT));
  ASSERT_TRUE(equipment != nullptr && equipment->Peek_Model() != nullptr);
  RenderObjClass* frame = equipment->Peek_Model()->Get_Sub_Object_By_Name("ship");
  ASSERT_NE(frame, nullptr);
  EXPECT_GT(frame->Get_Bone_Index("tl"), 0);
  EXPECT_GT(frame->Get_Bone_Index("br"), 0);
  frame->Release_Ref();
  ShipEquipPIP* picture = equipment->Peek_Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(picture->Peek_View(), nullptr) << "the picture joined the view";
  const png::Image shot = Screen_Shot("pda_equipment_ship");
  // The frame spans x -276..-148 and y 158..62 in layout units: screen pixels 55..215 and 102..222. Its
  // own colour is the dark inset (14, 16, 26); the page's body round it (30, 34, 48), in the narrow gaps
  // to the weapon mounts on its left and the system mounts on its right and under it.
  const auto away_from = [](int r, int g, int b) {
    return [r, g, b](const uint8_t* p) { return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 45; };
  };
  EXPECT_GT(Count(shot, 58, 105, 212, 219, away_from(14, 16, 26)), 1500) << "the ship in the frame";
  EXPECT_LT(Count(shot, 51, 105, 54, 219, away_from(30, 34, 48)), 20) << "nothing of the ship on the body left of the frame";
  EXPECT_LT(Count(shot, 216, 105, 219, 219, away_from(30, 34, 48)), 20) << "nothing of the ship on the body right of the frame";
  EXPECT_LT(Count(shot, 58, 224, 212, 231, away_from(30, 34, 48)), 20) << "nothing of the ship on the body under the frame";
  // The whole ship lies inside the frame: its picture leaves a margin of the frame's own colour on every
  // side (the nearest end, the nose, would run out of a frame that shows the ship too large).
  EXPECT_LT(Count(shot, 56, 103, 214, 106, away_from(14, 16, 26)) + Count(shot, 56, 218, 214, 221, away_from(14, 16, 26)) +
                Count(shot, 56, 103, 59, 221, away_from(14, 16, 26)) + Count(shot, 211, 103, 214, 221, away_from(14, 16, 26)),
            20)
      << "the ship's picture reaches the frame's edges";
  // Over the frame (pixels 41..229 and 80..100) the ship's name stands as a title on the page's body; the
  // ship here has an empty name, and no empty field of the inset's colour is left in its place.
  const auto inset = away_from(14, 16, 26);
  EXPECT_LT(Count(shot, 45, 82, 225, 98, [&inset](const uint8_t* p) { return !inset(p); }), 20) << "an empty name field over the ship";
}

// An item dragged out of the cargo page and let go over space: the session asks before destroying it.
// "No" (its key) keeps the first item and sends nothing; the second item, asked again, "Yes" clicked:
// its destruction is the first Inventory message the server receives, and the server alone empties
// the slot.
TEST_F(PDASessionRun, DroppingACargoItemInSpaceAsksAndTheAnswerReachesTheServer) {
  Open_Sector();
  constexpr int32_t ITEM = 1001;  // the sample set's "Pulse Laser"
  const int32_t ship = Space_Client()->Get_Second_Object_ID();
  Send({sessionscripts::Item_Template(ITEM, "Pulse Laser", ITEM), sessionscripts::Ship_Update(ship, [](ShipAuxData& data) {
          for (int s = 0; s < 2; ++s) {
            data.Inventory->Cargo->Get_Element(s)->ItemTemplateID->Value = ITEM;
            data.Inventory->Cargo->Get_Element(s)->StackCount->Value = 1;
          }
        })});
  Key('B');
  ASSERT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  auto* cargo = dynamic_cast<PDACargoInterface*>(PDA->Get_Page_Window(PDAInterface::PAGE_CARGO));
  ASSERT_NE(cargo, nullptr);
  ASSERT_NE(cargo->Peek_Inv_Data(), nullptr);
  ASSERT_EQ(cargo->Peek_Inv_Data()->Get_Inventory_Peek().Get_Item_Template_ID(1), ITEM);
  const auto px = [](float x) { return int((x + 320.0f) / 640.0f * 800.0f); };
  const auto py = [](float y) { return int((240.0f - y) / 480.0f * 600.0f); };
  // Pressed on the slot's item, carried in steps to open space left of the screen's middle, let go there.
  const auto drag_into_space = [&](int32_t from_slot) {
    SlotDataGadget* from = nullptr;
    for (SlotDataGadget* gadget : cargo->Get_Slot_Gadgets())
      if (gadget->Get_Slot() == from_slot) from = gadget;
    probe::Box slot;
    ASSERT_TRUE(from != nullptr && probe::Control_Box(from, slot));
    const float from_x = (slot.Left + slot.Right) / 2, from_y = (slot.Top + slot.Bottom) / 2;
    const float to_x = -120.0f, to_y = 60.0f;
    plat::window::Post_Mouse_Move(px(from_x), py(from_y));
    Simulate_Ms(50);
    plat::window::Post_Mouse_Button(1, true, px(from_x), py(from_y));
    Simulate_Ms(50);
    for (int step = 1; step <= 4; ++step) {
      const float t = float(step) / 4.0f;
      plat::window::Post_Mouse_Move(px(from_x + (to_x - from_x) * t), py(from_y + (to_y - from_y) * t));
      Simulate_Ms(50);
    }
    plat::window::Post_Mouse_Button(1, false, px(to_x), py(to_y));
    Simulate_Ms(200);
  };
  DialogBoxClass* box = View_Dialog_Box();
  ASSERT_NE(box, nullptr);

  drag_into_space(0);
  ASSERT_TRUE(box->Is_Active()) << "the question shows";
  EXPECT_STREQ(box->Get_Type_Name(), InvTransaction::DUMP_DIALOG);
  EXPECT_EQ(Shown_Dialog().Text, "Destroy the items? They cannot be recovered.");
  EXPECT_EQ(Shown_Dialog().Options, (std::vector<std::string>{"No", "Yes"}));
  Screen_Shot("pda_dump_question");
  plat::window::Post_Key(VK_ESCAPE, true);
  plat::window::Post_Key(VK_ESCAPE, false);
  Simulate_Ms(100);
  EXPECT_FALSE(box->Is_Active()) << "\"No\" closes the question";
  EXPECT_EQ(cargo->Peek_Transaction()->Get_State(), InvTransaction::TRANSACTION_IDLE);

  drag_into_space(1);
  ASSERT_TRUE(box->Is_Active()) << "asked again";
  Sector->Expect_Passing_Others(InventoryPacketClass::TYPE, Same_As(InventoryPacketClass(Space_Client()->Get_Player_ID(),
                                                                                         INV_CARGO, 1, INV_DUMP, -1, 1)));
  ASSERT_TRUE(Click_Dialog_Option(1));  // "Yes"
  ASSERT_TRUE(Sector->Run()) << "the first Inventory message is the second item's destruction\n"
                             << Sector->Transcript_Text();
  EXPECT_FALSE(box->Is_Active());
  EXPECT_EQ(cargo->Peek_Inv_Data()->Get_Inventory_Peek().Get_Item_Template_ID(1), ITEM) << "the client destroys nothing itself";
}

}  // namespace pdasession
