// D3DXCreateCubeTextureFromFileA: DDS cube files built in memory, read through the file reader.

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "d3dx8_test_support.h"
#include "tests/support/report_capture.h"

using namespace d3dx8_test;

namespace {

// Builds DDS cube files in memory, loads them with D3DXCreateCubeTextureFromFileA and checks the
// texture or the failure that comes back. Make_Dds turns a Dds_Layout into a header, whose fields
// Put32 writes low byte first, and a pattern of pixel bytes. The fixture installs a file reader
// that looks names up in its files map, so a test must store its bytes there before loading.
// Level_Bytes reads a face level back for comparison. The last test removes that reader and uses a
// temporary file instead.
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}

// The defaults describe a 4 x 4 A8R8G8B8 cube with the full chain 4, 2, 1. A nonzero BlockBytes
// takes precedence over BytesPerPixel when sizes are computed.
struct Dds_Layout {
  uint32_t Edge = 4;
  uint32_t Levels = 3;
  uint32_t PfFlags = 0x41;  // RGB with alpha
  uint32_t FourCC = 0;
  uint32_t Bits = 32, R = 0xFF0000, G = 0xFF00, B = 0xFF, A = 0xFF000000u;
  uint32_t BytesPerPixel = 4;  // 0 for DXT
  uint32_t BlockBytes = 0;
};

// A cube file: face f, level l, pixel/byte i holds a value made of (f, l, i).
std::vector<uint8_t> Make_Dds(const Dds_Layout& s) {
  std::vector<uint8_t> b(128, 0);
  Put32(b, 0, 0x20534444);
  Put32(b, 4, 124);
  Put32(b, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
  Put32(b, 12, s.Edge);
  Put32(b, 16, s.Edge);
  Put32(b, 28, s.Levels);
  Put32(b, 76, 32);
  Put32(b, 80, s.PfFlags);
  Put32(b, 84, s.FourCC);
  Put32(b, 88, s.Bits);
  Put32(b, 92, s.R);
  Put32(b, 96, s.G);
  Put32(b, 100, s.B);
  Put32(b, 104, s.A);
  Put32(b, 108, 0x1000 | 0x8 | 0x400000);
  Put32(b, 112, 0x200 | 0xFC00);
  // All levels of a face come before the next face, the order in which LoadsEveryFaceAndLevel
  // walks the file.
  for (uint32_t f = 0; f < 6; ++f) {
    for (uint32_t l = 0; l < s.Levels; ++l) {
      const uint32_t e = std::max(1u, s.Edge >> l);
      // DXT sizes count 4 x 4 blocks rounded up: an edge of 8 in DXT1 gives 32 + 8 + 8 + 8 = 56
      // bytes a face, as the 2 and 1 pixel levels still take a whole block.
      const size_t n = s.BlockBytes ? size_t(std::max(1u, (e + 3) / 4)) * std::max(1u, (e + 3) / 4) * s.BlockBytes
                                    : size_t(e) * e * s.BytesPerPixel;
      for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(f * 40 + l * 8 + i));
    }
  }
  return b;
}

