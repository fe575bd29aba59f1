// The wrapper's drawing side on the recording device: caches and the marker, pending transforms,
// lights and materials applied only at a draw, buffer bindings, the draw paths, clears, counters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_test_util.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "base/report/debug_report.h"
#include "engine/device/frame_statistics.h"

using namespace devtest;

namespace {

using States = RecordingDevice;

// Stands in for a material and counts how often the wrapper applies it, which shows whether a
// binding was sent or skipped.
struct CountingMaterial : VertexMaterialBaseClass {
  int Applied = 0;
  void Apply() override { ++Applied; }
};

// Records the stage of each Apply call, so a test sees both how often and on which stage the
// texture was applied.
struct CountingTexture : TextureBaseClass {
  std::vector<unsigned> Stages;
  int Apply(unsigned stage) override {
    Stages.push_back(stage);
    return 0;
  }
};

// Puts the offsets into the fourth column, the w of each row. Direct3D keeps them in the fourth
// row, so the wrapper has to transpose on the way to the device.
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m[0].w = x;
  m[1].w = y;
  m[2].w = z;
  return m;
}

}  // namespace

TEST_F(States, RenderStateCacheSendsOnlyChanges) {
  DX8Wrapper::Begin_Frame_Statistics();
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  // 7 is D3DRS_ZENABLE and 1 is D3DZB_TRUE. The repeated call matches the cache and leaves no
  // record.
  EXPECT_EQ(Calls("SetRenderState"), std::vector<std::string>{"SetRenderState(7, 1)"});
  EXPECT_EQ(DX8Wrapper::Get_Frame_Render_State_Changes(), 1u);
  EXPECT_EQ(DX8Wrapper::Get_Frame_DX8_Calls(), 1u);
  DX8Wrapper::Invalidate_Cached_Render_States();
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_ZENABLE), DX8Wrapper::CACHE_MARKER);
  // Invalidating the caches also asks for a full shader apply, since the states a shader had set
  // can no longer be relied on.
  EXPECT_TRUE(DX8Wrapper::Shader_Full_Apply());
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  EXPECT_EQ(Calls("SetRenderState").size(), 2u);
  // The marker itself never reaches the device from a marked entry.
  DX8Wrapper::Invalidate_Cached_Render_States();
  Log()->Clear();
  // The entry already holds the marker, so the comparison finds no change. This is why the marker
  // cannot be used as a real state value.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_TEXTUREFACTOR, DX8Wrapper::CACHE_MARKER);
  EXPECT_TRUE(Calls("SetRenderState").empty());

  DX8Wrapper::Set_DX8_Texture_Stage_State(3, D3DTSS_COLOROP, D3DTOP_MODULATE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(3, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Stage 2 has its own cache entry, so the same value must be sent once more although stage 3
  // already has it.
  DX8Wrapper::Set_DX8_Texture_Stage_State(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
  EXPECT_EQ(Calls("SetTextureStageState"),
            (std::vector<std::string>{"SetTextureStageState(3, 1, 4)", "SetTextureStageState(2, 1, 4)"}));
  EXPECT_EQ(DX8Wrapper::Get_Frame_Texture_Stage_State_Changes(), 2u);
  DX8Wrapper::End_Frame_Statistics();
  // The two are D3DRS_ZENABLE before and after the invalidation; the repeated call and the marker
  // write were never sent and so not counted.
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Render_State_Changes(), 2u);
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Texture_Stage_State_Changes(), 2u);
  // Two render states plus two stage states: the call counter covers both kinds.
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_DX8_Calls(), 4u);
}

