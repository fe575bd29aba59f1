#pragma once
// What the device layer asks of the subsystems above it (meshes and shaders, models and particles,
// the texture loader, the 2D renderer, the window layer, the browser component). Each entry is
// filled by its owner when it starts; an empty entry does nothing (or answers "no"), so the device
// layer runs on its own until they exist.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "Qflib/refcount.h"
#include "platform/d3d8/d3d8.h"

// The base of the engine's textures; the texture module derives TextureClass from it.
class TextureBaseClass : public RefCountedClass {
 public:
  // Binds the texture and its sampler settings to a stage 0..7; the base binds nothing.
  virtual int Apply(unsigned /*stage*/) { return 0; }
};

// A vertex material as the wrapper sees it; the mesh subsystem's VertexMaterialClass derives from it.
class VertexMaterialBaseClass : public RefCountedClass {
 public:
  // Makes the material current on the device (material, lighting, the stages' mappers).
  virtual void Apply() = 0;
};

struct DX8DeviceHooks {
  // At device creation, called in this order.
  void (*Create_Missing_Texture)() = nullptr;            // placeholder texture for failed loads
  void (*Init_Texture_Filters)() = nullptr;              // filter tables for the global level (also after a reset)
  void (*Mesh_Renderer_Init)() = nullptr;
  void (*Shader_Renderer_Init)() = nullptr;
  void (*Box_Material_Init)() = nullptr;                 // the box objects' shared material
  void (*Vertex_Material_Init_Presets)() = nullptr;
  void (*Point_Group_Init_Shared_Tables)() = nullptr;
  void (*Shatter_System_Init)() = nullptr;
  void (*Texture_Loader_Start)() = nullptr;

  // At device release, called in this order.
  void (*Texture_Loader_Stop)() = nullptr;
  void (*Sorting_Renderer_Deinit)() = nullptr;           // frees the sorting pool
  void (*Shatter_System_Shutdown)() = nullptr;
  void (*Point_Group_Free_Shared_Tables)() = nullptr;
  void (*Vertex_Material_Shutdown_Presets)() = nullptr;
  void (*Box_Material_Release)() = nullptr;
  void (*Shader_Renderer_Shutdown)() = nullptr;
  void (*Mesh_Renderer_Shutdown)() = nullptr;
  void (*Release_Missing_Texture)() = nullptr;

  // Around a device reset.
  void (*Invalidate_Textures)() = nullptr;               // every texture drops its device texture
  void (*Release_Recreatable_Textures)() = nullptr;      // default-pool textures go before the reset
  void (*Shader_Renderer_Release_Resources)() = nullptr;
  void (*Shader_Renderer_Reacquire_Resources)() = nullptr;
  void (*Recreate_Textures)() = nullptr;                 // and come back after it

  // When a buffer cannot be created: free what is stale before the one retry.
  void (*Release_Unused_Textures)(uint32_t unused_ms) = nullptr;
  void (*Mesh_Renderer_Invalidate)() = nullptr;          // drops the cached per-mesh buffers

  // Drawing.
  void (*Apply_Shader)(uint32_t shader) = nullptr;       // sends the states of a packed shader word
  void (*Apply_Null_Material)() = nullptr;               // lighting off, default material
  // Defers an indexed triangle batch of the bound sorting buffers for back-to-front drawing.
  void (*Sorting_Insert_Triangles)(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                                   unsigned vertex_count) = nullptr;
  // Left empty (a platform part): the outside browser component does not exist on this platform, so there is no page
  // to draw around the scene.
  void (*Browser_Pre_Scene)() = nullptr;
  void (*Browser_End_Scene)() = nullptr;

  // The 2D renderer's screen rectangle.
  void (*Set_Screen_Rect)(const RECT& rect) = nullptr;
  // The window layer: gives the window the style and size of the mode (windowed or full screen);
  // `resize` asks for a windowed window to be sized to the client area width x height.
  void (*Prepare_Window)(HWND window, bool windowed, int width, int height, bool resize) = nullptr;
  // The desktop gamma ramp, for devices without full-screen gamma.
  void (*Set_Desktop_Gamma_Ramp)(const D3DGAMMARAMP& ramp) = nullptr;
};

// The one table; owners fill their entries at start-up and clear them at shut-down.
extern DX8DeviceHooks DX8Hooks;

// The device layer's slots (DX8Hooks, the material pass's fog step, the 3D fonts' data lookup) for the
// start-up check (Qflib/hook_census.h).
HookSlotTable Device_Hook_Slots();
