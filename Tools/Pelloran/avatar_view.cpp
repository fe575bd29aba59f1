/*
 * Builds the screen that matches the view's mode, puts it in place of the current one and then
 * shows the software mouse, if there is one.
 */
#include "Tools/Pelloran/avatar_view.h"

#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "Tools/Pelloran/ui_introduction.h"
#include "app/Client/interface/software_mouse.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"

AvatarViewClass::AvatarViewClass(CreatorTaskClass* task, int mode, CharacterFigureServices& figures)
    : CharacterViewClass(task, mode, figures) {
  if (CameraClass* camera = Get_Top_Camera()) camera->Set_Position(Vector3(0, 0, 639.9f));
}

// The unchecked cast relies on the constructor, which accepts only a CreatorTaskClass as the
// view's task.
CreatorTaskClass* AvatarViewClass::Get_Creator_Task() const { return static_cast<CreatorTaskClass*>(Get_Task()); }

void AvatarViewClass::Create_Interface() {
  InterfaceClass* screen = nullptr;
  switch (Mode) {
    case LoginTaskClass::STATE_END:
      screen = new EndInterface(this);
      break;
    case LoginTaskClass::STATE_LOGIN:
      screen = new IntroductionInterface(this);
      break;
    case LoginTaskClass::STATE_FRONT:
      screen = new FrontInterface(this);
      break;
    case LoginTaskClass::STATE_SELECT:
    case LoginTaskClass::STATE_CLASS:
    case LoginTaskClass::STATE_APPEARANCE:
    case LoginTaskClass::STATE_SHIP:
    case LoginTaskClass::STATE_POSTER:
      screen = Create_Creator_Creation_Screen(this, Mode);
      break;
    default:
      G_ASSERT(false);
      break;
  }
  // The current screen stays until the new one has been constructed, and goes even when nothing
  // replaces it.
  Remove_Interface();
  // Null after an unknown mode, or when the creation screens supply none; the mouse is then left
  // as it was.
  if (screen == nullptr) return;
  Interface = screen;
  Interface->Register_Self();
  Interface->Set_View(this, false);
  if (SoftwareMouseClass* mouse = Get_Software_Mouse()) {
    mouse->Show();
    mouse->Set_Cursor(2);
  }
}