TEST_F(States, TransformsReachTheDeviceAtTheDrawAndOnlyWhenChanged) {
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Set_World_Identity();
  EXPECT_TRUE(DX8Wrapper::Is_World_Identity());
  DX8Wrapper::Apply_Render_State_Changes();
  // The device's copy starts as the identity: an identity world is not sent.
  EXPECT_TRUE(Calls("SetTransform").empty());

  const Matrix4 moved = Translation(1, 2, 3);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, moved);
  EXPECT_FALSE(DX8Wrapper::Is_World_Identity());
  EXPECT_TRUE(Calls("SetTransform").empty());  // pending only
  DX8Wrapper::Apply_Render_State_Changes();
  ASSERT_EQ(Calls("SetTransform").size(), 1u);
  IDirect3DDevice8* dev = DX8Wrapper::_Get_D3D_Device8();
  D3DMATRIX d;
  dev->GetTransform(D3DTS_WORLD, &d);
  // Translation stored 1, 2, 3 in the fourth column; finding them in _41 to _43 and zero in _14
  // proves the transposition.
  EXPECT_EQ(d._41, 1.0f);  // translation in the device's fourth row
  EXPECT_EQ(d._42, 2.0f);
  EXPECT_EQ(d._43, 3.0f);
  EXPECT_EQ(d._14, 0.0f);

  // The same matrix again: marked but not sent.
  Log()->Clear();
  DX8Wrapper::Set_Transform(D3DTS_WORLD, moved);
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_TRUE(Calls("SetTransform").empty());
  // Identity after a transform writes again; twice in a row writes once.
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Apply_Render_State_Changes();
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Apply_Render_State_Changes();
  // Only the change from `moved` to identity is sent. The second identity equals the device's
  // copy.
  EXPECT_EQ(Calls("SetTransform").size(), 1u);
  DX8Wrapper::Set_View_Identity();
  EXPECT_TRUE(DX8Wrapper::Is_View_Identity());
  // Replaces the pending view identity before any apply, so the identity never reaches the device
  // and only this matrix is sent.
  DX8Wrapper::Set_Transform(D3DTS_VIEW, moved);
  DX8Wrapper::Apply_Render_State_Changes();
  // One call for the world identity above and one for the view.
  EXPECT_EQ(Calls("SetTransform").size(), 2u);
  EXPECT_EQ(Log()->At(Log()->Count() - 1).Args[0], DWORD(D3DTS_VIEW));
  // The mask keeps only the identity facts after an apply.
  EXPECT_EQ(DX8Wrapper::Get_Changed_Mask() & ~uint32_t(DX8Wrapper::WORLD_IDENTITY | DX8Wrapper::VIEW_IDENTITY), 0u);
}

