// The client library's hook slots, for the start-up check.

#include "app/Client/figures/charview.h"
#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_sort_list.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/rect3d.h"
#include "app/shared/ro_funcs.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/interface/web_pages.h"

namespace {

// Fixes the table type, its getter and the Client tag, so a row names only its member; undefined
// again after the array.
#define RO_HOOK(member) TESS_HOOK_MEMBER(RenderObjMeshHooks, Get_Render_Obj_Mesh_Hooks(), member, Client)
// The rows are built at compile time, long before a hook is installed, so they cannot hold the
// hooks' values, only the means to look at them later. Fill_Client_Mesh_Tables sets all twelve
// members at once.
constexpr std::array RENDER_OBJ_SLOTS = {
    RO_HOOK(Set_Emissive), RO_HOOK(Set_Opacity),      RO_HOOK(Set_Emissive_From_Diffuse), RO_HOOK(Set_Additive),
    RO_HOOK(Make_Unique),  RO_HOOK(Set_Highlight_Shader), RO_HOOK(Get_Texture),          RO_HOOK(Set_Texture),
    RO_HOOK(Get_Texture_Size), RO_HOOK(Read_Texel),   RO_HOOK(Get_Emitter_Bounds),        RO_HOOK(Pick),
};
// Stops the build when the array and the table drift apart: a member added to RenderObjMeshHooks
// needs its row above, or the start-up check would never look at it.
static_assert(Every_Member_Listed<RenderObjMeshHooks>(RENDER_OBJ_SLOTS));
#undef RO_HOOK

#define MESH_HOOK(member) TESS_HOOK_MEMBER(ClientMeshHooks, Get_Client_Mesh_Hooks(), member, Client)
// Fill_Client_Mesh_Tables assigns ten of these fourteen itself; the four emitter entries (colors
// and texture, get and set) are left to Fill_Client_Emitter_Hooks, which it calls on the same
// table before setting it.
constexpr std::array CLIENT_MESH_SLOTS = {
    MESH_HOOK(Peek_Material_Desc), MESH_HOOK(Make_Model_Unique),    MESH_HOOK(Make_Positions_Unique),
    MESH_HOOK(Set_Pass_Count),     MESH_HOOK(Material_Changed),     MESH_HOOK(Get_Polygon_Vertex), MESH_HOOK(Get_Model_Flags),
    MESH_HOOK(Has_Culling_Tree),   MESH_HOOK(Generate_Culling_Tree), MESH_HOOK(Get_Emitter_Colors),
    MESH_HOOK(Set_Emitter_Colors), MESH_HOOK(Peek_Emitter_Texture), MESH_HOOK(Set_Emitter_Texture),
    MESH_HOOK(Get_Anim_Frame_Count),
};
static_assert(Every_Member_Listed<ClientMeshHooks>(CLIENT_MESH_SLOTS));
#undef MESH_HOOK

// Filled in more than one place: Fill_Client_Mesh_Tables sets the first three in a copy of the
// current table and keeps Create_Track_Object as it finds it, so that row can be empty while the
// others are full.
constexpr std::array UI_MESH_SLOTS = {
    TESS_HOOK_MEMBER(UIMeshHooks, Get_UI_Mesh_Hooks(), Get_Num_Frames, Client),
    TESS_HOOK_MEMBER(UIMeshHooks, Get_UI_Mesh_Hooks(), Get_Frame_Rate, Client),
    TESS_HOOK_MEMBER(UIMeshHooks, Get_UI_Mesh_Hooks(), Apply_Blend, Client),
    TESS_HOOK_MEMBER(UIMeshHooks, Get_UI_Mesh_Hooks(), Create_Track_Object, Client),
};
static_assert(Every_Member_Listed<UIMeshHooks>(UI_MESH_SLOTS));

// The three belong together: Create returns an untyped state that Set_Frames and Destroy cast back
// to their own type. Replace them as a set; a missing Destroy would leave the state and its frame
// reference held.
constexpr std::array FRAME_SLOTS = {
    TESS_HOOK_MEMBER(DynaWinFrameHooks, Get_DynaWin_Frame_Hooks(), Create, Client),
    TESS_HOOK_MEMBER(DynaWinFrameHooks, Get_DynaWin_Frame_Hooks(), Set_Frames, Client),
    TESS_HOOK_MEMBER(DynaWinFrameHooks, Get_DynaWin_Frame_Hooks(), Destroy, Client),
};
static_assert(Every_Member_Listed<DynaWinFrameHooks>(FRAME_SLOTS));

constexpr std::array QUAD_SLOTS = {
    TESS_HOOK_MEMBER(DynaWinQuadHooks, Get_DynaWin_Quad_Hooks(), Make_Quad, Client),
};
// Holds trivially for one member; it matters once DynaWinQuadHooks gains a second.
static_assert(Every_Member_Listed<DynaWinQuadHooks>(QUAD_SLOTS));

// The interface sort list's and interface passes' steps and the flash overlays' drawing fall back on
// the module's own when set empty, so these are never empty.
constexpr std::array SORT_SLOTS = {
    TESS_HOOK_MEMBER(InterfaceSortHooks, Get_Interface_Sort_Hooks(), Register_Interface, Client),
    TESS_HOOK_MEMBER(InterfaceSortHooks, Get_Interface_Sort_Hooks(), Unregister_Interface, Client),
    TESS_HOOK_MEMBER(InterfaceSortHooks, Get_Interface_Sort_Hooks(), Add_Interface, Client),
};
static_assert(Every_Member_Listed<InterfaceSortHooks>(SORT_SLOTS));

constexpr std::array PASS_SLOTS = {
    TESS_HOOK_MEMBER(InterfacePassHooks, Get_Interface_Pass_Hooks(), Run_Pass, Client),
    TESS_HOOK_MEMBER(InterfacePassHooks, Get_Interface_Pass_Hooks(), Draw_PIP, Client),
};
static_assert(Every_Member_Listed<InterfacePassHooks>(PASS_SLOTS));

constexpr std::array FLASH_SLOTS = {
    TESS_HOOK_MEMBER(GadgetFlashDrawHooks, Get_Gadget_Flash_Draw_Hooks(), Create_Clone, Client),
    TESS_HOOK_MEMBER(GadgetFlashDrawHooks, Get_Gadget_Flash_Draw_Hooks(), Destroy_Clone, Client),
    TESS_HOOK_MEMBER(GadgetFlashDrawHooks, Get_Gadget_Flash_Draw_Hooks(), Update_Clone, Client),
    TESS_HOOK_MEMBER(GadgetFlashDrawHooks, Get_Gadget_Flash_Draw_Hooks(), Is_Stale, Client),
};
static_assert(Every_Member_Listed<GadgetFlashDrawHooks>(FLASH_SLOTS));

// Removing the "character view task" step sets an empty table, so both rows empty together.
constexpr std::array TASK_SLOTS = {
    TESS_HOOK_MEMBER(CharacterViewTaskHooks, Get_Character_View_Task_Hooks(), Reset_View, Client),
    TESS_HOOK_MEMBER(CharacterViewTaskHooks, Get_Character_View_Task_Hooks(), Get_Software_Mouse, Client),
};
static_assert(Every_Member_Listed<CharacterViewTaskHooks>(TASK_SLOTS));

// Tagged StartUp although the table belongs to the client library: the check is told whether
// start-up is over, so the tag follows when a slot gets filled, not who owns it.
constexpr std::array LOCAL_FILE_SLOTS = {
    TESS_HOOK_MEMBER(LocalCharacterFileHooks, Get_Local_Character_File_Hooks(), Load, StartUp),
    TESS_HOOK_MEMBER(LocalCharacterFileHooks, Get_Local_Character_File_Hooks(), Delete, StartUp),
};
static_assert(Every_Member_Listed<LocalCharacterFileHooks>(LOCAL_FILE_SLOTS));

constexpr std::array CLIENT_VIEW_SLOTS = {
    TESS_HOOK_MEMBER(ClientViewHooks, Get_Client_View_Hooks(), Get_Client, Client),
    TESS_HOOK_MEMBER(ClientViewHooks, Get_Client_View_Hooks(), Get_Game_Object, Client),
};
static_assert(Every_Member_Listed<ClientViewHooks>(CLIENT_VIEW_SLOTS));

// Install_Effect_Hooks supplies only Stop_Effect and keeps the other three, so a full first row
// says nothing about the rest. Remove_Effect_Hooks likewise empties that row alone.
constexpr std::array SHIP_EFFECT_SLOTS = {
    TESS_HOOK_MEMBER(ShipEffectHooks, Get_Ship_Effect_Hooks(), Stop_Effect, Client),
    TESS_HOOK_MEMBER(ShipEffectHooks, Get_Ship_Effect_Hooks(), Stop_Client_Effect, Client),
    TESS_HOOK_MEMBER(ShipEffectHooks, Get_Ship_Effect_Hooks(), Next_Local_Effect_Id, Client),
    TESS_HOOK_MEMBER(ShipEffectHooks, Get_Ship_Effect_Hooks(), Start_Looping_Sound, Client),
};
static_assert(Every_Member_Listed<ShipEffectHooks>(SHIP_EFFECT_SLOTS));

// These carry the Platform tag, which keeps them apart from the slots the client's own steps fill.
constexpr std::array BROWSER_SLOTS = {
    TESS_HOOK_MEMBER(WebBrowserComponentHooks, WebBrowserPagesClass::Get_Component_Hooks(), Open_Page, Platform),
    TESS_HOOK_MEMBER(WebBrowserComponentHooks, WebBrowserPagesClass::Get_Component_Hooks(), Query_String, Platform),
    TESS_HOOK_MEMBER(WebBrowserComponentHooks, WebBrowserPagesClass::Get_Component_Hooks(), Send_String, Platform),
};
static_assert(Every_Member_Listed<WebBrowserComponentHooks>(BROWSER_SLOTS));

// Hooks that stand alone instead of in a table, so each row needs its own label for the report. No
// static_assert can cover them: a new single hook has to be added here by hand, or its empty slot
// goes unnoticed.
constexpr std::array SINGLE_SLOTS = {
    TESS_HOOK_SLOT("Rect3DClass draw hook", Rect3DClass::Get_Draw_Hook(), Client),
    TESS_HOOK_SLOT("FontSys draw hook", FontSys::Get_Draw_Hook(), Client),
    TESS_HOOK_SLOT("Font display size hook", Get_Font_Display_Size_Hook(), StartUp),
    TESS_HOOK_SLOT("Character screen factory", Get_Character_Screen_Factory(), Client),
    TESS_HOOK_SLOT("Login start game hook", Get_Login_Start_Game_Hook(), Client),
    TESS_HOOK_SLOT("DynaWin move window hook", Get_DynaWin_Move_Window_Hook(), Client),
    TESS_HOOK_SLOT("ControlKeysManager player id hook", ControlKeysManager::Get_Player_Id_Hook(), Client),
};

// A new array must also be named in this call; its own static_assert passes without that, yet its
// rows would not reach the check. The fourteen arrays give 12 + 14 + 4 + 3 + 1 + 3 + 2 + 4 + 2 + 2
// + 2 + 4 + 3 + 7 = 63 rows.
constexpr auto SLOTS = Join_Hook_Slots(RENDER_OBJ_SLOTS, CLIENT_MESH_SLOTS, UI_MESH_SLOTS, FRAME_SLOTS, QUAD_SLOTS,
                                       SORT_SLOTS, PASS_SLOTS, FLASH_SLOTS, TASK_SLOTS,
                                       LOCAL_FILE_SLOTS, CLIENT_VIEW_SLOTS, SHIP_EFFECT_SLOTS, BROWSER_SLOTS,
                                       SINGLE_SLOTS);

}  // namespace

// Client_Hook_Slot_Tables keeps the result in a static array and hands it out again on later
// calls, so the rows must last as long as the program; SLOTS does, being a namespace-scope
// constant.
HookSlotTable Client_Library_Hook_Slots() { return SLOTS; }
