/*
 * Drives the engine through the device wrapper: Sync moves the clock, Begin_Render clears and
 * opens the scene, Render draws a scene or one object and flushes the renderers, and End_Render
 * adds the top layer, closes the scene and counts the frame. A full, not lite, Init has to succeed
 * first, because the render steps test IsInitted and otherwise return success without reaching the
 * device. Other subsystems are called through two hook tables, whose entries are tested for null
 * before use. The clock, the settings, the current sort list and the top layer are static state
 * shared by all callers.
 */
#include "engine/core/qf3d.h"

#include <algorithm>
#include <array>
#include <new>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/device_window.h"
#include "engine/core/font_assets.h"
#include "engine/core/lightenv.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/core/sortlist.h"
#include "engine/core/still_frame.h"
#include "engine/device/draw2d.h"
#include "engine/device/font3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/formatconv.h"
#include "engine/device/frame_statistics.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

QF3DEngineHooks QF3DHooks;

HWND QF3D::Window = nullptr;
bool QF3D::Lite = false;
bool QF3D::IsInitted = false;
uint32_t QF3D::SyncTime = 0;
uint32_t QF3D::PreviousSyncTime = 0;
// Counts End_Render calls, presented or not, and is not set back by Shutdown.
uint32_t QF3D::FrameCount = 0;

namespace {

// The objects drawn over every frame (Add_To_Top_Layer).
struct TopLayer {
  // Holds one reference to each object, in the order they were added, which is also the order they
  // are drawn in.
  std::vector<RenderObjClass*> Objects;
  // Made by the first Draw_Top_Layer that finds the list filled; null before that and after
  // Shutdown.
  CameraClass* Camera = nullptr;
  bool Drawing = false;
};

// The layer is built at the first call, so its use does not depend on the order in which static
// objects are constructed.
TopLayer& Top() {
  static TopLayer layer;
  return layer;
}

// The layer's camera goes with the engine; its objects are their owners'.
void Release_Top_Layer_Camera() {
  if (Top().Camera != nullptr) Top().Camera->Release_Ref();
  // Cleared so that a draw after a new Init makes a fresh camera instead of using the released
  // one.
  Top().Camera = nullptr;
}

// The time the picture stood still (frames synced but not drawn), which the textures do not age by.
uint32_t StillSpell = 0;
}  // namespace
// Owned here: Init creates it and Shutdown deletes it.
StaticSortListClass* QF3D::DefaultStaticSortList = nullptr;
// Only borrowed: it is the default list or one given to Set_Static_Sort_List, and is null when
// there is no default list either.
StaticSortListClass* QF3D::CurrentStaticSortList = nullptr;

bool QF3D::SortingEnabled = true;
bool QF3D::StaticSortListsEnabled = false;
bool QF3D::AutoSortLevelOnLoad = false;
bool QF3D::ModulateTwiceOnLoad = false;
bool QF3D::DecalsEnabled = true;
float QF3D::DecalRejectionDistance = 1000000.0f;
float QF3D::DefaultSizeFactor = 1.0f;
int QF3D::PrelitMode = 1;
int QF3D::NPatchGapFillingMode = 1;

// ---------------------------------------------------------------------------------------------
// Life cycle.

