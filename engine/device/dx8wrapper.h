#pragma once
// DX8Wrapper: the static owner of the 3D device for the whole program.
//
// Device side: loading the device factory, listing adapters and modes, choosing display and depth
// formats, creating the one device, recovering from device loss, presenting, gamma, shut-down.
// Drawing side: a pending render-state record that renderers write and mark; nothing reaches the
// device until a draw applies what changed. Render and texture-stage states go through value
// caches (an unchanged value never reaches the device), and every device call is counted per frame.
// Everything runs on the thread that called Init.

#include <cstdint>
#include <thread>
#include <vector>

#include "Qflib/wwstring.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/formatconv.h"
#include "engine/math/matrix4.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class DX8CapsClass;
class VertexBufferClass;
class IndexBufferClass;
class VertexBufferLockClass;
class IndexBufferLockClass;
class SurfaceClass;
class TextureClass;

// One adapter that offers at least one usable mode.
class RenderDeviceDescClass {
 public:
  struct ResolutionDescClass {
    int Width, Height, BitDepth;
    bool operator==(const ResolutionDescClass&) const = default;
  };
  StringClass DeviceName;
  StringClass DriverName;
  StringClass DriverVersion;  // "%d.%d.%d.%d"
  D3DCAPS8 Caps{};
  D3DADAPTER_IDENTIFIER8 AdapterIdentifier{};
  std::vector<ResolutionDescClass> ResArray;
};

// A light as the wrapper builds its device record from it (filled by the light render object).
struct DX8LightDescClass {
  enum LightType { POINT = 0, DIRECTIONAL = 1, SPOT = 2 };
  LightType Type = POINT;
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};
  Vector3 Specular{1.0f, 1.0f, 1.0f};
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  float Intensity = 1.0f;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Vector3 SpotDirection{0.0f, 0.0f, -1.0f};
  float NearAttenStart = 0.0f;
  float FarAttenEnd = 0.0f;
  float SpotExponent = 0.0f;
  float SpotAngle = 0.0f;
};

// What the wrapper reads of a lighting environment (filled by the lighting environment).
struct DX8LightEnvironmentDescClass {
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  int LightCount = 0;  // at most 4 are used
  Vector3 Direction[4];
  Vector3 Diffuse[4];
};

class DX8Wrapper {
 public:
  DX8Wrapper() = delete;

  // Change-mask bits of the pending record.
  enum ChangedStates : uint32_t {
    WORLD_CHANGED = 0x1,
    VIEW_CHANGED = 0x2,
    LIGHT0_CHANGED = 0x4,
    LIGHTS_CHANGED = 0x3C,
    TEXTURE0_CHANGED = 0x40,
    TEXTURES_CHANGED = 0x3FC0,
    MATERIAL_CHANGED = 0x4000,
    SHADER_CHANGED = 0x8000,
    VERTEX_BUFFER_CHANGED = 0x10000,
    INDEX_BUFFER_CHANGED = 0x20000,
    WORLD_IDENTITY = 0x40000,
    VIEW_IDENTITY = 0x80000,
  };
  static constexpr uint32_t CACHE_MARKER = 0x12345678;
  static constexpr int MAX_TEXTURE_STAGES = 8;
  static constexpr int MAX_LIGHTS = 4;
  static constexpr int VERTEX_SHADER_CONSTANTS = 96;
  static constexpr int PIXEL_SHADER_CONSTANTS = 8;

  // ---- device, adapters and modes -----------------------------------------------------------
  // The factory of the device object (in place of loading the system's library): the OpenGL
  // backend unless another is installed; null factory or null result makes Init fail.
  using Direct3DCreateFunction = IDirect3D8* (*)(UINT sdk_version);
  static void Set_Direct3D_Create_Function(Direct3DCreateFunction function);

  static bool Init(HWND window, bool lite = false);
  static void Shutdown();
  // Each of adapter, width, height, bits and windowed: -1 keeps the current value.
  static bool Set_Device_Resolution(int adapter = -1, int width = -1, int height = -1, int bits = -1,
                                    int windowed = -1, bool resize_window = false);
  static void Get_Device_Resolution(int& width, int& height, int& bits, bool& windowed);
  static void Get_Render_Target_Resolution(int& width, int& height, int& bits, bool& windowed);
  static bool Reset_Device();
  static void Begin_Scene();
  static void End_Scene(bool present = true);
  static void Set_Gamma(float gamma, float bright, float contrast, bool calibrate = true, bool uselimit = true);
  // The ramp that Set_Gamma would build (for tests and the desktop fallback).
  static void Build_Gamma_Ramp(float gamma, float bright, float contrast, bool uselimit, D3DGAMMARAMP& ramp);

