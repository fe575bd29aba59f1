// The shader renderer and the programmable kinds on the recording device: programs across device
// creation, resets and release; constants sent only when they change; passes, buckets and queues;
// the lighting constants.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/light.h"
#include "engine/mesh/shd/shdfixed.h"
#include "shd_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

using namespace shdtest;
using wrapper_log::All_Calls;
using wrapper_log::Calls;
using wrapper_log::Log;

class ShdRecording : public ShdDevice {
 protected:
  ShdRecording() : ShdDevice(&wrapper_log::Create_Recording) {}
};

// The logged calls of a name whose first argument is `first` (and second `second` when given).
size_t Count(const char* name, uint32_t first, int second = -1) {
  size_t n = 0;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    const plat::d3d8::CallRecord& r = log->At(i);
    if (std::string(r.Name) != name || r.ArgCount < 1 || r.Args[0] != first) continue;
    if (second >= 0 && (r.ArgCount < 2 || r.Args[1] != uint32_t(second))) continue;
    ++n;
  }
  return n;
}

Vector4 Constant(int reg) {
  float v[4] = {};
  DX8Wrapper::_Get_D3D_Device8()->GetVertexShaderConstant(DWORD(reg), v, 1);
  return Vector4(v[0], v[1], v[2], v[3]);
}

void Expect_Constant(int reg, const Vector4& want) {
  const Vector4 got = Constant(reg);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "c" << reg << "[" << i << "]";
}

TEST_F(ShdRecording, ProgramsFollowTheDeviceThroughCreationResetsAndRelease) {
  // The recording device offers pixel programs 1.1: bump diffuse draws at level 3.
  EXPECT_EQ(ShdBumpDiffLevel, 3);
  EXPECT_EQ(ShdBumpSpecLevel, 1);
  EXPECT_TRUE(ShdHardwareVertexShaders);
  for (DWORD h : {ShdBumpVS.Get_Handle(), ShdBumpPS.Get_Handle(), ShdProjectedVS.Get_Handle(),
                  ShdProjectedPS.Get_Handle(), ShdSpecularVS.Get_Handle()})
    EXPECT_NE(h, 0u);
  EXPECT_EQ(ShdDiffuseVS.Get_Handle(), 0u);
  EXPECT_EQ(ShdBumpDot3VS.Get_Handle(), 0u);

  IDirect3DDevice8* dev = DX8Wrapper::_Get_D3D_Device8();
  DX8Wrapper::Begin_Scene();
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Lost);
  DX8Wrapper::End_Scene(true);
  ASSERT_TRUE(DX8Wrapper::Is_Device_Lost());
  // Lost and not yet resettable: nothing is released.
  EXPECT_TRUE(Calls("DeleteVertexShader").empty());
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  Log()->Clear();
  DX8Wrapper::End_Scene(true);
  ASSERT_FALSE(DX8Wrapper::Is_Device_Lost());

  const std::vector<std::string> calls = All_Calls();
  const auto reset = std::find(calls.begin(), calls.end(), "Reset");
  ASSERT_NE(reset, calls.end());
  auto count = [](auto from, auto to, const char* name) { return std::count(from, to, std::string(name)); };
  EXPECT_EQ(count(calls.begin(), reset, "DeleteVertexShader"), 3);
  EXPECT_EQ(count(calls.begin(), reset, "DeletePixelShader"), 2);
  EXPECT_EQ(count(calls.begin(), reset, "CreateVertexShader"), 0);
  EXPECT_EQ(count(reset, calls.end(), "CreateVertexShader"), 3);
  EXPECT_EQ(count(reset, calls.end(), "CreatePixelShader"), 2);
  EXPECT_EQ(count(reset, calls.end(), "DeleteVertexShader"), 0);
  for (DWORD h : {ShdBumpVS.Get_Handle(), ShdBumpPS.Get_Handle(), ShdProjectedVS.Get_Handle(),
                  ShdProjectedPS.Get_Handle(), ShdSpecularVS.Get_Handle()})
    EXPECT_NE(h, 0u);

  // A level-3 node drawn after the reset runs the program made after it.
  ShdBumpDiffDefClass def;
  ShdSubMeshClass* quad = Make_Quad(&def);
  CameraClass camera;
  RenderContextClass context(camera);
  {
    Instance a;
    a.Queue(context, {quad});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Count("SetVertexShader", ShdBumpVS.Get_Handle()), 1u);
    EXPECT_EQ(Count("SetPixelShader", ShdBumpPS.Get_Handle()), 1u);
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
  }
  quad->Release_Ref();

  DX8Wrapper::Shutdown();
  for (DWORD h : {ShdBumpVS.Get_Handle(), ShdBumpPS.Get_Handle(), ShdProjectedVS.Get_Handle(),
                  ShdProjectedPS.Get_Handle(), ShdSpecularVS.Get_Handle()})
    EXPECT_EQ(h, 0u);
  EXPECT_EQ(ShdRendererClass::Peek_Instance(), nullptr);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));  // the fixture shuts down once more
}

