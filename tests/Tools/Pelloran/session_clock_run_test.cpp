// The session's clock: a machine's kernel clock counts from its boot, the program clock from the
// program's start. The session runs on the program clock, as the server's stamps, the clock correction
// and the replicated times and ramps do, so a machine up for a day, or for more than 2^31 ms, shows its
// objects, ramps and timers as one whose clock starts at 1,000 ms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/ui_buff.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Packets/pkpositional.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/qf3d.h"
#include "tests/support/session_run.h"

namespace {

constexpr int32_t MOVING_SHIP = 500;
constexpr float MOVING_SPEED = 0.01f;       // units per millisecond along x
constexpr uint32_t SHIELD_RISE_MS = 10000;  // the shield's ramp ends this long after the server's stamp
constexpr uint32_t BUFF_MS = 8000;          // the buff ends this long after the server's stamp
constexpr uint32_t MOST_FRAME_MS = 2000;    // the longest step of the engine's clock from frame to frame

struct ClockStart {
  const char* Name;
  uint32_t KernelMs;  // the kernel clock (since boot) when the program starts
};
void PrintTo(const ClockStart& start, std::ostream* out) { *out << start.Name << " (" << start.KernelMs << " ms)"; }

class SessionClockRun : public sessiontest::SessionRun, public ::testing::WithParamInterface<ClockStart> {
 protected:
  void SetUp() override {
    SessionRun::SetUp();
    // The machine has been up this long; the program clock starts at the program's first reading.
    plat::Set_Manual_Clock(true, GetParam().KernelMs);
    Reset_Program_Clock();
    BuffTable::Clear();
    BuffTable::Add({"Shielded", "bf_shield", "Shield Boost", "Shields take half damage.", true});
  }
  void TearDown() override {
    SessionRun::TearDown();
    BuffTable::Clear();
    // The next run in this process takes its own start again.
    Reset_Program_Clock();
  }

  // The moment on the program clock, which the scripted servers stamp their times with.
  static int64_t Program_Now() { return int64_t(Get_Program_Time_Ms()); }
};

TEST_P(SessionClockRun, ObjectsRampsAndTimersFollowTheServersStampsHoweverLongTheMachineHasBeenUp) {
  ASSERT_TRUE(Start_Session(false));
  // The engine's clock, which the login task's frames set before the session's do, moves on a frame at a
  // time from the program's start: the front end's frames run on the program clock, as the session's.
  // (On the kernel clock its first step would be the machine's time up.)
  uint32_t longest_frame = 0, longest_at = 0, engine_then = 0;
  Driver.Every_Frame = [&] {
    if (QF3D::Get_Frame_Time() <= longest_frame) return;
    longest_frame = QF3D::Get_Frame_Time();
    longest_at = Get_Program_Time_Ms();
    engine_then = QF3D::Get_Sync_Time();
  };
  ASSERT_TRUE(Enter_Game());
  Driver.Every_Frame = nullptr;
  EXPECT_LE(longest_frame, MOST_FRAME_MS) << "the engine's clock at " << engine_then << " ms, the program's at " << longest_at;

  // The opening: the player's ship, whose shield rises from 0 to full over ten seconds and which carries
  // a buff for eight; another ship. Times in the server's tree are on the server's clock.
  const uint32_t built = Get_Program_Time_Ms();
  sessionpeer::OpeningOptions o = sessionpeer::In_Space_Opening();
  o.Objects[0].Fill = [sample = o.Objects[0].Fill, built](AuxRecordNode& tree) {
    sample(tree);
    auto* ship = dynamic_cast<ShipAuxData*>(&tree);
    ASSERT_NE(ship, nullptr);
    ship->MaxShieldPower->Set(100.0f);
    ship->ShieldPercent->EndTime.Set_Time(int64_t(built) + SHIELD_RISE_MS);
    ship->ShieldPercent->ChangePerTick.Set(1.0f / float(SHIELD_RISE_MS));
    ship->ShieldPercent->StartValue.Set(0.0f);
    BuffRecord* buff = ship->BuffArray->Get_Element(0);
    buff->BuffType->Set("Shielded");
    buff->BuffRemovalTime->Set_Time(int64_t(built) + BUFF_MS);
  };
  o.Objects.push_back(sessionpeer::Sample_Ship(MOVING_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);

  // The other ship sets off along x, stamped with the server's clock.
  const uint32_t stamp = Get_Program_Time_Ms();
  Sector->Send_Raw(SimplePositionalUpdatePacketClass::TYPE, [stamp](RawPacketClass& raw) {
    raw.Write_Long(MOVING_SHIP);
    raw.Write_Long(int32_t(stamp));
    for (float v : {0.0f, 400.0f, 0.0f}) raw.Write_Float(v);        // position
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f}) raw.Write_Float(v);    // orientation
    for (float v : {MOVING_SPEED, 0.0f, 0.0f}) raw.Write_Float(v);  // velocity
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(2000);

  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  const int64_t now = Program_Now();
  // The slack: the last frame read the clock up to a kernel cycle ago, and the session takes the
  // server's stamps with the clock correction its time request measured (a few milliseconds here).
  const float slack_ms = 100.0f;

  // The ship is where its speed has taken it since the stamp.
  ClientObjectClass* moving = client->Find_Object(MOVING_SHIP);
  ASSERT_NE(moving, nullptr);
  const float travelled = float(now - int64_t(stamp)) * MOVING_SPEED;
  const Vector3 at = moving->Get_Position();
  EXPECT_NEAR(at.x, travelled, slack_ms * MOVING_SPEED) << "session time " << client->Peek_Current_Time();
  EXPECT_FLOAT_EQ(at.y, 400.0f);

  // The shield bar shows the ramp at this moment.
  CockpitInterface* cockpit = Find_Cockpit(client);
  ASSERT_NE(cockpit, nullptr);
  PowerBarsClass* bars = cockpit->Peek_Power_Bars();
  ASSERT_NE(bars, nullptr);
  const float shield = 1.0f - float(int64_t(built) + SHIELD_RISE_MS - now) / float(SHIELD_RISE_MS);
  EXPECT_NEAR(bars->Peek_Gauge(PowerBarsClass::SHIELD)->Get_Value(), shield, slack_ms / float(SHIELD_RISE_MS));

  // The buff's icon stands in its place until the buff's end, and goes then.
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  auto* buffs = dynamic_cast<BuffInterface*>(view->Peek_Windows().BuffDisplay);
  ASSERT_NE(buffs, nullptr);
  ASSERT_NE(buffs->Peek_Slot(0), nullptr) << "the buff's icon";
  EXPECT_EQ(buffs->Peek_Slot(0)->Get_Info().Name, "Shielded");
  ASSERT_TRUE(Wait_Until([&] { return buffs->Peek_Slot(0) == nullptr; }, BUFF_MS));
  const int64_t early = int64_t(built) + BUFF_MS - Program_Now();
  EXPECT_LE(std::abs(early), int64_t(slack_ms)) << "the icon went " << early << " ms early";
  EXPECT_EQ(Game_Task()->Get_Mode(), ClientTask::MODE_SECTOR);
}

INSTANTIATE_TEST_SUITE_P(KernelClock, SessionClockRun,
                         ::testing::Values(ClockStart{"AtOneSecond", 1000u}, ClockStart{"UpForADay", 86400000u},
                                           ClockStart{"PastTwoToThe31", 0x80000000u + 86400000u}),
                         [](const ::testing::TestParamInfo<ClockStart>& info) { return std::string(info.param.Name); });

}  // namespace
