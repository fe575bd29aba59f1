// Vertex materials: defaults and CRC, copies, the 0x2C-0x2F sub-chunks with their mappers, the
// legacy record, and what Apply and Apply_Null send to the device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/mapper.h"
#include "engine/mesh/vertmat.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

// An empty argument string leaves its chunk out altogether. The record length can be lowered to
// cut the record short, but must not pass 32, the size of the buffer it is written from.
struct VMChunks {
  std::string name;
  bool with_name = true;
  uint32_t attributes = 0;
  int record_length = 32;
  std::string args0, args1;
};

// A vertex-material chunk (id 0x2A's children use any id; 0 here) written with the chunk writer.
Bytes Write_Material(const VMChunks& c) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  if (c.with_name) {
    w.Begin_Chunk(VertexMaterialClass::CHUNK_NAME);
    w.Write(c.name.c_str(), uint32_t(c.name.size() + 1));
    w.End_Chunk();
  }
  // Colours are stored as bytes, one per channel with a fourth left unused: 51 / 255 = 0.2 and 102
  // / 255 = 0.4. Shininess sits at offset 20 and opacity at 24, and whatever is not set stays
  // zero.
  uint8_t rec[32] = {};
  bytes::Put_LE32(rec, c.attributes);
  rec[4] = 255, rec[5] = 0, rec[6] = 51;   // ambient
  rec[8] = 102, rec[9] = 255, rec[10] = 0;  // diffuse
  bytes::Put_LE_Float(rec + 20, 8.0f);
  bytes::Put_LE_Float(rec + 24, 0.5f);
  w.Begin_Chunk(VertexMaterialClass::CHUNK_INFO);
  w.Write(rec, uint32_t(c.record_length));
  w.End_Chunk();
  if (!c.args0.empty()) {
    w.Begin_Chunk(VertexMaterialClass::CHUNK_MAPPER_ARGS0);
    w.Write(c.args0.c_str(), uint32_t(c.args0.size() + 1));
    w.End_Chunk();
  }
  if (!c.args1.empty()) {
    w.Begin_Chunk(VertexMaterialClass::CHUNK_MAPPER_ARGS1);
    w.Write(c.args1.c_str(), uint32_t(c.args1.size()));  // no terminator: the chunk's end bounds it
    w.End_Chunk();
  }
  w.End_Chunk();
  return file.Data;
}

// The loader expects the outer chunk to be open already and reads its children, so opening and
// closing it is done here. It gives 0 for success.
int Load(VertexMaterialClass& vm, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass r(&file);
  EXPECT_TRUE(r.Open_Chunk());
  const int result = vm.Load_Vertex_Material(r);
  r.Close_Chunk();
  return result;
}

TEST(VertexMaterial, NewMaterialAndItsCRC) {
  VertexMaterialClass vm;
  EXPECT_EQ(vm.Get_Opacity(), 1.0f);
  EXPECT_EQ(vm.Peek_D3D_Material().Ambient.a, 0.0f);
  EXPECT_EQ(vm.Get_UV_Source(5), 5);
  const uint32_t crc = vm.Get_CRC();
  // The CRC depends on content, not on the object: two untouched materials agree.
  EXPECT_EQ(crc, VertexMaterialClass().Get_CRC());
  vm.Set_Diffuse(0.25f, 0.5f, 0.75f);
  EXPECT_NE(vm.Get_CRC(), crc);
  // Going back to white restores the first CRC, which shows that white is the default diffuse
  // colour and that the CRC is worked out again after each of these changes.
  vm.Set_Diffuse(1, 1, 1);
  EXPECT_EQ(vm.Get_CRC(), crc);
  // Source 7 is not accepted: the getter still gives 0, and the CRC does not move.
  vm.Set_Ambient_Color_Source(7);
  EXPECT_EQ(vm.Get_Ambient_Color_Source(), 0);
  EXPECT_EQ(vm.Get_CRC(), crc);
  // No visible value changes here, yet the CRC must, so that a private copy no longer matches
  // materials with the same content.
  vm.Make_Private_Copy();
  EXPECT_NE(vm.Get_CRC(), crc);
}

