// DX8Wrapper, device side: factory, adapters and modes, device creation and fallback, loss and
// reset, presentation, gamma and shut-down.

#include "engine/device/dx8wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/formatconv.h"
#include "engine/device/frame_statistics.h"
#include "platform/kernel/kernel.h"

// Owns the one Direct3D 8 device and carries it from creation through loss to release. Init
// obtains the interface from the factory and lists the adapters; Set_Device_Resolution then fills
// PresentParameters and hands over to Create_Device, so Init has to come first. End_Scene presents
// the frame and, when that fails, goes through the same Reset_Sequence that Reset_Device uses.
// Everything is static state shared between these steps: the presentation parameters serve both
// creation and reset, and the cached device state is forgotten after either. Subsystems outside
// take part through optional hooks, which are tested for null before each call.
DX8DeviceHooks DX8Hooks;

// Init calls through this pointer, so a replacement has to be installed before Init runs.
DX8Wrapper::Direct3DCreateFunction DX8Wrapper::CreateFunction = &Direct3DCreate8;
IDirect3D8* DX8Wrapper::D3DInterface = nullptr;
IDirect3DDevice8* DX8Wrapper::D3DDevice = nullptr;
HWND DX8Wrapper::Hwnd = nullptr;
bool DX8Wrapper::IsInitted = false;
bool DX8Wrapper::IsDeviceLost = false;
std::thread::id DX8Wrapper::MainThreadID;
// -1 means that no adapter has been chosen yet; the first Set_Device_Resolution replaces it with
// the given adapter, or with 0 when none is given.
int DX8Wrapper::CurRenderDevice = -1;
int DX8Wrapper::ResolutionWidth = 800;
int DX8Wrapper::ResolutionHeight = 600;
int DX8Wrapper::BitDepth = 32;
bool DX8Wrapper::IsWindowed = false;
// Kept after creation because Reset_Sequence passes the same structure to Reset.
D3DPRESENT_PARAMETERS DX8Wrapper::PresentParameters{};
D3DDISPLAYMODE DX8Wrapper::DesktopMode{};
DWORD DX8Wrapper::BehaviorFlags = 0;
D3DADAPTER_IDENTIFIER8 DX8Wrapper::CurrentAdapterIdentifier{};
// Owned here: Create_Device allocates it for the new device and Release_Device deletes it.
DX8CapsClass* DX8Wrapper::CurrentCaps = nullptr;
// The list and the two name tables grow together, so one index fits all three. Adapters that are
// skipped leave no gap, so that index can differ from the Direct3D adapter number.
std::vector<RenderDeviceDescClass> DX8Wrapper::RenderDeviceList;
std::vector<StringClass> DX8Wrapper::RenderDeviceNameTable;
std::vector<StringClass> DX8Wrapper::RenderDeviceShortNameTable;

namespace {

// Slept after a failed present while the device stays lost, which holds a waiting frame loop to
// about five attempts a second instead of letting it spin.
constexpr uint32_t LOST_DEVICE_SLEEP_MS = 200;

// The bit depth a display format stands for in the mode list: 32, 16, or 0 (not listed).
int Mode_Bit_Depth(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return 16;
    default: return 0;
  }
}

// The bit depth of a windowed desktop format; 0 for a desktop the device cannot draw into.
int Desktop_Bit_Depth(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 16;
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8: return 8;
    default: return 0;
  }
}

void Copy_Text(StringClass& out, const char* field, size_t size) {
  // strnlen stops at the field's size, so a field filled to its last byte without a terminator is
  // not read past its end; the string then supplies the terminator that the assignment needs.
  std::string text(field, strnlen(field, size));
  out = text.c_str();
}

}  // namespace

void DX8Wrapper::Set_Direct3D_Create_Function(Direct3DCreateFunction function) { CreateFunction = function; }

void DX8Wrapper::Report_DX8_Error(const char* operation, HRESULT result) {
  DEBUG_WARN("3D device", "%s failed: 0x%08x", operation, unsigned(result));
}

