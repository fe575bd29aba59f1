#pragma once
// SpaceTalkInterface: the talk window used in space (layout "TLI00A"). Beside the conversation it shows
// the speaking character in a picture inside the model's "PICTURE" part: the picture is bound when a
// tree opens the window, takes each page's text once (so the character speaks it once) and names the
// character in the window. Main thread only.

#include <memory>

#include "app/Client/hud/ui_talkt.h"

class AvatarPIPClass;

class SpaceTalkInterface : public TalkTreeInterface {
 public:
  explicit SpaceTalkInterface(HudSessionLink* link);

  void Load_Layout() override;
  using TalkTreeInterface::Receive_Talk_Tree;
  void Receive_Talk_Tree(const TalkTreePacketClass* packet) override;
  void Think() override;
  void Deactivate() override;
  void Show_Speaker();

  AvatarPIPClass* Peek_PIP() const { return PIP.get(); }
  // How often the picture was bound, and the texts it was given (null entries for none).
  int Get_Bind_Count() const { return BindCount; }

 protected:
  ~SpaceTalkInterface() override;

 private:
  void Bind_Picture();

  std::unique_ptr<AvatarPIPClass> PIP;
  int BindCount = 0;
};