TEST(VertexMaterial, LoadsRecordNameAndMappers) {
  VertexMaterialClass vm;
  // The attribute word splits into bytes: 0x05 at the bottom holds the flags, 0x01 above it the
  // mapper code of stage 1, and 0x04 above that the code of stage 0.
  ASSERT_EQ(Load(vm, Write_Material({"Glass", true, 0x00040105u, 32, "UPerSec=0.5", "Axis=Y"})), 0);
  EXPECT_EQ(vm.Get_Name(), "Glass");
  EXPECT_EQ(vm.Get_Flags(), 0x05u);
  EXPECT_FLOAT_EQ(vm.Get_Ambient().z, 0.2f);
  EXPECT_FLOAT_EQ(vm.Get_Diffuse().x, 0.4f);
  EXPECT_EQ(vm.Get_Shininess(), 8.0f);
  EXPECT_EQ(vm.Get_Opacity(), 0.5f);
  ASSERT_NE(vm.Peek_Mapper(0), nullptr);
  ASSERT_NE(vm.Peek_Mapper(1), nullptr);
  EXPECT_EQ(vm.Peek_Mapper(0)->Mapper_ID(), Texture_Mapper_Kind_For_Code(4));
  EXPECT_EQ(vm.Peek_Mapper(1)->Mapper_ID(), Texture_Mapper_Kind_For_Code(1));
  EXPECT_EQ(vm.Peek_Mapper(1)->Get_Stage(), 1u);

  // The same file again: equal in everything but the mapper objects, so never the same CRC.
  VertexMaterialClass twin;
  ASSERT_EQ(Load(twin, Write_Material({"Glass", true, 0x00040105u, 32, "UPerSec=0.5", "Axis=Y"})), 0);
  EXPECT_NE(twin.Get_CRC(), vm.Get_CRC());
}

TEST(VertexMaterial, EmptyNameAndArgumentChunks) {
  // Found by fuzzing: a name or argument chunk of no bytes reached the text scan with no text at
  // all. An empty name is no name; empty arguments are no arguments.
  Bytes data = Write_Material({"m", false, 0x00040000u, 32, "", ""});
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  w.Begin_Chunk(VertexMaterialClass::CHUNK_NAME);
  w.End_Chunk();
  // The first 8 bytes are the outer chunk's own header. Skipping them puts the finished record
  // chunk inside the new outer chunk, after the empty name.
  w.Write(data.data() + 8, uint32_t(data.size() - 8));
  w.Begin_Chunk(VertexMaterialClass::CHUNK_MAPPER_ARGS0);
  w.End_Chunk();
  w.End_Chunk();
  VertexMaterialClass vm;
  ASSERT_EQ(Load(vm, file.Data), 0);
  EXPECT_EQ(vm.Get_Name(), "");
  ASSERT_NE(vm.Peek_Mapper(0), nullptr);
  // The mapper is still made from its code alone when its argument chunk has no bytes.
  EXPECT_EQ(vm.Peek_Mapper(0)->Mapper_ID(), Texture_Mapper_Kind_For_Code(4));
}

TEST(VertexMaterial, CodesWithoutAMapper) {
  // The code goes into both mapper bytes, so 5 becomes 0x00050500. A code without a mapper is no
  // load error: the material loads and both stages stay empty.
  for (uint32_t code : {0u, 5u, 21u, 255u}) {
    VertexMaterialClass vm;
    ASSERT_EQ(Load(vm, Write_Material({"m", true, (code << 16) | (code << 8), 32, "", ""})), 0);
    EXPECT_EQ(vm.Peek_Mapper(0), nullptr) << code;
    EXPECT_EQ(vm.Peek_Mapper(1), nullptr) << code;
  }
}

TEST(VertexMaterial, ShortOrOversizedChunks) {
  VertexMaterialClass shortrec;
  // One byte less than the full 32 refuses the material with code 2, unlike the overlong name
  // below, which still loads.
  EXPECT_EQ(Load(shortrec, Write_Material({"m", true, 0, 31, "", ""})), 2);

  // A name of 300 bytes is cut to the largest name kept, with a report.
  ReportCapture capture;
  VertexMaterialClass longname;
  EXPECT_EQ(Load(longname, Write_Material({std::string(300, 'n'), true, 0, 32, "", ""})), 0);
  EXPECT_EQ(longname.Get_Name().size(), VertexMaterialClass::MAX_NAME_LENGTH);
  // The capture began after the short record was loaded, so what it counts comes from the long
  // name.
  EXPECT_GT(capture.Count(), 0u);

  // A name chunk without a terminator ends at the chunk.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  w.Begin_Chunk(VertexMaterialClass::CHUNK_NAME);
  w.Write("abc", 3);
  w.End_Chunk();
  w.End_Chunk();
  VertexMaterialClass unterminated;
  EXPECT_EQ(Load(unterminated, file.Data), 0);
  EXPECT_EQ(unterminated.Get_Name(), "abc");
}