// The interface, device and texture pointers are set to null without being released, so a second
// Init has to follow Shutdown. With lite set, it returns true with the state cleared but no
// interface, and IsInitted is not set.
bool DX8Wrapper::Init(HWND window, bool lite) {
  // Everything back to its start.
  for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) Textures[i] = nullptr;
  std::memset(RenderStates, 0, sizeof(RenderStates));
  std::memset(VertexShaderConstants, 0, sizeof(VertexShaderConstants));
  std::memset(PixelShaderConstants, 0, sizeof(PixelShaderConstants));
  RenderState = RenderStateStruct{};
  RenderStateChanged = 0;
  Hwnd = window;
  MainThreadID = std::this_thread::get_id();

  CurRenderDevice = -1;
  ResolutionWidth = 800;
  ResolutionHeight = 600;
  BitDepth = 32;
  IsWindowed = false;
  // The stored size and the screen rectangle outside are changed together, here and in
  // Set_Device_Resolution.
  if (DX8Hooks.Set_Screen_Rect) DX8Hooks.Set_Screen_Rect(RECT{0, 0, 800, 600});

  Invalidate_Cached_Render_States();
  for (bool& b : CurrentDX8LightEnables) b = false;
  Reset_Statistics();
  D3DInterface = nullptr;
  D3DDevice = nullptr;
  IsDeviceLost = false;

  if (lite) return true;

  if (!CreateFunction) return false;
  D3DInterface = CreateFunction(D3D_SDK_VERSION);
  if (!D3DInterface) return false;
  // Set once an interface exists; both recovery paths test it before they run Reset_Sequence.
  IsInitted = true;
  Enumerate_Devices();
  return true;
}

void DX8Wrapper::Enumerate_Devices() {
  const UINT adapters = D3DInterface->GetAdapterCount();
  for (UINT a = 0; a < adapters; ++a) {
    RenderDeviceDescClass desc;
    // An adapter that cannot be identified, or whose capabilities cannot be read below, is passed
    // over and the others are still listed.
    if (FAILED(D3DInterface->GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &desc.AdapterIdentifier))) continue;
    const D3DADAPTER_IDENTIFIER8& id = desc.AdapterIdentifier;
    Copy_Text(desc.DeviceName, id.Description, sizeof(id.Description));
    Copy_Text(desc.DriverName, id.Driver, sizeof(id.Driver));
    // The version is four 16-bit parts packed in two words: high 0x0006000E and low 0x000A1234
    // give "6.14.10.4660". The high word is made unsigned first so that the shift cannot carry a
    // sign bit down.
    const uint32_t high = uint32_t(id.DriverVersion.u.HighPart);
    const uint32_t low = id.DriverVersion.u.LowPart;
    desc.DriverVersion.Format("%d.%d.%d.%d", int(high >> 16), int(high & 0xFFFF), int(low >> 16),
                              int(low & 0xFFFF));
    if (FAILED(D3DInterface->GetDeviceCaps(a, D3DDEVTYPE_HAL, &desc.Caps))) continue;
    // A capabilities object of the adapter, for its resolution limit.
    DX8CapsClass caps(D3DInterface, desc.Caps, TF_UNKNOWN, id);

    const UINT modes = D3DInterface->GetAdapterModeCount(a);
    for (UINT m = 0; m < modes; ++m) {
      D3DDISPLAYMODE mode;
      if (FAILED(D3DInterface->EnumAdapterModes(a, m, &mode))) continue;
      const int bits = Mode_Bit_Depth(mode.Format);
      // Drops modes whose format has no listed depth and sizes beyond what the adapter's
      // capabilities object accepts.
      if (bits == 0 || !caps.Is_Resolution_Supported(int(mode.Width), int(mode.Height))) continue;
      const RenderDeviceDescClass::ResolutionDescClass res{int(mode.Width), int(mode.Height), bits};
      // The device reports a mode once per refresh rate and format, while the list keeps size and
      // depth alone. 800x600 in D3DFMT_X8R8G8B8 at 60 and at 75 Hz therefore becomes a single
      // 800x600x32 entry.
      if (std::find(desc.ResArray.begin(), desc.ResArray.end(), res) == desc.ResArray.end())
        desc.ResArray.push_back(res);
    }
    if (!desc.ResArray.empty()) {
      RenderDeviceNameTable.push_back(desc.DeviceName);
      RenderDeviceShortNameTable.push_back(desc.DeviceName);
      // The move comes last because the two name tables above still copy DeviceName from desc.
      RenderDeviceList.push_back(std::move(desc));
    }
  }
}

