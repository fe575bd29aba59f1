// The saved forms of the audio classes: definitions, 2D and 3D sounds, logical sounds and listeners,
// and the scene's static sounds, written and read back; damaged data is reported and never trusted.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "engine/audio/logical_sound.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_definition.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// One object saved through its factory, inside a chunk with the factory's id.
Bytes Save_Object(PersistentObjectClass* object) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  SaveLoadSystemClass::Begin_Save();
  const PersistFactoryClass* factory = object->Get_Factory();
  EXPECT_NE(factory, nullptr);
  EXPECT_TRUE(writer.Begin_Chunk(factory->Chunk_ID()));
  EXPECT_TRUE(factory->Save(writer, object));
  EXPECT_TRUE(writer.End_Chunk());
  SaveLoadSystemClass::End_Save();
  return file.Data;
}

// The object read back from what Save_Object wrote, or null.
PersistentObjectClass* Load_Object(const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  SaveLoadSystemClass::Begin_Load();
  PersistentObjectClass* object = nullptr;
  if (reader.Open_Chunk()) {
    if (PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID())) object = factory->Load(reader);
    reader.Close_Chunk();
  }
  SaveLoadSystemClass::End_Load();
  return object;
}

class ChunkTest : public AudioTest {
 protected:
  void TearDown() override {
    SaveLoadSystemClass::Reset();
    AudioTest::TearDown();
  }
};

}  // namespace

TEST_F(ChunkTest, DefinitionRoundTrip) {
  SoundEffectDefinitionClass d;
  d.Set_Name("ENGINE_HUM");
  d.Set_Filename("sounds\\hum.wav");
  d.Set_Display_Text("A hum.");
  d.Priority = 0.7f;
  d.Volume = 0.6f;
  d.VolumeRandomizer = 0.1f;
  d.Pan = 0.25f;
  d.LoopCount = 0;
  d.ExclusiveChannel = 7;
  d.DropOffRadius = 300;
  d.MaxVolRadius = 30;
  d.Is3D = false;
  d.Type = 2;
  d.StartOffset = 0.5f;
  d.PitchFactor = 1.25f;
  d.PitchRandomizer = 0.05f;
  d.LogicalType = 3;
  d.LogicalNotifyDelay = 4.5f;
  d.LogicalDropOffRadius = 12;
  d.CreateLogicalSound = true;
  d.Colour = Vector3(1, 0.5f, 0.25f);
  std::unique_ptr<PersistentObjectClass> loaded(Load_Object(Save_Object(&d)));
  auto* e = dynamic_cast<SoundEffectDefinitionClass*>(loaded.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Get_Class_ID(), 20480u);
  EXPECT_STREQ(e->Get_Name(), "ENGINE_HUM");
  EXPECT_STREQ(e->Get_Filename(), "sounds\\hum.wav");
  EXPECT_STREQ(e->Get_Display_Text(), "A hum.");
  EXPECT_EQ(e->Priority, 0.7f);
  EXPECT_EQ(e->Volume, 0.6f);
  EXPECT_EQ(e->VolumeRandomizer, 0.1f);
  EXPECT_EQ(e->Pan, 0.25f);
  EXPECT_EQ(e->LoopCount, 0);
  EXPECT_EQ(e->ExclusiveChannel, 7);
  EXPECT_EQ(e->DropOffRadius, 300.0f);
  EXPECT_EQ(e->MaxVolRadius, 30.0f);
  EXPECT_FALSE(e->Is3D);
  EXPECT_EQ(e->Type, 2);
  EXPECT_EQ(e->StartOffset, 0.5f);
  EXPECT_EQ(e->PitchFactor, 1.25f);
  EXPECT_EQ(e->PitchRandomizer, 0.05f);
  EXPECT_EQ(e->LogicalType, 3);
  EXPECT_EQ(e->LogicalNotifyDelay, 4.5f);
  EXPECT_EQ(e->LogicalDropOffRadius, 12.0f);
  EXPECT_TRUE(e->CreateLogicalSound);
  EXPECT_EQ(e->Colour.y, 0.5f);
}

