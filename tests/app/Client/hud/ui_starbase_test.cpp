// Starbase rooms built from names and bones, their activation and deactivation, and avatar records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/Client/figures/avatar_assets.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Client/views/starbase_lights.h"
#include "engine/core/assetmgr.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"
#include "tests/support/report_capture.h"

namespace {

class RoomTestModel : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Add_Bone(const std::string& name, float x = 0.0f) {
    Matrix3x4 m;
    m.Set_Translation(Vector3(x, 0, 0));
    const int index = int(Bones.size()) + 1;
    Names[name] = index;
    Bones[index] = m;
  }
  int Get_Bone_Index(const char* name) const override {
    auto it = Names.find(name);
    return it == Names.end() ? 0 : it->second;
  }
  const Matrix3x4& Get_Bone_Transform(int index) override {
    auto it = Bones.find(index);
    return it == Bones.end() ? Get_Transform() : it->second;
  }
  std::map<std::string, int> Names;
  std::map<int, Matrix3x4> Bones;
};

// The room "tbar01" (a lounge) with the bones it is given; any other known name is a plain model.
class RoomTestAssets : public QF3DAssetManager {
 public:
  RenderObjClass* Create_Render_Obj(const char* name) override {
    SwitchAt[name] = avatar_assets::Get_Avatar_Asset_Switch();
    if (std::find(Known.begin(), Known.end(), name) == Known.end()) return nullptr;
    auto* model = new RoomTestModel();
    if (std::string(name) == Room)
      for (const std::string& bone : RoomBones) model->Add_Bone(bone, 1.0f);
    return model;
  }
  std::string Room = "tbar01";
  std::map<std::string, bool> SwitchAt;  // the avatar-asset switch when each name was asked for
  std::vector<std::string> RoomBones;
  std::vector<std::string> Known;
};

bool Asked(const StarbaseRoomInterface& room, const std::string& name) {
  const auto& names = room.Get_Requested_Models();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The interaction popup's stand-in: a plain window.
class PopupStandIn : public InterfaceClass {
 public:
  PopupStandIn() : InterfaceClass(static_cast<void*>(nullptr)) {}
};

class StarbaseRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviousRooms = Set_Starbase_Room_Hooks(StarbaseRoomHooks{});
    Install_Starbase_Room_Hooks();
    StarbaseRoomHooks hooks = Get_Starbase_Room_Hooks();
    hooks.Create_Interaction_Popup = [](void*) -> InterfaceClass* { return new PopupStandIn(); };
    Set_Starbase_Room_Hooks(hooks);
    View = new StarbaseViewClass(nullptr, 1);
    View->Init();
  }
  void TearDown() override {
    View->Shutdown();
    delete View;
    Set_Starbase_Room_Hooks(PreviousRooms);
    Release_Starbase_Light_Table();
  }
  // The main deck and the lounge (room types 1 and 3) with their flags; the lounge has a booth.
  void Give_Starbase(bool bar, bool tables, bool fog) {
    auto info = std::make_unique<StarbaseInfoClass>();
    for (uint32_t key : {1u, 3u}) {
      auto room = std::make_unique<StarbaseRoomClass>();
      room->RoomType = key;
      info->Rooms[key] = std::move(room);
    }
    StarbaseRoomClass& lounge = *info->Rooms[3];
    lounge.Flags[4] = bar;
    lounge.Flags[5] = tables;
    lounge.Flags[8] = fog;
    const float fog_values[5] = {10.0f, 90.0f, 0.25f, 0.5f, 0.75f};
    std::memcpy(lounge.Values, fog_values, sizeof(fog_values));
    auto vendor = std::make_unique<StarbaseNPCClass>();
    vendor->SlotNumber = 0;
    vendor->NPCId = 500;
    vendor->Role = 9;  // a booth without a person, booth kind 7
    lounge.NPCs[0] = std::move(vendor);
    auto facility = std::make_unique<StarbaseFacilityClass>();
    facility->FacilityType = 8;
    lounge.Facilities[0] = std::move(facility);
    View->Set_Room_Info(std::move(info));
  }
  RoomTestAssets Assets;
  StarbaseRoomHooks PreviousRooms;
  StarbaseViewClass* View = nullptr;
};

