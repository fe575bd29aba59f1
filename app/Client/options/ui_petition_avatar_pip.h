#pragma once
// The support avatar that the petition category windows show in a picture on their model.

#include "app/Client/options/option_dialog.h"

class AvatarClass;
class AvatarPIPClass;

// The base of the two category windows: the support avatar, shown in a picture on the model's part
// "Avatar" while the window is active. A window without the model or the part works without it.
class PetitionAvatarInterface : public OptionDialogBase {
 public:
  static constexpr int SUPPORT_RACE = 2;
  static constexpr const char* SUPPORT_FIRST_NAME = "Ilsa";

  using OptionDialogBase::OptionDialogBase;
  ~PetitionAvatarInterface() override;
  void Activate() override;
  void Deactivate() override;
  // The picture shows the avatar every frame.
  void Think() override;

  AvatarClass* Peek_Avatar() const { return Avatar; }
  AvatarPIPClass* Peek_Picture() const { return Picture; }

 protected:
  // The last step of the layout: the avatar and its picture, bound to the session and the "Avatar" part.
  void Create_Avatar();
  void Show_Avatar();

 private:
  AvatarClass* Avatar = nullptr;       // one reference
  AvatarPIPClass* Picture = nullptr;  // owned
};