// The file's last path part is used unless the name has a drive; randomized volumes stay in range;
// a looping definition makes a lasting logical sound, a single pass a single-shot one.
TEST_F(ChunkTest, DefinitionCreatesConfiguredSounds) {
  Start_Manager();
  Tone_File("hum.wav", 300);
  SoundEffectDefinitionClass d;
  d.Set_Filename("sounds\\hum.wav");
  d.Volume = 0.5f;
  d.VolumeRandomizer = 0.1f;
  d.Is3D = true;
  d.MaxVolRadius = 33;
  for (int i = 0; i < 20; ++i) {
    SoundEffectClass* s = d.Create_Sound(2);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Peek_Buffer(), nullptr);
    EXPECT_GE(s->Get_Runtime_Volume(), 0.4f - 1e-6f);
    EXPECT_LE(s->Get_Runtime_Volume(), 0.6f + 1e-6f);
    EXPECT_EQ(s->As_Sound3D()->Get_Max_Vol_Radius(), 33.0f);
    s->Release_Ref();
  }
  d.Set_Filename("C:\\hum.wav");  // a drive: the name is used whole, so the file is not found
  SoundEffectClass* whole = d.Create_Sound(2);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole->As_PseudoSound3D(), nullptr);
  EXPECT_EQ(whole->Peek_Buffer(), nullptr);
  whole->Release_Ref();
  EXPECT_EQ(d.Create_Sound(1), nullptr);
  d.CreateLogicalSound = true;
  d.DropOffRadius = 80;
  for (int loops : {0, 1}) {
    d.LoopCount = loops;
    LogicalSoundClass* l = d.Create_Logical_Sound();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Is_Single_Shot(), loops != 0);
    EXPECT_EQ(l->Get_DropOff_Radius(), 80.0f);
    l->Release_Ref();
  }
}

// A playing static 3D sound saved with the scene loads at position 0, is placed again and plays; its
// id comes back and the id counter moves past it; the user object is not restored.
TEST_F(ChunkTest, StaticSoundsRoundTripThroughTheScene) {
  Start_Manager();
  Tone_File("hum.wav", 1000);
  Sound3DClass* s = Manager->Create_3D_Sound("hum.wav")->As_Sound3D();
  ASSERT_NE(s, nullptr);
  auto* user = new LogicalSoundClass;
  s->Set_User_Data(user, 42);
  s->Set_Static(true);
  s->Set_Loop_Count(0);
  s->Set_DropOff_Radius(60);
  s->Set_Max_Vol_Radius(25);
  s->Set_Doppler_Enabled(false);
  s->Set_Position(Vector3(10, 20, 3));
  s->Add_To_Scene(true);
  Advance(400);
  Manager->On_Frame_Update(16);
  EXPECT_TRUE(s->Is_Playing());
  const uint32_t id = s->Get_ID();

  MemoryFile file;
  ChunkWriterClass writer(&file);
  SaveLoadSystemClass::Begin_Save();
  ASSERT_TRUE(Manager->Get_Sound_Scene()->Save_Static_Sounds(writer));
  SaveLoadSystemClass::End_Save();
  s->Remove_From_Scene();
  s->Set_ID(id + 5000);  // frees the id for the loaded sound
  s->Release_Ref();
  user->Release_Ref();

  file.Pos = 0;
  ChunkReaderClass reader(&file);
  SaveLoadSystemClass::Begin_Load();
  ASSERT_TRUE(Manager->Get_Sound_Scene()->Load_Static_Sounds(reader));
  SaveLoadSystemClass::End_Load();
  ASSERT_EQ(Manager->Get_Sound_Scene()->Get_Static_Count(), 1);
  auto* loaded = dynamic_cast<Sound3DClass*>(SoundSceneObjClass::Find_By_ID(id));
  ASSERT_NE(loaded, nullptr);
  EXPECT_GT(SoundSceneObjClass::Peek_Next_ID(), id);
  EXPECT_TRUE(loaded->Is_Static());
  EXPECT_FALSE(loaded->Is_Doppler_Enabled());
  EXPECT_EQ(loaded->Get_DropOff_Radius(), 60.0f);
  EXPECT_EQ(loaded->Get_Max_Vol_Radius(), 25.0f);
  EXPECT_EQ(loaded->Get_Position().y, 20.0f);
  EXPECT_EQ(loaded->Get_User_Data(), 42);
  EXPECT_EQ(loaded->Get_User_Object(), nullptr);
  EXPECT_STREQ(loaded->Get_Filename(), "hum.wav");
  EXPECT_TRUE(loaded->Is_Playing());
  EXPECT_LT(loaded->Get_Play_Position(), 50);
  EXPECT_TRUE(loaded->Is_In_Scene());
  loaded->Remove_From_Scene();
}

