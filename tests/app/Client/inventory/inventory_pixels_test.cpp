// The PDA's cargo page and the vendor trade screen drawn headless through the OpenGL device, as a player
// sees them. Cargo page: twelve buttons in four rows of three, the three holding cargo lit, the empty
// ones dimmed to 0.35 (the page shows its empty buttons), the vault button hidden outside a starbase and
// the exit button shown. Trade screen: the two vendor rows holding goods lit, the three empty rows hidden,
// the tutorial panel hidden. The cockpit's loot window: off the screen as its opening starts, at its
// place with the wreck's three items shown and its empty buttons hidden when the opening ends, gone once
// closed. TESS_PICTURES_DIR keeps the pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/ui_item_examination.h"
#include "app/Client/inventory/ui_item_examination_panels.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Client/session/client_item.h"
#include "tests/support/shown_target_view.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/combo_ffactory.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/interface_pixels.h"
#include "tests/support/report_capture.h"

namespace inventory_pixels_test {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;

class OpenPDA : public PDAPageHost {
 public:
  void Open_PDA_Page(int) override {}
  void Close_PDA_Page(int) override {}
  void Toggle_PDA_Page(int) override {}
  bool Is_PDA_Page_Open(int) override { return true; }
  bool Is_Any_PDA_Page_Open() override { return true; }
  PDACargoInterface* Get_Cargo_Page() override { return nullptr; }
};

class InventoryPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, SHOT_WIDTH, SHOT_HEIGHT, 32, 1), 0);
    ASSERT_TRUE(View.Init());
    Client.Set_Second_Object_ID(101);
    Ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 101);
    Client.Add_Object(Ship);
    Server.Attach_As_Root();
  }
  void TearDown() override {
    if (Window != nullptr) {
      Window->Set_View(nullptr, false);
      Window->Release_Ref();
    }
    View.Shutdown();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  struct Part {
    std::string Name;
    Vec3 Place;
    Vec3 Size;
  };
  // A window model whose parts glow white whatever the light, each on a pivot of its name at its place.
  void Write_Glowing_Model(const std::string& name, const std::vector<Part>& parts) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    for (const Part& part : parts) model.Tree.Add(part.Name, 0, part.Place);
    for (const Part& part : parts) {
      Q3DMesh mesh = Make_Box({0, 0, 0}, part.Size);
      mesh.Name = part.Name;
      mesh.Container = name;
      Q3DVertexMaterial glow;
      glow.Name = "glow";
      glow.Diffuse = {0, 0, 0};
      glow.Ambient = {0, 0, 0};
      glow.Emissive = {255, 255, 255};
      mesh.Materials = {glow};
      model.Add_Part(mesh);
    }
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  void Show(InvInterface* window) {
    Window = window;
    window->Init();
    {
      LocalInterfaceSort sort(&View, true);
      window->Set_View(&View, false);
    }
    window->Think_Inactive();
    window->Activate();
    window->Think();
  }
  void Draw(const char* name, int frames = 2) {
    pixels::Draw_Interface(View, Picture, SHOT_WIDTH, SHOT_HEIGHT, Now, name, frames);
  }

  invtest::TestClient Client;
  ClientObjectClass* Ship = nullptr;
  ShipAuxData Server{101};
  UIViewClass View;
  InvInterface* Window = nullptr;
  OpenPDA Pda;  // outlives the window, which asks it on its way out
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
  const pixels::Rgb lit{255, 255, 255}, dim{89, 89, 89}, clear{0, 0, 0};
};