  static bool Is_Initted() { return IsInitted; }
  static bool Is_Device_Lost() { return IsDeviceLost; }
  static std::thread::id Get_Main_Thread_ID() { return MainThreadID; }
  static IDirect3D8* _Get_D3D8() { return D3DInterface; }
  static IDirect3DDevice8* _Get_D3D_Device8() { return D3DDevice; }
  static const DX8CapsClass* Get_Current_Caps() { return CurrentCaps; }
  static int Get_Current_Adapter() { return CurRenderDevice; }
  static const D3DPRESENT_PARAMETERS& Get_Present_Parameters() { return PresentParameters; }
  static DWORD Get_Behavior_Flags() { return BehaviorFlags; }
  static const std::vector<RenderDeviceDescClass>& Get_Render_Device_List() { return RenderDeviceList; }
  static const std::vector<StringClass>& Get_Render_Device_Names() { return RenderDeviceNameTable; }

  // Direct3D failures become a report and are otherwise ignored.
  static void Report_DX8_Error(const char* operation, HRESULT result);

  // ---- pending render state -----------------------------------------------------------------
  // The whole current render state, for renderers that defer draws until later in the frame.
  struct RenderStateStruct {
    uint32_t Shader = 0;
    VertexMaterialBaseClass* material = nullptr;
    TextureBaseClass* Textures[MAX_TEXTURE_STAGES] = {};
    D3DLIGHT8 Lights[MAX_LIGHTS] = {};
    bool LightEnable[MAX_LIGHTS] = {};
    Matrix4 world;
    Matrix4 view;
    VertexBufferClass* vertex_buffers[2] = {};
    uint32_t vertex_buffer_types[2] = {4, 4};
    IndexBufferClass* index_buffer = nullptr;
    uint32_t index_buffer_type = 4;
    unsigned short vba_offset = 0;
    unsigned short vba_count = 0;
    unsigned short iba_offset = 0;
    unsigned short index_base_offset = 0;

    // A saved copy holds one reference on each material, texture and buffer it names.
    void Add_Refs() const;
    void Release();
  };
  // A copy of the current state holding its own references (give them back with Release).
  static void Get_Render_State(RenderStateStruct& state);
  // Makes a saved state current with every change bit set (the current one's references dropped).
  static void Set_Render_State(const RenderStateStruct& state);
  // Unbinds the buffers and drops the current material and textures.
  static void Release_Render_State();

  static void Set_Shader(uint32_t shader);
  static uint32_t Get_Shader() { return RenderState.Shader; }
  static void Set_Texture(unsigned stage, TextureBaseClass* texture);
  static void Set_Material(VertexMaterialBaseClass* material);
  static void Set_Transform(D3DTRANSFORMSTATETYPE transform, const Matrix4& m);
  static void Get_Transform(D3DTRANSFORMSTATETYPE transform, Matrix4& m);
  static void Set_World_Identity();
  static void Set_View_Identity();
  static bool Is_World_Identity() { return (RenderStateChanged & WORLD_IDENTITY) != 0; }
  static bool Is_View_Identity() { return (RenderStateChanged & VIEW_IDENTITY) != 0; }
  static void Set_Vertex_Buffer(VertexBufferClass* vb, unsigned stream = 0);
  static void Set_Index_Buffer(IndexBufferClass* ib, unsigned short index_base_offset);
  // The value added to every index of the next draws (the bound index buffer stays).
  static void Set_Index_Base_Offset(unsigned short index_base_offset);
  static void Set_Dynamic_Vertex_Buffer(const VertexBufferLockClass& access);
  static void Set_Dynamic_Index_Buffer(const IndexBufferLockClass& access, unsigned short index_base_offset = 0);
  static void Set_Light(unsigned index, const DX8LightDescClass* light);
  static void Set_Light(unsigned index, const D3DLIGHT8& light);
  static void Set_Light_Environment(const DX8LightEnvironmentDescClass* environment, bool enable = true);
  // The device record of a light.
  static D3DLIGHT8 Build_D3D_Light(const DX8LightDescClass& light);
  // The scene's fog switch and colour (0x00RRGGBB), which the shader module applies with the next
  // shader state. The scene sets them before every render, and the next shader apply then sends
  // every state: the fog may have changed while the shader stayed the same, and states written
  // outside the shader since its last apply (2D and text drawing) are put back. Also the frame's
  // ambient colour as the engine set it.
  static void Set_Fog(bool enable, DWORD color) {
    FogEnable = enable;
    FogColor = color;
    ShaderFullApply = true;
    RenderStateChanged |= SHADER_CHANGED;
  }
  static bool Get_Fog_Enable() { return FogEnable; }
  static DWORD Get_Fog_Color() { return FogColor; }
  static void Set_Ambient(const Vector3& color) { AmbientColor = color; }
  static const Vector3& Get_Ambient() { return AmbientColor; }
  static uint32_t Get_Changed_Mask() { return RenderStateChanged; }