TEST_F(ChunkTest, LogicalObjectsRoundTrip) {
  auto* sound = new LogicalSoundClass;
  sound->Set_DropOff_Radius(7);
  sound->Set_Single_Shot(true);
  sound->Set_Logical_Type(9);
  sound->Set_Position(Vector3(1, 2, 3));
  sound->Set_Spare_Value(-4);
  sound->Set_Notify_Delay(0.25f);
  std::unique_ptr<PersistentObjectClass> a(Load_Object(Save_Object(sound)));
  auto* s = dynamic_cast<LogicalSoundClass*>(a.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Get_DropOff_Radius(), 7.0f);
  EXPECT_TRUE(s->Is_Single_Shot());
  EXPECT_EQ(s->Get_Logical_Type(), 9);
  EXPECT_EQ(s->Get_Position().z, 3.0f);
  EXPECT_EQ(s->Get_Spare_Value(), -4);
  EXPECT_FLOAT_EQ(s->Get_Notify_Delay(), 0.25f);
  EXPECT_NE(s->Get_ID(), sound->Get_ID());  // the base chunk is not read back
  sound->Release_Ref();

  auto* listener = new LogicalListenerClass;
  listener->Set_Scale(3);
  listener->Set_Type_Mask(0x55);
  listener->Set_Position(Vector3(4, 5, 6));
  std::unique_ptr<PersistentObjectClass> b(Load_Object(Save_Object(listener)));
  auto* l = dynamic_cast<LogicalListenerClass*>(b.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Get_Scale(), 3.0f);
  EXPECT_EQ(l->Get_Type_Mask(), 0x55);
  EXPECT_EQ(l->Get_Position().x, 4.0f);
  listener->Release_Ref();
}

// Every cut of a saved sound and definition loads without a crash; a micro-chunk longer than its
// field is reported and skipped.
TEST_F(ChunkTest, DamagedDataIsReportedAndSkipped) {
  Start_Manager();
  Tone_File("hum.wav", 300);
  ReportCapture reports;
  SoundEffectDefinitionClass d;
  d.Set_Filename("hum.wav");
  Sound3DClass* s = Manager->Create_3D_Sound("hum.wav")->As_Sound3D();
  for (PersistentObjectClass* object : {static_cast<PersistentObjectClass*>(&d), static_cast<PersistentObjectClass*>(s)}) {
    const Bytes whole = Save_Object(object);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      PersistentObjectClass* loaded = Load_Object(Bytes(whole.begin(), whole.begin() + long(cut)));
      if (auto* sound = dynamic_cast<SoundSceneObjClass*>(loaded))
        sound->Release_Ref();
      else
        delete loaded;
    }
  }
  s->Release_Ref();

  // A logical sound whose radius micro-chunk (id 1) holds 8 bytes.
  Bytes micro = {1, 8, 0, 0, 0x80, 0x40, 0, 0, 0x80, 0x40, 5, 12};
  for (int i = 0; i < 3; ++i) {
    unsigned char f[4];
    std::memcpy(f, &"\x00\x00\x80\x3f"[0], 4);
    micro.insert(micro.end(), f, f + 4);
  }
  Bytes variables;
  Le32(variables, LogicalSoundClass::CHUNKID_VARIABLES);
  Le32(variables, uint32_t(micro.size()));
  variables.insert(variables.end(), micro.begin(), micro.end());
  Bytes data;
  Le32(data, PERSIST_OBJECT_ID_CHUNK);
  Le32(data, 4);
  Le32(data, 77);
  Le32(data, PERSIST_OBJECT_DATA_CHUNK);
  Le32(data, uint32_t(variables.size()) | 0x80000000u);
  data.insert(data.end(), variables.begin(), variables.end());
  Bytes framed;
  Le32(framed, CHUNKID_LOGICAL_SOUND_FACTORY);
  Le32(framed, uint32_t(data.size()) | 0x80000000u);
  framed.insert(framed.end(), data.begin(), data.end());
  std::unique_ptr<PersistentObjectClass> loaded(Load_Object(framed));
  auto* l = dynamic_cast<LogicalSoundClass*>(loaded.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Get_DropOff_Radius(), 1.0f);  // unchanged
  EXPECT_EQ(l->Get_Position().x, 1.0f);
  EXPECT_TRUE(reports.Contains("micro-chunk 1 holds 8 bytes"));
}