namespace {

// The entries Install_Hooks fills besides the window steps; Init fills those among them that are empty.
void Fill_Core_Entries() {
  // These assignments overwrite whatever the entries held, which is why Init copies the tables
  // first and puts the filled entries back afterwards.
  TextureClass::Install_Hooks();
  DX8Hooks.Box_Material_Init = &BoxRenderObjClass::Init;
  DX8Hooks.Box_Material_Release = &BoxRenderObjClass::Shutdown;
  DX8Hooks.Set_Screen_Rect = &Draw2DClass::Set_Screen_Resolution;
  QF3DHooks.Texture_Loader_Update = &Texture_Loader_Service_Frame_Start;
  QF3DHooks.Free_Recreatable_Textures = &TextureClass::Free_Recreatable_Texture_List;
  QF3DHooks.Dazzle_Init_From_INI = [](INIClass& ini) { DazzleRenderObjClass::Init_From_INI(&ini); };
  QF3DHooks.Dazzle_Deinit = &DazzleRenderObjClass::Deinit;
  Font3DInstanceClass::Find_Font_Data = &FontAssetsClass::Get_Font3DData;
}

// Pointers to members that all have the type void (*)(), so that one loop can restore them. An
// entry of another type cannot join the array and needs a line of its own in Keep_Filled_Hooks.
constexpr auto CORE_DEVICE_ENTRIES = std::to_array<void (*DX8DeviceHooks::*)()>({
    &DX8DeviceHooks::Create_Missing_Texture, &DX8DeviceHooks::Release_Missing_Texture,
    &DX8DeviceHooks::Init_Texture_Filters, &DX8DeviceHooks::Texture_Loader_Start, &DX8DeviceHooks::Texture_Loader_Stop,
    &DX8DeviceHooks::Invalidate_Textures, &DX8DeviceHooks::Release_Recreatable_Textures,
    &DX8DeviceHooks::Recreate_Textures, &DX8DeviceHooks::Box_Material_Init, &DX8DeviceHooks::Box_Material_Release});

// Puts back every entry of Fill_Core_Entries that was filled before it ran.
void Keep_Filled_Hooks(const DX8DeviceHooks& device, const QF3DEngineHooks& engine,
                       Font3DDataClass* (*find_font_data)(const char*)) {
  // Only entries that were not null are put back. One that a program set before Init therefore
  // survives, and one that was empty keeps the default just filled in.
  for (auto entry : CORE_DEVICE_ENTRIES)
    if (device.*entry) DX8Hooks.*entry = device.*entry;
  if (device.Release_Unused_Textures) DX8Hooks.Release_Unused_Textures = device.Release_Unused_Textures;
  if (device.Set_Screen_Rect) DX8Hooks.Set_Screen_Rect = device.Set_Screen_Rect;
  if (engine.Texture_Loader_Update) QF3DHooks.Texture_Loader_Update = engine.Texture_Loader_Update;
  if (engine.Free_Recreatable_Textures) QF3DHooks.Free_Recreatable_Textures = engine.Free_Recreatable_Textures;
  if (engine.Dazzle_Init_From_INI) QF3DHooks.Dazzle_Init_From_INI = engine.Dazzle_Init_From_INI;
  if (engine.Dazzle_Deinit) QF3DHooks.Dazzle_Deinit = engine.Dazzle_Deinit;
  if (find_font_data) Font3DInstanceClass::Find_Font_Data = find_font_data;
}

}  // namespace

// Unlike Init, this replaces entries that are already filled, and it adds the two window steps,
// which Init leaves alone.
void QF3D::Install_Hooks() {
  Fill_Core_Entries();
  DX8Hooks.Prepare_Window = &Prepare_Device_Window;
  DX8Hooks.Set_Desktop_Gamma_Ramp = &Set_Desktop_Gamma_Ramp;
}

// Empties the entries whoever filled them. Other entries of QF3DHooks, such as Free_Assets or the
// mesh renderer's, are not touched here.
void QF3D::Remove_Hooks() {
  TextureClass::Remove_Hooks();
  DX8Hooks.Box_Material_Init = nullptr;
  DX8Hooks.Box_Material_Release = nullptr;
  DX8Hooks.Set_Screen_Rect = nullptr;
  DX8Hooks.Prepare_Window = nullptr;
  DX8Hooks.Set_Desktop_Gamma_Ramp = nullptr;
  QF3DHooks.Texture_Loader_Update = nullptr;
  QF3DHooks.Free_Recreatable_Textures = nullptr;
  QF3DHooks.Dazzle_Init_From_INI = nullptr;
  QF3DHooks.Dazzle_Deinit = nullptr;
  Font3DInstanceClass::Find_Font_Data = nullptr;
}

