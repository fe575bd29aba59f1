#pragma once
// A space client of the program's areas without a server on the headless OpenGL device, for the star
// map, the PDA and the connection window: models written as glowing boxes or flat parts, objects standing
// still, a sound and UI-trigger log through the production hook tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/shared/auxdata/player_records.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "radar_fixture.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/interface_pixels.h"
#include "tests/support/report_capture.h"

namespace starmaptest {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;
constexpr int32_t PLAYER_ID = 77;

class MapClient : public SpaceClientClass {
 public:
  MapClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::Begin_Frame_Time;
  using SpaceClientClass::Bridge;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::PlayerData;
  using SpaceClientClass::SoftwareMouse;
  using SpaceClientClass::StarbaseView;
};

// What the hook tables were asked, in order.
struct HookLog {
  static std::vector<std::string>& Sounds() {
    static std::vector<std::string> s;
    return s;
  }
  static std::vector<int32_t>& Triggers() {
    static std::vector<int32_t> t;
    return t;
  }
  static void Clear() {
    Sounds().clear();
    Triggers().clear();
  }
};

class StarmapTest : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, SHOT_WIDTH, SHOT_HEIGHT, 32, 1), 0);
    SortListsWereOn = QF3D::Are_Static_Sort_Lists_Enabled();
    QF3D::Enable_Static_Sort_Lists(true);
    ASSERT_TRUE(View.Init());
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
    PreviousObjectHooks = Get_Client_Object_Hooks();
    PreviousRadar = Get_Radar_Consumer_Hooks();
    PreviousPDA = Get_PDA_Hooks();
    Install_Data_Binder_Hooks();
    Install_Star_Map_Hooks();
    HookLog::Clear();
    RadarConsumerHooks radar = Get_Radar_Consumer_Hooks();
    radar.Play_Sound = [](const char* name) { HookLog::Sounds().push_back(name); };
    Set_Radar_Consumer_Hooks(radar);
    PDAHooks pda = Get_PDA_Hooks();
    pda.Play_Sound = [](const char* name) { HookLog::Sounds().push_back(name); };
    pda.Send_UI_Trigger = [](SpaceClientClass*, int32_t action) { HookLog::Triggers().push_back(action); };
    // The pages stay plain windows here (the inventory pages need their models).
    pda.Create_Cargo_Window = nullptr;
    pda.Create_Equipment_Window = nullptr;
    pda.Create_Vault_Window = nullptr;
    Set_PDA_Hooks(pda);
    Folder.Write_Text("gutter_color.ini", radartest::GUTTER_COLORS);
    Load_Relationship_Colors(Folder.File("gutter_color.ini").c_str());
    Client = std::make_unique<MapClient>();
    Client->Set_Player_ID(PLAYER_ID);
    Client->PlayerData = std::make_unique<PlayerRecordClass>();
    Client->PlayerData->Attach_As_Root();
    Mouse = std::make_unique<SoftwareMouseClass>();
    Client->SoftwareMouse = Mouse.get();
  }
  void TearDown() override {
    Client->SoftwareMouse = nullptr;
    Client->Bridge = nullptr;
    Client->CurrentView = nullptr;
    Client->StarbaseView = nullptr;
    Client.reset();
    Mouse.reset();
    Clear_Relationship_Colors();
    Set_PDA_Hooks(PreviousPDA);
    Set_Radar_Consumer_Hooks(PreviousRadar);
    Remove_Data_Binder_Hooks();
    Set_Client_Object_Hooks(PreviousObjectHooks);
    View.Shutdown();
    FontManagerClass::Set_Instance(nullptr);
    Fonts.reset();
    FontIniLoaderClass::Set_Instance(nullptr);
    Loader.reset();
    FontDatabaseClass::Set_Instance(nullptr);
    Database.reset();
    QF3D::Enable_Static_Sort_Lists(SortListsWereOn);
    QF3D::Shutdown();
    WorldTest::TearDown();
  }

  // A flat glowing part: a quad w x h about its pivot at (x, y).
  static Q3DMesh Glow_Part(const std::string& name, float x, float y, float w, float h, Q3DColor colour, int8_t sort = 0) {
    Q3DMesh mesh = Make_Box({x, y, 0}, {w, h, 1});
    mesh.Name = name;
    mesh.SortLevel = sort;
    Q3DVertexMaterial glow;
    glow.Name = "glow";
    glow.Diffuse = {0, 0, 0};
    glow.Ambient = {0, 0, 0};
    glow.Emissive = colour;
    mesh.Materials = {glow};
    return mesh;
  }
  // A model of glowing parts, each on a pivot of its name at the root; bones are extra pivots.
  void Write_Glow_Model(const std::string& name, const std::vector<Q3DMesh>& parts,
                        const std::vector<std::pair<std::string, Vec3>>& bones = {}) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    for (const auto& [bone, at] : bones) model.Tree.Add(bone, 0, at);
    for (Q3DMesh part : parts) {
      part.Container = name;
      model.Add_Part(part);
    }
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  // Every star-map icon: a glowing square of the given size in white (the radar colour tints it).
  void Write_Icons(float size = 8.0f) {
    for (const char* icon : {"m_npc", "m_pc", "m_cap", "m_planet", "m_item", "m_misile", "m_nebula", "m_gate", "m_sbase",
                             "m_build", "m_dead", "m_mine", "m_resrce", "m_drone", "m_deco", "m_unknown"})
      Write_Glow_Model(icon, {Glow_Part("ICON", 0, 0, size, size, {255, 255, 255})});
  }

  // The PDA's, the star map screen's and the connection window's models and texts.
  void Write_Window_Models() {
    const Q3DColor button{200, 200, 200};
    std::vector<Q3DMesh> map = {Glow_Part("frame", 0, -10, 400, 300, {0, 0, 60})};
    const char* names[] = {"EXIT", "SECTOR_BTTN", "RESIZE_BTTN", "QUESTION_BTTN", "CENTER_BTTN", "XYZ_BTTN", "LABEL_BTTN"};
    for (int i = 0; i < 7; ++i) map.push_back(Glow_Part(names[i], -180.0f + 24.0f * float(i), 160, 16, 12, button));
    map.push_back(Glow_Part("RESIZE_UP", 180, 160, 10, 10, {0, 200, 0}));
    map.push_back(Glow_Part("RESIZE_DOWN", 196, 160, 10, 10, {200, 0, 0}));
    Write_Glow_Model("tsi26a", map, {{"tl", {-200, 140, 0}}, {"br", {200, -160, 0}}, {"back_tl", {-210, 175, 0}},
                                     {"back_br", {210, -170, 0}}});
    Folder.Write_Text("fa_tsi26a.ini",
                      "[STR-0]\nStringID=DESTINATION_TSI26A\nString0= \nRenderObj=tsi26a\nAttach=frame\n"
                      "[STR-1]\nStringID=SYSTEM_TSI26A\nString0= \nRenderObj=tsi26a\nAttach=frame\n");
    // The body sorts behind its buttons.
    Write_Glow_Model("TSI14A", {Glow_Part("PDA", 250, -200, 120, 60, {40, 40, 40}, 8),
                                Glow_Part("MAP_BUT", 210, -200, 30, 20, button, 6),
                                Glow_Part("CHARACTER_BUT", 250, -200, 30, 20, button, 6),
                                Glow_Part("SHIP_BUT", 290, -200, 30, 20, button, 6)});
    Write_Glow_Model("TSI05C", {Glow_Part("PING", -270, 210, 40, 30, {40, 40, 40}), Glow_Part("color", -305, 210, 14, 14, {255, 255, 255})},
                     {{"value", {-270, 210, 0}}});
  }

  ClientObjectClass* Add(int kind, int32_t id, const Vector3& place, float radius = 5.0f) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    object->Set_Positional_State(std::make_unique<radartest::StillState>(place));
    object->Set_Radius(radius);
    Client->Add_Object(object);
    return object;
  }
  void Give_Model(ClientObjectClass* object, const char* name, float scale) {
    RenderObjClass* model = Assets->Create_Render_Obj(name);
    ASSERT_NE(model, nullptr);
    object->Set_Render_Obj(model, 0, scale);
    model->Release_Ref();
  }
  void Remove(ClientObjectClass* object) { delete Client->Remove_Object(object->Get_Game_ID()); }
  // A frame of the manual clock.
  void Tick(uint32_t ms) {
    Now += ms;
    QF3D::Sync(Now);
    Client->Begin_Frame_Time(Now);
  }
  // `frames` drawn, the last one read back: a screen with pictures of its own (the star map's toolbar)
  // needs a few for the loader to bring them all.
  void Draw(const std::string& name, int frames = 2) { pixels::Draw_Interface(View, Picture, SHOT_WIDTH, SHOT_HEIGHT, Now, name, frames); }

  UIViewClass View;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<FontManagerClass> Fonts;
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
  std::unique_ptr<MapClient> Client;
  std::unique_ptr<SoftwareMouseClass> Mouse;
  ClientObjectHooks PreviousObjectHooks;
  RadarConsumerHooks PreviousRadar;
  PDAHooks PreviousPDA;
  bool SortListsWereOn = false;
};

}  // namespace starmaptest