class CubeTexture : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    previous = plat::d3dx8::Set_File_Reader([this](const char* name, std::vector<uint8_t>& bytes) {
      auto it = files.find(name);
      // Returning false for an unknown name is what the loader reports as D3DERR_NOTFOUND.
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    });
  }
  void TearDown() override {
    // The installed reader captures this fixture, so it must be gone before the fixture is
    // destroyed.
    plat::d3dx8::Set_File_Reader(previous);
    DeviceTest::TearDown();
  }
  // The bytes of a face level as the texture holds them, rows packed.
  std::vector<uint8_t> Level_Bytes(IDirect3DCubeTexture8* c, UINT face, UINT level) {
    D3DSURFACE_DESC d{};
    EXPECT_EQ(c->GetLevelDesc(level, &d), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(c->LockRect(D3DCUBEMAP_FACES(face), level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const size_t row = plat::d3dx8::Row_Bytes(d.Format, d.Width);
    std::vector<uint8_t> out;
    for (UINT r = 0; r < plat::d3dx8::Row_Count(d.Format, d.Height); ++r) {
      // Pitch may exceed the packed row, so each row starts at its own multiple of it and only the
      // row's bytes are copied. For DXT a row is a row of blocks: 8 x 8 DXT1 has two rows of 16
      // bytes.
      const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + size_t(r) * size_t(lr.Pitch);
      out.insert(out.end(), p, p + row);
    }
    c->UnlockRect(D3DCUBEMAP_FACES(face), level);
    return out;
  }
  std::map<std::string, std::vector<uint8_t>> files;
  plat::d3dx8::File_Reader previous;
};

}  // namespace

// Uncompressed and compressed files load every face and level as stored.
TEST_F(CubeTexture, LoadsEveryFaceAndLevel) {
  Dds_Layout argb;
  Dds_Layout dxt1;
  dxt1.Edge = 8;
  dxt1.Levels = 4;
  dxt1.PfFlags = 0x4;
  dxt1.FourCC = MAKEFOURCC('D', 'X', 'T', '1');
  dxt1.Bits = dxt1.R = dxt1.G = dxt1.B = dxt1.A = 0;
  dxt1.BytesPerPixel = 0;
  dxt1.BlockBytes = 8;
  Dds_Layout dxt5 = dxt1;
  dxt5.FourCC = MAKEFOURCC('D', 'X', 'T', '5');
  dxt5.BlockBytes = 16;
  struct Case {
    const char* Name;
    Dds_Layout Layout;
    D3DFORMAT Format;
  };
  for (const Case& c : {Case{"argb", argb, D3DFMT_A8R8G8B8}, Case{"dxt1", dxt1, D3DFMT_DXT1}, Case{"dxt5", dxt5, D3DFMT_DXT5}}) {
    SCOPED_TRACE(c.Name);
    const auto bytes = Make_Dds(c.Layout);
    files["Data\\sky.dds"] = bytes;
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(dev, "Data\\sky.dds", &cube), D3D_OK);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetLevelCount(), c.Layout.Levels);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(cube->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Format, c.Format);
    EXPECT_EQ(d.Width, c.Layout.Edge);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    size_t off = 128;
    for (UINT f = 0; f < 6; ++f) {
      for (UINT l = 0; l < c.Layout.Levels; ++l) {
        const auto got = Level_Bytes(cube, f, l);
        // std::equal with three iterators does not know where the file ends, so this check keeps
        // it from reading past the bytes.
        ASSERT_LE(off + got.size(), bytes.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + off)) << "face " << f << " level " << l;
        off += got.size();
      }
    }
    EXPECT_EQ(off, bytes.size());
    cube->Release();
  }
}