int QF3D::Init(HWND window, void* /*ignored*/, bool lite) {
  Window = window;
  Lite = lite;
  // Runs before the device is created, as do the hooks below, so that device creation finds both
  // ready.
  Init_Format_Tables();
  // What device creation, reset and release do for textures and the box objects' material, the
  // texture loader's per-frame hand-over, dazzles and 3D fonts (entries already filled stay).
  const DX8DeviceHooks device_before = DX8Hooks;
  // Both copies and the font pointer must be taken before Fill_Core_Entries; taken later they
  // would hold the defaults, and a program's own entries would be lost.
  const QF3DEngineHooks engine_before = QF3DHooks;
  Font3DDataClass* (*const fonts_before)(const char*) = Font3DInstanceClass::Find_Font_Data;
  Fill_Core_Entries();
  Keep_Filled_Hooks(device_before, engine_before, fonts_before);
  // On failure IsInitted is not set, so after a first failed start the render steps do nothing.
  // Window, Lite and the hooks stay as set above.
  if (!DX8Wrapper::Init(window, lite)) return QF3D_ERROR_GENERIC;

  if (!lite && TheFileFactory) {
    if (FileClass* file = TheFileFactory->Get_File(DAZZLE_INI)) {
      // A missing file is no error: the dazzle definitions are just not read. The file object goes
      // back to the factory in either case.
      if (file->Is_Available()) {
        INIClass ini(*file);
        if (QF3DHooks.Dazzle_Init_From_INI) QF3DHooks.Dazzle_Init_From_INI(ini);
      }
      TheFileFactory->Return_File(file);
    }
  }

  // A second Init without a Shutdown replaces the old list here instead of leaking it; deleting
  // null does nothing.
  delete DefaultStaticSortList;
  // If memory runs out the pointer is null and Init still succeeds, since adding to the list and
  // flushing it both test for null.
  DefaultStaticSortList = new (std::nothrow) StandardSortListClass;
  CurrentStaticSortList = DefaultStaticSortList;

  if (!lite) {
    if (QF3DHooks.Animated_Sound_Init) QF3DHooks.Animated_Sound_Init(nullptr);
    // Set in full mode only. In lite mode it stays unset, and that is what turns Begin_Render,
    // Render and End_Render into steps that just return success.
    IsInitted = true;
  }
  return QF3D_ERROR_OK;
}

int QF3D::Shutdown() {
  // Assets, fonts and recreatable textures are freed while the device still exists;
  // DX8Wrapper::Shutdown comes after them because what they release may belong to it.
  if (QF3DHooks.LOD_Optimizer_Free) QF3DHooks.LOD_Optimizer_Free();
  if (!Lite && QF3DHooks.Dazzle_Deinit) QF3DHooks.Dazzle_Deinit();
  if (QF3DHooks.Free_Assets) QF3DHooks.Free_Assets();
  FontAssetsClass::Release_All();
  if (QF3DHooks.Free_Recreatable_Textures) QF3DHooks.Free_Recreatable_Textures();
  if (!Lite) DX8Wrapper::Shutdown();
  delete DefaultStaticSortList;
  DefaultStaticSortList = nullptr;
  // The current list may be the default one just deleted, so both pointers are cleared together. A
  // list set by a caller is not deleted, only forgotten.
  CurrentStaticSortList = nullptr;
  Release_Top_Layer_Camera();
  if (QF3DHooks.Animated_Sound_Shutdown) QF3DHooks.Animated_Sound_Shutdown();
  IsInitted = false;
  // The frame clock ends with the engine: a later start in this process measures its first frame as a
  // fresh process does, not from this run's last sync (a clock started again would give that frame a
  // negative length, which the texts' timers and effects take as a very long wait).
  SyncTime = PreviousSyncTime = 0;
  StillSpell = 0;
  return QF3D_ERROR_OK;
}

int QF3D::Set_Device_Resolution(int device, int width, int height, int bits, int windowed, bool resize_window) {
  return DX8Wrapper::Set_Device_Resolution(device, width, height, bits, windowed, resize_window) ? QF3D_ERROR_OK
                                                                                                : QF3D_ERROR_GENERIC;
}

int QF3D::Reset_Device() { return DX8Wrapper::Reset_Device() ? QF3D_ERROR_OK : QF3D_ERROR_GENERIC; }

// ---------------------------------------------------------------------------------------------
// Frame cycle.

