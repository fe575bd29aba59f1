// Placed sounds heard through OpenAL Soft's wave writer: a sound to the listener's right is louder on
// the right, and the volume falls between the two radii. This program's output is the wave writer.

#include <gtest/gtest.h>

#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_handle.h"
#include "engine/audio/sound_scene.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/platform/audio/wave_writer.h"
#include "tests/support/state_wait.h"

namespace {

wavetest::WaveWriterSetup TheWaveWriter;

struct Heard {
  double Left = 0.0;
  double Right = 0.0;
};

class OutputTest : public AudioTest {
 protected:
  // One placed sound played through a fresh manager, round and round until its first 300 ms are heard;
  // the two channels' levels while it sounds.
  Heard Play_Placed(int channels, const Vector3& where, float max_vol_radius, float drop_off_radius) {
    Start_Manager();
    Tone_File("tone.wav", 1000, channels);
    SoundEffectClass* s = Manager->Create_3D_Sound("tone.wav");
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return {};
    EXPECT_EQ(s->As_PseudoSound3D() != nullptr, channels == 2);
    s->Set_Volume(1.0f);
    s->Set_Loop_Count(0);  // played round until taken away, so that its position always tells how far it is
    s->Set_DropOff_Radius(drop_off_radius);
    s->As_Sound3D()->Set_Max_Vol_Radius(max_vol_radius);
    s->Set_Position(where);
    s->Add_To_Scene(true);
    Manager->On_Frame_Update(16);
    EXPECT_TRUE(s->Has_Handle());
    // The part of the tone that is measured is in the recording once the output has played it, however
    // long the mixer takes on a busy machine.
    EXPECT_TRUE(statewait::Wait_Until([&] {
      int total_ms = 0, current_ms = 0;
      if (s->Peek_Handle() != nullptr) s->Peek_Handle()->Get_Position(total_ms, current_ms);
      return current_ms >= 300;
    })) << "the tone's first 300 ms were not played";
    s->Remove_From_Scene();
    s->Release_Ref();
    Manager.reset();
    wavetest::Recording r;
    EXPECT_TRUE(wavetest::Read_Recording(wavetest::Recording_Path(), r));
    const double start = r.First_Sound(0.001);
    if (start < 0.0) return {};
    return {r.Rms(0, start + 0.05, start + 0.25), r.Rms(1, start + 0.05, start + 0.25)};
  }
};

}  // namespace

// The engine's y axis points left: a sound at negative y is on the listener's right, for a 3D sample
// (mono) and for the emulated form (stereo file).
TEST_F(OutputTest, SoundOnTheRightIsLouderOnTheRight) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const Heard h = Play_Placed(channels, Vector3(0, -10, 0), 20, 100);
    ASSERT_GT(h.Left + h.Right, 0.001);
    EXPECT_GT(h.Right, 2.0 * h.Left);
    const Heard left = Play_Placed(channels, Vector3(0, 10, 0), 20, 100);
    EXPECT_GT(left.Left, 2.0 * left.Right);
  }
}

// Emulated: full volume inside the max-volume radius 10, half-way between the radii at half volume.
// 3D sample: quieter near the drop-off radius than well inside it.
TEST_F(OutputTest, VolumeFallsBetweenTheRadii) {
  const Heard full = Play_Placed(2, Vector3(5, 0, 0), 10, 100);
  const Heard half = Play_Placed(2, Vector3(55, 0, 0), 10, 100);
  ASSERT_GT(full.Left, 0.001);
  EXPECT_NEAR((half.Left + half.Right) / (full.Left + full.Right), 0.5, 0.06);

  const Heard inside = Play_Placed(1, Vector3(5, 0, 0), 10, 100);
  const Heard edge = Play_Placed(1, Vector3(95, 0, 0), 10, 100);
  ASSERT_GT(inside.Left + inside.Right, 0.001);
  EXPECT_LT(edge.Left + edge.Right, 0.5 * (inside.Left + inside.Right));
}