TEST_F(States, LightsAndTheirAttenuation) {
  DX8LightDescClass l;
  l.Type = DX8LightDescClass::POINT;
  l.Diffuse = {0.5f, 0.25f, 1.0f};
  l.Intensity = 2.0f;
  struct Case {
    float near_start, far_end, attenuation1;
  } cases[] = {{2.0f, 10.0f, 0.5f}, {10.0f, 10.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {-1.0f, 10.0f, 0.0f}};
  for (const Case& c : cases) {
    l.NearAttenStart = c.near_start;
    l.FarAttenEnd = c.far_end;
    const D3DLIGHT8 d = DX8Wrapper::Build_D3D_Light(l);
    EXPECT_EQ(d.Attenuation1, c.attenuation1) << c.near_start;
    EXPECT_EQ(d.Attenuation0, 1.0f);
    EXPECT_EQ(d.Attenuation2, 0.0f);
    EXPECT_EQ(d.Range, c.far_end);
  }
  l.Type = DX8LightDescClass::SPOT;
  l.SpotAngle = 0.5f;
  l.SpotExponent = 3.0f;
  const D3DLIGHT8 s = DX8Wrapper::Build_D3D_Light(l);
  EXPECT_EQ(s.Type, D3DLIGHT_SPOT);
  // Colour is multiplied by intensity: 0.5 * 2 = 1.0 for red and 0.25 * 2 = 0.5 for green. Alpha
  // is set to 1 and not scaled.
  EXPECT_EQ(s.Diffuse.r, 1.0f);
  EXPECT_EQ(s.Diffuse.g, 0.5f);
  EXPECT_EQ(s.Diffuse.a, 1.0f);
  EXPECT_EQ(s.Theta, 0.5f);
  // The one spot angle serves as both inner and outer cone.
  EXPECT_EQ(s.Phi, 0.5f);
  EXPECT_EQ(s.Falloff, 3.0f);

  DX8Wrapper::Set_Light(1, &l);
  EXPECT_TRUE(Calls("SetLight").empty());
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(Calls("SetLight").size(), 1u);
  EXPECT_EQ(Calls("LightEnable"), std::vector<std::string>{"LightEnable(1, 1)"});
  // Off: one LightEnable(false); off again: nothing, the device already has it off.
  DX8Wrapper::Set_Light(1, static_cast<const DX8LightDescClass*>(nullptr));
  DX8Wrapper::Apply_Render_State_Changes();
  DX8Wrapper::Set_Light(1, static_cast<const DX8LightDescClass*>(nullptr));
  DX8Wrapper::Apply_Render_State_Changes();
  // The second switch-off is marked as a change but finds the light already off at the apply, so
  // two calls are all that is recorded.
  EXPECT_EQ(Calls("LightEnable"), (std::vector<std::string>{"LightEnable(1, 1)", "LightEnable(1, 0)"}));
}

TEST_F(States, LightEnvironmentAmbientIsClampedPerChannel) {
  DX8LightEnvironmentDescClass env;
  env.Ambient = {1.5f, 0.5f, -1.0f};
  env.LightCount = 1;
  env.Direction[0] = {0.0f, 0.0f, 1.0f};
  env.Diffuse[0] = {0.25f, 0.5f, 0.75f};
  DX8Wrapper::Set_Light_Environment(&env, true);
  // Red 1.5 is limited to 1 and gives FF, green 0.5 * 255 = 127.5 is cut to 7F, blue -1 becomes
  // 00. The ambient goes into the render state at once, while the lights wait for the apply.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_AMBIENT), 0x00FF7F00u);
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(Calls("LightEnable"), std::vector<std::string>{"LightEnable(0, 1)"});
  D3DLIGHT8 d;
  DX8Wrapper::_Get_D3D_Device8()->GetLight(0, &d);
  EXPECT_EQ(d.Type, D3DLIGHT_DIRECTIONAL);
  // The environment's direction is reversed for the device, whose light direction says where the
  // light travels: z = 1 becomes -1.
  EXPECT_EQ(d.Direction.z, -1.0f);
  EXPECT_EQ(d.Diffuse.b, 0.75f);
  // Alpha is 0 here, unlike the 1 that Build_D3D_Light sets.
  EXPECT_EQ(d.Diffuse.a, 0.0f);
  EXPECT_EQ(DX8Wrapper::Convert_Color({1.0f, 0.0f, 0.5f}), 0x00FF007Fu);
  // Disabled or null: nothing changes.
  Log()->Clear();
  DX8Wrapper::Set_Light_Environment(nullptr, true);
  env.Ambient = {0, 0, 0};
  DX8Wrapper::Set_Light_Environment(&env, false);
  // Covers both ways of switching off: a null environment with the flag true, and a valid one with
  // the flag false. The black ambient must not be sent either.
  EXPECT_EQ(Log()->Count(), 0u);
}

TEST_F(States, ShaderMaterialAndTexturesApplyAtTheDraw) {
  // Static because the hook lambdas capture nothing and can reach only variables with static
  // storage.
  static uint32_t applied_shader = 0;
  static int null_material = 0;
  DX8Hooks.Apply_Shader = [](uint32_t s) {
    applied_shader = s;
    // The hook has to report the full apply as done. Without this the flag would stay up and
    // setting the same shader word again would keep marking it as changed.
    DX8Wrapper::Clear_Shader_Full_Apply();
  };
  DX8Hooks.Apply_Null_Material = [] { ++null_material; };
  DX8Wrapper::Set_Shader(0x0008441B);
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(applied_shader, 0x0008441Bu);
  EXPECT_EQ(null_material, 1);  // a new device hears the no-material state once
  null_material = 0;
  applied_shader = 0;
  DX8Wrapper::Set_Shader(0x0008441B);  // same word, full apply done: not marked
  EXPECT_EQ(DX8Wrapper::Get_Changed_Mask() & DX8Wrapper::SHADER_CHANGED, 0u);
  DX8Wrapper::Invalidate_Cached_Render_States();
  DX8Wrapper::Set_Shader(0x0008441B);  // full apply pending: marked again
  EXPECT_NE(DX8Wrapper::Get_Changed_Mask() & DX8Wrapper::SHADER_CHANGED, 0u);

  auto* material = new CountingMaterial;
  auto* texture = new CountingTexture;
  DX8Wrapper::Set_Material(material);
  DX8Wrapper::Set_Texture(1, texture);
  // One reference belongs to the test and one to the wrapper's binding, taken as soon as it is set
  // and not at the draw.
  EXPECT_EQ(material->Num_Refs(), 2);
  EXPECT_EQ(texture->Num_Refs(), 2);
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(material->Applied, 1);
  // Only stage 1 was bound, and stages without a new texture cause no Apply.
  EXPECT_EQ(texture->Stages, std::vector<unsigned>{1});
  DX8Wrapper::Set_Material(material);  // the current one: no effect
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(material->Applied, 1);
  // The frame end drops every binding.
  DX8Wrapper::End_Scene(false);
  // The count is back to the test's own reference, so a material bound in one frame is not kept
  // alive by the wrapper into the next.
  EXPECT_EQ(material->Num_Refs(), 1);
  EXPECT_EQ(texture->Num_Refs(), 1);
  DX8Wrapper::Apply_Render_State_Changes();
  // Dropping the material counts as a change, so the next apply sends the no-material state once.
  EXPECT_EQ(null_material, 1);
  material->Release_Ref();
  texture->Release_Ref();
}

TEST_F(States, ShaderConstantsAreCompared) {
  const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  DX8Wrapper::Set_Vertex_Shader_Constant(4, a, 2);
  DX8Wrapper::Set_Vertex_Shader_Constant(4, a, 2);
  // Two registers from 95 would need 95 and 96, but 95 is the last. The whole call is refused, not
  // cut to the part that fits.
  DX8Wrapper::Set_Vertex_Shader_Constant(95, a, 2);  // past the last register: refused
  DX8Wrapper::Set_Pixel_Shader_Constant(7, a, 1);
  DX8Wrapper::Set_Pixel_Shader_Constant(7, a, 1);
  // One call in all: the repeat matched the cached values and the range past the end was refused.
  EXPECT_EQ(Calls("SetVertexShaderConstant").size(), 1u);
  EXPECT_EQ(Calls("SetPixelShaderConstant").size(), 1u);
  DX8Wrapper::Set_Vertex_Shader(0x252);
  DX8Wrapper::Set_Vertex_Shader(0x252);
  EXPECT_EQ(Calls("SetVertexShader").size(), 1u);
}

TEST_F(States, ClearFlagsAndColour) {
  // The stencil flag expected below depends on a depth format with stencil bits, so the format is
  // checked first.
  ASSERT_EQ(DX8Wrapper::Get_Present_Parameters().AutoDepthStencilFormat, D3DFMT_D24S8);
  DX8Wrapper::Clear(true, false, {1.0f, 0.5f, 2.0f});
  DX8Wrapper::Clear(false, true, {0, 0, 0}, 0.5f, 3);
  DX8Wrapper::Clear(false, false, {0, 0, 0});
  const auto clears = Calls("Clear");
  ASSERT_EQ(clears.size(), 2u);
  const plat::d3d8::CallLog* log = Log();
  // Points into the log, so nothing may be recorded or cleared while these pointers are in use.
  std::vector<const plat::d3d8::CallRecord*> recs;
  for (size_t i = 0; i < log->Count(); ++i)
    if (std::string(log->At(i).Name) == "Clear") recs.push_back(&log->At(i));
  // The log leaves out the rectangle pointer of the device call, so Args[1] holds the flags,
  // Args[2] the colour and Args[4] the stencil value.
  EXPECT_EQ(recs[0]->Args[1], DWORD(D3DCLEAR_TARGET));  // never the stencil with the target alone
  EXPECT_EQ(recs[0]->Args[2], 0x00FF7FFFu);              // 2.0 clamped, not carried
  EXPECT_EQ(recs[1]->Args[1], DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
  EXPECT_EQ(recs[1]->Args[4], 3u);
}

TEST_F(States, HardwareDrawsAndTheirVertexRange) {
  auto* vb = new DX8VertexBufferClass(SORTING_FVF, 40);
  auto* ib = new DX8IndexBufferClass(60);
  DX8Wrapper::Set_Vertex_Buffer(vb, 0);
  DX8Wrapper::Set_Index_Buffer(ib, 4);
  DX8Wrapper::Begin_Frame_Statistics();
  FrameStatistics::Begin_Statistics();
  DX8Wrapper::Draw_Triangles(3, 2, 1, 0);
  const auto draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // The fields are triangle list (4), minimum index, vertex count, start index and triangle count.
  // A vertex count of 0 means all vertices that are left, and the given minimum index 1 is then
  // replaced by 0.
  EXPECT_EQ(draws[0], "DrawIndexedPrimitive(4, 0, 36, 3, 2)");  // 40 - 0 - 4 vertices from 0
  EXPECT_EQ(Calls("SetIndices").size(), 1u);
  EXPECT_EQ(DX8Wrapper::Get_Frame_Draw_Calls(), 1u);
  EXPECT_EQ(FrameStatistics::Get_Draw_Polygons(), 2u);
  EXPECT_EQ(FrameStatistics::Get_Draw_Vertices(), 36u);
  DX8Wrapper::Draw_Strip(0, 4, 2, 6);
  // 5 is the triangle strip. With a vertex count given, minimum index 2 and count 6 are passed on
  // as they are.
  EXPECT_EQ(Calls("DrawIndexedPrimitive").back(), "DrawIndexedPrimitive(5, 2, 6, 0, 4)");

  // Drawing switched off: the pending state still goes out, nothing is drawn.
  Log()->Clear();
  DX8Wrapper::Enable_Drawing(false);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Translation(5, 0, 0));
  DX8Wrapper::Draw_Triangles(0, 1, 0, 3);
  DX8Wrapper::Enable_Drawing(true);
  // The transform goes out although drawing is off, so the device state is right when drawing is
  // switched on again.
  EXPECT_EQ(Calls("SetTransform").size(), 1u);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

  // A hardware vertex buffer with a sorting index buffer draws nothing and raises nothing.
  auto* sib = new SortingIndexBufferClass(6);
  DX8Wrapper::Set_Index_Buffer(sib, 0);
  Log()->Clear();
  DX8Wrapper::Draw_Triangles(0, 1, 0, 3);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  EXPECT_TRUE(Calls("SetIndices").empty());  // a sorting index buffer is never sent

  // Unbinding gives back the wrapper's references, so the releases that follow drop the last ones.
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  vb->Release_Ref();
  ib->Release_Ref();
  sib->Release_Ref();
}

TEST_F(States, SortingBuffersDrawThroughTheSharedDynamicBuffers) {
  auto* svb = new SortingVertexBufferClass(10);
  auto* sib = new SortingIndexBufferClass(6);
  // Each x equals its own index, so the copied vertices show where they came from.
  for (int i = 0; i < 10; ++i) svb->Get_Sorting_Vertex_Buffer()[i].x = float(i);
  const unsigned short idx[6] = {4, 5, 6, 6, 5, 7};
  std::memcpy(sib->Get_Sorting_Index_Buffer(), idx, sizeof(idx));
  DX8Wrapper::Set_Vertex_Buffer(svb, 0);
  DX8Wrapper::Set_Index_Buffer(sib, 1);
  // Two triangles from index 0, using the four vertices from minimum index 4; the index base 1 set
  // above is added to that.
  DX8Wrapper::Draw_Triangles(0, 2, 4, 4);
  // Vertices 1 + 0 + 4 = 5 .. 8 copied into the shared hardware buffer.
  auto* shared = static_cast<DX8VertexBufferClass*>(VertexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_DX8));
  ASSERT_NE(shared, nullptr);
  BYTE* data = nullptr;
  ASSERT_EQ(shared->Get_DX8_Vertex_Buffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(reinterpret_cast<VertexFormatXYZNDUV2*>(data)[0].x, 5.0f);
  EXPECT_EQ(reinterpret_cast<VertexFormatXYZNDUV2*>(data)[3].x, 8.0f);
  shared->Get_DX8_Vertex_Buffer()->Unlock();
  auto* shared_ib = static_cast<DX8IndexBufferClass*>(IndexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_DX8));
  // Six 16-bit indices take 12 bytes.
  ASSERT_EQ(shared_ib->Get_DX8_Index_Buffer()->Lock(0, 12, &data, D3DLOCK_READONLY), D3D_OK);
  const unsigned short* copied = reinterpret_cast<unsigned short*>(data);
  EXPECT_EQ(copied[0], 0);  // 4 - minimum index 4
  EXPECT_EQ(copied[5], 3);
  shared_ib->Get_DX8_Index_Buffer()->Unlock();
  // The indices were rebased during the copy, so the draw uses minimum index 0 with four vertices.
  EXPECT_EQ(Calls("DrawIndexedPrimitive").back(), "DrawIndexedPrimitive(4, 0, 4, 0, 2)");
  // The write positions move on by what was copied, 4 vertices and 6 indices, so the next user of
  // the shared buffers does not overwrite this data.
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 4);
  EXPECT_EQ(IndexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 6);

  // Ranges beyond the bound buffers are refused.
  Log()->Clear();
  // The first vertex would be 1 + 0 + 8 = 9 and four vertices would end at 13, past the ten in the
  // buffer.
  DX8Wrapper::Draw_Triangles(0, 2, 8, 4);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

  // The kind-taking form hands sorting kinds to the sorting renderer.
  static unsigned inserted = 0;
  DX8Hooks.Sorting_Insert_Triangles = [](unsigned, unsigned polys, unsigned, unsigned) { inserted += polys; };
  DX8Wrapper::Draw_Triangles(BUFFER_TYPE_SORTING, 0, 2, 4, 4);
  EXPECT_EQ(inserted, 2u);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  svb->Release_Ref();
  sib->Release_Ref();
}