TEST_F(ShdRecording, ConstantsReachTheDeviceOnlyWhenTheyChange) {
  ShdBumpSpecDefClass def;
  ShdSubMeshClass* quad = Make_Quad(&def);
  CameraClass camera;
  RenderContextClass context(camera);
  Matrix4 projection;
  projection[0][0] = 2.0f;
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, projection);
  {
    Instance a, b;
    a.Mesh.Transform.Set_Translation({1.0f, 2.0f, 3.0f});
    b.Mesh.Transform = a.Mesh.Transform;
    a.Queue(context, {quad});
    b.Queue(context, {quad});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
    // The second node has the same world matrix, textures and lights: nothing of it is sent again.
    EXPECT_EQ(Count("SetVertexShaderConstant", 1, 4), 1u);
    EXPECT_EQ(Count("SetVertexShaderConstant", 12, 4), 1u);
    EXPECT_EQ(Count("SetVertexShaderConstant", 24, 1), 1u);
    EXPECT_EQ(Count("SetVertexShaderConstant", 0, 1), 1u);  // c0, once per pass
    EXPECT_EQ(Count("SetVertexShader", ShdSpecularVS.Get_Handle()), 1u);
    // c1-c4 is projection x view x world, row by row; c12-c15 the world. (The flush ends with the
    // default state, constants zero: the node is drawn once more by hand to look at them.)
    a.Nodes[0]->Begin_Pass(0);
    a.Nodes[0]->Render(0);
    Expect_Constant(1, {2, 0, 0, 2});
    Expect_Constant(3, {0, 0, 1, 3});
    Expect_Constant(12, {1, 0, 0, 1});
    Expect_Constant(13, {0, 1, 0, 2});
    Expect_Constant(0, {0, 1, 0.5f, 2});
    Expect_Constant(28, {0, 0, 0, 1});  // the camera at the origin

    // Moved apart, each node sends its own matrices.
    b.Mesh.Transform.Set_Translation({-1.0f, 0.0f, 0.0f});
    a.Queue(context, {quad});
    b.Queue(context, {quad});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Count("SetVertexShaderConstant", 1, 4), 2u);
    EXPECT_EQ(Count("SetVertexShaderConstant", 12, 4), 2u);
  }
  // The same light constants twice: the second time sends nothing.
  Log()->Clear();
  Set_Shd_Light_Constants(context, {0.5f, 0.5f, 0.5f}, {1, 1, 1, 1});
  const size_t first = Calls("SetVertexShaderConstant").size();
  EXPECT_GT(first, 0u);
  Set_Shd_Light_Constants(context, {0.5f, 0.5f, 0.5f}, {1, 1, 1, 1});
  EXPECT_EQ(Calls("SetVertexShaderConstant").size(), first);
  quad->Release_Ref();
}

