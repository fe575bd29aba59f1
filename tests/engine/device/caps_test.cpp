// Capabilities, card identification, driver verdicts and per-card workarounds, with identifier
// records of several cards against the recording device's format answers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/device/dx8caps.h"
#include "engine/device/formatconv.h"

namespace {

// Each test builds a DX8CapsClass from a Direct3D object, a capability record, a display format
// and an adapter identifier, then compares its verdicts with what that card should get. SetUp
// creates the recording Direct3D object and fills caps from its HAL device, and Card makes
// identifiers, so vendor, device, driver name and build can vary while the rest stays put. Tests
// that need other capability bits change caps before they construct the object. The last test
// passes the finished object on to the texture format rules.
class Caps : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = plat::d3d8::Create_Recording_Direct3D8();
    // A fatal failure in SetUp keeps the test body from running, so no body works with a null d3d
    // or unfilled caps.
    ASSERT_NE(d3d, nullptr);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  }
  void TearDown() override { d3d->Release(); }

  static D3DADAPTER_IDENTIFIER8 Card(uint32_t vendor, uint32_t device, const char* driver, int build) {
    // Value initialisation zeroes the fields Card doesn't set, so identifiers differ only in what
    // the caller passes.
    D3DADAPTER_IDENTIFIER8 id{};
    std::snprintf(id.Driver, sizeof(id.Driver), "%s", driver);
    std::snprintf(id.Description, sizeof(id.Description), "Test card");
    // The version is four 16-bit numbers packed in two words, here 6.13.10.build. The build must
    // stay below 65536: that value would carry into bit 16 and turn sub-version 10 into 11.
    id.DriverVersion.u.HighPart = (6 << 16) | 13;
    id.DriverVersion.u.LowPart = (10 << 16) | uint32_t(build);
    id.VendorId = vendor;
    id.DeviceId = device;
    return id;
  }

  IDirect3D8* d3d = nullptr;
  // GoogleTest makes a new fixture object for each test, so bits changed in one test don't reach
  // the next.
  D3DCAPS8 caps{};
};

}  // namespace

TEST_F(Caps, TheStandInsOwnCardTriggersNoWorkaround) {
  D3DADAPTER_IDENTIFIER8 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
  DX8CapsClass c(d3d, caps, TF_X8R8G8B8, id);
  EXPECT_EQ(c.Get_Vendor(), DX8CapsClass::VENDOR_UNKNOWN);
  EXPECT_EQ(c.Get_Driver_Version_Status(), DX8CapsClass::DRIVER_STATUS_UNKNOWN);
  EXPECT_TRUE(c.Is_Resolution_Supported(4096, 4096));
  EXPECT_TRUE(c.Is_Fog_Allowed());
  // Compared with the capability record rather than a fixed number: without a workaround the
  // device's own stage count comes through.
  EXPECT_EQ(c.Get_Max_Textures_Per_Pass(), int(caps.MaxSimultaneousTextures));
  EXPECT_TRUE(c.Support_TnL());
  EXPECT_TRUE(c.Support_Texture_Format(TF_DXT1));
  EXPECT_TRUE(c.Support_Texture_Compression());
  EXPECT_TRUE(c.Support_Render_To_Texture_Format(TF_X8R8G8B8));
  EXPECT_TRUE(c.Support_ModAlphaAddClr());
  EXPECT_FALSE(c.Support_Texture_Format(TF_UNKNOWN));
  EXPECT_FALSE(c.Support_Texture_Format(TF_P8));
  EXPECT_TRUE(c.Support_Cubemaps());
  // Vendor, chip and build are each followed by a tab, the last one too.
  EXPECT_EQ(std::string(c.Get_Summary()), "Unknown\tUnknown\t" + std::to_string(c.Get_Driver_Build_Version()) + "\t");
  EXPECT_NE(std::string(c.Get_Log()).find("Driver version status: Unknown\r\n"), std::string::npos);
  EXPECT_EQ(std::string(c.Get_Log()).find("Disabling"), std::string::npos);
}