TEST_F(StarbaseRooms, NamesByRaceRoomAndVariant) {
  EXPECT_EQ(StarbaseRoomInterface::Race_Letter(0), 't');
  EXPECT_EQ(StarbaseRoomInterface::Race_Letter(2), 'k');
  EXPECT_EQ(StarbaseRoomInterface::Race_Letter(7), 'n');
  EXPECT_STREQ(StarbaseRoomInterface::Hangar_Prefix(9), "tsd07");
  EXPECT_STREQ(StarbaseRoomInterface::Room_Base_Name(2, 1), "obar01_v");
  struct Sign {
    int Key, Race;
    bool Variant3;
    const char* Expected;
  };
  for (const Sign& s : {Sign{3, 1, true, "sn_const"}, Sign{3, 0, true, "sn_merchants"}, Sign{2, 5, true, "sn_casino"},
                        Sign{2, 2, true, "sn_npclounge"}, Sign{4, 1, false, "sn_lounge"}, Sign{0, 0, false, "sn_hangar"}})
    EXPECT_STREQ(StarbaseRoomInterface::Door_Sign(s.Key, s.Race, s.Variant3), s.Expected) << s.Key << s.Race;
  EXPECT_EQ(StarbaseRoomInterface::Door_Sign(5, 0, false), nullptr);
  EXPECT_STREQ(StarbaseRoomInterface::Booth_Model(7), "VB_BLACKMKT");
  EXPECT_EQ(StarbaseRoomInterface::Booth_Model(8), nullptr);
  EXPECT_EQ(StarbaseRoomInterface::Enter_Trigger(2), 35);
  EXPECT_EQ(StarbaseRoomInterface::Leave_Trigger(3), 34);
  EXPECT_EQ(StarbaseRoomInterface::Enter_Trigger(9), 39);
  EXPECT_STREQ(StarbaseRoomInterface::Door_Close_Sound(5), "terran_station_door_close");
  // The main deck's door 0 has a label but no destination.
  EXPECT_STREQ(StarbaseRoomInterface::Door(1, 0).Label, "To Player Hall");
  EXPECT_EQ(StarbaseRoomInterface::Door(1, 0).DestinationKey, -1);
  EXPECT_EQ(StarbaseRoomInterface::Door(0, 1).Bone, nullptr);
}