  // ---- what reaches the device --------------------------------------------------------------
  static void Set_DX8_Render_State(D3DRENDERSTATETYPE state, DWORD value);
  static void Set_DX8_Texture_Stage_State(unsigned stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
  static DWORD Get_DX8_Render_State(D3DRENDERSTATETYPE state) { return RenderStates[state & 0xFF]; }
  static DWORD Get_DX8_Texture_Stage_State(unsigned stage, D3DTEXTURESTAGESTATETYPE state) {
    return TextureStageStates[stage & 7][state & 31];
  }
  // The device texture of a stage (kept for the textures): sent when it differs from the bound one.
  static void Set_DX8_Texture(unsigned stage, IDirect3DBaseTexture8* texture);
  static IDirect3DBaseTexture8* Get_DX8_Texture(unsigned stage) { return Textures[stage & 7]; }
  static void Set_Vertex_Shader(DWORD handle);
  static void Set_Pixel_Shader(DWORD handle);
  // The program (or vertex format) and pixel program last sent.
  static DWORD Get_Vertex_Shader() { return Vertex_Shader; }
  static DWORD Get_Pixel_Shader() { return Pixel_Shader; }
  // The current light records and their switches (what the next apply sends).
  static const D3DLIGHT8& Peek_Light(unsigned index) { return RenderState.Lights[index % MAX_LIGHTS]; }
  static bool Is_Light_Enabled(unsigned index) { return RenderState.LightEnable[index % MAX_LIGHTS]; }
  // Sends a light to the device at once and switches its slot on; null switches the slot off when
  // the device has it on.
  static void Set_DX8_Light(unsigned index, const D3DLIGHT8* light);
  static bool Is_DX8_Light_Enabled(unsigned index) { return CurrentDX8LightEnables[index % MAX_LIGHTS]; }
  static void Set_Vertex_Shader_Constant(int reg, const void* data, int count);
  static void Set_Pixel_Shader_Constant(int reg, const void* data, int count);
  static void Apply_Render_State_Changes();
  static void Draw_Triangles(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                             unsigned vertex_count);
  static void Draw_Triangles(uint32_t buffer_type, unsigned start_index, unsigned polygon_count,
                             unsigned min_vertex_index, unsigned vertex_count);
  static void Draw_Strip(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                         unsigned vertex_count);
  static void Clear(bool clear_color, bool clear_z_stencil, const Vector3& color, float z = 1.0f,
                    unsigned stencil = 0);
  static void Set_Viewport(const D3DVIEWPORT8* viewport);
  static void Apply_Default_State();
  static void Invalidate_Cached_Render_States();

  // ---- textures, surfaces and render targets (dx8wrapper_textures.cpp) -----------------------
  // Out of video memory is retried once after textures unused for 5000 ms are released; every
  // other failure is reported and gives null. Results carry one reference for the caller.
  static IDirect3DTexture8* Create_DX8_Texture(unsigned width, unsigned height, TextureFormat format, unsigned levels,
                                               D3DPOOL pool, bool render_target = false);
  static IDirect3DTexture8* Create_Texture_From_Surface(IDirect3DSurface8* surface, unsigned levels);
  static IDirect3DSurface8* Create_Surface(unsigned width, unsigned height, TextureFormat format);
  // The picture of a Targa or DDS file (a missing ".tga" is looked for as ".dds"), or a copy of
  // the placeholder picture.
  static IDirect3DSurface8* Create_Surface_From_File(const char* name);
  static void Update_Texture(TextureClass* source, TextureClass* destination);
  static IDirect3DSurface8* Capture_Front_Buffer();
  static SurfaceClass* Get_Back_Buffer(unsigned index = 0);
  // A square render-target texture (format 0: the display's), or null.
  static TextureClass* Create_Render_Target(int width, int height, TextureFormat format = TF_UNKNOWN);
  static void Set_Render_Target(IDirect3DSurface8* surface, bool use_default_depth = false);
  static void Set_Render_Target_With_Depth(IDirect3DSurface8* surface, IDirect3DSurface8* depth);
  static void Set_Render_Target_With_Texture(TextureClass* texture, TextureClass* depth = nullptr);
  static bool Is_Render_To_Texture() { return IsRenderToTexture; }
  static void Resource_Manager_Discard_Bytes(unsigned bytes);
  static unsigned Get_Free_Texture_RAM();
  // Unbinds the device texture cached for a stage.
  static void Release_Stage_Texture(unsigned stage);

  // The drawing switch: off, draws apply the pending state but draw nothing.
  static void Enable_Drawing(bool on) { DrawingEnabled = on; }
  static bool Is_Drawing_Enabled() { return DrawingEnabled; }
  // Projection kept for the camera, the 2D renderer, the mappers and the sorting renderer.
  static void Set_Projection(const Matrix4& projection, float znear, float zfar);
  static const Matrix4& Get_Projection() { return ProjectionMatrix; }
  static float Get_ZNear() { return ZNear; }
  static float Get_ZFar() { return ZFar; }
  // The shader module's full-apply flag: set at Init, cache invalidation and device reset; the
  // next shader apply sends every state and clears it.
  static bool Shader_Full_Apply() { return ShaderFullApply; }
  static void Clear_Shader_Full_Apply() { ShaderFullApply = false; }
  // The flag itself, which the shader module reads and sets as its own.
  static constexpr bool& Shader_Full_Apply_Flag() { return ShaderFullApply; }

  // Colour of a vector, each component clamped to 0..1, times 255 truncated, as 0x00RRGGBB.
  static DWORD Convert_Color(const Vector3& color);

  // ---- counters -----------------------------------------------------------------------------
  static void Count_Device_Call() { ++number_of_DX8_calls; }
  static void Begin_Frame_Statistics();
  static void End_Frame_Statistics();
  static unsigned Get_Last_Frame_Matrix_Changes() { return last_frame_matrix_changes; }
  static unsigned Get_Last_Frame_Material_Changes() { return last_frame_material_changes; }
  static unsigned Get_Last_Frame_Vertex_Buffer_Changes() { return last_frame_vertex_buffer_changes; }
  static unsigned Get_Last_Frame_Index_Buffer_Changes() { return last_frame_index_buffer_changes; }
  static unsigned Get_Last_Frame_Light_Changes() { return last_frame_light_changes; }
  static unsigned Get_Last_Frame_Texture_Changes() { return last_frame_texture_changes; }
  static unsigned Get_Last_Frame_Render_State_Changes() { return last_frame_render_state_changes; }
  static unsigned Get_Last_Frame_Texture_Stage_State_Changes() { return last_frame_texture_stage_state_changes; }
  static unsigned Get_Last_Frame_DX8_Calls() { return last_frame_number_of_DX8_calls; }
  static unsigned Get_Last_Frame_Draw_Calls() { return last_frame_draw_calls; }
  // The running counts of the current frame.
  static unsigned Get_Frame_DX8_Calls() { return number_of_DX8_calls; }
  static unsigned Get_Frame_Render_State_Changes() { return render_state_changes; }
  static unsigned Get_Frame_Texture_Stage_State_Changes() { return texture_stage_state_changes; }
  static unsigned Get_Frame_Matrix_Changes() { return matrix_changes; }
  static unsigned Get_Frame_Light_Changes() { return light_changes; }
  static unsigned Get_Frame_Vertex_Buffer_Changes() { return vertex_buffer_changes; }
  static unsigned Get_Frame_Index_Buffer_Changes() { return index_buffer_changes; }
  static unsigned Get_Frame_Draw_Calls() { return draw_calls; }
  static unsigned Get_Last_Frame_Polygons();
  static unsigned Get_Last_Frame_Vertices();

  // The engine's state-logging switch: while on, every state that reaches the device is reported
  // with its value's name.
  static void Set_State_Logging(bool on) { StateLogging = on; }
  // Appends the symbolic name of a state's value.
  static void Get_Render_State_Value_Name(StringClass& name, D3DRENDERSTATETYPE state, DWORD value);
  static void Get_Texture_Stage_State_Value_Name(StringClass& name, D3DTEXTURESTAGESTATETYPE state, DWORD value);

 private:

  static void Reset_Statistics();
  static void Enumerate_Devices();
  static bool Find_Z_Mode(D3DFORMAT adapter_format, D3DFORMAT back_format, D3DFORMAT* z_format);
  static bool Test_Z_Mode(D3DFORMAT adapter_format, D3DFORMAT back_format, D3DFORMAT z_format);
  static bool Create_Device();
  static void Release_Device();
  static void Reset_Sequence();
  static void Set_Default_Global_Render_States();
  static void Forget_Device_State();
  static void Draw(D3DPRIMITIVETYPE type, unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                   unsigned vertex_count);
  static void Draw_Sorting_IB_VB(D3DPRIMITIVETYPE type, unsigned start_index, unsigned polygon_count,
                                 unsigned min_vertex_index, unsigned vertex_count);
  static void Apply_Light_Changes();

  static Direct3DCreateFunction CreateFunction;
  static IDirect3D8* D3DInterface;
  static IDirect3DDevice8* D3DDevice;
  static HWND Hwnd;
  static bool IsInitted;
  static bool IsDeviceLost;
  static std::thread::id MainThreadID;
  static int CurRenderDevice;
  static int ResolutionWidth;
  static int ResolutionHeight;
  static int BitDepth;
  static bool IsWindowed;
  static D3DPRESENT_PARAMETERS PresentParameters;
  static D3DDISPLAYMODE DesktopMode;
  static DWORD BehaviorFlags;
  static D3DADAPTER_IDENTIFIER8 CurrentAdapterIdentifier;
  static DX8CapsClass* CurrentCaps;
  static std::vector<RenderDeviceDescClass> RenderDeviceList;
  static std::vector<StringClass> RenderDeviceNameTable;
  static std::vector<StringClass> RenderDeviceShortNameTable;

  static void Release_Render_Targets();
  static void Save_Default_Targets();

  static IDirect3DSurface8* DefaultRenderTarget;
  static IDirect3DSurface8* DefaultDepthBuffer;
  static IDirect3DSurface8* CurrentRenderTarget;
  static IDirect3DSurface8* CurrentDepthBuffer;
  static bool IsRenderToTexture;

  static RenderStateStruct RenderState;
  static uint32_t RenderStateChanged;
  static DWORD RenderStates[256];
  static DWORD TextureStageStates[MAX_TEXTURE_STAGES][32];
  static IDirect3DBaseTexture8* Textures[MAX_TEXTURE_STAGES];
  static Matrix4 DX8Transforms[2];  // world and view as last sent
  static bool CurrentDX8LightEnables[MAX_LIGHTS];
  static uint8_t VertexShaderConstants[VERTEX_SHADER_CONSTANTS][16];
  static uint8_t PixelShaderConstants[PIXEL_SHADER_CONSTANTS][16];
  static DWORD Vertex_Shader;
  static DWORD Pixel_Shader;
  static Matrix4 ProjectionMatrix;
  static float ZNear;
  static float ZFar;
  static bool DrawingEnabled;
  static bool ShaderFullApply;
  static bool StateLogging;
  static inline bool FogEnable = false;
  static inline DWORD FogColor = 0;
  static inline Vector3 AmbientColor{0.0f, 0.0f, 0.0f};

  static unsigned matrix_changes, material_changes, vertex_buffer_changes, index_buffer_changes, light_changes,
      texture_changes, render_state_changes, texture_stage_state_changes, number_of_DX8_calls, draw_calls;
  static unsigned last_frame_matrix_changes, last_frame_material_changes, last_frame_vertex_buffer_changes,
      last_frame_index_buffer_changes, last_frame_light_changes, last_frame_texture_changes,
      last_frame_render_state_changes, last_frame_texture_stage_state_changes, last_frame_number_of_DX8_calls,
      last_frame_draw_calls;
};
