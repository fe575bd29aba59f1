// Vertex format layout: sizes and component offsets.

#include <gtest/gtest.h>

#include "engine/device/dx8fvf.h"
#include "platform/d3d8/d3d8.h"

// Each format's size and offsets are checked against sums of its component sizes. An absent
// component reports the offset where it would have stood: in the first row specular and the first
// texture set both give 28.
TEST(FVFInfo, OffsetsOfTheSystemsFormats) {
  struct Case {
    uint32_t fvf, size_arg, size, normal, diffuse, specular, tex0, tex1;
  } cases[] = {
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 0, 36, 12, 24, 28, 28, 36},
      {0x252, 0, 44, 12, 24, 28, 28, 36},
      {0x202, 0, 28, 12, 12, 12, 12, 20},
      {0x112, 0, 32, 12, 24, 24, 24, 32},
      {0, 20, 20, 0, 0, 0, 0, 8},
      {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0), 0, 32, 12, 12, 16, 20, 24},
  };
  for (const Case& c : cases) {
    // With format 0 the size comes from the second argument. In the last row the first texture set
    // is one float, so the second starts at 20 + 4 = 24.
    FVFInfoClass f(c.fvf, c.size_arg);
    SCOPED_TRACE(c.fvf);
    EXPECT_EQ(f.Get_FVF_Size(), c.size);
    EXPECT_EQ(f.Get_Location_Offset(), 0u);
    EXPECT_EQ(f.Get_Normal_Offset(), c.normal);
    EXPECT_EQ(f.Get_Diffuse_Offset(), c.diffuse);
    EXPECT_EQ(f.Get_Specular_Offset(), c.specular);
    EXPECT_EQ(f.Get_Tex_Offset(0), c.tex0);
    EXPECT_EQ(f.Get_Tex_Offset(1), c.tex1);
  }
}
