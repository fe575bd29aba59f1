/*
 * Turns a Direct3D 8 caps record and an adapter identifier into the feature flags, limits and text
 * report that the engine consults. Static tables map PCI vendor and device ids to a vendor and a
 * chip number, and a set of rules judges the driver by file name and build. Both constructors end
 * in Compute_Caps, which resolves the card, derives flags from the caps bits, asks Direct3D about
 * the formats and then lets per-card workarounds overrule the results. The order matters: later
 * steps read the vendor, chip, driver and format tables that earlier ones filled in. Steps append
 * to the shared log as they go, so it shows what the device reported first and what was switched
 * off afterwards.
 */
#include "engine/device/dx8caps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <strings.h>

#include "engine/device/dx8wrapper.h"

namespace {

// One row per vendor. A vendor may own up to three PCI ids, and the unused slots hold zero.
struct VendorIds {
  const char* Name;
  uint32_t Ids[3];
  // How many entries of Ids are in use. Searches stop here, so the zero filler is not compared
  // with a real id; a row with 0 cannot be found by id at all.
  int Count;
};

// The row index is the VendorIdType value, because Define_Vendor casts the index it finds to the
// enum. Id 0x1002 sits in row 2 and so yields VENDOR_ATI. Rows and enum must be kept in the same
// order.
constexpr VendorIds VENDORS[DX8CapsClass::VENDOR_COUNT] = {
    {"Unknown", {}, 0},
    {"NVidia", {0x10DE, 0x12D2, 0x14AF}, 3},
    {"ATI", {0x1002}, 1},
    {"Intel", {0x8086}, 1},
    {"S3", {0x5333}, 1},
    {"PowerVR", {0x104A}, 1},
    {"Matrox", {0x102B}, 1},
    {"3Dfx", {0x109D, 0x1142, 0x121A}, 3},
    {"3DLabs", {0x104C, 0x3D3D}, 2},
    {"CirrusLogic", {}, 0},
    {"Rendition", {}, 0},
};

// One device id, or an inclusive range of them, of a chip.
struct ChipIds {
  // Index into the name table of the same vendor, not a number that is unique across vendors.
  int Chip;
  uint32_t First, Last;
};

// The position in a name table is the chip number. Entry 0 doubles as the answer for an unlisted
// device, and inserting a name in the middle would shift the chip numbers used by the id rows and
// by the workarounds.
constexpr const char* NVIDIA_NAMES[] = {
    "Unknown NVidia device", "GeForce3", "Quadro2 PRO", "GeForce2 Go", "GeForce2 ULTRA", "GeForce2 GTS", "Quadro",
    "GeForce DDR", "GeForce 256", "TNT2 Aladdin", "TNT2", "TNT2 ULTRA", "TNT2 Vanta", "TNT2 M64", "TNT",
    "RIVA 128", "TNT Vanta", "NV1", "GeForce2 MX", "GeForce4 Ti 4600", "GeForce4 Ti 4400", "GeForce4 Ti",
    "GeForce4 Ti 4200", "GeForce4 MX 460", "GeForce4 MX 440", "GeForce4 MX 420", "GeForce4", "GeForce4 Go 440",
    "GeForce4 Go 420", "GeForce4 Go 420 32M", "GeForce4 Go 440 64M", "GeForce4 Go", "GeForce3 Ti 500",
    "GeForce3 Ti 200", "GeForce2 Integrated", "GeForce2 Ti", "Quadro2 MXR//EX//GO", "GeFORCE2_MX 100//200",
    "GeFORCE2_MX 400", "Quadro DCC"};
// Several rows may lead to one chip: 0x28 and 0x5810 both give 10, "TNT2".
constexpr ChipIds NVIDIA_IDS[] = {
    {1, 0x200, 0x200},   {2, 0x153, 0x153},   {3, 0x112, 0x112},   {4, 0x152, 0x152},   {5, 0x150, 0x150},
    {6, 0x103, 0x103},   {7, 0x101, 0x101},   {8, 0x100, 0x100},   {8, 0x5020, 0x5020}, {9, 0xA0, 0xA0},
    {10, 0x28, 0x28},    {10, 0x5810, 0x5810}, {11, 0x29, 0x29},   {11, 0x5820, 0x5820}, {12, 0x2C, 0x2C},
    {13, 0x2D, 0x2D},    {13, 0x4D20, 0x4D20}, {13, 0x5620, 0x5620}, {14, 0x20, 0x20},  {15, 0x18, 0x19},
    {16, 0x5008, 0x5008}, {17, 0x8, 0x8},     {19, 0x250, 0x250},  {20, 0x251, 0x251},  {21, 0x252, 0x252},
    {22, 0x253, 0x253},  {23, 0x170, 0x170},  {24, 0x171, 0x171},  {25, 0x172, 0x172},  {26, 0x173, 0x173},
    {27, 0x174, 0x174},  {28, 0x175, 0x175},  {29, 0x176, 0x176},  {30, 0x179, 0x179},  {31, 0x178, 0x178},
    {32, 0x202, 0x202},  {33, 0x201, 0x201},  {34, 0x1A0, 0x1A0},  {35, 0x151, 0x151},  {36, 0x113, 0x113},
    {37, 0x111, 0x111},  {38, 0x110, 0x110},  {39, 0x203, 0x203}};

// The order carries meaning beyond the names: Apply_Workarounds compares ATI chip numbers as
// ranges, 5 to 13 for the Rage 128 family and 16 to 22 for the Radeons before the R8500.
constexpr const char* ATI_NAMES[] = {
    "Unknown ATI Device", "Rage II", "Rage II+", "Rage IIc PCI", "Rage IIc AGP", "Rage 128 Mobility",
    "Rage 128 Mobility M3", "Rage 128 Mobility M4", "Rage 128 PRO ULTRA", "Rage 128 4X", "Rage 128 PRO GL",
    "Rage 128 PRO VR", "Rage 128 GL", "Rage 128 VR", "Rage PRO", "Rage PRO Mobility", "Mobility Radeon",
    "Mobility Radeon VE(M6)", "Radeon VE", "Radeon DDR", "Radeon", "Mobility R7500", "R7500", "R8500"};
constexpr ChipIds ATI_IDS[] = {
    {1, 0x4754, 0x4754}, {2, 0x4755, 0x4755}, {3, 0x4756, 0x4756}, {3, 0x5656, 0x5656}, {4, 0x4757, 0x4757},
    {4, 0x4759, 0x475A}, {6, 0x4C45, 0x4C46}, {7, 0x4D46, 0x4D46}, {7, 0x4D4C, 0x4D4C}, {8, 0x5446, 0x5446},
    {8, 0x544C, 0x544C}, {8, 0x5452, 0x5455}, {9, 0x534E, 0x534E}, {10, 0x5041, 0x5046}, {11, 0x5047, 0x5058},
    {12, 0x5245, 0x5246}, {12, 0x534B, 0x534D}, {13, 0x524B, 0x524C}, {13, 0x5345, 0x5347}, {14, 0x4742, 0x4742},
    {14, 0x4744, 0x4744}, {14, 0x4749, 0x4749}, {14, 0x474C, 0x4750}, {14, 0x4752, 0x4752}, {15, 0x4C42, 0x4C42},
    {15, 0x4C49, 0x4C49}, {15, 0x4C4D, 0x4C4D}, {15, 0x4C50, 0x4C50}, {15, 0x4C52, 0x4C52}, {17, 0x4C59, 0x4C5A},
    {18, 0x5159, 0x515A}, {19, 0x5144, 0x5147}, {21, 0x4C57, 0x4C57}, {22, 0x5157, 0x5157}, {23, 0x514C, 0x514C},
    {23, 0x514E, 0x514F}};

constexpr const char* INTEL_NAMES[] = {"Unknown Intel Device", "i810", "i810e", "i815"};
constexpr ChipIds INTEL_IDS[] = {{1, 0x7123, 0x7123}, {2, 0x7121, 0x7121}, {3, 0x1132, 0x1132}};

constexpr const char* S3_NAMES[] = {"Unknown S3 Device", "Savage MX", "Savage 4", "Savage 200"};
constexpr ChipIds S3_IDS[] = {{1, 0x8C10, 0x8C10}, {2, 0x8A22, 0x8A22}, {3, 0x9102, 0x9102}};

constexpr const char* POWERVR_NAMES[] = {"Unknown PowerVR Device", "Kyro"};
constexpr ChipIds POWERVR_IDS[] = {{1, 0x10, 0x10}};

constexpr const char* MATROX_NAMES[] = {
    "Unknown Matrox Device", "G550", "G400", "G200 AGP", "G200 PCI", "G100 PCI", "G100 AGP",
    "Millennium II AGP", "Millennium II PCI", "Mystique", "Millennium", "Parhelia", "Parhelia AGP 8X"};
constexpr ChipIds MATROX_IDS[] = {{1, 0x2527, 0x2527}, {2, 0x525, 0x525},   {3, 0x521, 0x521},   {4, 0x520, 0x520},
                                  {5, 0x1000, 0x1000}, {6, 0x1001, 0x1001}, {7, 0x51F, 0x51F},   {8, 0x51B, 0x51B},
                                  {9, 0x51A, 0x51A},   {10, 0x519, 0x519},  {11, 0x527, 0x527},  {12, 0x528, 0x528}};

constexpr const char* VOODOO_NAMES[] = {"Unknown 3Dfx Device", "Voodoo 5500 AGP", "Voodoo 3", "Banshee",
                                        "Voodoo 2", "Voodoo Graphics", "Voodoo Rush"};
constexpr ChipIds VOODOO_IDS[] = {{1, 0x9, 0x9}, {2, 0x5, 0x5}, {3, 0x3, 0x3},           {4, 0x2, 0x2},
                                  {5, 0x1, 0x1}, {6, 0x643D, 0x643D}, {6, 0x8626, 0x8626}};

constexpr const char* LABS_NAMES[] = {"Unknown 3DLabs Device", "Permedia", "300SX", "500TX", "Delta", "MX",
                                      "Gamma", "Permedia2S (ST)", "Permedia3", "R3", "Permedia4", "R4", "G2",
                                      "Oxygen VX1", "TI P1", "Permedia2"};
constexpr ChipIds LABS_IDS[] = {{1, 0x4, 0x4},   {2, 0x1, 0x1},   {3, 0x2, 0x2},         {4, 0x3, 0x3},
                                {5, 0x6, 0x6},   {6, 0x8, 0x8},   {7, 0x9, 0x9},         {8, 0xA, 0xA},
                                {9, 0xB, 0xB},   {10, 0xC, 0xC},  {11, 0xD, 0xD},        {12, 0xE, 0xE},
                                {13, 0x4C59, 0x4C59}, {14, 0x3D04, 0x3D04}, {15, 0x7, 0x7}, {15, 0x3D07, 0x3D07}};

// Names and ids of one vendor. The spans point at the constant arrays above, which live as long as
// the program, so a table can be returned by value freely.
struct ChipTable {
  std::span<const char* const> Names;
  std::span<const ChipIds> Ids;
};

ChipTable Chip_Table(DX8CapsClass::VendorIdType vendor) {
  switch (vendor) {
    case DX8CapsClass::VENDOR_NVIDIA: return {NVIDIA_NAMES, NVIDIA_IDS};
    case DX8CapsClass::VENDOR_ATI: return {ATI_NAMES, ATI_IDS};
    case DX8CapsClass::VENDOR_INTEL: return {INTEL_NAMES, INTEL_IDS};
    case DX8CapsClass::VENDOR_S3: return {S3_NAMES, S3_IDS};
    case DX8CapsClass::VENDOR_POWERVR: return {POWERVR_NAMES, POWERVR_IDS};
    case DX8CapsClass::VENDOR_MATROX: return {MATROX_NAMES, MATROX_IDS};
    case DX8CapsClass::VENDOR_3DFX: return {VOODOO_NAMES, VOODOO_IDS};
    case DX8CapsClass::VENDOR_3DLABS: return {LABS_NAMES, LABS_IDS};
    // Unknown, CirrusLogic and Rendition have no chip table. The empty spans make Define_Chip
    // return 0 and Get_Chip_Name return "Unknown".
    default: return {};
  }
}

const char* Yes_No(bool b) { return b ? "Yes" : "No"; }

// Ignores case, since Windows file names may be spelled in either case.
bool Same_Name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

const char* DX8CapsClass::Get_Vendor_Name(VendorIdType vendor) {
  // A value outside the enum's range is answered with row 0, "Unknown", instead of reading past
  // the table.
  return vendor >= 0 && vendor < VENDOR_COUNT ? VENDORS[vendor].Name : VENDORS[0].Name;
}

const char* DX8CapsClass::Get_Chip_Name(VendorIdType vendor, int chip) {
  ChipTable t = Chip_Table(vendor);
  if (t.Names.empty()) return "Unknown";
  // The negative test has to come before the cast to size_t. A bad number falls back to entry 0,
  // the vendor's own "Unknown ..." text.
  if (chip < 0 || size_t(chip) >= t.Names.size()) chip = 0;
  return t.Names[size_t(chip)];
}

DX8CapsClass::VendorIdType DX8CapsClass::Define_Vendor(uint32_t vendor_id, const char* driver_name) {
  // Starts at 1 because row 0 means that nothing matched.
  for (int v = 1; v < VENDOR_COUNT; ++v)
    for (int i = 0; i < VENDORS[v].Count; ++i)
      if (VENDORS[v].Ids[i] == vendor_id) return VendorIdType(v);
  // Reached only when no PCI id matched, so a known id outranks the driver's file name. The name
  // may be null or empty.
  if (driver_name && driver_name[0] == '3') return VENDOR_3DFX;
  return VENDOR_UNKNOWN;
}

// The first row whose inclusive range holds the id wins: for ATI, 0x5453 lies in 0x5452 to 0x5455
// and gives chip 8. The vendor must be known first, since ids repeat between vendors: 0x4C59 is
// chip 17 for ATI but 13 for 3DLabs.
int DX8CapsClass::Define_Chip(VendorIdType vendor, uint32_t device_id) {
  for (const ChipIds& c : Chip_Table(vendor).Ids)
    if (device_id >= c.First && device_id <= c.Last) return c.Chip;
  return 0;
}

// Picks the rules by vendor, then by driver file, then by build. A file or build that no rule
// covers is UNKNOWN, and no branch here returns GOOD.
DX8CapsClass::DriverVersionStatusType DX8CapsClass::Driver_Status(VendorIdType vendor, const char* driver,
                                                                  int build) {
  // strcasecmp must not be given a null pointer.
  if (!driver) driver = "";
  switch (vendor) {
    case VENDOR_NVIDIA:
      if (Same_Name(driver, "nv4.dll")) return build == 327 ? DRIVER_STATUS_BAD : DRIVER_STATUS_UNKNOWN;
      if (Same_Name(driver, "nv4_disp.dll") || Same_Name(driver, "nvdd32.dll")) {
        // Of these builds only 2311 depends on the list; the others are below 2000 and would be
        // rejected by the last rule of this block too.
        for (int bad : {618, 625, 634, 635, 649, 650, 1101, 1240, 1241, 1260, 1410, 1440, 2311})
          if (build == bad) return DRIVER_STATUS_BAD;
        for (int ok : {2181, 2183, 2240})
          if (build == ok) return DRIVER_STATUS_OK;
        // Applies to builds in neither list: 1500 is BAD, 2100 is UNKNOWN.
        return build < 2000 ? DRIVER_STATUS_BAD : DRIVER_STATUS_UNKNOWN;
      }
      if (Same_Name(driver, "egdad.dll")) return build == 312 ? DRIVER_STATUS_OK : DRIVER_STATUS_UNKNOWN;
      if (Same_Name(driver, "egliid.dll")) return build == 172 ? DRIVER_STATUS_OK : DRIVER_STATUS_UNKNOWN;
      return DRIVER_STATUS_UNKNOWN;
    case VENDOR_ATI:
      if (Same_Name(driver, "ati2dvag.dll")) {
        if (build == 3063 || build == 3273 || build == 3276) return DRIVER_STATUS_BAD;
        return build == 3281 ? DRIVER_STATUS_OK : DRIVER_STATUS_UNKNOWN;
      }
      if (Same_Name(driver, "atid32ae.dll") && build == 1010) return DRIVER_STATUS_OK;
      return DRIVER_STATUS_UNKNOWN;
    // Holds for any file name and build, including a card taken for 3Dfx merely because its
    // driver's name starts with "3".
    case VENDOR_3DFX: return DRIVER_STATUS_BAD;
    default: return DRIVER_STATUS_UNKNOWN;
  }
}

DX8CapsClass::DX8CapsClass(IDirect3D8* d3d, IDirect3DDevice8* device, TextureFormat display_format,
                           const D3DADAPTER_IDENTIFIER8& identifier)
    : D3D(d3d) {
  // Caps and SupportTnL must be filled before Compute_Caps, which reads both. D3D is already set
  // by then, as the format checks need it; the pointer is stored without taking a reference here.
  Init_Caps_From_Device(device);
  Compute_Caps(display_format, identifier);
}

DX8CapsClass::DX8CapsClass(IDirect3D8* d3d, const D3DCAPS8& caps, TextureFormat display_format,
                           const D3DADAPTER_IDENTIFIER8& identifier)
    : Caps(caps), D3D(d3d) {
  // With no device to switch between vertex processing modes, the flag comes straight from the
  // given record.
  SupportTnL = (Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  Compute_Caps(display_format, identifier);
}

// Reads the caps in software vertex processing first, then again in hardware mode if the transform
// and lighting bit is set. The device is left in the mode whose caps were kept: hardware with that
// bit, software without it.
void DX8CapsClass::Init_Caps_From_Device(IDirect3DDevice8* device) {
  // Set directly on the device, not through the wrapper's cache.
  device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
  DX8Wrapper::Count_Device_Call();
  device->GetDeviceCaps(&Caps);
  DX8Wrapper::Count_Device_Call();
  SupportTnL = false;
  if (Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    // Keep the caps of hardware vertex processing.
    SupportTnL = true;
    device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    DX8Wrapper::Count_Device_Call();
    device->GetDeviceCaps(&Caps);
    DX8Wrapper::Count_Device_Call();
  }
}

// Formats one piece of the report and appends it. Text beyond 1023 characters is cut off, and no
// line end is added, so callers put "\r\n" in the format.
void DX8CapsClass::Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  CapsLog += line;
}

// Expects Caps and SupportTnL to be set by the constructor. Flags are first taken as the device
// reports them, and the corrections come last.
void DX8CapsClass::Compute_Caps(TextureFormat display_format, const D3DADAPTER_IDENTIFIER8& id) {
  FogAllowed = true;
  // Both texts are built by appending, so they start empty to keep a repeated call from adding a
  // second report to the first.
  CapsLog = "";
  Summary = "";

  // The identifier's texts are fixed-size fields; never read past them.
  char description[sizeof(id.Description) + 1] = {};
  char driver[sizeof(id.Driver) + 1] = {};
  // The local arrays are one byte longer than the fields and zeroed, so a terminator remains even
  // when a field is filled to its last byte.
  std::memcpy(description, id.Description, sizeof(id.Description));
  std::memcpy(driver, id.Driver, sizeof(id.Driver));

  Log("Video Card: %s\r\n", description);
  Log("Driver: %s\r\n", driver);
  DriverDLL = driver;

  // The version is four 16-bit words. A high part of 0x0005000D and a low part of 0x000A0CD1 read
  // as product 5, version 13, subversion 10, build 3281. Only the build takes part in the driver
  // verdict.
  const uint32_t high = uint32_t(id.DriverVersion.u.HighPart);
  const uint32_t low = id.DriverVersion.u.LowPart;
  DriverBuildVersion = int(low & 0xFFFF);
  Log("Product=%d, Version=%d, SubVersion=%d, Build=%d\r\n", int(high >> 16), int(high & 0xFFFF), int(low >> 16),
      int(low & 0xFFFF));

  Vendor = Define_Vendor(id.VendorId, driver);
  char text[128];
  // The summary is one tab-separated record of vendor, chip and driver build, each followed by a
  // tab, for example ATI, R8500, 3281.
  std::snprintf(text, sizeof(text), "%s\t", Get_Vendor_Name(Vendor));
  Summary += text;
  Log("Video Card Chip Vendor: %s\r\n", Get_Vendor_Name(Vendor));

  // Needs Vendor from the step above, because the device id is looked up in that vendor's table
  // alone.
  Chip = Define_Chip(Vendor, id.DeviceId);
  Log("Type of chip: %s\r\n", Get_Chip_Name(Vendor, Chip));
  Summary += Get_Chip_Name(Vendor, Chip);
  std::snprintf(text, sizeof(text), "\t%d\t", DriverBuildVersion);
  Summary += text;

  Log("Vendor id: 0x%x\r\n", unsigned(id.VendorId));
  Log("Device id: 0x%x\r\n", unsigned(id.DeviceId));
  Log("SubSys id: 0x%x\r\n", unsigned(id.SubSysId));
  Log("Revision: %d\r\n", int(id.Revision));
  const GUID& g = id.DeviceIdentifier;
  Log("GUID = {0x%x, 0x%x, 0x%x}, {0x%2.2x, 0x%2.2x, 0x%2.2x, 0x%2.2x, 0x%2.2x, 0x%2.2x, 0x%2.2x, 0x%2.2x}\r\n",
      unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
      g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);

  SupportNPatches = (Caps.DevCaps & D3DDEVCAPS_NPATCHES) != 0;
  SupportZBias = (Caps.RasterCaps & D3DPRASTERCAPS_ZBIAS) != 0;
  SupportGamma = (Caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) != 0;
  SupportModAlphaAddClr = (Caps.TextureOpCaps & D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR) != 0;
  SupportDot3 = (Caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
  // Counts as supported only if the device can filter anisotropically both when shrinking and when
  // enlarging a texture.
  SupportAnisotropicFiltering = (Caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) &&
                                (Caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC);
  SupportCubemaps = (Caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
  // These lines give the device's own claims. A workaround may still clear a flag, so the report
  // can say "Yes" here and name the feature as disabled further down.
  Log("Hardware T&L support: %s\r\n", Yes_No(SupportTnL));
  Log("NPatch support: %s\r\n", Yes_No(SupportNPatches));
  Log("ZBias support: %s\r\n", Yes_No(SupportZBias));
  Log("Gamma support: %s\r\n", Yes_No(SupportGamma));
  Log("ModAlphaAddClr support: %s\r\n", Yes_No(SupportModAlphaAddClr));
  Log("Dot3 support: %s\r\n", Yes_No(SupportDot3));
  Log("Anisotropic filtering support: %s\r\n", Yes_No(SupportAnisotropicFiltering));

  // The three tables must be filled before the compression test below and before
  // Apply_Workarounds, which reads and clears entries in them.
  Check_Texture_Formats(display_format);
  Check_Render_To_Texture_Support(display_format);
  Check_Depth_Stencil_Support(display_format);

  SupportCompression = false;
  // One supported DXT format is enough. The loop relies on TF_DXT1 to TF_DXT5 being consecutive
  // enum values.
  for (int f = int(TF_DXT1); f <= int(TF_DXT5); ++f) SupportCompression |= SupportTextureFormat[f];
  Log("Texture compression support: %s\r\n", Yes_No(SupportCompression));

  SupportBumpEnvmap = (Caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0;
  SupportBumpEnvmapLuminance = (Caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) != 0;
  Log("Bumpmap support: %s\r\n", Yes_No(SupportBumpEnvmap));
  Log("Bumpmap luminance support: %s\r\n", Yes_No(SupportBumpEnvmapLuminance));

  // Stored before logging because the getters in the log call read these members. Major is bits 8
  // to 15 and minor bits 0 to 7, so 0xFFFE0101 prints as 1.1.
  VertexShaderVersion = Caps.VertexShaderVersion;
  PixelShaderVersion = Caps.PixelShaderVersion;
  Log("Vertex shader version: %d.%d, pixel shader version: %d.%d\r\n", Get_Vertex_Shader_Major_Version(),
      Get_Vertex_Shader_Minor_Version(), Get_Pixel_Shader_Major_Version(), Get_Pixel_Shader_Minor_Version());

  Check_Driver_Version_Status();

  // The logged number is the device's; a workaround may lower the member to 1 afterwards.
  MaxTexturesPerPass = int(Caps.MaxSimultaneousTextures);
  Log("Max textures per pass: %d\r\n", MaxTexturesPerPass);

  // Must stay last: run earlier, its changes to flags, tables and the texture count would be
  // overwritten by the steps above.
  Apply_Workarounds();
}

// Shared by the three checks below. N is deduced from the table, so the loop follows the size of
// the format enum, and to_d3d and get_name must accept that same enum. The text in line is used as
// a format string and needs exactly one %s.
template <class Format, size_t N, class ToD3D, class Name>
void DX8CapsClass::Check_Formats(TextureFormat display_format, DWORD usage, bool (&table)[N], ToD3D to_d3d,
                                 Name get_name, const char* line) {
  // Cleared before the early return, so that an unknown display format or a missing D3D leaves a
  // table of "not supported" and not old answers.
  for (bool& b : table) b = false;
  if (display_format == TF_UNKNOWN || !D3D) return;
  const D3DFORMAT display = Texture_Format_To_D3DFormat(display_format);
  StringClass name;
  for (size_t f = 1; f < N; ++f) {
    // The question goes to the IDirect3D8 object, with adapter and device type taken from Caps,
    // which is why it also works for an adapter listing that has no device.
    table[f] = SUCCEEDED(D3D->CheckDeviceFormat(Caps.AdapterOrdinal, Caps.DeviceType, display, usage,
                                                D3DRTYPE_TEXTURE, to_d3d(Format(f))));
    if (table[f]) {
      get_name(Format(f), name);
      Log(line, name.Peek_Buffer());
    }
  }
}

void DX8CapsClass::Check_Texture_Formats(TextureFormat display_format) {
  // Usage 0 asks for plain texturing, with no special use.
  Check_Formats<TextureFormat>(display_format, 0, SupportTextureFormat, Texture_Format_To_D3DFormat,
                               Get_Texture_Format_Name, "Supports texture format: %s\r\n");
}

void DX8CapsClass::Check_Render_To_Texture_Support(TextureFormat display_format) {
  Check_Formats<TextureFormat>(display_format, D3DUSAGE_RENDERTARGET, SupportRenderToTextureFormat,
                               Texture_Format_To_D3DFormat, Get_Texture_Format_Name,
                               "Supports render-to-texture format: %s\r\n");
}

void DX8CapsClass::Check_Depth_Stencil_Support(TextureFormat display_format) {
  // Here the table is indexed by DepthFormat, while the display mode it is checked against remains
  // a TextureFormat.
  Check_Formats<DepthFormat>(display_format, D3DUSAGE_DEPTHSTENCIL, SupportDepthStencilFormat,
                             Depth_Format_To_D3DFormat, Get_Depth_Format_Name,
                             "Supports depth stencil format: %s\r\n");
}

void DX8CapsClass::Check_Driver_Version_Status() {
  // Needs the vendor, driver name and build that Compute_Caps has already stored.
  DriverStatus = Driver_Status(Vendor, DriverDLL, DriverBuildVersion);
  switch (DriverStatus) {
    case DRIVER_STATUS_GOOD: Log("Driver version status: Good\r\n"); break;
    case DRIVER_STATUS_OK: Log("Driver version status: OK (No known problems)\r\n"); break;
    case DRIVER_STATUS_BAD: Log("Driver version status: Bad (Driver update recommended)\r\n"); break;
    default: Log("Driver version status: Unknown\r\n"); break;
  }
}

// Clears the whole table but leaves the "Supports render-to-texture format" lines in the log, so
// each caller logs its own line to explain the difference.
void DX8CapsClass::Disable_Render_To_Texture() {
  for (bool& b : SupportRenderToTextureFormat) b = false;
}

bool DX8CapsClass::Is_Resolution_Supported(int width, int height) const {
  // Zero in both members means that no workaround set a limit. Otherwise each axis is compared
  // separately: under 1280 x 1024, a mode of 1024 x 1280 is refused for its height.
  if (MaxWidth == 0 && MaxHeight == 0) return true;
  return width <= MaxWidth && height <= MaxHeight;
}

// Chip numbers mean something only inside their vendor's case: S3_SAVAGE_4, VOODOO_3 and
// MATROX_G400 are all 2. The tests within a case are separate ifs, so one chip can collect several
// restrictions.
void DX8CapsClass::Apply_Workarounds() {
  switch (Vendor) {
    case VENDOR_NVIDIA:
      // Both messages test the flags, so they have to come before the lines that clear them.
      if (SupportNPatches) Log("NVidia Driver reported N-Patch support, disabling.\r\n");
      if (SupportTextureFormat[TF_DXT1]) Log("Disabling DXT1 support on NVidia hardware.\r\n");
      SupportNPatches = false;
      SupportTextureFormat[TF_DXT1] = false;
      // The earlier result may have rested on DXT1 alone, so it is worked out again from DXT2 to
      // DXT5. A card offering just DXT1 ends up without compression.
      SupportCompression = false;
      for (int f = int(TF_DXT2); f <= int(TF_DXT5); ++f) SupportCompression |= SupportTextureFormat[f];
      break;
    case VENDOR_MATROX:
      if (Chip == MATROX_G550 || Chip == MATROX_G400) {
        SupportModAlphaAddClr = false;
        Log("ModAlphaAddClr disabled Matrox G400 and G550 cards (cannot put texture in 2nd arg)\r\n");
      }
      break;
    case VENDOR_ATI:
      if (Chip == ATI_RAGE_PRO || Chip == ATI_RAGE_PRO_MOBILITY) {
        MaxTexturesPerPass = 1;
        Log("Disabling multitexturing on ATI Rage Pro\r\n");
        Disable_Render_To_Texture();
        Log("Disabling render-to-texture on Rage Pro\r\n");
      }
      // This chip is number 10 and so also falls in the range 5 to 13 below: it loses
      // render-to-texture here, then gets the resolution limit and loses ModAlphaAddClr as well.
      if (Chip == ATI_RAGE_128_PRO_GL) {
        Disable_Render_To_Texture();
        Log("Disabling render-to-texture on ATI Rage 128 Pro GL\r\n");
      }
      if (Chip >= ATI_RAGE_128_MOBILITY && Chip <= ATI_RAGE_128_VR) {
        MaxWidth = 1280;
        MaxHeight = 1024;
        Log("Maximum screen resolution limited to 1280 x 1024 on ATI Rage 128 cards\r\n");
        SupportModAlphaAddClr = false;
        Log("ModAlphaAddClr disabled ATI Rage 128 cards (cannot put texture in 2nd arg)\r\n");
      }
      // Covers chips 16 to 22, which includes the Radeon VE handled next; the R8500, number 23,
      // keeps render-to-texture.
      if (Chip >= ATI_MOBILITY_RADEON && Chip <= ATI_R7500) {
        Disable_Render_To_Texture();
        Log("Disabling render-to-texture on Radeon\r\n");
      }
      if (Chip == ATI_RADEON_VE) {
        SupportAnisotropicFiltering = false;
        Log("Disabling anisotropic filtering on Radeon VE\r\n");
      }
      break;
    case VENDOR_3DFX:
      // The other 3Dfx chips, such as the Voodoo 5500 and an unrecognised one, keep what the
      // device reported.
      if (Chip == VOODOO_3 || Chip == VOODOO_BANSHEE || Chip == VOODOO_2) {
        MaxTexturesPerPass = 1;
        Log("Disabling multitexturing on Voodoo2/Voodoo3/Banshee\r\n");
        MaxWidth = 1280;
        MaxHeight = 1024;
        Log("Maximum screen resolution limited to 1280 x 1024 on Voodoo2/Voodoo3/Banshee\r\n");
      }
      // A second restriction for a chip that the test above has already limited.
      if (Chip == VOODOO_3) {
        Disable_Render_To_Texture();
        Log("Disabling render-to-texture on Voodoo3\r\n");
      }
      break;
    // Applies to the whole vendor without looking at the chip, so an unlisted PowerVR device is
    // limited too. This is the one case that forbids fog, which Compute_Caps allows at its start.
    case VENDOR_POWERVR:
      MaxWidth = 1280;
      MaxHeight = 1024;
      FogAllowed = false;
      Log("Maximum screen resolution limited to 1280 x 1024 on PowerVR Kyro cards\r\n");
      break;
    case VENDOR_S3:
      if (Chip == S3_SAVAGE_4) {
        // The limit the report names is the one kept.
        MaxWidth = 1024;
        MaxHeight = 768;
        Log("Maximum screen resolution limited to 1024 x 768 on S3 Savage 4 cards\r\n");
      }
      if (Chip == S3_SAVAGE_200) {
        MaxTexturesPerPass = 1;
        Log("Disabling multitexturing on S3 Savage 2000\r\n");
      }
      break;
    // Vendors without a case, Intel and unknown ones among them, keep the reported values and have
    // no resolution limit set here.
    default: break;
  }
}
