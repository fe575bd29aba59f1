#pragma once
// What the engine core asks of the subsystems that are built on it: the asset manager, the mesh and
// shader-library renderers, the depth-sorting renderer, the level-of-detail optimizer, textures and
// their loader, dazzles, animated sounds and movie capture. Each entry is filled by its owner when it
// starts; an empty entry does nothing (or answers "none"), so the engine core runs on its own until
// they exist. The device layer's own table (engine/device/dx8hooks.h) carries what happens at device
// creation and release.

#include "Qflib/hook_census.h"

class CameraClass;
class HTreeClass;
class INIClass;
class RenderObjClass;
class VertexMaterialBaseClass;

struct QF3DEngineHooks {
  // ---- asset manager ----
  // A new object of the named model (one reference for the caller), or null. Also "NULL" for the
  // null object.
  RenderObjClass* (*Create_Render_Obj)(const char* name) = nullptr;
  void (*Free_Assets)() = nullptr;
  // Finishes every pending texture load and has every texture of the asset manager's table drop its
  // device texture, so that it loads again on next use. Empty while there is no asset manager.
  void (*Invalidate_Asset_Textures)() = nullptr;

  // ---- models ----
  // The name of a hierarchy tree (render objects' Get_HTree).
  const char* (*Get_HTree_Name)(const HTreeClass* tree) = nullptr;
  // Adds to the level-of-detail optimizer's running total cost of the frame.
  void (*LOD_Add_Total_Cost)(float cost) = nullptr;
  void (*LOD_Optimizer_Free)() = nullptr;
  void (*Animated_Sound_Init)(const char* file_name) = nullptr;  // null: the default file
  void (*Animated_Sound_Shutdown)() = nullptr;

  // ---- renderers, flushed by each render in this order ----
  void (*Mesh_Renderer_Set_Camera)(CameraClass* camera) = nullptr;
  void (*Mesh_Renderer_Flush)() = nullptr;
  void (*Shader_Renderer_Flush)() = nullptr;
  void (*Sorting_Renderer_Flush)() = nullptr;
  void (*Mesh_Renderer_Clear_Pending_Delete_Lists)() = nullptr;

  // ---- materials ----
  // A preset vertex material (0 or 1) with a reference added; null while there is none, and the
  // objects that draw with a preset then draw without a material (lighting off).
  VertexMaterialBaseClass* (*Get_Vertex_Material_Preset)(int index) = nullptr;

  // ---- textures ----
  // The loader's per-frame hand-over of finished textures, on the device thread.
  void (*Texture_Loader_Update)(void (*callback)()) = nullptr;
  void (*Free_Recreatable_Textures)() = nullptr;

  // ---- dazzles and capture ----
  void (*Dazzle_Init_From_INI)(INIClass& ini) = nullptr;
  void (*Dazzle_Deinit)() = nullptr;
  // Set only while a movie is being recorded (QF3D::Begin_Movie_Capture), empty otherwise.
  void (*Movie_Capture_Update)() = nullptr;
};

// The one table; owners fill their entries at start-up and clear them at shut-down.
extern QF3DEngineHooks QF3DHooks;

// The engine core's slots (QF3DHooks, the asset manager's AssetHooks, the visibility rasterizer, the
// shader steps of spheres, rings and segmented lines, the line renderer, dazzles and screen meshes)
// for the start-up check (Qflib/hook_census.h).
HookSlotTable Engine_Core_Hook_Slots();
