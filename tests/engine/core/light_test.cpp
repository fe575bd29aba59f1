// Lights: the light chunk read and written field by field, persistence with the transform, and the
// scene registration.

#include <gtest/gtest.h>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "core_test_util.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// Builds the 24-byte light info chunk: attributes, a zero word, 12 colour bytes and the intensity.
// The colours are ambient, diffuse and specular in that order, three channels and a pad byte
// apiece. The low bits of the attributes carry the light type, and 0x100 is the shadow switch.
Bytes Info(uint32_t attributes, Bytes colors, float intensity) {
  return Chunk(0x0461, Cat({Le32(attributes), Le32(0), colors, Floats({intensity})}));
}

// Runs Load_Q3D on a light chunk given as bytes.
int Load(LightClass& light, const Bytes& chunk) {
  MemoryFile file(chunk);
  ChunkReaderClass reader(&file);
  // Load_Q3D starts inside the light chunk, so the outer header must be opened first. Its result
  // is 0 when the light was taken and 1 when it was refused.
  EXPECT_TRUE(reader.Open_Chunk());
  const int result = light.Load_Q3D(reader);
  reader.Close_Chunk();
  return result;
}

Bytes Save(const LightClass& light) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  // Unlike loading, saving needs no chunk opened by the caller: Save_Q3D writes the 0x0460 wrapper
  // too, so the returned bytes can go straight back into Load.
  EXPECT_EQ(light.Save_Q3D(writer), 0);
  return file.Data;
}

}  // namespace

TEST(Light, Defaults) {
  LightClass point;
  EXPECT_EQ(point.Class_ID(), 14);
  EXPECT_EQ(point.Get_Type(), LightClass::POINT);
  EXPECT_FALSE(point.Is_Always_Visible());
  float start, end;
  point.Get_Far_Attenuation_Range(start, end);
  EXPECT_EQ(start, 50.0f);
  EXPECT_EQ(end, 100.0f);
  EXPECT_FALSE(point.Get_Far_Attenuation_Enabled());
  EXPECT_FLOAT_EQ(point.Get_Spot_Angle_Cos(), 0.707f);
  // The radius is the far end of the attenuation range and follows a new range even while far
  // attenuation is switched off: 100 at first, 30 after the change.
  EXPECT_EQ(point.Get_Bounding_Sphere().Radius, 100.0f);
  point.Set_Far_Attenuation_Range(1.0f, 30.0f);
  EXPECT_EQ(point.Get_Bounding_Sphere().Radius, 30.0f);
  LightClass directional(LightClass::DIRECTIONAL);
  EXPECT_TRUE(directional.Is_Always_Visible());
}

TEST(Light, LoadsSpotLightChunk) {
  coretest::Ensure_Math();
  LightClass light;
  // 0x103 is the shadow switch 0x100 plus type 3, a spot light. Colour bytes are divided by 255,
  // so 51 becomes 0.2. The unknown sub-chunk 0x0999 sits before the far range 0x0464, so the
  // loader has to skip it and still read what follows.
  const Bytes chunk = Chunk(
      0x0460,
      Cat({Info(0x103, {255, 0, 51, 0, 0, 255, 0, 0, 10, 20, 30, 0}, 2.5f),
           Chunk(0x0462, Floats({0, 1, 0, 1.0471976f, 3.0f})), Chunk(0x0463, Floats({1, 2})),
           Chunk(0x0999, Bytes{1, 2, 3}), Chunk(0x0464, Floats({5, 25}))}),
      true);
  EXPECT_EQ(Load(light, chunk), 0);
  EXPECT_EQ(light.Get_Type(), LightClass::SPOT);
  EXPECT_TRUE(light.Casts_Shadows());
  EXPECT_FLOAT_EQ(light.Get_Intensity(), 2.5f);
  Vector3 c;
  light.Get_Ambient(&c);
  EXPECT_EQ(c, Vector3(1.0f, 0.0f, 0.2f));
  light.Get_Diffuse(&c);
  EXPECT_EQ(c, Vector3(0.0f, 1.0f, 0.0f));
  Vector3 dir;
  light.Get_Spot_Direction(dir);
  EXPECT_EQ(dir, Vector3(0, 1, 0));
  // The stored angle is 1.0471976 radians, or 60 degrees, and the cosine has to follow it: 0.5
  // instead of the default 0.707.
  EXPECT_NEAR(light.Get_Spot_Angle_Cos(), 0.5f, 0.002f);
  EXPECT_FLOAT_EQ(light.Get_Spot_Exponent(), 3.0f);
  float s, e;
  light.Get_Near_Attenuation_Range(s, e);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(e, 2.0f);
  light.Get_Far_Attenuation_Range(s, e);
  EXPECT_EQ(s, 5.0f);
  EXPECT_EQ(e, 25.0f);
  // No flag in the info chunk says so: the presence of a complete 0x0464 sub-chunk turns far
  // attenuation on.
  EXPECT_TRUE(light.Get_Far_Attenuation_Enabled());
  EXPECT_EQ(light.Get_Bounding_Sphere().Radius, 25.0f);

  // Type bytes outside 1..3 keep the type; a directional one becomes always visible.
  EXPECT_EQ(Load(light, Chunk(0x0460, Info(0x07, Bytes(12, 0), 1.0f), true)), 0);
  // The earlier load left a spot light, so type 7 must keep SPOT and not fall back to the default
  // POINT.
  EXPECT_EQ(light.Get_Type(), LightClass::SPOT);
  EXPECT_EQ(Load(light, Chunk(0x0460, Info(0x02, Bytes(12, 0), 1.0f), true)), 0);
  EXPECT_EQ(light.Get_Type(), LightClass::DIRECTIONAL);
  EXPECT_TRUE(light.Is_Always_Visible());
}

