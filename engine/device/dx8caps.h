#pragma once
// DX8CapsClass: the current device's capabilities as the engine consults them (texture, render-target
// and depth formats, hardware transform and lighting, compression, N-patches, gamma, bump mapping,
// texture stages, shader versions), the video card by its PCI vendor and device ids, a verdict on
// the installed driver, and the per-card workarounds that switch features off or limit the screen
// resolution. A readable report of all of it is kept in the object.

#include <cstddef>
#include <cstdint>

#include "Qflib/wwstring.h"
#include "engine/device/formatconv.h"
#include "platform/d3d8/d3d8.h"

class DX8CapsClass {
 public:
  enum VendorIdType : int {
    VENDOR_UNKNOWN = 0,
    VENDOR_NVIDIA = 1,
    VENDOR_ATI = 2,
    VENDOR_INTEL = 3,
    VENDOR_S3 = 4,
    VENDOR_POWERVR = 5,
    VENDOR_MATROX = 6,
    VENDOR_3DFX = 7,
    VENDOR_3DLABS = 8,
    VENDOR_CIRRUSLOGIC = 9,
    VENDOR_RENDITION = 10,
    VENDOR_COUNT = 11,
  };
  enum DriverVersionStatusType : int {
    DRIVER_STATUS_UNKNOWN = 0,
    DRIVER_STATUS_GOOD = 1,
    DRIVER_STATUS_OK = 2,
    DRIVER_STATUS_BAD = 3,
  };

  // With a device: reads the device's caps (with hardware vertex processing when it has it) and
  // computes everything for the display format and adapter identifier.
  DX8CapsClass(IDirect3D8* d3d, IDirect3DDevice8* device, TextureFormat display_format,
               const D3DADAPTER_IDENTIFIER8& identifier);
  // Without a device (adapter listing): from a caps record.
  DX8CapsClass(IDirect3D8* d3d, const D3DCAPS8& caps, TextureFormat display_format,
               const D3DADAPTER_IDENTIFIER8& identifier);

  DX8CapsClass(const DX8CapsClass&) = delete;
  DX8CapsClass& operator=(const DX8CapsClass&) = delete;

  void Compute_Caps(TextureFormat display_format, const D3DADAPTER_IDENTIFIER8& identifier);

  // True when there is no limit, or both sizes are within it.
  bool Is_Resolution_Supported(int width, int height) const;

  const D3DCAPS8& Get_DX8_Caps() const { return Caps; }
  bool Support_TnL() const { return SupportTnL; }
  bool Support_Texture_Compression() const { return SupportCompression; }
  bool Support_Gamma() const { return SupportGamma; }
  bool Support_NPatches() const { return SupportNPatches; }
  bool Support_Bump_Envmap() const { return SupportBumpEnvmap; }
  bool Support_Bump_Envmap_Luminance() const { return SupportBumpEnvmapLuminance; }
  bool Support_ZBias() const { return SupportZBias; }
  bool Support_Anisotropic_Filtering() const { return SupportAnisotropicFiltering; }
  bool Support_ModAlphaAddClr() const { return SupportModAlphaAddClr; }
  bool Support_Dot3() const { return SupportDot3; }
  bool Support_Cubemaps() const { return SupportCubemaps; }
  bool Is_Fog_Allowed() const { return FogAllowed; }
  bool Support_Texture_Format(TextureFormat f) const { return f < TF_COUNT && SupportTextureFormat[f]; }
  bool Support_Render_To_Texture_Format(TextureFormat f) const { return f < TF_COUNT && SupportRenderToTextureFormat[f]; }
  bool Support_Depth_Stencil_Format(DepthFormat f) const { return f < DF_COUNT && SupportDepthStencilFormat[f]; }
  int Get_Max_Textures_Per_Pass() const { return MaxTexturesPerPass; }
  int Get_Vertex_Shader_Major_Version() const { return (VertexShaderVersion >> 8) & 0xFF; }
  int Get_Vertex_Shader_Minor_Version() const { return VertexShaderVersion & 0xFF; }
  int Get_Pixel_Shader_Major_Version() const { return (PixelShaderVersion >> 8) & 0xFF; }
  int Get_Pixel_Shader_Minor_Version() const { return PixelShaderVersion & 0xFF; }
  int Get_Max_Width() const { return MaxWidth; }
  int Get_Max_Height() const { return MaxHeight; }
  VendorIdType Get_Vendor() const { return Vendor; }
  int Get_Device() const { return Chip; }
  int Get_Driver_Build_Version() const { return DriverBuildVersion; }
  DriverVersionStatusType Get_Driver_Version_Status() const { return DriverStatus; }
  const StringClass& Get_Driver_Name() const { return DriverDLL; }
  const StringClass& Get_Log() const { return CapsLog; }
  const StringClass& Get_Summary() const { return Summary; }

