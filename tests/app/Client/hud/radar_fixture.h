/*
 * Puts a live client around each test and takes it down again. SetUp installs the data binder's
 * object hooks before the client exists, so objects made through Add live only while those hooks
 * are in place, and it gives the client a root player record. Tests then place objects and write
 * group members in as received bytes, and the code under test reads both from the client. TearDown
 * goes the other way round: the client first, then the colours and the hooks.
 */
#pragma once
// A space client of the program's areas without a server for the radar and targeting tests: objects
// standing still at given places, the player's group record, a gutter colour file, and the radar data
// step installed as the program installs it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/motion/postate.h"
#include "engine/math/matrix3x4.h"
#include "tests/support/temp_folder.h"

namespace radartest {

// The time argument is ignored, so a place never changes between two queries and a distance in a
// test follows from the coordinates alone.
class StillState : public PositionalStateClass {
 public:
  explicit StillState(const Vector3& p) : Place(p) {}
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override {
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(Place);
    return m;
  }
  Vector3 Get_Position(uint32_t) override { return Place; }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Vector3 Place;
};

// Makes PlayerData public so that the fixture can put a record in place itself.
class RadarTestClient : public SpaceClientClass {
 public:
  RadarTestClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::PlayerData;
};

// Colours in whole tenths so that a test names them plainly.
inline const char* GUTTER_COLORS =
    "[Neutral]\nTarget1=0.1,0.1,0.1\nMouse1=0.1,0.1,0.1\nNotTarget1=0.1,0.1,0.1\nJumpStart1=0.1,0.1,0.1\n"
    "[Attacking]\nTarget1=1,0,0\nTarget2=1,1,1\nMouse1=1,0,0\nNotTarget1=1,0,0\nNotTarget2=0.5,0,0\nJumpStart1=1,0,0\n"
    "[Group]\nTarget1=0,0,1\nMouse1=0,0,1\nNotTarget1=0,0,1\nJumpStart1=0,0,1\n"
    "[Player]\nTarget1=0,1,1\nMouse1=0,1,1\nNotTarget1=0,1,1\nJumpStart1=0.3,0.3,0.3\nJumpStart2=0.4,0.4,0.4\n"
    "[KOS]\nTarget1=0.9,0,0\nMouse1=0.9,0,0\nNotTarget1=0.9,0,0\nJumpStart1=0.9,0,0\n"
    "[Shun]\nTarget1=0.8,0.8,0\nMouse1=0.8,0.8,0\nNotTarget1=0.8,0.8,0\nJumpStart1=0.8,0.8,0\n"
    "[Friendly]\nTarget1=0,0.8,0\nMouse1=0,0.8,0\nNotTarget1=0,1,0\nNotTarget2=0,0,1\nJumpStart1=0,0.8,0\n"
    "[Adore]\nTarget1=0.7,0,0.7\nMouse1=0.7,0,0.7\nNotTarget1=0.7,0,0.7\nJumpStart1=0.7,0,0.7\n";

class RadarFixture : public ::testing::Test {
 protected:
  // The client is told this id and Add_Player gives it to an object, which is how the two are
  // matched.
  static constexpr int32_t PLAYER_ID = 77;

  // The hooks found here are kept first, because installing the binder's replaces state that
  // outlives a single test.
  void SetUp() override {
    PreviousObjectHooks = Get_Client_Object_Hooks();
    Install_Data_Binder_Hooks();
    Folder.Write_Text("gutter_color.ini", GUTTER_COLORS);
    Load_Relationship_Colors("gutter_color.ini");
    Client = std::make_unique<RadarTestClient>();
    Client->Set_Player_ID(PLAYER_ID);
    Client->PlayerData = std::make_unique<PlayerRecordClass>();
    Client->PlayerData->Attach_As_Root();
  }
  void TearDown() override {
    Client.reset();
    Clear_Relationship_Colors();
    Remove_Data_Binder_Hooks();
    Set_Client_Object_Hooks(PreviousObjectHooks);
  }

  // The client holds the new object from here on, so a test must not delete it directly but call
  // Remove. The radius counts in the range and route sums; surface distances use the object's
  // scale instead.
  ClientObjectClass* Add(int kind, int32_t id, const Vector3& place = {0, 0, 0}, float radius = 5.0f) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    object->Set_Positional_State(std::make_unique<StillState>(place));
    object->Set_Radius(radius);
    Client->Add_Object(object);
    return object;
  }
  ClientObjectClass* Add_Player(const Vector3& place = {0, 0, 0}) { return Add(1, PLAYER_ID, place); }
  void Remove(ClientObjectClass* object) { delete Client->Remove_Object(object->Get_Game_ID()); }

  // Puts the game id into the player's group record at the row.
  void Set_Group_Member(int row, int32_t id) {
    GroupMemberRecord* member = Client->PlayerData->GroupInfo->Members->Get_Element(row);
    // The id travels low byte first: 60 becomes 3C 00 00 00.
    Arrive(member->GameID, {uint8_t(id & 0xFF), uint8_t((id >> 8) & 0xFF), uint8_t((id >> 16) & 0xFF),
                            uint8_t((id >> 24) & 0xFF)});
    Arrive(member->Name, {1, 'M'});
  }
  // A value as the server's update brings it.
  static void Arrive(DeltaClass* node, std::vector<uint8_t> bytes) {
    // The buffer works on the storage of bytes, which is this call's own copy and lives until the
    // read is done. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    LinearBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), 16, true);
    ASSERT_TRUE(node->Read_All(buffer, nullptr));
  }

  TempFolder Folder;
  std::unique_ptr<RadarTestClient> Client;
  ClientObjectHooks PreviousObjectHooks;
};

}  // namespace radartest