TEST_F(StarbaseRooms, TheLoungeIsFilledByItsBones) {
  Assets.RoomBones = {"avatar00", "terminal00", "door_right", "door_left", "bar", "table00", "table01", "D_LIGHT00"};
  Assets.Known = {"tbar01", "VB_BLACKMKT", "t_monitor", "tbar06", "sn_maindeck", "tbar08", "tbar05", "tbar07",
                  "tbar01_1md", "tbar01_3md"};
  Give_Starbase(true, true, true);
  StarbaseRoomInterface room(View, View->Get_Room_Layer(), StarbaseViewClass::ROOM_LOUNGE, "tbar01");
  room.Set_View(View, false);
  ReportCapture reports;
  room.Create_Room();
  EXPECT_TRUE(reports.Contains("!Avatar"));  // no client, so no player's avatar for the own record

  // The booth at its bone, the monitor of the terminal with a facility, the live door to the main deck
  // with its sign, a plug in the door without a destination, the bar and both tables.
  EXPECT_TRUE(Asked(room, "VB_BLACKMKT"));
  ASSERT_NE(room.Peek_Character(0), nullptr);
  EXPECT_EQ(room.Peek_Character(0)->Avatar, nullptr);  // a booth without a person
  EXPECT_NE(room.Peek_Terminal_Model(0), nullptr);
  EXPECT_NE(room.Peek_Door_Model(3), nullptr);
  EXPECT_EQ(room.Peek_Door_Model(1), nullptr);
  EXPECT_TRUE(Asked(room, "sn_maindeck"));
  EXPECT_TRUE(Asked(room, "tbar08"));
  EXPECT_EQ(std::count(room.Get_Requested_Models().begin(), room.Get_Requested_Models().end(), "tbar07"), 2);
  // booth, sign, plug, bar, two tables
  EXPECT_EQ(room.Get_Props().size(), 6u);
  // The buttons: the booth's (its record owns it), the monitor's, the live door's (disabled until the
  // player comes near) and the background over the whole window; the room model keeps its detail.
  EXPECT_EQ(room.Peek_Gadget_Of(StarbaseRoomInterface::COMMAND_CHARACTER + 0), room.Peek_Character(0)->Gadget);
  EXPECT_NE(room.Peek_Character(0)->Gadget, nullptr);
  EXPECT_EQ(room.Peek_Gadget_Of(StarbaseRoomInterface::COMMAND_TERMINAL + 0), room.Peek_Terminal_Gadget(0));
  ASSERT_NE(room.Peek_Door_Gadget(3), nullptr);
  EXPECT_EQ(room.Peek_Gadget_Of(StarbaseRoomInterface::COMMAND_DOOR + 3), room.Peek_Door_Gadget(3));
  EXPECT_FALSE(room.Peek_Door_Gadget(3)->Is_Enabled());
  EXPECT_EQ(room.Peek_Door_Gadget(1), nullptr);  // the plugged door has none
  EXPECT_EQ(room.Peek_Gadget_Of(StarbaseRoomInterface::COMMAND_BACKGROUND), room.Peek_Background_Gadget());
  ASSERT_NE(room.Peek_Background_Gadget(), nullptr);
  EXPECT_EQ(room.Peek_Background_Gadget()->Get_Sort_Order(), 1000);
  EXPECT_NE(room.Peek_Room_Model()->Get_Flags() & RenderObjClass::IGNORE_LOD_COST, 0u);
  // The own avatar's record has its name text even without the player's avatar (reported).
  ASSERT_NE(room.Peek_Own_Avatar(), nullptr);
  EXPECT_NE(room.Peek_Own_Avatar()->NameText, nullptr);
  // Not the hangar: no ship.
  EXPECT_EQ(room.Peek_Ship_Gadget(), nullptr);
  ASSERT_NE(room.Peek_Interaction_Popup(), nullptr);
  // Decorations stop at the first missing number.
  EXPECT_EQ(room.Get_Decorations().size(), 1u);
  EXPECT_TRUE(Asked(room, "tbar01_2md"));
  EXPECT_FALSE(Asked(room, "tbar01_3md"));

  room.Activate();
  EXPECT_EQ(room.Peek_Interaction_Popup()->Get_View(), View);
  EXPECT_EQ(View->Peek_View_RObj(1), room.Peek_Room_Model());
  EXPECT_EQ(room.Get_Lights().Get_Lights().size(), 1u);
  EXPECT_TRUE(View->Is_Room_Fog_On());
  float fog_near = 0.0f, fog_far = 0.0f;
  View->Get_Room_Scene()->Get_Fog_Range(&fog_near, &fog_far);
  EXPECT_FLOAT_EQ(fog_near, 10.0f);
  EXPECT_FLOAT_EQ(fog_far, 90.0f);
  EXPECT_FLOAT_EQ(View->Get_Room_Scene()->Get_Fog_Color().z, 0.75f);
  for (RenderObjClass* prop : room.Get_Props()) EXPECT_FALSE(prop->Is_Hidden());

  room.Deactivate();
  EXPECT_FALSE(View->Is_Room_Fog_On());
  EXPECT_EQ(View->Peek_View_RObj(1), nullptr);
  EXPECT_TRUE(room.Get_Lights().Get_Lights().empty());
  for (RenderObjClass* prop : room.Get_Props()) EXPECT_TRUE(prop->Is_Hidden());
  room.Set_View(nullptr, false);
}

