// The mesh library's hook slots, for the start-up check.

#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/shatter.h"
#include "engine/mesh/shd/shdmesh.h"

namespace {

#define RENDERER_HOOK(member) TESS_HOOK_MEMBER(MeshRendererHooks, MeshRenderer, member, Client)
constexpr std::array RENDERER_SLOTS = {
    RENDERER_HOOK(Register_Mesh_Type), RENDERER_HOOK(Unregister_Mesh_Type), RENDERER_HOOK(Change_Polygon_Renderer_Texture),
    RENDERER_HOOK(Add_Render_Tasks),   RENDERER_HOOK(Add_Material_Pass),    RENDERER_HOOK(Add_Visible_Skin),
    RENDERER_HOOK(Add_Decal_Mesh),
};
static_assert(Every_Member_Listed<MeshRendererHooks>(RENDERER_SLOTS));
#undef RENDERER_HOOK

constexpr std::array SINGLE_SLOTS = {
    TESS_HOOK_SLOT("MeshClass::DecalFactory", MeshClass::Get_Decal_Mesh_Factory(), Client),
    TESS_HOOK_SLOT("MeshClass::Rasterizer", MeshClass::Get_Triangle_Rasterizer(), Client),
    TESS_HOOK_SLOT("ShatterSystem::Source", ShatterSystem::Get_Tree_Source(), Client),
    // A registration rather than a pointer: the loader's address while every new asset manager takes it.
    TESS_HOOK_SLOT("Default loader: shader meshes",
                   QF3DAssetManager::Is_Default_Loader(Shd_Mesh_Loader()) ? Shd_Mesh_Loader() : nullptr, Client),
};

constexpr auto SLOTS = Join_Hook_Slots(RENDERER_SLOTS, SINGLE_SLOTS);

}  // namespace

HookSlotTable Engine_Mesh_Hook_Slots() { return SLOTS; }
