/*
 * Builds a dialog window from one model and ties its named parts to gadgets. Load_Mesh has to
 * succeed before buttons, toggles or a background can be added, because Find_Part, Attach_Label
 * and Add_Background all work on InterfaceMesh. The model is drawn either from the scene or as a
 * sub-object of a host model, and the bone methods move it between the two. Closing is a handshake
 * through PendingClose: the dialog sets it, and the owner's call to Release_If_Closed drops the
 * reference.
 */
#include "app/Client/social/ui_chat_panel_base.h"

#include "app/Client/hud/gd_toggle.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {
constexpr uint32_t BUTTON_EVENT_MASK = 85;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr int BACKGROUND_SORT_ORDER = 1000;
}  // namespace

ChatPanelBaseClass::ChatPanelBaseClass(void* owner) : InterfaceClass(owner) {}

// Derived parts are already destroyed here, so the virtual Deactivate no longer reaches a derived
// override. A derived window with clean-up of its own must do it in its own destructor.
ChatPanelBaseClass::~ChatPanelBaseClass() {
  if (Is_Active()) Deactivate();
  Drop_Mesh();
}

// Texts are removed first, while the model they are registered under still exists. The INI use is
// released by the stored name, even when there is no model, and clearing that name keeps a second
// call from releasing it twice.
void ChatPanelBaseClass::Drop_Mesh() {
  if (InterfaceMesh != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(InterfaceMesh);
  }
  // A window that never loaded an INI holds no use of one.
  if (!LayoutIniName.empty()) {
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(LayoutIniName.c_str());
  }
  LayoutIniName.clear();
  if (InterfaceMesh == nullptr) return;
  if (RenderObjClass* host = InterfaceMesh->Get_Container()) host->Remove_Sub_Object(InterfaceMesh);
  Remove_Render_Object(InterfaceMesh);
  InterfaceMesh->Remove();
  InterfaceMesh->Release_Ref();
  InterfaceMesh = nullptr;
}