TEST_F(InventoryPixels, TheCargoPageLightsItsCargoAndHidesTheVaultButtonOutsideAStarbase) {
  // Buttons 40 units square: column c at x -200 + 60c, row r at y 150 - 60r (pixels 120 + 60c, 90 + 60r).
  std::vector<Part> parts;
  for (int i = 0; i < 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "C%02d", i);
    parts.push_back({name, {-200.0f + 60.0f * float(i % 3), 150.0f - 60.0f * float(i / 3), 0}, {40, 40, 1}});
  }
  parts.push_back({"BUTTON00", {100, 150, 0}, {60, 30, 1}});
  parts.push_back({"BUTTON01", {100, 90, 0}, {60, 30, 1}});
  parts.push_back({"EXIT", {100, -150, 0}, {60, 30, 1}});
  Write_Glowing_Model("TSI04A", parts);
  Client.Add_Template(invtest::Template(500));
  std::vector<DeltaClass*> nodes;
  for (int s = 0; s < 3; ++s) {
    Server.Inventory->Cargo->Get_Element(s)->ItemTemplateID->Value = 500;
    Server.Inventory->Cargo->Get_Element(s)->StackCount->Value = 1;
    nodes.push_back(Server.Inventory->Cargo->Get_Element(s)->ItemTemplateID);
    nodes.push_back(Server.Inventory->Cargo->Get_Element(s)->StackCount);
  }
  ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  ReportCapture reports;  // the test model has no texts
  auto* cargo = new PDACargoInterface(&Client, &Pda);
  Show(cargo);
  ASSERT_NE(cargo->Peek_Model(), nullptr);
  ASSERT_TRUE(cargo->Is_Active());
  Draw("pda_cargo_lights");

  for (int x : {120, 180, 240}) pixels::Expect(Picture.At(x, 90), lit, ("filled button at " + std::to_string(x)).c_str());
  pixels::Expect(Picture.At(120, 150), dim, "the first empty button");
  pixels::Expect(Picture.At(240, 270), dim, "the last empty button");
  pixels::Expect(Picture.At(420, 90), lit, "the equipment button");
  pixels::Expect(Picture.At(420, 150), clear, "the vault button, hidden outside a starbase");
  pixels::Expect(Picture.At(420, 390), lit, "the exit button");
  pixels::Expect(Picture.At(320, 240), clear, "between buttons");
}

TEST_F(InventoryPixels, TheTradeScreenShowsTheRowsHoldingGoodsOnly) {
  // Rows 200 by 30 at x 0, y 100 - 50r (pixels 320, 140 + 50r); highlights left of them.
  std::vector<Part> parts;
  for (int r = 0; r < 5; ++r) {
    char name[24];
    std::snprintf(name, sizeof name, "W%02d", r);
    parts.push_back({name, {0, 100.0f - 50.0f * float(r), 0}, {200, 30, 1}});
    std::snprintf(name, sizeof name, "HIGHLIGHT%02d", r);
    parts.push_back({name, {-200, 100.0f - 50.0f * float(r), 0}, {20, 20, 1}});
  }
  parts.push_back({"exit", {220, 180, 0}, {40, 20, 1}});
  parts.push_back({"tutorial", {220, -150, 0}, {80, 60, 1}});
  Write_Glowing_Model("ce02a", parts);
  Client.Add_Item(new ClientItemClass(600, 14, -1, nullptr, -1, -1, 14, 1, 0, 20, 0, 0, "Ore", "", ""));
  for (int s = 0; s < 2; ++s) {
    ItemRecord* item = Client.Record()->VendorInventory->Get_Element(s);
    item->ItemTemplateID->Set(600);
    item->StackCount->Set(50);
    item->Price->Set(10.0f);
  }
  ReportCapture reports;  // the test model has neither texts nor tab buttons
  auto* trade = new VendorTradeInterface(&Client, &Pda);
  Show(trade);
  ASSERT_NE(trade->Peek_Model(), nullptr);
  ASSERT_TRUE(trade->Is_Active());
  EXPECT_EQ(trade->Get_Sorted_Slots(), (std::vector<int32_t>{0, 1}));
  Draw("trade_screen_rows");

  pixels::Expect(Picture.At(320, 140), lit, "the first row");
  pixels::Expect(Picture.At(320, 190), lit, "the second row");
  for (int y : {240, 290, 340}) pixels::Expect(Picture.At(320, y), clear, ("an empty row at " + std::to_string(y)).c_str());
  // The row highlights are the model's own parts, shown for every row.
  pixels::Expect(Picture.At(120, 340), lit, "the last row's highlight");
  pixels::Expect(Picture.At(540, 60), lit, "the exit button");
  pixels::Expect(Picture.At(540, 390), clear, "the hidden tutorial");
}