TEST_F(States, DynamicBindingsUseTheReservedRange) {
  {
    // Takes the first seven vertices of the shared buffer so that the next reservation starts at
    // 7. With a start of 0, a missing offset would go unnoticed.
    VertexBufferLockClass skip(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 7);
  }
  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 4);
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 6);
  {
    VertexBufferLockClass::WriteLockClass v(&vertices);
    IndexBufferLockClass::WriteLockClass i(&indices);
    ASSERT_NE(v.Get_Formatted_Vertex_Array(), nullptr);
    ASSERT_NE(i.Get_Index_Array(), nullptr);
    const unsigned short idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(i.Get_Index_Array(), idx, sizeof(idx));
  }
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
  Log()->Clear();
  DX8Wrapper::Draw_Triangles(0, 2, 0, 0);
  EXPECT_EQ(Calls("SetIndices").size(), 1u);
  const std::string indices_call = Calls("SetIndices")[0];
  // The text before the comma depends on the buffer object, so only the base vertex after it is
  // compared.
  EXPECT_EQ(indices_call.substr(indices_call.find(", ")), ", 7)");  // base vertex = start of the range
  // The indices still run from 0 to 3: the offset 7 is carried by the base vertex alone. The
  // vertex count 4 comes from the reserved range, as the draw passed 0.
  EXPECT_EQ(Calls("DrawIndexedPrimitive"), std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 4, 0, 2)"});
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
}