TEST_F(ShdRecording, PassesBucketsAndQueues) {
  CameraClass camera;
  RenderContextClass context(camera);
  // Nothing queued: the flush still invalidates the caches and puts the default state back.
  Log()->Clear();
  ShdRendererClass::Peek_Instance()->Flush();
  EXPECT_FALSE(Calls("SetRenderState").empty());
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

  // Level 2: drawn twice, destination blend ZERO then ONE, with the front then the back program.
  ShdBumpDiffDefClass::Create_Level_Resources(2);
  ASSERT_NE(ShdBumpDot3VS.Get_Handle(), 0u);
  ASSERT_NE(ShdBumpDot3BackVS.Get_Handle(), 0u);
  ShdBumpDiffDefClass bump;
  ShdSimpleDefClass simple;
  ShdSubMeshClass* level2 = Make_Quad(&bump);
  ShdSubMeshClass* plain = Make_Quad(&simple);
  {
    Instance a, b;
    // Queued twice before one flush: drawn once per pass.
    a.Queue(context, {level2, plain});
    a.Queue(context, {level2, plain});
    b.Queue(context, {plain});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    // Buckets by type id: simple (1) first, two nodes in one pass; then bump diffuse in two passes.
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 4u);
    // Destination blend values as sent: ONE once (pass 1), with ZERO before it (pass 0 and the
    // default state) and after it (the default state again).
    std::vector<uint32_t> blend;
    for (size_t i = 0; i < Log()->Count(); ++i) {
      const plat::d3d8::CallRecord& r = Log()->At(i);
      if (std::string(r.Name) == "SetRenderState" && r.Args[0] == D3DRS_DESTBLEND) blend.push_back(r.Args[1]);
    }
    const auto one = std::find(blend.begin(), blend.end(), uint32_t(D3DBLEND_ONE));
    ASSERT_NE(one, blend.end());
    EXPECT_EQ(std::count(blend.begin(), blend.end(), uint32_t(D3DBLEND_ONE)), 1);
    EXPECT_NE(one, blend.begin());
    EXPECT_EQ(*(one - 1), uint32_t(D3DBLEND_ZERO));
    EXPECT_EQ(blend.back(), uint32_t(D3DBLEND_ZERO));
    EXPECT_EQ(Count("SetVertexShader", ShdBumpDot3VS.Get_Handle()), 1u);
    EXPECT_EQ(Count("SetVertexShader", ShdBumpDot3BackVS.Get_Handle()), 1u);
    EXPECT_EQ(Count("SetVertexShader", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1), 1u);
    const std::vector<std::string> calls = All_Calls();
    const auto first_draw = std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive");
    const auto program = std::find(calls.begin(), calls.end(), "SetVertexShader");
    EXPECT_LT(program, first_draw);

    // A flush empties the lists: the next one draws nothing.
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

    // A node deleted between its queue and the flush is not drawn.
    a.Queue(context, {level2, plain});
    delete a.Nodes[0];
    a.Nodes[0] = nullptr;
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
  }
  ShdBumpDiffDefClass::Create_Level_Resources(3);
  // Level 3 draws once: pass 0 normally, only pass 1 in the render after a projected one.
  ShdSubMeshClass* level3 = Make_Quad(&bump);
  {
    Instance a;
    a.Queue(context, {level3});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
    EXPECT_EQ(Count("SetVertexShader", ShdBumpVS.Get_Handle()), 1u);
    a.Mesh.Projected = true;
    a.Queue(context, {level3});
    Log()->Clear();
    ShdRendererClass::Peek_Instance()->Flush();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
    EXPECT_EQ(Count("SetVertexShader", ShdProjectedVS.Get_Handle()), 1u);
    EXPECT_EQ(Count("SetPixelShader", ShdProjectedPS.Get_Handle()), 1u);
  }
  // A sub-mesh without implementation gets no node.
  ReportCapture reports;
  ShdSubMeshClass* bare = Make_Quad(nullptr);
  TestShdMesh mesh;
  EXPECT_EQ(ShdRendererClass::Peek_Instance()->Get_Render_Node(&mesh, bare), nullptr);
  for (ShdSubMeshClass* s : {level2, plain, level3, bare}) s->Release_Ref();
}

