// Nebula rooms: which room holds the camera (by containment in generated cube meshes), the fog, sky and
// backdrop each gives the main view, rooms placed where the nebula stands, a room without a boundary,
// the nebula's object going away, and the settings file's colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/nebula_influence.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/mesh.h"
#include "session_test_connection.h"
#include "tests/engine/mesh/mesh_fixtures.h"
#include "tests/support/report_capture.h"

namespace nebulatest {

// A closed cube mesh of half size `half` (made from the mesh file format, as a tool would write it).
MeshClass* Cube_Mesh(float half) {
  meshtest::MeshFile m = meshtest::Cube();
  for (Vector3& v : m.verts) v = v * half;
  m.box_min = Vector3(-half, -half, -half);
  m.box_max = Vector3(half, half, half);
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  meshtest::Write_Mesh_Geometry(w, m);
  meshtest::Write_Material_Info(w, 1, 1);
  meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
  w.Begin_Chunk(0x38);
  meshtest::Write_U32s(w, 0x3A, {0});
  w.End_Chunk();
  w.End_Chunk();
  MemoryFile in(file.Data);
  ChunkReaderClass r(&in);
  EXPECT_TRUE(r.Open_Chunk());
  auto* mesh = new MeshClass;
  EXPECT_EQ(mesh->Load_Q3D(r), 0);
  return mesh;
}

Matrix3x4 At(float x, float y, float z) {
  Matrix3x4 m = Matrix3x4::Identity;
  m.Set_Translation(Vector3(x, y, z));
  return m;
}

class RecordingView : public NebulaViewInterface {
 public:
  SceneClass* Peek_Fog_Scene() override { return &Scene; }
  void Show_Nebula_Sky(RenderObjClass*, int backdrop) override { Backdrops.push_back(backdrop); }
  SceneClass Scene;
  std::vector<int> Backdrops;
};

class NebulaRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    Client = std::make_unique<SpaceClientClass>(nullptr, Absent_Session_Areas());
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Object = new ClientObjectClass(Client->Get_Object_Session(), 10, 77);
    auto* placeholder = new NullRenderObjClass("NULL");
    Object->Set_Render_Obj(placeholder, -1, 1.0f);
    placeholder->Release_Ref();
    Client->Add_Object(Object);
  }
  // Room 0 (the hull, half size 100), room 1 around (50, 0, 0) and room 2 around (-50, 0, 0), each of
  // half size 20; the model of each room is a null object.
  std::unique_ptr<NebulaInfluenceClass> Make(bool room_two_has_mesh = true) {
    auto nebula = std::make_unique<NebulaInfluenceClass>(Client->Get_Object_Session(), -1, &View);
    const float centres[3] = {0.0f, 50.0f, -50.0f};
    for (int i = 0; i < 3; ++i) {
      auto* model = new NullRenderObjClass(("Room0" + std::to_string(i)).c_str());
      MeshClass* mesh = (i == 2 && !room_two_has_mesh) ? nullptr : Cube_Mesh(i == 0 ? 100.0f : 20.0f);
      nebula->Add_Room(model, mesh, At(centres[i], 0, 0));
      model->Release_Ref();
      if (mesh != nullptr) mesh->Release_Ref();
    }
    nebula->Finish_Rooms();
    INIClass ini;
    ini.Put_Int("Room", "FogColorR", 255);
    ini.Put_Float("Room", "FogNearRange", 10.0f);
    ini.Put_Float("Room", "FogFarRange", 20.0f);
    ini.Put_Int("Between", "FogColorB", 51);
    ini.Put_Float("Between", "FogNearRange", 30.0f);
    nebula->Read_Settings(ini);
    nebula->Set_Object(77);
    return nebula;
  }
  void TearDown() override { Client.reset(); }

  std::unique_ptr<SpaceClientClass> Client;
  std::vector<std::string> Sent;
  ClientObjectClass* Object = nullptr;
  RecordingView View;
};

