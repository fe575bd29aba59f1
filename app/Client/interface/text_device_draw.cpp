/*
 * Draws a text object's quads as indexed triangles out of one pair of dynamic buffers.
 * Draw_Text_With_Device first saves the scene's view and projection in a LayoutTransformScope,
 * then lets Set_Text_Device_State write the transforms, the shader and the fixed states, fills the
 * buffers and issues one draw per quad, since each quad names its own texture. Restore_After_Text
 * has to come after the last draw, and the saved camera goes back when the scope ends.
 */
#include "app/Client/interface/text_device_draw.h"

#include <algorithm>
#include <vector>

#include "app/Client/interface/font_sys.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"

namespace {

// The blend states of a blend type (the font database's numbering).
void Send_Blend_States(int blend_type) {
  // Type 0 and any number outside 1 to 6 keep these values, which is ordinary alpha blending.
  DWORD src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
  bool blend = true, alpha_test = false;
  switch (blend_type) {
    case 1: src = D3DBLEND_ONE, dst = D3DBLEND_INVSRCCOLOR; break;   // screen
    case 2: src = D3DBLEND_SRCALPHA, dst = D3DBLEND_ONE; break;      // additive
    case 3: src = D3DBLEND_ZERO, dst = D3DBLEND_SRCCOLOR; break;     // multiply
    case 4: src = D3DBLEND_INVDESTCOLOR, dst = D3DBLEND_ZERO; break; // inverse
    case 5: blend = false; break;                                     // opaque
    case 6: blend = false, alpha_test = true; break;                  // alpha test
    default: break;
  }
  // Every state is written for every type, so that the alpha test of a type 6 text, for example,
  // does not linger into the next one.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, src);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, dst);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHATESTENABLE, alpha_test ? TRUE : FALSE);
  // Counts only while the alpha test is on: 0x60 is 96, so a pixel with alpha 96 of 255 or more is
  // drawn and one with 95 is dropped.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAREF, 0x60);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

}  // namespace

void Set_Layout_Transforms(const Matrix3x4& transform) {
  // Only the two scaling rows are replaced. A point at x = 320 comes to 1, the right edge, and one
  // at y = -240 to -1, the bottom edge.
  Matrix4 projection;  // layout units to the render target: x / 320, y / 240
  projection.Row[0] = {1.0f / 320.0f, 0.0f, 0.0f, 0.0f};
  projection.Row[1] = {0.0f, 1.0f / 240.0f, 0.0f, 0.0f};
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(transform));
  DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4());
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, projection);
}

LayoutTransformScope::LayoutTransformScope() {
  // The world transform is not kept: after the scope it is still the one the text was drawn with.
  DX8Wrapper::Get_Transform(D3DTS_VIEW, View);
  DX8Wrapper::Get_Transform(D3DTS_PROJECTION, Projection);
}

LayoutTransformScope::~LayoutTransformScope() {
  DX8Wrapper::Set_Transform(D3DTS_VIEW, View);
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Projection);
}

void Set_Text_Device_State(FontSys& text, const Matrix3x4& transform) {
  // A text of a 3D scene keeps the camera's view and projection.
  if (text.Is_Scene_Space())
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(transform));
  else
    Set_Layout_Transforms(transform);
  DX8Wrapper::Set_Material(nullptr);
  DX8Wrapper::Set_Shader(text.Get_Blend_Shader());
  // With a hook installed the shader word set above decides the blending; without one it comes
  // from the entry, which has a separate type for the alternate font.
  if (DX8Hooks.Apply_Shader == nullptr) {
    const TextEntryClass& entry = text.Get_Entry();
    Send_Blend_States(text.Get_Alt_Font_Index() ? entry.AltBlendType : entry.BlendType);
  }
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, FALSE);
  // Without culling a quad shows whichever way its corners wind, for instance under a transform
  // that mirrors it.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, FALSE);
  // Colour and alpha are both texture times vertex colour, so a vertex alpha of one half draws the
  // letter at half strength.
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void Restore_After_Text() {
  // The shaders never set the depth test: what is drawn next (a picture's models after the screens'
  // labels) would draw without it, each over the one before. The states the text wrote besides go
  // back with the next shader's whole apply.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  DX8Wrapper::Shader_Full_Apply_Flag() = true;
}

void Draw_Text_With_Device(FontSys& text, const Matrix3x4& transform) {
  const std::vector<TextQuadClass>& quads = text.Get_Quads();
  // One dynamic draw holds at most 65535 vertices.
  const size_t count = std::min<size_t>(quads.size(), 65532 / 4);
  // Leaves before any state is touched, so an empty text needs no restoring.
  if (count == 0) return;
  LayoutTransformScope scene_camera;
  Set_Text_Device_State(text, transform);

  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, static_cast<unsigned short>(count * 4));
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, static_cast<unsigned short>(count * 6));
  {
    // The write locks live in this inner block so that both buffers are unlocked before they are
    // bound and drawn.
    VertexBufferLockClass::WriteLockClass v(&vertices);
    IndexBufferLockClass::WriteLockClass i(&indices);
    VertexFormatXYZNDUV2* out = v.Get_Formatted_Vertex_Array();
    unsigned short* index = i.Get_Index_Array();
    for (size_t q = 0; q < count; ++q) {
      for (int k = 0; k < 4; ++k) {
        const TextVertexClass& src = quads[q].Vertex[k];
        // The normal is a constant (0, 0, 1) and the second texture coordinates are 0; the text
        // has neither of its own.
        out[q * 4 + size_t(k)] = {src.X, src.Y, src.Z, 0, 0, 1, src.Color, src.U, src.V, 0, 0};
      }
      const unsigned short base = static_cast<unsigned short>(q * 4);
      // The two triangles share the edge from corner 1 to corner 2, so corners 0 and 3 must lie
      // opposite each other. Quad 2 has base 8 and gets 8, 9, 10, 10, 9, 11.
      const unsigned short order[6] = {0, 1, 2, 2, 1, 3};
      for (int k = 0; k < 6; ++k) index[q * 6 + size_t(k)] = static_cast<unsigned short>(base + order[k]);
    }
  }
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
  for (size_t q = 0; q < count; ++q) {
    DX8Wrapper::Set_Texture(0, quads[q].Texture);
    DX8Wrapper::Draw_Triangles(static_cast<unsigned>(q * 6), 2, static_cast<unsigned>(q * 4), 4);
  }
  DX8Wrapper::Set_Texture(0, nullptr);
  Restore_After_Text();
}
