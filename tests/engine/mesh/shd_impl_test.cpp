// Shader implementations on the recording device: vertex layouts, textures, the projected pass's
// matrix, the cube texture read through the file factory, and programs that do not assemble.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "engine/mesh/shd/shdfixed.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/kernel/byte_order.h"
#include "shd_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

using namespace shdtest;

class ShdImplRecording : public ShdDevice {
 protected:
  // The base fixture's SetUp creates the device through this function, so the implementations
  // below are made on the recording device.
  ShdImplRecording() : ShdDevice(&wrapper_log::Create_Recording) {}
};

TEST(ShdLayouts, VerticesAreWrittenFieldByFieldWithDefaultsForMissingArrays) {
  const Vector3 pos[2] = {{1, 2, 3}, {4, 5, 6}};
  const Vector3 nrm[2] = {{0, 0, 1}, {0, 1, 0}};
  const Vector2 uv[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
  const uint32_t col[2] = {0x11223344u, 0x55667788u};
  const Vector3 tan[2] = {{7, 8, 9}, {10, 11, 12}};
  struct Case {
    ShdVertexLayout Layout;
    bool Full;
  };
  // A layout's value is its vertex size in bytes: 28, 36 or 72. The last case gives positions
  // only, to show what fills the missing arrays.
  for (const Case c : {Case{SHD_VERTEX_28, true}, Case{SHD_VERTEX_36, true}, Case{SHD_VERTEX_72, true},
                       Case{SHD_VERTEX_72, false}}) {
    ShdVertexSource src;
    src.Positions = pos;
    if (c.Full) {
      src.Normals = nrm;
      src.UV[0] = uv;
      src.Colors = col;
      src.Tangents = tan;
    }
    // One byte more than two vertices need, kept as a guard against writing too far.
    std::vector<uint8_t> out(size_t(c.Layout) * 2 + 1, 0xEE);
    Shd_Fill_Vertices(c.Layout, out.data(), src, 2);
    EXPECT_EQ(out.back(), 0xEE) << "written past the two vertices";
    // Checking the second vertex also proves the step between vertices, which the first could not
    // show.
    const uint8_t* v = out.data() + c.Layout;  // the second vertex
    // Position is at 0, normal at 12 and colour at 24, so offset 8 is the position's z and 16 the
    // normal's y.
    EXPECT_EQ(bytes::Get_LE_Float(v + 8), 6.0f);
    EXPECT_EQ(bytes::Get_LE_Float(v + 16), c.Full ? 1.0f : 0.0f);
    // A missing colour becomes opaque white, while the other missing arrays become zeros.
    EXPECT_EQ(bytes::Get_LE32(v + 24), c.Full ? 0x55667788u : 0xFFFFFFFFu);
    // The 28-byte layout ends after the colour. The larger ones continue with the texture
    // coordinates at 28, so 32 is the second of them.
    if (c.Layout >= SHD_VERTEX_36) {
      EXPECT_EQ(bytes::Get_LE_Float(v + 32), c.Full ? 1.0f : 0.0f);
    }
    if (c.Layout == SHD_VERTEX_72) {
      // Tangents start at 36, binormals at 48 and basis normals at 60. The last two are absent
      // even in the full case, so both read as zero.
      EXPECT_EQ(bytes::Get_LE_Float(v + 36), c.Full ? 10.0f : 0.0f);
      EXPECT_EQ(bytes::Get_LE_Float(v + 48), 0.0f);  // no binormals given
      EXPECT_EQ(bytes::Get_LE_Float(v + 68), 0.0f);
    }
  }
}

TEST_F(ShdImplRecording, TexturesAndPassesOfTheKinds) {
  // Leaves scope at the end of the test body, before TearDown shuts the device down, so its
  // textures are released while the device still exists.
  TestAssets assets;
  assets.Add("c", 1, 1, {0xFFFFFFFFu});
  assets.Add("n", 1, 1, {0xFF8080FFu});
  ShdBumpDiffDefClass bump;
  bump.Texture = "c";
  bump.BumpTexture = "n";
  ShdImplClass* impl = bump.Create_Implementation();
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->Get_Texture_Count(), 2);
  // The asset manager returns the same object for a repeated name, which lets the checks compare
  // pointers. Each call adds a reference, released at the end.
  TextureClass* colour = assets.Get_Texture("c", 0, TF_UNKNOWN, true);
  TextureClass* normal = assets.Get_Texture("n", 0, TF_UNKNOWN, true);
  EXPECT_EQ(impl->Peek_Texture(0), colour);
  EXPECT_EQ(impl->Peek_Texture(1), normal);
  // An index past the two textures gives the last one, not null.
  EXPECT_EQ(impl->Peek_Texture(5), normal);
  EXPECT_EQ(impl->Get_Vertex_Size(0), 72);
  EXPECT_EQ(impl->Get_Pass_Count(), 2);
  impl->Release_Ref();

  ShdBumpSpecDefClass specular_def;
  specular_def.Texture = "c";
  impl = specular_def.Create_Implementation();
  ASSERT_NE(impl, nullptr);
  // With only a colour texture set, a higher index still gives that texture.
  EXPECT_EQ(impl->Peek_Texture(3), colour);
  EXPECT_EQ(impl->Get_Vertex_Size(0), 36);
  EXPECT_TRUE(impl->Uses_Hardware_Processing());
  impl->Release_Ref();
  colour->Release_Ref();
  normal->Release_Ref();
}

