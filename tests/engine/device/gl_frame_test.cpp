// One frame on the OpenGL device, headless: the wrapper opens the display on a hidden window of
// its own, clears, draws a triangle from the shared dynamic buffers, and presents.

#include <gtest/gtest.h>

#include <vector>

#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_statistics.h"

// The test takes the wrapper through its whole life on a real device: Init, resolution, one scene,
// present and Shutdown. Geometry passes through two dynamic buffers that are filled under write
// locks, bound and drawn as one indexed triangle. Two pixels read back from the back buffer prove
// the clear and the draw, and the last-frame counters prove that statistics followed the same
// frame.
TEST(GLFrame, ClearsDrawsAndPresents) {
  // The hooks and the create function are shared by the whole process, so both are set here and
  // nothing left by an earlier test takes part.
  DX8Hooks = DX8DeviceHooks{};
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));

  FrameStatistics::Begin_Statistics();
  DX8Wrapper::Begin_Scene();
  DX8Wrapper::Clear(true, true, {0.0f, 0.0f, 1.0f});
  // With these transforms the vertex positions act directly as clip coordinates: x and y from -0.5
  // to 0.5 cover pixels 200 to 600 across and 150 to 450 down.
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Set_View_Identity();
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Matrix4());
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  // Without culling and depth testing, neither the winding nor the depth of the triangle can hide
  // it.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_FALSE);
  // Stage 0 passes the vertex colour through, so no texture needs to be bound.
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  {
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 3);
    IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 3);
    {
      // The write locks end with this inner block, before the buffers are bound and drawn, while
      // the buffers themselves live on until after the draw.
      VertexBufferLockClass::WriteLockClass v(&vertices);
      IndexBufferLockClass::WriteLockClass i(&indices);
      ASSERT_NE(v.Get_Formatted_Vertex_Array(), nullptr);
      ASSERT_NE(i.Get_Index_Array(), nullptr);
      const VertexFormatXYZNDUV2 tri[3] = {{-0.5f, -0.5f, 0.5f, 0, 0, 1, 0xFFFF0000u, 0, 0, 0, 0},
                                           {0.0f, 0.5f, 0.5f, 0, 0, 1, 0xFFFF0000u, 0, 0, 0, 0},
                                           {0.5f, -0.5f, 0.5f, 0, 0, 1, 0xFFFF0000u, 0, 0, 0, 0}};
      for (int k = 0; k < 3; ++k) {
        v.Get_Formatted_Vertex_Array()[k] = tri[k];
        i.Get_Index_Array()[k] = (unsigned short)k;
      }
    }
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
    DX8Wrapper::Draw_Triangles(0, 1, 0, 3);
  }
  std::vector<uint32_t> px(800 * 600);
  // The read comes before End_Scene(true), because presenting may leave the back buffer with other
  // contents.
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), 800, 600));
  // The mask drops the top byte, so only red, green and blue are compared. Pixel (400, 300) is the
  // centre of the picture, and (10, 10) lies well outside the triangle.
  EXPECT_EQ(px[300 * 800 + 400] & 0xFFFFFF, 0xFF0000u);  // the triangle
  EXPECT_EQ(px[10 * 800 + 10] & 0xFFFFFF, 0x0000FFu);    // the clear colour
  DX8Wrapper::End_Scene(true);
  FrameStatistics::End_Statistics();
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Polygons(), 1u);
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Draw_Calls(), 1u);
  EXPECT_GT(DX8Wrapper::Get_Last_Frame_DX8_Calls(), 10u);
  DX8Wrapper::Shutdown();
}
