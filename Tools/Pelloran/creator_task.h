#pragma once
// The creator's task: the login task's screen flow with the creator's own states, five characters kept in
// local files instead of a server, a text label per slot (the poster heading) and the creator's view.
//
// States: 14 front (initial), 1 introduction, 2 character selection, 3 class selection, 4 appearance,
// 6 ship, 13 poster, 0 end, 17 quit. A step stores the state and sets the changed flag; the next Run
// builds the screen. Steps from a state outside their table are reported and rebuild the same screen.

#include "Tools/Pelloran/character_file.h"
#include "app/Client/figures/avatar_figures.h"
#include "app/Client/tasks/tsk_login.h"

class AvatarViewClass;
class CharacterFigureServices;

// Lets the login task's flow reach the character files (the game shows them in free slots).
void Install_Local_Character_File_Hooks();

class CreatorTaskClass : public LoginTaskClass {
 public:
  // Fills the cursor table, stops all sounds, makes the software mouse, the creator's view in state 14
  // and the input dispatcher. The views' figures come from the given services: the avatars unless a caller
  // brings its own.
  explicit CreatorTaskClass(CharacterFigureServices& figures = Avatar_Figures());
  ~CreatorTaskClass() override;

  CreatorTaskClass* As_Creator_Task() override { return this; }

  // Stores and saves the character made in the editors in the current slot; the first name becomes
  // "Character #<slot + 1>". A save that failed, a damaged file moved aside, or (once a run) the
  // character files being switched off, is said in a box.
  // Galaxy and flag are not used. Answers null.
  void* Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int galaxy, bool flag) override;
  // Loads the five character files (a damaged one is said in a box, once a run); sets the
  // list-received flag; answers false.
  bool Request_Character_List() override;
  // Deletes the current slot's file (a file that fails its check stays) and resets the slot; a sound
  // file that cannot be deleted is said in a box and the character stays.
  void Delete_Character() override;
  void Go_Next_Step() override;
  void Go_Back_Step() override;
  void Enter_Selected_Galaxy() override;
  bool Connect() override { return false; }
  void Process_Replies() override {}
  bool Reset_View() override;
  void Create_View() override;

  CharacterLabelClass& Get_Label(int slot) { return Labels[Clamp_Slot(slot)]; }
  AvatarViewClass* Peek_Avatar_View() const;

 private:
  CharacterFigureServices* Figures;  // never null; not owned
  CharacterLabelClass Labels[SLOT_COUNT];
  // Says once a run, when a character would be saved, that the character files are switched off and
  // how to switch them on; later characters are only noted in the log.
  void Tell_Files_Off(const char* name);

  // The slots whose damaged file the user was told about in this run.
  bool DamagedTold[SLOT_COUNT] = {};
  bool FilesOffTold = false;
};