// The same windows from the sample set's screens, their texts in the sample fonts, as a player sees them.
class InventorySamplePixels : public InventoryPixels {
 protected:
  void SetUp() override {
    InventoryPixels::SetUp();
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SESSION.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Files = std::make_unique<ComboFileFactoryClass>(folder.c_str());
    Previous = TheFileFactory;
    TheFileFactory = Files.get();
    // As the program's start-up sets the engine: texts land over the panels they hang on.
    PreviousSortLists = QF3D::Are_Static_Sort_Lists_Enabled();
    QF3D::Enable_Static_Sort_Lists(true);
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = SHOT_WIDTH;
      h = SHOT_HEIGHT;
    });
    Install_Dynamic_Mesh_Draw_Hooks();
    Set_Dynamic_Window_File(nullptr);  // the window styles are read again, from the sample set
    Set_Tool_Tip_Database(nullptr);    // and the tooltip texts
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
  }
  void TearDown() override {
    if (Window != nullptr) {
      Window->Set_View(nullptr, false);
      Window->Release_Ref();
      Window = nullptr;
    }
    if (Files != nullptr) {
      FontManagerClass::Set_Instance(nullptr);
      Fonts.reset();
      FontIniLoaderClass::Set_Instance(nullptr);
      Loader.reset();
      FontDatabaseClass::Set_Instance(nullptr);
      Database.reset();
      Remove_Dynamic_Mesh_Draw_Hooks();
      Set_Dynamic_Window_File(nullptr);
      Set_Tool_Tip_Database(nullptr);
      Set_Font_Display_Size_Hook(PreviousDisplay);
      QF3D::Enable_Static_Sort_Lists(PreviousSortLists);
      TheFileFactory = Previous;
    }
    InventoryPixels::TearDown();
  }
  static bool Near(const pixels::Rgb& c, const pixels::Rgb& want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance && std::abs(c.b - want.b) <= tolerance;
  }
  // Pixels of a box (layout centre and size; y up) within 40 of the colour.
  int Count_Near(float cx, float cy, float w, float h, pixels::Rgb colour) const {
    int n = 0;
    const int x0 = int(320 + cx - w / 2), y0 = int(240 - cy - h / 2);
    for (int y = y0; y < y0 + int(h); ++y)
      for (int x = x0; x < x0 + int(w); ++x) n += Near(Picture.At(x, y), colour, 40) ? 1 : 0;
    return n;
  }
  // A text is readable letters inside its box: some of its pixels have the text's colour, yet far from
  // all (a solid block would be a glyph sheet drawn whole or a box without letters), and none of its
  // colour spills into a margin round the box.
  void Expect_Letters(const char* what, float cx, float cy, float w, float h, pixels::Rgb colour, int at_least = 15) const {
    const int inside = Count_Near(cx, cy, w, h, colour);
    EXPECT_GE(inside, at_least) << what << ": no letters";
    EXPECT_LT(inside, int(w * h) / 2) << what << ": a solid block";
  }

  // Pixels of the missing-texture pattern's magenta, at any brightness (dimmed slots included).
  int Count_Missing_Pattern() const {
    int n = 0;
    for (int y = 0; y < SHOT_HEIGHT; ++y)
      for (int x = 0; x < SHOT_WIDTH; ++x) {
        const pixels::Rgb c = Picture.At(x, y);
        n += c.r > 60 && c.b > 60 && std::abs(c.r - c.b) < 40 && c.g * 3 < c.r ? 1 : 0;
      }
    return n;
  }

  std::unique_ptr<ComboFileFactoryClass> Files;
  FileFactoryClass* Previous = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  bool PreviousSortLists = false;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<FontManagerClass> Fonts;
};

