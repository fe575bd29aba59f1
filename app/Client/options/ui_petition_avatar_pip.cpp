/*
 * Builds a support avatar and draws it on the "Avatar" part of the window's model. Create_Avatar
 * makes the pair once the model is loaded; Activate and each active Think then hand the avatar to
 * the picture again, and Deactivate clears it. Without the model or the part both pointers stay
 * null, and the show and clear steps do nothing.
 */
#include "app/Client/options/ui_petition_avatar_pip.h"

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/options/option_services.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

PetitionAvatarInterface::~PetitionAvatarInterface() {
  if (Picture != nullptr) {
    // The picture lets go of the avatar before it is deleted and before the window's own reference
    // is dropped below.
    Picture->Clear_Avatar();
    delete Picture;
  }
  if (Avatar != nullptr) Avatar->Release_Ref();
}

void PetitionAvatarInterface::Create_Avatar() {
  if (InterfaceMesh == nullptr) {
    Fail_If_Reported("!Interface_Mesh()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  RenderObjClass* viewport = InterfaceMesh->Get_Sub_Object_By_Name("Avatar");
  if (viewport == nullptr) {
    G_Assert_Failed("avatar_vp", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  AvatarDescClass desc(SUPPORT_RACE, 0, 0);
  desc.Set_First_Name(SUPPORT_FIRST_NAME, false);
  Avatar = new AvatarClass(desc, true, false, nullptr);
  Picture = new AvatarPIPClass();
  Picture->Init(Services->Get_Hud_Client(), viewport, false, this);
  // Get_Sub_Object_By_Name returned a counted reference, so it is given back here.
  viewport->Release_Ref();
}

void PetitionAvatarInterface::Show_Avatar() {
  if (Picture != nullptr && Avatar != nullptr) Picture->Show_Avatar(nullptr, 0, Avatar);
}

void PetitionAvatarInterface::Activate() {
  // The picture is filed with this window, which is current while it is shown.
  LocalInterfaceSort sort(this);
  OptionDialogBase::Activate();
  Show_Avatar();
}

void PetitionAvatarInterface::Deactivate() {
  OptionDialogBase::Deactivate();
  if (Picture != nullptr) Picture->Clear_Avatar();
}

void PetitionAvatarInterface::Think() {
  OptionDialogBase::Think();
  if (Is_Active()) Show_Avatar();
}