// Every gadget a room makes (its own and its records') is destroyed exactly once when the room goes:
// the gadget ids all come back.
TEST_F(StarbaseRooms, ARoomGivesBackEveryGadgetWhenItGoes) {
  Assets.RoomBones = {"avatar00", "terminal00", "door_right", "door_left"};
  Assets.Known = {"tbar01", "VB_BLACKMKT", "t_monitor", "tbar06", "sn_maindeck", "tbar08"};
  Give_Starbase(false, false, false);
  const size_t free_before = GadgetClass::Free_Id_Count();
  {
    ReportCapture reports;  // no player avatar without a client
    auto* room = new StarbaseRoomInterface(View, View->Get_Room_Layer(), StarbaseViewClass::ROOM_LOUNGE, "tbar01");
    room->Set_View(View, false);
    room->Create_Room();
    EXPECT_EQ(GadgetClass::Free_Id_Count(), free_before - 4);  // background, booth, monitor, door
    room->Activate();
    room->Deactivate();
    room->Set_View(nullptr, false);
    room->Release_Ref();
  }
  EXPECT_EQ(GadgetClass::Free_Id_Count(), free_before);
}

TEST_F(StarbaseRooms, ARoomWithoutItsModelIsReportedAndEmpty) {
  Give_Starbase(false, false, false);
  ReportCapture reports;
  StarbaseRoomInterface room(View, View->Get_Room_Layer(), StarbaseViewClass::ROOM_LOUNGE, "tbar01");
  room.Create_Room();
  EXPECT_EQ(room.Peek_Room_Model(), nullptr);
  EXPECT_TRUE(room.Get_Props().empty());
  EXPECT_GT(reports.Count(), 0u);
}

// A gadget that counts its destruction.
class CountedGadget : public GadgetClass {
 public:
  explicit CountedGadget(int* destroyed) : GadgetClass(5), Destroyed(destroyed) {}
  ~CountedGadget() override { ++*Destroyed; }
  int* Destroyed;
};

TEST(StarbaseAvatarRecords, ReleaseTakesOutDropsAndDestroysOnce) {
  StarbaseSceneClass* scene = new StarbaseSceneClass();
  auto* avatar = new RoomTestModel();
  scene->Add_Render_Object(avatar);
  avatar->Add_Ref();  // another holder keeps the avatar
  int destroyed = 0;
  {
    StarbaseAvatarRecord record;
    record.AvatarID = 7;
    record.Flags = 0x41;
    record.Avatar = avatar;
    record.Gadget = new CountedGadget(&destroyed);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(avatar->Peek_Scene(), nullptr);  // out of the scene, alive through the other holder
  avatar->Release_Ref();
  { StarbaseAvatarRecord empty; }  // nothing held: nothing done
  scene->Release_Ref();
}

}  // namespace

// ---- commands, suspension, status and the other players' table of a room ----

namespace {

// A facility screen's stand-in.
class ScreenStandIn : public InterfaceClass {
 public:
  explicit ScreenStandIn(ViewClass* view) : InterfaceClass(view) {}
};

class StarbaseRoomCommands : public StarbaseRooms {
 protected:
  void SetUp() override {
    StarbaseRooms::SetUp();
    PreviousFacilities = Get_Starbase_Facility_Hooks();
    StarbaseFacilityHooks hooks = PreviousFacilities;
    hooks.Create_Job_Board = [](StarbaseViewClass* view, void*) -> InterfaceClass* { return new ScreenStandIn(view); };
    Set_Starbase_Facility_Hooks(hooks);
    Assets.Known = {"tbar01", "tbar01_1md"};
    Assets.RoomBones = {"door_right", "cam_door_rt_out", "cam_door_rt_in", "safe_spot"};
    Give_Starbase(false, false, false);
    // In through the main deck (from space the room would wait for the hangar's arrival).
    View->Request_Room(StarbaseViewClass::ROOM_MAIN_DECK);
    View->Think();
    View->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
    View->Think();
    Room = dynamic_cast<StarbaseRoomInterface*>(View->Peek_Room_Window());
  }
  void TearDown() override {
    Set_Starbase_Facility_Hooks(PreviousFacilities);
    StarbaseRooms::TearDown();
  }
  StarbaseFacilityHooks PreviousFacilities;
  StarbaseRoomInterface* Room = nullptr;
};

}  // namespace