TEST_F(ShdImplRecording, ProjectedPassMatrixNeedsADepthTargetAndASource) {
  ShdBumpDiffDefClass def;
  ShdImplClass* base = def.Create_Implementation();
  // Relies on the recording device giving the bump diffuse kind level 3; the cast does not check
  // it.
  auto* impl = static_cast<ShdBumpDiffLevel3ImplClass*>(base);
  CameraClass camera;
  RenderContextClass context(camera);
  TestShdMesh mesh;
  mesh.Projected = true;
  mesh.HasSource = true;
  // Only the x scale differs from 1, so its effect on the result can be told apart.
  mesh.Source[0] = Vector4(2, 0, 0, 0);
  // No depth target: the matrix stays as it was.
  ShdBumpDiffLevel3ImplClass::Set_Depth_Target(nullptr);
  // In a projected render pass 0 is refused and pass 1 is drawn, the reverse of an ordinary
  // render.
  EXPECT_FALSE(impl->Begin_Node(mesh, context, 0));
  EXPECT_TRUE(impl->Begin_Node(mesh, context, 1));
  // Still 1, not the source's 2: without a target the source is not taken over.
  EXPECT_EQ(impl->Get_Projection_Matrix()[0].x, 1.0f);
  EXPECT_EQ(impl->Get_Projection_Matrix()[1].y, 1.0f);
  // With one: bias and scale into texture space, depth into the target's 16 bits.
  ShdBumpDiffLevel3ImplClass::DepthTargetStruct target;
  // Width and height differ, so swapping them would show in the offsets below.
  target.Width = 128;
  target.Height = 64;
  target.Format = DF_D16_LOCKABLE;
  ShdBumpDiffLevel3ImplClass::Set_Depth_Target(&target);
  EXPECT_TRUE(impl->Begin_Node(mesh, context, 1));
  const Matrix4& m = impl->Get_Projection_Matrix();
  EXPECT_FLOAT_EQ(m[0].x, 1.0f);  // 0.5 x the source's 2
  // Clip space -1 to 1 becomes 0 to 1 by halving and adding 0.5, plus half a texel: 0.5 + 0.5/128
  // = 0.50390625.
  EXPECT_FLOAT_EQ(m[0].w, 0.5f + 0.5f / 128.0f);
  // Negative because texture rows run downwards while clip space y runs upwards.
  EXPECT_FLOAT_EQ(m[1].y, -0.5f);
  EXPECT_FLOAT_EQ(m[1].w, 0.5f + 0.5f / 64.0f);
  // The largest 16-bit value, so depth 1 maps to 65535.
  EXPECT_FLOAT_EQ(m[2].z, 65535.0f);
  // An ordinary render draws pass 0 only.
  mesh.Projected = false;
  EXPECT_TRUE(impl->Begin_Node(mesh, context, 0));
  EXPECT_FALSE(impl->Begin_Node(mesh, context, 1));
  // The depth target is shared by the whole class, so it is cleared before the local struct goes
  // and later tests start without one.
  ShdBumpDiffLevel3ImplClass::Set_Depth_Target(nullptr);
  base->Release_Ref();
}