TEST_F(States, DefaultStateGoesThroughTheCaches) {
  DX8Wrapper::Apply_Default_State();
  const size_t first = Log()->Count();
  EXPECT_GT(first, 30u);
  // Each stage reads the texture coordinate set of its own number.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(1, D3DTSS_TEXCOORDINDEX), 1u);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
  Log()->Clear();
  DX8Wrapper::Apply_Default_State();
  EXPECT_EQ(Log()->Count(), 0u);  // everything equal: nothing sent
}

TEST_F(States, ValueNames) {
  // Covers the forms a value can take: a name, a float from its bits (0x3F800000 is 1.0), hex for
  // a colour, a plain number, and joined flags such as 5 = 1 + 4 for U and W or 9 = 1 + 8 for red
  // and alpha. A state without a known name gives UNKNOWN with the number.
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
    const char* text;
  } cases[] = {
      {D3DRS_ZENABLE, 2, "D3DZB_USEW"},
      {D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA, "D3DBLEND_BOTHINVSRCALPHA"},
      {D3DRS_CULLMODE, 9, "UNKNOWN"},
      {D3DRS_AMBIENT, 0xFF00, "0xff00"},
      {D3DRS_FOGEND, 0x3F800000, "1.000000"},
      {D3DRS_ZBIAS, 3, "3"},
      {D3DRS_VERTEXBLEND, 256, "D3DVBF_0WEIGHTS"},
      {D3DRS_WRAP0, 5, "|D3DWRAP_U|D3DWRAP_W"},
      {D3DRS_COLORWRITEENABLE, 9, "|D3DCOLORWRITEENABLE_RED|D3DCOLORWRITEENABLE_ALPHA"},
      {D3DRS_LIGHTING, 0, "FALSE"},
      {D3DRENDERSTATETYPE(200), 4, "UNKNOWN (4)"},
  };
  for (const Case& c : cases) {
    StringClass name;
    DX8Wrapper::Get_Render_State_Value_Name(name, c.state, c.value);
    EXPECT_STREQ(name, c.text) << c.state;
  }
  // The coordinate index holds two parts: the generation mode in the high bits and the set number
  // in the low ones, joined by a bar. An unknown argument is shown in decimal, so 0x44 reads 68.
  struct StageCase {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
    const char* text;
  } stage_cases[] = {
      {D3DTSS_COLOROP, D3DTOP_LERP, "D3DTOP_LERP"},
      {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1, "D3DTSS_TCI_CAMERASPACEPOSITION|1"},
      {D3DTSS_TEXCOORDINDEX, 2, "2"},
      {D3DTSS_ADDRESSU, D3DTADDRESS_MIRRORONCE, "D3DTADDRESS_MIRRORONCE"},
      {D3DTSS_MIPFILTER, D3DTEXF_GAUSSIANCUBIC, "D3DTEXF_GAUSSIANCUBIC"},
      {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED, "D3DTTFF_PROJECTED"},
      {D3DTSS_COLORARG1, D3DTA_TFACTOR, "D3DTA_TFACTOR"},
      {D3DTSS_COLORARG1, 0x44, "UNKNOWN (68)"},
  };
  for (const StageCase& c : stage_cases) {
    StringClass name;
    DX8Wrapper::Get_Texture_Stage_State_Value_Name(name, c.state, c.value);
    EXPECT_STREQ(name, c.text) << c.state;
  }
}