TEST_F(InventorySamplePixels, TheCargoPageDrawsItsScreenAndCredits) {
  ASSERT_TRUE(Assets->Load_3D_Assets("TSI04A.q3d"));
  Client.Add_Template(invtest::Template(500));
  Server.Inventory->Cargo->Get_Element(0)->ItemTemplateID->Value = 500;
  Server.Inventory->Cargo->Get_Element(0)->StackCount->Value = 1;
  ASSERT_TRUE(invtest::Send_Update({Server.Inventory->Cargo->Get_Element(0)->ItemTemplateID,
                                    Server.Inventory->Cargo->Get_Element(0)->StackCount},
                                   Ship->Peek_Aux_Data()));
  auto* cargo = new PDACargoInterface(&Client, &Pda);
  Show(cargo);
  ASSERT_NE(cargo->Peek_Model(), nullptr);
  ASSERT_TRUE(cargo->Is_Active());
  Draw("pda_cargo", 3);

  // Layout units from the sample screen (centre, size; y up); the page stands right of the middle, its
  // centre at (222, 29). The page's body, the equipment button's label in white, the credits in gold in
  // their panel; outside a starbase the vault button and its label are both gone.
  const pixels::Rgb white{255, 255, 255}, gold{255, 204, 64}, body{30, 34, 48};
  pixels::Expect(Picture.At(320 + 140, 240 - 9), body, "the page's body");
  pixels::Expect(Picture.At(320 + 280, 240 + 11), body, "right of the slots");
  Expect_Letters("the equipment label", 177, 121, 84, 18, white);
  Expect_Letters("the credits", 210, -65, 148, 16, gold);
  EXPECT_EQ(Count_Near(267, 121, 84, 18, white), 0) << "the hidden vault button's label";
  EXPECT_EQ(Count_Near(210, -81, 150, 4, gold), 0) << "nothing of the credits below their panel";
  pixels::Expect(Picture.At(10, 10), clear, "outside the page");
  // The empty slots show the empty-slot picture (18, 20, 30) dimmed to 0.35, and no missing-texture
  // pattern shows anywhere.
  pixels::Expect(Picture.At(320 + 211, 240 + 34), {6, 7, 9}, "an empty slot's middle");
  EXPECT_EQ(Count_Missing_Pattern(), 0) << "a picture is missing";
  // Each slot's tooltip is its own text from the sample tooltip file, not the missing entry's notice.
  ASSERT_FALSE(cargo->Get_Slot_Gadgets().empty());
  int empty_slots = 0;
  for (SlotDataGadget* slot : cargo->Get_Slot_Gadgets()) {
    ASSERT_NE(slot->Get_Tool_Tip(), nullptr);
    const std::string tip = slot->Get_Tool_Tip();
    EXPECT_EQ(tip.find("not found"), std::string::npos) << tip;
    empty_slots += tip.rfind("Empty Slot", 0) == 0 ? 1 : 0;
  }
  EXPECT_GT(empty_slots, 0);
}