// The device goes before the interface that created it. After a lite Init there is neither, and
// just the lists and the flag are cleared.
void DX8Wrapper::Shutdown() {
  // The default render target is restored by the render-target code when it exists; the wrapper
  // binds none of its own.
  if (D3DDevice) Release_Device();
  if (D3DInterface) D3DInterface->Release();
  D3DInterface = nullptr;
  RenderDeviceList.clear();
  RenderDeviceNameTable.clear();
  RenderDeviceShortNameTable.clear();
  IsInitted = false;
}

// A depth format has to pass two tests: the adapter offers it as a depth surface in this display
// format, and it can be paired with this back-buffer format. CurRenderDevice must already be a
// valid adapter, since it is cast to unsigned.
bool DX8Wrapper::Test_Z_Mode(D3DFORMAT adapter_format, D3DFORMAT back_format, D3DFORMAT z_format) {
  if (FAILED(D3DInterface->CheckDeviceFormat(UINT(CurRenderDevice), D3DDEVTYPE_HAL, adapter_format,
                                             D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, z_format)))
    return false;
  return SUCCEEDED(D3DInterface->CheckDepthStencilMatch(UINT(CurRenderDevice), D3DDEVTYPE_HAL, adapter_format,
                                                        back_format, z_format));
}

bool DX8Wrapper::Find_Z_Mode(D3DFORMAT adapter_format, D3DFORMAT back_format, D3DFORMAT* z_format) {
  // Tried from the deepest to the shallowest, so the first match is the most precise depth buffer
  // available.
  for (D3DFORMAT f : {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1}) {
    if (Test_Z_Mode(adapter_format, back_format, f)) {
      *z_format = f;
      return true;
    }
  }
  // The output is left untouched on failure; callers rely on it still holding D3DFMT_UNKNOWN from
  // the cleared parameters.
  return false;
}

