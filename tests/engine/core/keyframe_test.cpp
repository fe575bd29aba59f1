// Keyframe channels: evaluation with the remembered interval, keys in stored order, the chunk form
// written and read back, short keys taking their presets, several channel chunks appending.

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/core/keyframe.h"
#include "tests/support/chunk_buffer.h"

namespace {

template <class T>
void Load_From(KeyframeChannelClass<T>& channel, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  channel.Load(reader);
}

}  // namespace

TEST(KeyframeChannel, EvaluatesPiecewiseLinearly) {
  KeyframeChannelClass<float> c;
  c.Add_Key(0.0f, 0.0f);
  c.Add_Key(10.0f, 0.5f);
  c.Add_Key(20.0f, 1.0f);
  struct Case {
    float T, Want;
  } cases[] = {{0.25f, 5.0f}, {0.5f, 10.0f}, {0.75f, 15.0f}, {1.0f, 20.0f}, {7.0f, 20.0f},
               {0.1f, 2.0f},  {-0.5f, -10.0f}};  // a jump backwards rescans; before the first extrapolates
  for (const Case& k : cases) EXPECT_FLOAT_EQ(c.Evaluate(k.T), k.Want) << k.T;

  KeyframeChannelClass<Vector3> one;
  one.Add_Key(Vector3(1, 2, 3), 0.4f);
  EXPECT_EQ(one.Evaluate(0.0f), Vector3(1, 2, 3));
  EXPECT_EQ(one.Evaluate(9.0f), Vector3(1, 2, 3));

  // Keys out of time order are not sorted: the evaluation follows the stored order.
  KeyframeChannelClass<float> odd;
  odd.Add_Key(0.0f, 0.0f);
  odd.Add_Key(10.0f, 1.0f);
  odd.Add_Key(5.0f, 0.5f);
  EXPECT_FLOAT_EQ(odd.Evaluate(0.25f), 2.5f);  // inside the first stored interval (0 .. 1)
  EXPECT_FLOAT_EQ(odd.Evaluate(0.75f), 5.0f);  // not less than the last key's time: its value
}

TEST(KeyframeChannel, ChunkFormRoundTripsAndShortKeysTakePresets) {
  coretest::Ensure_Math();
  KeyframeChannelClass<AlphaVectorClass> av;
  AlphaVectorClass a;
  a.Intensity = 0.5f;
  av.Add_Key(a, 0.0f);
  AlphaVectorClass b;
  b.Rotation = Quaternion(0, 0, 0.70710678f, 0.70710678f);
  b.Intensity = 1.5f;
  av.Add_Key(b, 1.0f);
  MemoryFile out;
  {
    ChunkWriterClass w(&out);
    ASSERT_TRUE(av.Save(w));
    ASSERT_TRUE(av.Save(w));  // two channel chunks: their keys append
  }
  EXPECT_EQ(out.Data.size(), 2u * (8 + 2 * (2 + 24)));
  KeyframeChannelClass<AlphaVectorClass> back;
  Load_From(back, out.Data);
  ASSERT_EQ(back.Get_Key_Count(), 4);
  EXPECT_EQ(back.Get_Key(1).Value, b);
  EXPECT_FLOAT_EQ(back.Get_Key(3).Time, 1.0f);
  KeyframeChannelClass<AlphaVectorClass> half;
  half.Add_Key(a, 0.0f);
  half.Add_Key(b, 1.0f);
  EXPECT_NEAR(half.Evaluate(0.5f).Intensity, 1.0f, 1e-6f);
  EXPECT_NEAR(half.Evaluate(0.5f).Rotation.z, 0.38268343f, 1e-3f);

  // A key of 8 bytes in a Vector3 channel: x, y read; z and the time stay at their presets.
  MemoryFile shortkey;
  {
    ChunkWriterClass w(&shortkey);
    w.Begin_Chunk(KeyframeChannelClass<Vector3>::CHUNK_CHANNEL);
    w.Begin_Micro_Chunk(1);
    const float xy[2] = {4.0f, 5.0f};
    w.Write(xy, 8);
    w.End_Micro_Chunk();
    w.Begin_Micro_Chunk(2);  // other micro-chunks are skipped
    w.Write(xy, 8);
    w.End_Micro_Chunk();
    w.End_Chunk();
    w.Begin_Chunk(0x1234);  // other chunks are skipped
    w.End_Chunk();
  }
  KeyframeChannelClass<Vector3> v;
  v.Add_Key(Vector3(9, 9, 9), 9.0f);  // Load empties first
  Load_From(v, shortkey.Data);
  ASSERT_EQ(v.Get_Key_Count(), 1);
  EXPECT_EQ(v.Get_Key(0).Value, Vector3(4, 5, 0));
  EXPECT_FLOAT_EQ(v.Get_Key(0).Time, 0.0f);

  // Copies take the keys and the remembered interval.
  KeyframeChannelClass<float> f;
  f.Add_Key(0.0f, 0.0f);
  f.Add_Key(1.0f, 0.5f);
  f.Add_Key(2.0f, 1.0f);
  f.Evaluate(0.75f);
  KeyframeChannelClass<float> copy(f);
  EXPECT_EQ(copy.Get_Key_Count(), 3);
  EXPECT_EQ(copy.Get_Last_Index(), 1);
  copy.Scale_Values(2.0f);
  EXPECT_FLOAT_EQ(copy.Evaluate(1.0f), 4.0f);
  EXPECT_FLOAT_EQ(f.Evaluate(1.0f), 2.0f);
}