TEST_F(NebulaRooms, TheCameraFindsItsRoomAndTheViewItsLook) {
  auto nebula = Make();
  struct Case {
    Vector3 Camera;
    int Room;      // -1: between rooms
    int Backdrop;  // 0: the view is left alone
  };
  const Case cases[] = {
      {{1000, 0, 0}, 0, 0},   // far outside: the nebula seen from outside, no fog
      {{50, 5, 5}, 1, 1},     // in room 1
      {{0, 0, 0}, -1, 2},     // inside the hull, in no room
      {{-45, 0, 0}, 2, 1},    // in room 2
      {{150, 0, 0}, 0, 0},    // outside again (no box of a room holds it, room 0's does not either)
  };
  for (const Case& c : cases) {
    View.Backdrops.clear();
    View.Scene.Set_Fog_Enable(false);
    EXPECT_TRUE(nebula->Update_Camera_Position(c.Camera));
    NebulaRoomClass* expected = c.Room < 0 ? nullptr : nebula->Peek_Room(c.Room);
    EXPECT_EQ(nebula->Peek_Current_Room(), expected) << c.Camera.x;
    if (c.Backdrop == 0) {
      EXPECT_TRUE(View.Backdrops.empty());
      EXPECT_FALSE(View.Scene.Get_Fog_Enable());
      continue;
    }
    EXPECT_EQ(View.Backdrops, std::vector<int>{c.Backdrop});
    EXPECT_TRUE(View.Scene.Get_Fog_Enable());
    float near_range = 0, far_range = 0;
    View.Scene.Get_Fog_Range(&near_range, &far_range);
    if (c.Backdrop == 1) {
      EXPECT_EQ(near_range, 10.0f);
      EXPECT_EQ(far_range, 20.0f);
      EXPECT_EQ(View.Scene.Get_Fog_Color().x, 1.0f);  // 255 becomes 1.0
    } else {
      EXPECT_EQ(near_range, 30.0f);
      EXPECT_EQ(far_range, 1.0f);  // a missing far range is 1.0
      EXPECT_NEAR(View.Scene.Get_Fog_Color().z, 0.2f, 1e-6f);
    }
  }
}

TEST_F(NebulaRooms, RoomsAndTheirBoxesFollowTheNebulaToWhereItStands) {
  Object->Peek_Render_Obj()->Set_Transform(At(1000, 0, 0));
  auto nebula = Make();
  EXPECT_FALSE(nebula->Is_Placed());
  // Room 1 now stands around (1050, 0, 0): its mesh and its cull box moved with it.
  EXPECT_TRUE(nebula->Update_Camera_Position(Vector3(1050, 0, 0)));
  EXPECT_TRUE(nebula->Is_Placed());
  EXPECT_EQ(nebula->Peek_Current_Room(), nebula->Peek_Room(1));
  EXPECT_NEAR(nebula->Peek_Room(1)->Get_Cull_Box().Center.x, 1050.0f, 1e-3f);
  // The old place of the nebula is empty space.
  EXPECT_TRUE(nebula->Update_Camera_Position(Vector3(50, 0, 0)));
  EXPECT_EQ(nebula->Peek_Current_Room(), nebula->Peek_Default_Room());
}

TEST_F(NebulaRooms, ARoomWithoutABoundaryIsReportedAndNeverEntered) {
  ReportCapture reports;
  auto nebula = Make(false);
  EXPECT_GT(reports.Count(), 0u);
  EXPECT_TRUE(nebula->Update_Camera_Position(Vector3(-50, 0, 0)));  // where room 2 would be
  EXPECT_EQ(nebula->Peek_Current_Room(), nullptr);                  // between rooms
  EXPECT_EQ(View.Backdrops, std::vector<int>{2});
}

TEST_F(NebulaRooms, TheNebulaGoesWithItsObject) {
  auto nebula = Make();
  SceneClass scene;
  Object->Peek_Render_Obj()->Add(&scene);
  EXPECT_TRUE(nebula->Update_Camera_Position(Vector3(50, 0, 0)));
  RenderObjClass* room_model = nebula->Peek_Room(1)->Peek_Model();
  EXPECT_EQ(room_model->Peek_Scene(), &scene);  // shown where the nebula's object is drawn
  Object->Peek_Render_Obj()->Remove();
  delete Client->Remove_Object(77);
  EXPECT_FALSE(nebula->Update_Camera_Position(Vector3(50, 0, 0)));
  EXPECT_EQ(room_model->Peek_Scene(), nullptr);
}

TEST_F(NebulaRooms, AModelThatIsNoRoomedNebulaGivesNoRooms) {
  ReportCapture reports;
  auto* plain = new NullRenderObjClass("plain");
  NebulaInfluenceClass nebula(Client->Get_Object_Session(), -2, plain, &View);
  plain->Release_Ref();
  EXPECT_EQ(nebula.Get_Room_Count(), 0);
  nebula.Set_Object(77);
  EXPECT_TRUE(nebula.Update_Camera_Position(Vector3(0, 0, 0)));
  EXPECT_EQ(nebula.Peek_Current_Room(), nullptr);
  EXPECT_TRUE(View.Backdrops.empty());
}

}  // namespace nebulatest
