#pragma once
// QF3D: the engine's static front. It brings the engine up for one window, selects the display
// device and mode through the wrapper, runs the frame cycle the application drives once a frame
// (Sync with the program clock, Begin_Render, one Render per scene and camera or per single object,
// End_Render with present), keeps the engine-wide settings the renderers read, and shuts everything
// down in a fixed order. Main thread only.
//
// Result codes: 0 success, 5 failure. In lite mode (or before Init) the frame operations do nothing
// and return 0, so that a lite or failed start never reaches the device.
//
// Layering: the engine core calls the device layer (the wrapper, buffers, statistics); the device
// layer never calls up into the engine core. What later subsystems provide goes through QF3DHooks
// (engine/core/qf3d_hooks.h) and the device layer's DX8Hooks.

#include <cstdint>

#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class CameraClass;
class RenderContextClass;
class RenderObjClass;
class SceneClass;
class StaticSortListClass;

class QF3D {
 public:
  QF3D() = delete;

  enum : int { QF3D_ERROR_OK = 0, QF3D_ERROR_GENERIC = 5 };

  // ---- life cycle ----
  static int Init(HWND window, void* ignored = nullptr, bool lite = false);
  static int Shutdown();
  static int Set_Device_Resolution(int device = -1, int width = -1, int height = -1, int bits = -1,
                                   int windowed = -1, bool resize_window = false);
  static int Reset_Device();
  // What the engine core gives the device layer and its own hook table: the texture module's device
  // entries, the box objects' material, the 2D renderer's screen rectangle, the texture loader's frame
  // step, the recreatable-texture list, dazzles, 3D font data, and the window steps of a mode change
  // (engine/core/device_window.h). Init fills those that are still empty, the window steps aside;
  // Remove_Hooks clears them all.
  static void Install_Hooks();
  static void Remove_Hooks();

  // ---- frame cycle ----
  static void Sync(uint32_t time_ms);
  static int Begin_Render(bool clear, bool clear_z_stencil, const Vector3& color = Vector3(0, 0, 0),
                          void (*network_callback)() = nullptr);
  static int Render(SceneClass* scene, CameraClass* camera, bool clear = false, bool clear_z_stencil = false,
                    const Vector3& color = Vector3(0, 0, 0));
  static int Render(RenderObjClass& obj, RenderContextClass& context);
  static int End_Render(bool present = true);
  // A part of the frame drawn again only from its first change on: of the clears and draws between
  // the two calls, the longest beginning that comes out as it did the last time in the same slot (0 to
  // 7) is put back by the device from its copy of the render target instead of drawn. Such a part
  // starts with the clear of the whole target (Begin_Render); the device draws any other as it comes.
  static void Begin_Reused_Layer(int slot);
  static void End_Reused_Layer();
  // The top layer: screen objects (2D bitmaps, placed in the screen's normalised coordinates) drawn over
  // everything else of every presented frame, after all its scenes, whichever view draws the frame: the
  // pointer that the program draws. An object is drawn while it stands in a scene (its owner's say on
  // whether it shows), and is held (one reference) from its Add to its Remove.
  static void Add_To_Top_Layer(RenderObjClass* obj);
  static void Remove_From_Top_Layer(RenderObjClass* obj);
  // True while the top layer draws: its objects draw only then, not with the scene they stand in.
  static bool Is_Drawing_Top_Layer();

  // ---- queries ----
  static HWND Get_Window() { return Window; }
  static bool Is_Initted() { return IsInitted; }
  static bool Is_Lite() { return Lite; }
  static bool Is_Windowed();
  static int Get_Render_Device_Count();
  static void Get_Device_Resolution(int& width, int& height, int& bits, bool& windowed);
  static void Get_Render_Target_Resolution(int& width, int& height, int& bits, bool& windowed);
  static int Get_Texture_Bit_Depth() { return 16; }
  static void Pixel_To_Screen(int x, int y, float* screen_x, float* screen_y);
  static uint32_t Get_Sync_Time() { return SyncTime; }
  static uint32_t Get_Previous_Sync_Time() { return PreviousSyncTime; }
  static uint32_t Get_Frame_Time() { return SyncTime - PreviousSyncTime; }
  static uint32_t Get_Frame_Count() { return FrameCount; }

