/*
 * Adds the speaker's picture to the talk window. Load_Layout creates the picture object once, a
 * tree that arrives while the window is closed binds it to the model, and each Think of an open
 * window offers it the queued text. Without the picture object the conversation still runs through
 * the base class.
 */
#include "app/Client/hud/ui_talkt_space.h"

#include "Qflib/ref_ptr.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/hud_session_link.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"

SpaceTalkInterface::SpaceTalkInterface(HudSessionLink* link) : TalkTreeInterface(link, 0) {}

SpaceTalkInterface::~SpaceTalkInterface() { PIP.reset(); }

void SpaceTalkInterface::Load_Layout() {
  TalkTreeInterface::Load_Layout();
  if (PIP != nullptr) {
    Fail_If_Reported("AvatarPIP", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  PIP = std::make_unique<AvatarPIPClass>();
}

void SpaceTalkInterface::Bind_Picture() {
  if (PIP == nullptr) return;
  const auto picture = RefPtr<RenderObjClass>::Adopt(Peek_Model() != nullptr ? Peek_Model()->Find_Sub_Object("PICTURE") : nullptr);
  PIP->Init(Peek_Link()->Get_Hud_Client(), picture.Peek(), false, this);
  ++BindCount;
}

void SpaceTalkInterface::Receive_Talk_Tree(const TalkTreePacketClass* packet) {
  // Tested before the base call, which may open the window; a tree that arrives in an open window
  // keeps the binding.
  if (!Is_Active()) Bind_Picture();
  TalkTreeInterface::Receive_Talk_Tree(packet);
}

void SpaceTalkInterface::Think() {
  TalkTreeInterface::Think();
  if (Is_Active()) Show_Speaker();
}

void SpaceTalkInterface::Show_Speaker() {
  if (PIP == nullptr) return;
  // The speaker's picture is filed with this window, whichever window the caller works for.
  LocalInterfaceSort sort(this);
  const char* text = Get_Queued_Text();
  if (PIP->Show_Avatar(text, 0, nullptr)) {
    if (AvatarClass* avatar = PIP->Peek_Avatar()) Set_NPC_Name(avatar->Desc.Get_Full_Name().Peek_Buffer());
  }
  // Cleared only after Show_Avatar has used the pointer; otherwise the next Think would pass the
  // same text again.
  if (text != nullptr) Clear_Queued_Text();
}

void SpaceTalkInterface::Deactivate() {
  TalkTreeInterface::Deactivate();
  if (PIP != nullptr) PIP->Clear_Avatar();
}