  // The names of the vendor and chip tables.
  static const char* Get_Vendor_Name(VendorIdType vendor);
  static const char* Get_Chip_Name(VendorIdType vendor, int chip);
  // The vendor of a PCI vendor id (and driver file name: any unknown vendor whose driver begins
  // with "3" is taken for 3Dfx), and the chip of a device id within the vendor's table.
  static VendorIdType Define_Vendor(uint32_t vendor_id, const char* driver_name);
  static int Define_Chip(VendorIdType vendor, uint32_t device_id);
  // The verdict on a driver file and build for a vendor.
  static DriverVersionStatusType Driver_Status(VendorIdType vendor, const char* driver_name, int build);

  // Chips the workarounds name.
  enum : int {
    ATI_RAGE_128_MOBILITY = 5,
    ATI_RAGE_128_GL = 12,
    ATI_RAGE_128_VR = 13,
    ATI_RAGE_128_PRO_GL = 10,
    ATI_RAGE_PRO = 14,
    ATI_RAGE_PRO_MOBILITY = 15,
    ATI_MOBILITY_RADEON = 16,
    ATI_RADEON_VE = 18,
    ATI_R7500 = 22,
    MATROX_G550 = 1,
    MATROX_G400 = 2,
    S3_SAVAGE_4 = 2,
    S3_SAVAGE_200 = 3,
    VOODOO_3 = 2,
    VOODOO_BANSHEE = 3,
    VOODOO_2 = 4,
  };

 private:
  void Init_Caps_From_Device(IDirect3DDevice8* device);
  void Check_Texture_Formats(TextureFormat display_format);
  void Check_Render_To_Texture_Support(TextureFormat display_format);
  void Check_Depth_Stencil_Support(TextureFormat display_format);
  // Fills a support table by asking the device about each format (entry 0 stays false), one
  // report line per supported format.
  template <class Format, size_t N, class ToD3D, class Name>
  void Check_Formats(TextureFormat display_format, DWORD usage, bool (&table)[N], ToD3D to_d3d, Name get_name,
                     const char* line);
  void Check_Driver_Version_Status();
  void Apply_Workarounds();
  void Disable_Render_To_Texture();
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int MaxWidth = 0;
  int MaxHeight = 0;
  D3DCAPS8 Caps{};
  bool SupportTnL = false;
  bool SupportCompression = false;
  bool SupportGamma = false;
  bool SupportNPatches = false;
  bool SupportBumpEnvmap = false;
  bool SupportBumpEnvmapLuminance = false;
  bool SupportTextureFormat[TF_COUNT] = {};
  bool SupportRenderToTextureFormat[TF_COUNT] = {};
  bool SupportDepthStencilFormat[DF_COUNT] = {};
  bool SupportZBias = false;
  bool SupportAnisotropicFiltering = false;
  bool SupportModAlphaAddClr = false;
  bool SupportDot3 = false;
  bool SupportCubemaps = false;
  bool FogAllowed = true;
  int MaxTexturesPerPass = 0;
  uint32_t VertexShaderVersion = 0;
  uint32_t PixelShaderVersion = 0;
  int Chip = 0;
  int DriverBuildVersion = 0;
  DriverVersionStatusType DriverStatus = DRIVER_STATUS_UNKNOWN;
  VendorIdType Vendor = VENDOR_UNKNOWN;
  StringClass DriverDLL;
  IDirect3D8* D3D = nullptr;
  StringClass CapsLog;
  StringClass Summary;
};
