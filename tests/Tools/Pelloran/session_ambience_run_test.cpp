// The sector's ambience in the game session entered headless with sound (tests/support/session_run.h;
// the sound library runs on the null device of ALSOFT_DRIVERS): the sector's parameters make the
// sector's ambient sound from the sample set's "sectorsounds1.ini", and the band of the listener's
// height plays its looping drone through the sound library; when the ship, and the camera with it,
// climbs above the low band, the high band's drone takes over, with a distant ping now and then.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/screens/ambience.h"
#include "app/Client/session/sclient.h"
#include "engine/audio/sound_effect.h"
#include "sample_gen/sample_content.h"
#include "tests/support/session_run.h"

namespace {

class AmbienceSessionRun : public sessiontest::SessionRun {};

// The file names of the ambient sounds that play.
std::vector<std::string> Playing_Ambience(const SectorSoundClass& ambience) {
  std::vector<std::string> names;
  for (int i = 0; i < ambience.Get_Active_Count(); ++i) {
    SoundEffectClass* sound = ambience.Peek_Active(i);
    if (sound != nullptr && sound->Is_Playing() && sound->Get_Filename() != nullptr) names.push_back(sound->Get_Filename());
  }
  return names;
}

TEST_F(AmbienceSessionRun, TheSectorsDroneForTheListenersHeightPlays) {
  Audio = true;
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o = sessionpeer::In_Space_Opening();
  o.Sector = SESSION_AMBIENCE_SECTOR;
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);

  auto* ambience = dynamic_cast<SectorSoundClass*>(client->Peek_Sector_Sound());
  ASSERT_NE(ambience, nullptr) << "the sector's parameters make its ambient sound";
  ASSERT_EQ(ambience->Get_Bands().size(), 2u) << "the sample sector's two bands";
  EXPECT_EQ(ambience->Get_Current_Band(), 0) << "the listener is near the sector's plane";
  EXPECT_EQ(Playing_Ambience(*ambience), std::vector<std::string>{SESSION_AMBIENCE_LOW_DRONE});

  // The ship climbs far above the low band; the camera follows, and the high band's drone plays once
  // the low one has faded out.
  sessionpeer::SessionObject high = sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 5000));
  sessionpeer::Script climb = sessionpeer::Object_Entry_Messages(high);
  Sector->Send_Raw(climb[1].Type, climb[1].Write);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(2000);
  ASSERT_EQ(client->Peek_Sector_Sound(), ambience);
  EXPECT_EQ(ambience->Get_Current_Band(), 1);
  EXPECT_EQ(Playing_Ambience(*ambience), std::vector<std::string>{SESSION_AMBIENCE_HIGH_DRONE});
  // Up there a distant ping sounds now and then.
  const AmbientRandomSound* ping = ambience->Peek_Random_Sound(1, 0);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->Name, SESSION_AMBIENCE_PING);
  const int first = ping->NextTime;
  Simulate_Ms(13000);
  EXPECT_GT(ping->NextTime, first) << "the ping played and waits again";
}

}  // namespace