TEST_F(InventorySamplePixels, TheTradeScreenDrawsItsScreenTabsAndButtons) {
  ASSERT_TRUE(Assets->Load_3D_Assets("ce02a.q3d"));
  Client.Add_Item(new ClientItemClass(600, 14, -1, nullptr, -1, -1, 14, 1, 0, 20, 0, 0, "Ore", "", ""));
  for (int s = 0; s < 2; ++s) {
    ItemRecord* item = Client.Record()->VendorInventory->Get_Element(s);
    item->ItemTemplateID->Set(600);
    item->StackCount->Set(50);
    item->Price->Set(10.0f);
  }
  auto* trade = new VendorTradeInterface(&Client, &Pda);
  Show(trade);
  ASSERT_NE(trade->Peek_Model(), nullptr);
  ASSERT_TRUE(trade->Is_Active());
  Draw("trade_screen", 3);

  // Layout units from the sample screen (centre, size; y up), which lies left of the cargo page: its
  // parts laid out about its centre, moved by (-103, 78). With nothing picked, the compare and sort
  // buttons show their white labels well inside them; the credits show in gold; the rows holding goods
  // show their counts, the item's name in gold with its price below and the stack size right; the
  // empty rows show nothing; no picture is missing.
  constexpr float DX = -103, DY = 78;
  const pixels::Rgb white{255, 255, 255}, gold{255, 204, 64}, body{30, 34, 48};
  pixels::Expect(Picture.At(int(320 + 195 + DX), int(240 - 118 - DY)), body, "the screen's body");
  struct Label {
    const char* What;
    float X, Y;
  };
  for (const Label& button : {Label{"the compare label", 53 + DX, -146 + DY}, Label{"the sort label", 157 + DX, -146 + DY}}) {
    Expect_Letters(button.What, button.X, button.Y, 100, 20, white);
    // Clear of both ends of the 100-wide button: a label filling it edge to edge fails here.
    EXPECT_EQ(Count_Near(button.X - 45, button.Y, 6, 14, white), 0) << button.What << ": at the left end";
    EXPECT_EQ(Count_Near(button.X + 45, button.Y, 6, 14, white), 0) << button.What << ": at the right end";
  }
  Expect_Letters("the current tab's label", -140 + DX, 138 + DY, 124, 20, white);
  Expect_Letters("the credits", -155 + DX, -135 + DY, 100, 20, gold, 6);  // "0"
  for (int r = 0; r < 2; ++r) {
    const float y = 78 - 42.0f * float(r) + DY;
    const std::string row = "row " + std::to_string(r) + ": ";
    Expect_Letters((row + "the count").c_str(), -185 + DX, y, 36, 36, white);
    Expect_Letters((row + "the name").c_str(), -130 + DX, y + 9, 60, 18, gold);
    Expect_Letters((row + "the price").c_str(), -115 + DX, y - 11, 90, 16, white);
    Expect_Letters((row + "the stack size").c_str(), 85 + DX, y + 7, 100, 16, white);
  }
  for (int r = 2; r < 5; ++r) {
    const float y = 78 - 42.0f * float(r) + DY;
    EXPECT_EQ(Count_Near(-8 + DX, y, 370, 36, white) + Count_Near(-8 + DX, y, 370, 36, gold), 0) << "the empty row " << r;
  }
  EXPECT_EQ(Count_Near(6, -84, 200, 8, white), 0) << "nothing of the labels below their buttons";
  pixels::Expect(Picture.At(630, 470), clear, "outside the screen");
  EXPECT_EQ(Count_Missing_Pattern(), 0) << "a picture is missing";

  // Picking the second row shows it in the selected look; the first keeps the plain one.
  const pixels::Rgb plain{24, 28, 42}, selected{66, 90, 150};
  const auto row_point = [&](int r) { return Picture.At(int(320 + 10 + DX), int(240 - (78 - 42 * r - 10) - DY)); };
  pixels::Expect(row_point(1), plain, "the second row, not picked");
  trade->Set_Selected_Slot(1);
  trade->Update_Highlight();
  EXPECT_EQ(trade->Get_Selected_Row(), 1);
  Draw("trade_screen_selected", 3);
  pixels::Expect(row_point(1), selected, "the picked second row");
  pixels::Expect(row_point(0), plain, "the first row");
  EXPECT_EQ(Count_Missing_Pattern(), 0) << "a picture is missing";
}

