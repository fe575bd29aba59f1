// The engine core's hook slots, for the start-up check.

#include "engine/core/assetsub.h"
#include "engine/core/bitmap2d.h"
#include "engine/core/dazzle.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/segline.h"
#include "engine/core/simple_draw.h"
#include "engine/core/texproject.h"

namespace {

// Builds one compile-time table of the engine core's function-pointer hooks, each entry tying a
// hook to the need value it is listed with. Hooks that live in a struct are listed member by
// member, and a static_assert after each such list stops the build when the list does not cover
// its struct. Hooks that stand alone are listed by name without such a guard. The four lists are
// then joined, and the function at the end hands the result to the caller.
#define ENGINE_HOOK(member, need) TESS_HOOK_MEMBER(QF3DEngineHooks, QF3DHooks, member, need)
constexpr std::array ENGINE_SLOTS = {
    ENGINE_HOOK(Create_Render_Obj, StartUp),  // the asset manager, while it exists
    ENGINE_HOOK(Free_Assets, StartUp),
    ENGINE_HOOK(Invalidate_Asset_Textures, StartUp),
    ENGINE_HOOK(Get_HTree_Name, StartUp),
    ENGINE_HOOK(LOD_Add_Total_Cost, Client),
    ENGINE_HOOK(LOD_Optimizer_Free, Client),
    ENGINE_HOOK(Animated_Sound_Init, Client),
    ENGINE_HOOK(Animated_Sound_Shutdown, Client),
    ENGINE_HOOK(Mesh_Renderer_Set_Camera, Client),
    ENGINE_HOOK(Mesh_Renderer_Flush, Client),
    ENGINE_HOOK(Shader_Renderer_Flush, Client),
    ENGINE_HOOK(Sorting_Renderer_Flush, Client),
    ENGINE_HOOK(Mesh_Renderer_Clear_Pending_Delete_Lists, Client),
    ENGINE_HOOK(Get_Vertex_Material_Preset, Client),
    ENGINE_HOOK(Texture_Loader_Update, Client),
    ENGINE_HOOK(Free_Recreatable_Textures, Client),
    ENGINE_HOOK(Dazzle_Init_From_INI, Client),
    ENGINE_HOOK(Dazzle_Deinit, Client),
    ENGINE_HOOK(Movie_Capture_Update, Running),
};
// A member added to QF3DEngineHooks without an entry above fails here at compile time, so the
// struct and the list have to change together.
static_assert(Every_Member_Listed<QF3DEngineHooks>(ENGINE_SLOTS));
#undef ENGINE_HOOK

// Takes no need argument because the asset hooks all share Client; a hook with another need would
// have to be written out with TESS_HOOK_MEMBER.
#define ASSET_HOOK(member) TESS_HOOK_MEMBER(AssetTypeHooks, AssetHooks, member, Client)
constexpr std::array ASSET_SLOTS = {
    ASSET_HOOK(Load_Tree),       ASSET_HOOK(Delete_Tree),     ASSET_HOOK(Tree_Name),
    ASSET_HOOK(Load_Anim),       ASSET_HOOK(Anim_Name),       ASSET_HOOK(Anim_Add_Ref),
    ASSET_HOOK(Anim_Release),    ASSET_HOOK(Load_Mesh),       ASSET_HOOK(Load_HModel_Def),
    ASSET_HOOK(HModel_Def_Name), ASSET_HOOK(Create_HModel),   ASSET_HOOK(Free_HModel_Def),
};
static_assert(Every_Member_Listed<AssetTypeHooks>(ASSET_SLOTS));
#undef ASSET_HOOK

constexpr std::array RASTERIZER_SLOTS = {
    TESS_HOOK_MEMBER(VisRasterizerHooks, VisRasterizer, Set_Model_Transform, Client),
    TESS_HOOK_MEMBER(VisRasterizerHooks, VisRasterizer, Render_Triangles, Client),
};
static_assert(Every_Member_Listed<VisRasterizerHooks>(RASTERIZER_SLOTS));

// These pointers belong to no common hook struct, so no static_assert notices an omission: a new
// stand-alone hook has to be added here by hand.
constexpr std::array SINGLE_SLOTS = {
    TESS_HOOK_SLOT("Convert_Q3D_Shader_Record", Convert_Q3D_Shader_Record, Client),
    TESS_HOOK_SLOT("Guess_Shader_Sort_Level", Guess_Shader_Sort_Level, Client),
    TESS_HOOK_SLOT("Enable_Shader_Fog", Enable_Shader_Fog, Client),
    TESS_HOOK_SLOT("SegmentedLineClass::Render_Line", SegmentedLineClass::Render_Line, Client),
    TESS_HOOK_SLOT("SegmentedLineClass::Guess_Sort_Level", SegmentedLineClass::Guess_Sort_Level, Client),
    TESS_HOOK_SLOT("SegmentedLineClass::Add_To_LOD_Optimizer", SegmentedLineClass::Add_To_LOD_Optimizer, Client),
    TESS_HOOK_SLOT("DazzleRenderObjClass::Rasterize_Visibility_Quad", DazzleRenderObjClass::Rasterize_Visibility_Quad,
                   Client),
    TESS_HOOK_SLOT("DynamicScreenMeshClass::Draw_Hook", DynamicScreenMeshClass::Draw_Hook, Client),
    TESS_HOOK_SLOT("TexProjectClass::GetTexture", TexProjectClass::Get_Get_Texture_Function(), StartUp),
};

// The joined table is constexpr with static storage, so it exists before any code runs and
// outlasts every call that returns it.
constexpr auto SLOTS = Join_Hook_Slots(ENGINE_SLOTS, ASSET_SLOTS, RASTERIZER_SLOTS, SINGLE_SLOTS);

}  // namespace

HookSlotTable Engine_Core_Hook_Slots() { return SLOTS; }