namespace {

// Engine time less the still time. If the last drawn frame was synced at 1000 and still syncs run
// to 1500, StillSpell has grown by 500 and this clock still reads 1000.
uint32_t Texture_Clock() { return QF3D::Get_Sync_Time() - StillSpell; }

}  // namespace

void QF3D::Sync(uint32_t time_ms) {
  // The old time has to move over before the new one is stored, because Get_Frame_Time is the
  // difference of the two. Syncing at 1000 and then 1016 gives a frame of 16.
  PreviousSyncTime = SyncTime;
  SyncTime = time_ms;
  TextureMapperClass::Set_Sync_Time(time_ms);
  // Textures age and drop out on the engine clock, while frames are drawn.
  TextureClass::Set_Clock(&Texture_Clock);
}

void QF3D_Sync_Still(uint32_t time_ms) {
  // Must come before Sync: Get_Sync_Time still returns the last time here, so the difference is
  // the length of this still step. After Sync it would be 0.
  StillSpell += time_ms - QF3D::Get_Sync_Time();
  QF3D::Sync(time_ms);
}

int QF3D::Begin_Render(bool clear, bool clear_z_stencil, const Vector3& color, void (*network_callback)()) {
  if (!IsInitted) return QF3D_ERROR_OK;
  ProfileScopeClass scope("QF3D::Begin_Render");
  Reset_Frame_Alloc_Counters();
  // The texture loader's step runs before the scene opens and receives the caller's callback.
  if (QF3DHooks.Texture_Loader_Update) QF3DHooks.Texture_Loader_Update(network_callback);
  VertexBufferLockClass::Reset(true);
  IndexBufferLockClass::Reset(true);
  FrameStatistics::Begin_Statistics();
  if (QF3DHooks.Movie_Capture_Update) QF3DHooks.Movie_Capture_Update();
  // Direct3D clears only inside the current viewport, and the last camera may have left a smaller
  // one. The viewport is therefore set to the whole render target first.
  if (clear || clear_z_stencil) {
    int width = 0, height = 0, bits = 0;
    bool windowed = false;
    Get_Render_Target_Resolution(width, height, bits, windowed);
    D3DVIEWPORT8 vp{};
    // A negative size would turn into a huge unsigned number, so it is raised to 0.
    vp.Width = DWORD(std::max(width, 0));
    vp.Height = DWORD(std::max(height, 0));
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    DX8Wrapper::Set_Viewport(&vp);
    DX8Wrapper::Clear(clear, clear_z_stencil, color, 1.0f, 0);
  }
  DX8Wrapper::Begin_Scene();
  return QF3D_ERROR_OK;
}

// Draws what the renderers collected during a Render call. The order matters for the picture:
// meshes and shader meshes first, then the static sort list, then the sorted polygons over them.
void QF3D::Flush_Renderers(RenderContextClass& context) {
  if (QF3DHooks.Mesh_Renderer_Flush) QF3DHooks.Mesh_Renderer_Flush();
  if (QF3DHooks.Shader_Renderer_Flush) QF3DHooks.Shader_Renderer_Flush();
  if (CurrentStaticSortList) {
    const bool enabled = StaticSortListsEnabled;
    // The switch is off while the list draws, so that objects which test it draw themselves now
    // instead of being put back on a list. The earlier value is restored afterwards.
    StaticSortListsEnabled = false;
    CurrentStaticSortList->Render_And_Clear(context);
    StaticSortListsEnabled = enabled;
  }
  if (QF3DHooks.Sorting_Renderer_Flush) QF3DHooks.Sorting_Renderer_Flush();
  // Comes last, after the flushes above have finished with the renderer's lists.
  if (QF3DHooks.Mesh_Renderer_Clear_Pending_Delete_Lists) QF3DHooks.Mesh_Renderer_Clear_Pending_Delete_Lists();
}