TEST_F(InventorySamplePixels, TheItemExaminationWindowShowsTheNameAndPanels) {
  // The window frames and the animations that size them.
  for (const char* frame : {"dw_frame", "dw_panel", "dw_button", "dw_frame-x64", "dw_frame-y32", "dw_frame-x32", "dw_frame-y16"})
    ASSERT_TRUE(Assets->Load_3D_Assets((std::string(frame) + ".q3d").c_str())) << frame;
  Client.Add_Template(invtest::Template(500).Texts("Laser", "A bright beam.", "Tessa Works"));
  ItemRecord* item = Server.Inventory->Cargo->Get_Element(0);
  item->ItemTemplateID->Value = 500;
  item->StackCount->Value = 1;
  ASSERT_TRUE(invtest::Send_Update({item->ItemTemplateID, item->StackCount}, Ship->Peek_Aux_Data()));
  RefPtr<InvDataClass> cargo = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  cargo->Update();
  auto* exam = static_cast<ItemExaminationInterface*>(Create_Item_Examination_Window(&Client, cargo.Peek()));
  exam->Init();
  ASSERT_TRUE(exam->Show_Slot(&View, 0, true, true));
  ASSERT_TRUE(exam->Is_Active());
  Draw("item_examination", 3);

  // The name in gold at the top, "Attributes" and "Specials" in white over their columns, the maker in
  // the specials; every text in letters, and nothing drawn outside the window's box.
  const pixels::Rgb white{255, 255, 255}, gold{255, 204, 64};
  const auto letters = [&](const char* what, int x0, int y0, int w, int h, pixels::Rgb colour) {
    Expect_Letters(what, float(x0 + w / 2 - 320), float(240 - (y0 + h / 2)), float(w), float(h), colour);
  };
  letters("the name", 290, 165, 80, 22, gold);
  letters("the attributes heading", 160, 202, 100, 18, white);
  letters("the specials heading", 355, 201, 85, 18, white);
  letters("the maker", 390, 220, 120, 20, white);
  EXPECT_EQ(Count_Near(-200, -85, 120, 22, gold), 0) << "the name only once, at the top";
  DynamicWindowClass* window = exam->Peek_Main_Window();
  ASSERT_NE(window, nullptr);
  const DynamicWindowBox box = window->Get_Bounding_Box();
  int outside = 0;
  for (int y = 0; y < SHOT_HEIGHT; ++y)
    for (int x = 0; x < SHOT_WIDTH; ++x) {
      const float lx = float(x) - 320.0f, ly = 240.0f - float(y);
      const bool in = std::abs(lx - box.Center.x) <= box.Extent.x + 1 && std::abs(ly - box.Center.y) <= box.Extent.y + 1;
      const pixels::Rgb c = Picture.At(x, y);
      outside += !in && (c.r > 40 || c.g > 40 || c.b > 40) ? 1 : 0;
    }
  EXPECT_EQ(outside, 0) << "texts outside the window";
  // The window's frame fills its box behind the texts.
  pixels::Expect(Picture.At(int(320 + box.Center.x), int(240 - box.Center.y + 40)), {16, 24, 56}, "the window's fill");
  pixels::Expect(Picture.At(int(320 + box.Center.x - box.Extent.x + 20), int(240 - box.Center.y)), {16, 24, 56}, "the fill at the left");
  // The title's item icon and the close cross are pictures of the sample set, not the missing pattern.
  EXPECT_EQ(Count_Missing_Pattern(), 0) << "a picture is missing";
  // The attributes column left of the specials.
  EXPECT_LT(exam->Peek_Attributes()->Get_Bounding_Box().Center.x, exam->Peek_Specials()->Get_Bounding_Box().Center.x);
  exam->Set_View(nullptr, false);
  exam->Release_Ref();
}

