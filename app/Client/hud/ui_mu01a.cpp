/*
 * Turns numbered parts of a model into buttons and plays an animation for the one clicked, while
 * the view owns and releases the menu window. One number ties the pieces together: it names the
 * model part, is the button's command and picks the animation. Load_Layout makes the buttons, so
 * the menu takes no clicks before it has run.
 */
#include "app/Client/hud/ui_mu01a.h"

#include <cstdio>

#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"

namespace {
constexpr uint32_t OPTION_EVENTS = 0x05;
constexpr const char* IDLE_ANIM = "mu01a.mu01-idl";
constexpr const char* ON_ANIM = "mu01a.mu01-on";
}  // namespace

MU01AMenuInterface::MU01AMenuInterface(ViewClass* view, const LayerClass& layer)
    : MeshInterfaceClass(new UIMeshClass("mu01", 2), view, layer) {}

void MU01AMenuInterface::Load_Layout() {
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  for (int n = 1; n <= OPTION_COUNT; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "MU01A.OPTION%d", n);
    auto* button = new SubObjectButtonClass(model, name, Get_Layer(), OPTION_EVENTS, 3);
    // The button is registered with both base classes, under its number in the first. For n = 3
    // the part is "MU01A.OPTION3", the command is 3 and the click animation is "mu01a.mu01-o3".
    InterfaceClass::Add_Gadget(button, static_cast<uint32_t>(n));
    MeshInterfaceClass::Add_Gadget(button);
  }
}

void MU01AMenuInterface::Activate() {
  LocalInterfaceSort sort(this);
  MeshInterfaceClass::Activate();
  if (UIMeshClass* mesh = Peek_Mesh()) {
    mesh->Add_Animation(0, IDLE_ANIM, true, false, false, 0, -1);
    mesh->Add_Indexed_Animation(0, 1, ON_ANIM, false, true, false, 0, -1);
  }
}

bool MU01AMenuInterface::Handle_Command(uint32_t command) {
  if (command >= 1 && command <= OPTION_COUNT) {
    if (UIMeshClass* mesh = Peek_Mesh()) {
      char name[32];
      std::snprintf(name, sizeof name, "mu01a.mu01-o%u", command);
      mesh->Add_Indexed_Animation(0, 2, name, false, true, false, 0, -1);
      // Uses the same index, 1, as in Activate, so the option's own animation at index 2 does not
      // take its place.
      mesh->Add_Indexed_Animation(0, 1, ON_ANIM, false, true, false, 0, -1);
    }
  }
  return false;  // the view acts on the option
}

MenuViewClass::MenuViewClass(void* owner) : UIViewClass(owner, 1) {}

MenuViewClass::~MenuViewClass() {
  if (Menu != nullptr) {
    // The menu is detached from the view before this class gives up its reference.
    Menu->Set_View(nullptr, false);
    Menu->Release_Ref();
  }
}

void MenuViewClass::Create_Interfaces() {
  // A second call keeps the menu that is already there.
  if (Menu != nullptr) return;
  LayerClass layer(Get_Interface_Scene(), Get_Interface_Camera(), false, false);
  Menu = new MU01AMenuInterface(this, layer);
  Menu->Load_Layout();
  Menu->Set_View(this, false);
}