TEST_F(ShdRecording, LightConstantsFromTheEnvironmentOrTheDeviceLights) {
  CameraClass camera;
  RenderContextClass context(camera);
  const Vector3 ma(0.5f, 0.25f, 1.0f);
  const Vector4 md(0.1f, 0.2f, 0.3f, 0.4f), ms(0.7f, 0.6f, 0.5f, 0.0f);

  // No environment: the lights' registers stay as they were; ambient w is 1.
  Set_Shd_Constant(20, {9, 9, 9, 9});
  Set_Shd_Light_Constants(context, ma, md);
  Expect_Constant(24, {0.5f, 0.25f, 1.0f, 1.0f});
  Expect_Constant(25, md);
  Expect_Constant(26, {0, 0, 0, 0});
  Expect_Constant(20, {9, 9, 9, 9});

  // An environment with two lights: their colours with w 1, the others zero, ambient w 0.
  LightingEnvironmentClass env;
  env.Reset({0, 0, 0}, {0.2f, 0.4f, 0.8f});
  for (int i = 0; i < 2; ++i) {
    LightClass light(LightClass::POINT);
    light.Set_Diffuse({0.9f - 0.3f * float(i), 0.5f, 0.25f});
    Matrix3x4 m;
    m.Set_Translation({float(i + 1), 2.0f, -3.0f});
    light.Set_Transform(m);
    env.Add_Light(light);
  }
  ASSERT_EQ(env.Get_Light_Count(), 2);
  context.light_environment = &env;
  Set_Shd_Light_Constants(context, ma, md, ms);
  for (int i = 0; i < 2; ++i) {
    const auto& l = env.Get_Input_Light(i);
    Expect_Constant(16 + i, Vector4(l.Direction, 1.0f));
    Expect_Constant(20 + i, Vector4(l.Diffuse, 1.0f));
  }
  Expect_Constant(22, {0, 0, 0, 0});
  Expect_Constant(23, {0, 0, 0, 0});
  Expect_Constant(18, Vector4(env.Get_Input_Light(1).Direction, 1.0f));  // past the lights: the last direction
  const Vector3 a = env.Get_Equivalent_Ambient();
  Expect_Constant(24, {a.x * ma.x, a.y * ma.y, a.z * ma.z, 0.0f});
  Expect_Constant(26, ms);

  // An environment without lights: the device lights the wrapper holds.
  LightingEnvironmentClass empty;
  context.light_environment = &empty;
  D3DLIGHT8 sun{};
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Direction = {0.0f, 0.0f, -2.0f};
  sun.Diffuse = {0.3f, 0.6f, 0.9f, 0.5f};
  D3DLIGHT8 lamp{};
  lamp.Type = D3DLIGHT_POINT;
  lamp.Position = {3.0f, 4.0f, 0.0f};
  lamp.Diffuse = {1.0f, 0.0f, 0.5f, 1.0f};
  D3DLIGHT8 flat{};
  flat.Type = D3DLIGHT_POINT;  // at the origin: its direction is left as it is
  DX8Wrapper::Set_Light(0, sun);
  DX8Wrapper::Set_Light(1, lamp);
  DX8Wrapper::Set_Light(2, static_cast<const DX8LightDescClass*>(nullptr));
  DX8Wrapper::Set_Light(3, flat);
  DX8Wrapper::Set_Ambient({0.5f, 0.5f, 0.5f});
  Set_Shd_Light_Constants(context, ma, md);
  Expect_Constant(16, {0, 0, 1, 0});
  Expect_Constant(20, {0.3f, 0.6f, 0.9f, 1.0f});
  Expect_Constant(17, {0.6f, 0.8f, 0, 0});
  Expect_Constant(21, {1.0f, 0.0f, 0.5f, 1.0f});
  Expect_Constant(22, {0, 0, 0, 0});
  Expect_Constant(19, {0, 0, 0, 0});
  Expect_Constant(24, {0.25f, 0.125f, 0.5f, 1.0f});
  context.light_environment = nullptr;
}

TEST_F(ShdRecording, FixedFunctionLightsFollowTheWrapper) {
  D3DLIGHT8 key{};
  key.Type = D3DLIGHT_DIRECTIONAL;
  key.Direction = {0, -1, 0};
  key.Specular = {0.1f, 0.2f, 0.3f, 1.0f};
  D3DLIGHT8 fill = key;
  fill.Specular = {0.4f, 0.4f, 0.4f, 1.0f};
  DX8Wrapper::Set_Light(0, key);
  DX8Wrapper::Set_Light(1, fill);
  DX8Wrapper::Set_Ambient({0.25f, 0.5f, 0.75f});
  Apply_Shd_Fixed_Lights();
  IDirect3DDevice8* dev = DX8Wrapper::_Get_D3D_Device8();
  D3DLIGHT8 got{};
  dev->GetLight(0, &got);
  // Slot 0 always gets a white specular colour and the wrapper's ambient.
  EXPECT_EQ(got.Specular.r, 1.0f);
  EXPECT_EQ(got.Specular.b, 1.0f);
  EXPECT_EQ(got.Ambient.g, 0.5f);
  dev->GetLight(1, &got);
  EXPECT_FLOAT_EQ(got.Specular.r, 0.4f);
  EXPECT_TRUE(DX8Wrapper::Is_DX8_Light_Enabled(1));

  // A light switched off in the wrapper is switched off on the device.
  DX8Wrapper::Set_Light(1, static_cast<const DX8LightDescClass*>(nullptr));
  Log()->Clear();
  Apply_Shd_Fixed_Lights();
  EXPECT_EQ(Calls("LightEnable"), (std::vector<std::string>{"LightEnable(0, 1)", "LightEnable(1, 0)"}));
  EXPECT_FALSE(DX8Wrapper::Is_DX8_Light_Enabled(1));
}

}  // namespace