TEST_F(StarbaseRoomCommands, KeysSetAndClearTheMovementStatesAndOtherIdsAnswerAsTheTableSays) {
  ASSERT_NE(Room, nullptr);
  ASSERT_TRUE(Room->Is_Active());
  struct Key {
    uint32_t Press;
    StarbaseRoomInterface::MoveState State;
  };
  for (const Key& key : {Key{31, StarbaseRoomInterface::MOVE_BACKWARD}, Key{33, StarbaseRoomInterface::MOVE_FORWARD},
                         Key{35, StarbaseRoomInterface::MOVE_TURN_LEFT}, Key{37, StarbaseRoomInterface::MOVE_TURN_RIGHT},
                         Key{39, StarbaseRoomInterface::MOVE_TILT_DOWN}, Key{41, StarbaseRoomInterface::MOVE_TILT_UP},
                         Key{43, StarbaseRoomInterface::MOVE_LOOK}}) {
    EXPECT_TRUE(Room->Handle_Command(key.Press)) << key.Press;
    EXPECT_TRUE(Room->Get_Move_State(key.State)) << key.Press;
    EXPECT_TRUE(Room->Handle_Command(key.Press + 1)) << key.Press + 1;
    EXPECT_FALSE(Room->Get_Move_State(key.State)) << key.Press + 1;
  }
  // The doors, the background and the ids without a meaning answer false; the toggles answer true.
  for (uint32_t id : {16u, 21u, 22u, 25u, 26u, 45u, 46u, 99u}) EXPECT_FALSE(Room->Handle_Command(id)) << id;
  for (uint32_t id : {27u, 28u, 29u, 30u}) EXPECT_TRUE(Room->Handle_Command(id)) << id;
}

TEST_F(StarbaseRoomCommands, AnOpenScreenOrThePopupHoldsTheRoomsInput) {
  ASSERT_NE(Room, nullptr);
  // A facility screen over the room suspends it: keys are refused and nothing moves.
  View->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  ASSERT_TRUE(View->Is_Facility_Open());
  EXPECT_TRUE(Room->Is_Input_Suspended());
  EXPECT_FALSE(Room->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS));
  EXPECT_FALSE(Room->Get_Move_State(StarbaseRoomInterface::MOVE_FORWARD));
  // Closing it gives the input back; the camera glides back to the avatar first.
  View->Close_Facility();
  EXPECT_FALSE(Room->Is_Input_Suspended());
  EXPECT_TRUE(Room->Is_Camera_Transition_Running());
  EXPECT_FALSE(Room->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS)) << "refused during the glide";
  // Clicking another player opens the popup, which holds the keys until it closes.
  Room->Think();  // no glide is running: the transition ends
  EXPECT_FALSE(Room->Is_Camera_Transition_Running());
  EXPECT_TRUE(Room->Handle_Command(StarbaseRoomInterface::COMMAND_PLAYER + 42));
  EXPECT_EQ(Room->Get_Selected_Player(), 42);
  ASSERT_NE(Room->Peek_Interaction_Popup(), nullptr);
  EXPECT_TRUE(Room->Peek_Interaction_Popup()->Is_Active());
  EXPECT_FALSE(Room->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS));
  // The player is not in the room: the popup closes with a report to the player.
  Room->Think();
  EXPECT_FALSE(Room->Peek_Interaction_Popup()->Is_Active());
  EXPECT_TRUE(Room->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS));
}

TEST_F(StarbaseRoomCommands, TheTradeStatusIsKeptWhileAScreenIsOpen) {
  ASSERT_NE(Room, nullptr);
  Room->Set_Status(StarbaseRoomInterface::STATUS_TRADING);
  EXPECT_EQ(Room->Get_Status(), StarbaseRoomInterface::STATUS_TRADING);
  View->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  Room->Set_Status(StarbaseRoomInterface::STATUS_FREE);
  EXPECT_EQ(Room->Get_Status(), StarbaseRoomInterface::STATUS_TRADING) << "the end of a trade under a screen";
  View->Close_Facility();
  Room->Set_Status(StarbaseRoomInterface::STATUS_FREE);
  EXPECT_EQ(Room->Get_Status(), StarbaseRoomInterface::STATUS_FREE);
}