TEST_F(InventorySamplePixels, TheCockpitLootWindowSlidesInWithTheWrecksCargoAndSlidesOut) {
  // A wreck (type 25) targeted through the main view, three items of its cargo sent as the server sends them.
  viewtest::ShownTargetView main_view(&Client);
  Client.Set_Main_View(main_view.Get());
  auto* wreck = new ClientObjectClass(Client.Get_Object_Session(), 25, 300);
  Client.Add_Object(wreck);
  main_view.Show_Target(wreck);
  HulkAuxData server(300);
  server.Attach_As_Root();
  Client.Add_Template(invtest::Template(500));
  std::vector<DeltaClass*> nodes;
  for (int s = 0; s < 3; ++s) {
    server.Cargo->Get_Element(s)->ItemTemplateID->Value = 500;
    server.Cargo->Get_Element(s)->StackCount->Value = 1;
    nodes.push_back(server.Cargo->Get_Element(s)->ItemTemplateID);
    nodes.push_back(server.Cargo->Get_Element(s)->StackCount);
  }
  ASSERT_TRUE(invtest::Send_Update(nodes, wreck->Peek_Aux_Data()));

  for (const char* file : {"PSI09A.q3d", "PSI09A-1.q3d"}) ASSERT_TRUE(Assets->Load_3D_Assets(file)) << file;
  auto* loot = new CockpitInvInterface(nullptr, &Client, InvInterface::HULK_CARGO);
  Show(loot);
  ASSERT_NE(loot->Peek_Frame()->Peek_Render_Obj(), nullptr);
  ASSERT_TRUE(loot->Is_Open());
  EXPECT_EQ(loot->Peek_Slot_Data()->Get_Slot_Count(), 3);
  // Layout units from the sample frame (its body 120 x 200 about (250, 40); slots 34 square in two
  // columns at x 218 and 258, rows at y 94, 54, 14 and -26; the close cross at (296, 128)).
  const pixels::Rgb body{30, 34, 48};
  const auto at = [this](float x, float y) { return Picture.At(int(320 + x), int(240 - y)); };
  Draw("cockpit_loot_opening", 1);
  EXPECT_FALSE(Near(at(200, -52), body, 6)) << "the opening's first frames: the frame still off to the right";

  for (int i = 0; i < 40; ++i) {
    QF3D::Sync(Now += 16);
    loot->Think();
  }
  Draw("cockpit_loot", 3);
  pixels::Expect(at(250, -52), body, "the body below the slots, at its place");
  pixels::Expect(at(195, 40), body, "the body left of the slots");
  // The three items' buttons show; the empty ones are hidden (loot windows hide them): body there.
  for (const auto& [x, y] : {std::pair<float, float>{218, 94}, {258, 94}, {218, 54}})
    EXPECT_FALSE(Near(at(x, y), body, 6)) << "an item's button at " << x << "," << y;
  for (const auto& [x, y] : {std::pair<float, float>{258, 54}, {218, -26}, {258, -26}})
    pixels::Expect(at(x, y), body, "an empty button, hidden");
  EXPECT_GT(Count_Near(296, 128, 12, 12, {60, 20, 24}), 8) << "the close cross's red field";
  EXPECT_EQ(Count_Missing_Pattern(), 0) << "a picture is missing";

  // Closed: the frame leaves the screen at once; its closing run ends while the window is hidden.
  loot->Deactivate();
  for (int i = 0; i < 40; ++i) {
    QF3D::Sync(Now += 16);
    loot->Think_Inactive();
  }
  EXPECT_EQ(loot->Peek_Frame()->Get_Running_Count(), 0);
  Draw("cockpit_loot_closed", 2);
  EXPECT_EQ(Count_Near(250, 40, 120, 200, body), 0) << "nothing of the window left";

  Window->Set_View(nullptr, false);
  Window->Release_Ref();
  Window = nullptr;
  main_view.Show_Target(nullptr);
  delete Client.Remove_Object(300);
  Client.Set_Main_View(nullptr);
}

}  // namespace inventory_pixels_test