TEST_F(Caps, CardsOfSeveralVendors) {
  // One row holds the identifier fields that go in and the vendor, chip name and driver status
  // that must come out.
  struct Case {
    uint32_t vendor, device;
    const char* driver;
    int build;
    DX8CapsClass::VendorIdType want_vendor;
    const char* chip;
    DX8CapsClass::DriverVersionStatusType status;
  } cases[] = {
      {0x10DE, 0x110, "nv4_disp.dll", 2240, DX8CapsClass::VENDOR_NVIDIA, "GeFORCE2_MX 400", DX8CapsClass::DRIVER_STATUS_OK},
      {0x10DE, 0x110, "NV4_DISP.DLL", 1241, DX8CapsClass::VENDOR_NVIDIA, "GeFORCE2_MX 400", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x12D2, 0x19, "nvdd32.dll", 1999, DX8CapsClass::VENDOR_NVIDIA, "RIVA 128", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x14AF, 0x200, "nv4_disp.dll", 2311, DX8CapsClass::VENDOR_NVIDIA, "GeForce3", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x10DE, 0x200, "nv4_disp.dll", 4000, DX8CapsClass::VENDOR_NVIDIA, "GeForce3", DX8CapsClass::DRIVER_STATUS_UNKNOWN},
      {0x10DE, 0x9999, "nv4.dll", 327, DX8CapsClass::VENDOR_NVIDIA, "Unknown NVidia device", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x1002, 0x5453, "ati2dvag.dll", 3281, DX8CapsClass::VENDOR_ATI, "Rage 128 PRO ULTRA", DX8CapsClass::DRIVER_STATUS_OK},
      {0x1002, 0x514F, "ati2dvag.dll", 3276, DX8CapsClass::VENDOR_ATI, "R8500", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x1002, 0x4750, "atid32ae.dll", 1010, DX8CapsClass::VENDOR_ATI, "Rage PRO", DX8CapsClass::DRIVER_STATUS_OK},
      {0x8086, 0x1132, "i81xdd.dll", 1, DX8CapsClass::VENDOR_INTEL, "i815", DX8CapsClass::DRIVER_STATUS_UNKNOWN},
      {0x121A, 0x5, "3dfxvs.dll", 1, DX8CapsClass::VENDOR_3DFX, "Voodoo 3", DX8CapsClass::DRIVER_STATUS_BAD},
      {0xABCD, 0x5, "3dfxvs.dll", 1, DX8CapsClass::VENDOR_3DFX, "Voodoo 3", DX8CapsClass::DRIVER_STATUS_BAD},
      {0x3D3D, 0x3D07, "perm2.dll", 1, DX8CapsClass::VENDOR_3DLABS, "Permedia2", DX8CapsClass::DRIVER_STATUS_UNKNOWN},
      {0x104A, 0x10, "kyro.dll", 1, DX8CapsClass::VENDOR_POWERVR, "Kyro", DX8CapsClass::DRIVER_STATUS_UNKNOWN},
      {0xABCD, 0x1, "other.dll", 1, DX8CapsClass::VENDOR_UNKNOWN, "Unknown", DX8CapsClass::DRIVER_STATUS_UNKNOWN},
  };
  // The rows cover more than names. Vendor ids 0x10DE, 0x12D2 and 0x14AF all count as NVidia, and
  // the unlisted id 0xABCD still gives 3dfx when the driver is 3dfxvs.dll. NV4_DISP.DLL in
  // capitals gets a verdict like its lower-case form. The same GeForce3 driver name is bad at
  // build 2311 but unknown at 4000, so a build without a verdict isn't taken as good.
  for (const Case& k : cases) {
    DX8CapsClass c(d3d, caps, TF_X8R8G8B8, Card(k.vendor, k.device, k.driver, k.build));
    EXPECT_EQ(c.Get_Vendor(), k.want_vendor) << k.chip;
    // The chip name is looked up from the classified vendor and device, so an unlisted NVidia
    // device, 0x9999, gets that vendor's own unknown text.
    EXPECT_STREQ(DX8CapsClass::Get_Chip_Name(c.Get_Vendor(), c.Get_Device()), k.chip);
    EXPECT_EQ(c.Get_Driver_Version_Status(), k.status) << k.chip << " " << k.build;
    EXPECT_EQ(c.Get_Driver_Build_Version(), k.build);
  }
}