// A file in memory that a factory hands out.
class FactoryFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  // The contents are already in memory, so the file is available and opens in any mode.
  bool Is_Available(bool) override { return true; }
  bool Open(int) override { return true; }
};

class MemoryFactory : public FileFactoryClass {
 public:
  FileClass* Get_File(const char* name) override {
    // Recorded before the lookup, so names that are not found are listed too.
    Asked.push_back(name ? name : "");
    auto it = Files.find(name ? name : "");
    if (it == Files.end()) return nullptr;
    // Each request makes a new file object, which the user gives back through Return_File to be
    // deleted.
    return new FactoryFile(it->second);
  }
  void Return_File(FileClass* file) override { delete file; }
  std::map<std::string, Bytes> Files;
  std::vector<std::string> Asked;
};

// A cube file of six 1x1 faces, A8R8G8B8.
Bytes Cube_File() {
  // The header takes 128 bytes: a four-byte mark and a block of 124, the size stored at offset 4.
  // Fields not set below stay zero.
  Bytes b(128, 0);
  auto put = [&](size_t off, uint32_t v) { bytes::Put_LE32(b.data() + off, v); };
  put(0, 0x20534444);
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
  put(12, 1);
  put(16, 1);
  put(28, 1);
  put(76, 32);
  put(80, 0x41);
  put(88, 32);
  put(92, 0xFF0000);
  put(96, 0xFF00);
  put(100, 0xFF);
  put(104, 0xFF000000u);
  put(108, 0x1000 | 0x8 | 0x400000);
  put(112, 0x200 | 0xFC00);
  // Six faces of one four-byte texel add 24 bytes, 152 in all. Each face has its own values; face
  // 2 holds 32 to 35.
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(f * 16 + i));
  return b;
}