  // ---- settings ----
  static void Enable_Sorting(bool on);
  static bool Is_Sorting_Enabled() { return SortingEnabled; }
  static void Enable_Static_Sort_Lists(bool on) { StaticSortListsEnabled = on; }
  static bool Are_Static_Sort_Lists_Enabled() { return StaticSortListsEnabled; }
  static void Enable_Sort_Levels_From_Blend_Modes_On_Load(bool on) { AutoSortLevelOnLoad = on; }
  static bool Are_Sort_Levels_From_Blend_Modes_On_Load() { return AutoSortLevelOnLoad; }
  static void Enable_Overbright_Modify_On_Load(bool on) { ModulateTwiceOnLoad = on; }
  static bool Is_Overbright_Modify_On_Load_Enabled() { return ModulateTwiceOnLoad; }
  // The texture switches are the texture module's own (TextureClass): these read and write them there.
  static void Enable_Background_Texture_Loading(bool on);
  static bool Is_Background_Texture_Loading_Enabled();
  static void Enable_Texturing(bool on);
  static bool Is_Texturing_Enabled();
  static bool Are_Decals_Enabled() { return DecalsEnabled; }
  static float Get_Decal_Rejection_Distance() { return DecalRejectionDistance; }
  static float Get_Default_Size_Factor() { return DefaultSizeFactor; }
  static int Get_Prelit_Mode() { return PrelitMode; }
  // The level is kept by the frame statistics (which count N-patch polygons by it).
  static void Set_NPatch_Level(uint32_t level);
  static uint32_t Get_NPatch_Level();
  static int Get_NPatch_Gap_Filling_Mode() { return NPatchGapFillingMode; }
  // A negative reduction is none.
  static void Set_Texture_Reduction(int value);
  static int Get_Texture_Reduction();
  static bool Is_Large_Texture_Extra_Reduction_Enabled();
  static void Set_Texture_Filter(int mode);
  static int Get_Texture_Filter();
  static void Set_Gamma(float gamma, float brightness, float contrast, bool calibrate = true);
  // Also moves the 2D renderers half a pixel (see Draw2DClass).
  static void Set_Screen_Bias(bool on);
  static bool Get_Screen_Bias();

  // ---- screen shots and movie capture ----
  // Writes the window's picture as <base><nn>.tga, .bmp or .jpg (format 0, 1, 2; others do nothing)
  // under the first free number, through a gamma table (1 or 0: unchanged).
  static void Make_Screen_Shot(const char* base_name, float gamma = 1.0f, int format = 0);
  // Records the window into an uncompressed AVI movie, one frame per Begin_Render, until
  // End_Movie_Capture; false, reported, when the movie cannot be started.
  static bool Begin_Movie_Capture(const char* file_name, int frames_per_second = 15);
  static void Update_Movie_Capture();
  static void End_Movie_Capture();
  static bool Is_Capturing();

  static void Invalidate_Mesh_Cache();
  static void Invalidate_Textures();
  static void Invalidate_Textures_And_Meshes();

  // ---- static sort lists ----
  static void Add_To_Static_Sort_List(RenderObjClass* obj, unsigned sort_level);
  static void Set_Static_Sort_List(StaticSortListClass* list);
  static void Reset_Static_Sort_List();
  static StaticSortListClass* Get_Static_Sort_List() { return CurrentStaticSortList; }

  // The name of the dazzle definitions file read by Init.
  static constexpr const char* DAZZLE_INI = "DAZZLE.INI";

 private:
  static void Flush_Renderers(RenderContextClass& context);

  static HWND Window;
  static bool Lite;
  static bool IsInitted;
  static uint32_t SyncTime;
  static uint32_t PreviousSyncTime;
  static uint32_t FrameCount;
  static StaticSortListClass* DefaultStaticSortList;
  static StaticSortListClass* CurrentStaticSortList;

  static bool SortingEnabled;
  static bool StaticSortListsEnabled;
  static bool AutoSortLevelOnLoad;
  static bool ModulateTwiceOnLoad;
  static bool DecalsEnabled;
  static float DecalRejectionDistance;
  static float DefaultSizeFactor;
  static int PrelitMode;
  static int NPatchGapFillingMode;
};