// A format the device does not take as a texture is converted to the nearest one.
TEST_F(CubeTexture, ConvertsFormatsTheDeviceLacks) {
  Dds_Layout rgb;
  rgb.Levels = 1;
  rgb.PfFlags = 0x40;
  rgb.Bits = 24;
  rgb.A = 0;
  rgb.BytesPerPixel = 3;
  files["rgb.dds"] = Make_Dds(rgb);
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileA(dev, "rgb.dds", &cube), D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(cube->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
  // Face 2, pixel 1: bytes 3, 4, 5 of the face (B, G, R) plus the face's 80.
  const auto got = Level_Bytes(cube, 2, 0);
  // Stored pixels take 3 bytes and texture pixels 4, so pixel 1 starts at byte 4 here. Its fourth
  // byte has no source in the file and must come out as 0xFF.
  EXPECT_EQ(got[4], 83);
  EXPECT_EQ(got[5], 84);
  EXPECT_EQ(got[6], 85);
  EXPECT_EQ(got[7], 0xFF);
  cube->Release();
}

// Every broken file fails cleanly and leaves the result null.
TEST_F(CubeTexture, BrokenFilesFail) {
  const auto good = Make_Dds(Dds_Layout{});
  struct Case {
    const char* Name;
    size_t Offset;  // field to overwrite, or SIZE_MAX to cut the file
    // The new field value, or the new file length when the file is cut.
    uint32_t Value;
    HRESULT Want;
  };
  // Four levels are one more than an edge of 4 allows (4, 2, 1), a pitch of 12 is short of the
  // true 16, and 0x7C00 lacks one of the six face bits in 0xFC00. The FourCC row switches only the
  // format flags and leaves the FourCC itself at 0.
  const Case cases[] = {
      {"magic", 0, 0x20534445, D3DXERR_INVALIDDATA},
      {"description size", 4, 120, D3DXERR_INVALIDDATA},
      {"pixel format size", 76, 24, D3DXERR_INVALIDDATA},
      {"no size flags", 8, 0x1000, D3DXERR_INVALIDDATA},
      {"not a cube", 112, 0, D3DXERR_INVALIDDATA},
      {"five faces", 112, 0x200 | 0x7C00, D3DXERR_INVALIDDATA},
      {"volume", 112, 0x200 | 0xFC00 | 0x200000, D3DXERR_INVALIDDATA},
      {"not square", 12, 8, D3DXERR_INVALIDDATA},
      {"zero size", 16, 0, D3DXERR_INVALIDDATA},
      {"huge size", 12, 0x10000, D3DXERR_INVALIDDATA},
      {"too many levels", 28, 4, D3DXERR_INVALIDDATA},
      {"unknown FourCC", 80, 0x4, D3DXERR_INVALIDDATA},
      {"unknown masks", 92, 0xFF, D3DXERR_INVALIDDATA},
      {"wrong pitch", 20, 12, D3DXERR_INVALIDDATA},
      {"one byte short", SIZE_MAX, uint32_t(good.size() - 1), D3DXERR_INVALIDDATA},
      {"header only", SIZE_MAX, 128, D3DXERR_INVALIDDATA},
      {"cut header", SIZE_MAX, 100, D3DXERR_INVALIDDATA},
      {"empty", SIZE_MAX, 0, D3DXERR_INVALIDDATA},
  };
  ReportCapture reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    reports.Clear();
    auto bytes = good;
    if (c.Offset == SIZE_MAX) {
      bytes.resize(c.Value);
    } else {
      Put32(bytes, c.Offset, c.Value);
      if (c.Offset == 20) Put32(bytes, 8, 0x1007 | 0x8);  // the pitch counts only with its flag
      // Width follows height, so the size limit is tested and not the check for square faces.
      if (c.Offset == 12 && c.Value == 0x10000) Put32(bytes, 16, 0x10000);
    }
    files["bad.dds"] = bytes;
    // A non-null start shows that the loader itself clears the result on failure.
    IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(this);
    EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, "bad.dds", &cube), c.Want);
    EXPECT_EQ(cube, nullptr);
    // Told through the report hook, as a warning of the module naming the file.
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.Texts()[0].rfind("d3dx8 warning ", 0), 0u) << reports.Texts()[0];
    EXPECT_TRUE(reports.Contains("D3DXCreateCubeTextureFromFileA: bad.dds: "));
  }
  IDirect3DCubeTexture8* cube = nullptr;
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, "missing.dds", &cube), D3DERR_NOTFOUND);
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(nullptr, "bad.dds", &cube), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, nullptr, &cube), D3DERR_INVALIDCALL);
}

// Faces the device cannot make: a size that is not a power of two.
TEST_F(CubeTexture, SizesTheDeviceRefuses) {
  Dds_Layout s;
  // The file itself is well formed, so the refusal comes as D3DERR_NOTAVAILABLE and not as invalid
  // data.
  s.Edge = 6;
  s.Levels = 1;
  files["six.dds"] = Make_Dds(s);
  IDirect3DCubeTexture8* cube = nullptr;
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, "six.dds", &cube), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(cube, nullptr);
}

// Without an installed reader the file is read from the disk by its name.
TEST_F(CubeTexture, DefaultReaderReadsTheDisk) {
  char path[] = "/tmp/d3dx8_cube_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  Dds_Layout s;
  s.Levels = 1;
  const auto bytes = Make_Dds(s);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  const plat::d3dx8::File_Reader mine = plat::d3dx8::Set_File_Reader({});
  IDirect3DCubeTexture8* cube = nullptr;
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, path, &cube), D3D_OK);
  ASSERT_NE(cube, nullptr);
  // With one level a face is 4 * 4 * 4 = 64 bytes, so the last 64 bytes of the file are face 5.
  EXPECT_EQ(Level_Bytes(cube, 5, 0), std::vector<uint8_t>(bytes.end() - 64, bytes.end()));
  cube->Release();
  unlink(path);
  // The same name fails once the file is gone, so this load really went to the disk.
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, path, &cube), D3DERR_NOTFOUND);
  plat::d3dx8::Set_File_Reader(mine);
}