// Merges the arguments into the stored settings, derives the presentation parameters from them and
// creates the device anew. The settings are stored before the steps that can fail, so after a
// false result they no longer hold the former values.
bool DX8Wrapper::Set_Device_Resolution(int adapter, int width, int height, int bits, int windowed,
                                       bool resize_window) {
  if (REPORT_IF(!D3DInterface)) return false;
  // With no adapter chosen yet, -1 selects adapter 0; later, -1 keeps the current one.
  if (CurRenderDevice < 0) CurRenderDevice = adapter < 0 ? 0 : adapter;
  else if (adapter != -1) CurRenderDevice = adapter;
  if (width != -1) ResolutionWidth = width;
  if (height != -1) ResolutionHeight = height;
  if (bits != -1) BitDepth = bits;
  if (windowed != -1) IsWindowed = windowed != 0;
  if (DX8Hooks.Set_Screen_Rect) DX8Hooks.Set_Screen_Rect(RECT{0, 0, ResolutionWidth, ResolutionHeight});

  // Clearing also sets AutoDepthStencilFormat to D3DFMT_UNKNOWN, which the check before
  // Create_Device reads as "no depth format found".
  PresentParameters = D3DPRESENT_PARAMETERS{};
  PresentParameters.BackBufferWidth = UINT(ResolutionWidth);
  PresentParameters.BackBufferHeight = UINT(ResolutionHeight);
  PresentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  // Full screen flips through two back buffers; a window uses one, whose contents are discarded
  // after each present.
  PresentParameters.BackBufferCount = IsWindowed ? 1 : 2;
  PresentParameters.SwapEffect = IsWindowed ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
  PresentParameters.hDeviceWindow = Hwnd;
  PresentParameters.Windowed = IsWindowed;
  PresentParameters.EnableAutoDepthStencil = TRUE;
  PresentParameters.Flags = 0;
  PresentParameters.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
  PresentParameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

  if (FAILED(D3DInterface->GetAdapterDisplayMode(UINT(CurRenderDevice), &DesktopMode))) return false;
  // The starting choice for both modes: a window draws in the desktop's format, and full screen
  // replaces it once a matching mode is found.
  PresentParameters.BackBufferFormat = DesktopMode.Format;

  if (IsWindowed) {
    const int desktop_bits = Desktop_Bit_Depth(DesktopMode.Format);
    if (desktop_bits == 0) return false;
    // In a window the desktop decides the depth, not the caller: asking for 16 bits on a
    // D3DFMT_X8R8G8B8 desktop gives 32.
    BitDepth = desktop_bits;
    if (!Find_Z_Mode(DesktopMode.Format, DesktopMode.Format, &PresentParameters.AutoDepthStencilFormat)) {
      // A 32-bit desktop without a usable depth format gets a second search with a 16-bit back
      // buffer. BitDepth follows, so that the default further down becomes D3DFMT_D16 rather than
      // D3DFMT_D32.
      if (BitDepth == 32) {
        PresentParameters.BackBufferFormat = D3DFMT_R5G6B5;
        BitDepth = 16;
        if (!Find_Z_Mode(D3DFMT_R5G6B5, D3DFMT_R5G6B5, &PresentParameters.AutoDepthStencilFormat))
          PresentParameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
      } else {
        PresentParameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
      }
    }
    if (DX8Hooks.Prepare_Window) DX8Hooks.Prepare_Window(Hwnd, true, ResolutionWidth, ResolutionHeight, resize_window);
  } else {
    // Full screen passes true for the resize argument whatever the caller asked, whereas a window
    // passes resize_window on.
    if (DX8Hooks.Prepare_Window) DX8Hooks.Prepare_Window(Hwnd, false, ResolutionWidth, ResolutionHeight, true);
    const D3DFORMAT formats16[] = {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    const D3DFORMAT formats32[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8};
    // Any depth other than 16 takes the 32-bit list.
    const D3DFORMAT* candidates = BitDepth == 16 ? formats16 : formats32;
    const UINT modes = D3DInterface->GetAdapterModeCount(UINT(CurRenderDevice));
    // If no mode matches, the back buffer keeps the desktop format and CreateDevice decides
    // whether the combination works.
    bool found = false;
    // Formats form the outer loop, so their order of preference wins over the order in which the
    // adapter lists its modes: at 16 bits, D3DFMT_R5G6B5 is taken even if D3DFMT_X1R5G5B5 is
    // listed earlier.
    for (int c = 0; c < 3 && !found; ++c) {
      for (UINT m = 0; m < modes && !found; ++m) {
        D3DDISPLAYMODE mode;
        if (FAILED(D3DInterface->EnumAdapterModes(UINT(CurRenderDevice), m, &mode))) continue;
        if (mode.Width == UINT(ResolutionWidth) && mode.Height == UINT(ResolutionHeight) &&
            mode.Format == candidates[c]) {
          found = true;
          PresentParameters.BackBufferFormat = candidates[c];
          // The result can be ignored, because a failed search leaves D3DFMT_UNKNOWN for the
          // default below to replace.
          Find_Z_Mode(candidates[c], candidates[c], &PresentParameters.AutoDepthStencilFormat);
        }
      }
    }
  }

  if (PresentParameters.AutoDepthStencilFormat == D3DFMT_UNKNOWN)
    PresentParameters.AutoDepthStencilFormat = BitDepth == 32 ? D3DFMT_D32 : D3DFMT_D16;

  return Create_Device();
}

// Both queries come before the old device is released, so a failure in either leaves that device
// in place. A failure of CreateDevice comes after the release and leaves D3DDevice null.
bool DX8Wrapper::Create_Device() {
  D3DCAPS8 caps;
  if (FAILED(D3DInterface->GetDeviceCaps(UINT(CurRenderDevice), D3DDEVTYPE_HAL, &caps))) return false;
  if (FAILED(D3DInterface->GetAdapterIdentifier(UINT(CurRenderDevice), D3DENUM_NO_WHQL_LEVEL,
                                                &CurrentAdapterIdentifier)))
    return false;
  // Mixed processing needs hardware transform and lighting; without it, vertices are processed in
  // software.
  BehaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                                   : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

  // A device that exists already goes first, with everything made for it.
  if (D3DDevice) Release_Device();

  IDirect3DDevice8* device = nullptr;
  HRESULT hr = D3DInterface->CreateDevice(UINT(CurRenderDevice), D3DDEVTYPE_HAL, Hwnd, BehaviorFlags,
                                          &PresentParameters, &device);
  // One retry, for a 16-bit back buffer paired with a 24- or 32-bit depth format, since some
  // devices want the two depths to agree. D3DFMT_R5G6B5 with D3DFMT_D24S8 is tried again with
  // D3DFMT_D16, while D3DFMT_X8R8G8B8 with D3DFMT_D24S8 fails at once.
  if (FAILED(hr)) {
    const D3DFORMAT bb = PresentParameters.BackBufferFormat;
    const D3DFORMAT z = PresentParameters.AutoDepthStencilFormat;
    const bool bb16 = bb == D3DFMT_R5G6B5 || bb == D3DFMT_X1R5G5B5 || bb == D3DFMT_A1R5G5B5;
    const bool z32 = z == D3DFMT_D32 || z == D3DFMT_D24S8 || z == D3DFMT_D24X8;
    if (!(bb16 && z32)) return false;
    PresentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    device = nullptr;
    hr = D3DInterface->CreateDevice(UINT(CurRenderDevice), D3DDEVTYPE_HAL, Hwnd, BehaviorFlags, &PresentParameters,
                                    &device);
    if (FAILED(hr)) return false;
  }
  D3DDevice = device;
  IsDeviceLost = false;

  delete CurrentCaps;
  // Built after the retry and before the hooks, so that it describes the device really made and is
  // available to them; Set_Default_Global_Render_States reads it too.
  CurrentCaps = new DX8CapsClass(D3DInterface, D3DDevice, D3DFormat_To_Texture_Format(PresentParameters.BackBufferFormat),
                                 CurrentAdapterIdentifier);

  // A new device starts from its own defaults: nothing cached is valid.
  Forget_Device_State();

  // D3DDevice is already set here, so hooks can fetch it. Release_Device calls the counterparts in
  // the reverse order; a new hook pair should keep that symmetry.
  for (auto hook : {DX8Hooks.Create_Missing_Texture, DX8Hooks.Init_Texture_Filters, DX8Hooks.Mesh_Renderer_Init,
                    DX8Hooks.Shader_Renderer_Init, DX8Hooks.Box_Material_Init,
                    DX8Hooks.Vertex_Material_Init_Presets, DX8Hooks.Point_Group_Init_Shared_Tables,
                    DX8Hooks.Shatter_System_Init, DX8Hooks.Texture_Loader_Start})
    if (hook) hook();

  Set_Default_Global_Render_States();
  return true;
}

void DX8Wrapper::Forget_Device_State() {
  Invalidate_Cached_Render_States();
  // The device is back at its defaults: identity matrices, lights off, fixed function. The copies
  // follow, and everything pending is sent again at the next draw.
  for (bool& b : CurrentDX8LightEnables) b = false;
  DX8Transforms[0].Make_Identity();
  DX8Transforms[1].Make_Identity();
  Vertex_Shader = 0;
  Pixel_Shader = 0;
  // The bits named here add up to 0x3FFFF. They are ORed in, so the WORLD_IDENTITY and
  // VIEW_IDENTITY flags above them keep their values.
  RenderStateChanged |= WORLD_CHANGED | VIEW_CHANGED | LIGHTS_CHANGED | TEXTURES_CHANGED | MATERIAL_CHANGED |
                        SHADER_CHANGED | VERTEX_BUFFER_CHANGED | INDEX_BUFFER_CHANGED;
}

// Must follow Forget_Device_State: these calls go through the value caches, and a stale entry
// equal to the new value would keep it from reaching the device.
void DX8Wrapper::Set_Default_Global_Render_States() {
  const DX8CapsClass* caps = CurrentCaps;
  // Without a capabilities object, range fog counts as unsupported and is switched off.
  const bool range_fog = caps && (caps->Get_DX8_Caps().RasterCaps & D3DPRASTERCAPS_FOGRANGE);
  Set_DX8_Render_State(D3DRS_RANGEFOGENABLE, range_fog ? TRUE : FALSE);
  Set_DX8_Render_State(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  Set_DX8_Render_State(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  Set_DX8_Render_State(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  Set_DX8_Render_State(D3DRS_COLORVERTEX, TRUE);
  Set_DX8_Render_State(D3DRS_ZBIAS, 0);
  // Stage states travel as DWORDs, and these expect the bit pattern of a float: 1.0f has to arrive
  // as 0x3F800000, where a plain conversion would send 1.
  auto bits = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
  };
  Set_DX8_Texture_Stage_State(1, D3DTSS_BUMPENVLSCALE, bits(1.0f));
  Set_DX8_Texture_Stage_State(1, D3DTSS_BUMPENVLOFFSET, bits(0.0f));
  // The four entries form a 2x2 identity matrix, so bump offsets pass through unscaled and
  // unrotated.
  Set_DX8_Texture_Stage_State(0, D3DTSS_BUMPENVMAT00, bits(1.0f));
  Set_DX8_Texture_Stage_State(0, D3DTSS_BUMPENVMAT01, bits(0.0f));
  Set_DX8_Texture_Stage_State(0, D3DTSS_BUMPENVMAT10, bits(0.0f));
  Set_DX8_Texture_Stage_State(0, D3DTSS_BUMPENVMAT11, bits(1.0f));
}

// Expects a device to exist. Everything made from it is given up first, with the pending state's
// references at the very start, and the device's own reference goes last.
void DX8Wrapper::Release_Device() {
  Release_Render_State();
  for (auto hook : {DX8Hooks.Texture_Loader_Stop, DX8Hooks.Sorting_Renderer_Deinit})
    if (hook) hook();
  VertexBufferLockClass::Deinit();
  IndexBufferLockClass::Deinit();
  for (auto hook : {DX8Hooks.Shatter_System_Shutdown, DX8Hooks.Point_Group_Free_Shared_Tables,
                    DX8Hooks.Vertex_Material_Shutdown_Presets, DX8Hooks.Box_Material_Release,
                    DX8Hooks.Shader_Renderer_Shutdown, DX8Hooks.Mesh_Renderer_Shutdown,
                    DX8Hooks.Release_Missing_Texture})
    if (hook) hook();
  Release_Render_Targets();
  delete CurrentCaps;
  CurrentCaps = nullptr;
  for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) {
    // Each non-null entry accounts for one reference, returned here and in Reset_Sequence.
    if (Textures[i]) Textures[i]->Release();
    Textures[i] = nullptr;
  }
  D3DDevice->Release();
  D3DDevice = nullptr;
}

void DX8Wrapper::Get_Device_Resolution(int& width, int& height, int& bits, bool& windowed) {
  width = ResolutionWidth;
  height = ResolutionHeight;
  bits = BitDepth;
  windowed = IsWindowed;
}

void DX8Wrapper::Get_Render_Target_Resolution(int& width, int& height, int& bits, bool& windowed) {
  // The back buffer's figures, with the size of the current render-target surface when one other than
  // the back buffer is set.
  Get_Device_Resolution(width, height, bits, windowed);
  if (CurrentRenderTarget == nullptr) return;
  D3DSURFACE_DESC desc{};
  // If the description cannot be read, the back buffer's size stands. Depth and windowed flag come
  // from the device settings in either case.
  if (SUCCEEDED(CurrentRenderTarget->GetDesc(&desc))) {
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
  }
}

// Reset fails while default-pool resources are still alive, so they are all let go and unbound
// first, and rebuilt afterwards. The caller must have seen D3DERR_DEVICENOTRESET.
void DX8Wrapper::Reset_Sequence() {
  if (DX8Hooks.Invalidate_Textures) DX8Hooks.Invalidate_Textures();
  Set_Vertex_Buffer(nullptr, 0);
  Set_Vertex_Buffer(nullptr, 1);
  Set_Index_Buffer(nullptr, 0);
  VertexBufferLockClass::Deinit();
  IndexBufferLockClass::Deinit();
  Release_Render_Targets();
  if (DX8Hooks.Release_Recreatable_Textures) DX8Hooks.Release_Recreatable_Textures();
  if (DX8Hooks.Shader_Renderer_Release_Resources) DX8Hooks.Shader_Renderer_Release_Resources();
  // Device textures bound to stages would keep default-pool resources alive across the reset.
  for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) {
    if (Textures[i]) {
      D3DDevice->SetTexture(DWORD(i), nullptr);
      Count_Device_Call();
      Textures[i]->Release();
      Textures[i] = nullptr;
    }
  }
  // Sent straight to the device, because Set_Vertex_Buffer and Set_Index_Buffer above change the
  // pending record alone, and the device would keep its own bindings until a draw.
  D3DDevice->SetStreamSource(0, nullptr, 0);
  D3DDevice->SetStreamSource(1, nullptr, 0);
  D3DDevice->SetIndices(nullptr, 0);
  Count_Device_Call();
  Count_Device_Call();
  Count_Device_Call();
  D3DDevice->Reset(&PresentParameters);  // the next cooperative-level test decides
  Count_Device_Call();
  if (DX8Hooks.Shader_Renderer_Reacquire_Resources) DX8Hooks.Shader_Renderer_Reacquire_Resources();
  std::memset(VertexShaderConstants, 0, sizeof(VertexShaderConstants));
  std::memset(PixelShaderConstants, 0, sizeof(PixelShaderConstants));
  if (DX8Hooks.Recreate_Textures) DX8Hooks.Recreate_Textures();
  Forget_Device_State();
  Set_Default_Global_Render_States();
  // The reset put every stage state back to the device's default, and the filter tables send theirs
  // (the stages' maximum anisotropy) only when they are built: they are built again for the same level.
  if (DX8Hooks.Init_Texture_Filters) DX8Hooks.Init_Texture_Filters();
}

bool DX8Wrapper::Reset_Device() {
  // A device that is not marked lost needs no work and counts as success.
  if (!IsDeviceLost) return true;
  if (!D3DDevice) return false;
  HRESULT hr = D3DDevice->TestCooperativeLevel();
  Count_Device_Call();
  // Just this answer permits a reset. While the device is still lost the call returns false, and
  // the caller has to try again later.
  if (hr != D3DERR_DEVICENOTRESET) return false;
  if (IsInitted) Reset_Sequence();
  // Reset_Sequence drops the result of Reset, so this second test is what shows whether it worked;
  // the lost flag is cleared on D3D_OK alone.
  hr = D3DDevice->TestCooperativeLevel();
  Count_Device_Call();
  if (hr != D3D_OK) return false;
  IsDeviceLost = false;
  return true;
}

// With present false the scene is closed but nothing is shown, and no loss check takes place; the
// bindings are dropped either way.
void DX8Wrapper::End_Scene(bool present) {
  if (REPORT_IF(!D3DDevice)) return;
  D3DDevice->EndScene();
  Count_Device_Call();
  if (DX8Hooks.Browser_End_Scene) DX8Hooks.Browser_End_Scene();

  if (present) {
    HRESULT hr;
    {
      ProfileScopeClass scope("DX8Device::Present()");
      hr = D3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
      Count_Device_Call();
    }
    if (SUCCEEDED(hr)) {
      IsDeviceLost = false;
    } else {
      // Marked lost before asking for the reason, and cleared again only if the reset below is
      // confirmed by a second test. Otherwise the thread sleeps and a later present or
      // Reset_Device tries again.
      IsDeviceLost = true;
      hr = D3DDevice->TestCooperativeLevel();
      Count_Device_Call();
      if (hr == D3DERR_DEVICENOTRESET && IsInitted) {
        Reset_Sequence();
        hr = D3DDevice->TestCooperativeLevel();
        Count_Device_Call();
        if (hr == D3D_OK) IsDeviceLost = false;
        else if (IsDeviceLost) plat::Sleep_Ms(LOST_DEVICE_SLEEP_MS);
      } else if (IsDeviceLost) {
        plat::Sleep_Ms(LOST_DEVICE_SLEEP_MS);
      }
    }
  }

  // Each frame starts without bindings.
  Set_Vertex_Buffer(nullptr, 0);
  Set_Index_Buffer(nullptr, 0);
  // Goes through the pending record, so the textures are unbound on the device at a later apply,
  // not here.
  for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) Set_Texture(unsigned(i), nullptr);
  Set_Material(nullptr);
}

