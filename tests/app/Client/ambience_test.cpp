/*
 * Exercises the sector, bridge and starbase ambience classes against small ini files that the
 * tests write themselves. A test writes its file before it builds the sound object, since sector
 * and bridge settings can be read straight after construction, while a starbase room is loaded by
 * a separate call. Bands, delays, channels and tracked counts are then read back through getters,
 * with times passed in by hand so that no real clock is involved.
 */
#include "app/Client/ambience.h"

#include <gtest/gtest.h>

#include "app/Client/client_hooks.h"
#include "tests/app/Client/ui_model_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

using namespace uitest;

namespace {

class AmbienceTest : public UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    Install_Client_Audio_Hooks();
  }
  void TearDown() override {
    // Undoes SetUp in reverse, so the hooks go while the base fixture is still standing.
    Remove_Client_Audio_Hooks();
    UIModelFixture::TearDown();
  }
  TempFolder Folder;
};

// Section C has no MaxElevation and yields no band, so B starts at A's upper limit of 100 and just
// two channels exist.
TEST_F(AmbienceTest, SectorBandsStackByElevation) {
  Folder.Write_Text("sectorsounds7.ini",
                    "[General]\nDefaultMinDelay=2.5\nFadeOut=1.25\n"
                    "[A]\nMaxElevation=100\nLoopingAmbient1=deep_hum\nNonLoopingAmbient3=ping\n"
                    "[C]\nLoopingAmbient1=never\n"
                    "[B]\nMaxElevation=500\nNonLoopingAmbient1=wind\nMinDelay1=1\nMaxDelay1=3.5\n");
  SectorSoundClass sector(7);
  // The file gives seconds and the class keeps milliseconds: 1.25 becomes 1250.
  EXPECT_EQ(sector.Get_Settings().FadeOut, 1250);
  ASSERT_EQ(sector.Get_Num_Channels(), 2);
  const auto& bands = sector.Get_Bands();
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_FLOAT_EQ(bands[0].MinElevation, SectorSoundClass::NO_ELEVATION);
  EXPECT_FLOAT_EQ(bands[0].MaxElevation, 100.0f);
  EXPECT_FLOAT_EQ(bands[1].MinElevation, 100.0f);
  EXPECT_FLOAT_EQ(bands[1].MaxElevation, 500.0f);

  // Entry 3 without its delays takes the file's default minimum and the built-in maximum.
  const AmbientRandomSound* ping = sector.Peek_Random_Sound(0, 0);
  // Index 0 holds the file's entry 3, because the list is packed and does not keep the file's
  // numbering.
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->MinDelay, 2500);
  EXPECT_EQ(ping->MaxDelay, 20000);
  const AmbientRandomSound* wind = sector.Peek_Random_Sound(1, 0);
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->MinDelay, 1000);
  EXPECT_EQ(wind->MaxDelay, 3500);

  // An upper limit belongs to its own band: 100 stays in band 0 and 101 moves to band 1. At 900,
  // above both bands, band 1 remains current, and -50 returns to band 0.
  struct Step {
    float height;
    int band;
  } steps[] = {{100, 0}, {101, 1}, {500, 1}, {900, 1}, {-50, 0}};
  int now = 0;
  for (const Step& s : steps) {
    sector.Update(now += 100, s.height);
    EXPECT_EQ(sector.Get_Current_Band(), s.band) << s.height;
    EXPECT_EQ(sector.Get_Current_Channel(), bands[size_t(s.band)].Channel) << s.height;
  }
  // Reloading forgets the current band but rebuilds the same two channels instead of adding to
  // them.
  sector.Reload();
  EXPECT_EQ(sector.Get_Current_Band(), -1);
  EXPECT_EQ(sector.Get_Num_Channels(), 2);
}

TEST_F(AmbienceTest, MissingFilesLeaveDefaultsAndSilence) {
  SectorSoundClass sector(99);
  EXPECT_TRUE(sector.Get_Bands().empty());
  // With no bands there is nothing to select, so the channel stays at -1.
  sector.Update(10, 0.0f);
  EXPECT_EQ(sector.Get_Current_Channel(), -1);
  BridgeSoundsClass bridge;
  EXPECT_EQ(bridge.Get_Settings().FadeOut, 500);
  EXPECT_EQ(bridge.Get_Num_Channels(), 3);
}