// Draws one scene through one camera inside an open frame. A missing scene or camera is reported
// and skipped, and the result is still success.
int QF3D::Render(SceneClass* scene, CameraClass* camera, bool clear, bool clear_z_stencil, const Vector3& color) {
  if (!IsInitted) return QF3D_ERROR_OK;
  if (REPORT_IF(scene == nullptr || camera == nullptr)) return QF3D_ERROR_OK;
  ProfileScopeClass scope("QF3D::Render");
  // The camera is updated before the context is built and before Apply hands its view to the
  // device, so both work with this frame's camera.
  camera->On_Frame_Update();
  RenderContextClass context(*camera);
  camera->Apply();
  if (clear || clear_z_stencil) DX8Wrapper::Clear(clear, clear_z_stencil, color, 1.0f, 0);

  switch (scene->Get_Polygon_Mode()) {
    case SceneClass::POINT: DX8Wrapper::Set_DX8_Render_State(D3DRS_FILLMODE, D3DFILL_POINT); break;
    case SceneClass::LINE: DX8Wrapper::Set_DX8_Render_State(D3DRS_FILLMODE, D3DFILL_WIREFRAME); break;
    case SceneClass::FILL: DX8Wrapper::Set_DX8_Render_State(D3DRS_FILLMODE, D3DFILL_SOLID); break;
    // For a mode not listed, the fill mode set by an earlier draw stays in force.
    default: break;
  }

  // The ambient light goes to the device layer twice: as a vector for the wrapper and as a packed
  // colour in the render state.
  const Vector3& ambient = scene->Get_Ambient_Light();
  DX8Wrapper::Set_Ambient(ambient);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENT, DX8Wrapper::Convert_Color(ambient));

  if (QF3DHooks.Mesh_Renderer_Set_Camera) QF3DHooks.Mesh_Renderer_Set_Camera(&context.Camera);
  scene->Render(context);
  Flush_Renderers(context);
  return QF3D_ERROR_OK;
}

// Draws one object without a scene: no clear, no ambient setting, and solid fill whatever mode the
// last scene used. Lights are set only when the context brings a light environment; otherwise the
// wrapper's present ones stay.
int QF3D::Render(RenderObjClass& obj, RenderContextClass& context) {
  if (!IsInitted) return QF3D_ERROR_OK;
  ProfileScopeClass scope("QF3D::Render");
  {
    ProfileScopeClass update("On_Frame_Update");
    obj.On_Frame_Update();
  }
  context.Camera.Apply();
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FILLMODE, D3DFILL_SOLID);
  if (context.light_environment) {
    const DX8LightEnvironmentDescClass desc = context.light_environment->Get_Device_Description();
    DX8Wrapper::Set_Light_Environment(&desc, true);
  }
  if (QF3DHooks.Mesh_Renderer_Set_Camera) QF3DHooks.Mesh_Renderer_Set_Camera(&context.Camera);
  obj.Render(context);
  // Flushing here, for a single object, means its queued polygons are drawn before the next Render
  // call starts.
  Flush_Renderers(context);
  return QF3D_ERROR_OK;
}

void QF3D::Begin_Reused_Layer(int slot) {
  // Without a full Init there may be no device to ask for, so the call ends before it reaches the
  // wrapper.
  if (!IsInitted) return;
  plat::d3d8::Begin_Reused_Layer(DX8Wrapper::_Get_D3D_Device8(), slot);
}

void QF3D::End_Reused_Layer() {
  if (!IsInitted) return;
  plat::d3d8::End_Reused_Layer(DX8Wrapper::_Get_D3D_Device8());
}