TEST_F(Caps, NVidiaLosesDxt1AndNPatches) {
  // The bit is forced on so that a false answer below comes from the vendor rule and not from a
  // device that lacks N-patches.
  caps.DevCaps |= D3DDEVCAPS_NPATCHES;
  DX8CapsClass c(d3d, caps, TF_X8R8G8B8, Card(0x10DE, 0x110, "nv4_disp.dll", 2240));
  EXPECT_FALSE(c.Support_NPatches());
  EXPECT_FALSE(c.Support_Texture_Format(TF_DXT1));
  EXPECT_TRUE(c.Support_Texture_Format(TF_DXT5));
  EXPECT_TRUE(c.Support_Texture_Compression());  // from DXT2-DXT5
  const std::string log(c.Get_Log());
  EXPECT_NE(log.find("NVidia Driver reported N-Patch support, disabling.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Disabling DXT1 support on NVidia hardware.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Type of chip: GeFORCE2_MX 400\r\n"), std::string::npos);
  EXPECT_NE(log.find("Driver version status: OK (No known problems)\r\n"), std::string::npos);
  // These are the four numbers Card packed, unpacked again: 6 and 13 from the high word, 10 and
  // 2240 from the low one.
  EXPECT_NE(log.find("Product=6, Version=13, SubVersion=10, Build=2240\r\n"), std::string::npos);
  EXPECT_STREQ(c.Get_Summary(), "NVidia\tGeFORCE2_MX 400\t2240\t");
}

TEST_F(Caps, WorkaroundsLimitResolutionStagesAndRenderTargets) {
  struct Case {
    uint32_t vendor, device;
    // A limit of 0 means none, as in the R8500 row, which has no workaround.
    int max_w, max_h, stages;  // stages -1 = unchanged
    bool render_to_texture, mod_alpha_add, fog, aniso;
  } cases[] = {
      {0x1002, 0x5446, 1280, 1024, -1, true, false, true, true},   // Rage 128 PRO ULTRA
      {0x1002, 0x5041, 1280, 1024, -1, false, false, true, true},  // Rage 128 PRO GL
      {0x1002, 0x4742, 0, 0, 1, false, true, true, true},          // Rage PRO
      {0x1002, 0x5159, 0, 0, -1, false, true, true, false},        // Radeon VE
      {0x1002, 0x514C, 0, 0, -1, true, true, true, true},          // R8500: none
      {0x102B, 0x525, 0, 0, -1, true, false, true, true},          // G400
      {0x121A, 0x5, 1280, 1024, 1, false, true, true, true},       // Voodoo 3
      {0x121A, 0x2, 1280, 1024, 1, true, true, true, true},        // Voodoo 2
      {0x104A, 0x99, 1280, 1024, -1, true, true, false, true},     // any PowerVR
      {0x5333, 0x9102, 0, 0, 1, true, true, true, true},           // Savage 200
      {0x5333, 0x8A22, 1024, 768, -1, true, true, true, true},     // Savage 4
  };
  // Both anisotropic bits are forced on, so the one false in the table, Radeon VE, can only come
  // from its workaround.
  caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  for (const Case& k : cases) {
    // Driver name and build are the same for all rows, which leaves vendor and device id as the
    // only cause of a difference.
    DX8CapsClass c(d3d, caps, TF_X8R8G8B8, Card(k.vendor, k.device, "drv.dll", 1));
    SCOPED_TRACE(DX8CapsClass::Get_Chip_Name(c.Get_Vendor(), c.Get_Device()));
    EXPECT_EQ(c.Get_Max_Width(), k.max_w);
    EXPECT_EQ(c.Get_Max_Height(), k.max_h);
    EXPECT_EQ(c.Get_Max_Textures_Per_Pass(), k.stages < 0 ? int(caps.MaxSimultaneousTextures) : k.stages);
    EXPECT_EQ(c.Support_Render_To_Texture_Format(TF_X8R8G8B8), k.render_to_texture);
    EXPECT_EQ(c.Support_ModAlphaAddClr(), k.mod_alpha_add);
    EXPECT_EQ(c.Is_Fog_Allowed(), k.fog);
    EXPECT_EQ(c.Support_Anisotropic_Filtering(), k.aniso);
  }
  DX8CapsClass rage128(d3d, caps, TF_X8R8G8B8, Card(0x1002, 0x5446, "drv.dll", 1));
  EXPECT_TRUE(rage128.Is_Resolution_Supported(1280, 1024));
  EXPECT_FALSE(rage128.Is_Resolution_Supported(1600, 1200));
  // The width fits and only the height is over the limit, so each dimension has to be checked by
  // itself. The limit itself, 1280 by 1024, is allowed.
  EXPECT_FALSE(rage128.Is_Resolution_Supported(1280, 1200));
}

