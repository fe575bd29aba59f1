#include "engine/device/dx8fvf.h"

#include "platform/d3dx8/d3dx8.h"

FVFInfoClass::FVFInfoClass(uint32_t fvf, uint32_t vertex_size) : FVF(fvf) {
  FVF_Size = fvf != 0 ? D3DXGetFVFVertexSize(fvf) : vertex_size;

  // Components in the device's vertex order. Only a position of three floats is counted, and
  // blend weights only in the one layout below.
  location_offset = 0;
  blend_offset = (fvf & D3DFVF_XYZ) ? 12 : 0;
  normal_offset = blend_offset;
  if ((fvf & 0x004) && (fvf & 0x008) && (fvf & D3DFVF_LASTBETA_UBYTE4)) normal_offset += 16;
  diffuse_offset = normal_offset + ((fvf & D3DFVF_NORMAL) ? 12 : 0);
  specular_offset = diffuse_offset + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0);
  texcoord_offset[0] = specular_offset + ((fvf & D3DFVF_SPECULAR) ? 4 : 0);
  for (unsigned k = 0; k < 7; ++k) {
    const uint32_t size_field = (fvf >> (16 + 2 * k)) & 3;
    texcoord_offset[k + 1] = texcoord_offset[k] + (size_field == D3DFVF_TEXTUREFORMAT1 ? 4 : 8);
  }
}