namespace {

// Draws the top layer's objects that stand in a scene, with a camera that shows the screen's normalised
// coordinates as the 2D bitmaps keep them (a unit square at unit distance).
void Draw_Top_Layer() {
  TopLayer& top = Top();
  if (top.Objects.empty()) return;
  if (top.Camera == nullptr) {
    top.Camera = new CameraClass;
    // The camera stands at z = 1 and looks towards -z, so at distance 1 its view plane from -1 to
    // 1 lies exactly on z = 0. An object at x = 1, z = 0 touches the right edge. The clip planes
    // let through z from 0.9 down to -9.
    top.Camera->Set_View_Plane(Vector2(-1.0f, -1.0f), Vector2(1.0f, 1.0f));
    top.Camera->Set_Position(Vector3(0.0f, 0.0f, 1.0f));
    top.Camera->Set_Clip_Planes(0.1f, 10.0f);
  }
  // Checked before anything is drawn, so that a frame with no visible object does not make the
  // device keep a copy of the picture.
  bool any = false;
  for (RenderObjClass* obj : top.Objects) any = any || obj->Is_In_Scene();
  if (!any) return;
  // Pictures of the screen (screen shots, the window's box) show it without the layer.
  plat::d3d8::Keep_Frame_Under_Overlay(DX8Wrapper::_Get_D3D_Device8());
  // Has to surround the draws: an object that asks Is_Drawing_Top_Layer learns from it whether
  // this is its turn or its scene's.
  top.Drawing = true;
  // The loop runs over a copy of the list, so an Add or Remove made while an object draws does not
  // upset the iteration. An object added then is first drawn in the next presented frame.
  const std::vector<RenderObjClass*> objects = top.Objects;
  for (RenderObjClass* obj : objects) {
    if (!obj->Is_In_Scene()) continue;
    RenderContextClass context(*top.Camera);
    // Each call flushes the renderers, so an object added later is drawn after the ones before it.
    QF3D::Render(*obj, context);
  }
  top.Drawing = false;
}

}  // namespace

void QF3D::Add_To_Top_Layer(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  std::vector<RenderObjClass*>& objects = Top().Objects;
  // A second Add of the same object changes nothing and takes no reference, so a single Remove is
  // enough however often it was added.
  if (std::find(objects.begin(), objects.end(), obj) != objects.end()) return;
  obj->Add_Ref();
  objects.push_back(obj);
}

void QF3D::Remove_From_Top_Layer(RenderObjClass* obj) {
  std::vector<RenderObjClass*>& objects = Top().Objects;
  const auto found = std::find(objects.begin(), objects.end(), obj);
  if (found == objects.end()) return;
  // The entry leaves the list before the reference is released, because the release may destroy
  // the object. An object that is not in the list is ignored and loses no reference.
  objects.erase(found);
  obj->Release_Ref();
}

bool QF3D::Is_Drawing_Top_Layer() { return Top().Drawing; }

int QF3D::End_Render(bool present) {
  if (!IsInitted) return QF3D_ERROR_OK;
  ProfileScopeClass scope("QF3D::End_Render");
  // The layer draws while the scene is still open and before the last sorting flush. A frame that
  // is not presented goes without it.
  if (present) Draw_Top_Layer();
  if (QF3DHooks.Sorting_Renderer_Flush) QF3DHooks.Sorting_Renderer_Flush();
  {
    ProfileScopeClass end_scene("DX8Wrapper::End_Scene");
    DX8Wrapper::End_Scene(present);
  }
  ++FrameCount;
  {
    ProfileScopeClass statistics("End_Statistics");
    FrameStatistics::End_Statistics();
  }
  return QF3D_ERROR_OK;
}

// ---------------------------------------------------------------------------------------------
// Queries.

bool QF3D::Is_Windowed() {
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
  return windowed;
}

int QF3D::Get_Render_Device_Count() { return int(DX8Wrapper::Get_Render_Device_List().size()); }

void QF3D::Get_Device_Resolution(int& width, int& height, int& bits, bool& windowed) {
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
}

void QF3D::Get_Render_Target_Resolution(int& width, int& height, int& bits, bool& windowed) {
  DX8Wrapper::Get_Render_Target_Resolution(width, height, bits, windowed);
}