TEST_F(Caps, UnknownDisplayFormatSupportsNoFormat) {
  DX8CapsClass c(d3d, caps, TF_UNKNOWN, Card(0xABCD, 1, "x.dll", 1));
  // Walks all values from 0 to TF_COUNT - 1. The compressed formats are among them, which is why
  // compression as a whole must be refused below.
  for (int f = 0; f < int(TF_COUNT); ++f) {
    EXPECT_FALSE(c.Support_Texture_Format(TextureFormat(f)));
    EXPECT_FALSE(c.Support_Render_To_Texture_Format(TextureFormat(f)));
  }
  EXPECT_FALSE(c.Support_Texture_Compression());
}

TEST_F(Caps, DeviceWithoutHardwareTnLKeepsSoftwareCaps) {
  // Clears this single bit and leaves the other capabilities as the device reported them.
  caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  DX8CapsClass c(d3d, caps, TF_X8R8G8B8, Card(0xABCD, 1, "x.dll", 1));
  EXPECT_FALSE(c.Support_TnL());
}

TEST_F(Caps, ValidTextureFormatRule) {
  DX8CapsClass c(d3d, caps, TF_X8R8G8B8, Card(0xABCD, 1, "x.dll", 1));
  // The second argument allows compression. Uncompressed 24- and 32-bit requests drop to 16 bits:
  // A4R4G4B4 where the source has alpha, R5G6B5 where it doesn't. With compression off, DXT1 and
  // DXT5 split the same way, while L8 stays as it is.
  EXPECT_EQ(Get_Valid_Texture_Format(TF_A8R8G8B8, true, &c, 32), TF_A4R4G4B4);
  EXPECT_EQ(Get_Valid_Texture_Format(TF_DXT1, false, &c, 32), TF_R5G6B5);
  EXPECT_EQ(Get_Valid_Texture_Format(TF_DXT3, true, &c, 32), TF_DXT3);
  EXPECT_EQ(Get_Valid_Texture_Format(TF_DXT5, false, &c, 32), TF_A4R4G4B4);
  EXPECT_EQ(Get_Valid_Texture_Format(TF_R8G8B8, true, &c, 32), TF_R5G6B5);
  EXPECT_EQ(Get_Valid_Texture_Format(TF_L8, false, &c, 32), TF_L8);
  // A format the device lacks: the first supported of A8R8G8B8, A4R4G4B4, X8R8G8B8.
  EXPECT_EQ(Get_Valid_Texture_Format(TF_P8, false, &c, 32), TF_A8R8G8B8);
  // No device: nothing supported.
  EXPECT_EQ(Get_Valid_Texture_Format(TF_L8, false, nullptr, 32), TF_R5G6B5);
  // NVidia without DXT1 but with DXT2: DXT1 becomes DXT2 when compression is allowed.
  DX8CapsClass nv(d3d, caps, TF_X8R8G8B8, Card(0x10DE, 0x200, "nv4_disp.dll", 4000));
  // Build 4000 has an unknown driver status, unlike build 2240 in the NVidia test above, yet DXT1
  // is withheld for both.
  EXPECT_EQ(Get_Valid_Texture_Format(TF_DXT1, true, &nv, 32), TF_DXT2);

  // A Targa picture of 8 bits with a colour map asks for a 16-bit format.
  uint8_t header[18] = {};
  // In a Targa header byte 1 says a colour map is present, byte 2 is the image type, 1 for
  // uncompressed colour-mapped, and byte 16 is the bits per pixel.
  header[1] = 1;
  header[2] = 1;
  header[16] = 8;
  TextureFormat f, device;
  int bytes;
  // The results come back through the reference arguments: f is the format of the picture as
  // stored, device the format to create the texture in.
  Get_Targa_Texture_Format(header, f, bytes, device);
  EXPECT_EQ(f, TF_P8);
  EXPECT_EQ(device, TF_R5G6B5);
}
