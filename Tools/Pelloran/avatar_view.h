#pragma once
// The creator's view: the character view with the creator's screens. The view's mode is the creator
// task's state; setting it releases the current screen and builds the one of the new mode:
//   0 end, 1 introduction, 14 front; 2 selection, 3 class, 4 appearance, 6 ship and 13 poster come from
//   the creation screens (until they exist these modes show no screen); 5 and any other mode is
//   reported and shows none.

#include "app/Client/figures/charview.h"

class CreatorTaskClass;

class AvatarViewClass : public CharacterViewClass {
 public:
  AvatarViewClass(CreatorTaskClass* task, int mode, CharacterFigureServices& figures = Avatar_Figures());
  ~AvatarViewClass() override = default;

  void Create_Interface() override;

  CreatorTaskClass* Get_Creator_Task() const;
  // The view of a screen that belongs to a creator view (null otherwise).
  static AvatarViewClass* Of(ViewClass* view) { return dynamic_cast<AvatarViewClass*>(view); }
};