void QF3D::Pixel_To_Screen(int x, int y, float* screen_x, float* screen_y) {
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  Get_Device_Resolution(width, height, bits, windowed);
  // The upper limit is the width itself, not the last pixel, so that 1.0 can be reached. At a
  // width of 800, x = 400 gives 0.5, x = 900 is cut to 800 and gives 1.0, and x = -5 gives 0.
  x = std::clamp(x, 0, std::max(width, 0));
  y = std::clamp(y, 0, std::max(height, 0));
  // A device without a resolution has no screen to map to.
  if (screen_x) *screen_x = width > 0 ? float(x) / float(width) : 0.0f;
  if (screen_y) *screen_y = height > 0 ? float(y) / float(height) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Settings.

void QF3D::Invalidate_Mesh_Cache() {
  if (DX8Hooks.Mesh_Renderer_Invalidate) DX8Hooks.Mesh_Renderer_Invalidate();
}

void QF3D::Enable_Sorting(bool on) {
  SortingEnabled = on;
  // Called even when the setting does not change, so each call costs a rebuild of whatever the
  // mesh renderer's hook throws away.
  Invalidate_Mesh_Cache();
}

void QF3D::Set_NPatch_Level(uint32_t level) {
  level = std::clamp(level, 1u, 8u);
  // Only a change between level 1 and a higher one invalidates the meshes: 1 to 4 does, 4 to 8
  // does not. The test must come before the new level is stored, since it reads the old one.
  if ((Get_NPatch_Level() == 1) != (level == 1)) Invalidate_Mesh_Cache();
  FrameStatistics::Set_NPatches_Level(level);
}

uint32_t QF3D::Get_NPatch_Level() { return FrameStatistics::Get_NPatches_Level(); }

void QF3D::Enable_Background_Texture_Loading(bool on) { TextureClass::Set_Background_Loading(on); }
bool QF3D::Is_Background_Texture_Loading_Enabled() { return TextureClass::Is_Background_Loading(); }
void QF3D::Enable_Texturing(bool on) { TextureClass::Enable_Textures(on); }
bool QF3D::Is_Texturing_Enabled() { return TextureClass::Are_Textures_Enabled(); }
bool QF3D::Is_Large_Texture_Extra_Reduction_Enabled() {
  return TextureClass::Is_Large_Texture_Extra_Reduction_Enabled();
}

void QF3D::Set_Texture_Filter(int mode) {
  // Modes outside 0 to 2 are cut to the nearest end, so 5 becomes 2.
  TextureClass::Set_Filter_Level(unsigned(std::clamp(mode, 0, 2)));
  // The new level is applied through the same hook that sets up the filters; while the entry is
  // empty only the level is stored.
  if (DX8Hooks.Init_Texture_Filters) DX8Hooks.Init_Texture_Filters();
}

int QF3D::Get_Texture_Filter() { return int(TextureClass::Get_Filter_Level()); }

void QF3D::Set_Texture_Reduction(int value) {
  // Negative values are raised to 0 before the cast; -1 cast directly would become the largest
  // unsigned number.
  const unsigned level = unsigned(std::max(value, 0));
  // Leaving here on an unchanged level spares the textures from being invalidated for nothing.
  if (level == TextureClass::Get_Reduction_Level()) return;
  TextureClass::Set_Reduction_Level(level);
  Invalidate_Textures();
}

int QF3D::Get_Texture_Reduction() { return int(TextureClass::Get_Reduction_Level()); }

void QF3D::Set_Screen_Bias(bool on) { Draw2DClass::Set_Screen_Bias(on); }
bool QF3D::Get_Screen_Bias() { return Draw2DClass::Get_Screen_Bias(); }

void QF3D::Set_Gamma(float gamma, float brightness, float contrast, bool calibrate) {
  DX8Wrapper::Set_Gamma(gamma, brightness, contrast, calibrate, true);
}

void QF3D::Invalidate_Textures() {
  // Without an asset hook there is nothing to invalidate, and the call does nothing.
  if (QF3DHooks.Invalidate_Asset_Textures) QF3DHooks.Invalidate_Asset_Textures();
}

void QF3D::Invalidate_Textures_And_Meshes() {
  Invalidate_Textures();
  Invalidate_Mesh_Cache();
}

// ---------------------------------------------------------------------------------------------
// Static sort lists.

void QF3D::Add_To_Static_Sort_List(RenderObjClass* obj, unsigned sort_level) {
  // With no current list the object is dropped and not drawn from here.
  if (CurrentStaticSortList) CurrentStaticSortList->Add_To_List(obj, sort_level);
}

void QF3D::Set_Static_Sort_List(StaticSortListClass* list) {
  // Null is ignored rather than taken as "no list"; Reset_Static_Sort_List is the way back to the
  // default. The caller keeps ownership and must reset before deleting a list that is still
  // current, or the next flush would use it.
  if (list) CurrentStaticSortList = list;
}

void QF3D::Reset_Static_Sort_List() { CurrentStaticSortList = DefaultStaticSortList; }
