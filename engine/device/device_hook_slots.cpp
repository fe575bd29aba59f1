// The device layer's hook slots, for the start-up check.

#include "engine/device/dx8hooks.h"
#include "engine/device/font3d.h"
#include "engine/device/matpass.h"

namespace {

// Supplies the struct and its instance, so that a row needs only the member's name and who has to
// fill it. It is undefined again after the table.
#define DEVICE_HOOK(member, need) TESS_HOOK_MEMBER(DX8DeviceHooks, DX8Hooks, member, need)

// The two browser slots are marked Platform, the others Client.
constexpr std::array DEVICE_SLOTS = {
    DEVICE_HOOK(Create_Missing_Texture, Client),
    DEVICE_HOOK(Init_Texture_Filters, Client),
    DEVICE_HOOK(Mesh_Renderer_Init, Client),
    DEVICE_HOOK(Shader_Renderer_Init, Client),
    DEVICE_HOOK(Box_Material_Init, Client),
    DEVICE_HOOK(Vertex_Material_Init_Presets, Client),
    DEVICE_HOOK(Point_Group_Init_Shared_Tables, Client),
    DEVICE_HOOK(Shatter_System_Init, Client),
    DEVICE_HOOK(Texture_Loader_Start, Client),
    DEVICE_HOOK(Texture_Loader_Stop, Client),
    DEVICE_HOOK(Sorting_Renderer_Deinit, Client),
    DEVICE_HOOK(Shatter_System_Shutdown, Client),
    DEVICE_HOOK(Point_Group_Free_Shared_Tables, Client),
    DEVICE_HOOK(Vertex_Material_Shutdown_Presets, Client),
    DEVICE_HOOK(Box_Material_Release, Client),
    DEVICE_HOOK(Shader_Renderer_Shutdown, Client),
    DEVICE_HOOK(Mesh_Renderer_Shutdown, Client),
    DEVICE_HOOK(Release_Missing_Texture, Client),
    DEVICE_HOOK(Invalidate_Textures, Client),
    DEVICE_HOOK(Release_Recreatable_Textures, Client),
    DEVICE_HOOK(Shader_Renderer_Release_Resources, Client),
    DEVICE_HOOK(Shader_Renderer_Reacquire_Resources, Client),
    DEVICE_HOOK(Recreate_Textures, Client),
    DEVICE_HOOK(Release_Unused_Textures, Client),
    DEVICE_HOOK(Mesh_Renderer_Invalidate, Client),
    DEVICE_HOOK(Apply_Shader, Client),
    DEVICE_HOOK(Apply_Null_Material, Client),
    DEVICE_HOOK(Sorting_Insert_Triangles, Client),
    DEVICE_HOOK(Browser_Pre_Scene, Platform),
    DEVICE_HOOK(Browser_End_Scene, Platform),
    DEVICE_HOOK(Set_Screen_Rect, Client),
    DEVICE_HOOK(Prepare_Window, Client),
    DEVICE_HOOK(Set_Desktop_Gamma_Ramp, Client),
};
// Makes the build fail when a member of DX8DeviceHooks has no row above, so a new hook needs its
// row in the same change.
static_assert(Every_Member_Listed<DX8DeviceHooks>(DEVICE_SLOTS));

#undef DEVICE_HOOK

// These two functions are held by their own classes, outside DX8DeviceHooks, so the assertion
// above does not cover them and a new one has to be added by hand. The array size is written out:
// a third entry also needs the 2 raised.
constexpr std::array<HookSlot, 2> OTHER_SLOTS = {
    TESS_HOOK_SLOT("MaterialPassClass::EnableFog", MaterialPassClass::Get_Enable_Fog_Function(), Client),
    TESS_HOOK_SLOT("Font3DInstanceClass::Find_Font_Data", Font3DInstanceClass::Find_Font_Data, Client),
};

// Joined at compile time and kept in static storage, so the entries exist for the whole run and
// need no set-up call.
constexpr auto SLOTS = Join_Hook_Slots(DEVICE_SLOTS, OTHER_SLOTS);

}  // namespace

HookSlotTable Device_Hook_Slots() { return SLOTS; }
