#pragma once
// FVFInfoClass: the size of a vertex of a flexible vertex format and the byte offset of each of its
// components, computed once when a vertex buffer is made.

#include <cstdint>

class FVFInfoClass {
 public:
  // With a code other than 0 the size comes from the code, otherwise it is the given size.
  explicit FVFInfoClass(uint32_t fvf, uint32_t vertex_size = 0);

  uint32_t Get_FVF() const { return FVF; }
  uint32_t Get_FVF_Size() const { return FVF_Size; }
  uint32_t Get_Location_Offset() const { return location_offset; }
  uint32_t Get_Normal_Offset() const { return normal_offset; }
  uint32_t Get_Blend_Offset() const { return blend_offset; }
  uint32_t Get_Tex_Offset(unsigned set) const { return set < 8 ? texcoord_offset[set] : 0; }
  uint32_t Get_Diffuse_Offset() const { return diffuse_offset; }
  uint32_t Get_Specular_Offset() const { return specular_offset; }

 private:
  uint32_t FVF;
  uint32_t FVF_Size;
  uint32_t location_offset = 0;
  uint32_t normal_offset = 0;
  uint32_t blend_offset = 0;
  uint32_t texcoord_offset[8] = {};
  uint32_t diffuse_offset = 0;
  uint32_t specular_offset = 0;
};