// Entry i is contrast * v^(1/gamma) + bright, scaled to 16 bits, with v = i/256 less the offset.
// With gamma 1, bright 0 and contrast 1, entry 128 is 32767 and entry 255 is 65279, since the
// divisor is 256.
void DX8Wrapper::Build_Gamma_Ramp(float gamma, float bright, float contrast, bool uselimit, D3DGAMMARAMP& ramp) {
  gamma = std::clamp(gamma, 0.6f, 6.0f);
  bright = std::clamp(bright, -0.5f, 0.5f);
  contrast = std::clamp(contrast, 0.5f, 2.0f);
  // The limit shifts the input to offset the contrast: 1.5 gives 0.375, so at gamma 1 and bright 0
  // entry 128 becomes 1.5 * 0.125 = 0.1875, or 12287. Contrast below 1 gives a negative offset,
  // which raises the input.
  const float offset = uselimit ? contrast * (contrast - 1.0f) * 0.5f : 0.0f;
  const float inv_gamma = 1.0f / gamma;
  for (int i = 0; i < 256; ++i) {
    // Clamping at zero also keeps pow away from a negative base, which would give NaN for a
    // fractional exponent.
    const float v = std::clamp(float(i) / 256.0f - offset, 0.0f, 1.0f);
    const float w = std::clamp(contrast * std::pow(v, inv_gamma) + bright, 0.0f, 1.0f);
    const WORD entry = WORD(uint32_t(w * 65535.0f) & 0xFFFF);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
  }
}

void DX8Wrapper::Set_Gamma(float gamma, float bright, float contrast, bool calibrate, bool uselimit) {
  Count_Device_Call();
  D3DGAMMARAMP ramp;
  Build_Gamma_Ramp(gamma, bright, contrast, uselimit, ramp);
  // The device takes the ramp if it exists and supports gamma; otherwise the desktop hook gets it,
  // and without that hook the ramp is dropped. The calibrate flag matters on the device path
  // alone.
  if (CurrentCaps && CurrentCaps->Support_Gamma() && D3DDevice) {
    D3DDevice->SetGammaRamp(calibrate ? D3DSGR_CALIBRATE : D3DSGR_NO_CALIBRATION, &ramp);
  } else if (DX8Hooks.Set_Desktop_Gamma_Ramp) {
    DX8Hooks.Set_Desktop_Gamma_Ramp(ramp);
  }
}