TEST(VertexMaterial, CopiesCloneMappersAndSelfAssignmentKeepsAll) {
  VertexMaterialClass vm;
  ASSERT_EQ(Load(vm, Write_Material({"A", true, 0x00040000u, 32, "UPerSec=1", ""})), 0);
  // Differs from the default source 0 of this stage, so the check on the copy cannot pass by
  // default.
  vm.Set_UV_Source(0, 1);
  VertexMaterialClass copy(vm);
  ASSERT_NE(copy.Peek_Mapper(0), nullptr);
  EXPECT_NE(copy.Peek_Mapper(0), vm.Peek_Mapper(0));
  EXPECT_EQ(copy.Get_UV_Source(0), 1);
  EXPECT_EQ(copy.Get_Name(), "A");

  const uint32_t crc = vm.Get_CRC();
  TextureMapperClass* before = vm.Peek_Mapper(0);
  VertexMaterialClass& self = vm;
  // An assignment that released its mappers before cloning them would lose them here. The same
  // mapper pointer and the same CRC show that nothing was touched.
  vm = self;
  EXPECT_EQ(vm.Peek_Mapper(0), before);
  EXPECT_EQ(vm.Get_CRC(), crc);

  VertexMaterialClass other;
  other = vm;
  EXPECT_NE(other.Peek_Mapper(0), before);
  EXPECT_EQ(other.Get_Name(), "A");

  ReportCapture capture;
  // Stages run from 0 to 7, so 8 and -1 are the nearest values outside on either side. They must
  // be caught before the arrays are indexed.
  vm.Set_UV_Source(8, 0);
  EXPECT_EQ(vm.Peek_Mapper(-1), nullptr);
  EXPECT_GT(capture.Count(), 0u);
}

TEST(VertexMaterial, LegacyRecord) {
  Q3DLegacyMaterialStruct r{};
  r.DiffuseColor[0] = 255, r.DiffuseCoefficients[0] = 51;
  r.SpecularColor[1] = 51, r.SpecularCoefficients[1] = 255;
  r.EmissiveCoefficients[2] = 255;
  r.AmbientCoefficients[0] = 102;
  r.Shininess = 3.0f;
  r.Opacity = 0.25f;
  VertexMaterialClass vm;
  vm.Init_From_Legacy_Material(r);
  // Colour and coefficient are both scaled from bytes and multiplied: 255 / 255 * 51 / 255 = 0.2.
  // Specular reaches the same value with the roles swapped. Emissive gets its full 1.0 although
  // the diffuse colour is zero in that channel.
  EXPECT_FLOAT_EQ(vm.Get_Diffuse().x, 0.2f);
  EXPECT_FLOAT_EQ(vm.Get_Specular().y, 0.2f);
  EXPECT_FLOAT_EQ(vm.Get_Emissive().z, 1.0f);
  EXPECT_FLOAT_EQ(vm.Get_Ambient().x, 0.4f);
  EXPECT_EQ(vm.Get_Shininess(), 3.0f);
  EXPECT_EQ(vm.Get_Opacity(), 0.25f);
}

class VertexMaterialDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    // The hooks go in before the device is started, since the presets are expected to exist as
    // soon as it is up. TearDown goes the other way and shuts the device down while they are still
    // installed.
    VertexMaterialClass::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    VertexMaterialClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
  }
};

TEST_F(VertexMaterialDevice, ApplyAndApplyNull) {
  VertexMaterialClass vm;
  // 7 - i never equals i for a whole number, so all eight stages differ from their defaults and a
  // stage that was not sent shows up.
  for (int i = 0; i < 8; ++i) vm.Set_UV_Source(i, 7 - i);
  vm.Set_Lighting(true);
  vm.Set_Diffuse_Color_Source(VertexMaterialClass::COLOR2);
  vm.Apply();
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE), DWORD(2));
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(i, D3DTSS_TEXCOORDINDEX), 7 - i);
  D3DMATERIAL8 sent{};
  DX8Wrapper::_Get_D3D_Device8()->GetMaterial(&sent);
  EXPECT_EQ(std::memcmp(&sent, &vm.Peek_D3D_Material(), sizeof(sent)), 0);

  // Runs on the state left by Apply, so every value checked below had to be overwritten, including
  // the reversed texture coordinates.
  VertexMaterialClass::Apply_Null();
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_LIGHTING), DWORD(FALSE));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE), DWORD(0));
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(i, D3DTSS_TEXCOORDINDEX), i);
  DX8Wrapper::_Get_D3D_Device8()->GetMaterial(&sent);
  // A new material has an ambient alpha of 0, so the 1 here shows that Apply_Null sends values of
  // its own rather than those of a default material.
  EXPECT_EQ(sent.Ambient.a, 1.0f);
  EXPECT_EQ(sent.Power, 1.0f);
}

TEST_F(VertexMaterialDevice, PresetsLiveWithTheDevice) {
  VertexMaterialClass* p = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Get_Diffuse_Color_Source(), 1);
  EXPECT_FALSE(p->Get_Lighting());
  // Get_Preset hands out a reference that the caller must give back, even though the preset itself
  // lives on with the device.
  p->Release_Ref();
  VertexMaterialClass* unlit = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_UNLIT);
  ASSERT_NE(unlit, nullptr);
  EXPECT_EQ(unlit->Get_Diffuse_Color_Source(), 0);
  unlit->Release_Ref();
  ReportCapture capture;
  EXPECT_EQ(VertexMaterialClass::Get_Preset(2), nullptr);
}

}  // namespace