TEST_F(ShdImplRecording, CubeTextureComesOnlyFromABareNameThroughTheFileFactory) {
  MemoryFactory factory;
  factory.Files["sky.dds"] = Cube_File();
  // The factory is a global, so the previous one is kept and put back at the end.
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &factory;
  // A reader installed by someone else is back in place after each load.
  int outside_reads = 0;
  // This reader counts its calls and always fails, so a load that went through it would both fail
  // and be counted.
  plat::d3dx8::File_Reader before = plat::d3dx8::Set_File_Reader([&](const char*, std::vector<uint8_t>&) {
    ++outside_reads;
    return false;
  });

  ShdCubeMapDefClass def;
  def.CubeTexture = "sky.dds";
  ShdImplClass* impl = def.Create_Implementation();
  auto* cube = static_cast<ShdCubeMapImplClass*>(impl);
  EXPECT_NE(cube->Peek_Cube_Texture(), nullptr);
  EXPECT_EQ(factory.Asked, std::vector<std::string>{"sky.dds"});
  // The cube texture is not among the ordinary textures and is reached only through
  // Peek_Cube_Texture.
  EXPECT_EQ(cube->Peek_Texture(0), nullptr);
  EXPECT_EQ(cube->Get_Vertex_Size(0), 28);

  // Drawn: the cube texture stays on stage 0 through the draw.
  ShdSubMeshClass* quad = Make_Quad(&def);
  CameraClass camera;
  RenderContextClass context(camera);
  {
    // The inner scope deletes the nodes before the quad they were made for is released.
    Instance mesh;
    mesh.Queue(context, {quad});
    // The pass is begun and drawn by hand, so the device state can be read right after the draw.
    mesh.Nodes[0]->Begin_Pass(0);
    mesh.Nodes[0]->Render(0);
    // The quad has an implementation of its own, so its cube texture is the one to compare with.
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture(0),
              static_cast<ShdCubeMapImplClass*>(quad->Peek_Impl())->Peek_Cube_Texture());
    EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_SPECULARENABLE), DWORD(TRUE));
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX),
              DWORD(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    // Flushed while the queued nodes still exist, since the instance deletes them when the scope
    // ends.
    ShdRendererClass::Peek_Instance()->Flush();
  }
  quad->Release_Ref();
  impl->Release_Ref();
  // Once the implementations are released, no cube texture may remain bound to the stage.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture(0), nullptr);

  // Names that point anywhere but at a file of the factory, and files that are not there or not
  // cube files, give no cube texture; the factory is not even asked for the first kind.
  ReportCapture reports;
  // Present in the factory but only 40 bytes of filler, so it is found and then refused as a cube
  // file.
  factory.Files["flat.dds"] = Bytes(40, 1);
  factory.Asked.clear();
  for (const char* name : {"..\\sky.dds", "../sky.dds", "C:sky.dds", "/etc/sky.dds", "missing.dds", "flat.dds"}) {
    reports.Clear();
    EXPECT_EQ(ShdCubeMapImplClass::Load_Cube_Texture(name), nullptr) << name;
    EXPECT_TRUE(reports.Contains("cube texture")) << name;
  }
  // The four names with a folder or drive were refused before any lookup; only the two bare names
  // reached the factory.
  EXPECT_EQ(factory.Asked, (std::vector<std::string>{"missing.dds", "flat.dds"}));
  std::vector<uint8_t> ignored;
  // Putting the earlier reader back returns the one now installed. Calling it proves that it is
  // the counting reader, and a count of exactly 1 shows that no cube load used it. It refers to a
  // local counter, so it must not stay installed after the test.
  plat::d3dx8::File_Reader mine = plat::d3dx8::Set_File_Reader(std::move(before));
  EXPECT_FALSE(mine("sky.dds", ignored));
  EXPECT_EQ(outside_reads, 1);
  TheFileFactory = previous;
}

TEST_F(ShdImplRecording, ProgramTextThatDoesNotAssembleIsReportedWithTheAssemblersText) {
  ReportCapture reports;
  ShdVertexShaderClass vs;
  // The unknown instruction is on the text's third line, which the report must name. A program
  // that fails to assemble gives handle 0.
  EXPECT_EQ(vs.Create("vs.1.1\nmov oPos, v0\nfrobnicate r0, r1\n", SHD_DECL_36), 0u);
  EXPECT_TRUE(reports.Contains("(3) error: unknown instruction")) << (reports.Count() ? reports.Texts()[0] : "");
  ShdPixelShaderClass ps;
  // Pixel shader 1.1 has constants c0 to c7, so c9 is a bad register.
  EXPECT_EQ(ps.Create("ps.1.1\ntex t0\nmul r0, t0, c9\n"), 0u);
  EXPECT_TRUE(reports.Contains("bad register"));
  // Every program text of the library assembles.
  for (const char* text : {ShdDiffuseVSText, ShdBumpDot3VSText, ShdBumpDot3BackVSText, ShdBumpVSText,
                           ShdProjectedVSText, ShdSpecularVSText, ShdBumpPSText, ShdProjectedPSText}) {
    // The text goes straight to the assembler. Either buffer may stay null, so each is released
    // only if it was given.
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, UINT(std::strlen(text)), 0, nullptr, &code, &errors), D3D_OK) << text;
    if (code) code->Release();
    if (errors) errors->Release();
  }
}

}  // namespace