namespace {
std::vector<std::string> Reports;
int Keep_Report(int, const char* text) {
  Reports.push_back(text);
  return 0;
}
}  // namespace

TEST_F(States, StateLogNamesTheValuesSent) {
  Reports.clear();
  DebugReportCallback old = Set_Debug_Report_Callback(&Keep_Report);
  DX8Wrapper::Set_State_Logging(true);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_CCW);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_CCW);  // cached: not sent, not logged
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  DX8Wrapper::Set_State_Logging(false);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_CW);
  // The old callback is put back before the ASSERT, which leaves the test on failure and would
  // otherwise keep Keep_Report installed.
  Set_Debug_Report_Callback(old);
  ASSERT_EQ(Reports.size(), 2u);
  // 22 is D3DRS_CULLMODE. The state appears as a number and only the value by name; searching
  // inside the text allows for other words around it.
  EXPECT_NE(Reports[0].find("SetRenderState(22, D3DCULL_CCW)"), std::string::npos);
  EXPECT_NE(Reports[1].find("SetTextureStageState(0, 16, D3DTEXF_LINEAR)"), std::string::npos);
}

// A plain TEST because the buffers must be made before there is any device. Making a device later
// does not fill them in: a lock yields a null array and a draw with them bound is dropped.
TEST(StatesWithoutDeviceBuffers, BuffersMadeWithoutADeviceDrawNothing) {
  DX8Hooks = DX8DeviceHooks{};
  // With true as second argument Init leaves the factory function alone, so no device can exist
  // when the buffers are made.
  ASSERT_TRUE(DX8Wrapper::Init(nullptr, true));
  auto* vb = new DX8VertexBufferClass(SORTING_FVF, 10);  // no device: no device buffer, reported
  auto* ib = new DX8IndexBufferClass(30);
  EXPECT_EQ(vb->Get_DX8_Vertex_Buffer(), nullptr);
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
  {
    VertexBufferClass::WriteLockClass lock(vb);
    EXPECT_EQ(lock.Get_Vertex_Array(), nullptr);
  }
  DX8Wrapper::Set_Vertex_Buffer(vb, 0);
  DX8Wrapper::Set_Index_Buffer(ib, 0);
  Log()->Clear();
  DX8Wrapper::Draw_Triangles(0, 1, 0, 3);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  vb->Release_Ref();
  ib->Release_Ref();
  // No fixture cleans up here, so the test shuts the wrapper down and restores the default factory
  // function itself.
  DX8Wrapper::Shutdown();
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
}