TEST_F(AmbienceTest, BridgeWithoutARaceSectionLeavesItsChannelSilent) {
  Folder.Write_Text("bridgesounds.ini",
                    "[General]\nDefaultMinDelay=1\nDefaultMaxDelay=4\n[Terran]\nNonLoopingAmbient1=beep\n[Ossimar]\nNonLoopingAmbient2=chirp\n");
  BridgeSoundsClass bridge;
  EXPECT_NE(bridge.Peek_Random_Sound(0, 0), nullptr);
  ASSERT_NE(bridge.Peek_Random_Sound(1, 0), nullptr);
  EXPECT_EQ(bridge.Peek_Random_Sound(1, 0)->MaxDelay, 4000);
  // The third channel still exists without a section; it merely has no sounds.
  EXPECT_EQ(bridge.Peek_Random_Sound(2, 0), nullptr);
  bridge.Set_Channel(1, 100);
  EXPECT_EQ(bridge.Get_Current_Channel(), 1);
  // Reset goes back to channel 0 and keeps the loaded sounds, as the last check shows.
  bridge.Reset(200);
  EXPECT_EQ(bridge.Get_Current_Channel(), 0);
  EXPECT_NE(bridge.Peek_Random_Sound(1, 0), nullptr);
}

TEST_F(AmbienceTest, StarbaseTracksSoundsOnTheNamedModelsBones) {
  Folder.Write_Text("starbasesounds2.ini",
                    "[Hangar]\nNonLoopingAmbient1=clank\nFixedPosition1=false\nNonLoopingAmbient2=hiss\n"
                    "TrackedMesh1=OTHER\nTrackedSound1=buzz\nTrackedBone1=lamp\n"
                    "TrackedMesh2=ROOM\nTrackedSound2=drip\nTrackedBone2=pipe\nTrackedMinDelay2=1\n"
                    "LoopingTrackedMesh3=ROOM\nLoopingTrackedSound3=fan\nLoopingTrackedBone3=vent\n"
                    "OnlyAddLoopingSoundIfBoneUsed3=true\n");
  StarbaseSoundClass base(2);
  base.Load_Room(StarbaseSoundClass::HANGAR, nullptr);
  ASSERT_NE(base.Peek_Random_Sound(0, 1), nullptr);
  EXPECT_FALSE(base.Peek_Random_Sound(0, 0)->FixedPosition);
  EXPECT_TRUE(base.Peek_Random_Sound(0, 1)->FixedPosition);  // starbase default

  auto* room = new TestModel("ROOM");
  room->Add_Bone("pipe", Vector3(1, 2, 3));
  room->Add_Bone("vent", Vector3(4, 5, 6));
  // A section name absent from the file does not prevent the hangar's own entries from being used.
  base.Add_Tracked_Sounds(StarbaseSoundClass::HANGAR, room, "NoSuchSection");
  EXPECT_EQ(base.Get_Tracked_Count(0), 1);  // drip only: buzz is another model's, the vent carries nothing

  auto* gadget_part = new TestModel("FAN");
  room->Attach_To_Bone(gadget_part, room->Get_Bone_Index("vent"));
  // The test drops its own reference once the part is attached, leaving it to the room.
  gadget_part->Release_Ref();
  base.Add_Tracked_Sounds(StarbaseSoundClass::HANGAR, room, nullptr);
  EXPECT_EQ(base.Get_Tracked_Count(0), 3);  // drip again, and the fan now that the vent is used
  room->Release_Ref();

  // Changing rooms by Reset also clears the tracked sounds, which otherwise add up from call to
  // call (1 + 2 = 3 above).
  base.Reset(StarbaseSoundClass::BAZAAR, 50);
  EXPECT_EQ(base.Get_Current_Channel(), StarbaseSoundClass::BAZAAR);
  EXPECT_EQ(base.Get_Tracked_Count(0), 0);
}

class BonelessModel : public TestModel {
 public:
  BonelessModel() : TestModel("EMPTYROOM") {}
  int Get_Num_Bones() const override { return 0; }
};

TEST_F(AmbienceTest, StarbaseUpdateWithoutBonesOrMesh) {
  // Must be registered before the mesh below asks for the model by this name.
  Add_Model("EMPTYROOM", [] { return new BonelessModel(); });
  StarbaseSoundClass base(5);
  base.Set_Room(0, 0);
  UIMeshClass mesh("EMPTYROOM", 0);
  ASSERT_NE(mesh.Peek_Render_Obj(), nullptr);
  ReportCapture reports;
  base.Update(100, &mesh);  // the model's own transform stands in for a bone
  EXPECT_EQ(reports.Count(), 0u);
  base.Update(200, nullptr);
  EXPECT_TRUE(reports.Has("mesh == NULL"));
  // A mesh built without a model name has no render object, which is reported separately from a
  // null mesh.
  UIMeshClass empty(nullptr, 0);
  base.Update(300, &empty);
  EXPECT_TRUE(reports.Has("obj == NULL"));
}

}  // namespace