TEST(Light, ShortChunksAreRefused) {
  ReportCapture reports;
  LightClass light;
  // A value to recognise afterwards, since a refused chunk must leave the light as it was.
  light.Set_Intensity(0.25f);
  // Info of 20 bytes: nothing taken.
  EXPECT_EQ(Load(light, Chunk(0x0460, Chunk(0x0461, Bytes(20, 0xFF)), true)), 1);
  EXPECT_EQ(light.Get_Type(), LightClass::POINT);
  EXPECT_FLOAT_EQ(light.Get_Intensity(), 0.25f);
  // No sub-chunk at all.
  EXPECT_EQ(Load(light, Chunk(0x0460, Bytes{}, true)), 1);
  // A short far attenuation leaves the range and its switch alone.
  EXPECT_EQ(Load(light, Chunk(0x0460, Cat({Info(1, Bytes(12, 0), 1.0f), Chunk(0x0464, Floats({1}))}), true)), 0);
  EXPECT_FALSE(light.Get_Far_Attenuation_Enabled());
  // Three malformed chunks were loaded above, and the last of them still returned 0, so the
  // captured reports are the sign that it was noticed.
  EXPECT_GE(reports.Count(), 3u);
}

TEST(Light, SavesPointLightWithoutAttenuation) {
  LightClass light;
  light.Set_Ambient(Vector3(0.5f, 1.5f, -0.5f));  // out of range: clamped, not wrapped
  light.Set_Diffuse(Vector3(1, 0, 0));
  light.Set_Specular(Vector3(0, 0, 1));
  light.Set_Intensity(0.75f);
  light.Set_Casts_Shadows(true);
  // 0x101 is the shadow switch plus type 1, a point light. The ambient 0.5 * 255 = 127.5 is cut to
  // 127, while 1.5 and -0.5 end at 255 and 0. With far attenuation off, no 0x0464 sub-chunk
  // follows the info.
  const Bytes expected =
      Chunk(0x0460, Info(0x101, {127, 255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0}, 0.75f), true);
  EXPECT_EQ(Save(light), expected);

  // Starts as a spot light, so that POINT after the load can come only from the chunk.
  LightClass back(LightClass::SPOT);
  EXPECT_EQ(Load(back, expected), 0);
  EXPECT_EQ(back.Get_Type(), LightClass::POINT);
  float s, e;
  back.Get_Far_Attenuation_Range(s, e);
  EXPECT_EQ(s, 50.0f);
  EXPECT_EQ(e, 100.0f);
  EXPECT_FALSE(back.Get_Far_Attenuation_Enabled());
}

TEST(Light, SpotAndFarAttenuationRoundTrip) {
  coretest::Ensure_Math();
  LightClass light(LightClass::SPOT);
  light.Set_Spot_Direction(Vector3(1, 0, 0));
  light.Set_Spot_Angle(0.5f);
  light.Set_Spot_Exponent(2.0f);
  light.Set_Far_Attenuation_Range(3, 9);
  light.Enable_Far_Attenuation(true);
  light.Set_Near_Attenuation_Range(1, 2);  // not written
  const Bytes saved = Save(light);
  LightClass back;
  EXPECT_EQ(Load(back, saved), 0);
  EXPECT_EQ(back.Get_Type(), LightClass::SPOT);
  EXPECT_FLOAT_EQ(back.Get_Spot_Angle(), 0.5f);
  EXPECT_FLOAT_EQ(back.Get_Spot_Exponent(), 2.0f);
  float s, e;
  back.Get_Far_Attenuation_Range(s, e);
  EXPECT_EQ(e, 9.0f);
  back.Get_Near_Attenuation_Range(s, e);
  EXPECT_EQ(e, 0.0f);
  // Saving the loaded light again must give the same bytes, which also covers written values not
  // compared one by one, such as the range's start of 3.
  EXPECT_EQ(Save(back), saved);
}