// The old model is dropped even when the new one could not be created, so after a false return the
// window has no model and no INI use.
bool ChatPanelBaseClass::Load_Mesh(const char* asset_name, const char* ini_name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* mesh = assets != nullptr && asset_name != nullptr ? assets->Create_Render_Obj(asset_name) : nullptr;
  // The previous model, its texts and its INI use go first, so that one window holds one use.
  Drop_Mesh();
  InterfaceMesh = mesh;
  if (InterfaceMesh == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // A model that already sits in a container or a scene is left there; adding it again would give
  // it two places.
  if (InterfaceMesh->Get_Container() == nullptr && InterfaceMesh->Peek_Scene() == nullptr) Add_Render_Object(InterfaceMesh);
  if (ini_name != nullptr && *ini_name != '\0') {
    LayoutIniName = ini_name;
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(ini_name);
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(InterfaceMesh);
  }
  return true;
}

// The caller owns a reference to the returned part and must release it, as Add_Button and
// Add_Toggle do once their gadget is built. A window without a model is reported the same way as
// an unknown name.
RenderObjClass* ChatPanelBaseClass::Find_Part(const char* name) {
  if (name == nullptr || *name == '\0') {
    Fail_If_Reported("!bttn_name || !*bttn_name", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  RenderObjClass* part = InterfaceMesh != nullptr ? InterfaceMesh->Get_Sub_Object_By_Name(name) : nullptr;
  if (part == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  Make_Render_Obj_Unique(part, false);
  return part;
}

// The text is looked up by key together with the model, so the INI texts must be loaded first. A
// key without a text leaves the gadget unlabelled and reports nothing.
void ChatPanelBaseClass::Attach_Label(RenderObjGadgetClass* gadget, const char* label_key) {
  if (label_key == nullptr) return;
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  FontSys* label = fonts != nullptr ? fonts->Get_Text(label_key, InterfaceMesh) : nullptr;
  if (label != nullptr) gadget->Set_Overlay(label);
}

SubObjectButtonClass* ChatPanelBaseClass::Add_Button(uint32_t command, const char* name, const char* label_key) {
  RenderObjClass* part = Find_Part(name);
  if (part == nullptr) return nullptr;
  auto* button = new SubObjectButtonClass(part, BUTTON_EVENT_MASK, BUTTON_FLAGS);
  part->Release_Ref();
  Add_Gadget(button, command);
  Attach_Label(button, label_key);
  return button;
}

SubObjectButtonClass* ChatPanelBaseClass::Add_Button(uint32_t command, const char* name, const char* label_key,
                                                     const char* tip_section, const char* tip_key) {
  SubObjectButtonClass* button = Add_Button(command, name, label_key);
  if (button != nullptr && tip_section != nullptr) button->Set_Tool_Tip(tip_section, tip_key != nullptr ? tip_key : name);
  return button;
}

ToggleButtonClass* ChatPanelBaseClass::Add_Toggle(uint32_t command, const char* name, const char* label_key) {
  RenderObjClass* part = Find_Part(name);
  if (part == nullptr) return nullptr;
  auto* toggle = new ToggleButtonClass(part, BUTTON_FLAGS);
  part->Release_Ref();
  toggle->Set_Sort_Order(-1);
  Add_Gadget(toggle, command);
  Attach_Label(toggle, label_key);
  return toggle;
}

GadgetSlider* ChatPanelBaseClass::Add_Slider(uint32_t command) {
  auto* slider = new GadgetSlider(false);
  Add_Gadget(slider, command);
  return slider;
}

// The offset counts only for the draggable kind. Command 0 goes with the gadget, and its sort
// order of 1000 stands far from the -1 given to toggles.
GadgetClass* ChatPanelBaseClass::Add_Background(bool drag, const Vector3& offset) {
  FAIL_IF(!InterfaceMesh);
  if (InterfaceMesh == nullptr) return nullptr;
  GadgetClass* back = drag ? static_cast<GadgetClass*>(new UIBackRectGadgetClass(InterfaceMesh, offset))
                           : static_cast<GadgetClass*>(new UIBackGadgetClass(InterfaceMesh));
  Add_Gadget(back, 0);
  back->Set_Sort_Order(BACKGROUND_SORT_ORDER);
  return back;
}

// Every check comes before the model leaves the scene, so a refused call changes nothing. Bone
// index 0 is refused along with negative ones.
void ChatPanelBaseClass::Attach_To_Bone(RenderObjClass* host, const char* bone_name) {
  if (host == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (bone_name == nullptr || *bone_name == '\0') {
    Fail_If_Reported("!bone_name || !*bone_name", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  FAIL_IF(!InterfaceMesh);
  if (InterfaceMesh == nullptr) return;
  // A host without that bone keeps the window where it was rather than losing it from the screen.
  if (host->Get_Bone_Index(bone_name) <= 0) {
    G_Assert_Failed("bone_idx", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Remove_Render_Object(InterfaceMesh);
  InterfaceMesh->Remove();
  if (!host->Attach_To_Bone(InterfaceMesh, bone_name)) {
    G_Assert_Failed("bone_idx", TESS_SOURCE_NAME, __LINE__);
    // The model has already left the scene at this point, so a failed attach has to put it back or
    // the window would vanish.
    Add_Render_Object(InterfaceMesh);
  }
}

void ChatPanelBaseClass::Detach_From_Bone(RenderObjClass* host) {
  if (InterfaceMesh == nullptr || host == nullptr || host != InterfaceMesh->Get_Container()) {
    Fail_If_Reported("robj.Peek() != InterfaceMesh->Get_Container()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  host->Remove_Sub_Object(InterfaceMesh);
  Add_Render_Object(InterfaceMesh);
}

void ChatPanelBaseClass::Activate() {
  // Cleared on opening, since a leftover 1 would make the owner's next Release_If_Closed drop a
  // window that has just been reopened.
  PendingClose = 0;
  InterfaceClass::Activate();
}

void ChatPanelBaseClass::Close_Self() {
  if (Is_Active()) Deactivate();
  PendingClose = 1;
}

bool Release_If_Closed(ChatPanelBaseClass*& dialog) {
  if (dialog == nullptr || dialog->Get_Pending_Close() == 0) return false;
  ChatPanelBaseClass* closed = dialog;
  // The owner's pointer is cleared before the view and the reference go, so code that runs during
  // either step finds null instead of a dying dialog.
  dialog = nullptr;
  closed->Set_View(nullptr, false);
  closed->Release_Ref();
  return true;
}