TEST_F(StarbaseRoomCommands, ALeavingPlayerWithoutARecordIsDroppedAtOnce) {
  ASSERT_NE(Room, nullptr);
  Room->Queue_Avatar_Removal(7, StarbaseViewClass::ROOM_MAIN_DECK);
  Room->Queue_Avatar_Removal(8, -1);
  EXPECT_EQ(Room->Get_Pending_Removal_Count(), 2u);
  Room->Think();
  EXPECT_EQ(Room->Get_Pending_Removal_Count(), 0u);
  EXPECT_EQ(Room->Get_Other_Avatar_Count(), 0u);
}

TEST(StarbaseRoomGeometry, TheOwnAvatarIsPushedOutToFiveUnitsFromACharacter) {
  struct Case {
    Vector3 Own, Character, Expected;
  };
  const Case cases[] = {
      {{3, 0, 0}, {0, 0, 0}, {5, 0, 0}},      // too close: out along the line between them
      {{0, 4.9f, 0}, {0, 0, 0}, {0, 5, 0}},
      {{6, 0, 0}, {0, 0, 0}, {6, 0, 0}},      // far enough: not moved
      {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}},      // the same spot: no direction, not moved
  };
  for (const Case& c : cases) {
    const Vector3 out = StarbaseRoomInterface::Push_Out(c.Own, c.Character, StarbaseRoomInterface::CHARACTER_DISTANCE);
    EXPECT_NEAR(out.x, c.Expected.x, 1e-5f);
    EXPECT_NEAR(out.y, c.Expected.y, 1e-5f);
    EXPECT_NEAR(out.z, c.Expected.z, 1e-5f);
  }
  // A heading turns the x axis about Z; the position is kept.
  const Matrix3x4 m = StarbaseRoomInterface::Heading_Transform(1.5707964f, Vector3(1, 2, 3));
  EXPECT_NEAR(m.Get_X_Vector().y, 1.0f, 1e-6f);
  EXPECT_NEAR(m.Get_Translation().z, 3.0f, 1e-6f);
}

TEST_F(StarbaseRoomCommands, KeyBindingsWithoutAManagerAreReported) {
  ASSERT_NE(Room, nullptr);
  ReportCapture reports;
  Room->Add_Control_Keys(nullptr);
  Room->Remove_Control_Keys(nullptr);
  EXPECT_TRUE(reports.Contains("!manager"));
}

// Characters' figures load their parts with the avatar-asset switch on; their booths, and everything
// after the characters, with it off.
TEST_F(StarbaseRooms, FiguresLoadWithTheAvatarAssetSwitchOnAndBoothsWithItOff) {
  Assets.Known = {"tbar01", "VB_WEAPON"};
  Assets.RoomBones = {"avatar00"};
  Give_Starbase(false, false, false);
  StarbaseRoomClass* lounge = View->Find_Room_Record(StarbaseViewClass::ROOM_LOUNGE);
  ASSERT_NE(lounge, nullptr);
  auto vendor = std::make_unique<StarbaseNPCClass>();
  vendor->Role = 2;  // a weapons vendor standing at booth kind 0
  lounge->NPCs[0] = std::move(vendor);
  StarbaseRoomInterface room(View, View->Get_Room_Layer(), StarbaseViewClass::ROOM_LOUNGE, "tbar01");
  room.Set_View(View, false);
  ReportCapture reports;
  room.Create_Room();
  ASSERT_EQ(Assets.SwitchAt.count("VB_WEAPON"), 1u);
  EXPECT_FALSE(Assets.SwitchAt["VB_WEAPON"]);
  bool figure_part = false;
  for (const auto& [name, on] : Assets.SwitchAt)
    if (name.find("BODY") != std::string::npos) {
      figure_part = true;
      EXPECT_TRUE(on) << name;
    }
  EXPECT_TRUE(figure_part);
  EXPECT_FALSE(avatar_assets::Get_Avatar_Asset_Switch());
  // The room lives on this test's stack: it leaves the view before it goes.
  room.Set_View(nullptr, false);
}
