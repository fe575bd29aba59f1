// Objects of the game session's sample set (SESSION.MIX) entered as the creation message enters them
// (tests/support/session_objects.h): the model of the base asset with its mount bones, the mount
// points of "cbasset.ini", the first replicated data; and the reset of the session's process-wide
// state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/shared/auxdata/delta.h"
#include "engine/core/rendobj.h"
#include "rs_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_objects.h"

namespace {

class EntrySession : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t) override { return nullptr; }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return 5000; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 20; }
  int32_t Get_Player_Game_ID() const override { return 101; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
};

// The session set's archive as the reading factory, as the client opens it beside the creator's.
class SessionEntryTest : public rstest::WorldTest {
 protected:
  SessionEntryTest() : Mix(Archive_Name(Disk), &Disk) {}
  void SetUp() override {
    WorldTest::SetUp();
    Previous = TheFileFactory;
    TheFileFactory = &Mix;
    sessionpeer::Reset_Session_Process_State();
    Init_Lego_Bone_Maps("cbasset.ini");
  }
  void TearDown() override {
    sessionpeer::Reset_Session_Process_State();
    TheFileFactory = Previous;
    WorldTest::TearDown();
  }
  static const char* Archive_Name(DiskFileFactoryClass& disk) {
    disk.Set_Sub_Directory(TESS_SAMPLE_DIR "/Data/Mixfiles/");
    return "SESSION.MIX";
  }

  DiskFileFactoryClass Disk;
  MixArchiveFactoryClass Mix;
  FileFactoryClass* Previous = nullptr;
  EntrySession Session;
};

std::string Name_Of(ClientObjectClass& object) {
  RenderObjClass* robj = object.Get_Render_Obj();
  if (robj == nullptr) return "";
  std::string name = robj->Get_Name();
  robj->Release_Ref();
  return name;
}

TEST_F(SessionEntryTest, ShipAndStationComeWithTheirModelsMountsAndNames) {
  ReportCapture reports;
  std::unique_ptr<ClientObjectClass> ship = sessionpeer::Enter_Object(Session, sessionpeer::Sample_Ship(101, 1, "Dawn Runner"));
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(Name_Of(*ship), "shp_scout01");
  RenderObjClass* robj = ship->Get_Render_Obj();
  ASSERT_NE(robj, nullptr);
  // The mount points name the model's own bones, in table order.
  int m = 0;
  for (const char* bone : {"Mount00", "~FL", "~FR", "~BL", "~BR"}) {
    const int index = robj->Get_Bone_Index(bone);
    EXPECT_GT(index, 0) << bone;
    EXPECT_EQ(ship->Get_Mount_Bone(m++), index) << bone;
  }
  robj->Release_Ref();
  auto* name = Find_Delta<DeltaStringClass>(ship->Peek_Aux_Data(), "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->Get(), "Dawn Runner");

  std::unique_ptr<ClientObjectClass> station = sessionpeer::Enter_Object(Session, sessionpeer::Sample_Station(300));
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Get_Object_Kind(), 12);
  EXPECT_EQ(Name_Of(*station), "stn_outpost01");
  auto* base_name = Find_Delta<DeltaStringClass>(station->Peek_Aux_Data(), "Name");
  ASSERT_NE(base_name, nullptr);
  EXPECT_STREQ(base_name->Get(), "Outpost Dawn");

  // The three backdrops of the sector kinds.
  for (const auto& [asset, model] : {std::pair{309, "bk_space"}, std::pair{1020, "bk_planet"}, std::pair{1141, "bk_gas"}}) {
    RenderObjClass* sky = Create_Asset_Render_Obj(asset, &Session, 1.0f, HSV_NO_SHIFT);
    ASSERT_NE(sky, nullptr) << asset;
    EXPECT_STREQ(sky->Get_Name(), model);
    sky->Release_Ref();
  }
  EXPECT_EQ(reports.Count(), 0u) << reports.Texts().front();
}

TEST_F(SessionEntryTest, AnAssetTheTablesLackShowsTheMissingModel) {
  sessionpeer::SessionObject unknown = sessionpeer::Sample_Ship(102);
  unknown.BaseAsset = 4321;
  std::unique_ptr<ClientObjectClass> object = sessionpeer::Enter_Object(Session, unknown);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Name_Of(*object), "missing");
  auto* name = Find_Delta<DeltaStringClass>(object->Peek_Aux_Data(), "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->Get(), "Kestrel");
}

// Without the session's files (an empty data folder) the object still comes, without a model, and
// takes its replicated data.
TEST_F(SessionEntryTest, MissingDataFilesLeaveTheObjectWithoutAModel) {
  TempFolder empty;  // now the reading factory
  sessionpeer::Reset_Session_Process_State();
  ReportCapture reports;
  std::unique_ptr<ClientObjectClass> object = sessionpeer::Enter_Object(Session, sessionpeer::Sample_Ship(103));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Name_Of(*object), "");
  EXPECT_EQ(object->Get_Mount_Bone(0), 0);
  auto* name = Find_Delta<DeltaStringClass>(object->Peek_Aux_Data(), "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->Get(), "Kestrel");
}

TEST_F(SessionEntryTest, ResetLetsGoOfWhatTheSessionKeptForTheProcess) {
  Get_Network_INI().Put_String("MasterServer", "Port", "4000");
  ClientObjectHooks hooks;
  hooks.Update_Engines = [](ClientObjectClass&) {};
  Set_Client_Object_Hooks(hooks);
  sessionpeer::Reset_Session_Process_State();
  EXPECT_EQ(Get_Network_INI().Get_Int("MasterServer", "Port", 0), 0);
  EXPECT_EQ(Get_Client_Object_Hooks().Update_Engines, nullptr);
}

}  // namespace