TEST(Light, PersistsWithTransform) {
  coretest::Ensure_Math();
  SaveLoadSystemClass::Reset();
  LightClass* light = new LightClass(LightClass::DIRECTIONAL);
  light->Set_Intensity(0.5f);
  Matrix3x4 m;
  m.Rotate_X(0.3f);
  m.Set_Translation(Vector3(4, 5, 6));
  light->Set_Transform(m);

  MemoryFile file;
  {
    ChunkWriterClass writer(&file);
    SaveLoadSystemClass::Begin_Save();
    const PersistFactoryClass* factory = light->Get_Factory();
    ASSERT_NE(factory, nullptr);
    // The factory's ID doubles as the chunk ID on file. Loading finds the factory again by that
    // number, so changing it would orphan saved lights.
    EXPECT_EQ(factory->Chunk_ID(), 0x10001u);
    EXPECT_TRUE(writer.Begin_Chunk(factory->Chunk_ID()));
    EXPECT_TRUE(factory->Save(writer, light));
    EXPECT_TRUE(writer.End_Chunk());
    SaveLoadSystemClass::End_Save();
  }
  // Writing left the position at the end of the file; without the rewind the reader would find no
  // chunk.
  file.Pos = 0;
  ChunkReaderClass reader(&file);
  SaveLoadSystemClass::Begin_Load();
  ASSERT_TRUE(reader.Open_Chunk());
  PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID());
  ASSERT_NE(factory, nullptr);
  // The cast gives null if the factory made some other class, which the assertion below catches
  // before the light is used.
  LightClass* back = dynamic_cast<LightClass*>(factory->Load(reader));
  reader.Close_Chunk();
  EXPECT_TRUE(SaveLoadSystemClass::End_Load());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Type(), LightClass::DIRECTIONAL);
  EXPECT_FLOAT_EQ(back->Get_Intensity(), 0.5f);
  EXPECT_EQ(back->Get_Transform(), m);
  back->Release_Ref();
  light->Release_Ref();
}

TEST(Light, CloneAndSceneRegistration) {
  LightClass light(LightClass::SPOT);
  light.Set_Intensity(3.0f);
  light.Set_Position(Vector3(1, 2, 3));
  RenderObjClass* clone = light.Clone();
  EXPECT_FLOAT_EQ(static_cast<LightClass*>(clone)->Get_Intensity(), 3.0f);
  // A clone takes the light's settings but not its place: it starts at the origin.
  EXPECT_EQ(clone->Get_Position(), Vector3(0, 0, 0));
  clone->Release_Ref();

  SceneClass* scene = new SceneClass;
  LightClass* a = new LightClass;
  LightClass* b = new LightClass;
  scene->Add_Render_Object(a);
  scene->Add_Render_Object(b);
  ASSERT_EQ(scene->Peek_Light_List().Peek_Head(), a);  // registration order
  EXPECT_EQ(a->Num_Refs(), 3);                         // creator, object list, light list
  // Removal must drop the references of both the object list and the light list, which takes the
  // count from 3 back to 1.
  scene->Remove_Render_Object(a);
  EXPECT_EQ(scene->Peek_Light_List().Peek_Head(), b);
  EXPECT_EQ(a->Num_Refs(), 1);
  a->Release_Ref();
  b->Release_Ref();
  scene->Release_Ref();
}

TEST(Light, DeviceDescriptionFollowsTheTransform) {
  LightClass light(LightClass::DIRECTIONAL);
  Matrix3x4 m;
  m.Rotate_X(1.5707964f);  // +Z turns to -Y
  m.Set_Translation(Vector3(7, 8, 9));
  light.Set_Transform(m);
  light.Set_Diffuse(Vector3(0.5f, 0.25f, 1));
  const DX8LightDescClass d = light.Get_Device_Description();
  EXPECT_EQ(d.Type, DX8LightDescClass::DIRECTIONAL);
  EXPECT_EQ(d.Position, Vector3(7, 8, 9));
  // A directional light reports its direction here too. The tolerance allows for the rounded
  // quarter turn.
  EXPECT_NEAR(d.SpotDirection.y, -1.0f, 1e-6f);
  EXPECT_EQ(d.Diffuse, Vector3(0.5f, 0.25f, 1));
}
