#pragma once
// The creator's versions of three creation screens: the character selection (the panel plays in at once
// and stays, the titles carry the note about importing into the full game, and the exit button reads
// "Previous" while a figure stands forward and "Quit" otherwise), the appearance editor and the ship editor
// (both keep what the current slot's character already has, and show the companion "Comp00A").

#include "app/Client/screens/ui_avatr.h"
#include "app/Client/screens/ui_avsel.h"
#include "app/Client/screens/ui_shipcust.h"

class CharacterViewClass;
class LayerClass;

// Whether the view's task holds a character in its current slot.
bool Current_Slot_Used(CharacterViewClass* view);

class EditAvatarSelectionInterface : public AvatarSelectionInterface {
 public:
  static constexpr const char* IMPORT_TEXT =
      "When you install the retail version of Zeltrane, your characters and starships will be automatically "
      "imported into the full game.";

  EditAvatarSelectionInterface(CharacterViewClass* view, const LayerClass& layer);

  void Bring_Forward() override;
  void Send_Back() override;

  const ui_screen::ScreenTexts& Get_Texts() const { return Texts; }

 protected:
  ~EditAvatarSelectionInterface() override = default;

 private:
  void Set_Titles();
  void Set_Exit_Text(const char* text);
};

class CreatorAvatarCreationInterface : public AvatarCreationInterface {
 public:
  CreatorAvatarCreationInterface(CharacterViewClass* view, const LayerClass& layer);
  ~CreatorAvatarCreationInterface() override;

 private:
  CharacterViewClass* CreatorView;
};

class CreatorShipCustomizeInterface : public ShipCustomizeInterface {
 public:
  // keep_ship: 2 when the view came back from the poster, else 0.
  CreatorShipCustomizeInterface(CharacterViewClass* view, const LayerClass& layer, int keep_ship);
  ~CreatorShipCustomizeInterface() override;

 private:
  CharacterViewClass* CreatorView;
};

// The screen of a creation state of the creator (2 selection, 3 class, 4 appearance, 6 ship, 13 poster)
// for the creator's view; null for other states.
InterfaceClass* Create_Creator_Creation_Screen(CharacterViewClass* view, int state);

// The companion model of the creator's editors.
constexpr const char* COMPANION_MODEL = "Comp00A";
