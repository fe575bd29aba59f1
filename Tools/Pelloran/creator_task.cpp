/*
 * Walks the user through the creator's screens as a state machine and keeps the characters made in
 * local files. The step methods choose the next state and raise StateChanged, and Create_View puts
 * the view into that state. CurrentSlot ties it together: it decides branches in the steps and
 * names the file and list entries that saving and deleting work on. Character info, avatar, ship
 * and label lie in parallel lists under one slot number, so a change to a slot has to touch all
 * four.
 */
#include "Tools/Pelloran/creator_task.h"

#include <cstdio>
#include <string>

#include "Tools/Pelloran/avatar_view.h"
#include "Tools/Pelloran/user_message.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/software_mouse.h"
#include "base/report/debug_report.h"
#include "app/input/input_dispatcher.h"

namespace {

// The label goes into a local and is dropped, because the hook has no parameter to hand it back
// through.
bool Load_Local_File(int slot, CharacterInfoClass& info, AvatarDescClass& desc, ShipCustomizationClass& ship) {
  CharacterLabelClass label;
  return Load_Character_File(Get_Character_Folder().Peek_Buffer(), slot, info, desc, ship, label);
}

bool Delete_Local_File(int slot) { return Delete_Character_File(Get_Character_Folder().Peek_Buffer(), slot); }

}  // namespace

// Both hooks are free functions that look the folder up at each call, so they need no creator task
// to exist.
void Install_Local_Character_File_Hooks() {
  LocalCharacterFileHooks hooks;
  hooks.Load = &Load_Local_File;
  hooks.Delete = &Delete_Local_File;
  Set_Local_Character_File_Hooks(hooks);
}

// Figures is set before the body runs because the view made there takes it. The services must
// outlive the task: only their address is kept, and Create_View uses it again.
CreatorTaskClass::CreatorTaskClass(CharacterFigureServices& figures) : LoginTaskClass(DerivedTag{}), Figures(&figures) {
  Init_Mouse_Cursor_Table();
  CursorTableHeld = true;
  Stop_All_Sounds();
  SoftwareMouse = new SoftwareMouseClass(0);
  SoftwareMouse->Set_Cursor(1);
  View = new AvatarViewClass(this, State, *Figures);
  View->Set_Mode(State);
  Mouse_To_View();
  Dispatcher = new InputDispatcherClass;
}

CreatorTaskClass::~CreatorTaskClass() = default;

// The cast has no run-time check. It holds because the constructor and Create_View both make an
// AvatarViewClass; a null View gives null.
AvatarViewClass* CreatorTaskClass::Peek_Avatar_View() const { return static_cast<AvatarViewClass*>(View); }

void* CreatorTaskClass::Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int, bool) {
  // Must lie within 0 to SLOT_COUNT - 1, as it indexes the lists directly below.
  const int slot = CurrentSlot;
  std::string folder_problem;
  const StringClass folder = Get_Character_Folder(&folder_problem);
  CharacterInfoClass info;
  info.shard_id = -1;
  info.avatar_id = -1;
  char name[32];
  std::snprintf(name, sizeof(name), "Character #%d", slot + 1);
  // Set before the save so that the file and the list entry carry the same name: slot 0 gives
  // "Character #1". The caller's desc is changed too.
  desc.Set_First_Name(name, true);
  // A folder problem is told with its reason. An empty folder without a problem is left to
  // Tell_Files_Off, which looks up why the files are off.
  if (!folder_problem.empty()) {
    Tell_User(std::string(name) + " could not be saved: " + folder_problem + ".\n\nIt stays here until the " +
              "program ends.");
  } else if (folder.Is_Empty()) {
    Tell_Files_Off(name);
  }
  if (!folder.Is_Empty()) {
    CharacterFileOutcome outcome;
    const bool saved = Save_Character_File(folder.Peek_Buffer(), slot, desc, ship, Labels[slot], &outcome);
    const std::string file = Get_Character_File_Name(folder.Peek_Buffer(), slot).Peek_Buffer();
    // KeptAs can be filled whether or not the save worked, so the text has an ending for both. If
    // the damaged file was moved and the save then failed, two boxes follow each other.
    if (!outcome.KeptAs.empty()) {
      Tell_User("The damaged character file " + file + " was kept as " + outcome.KeptAs + (saved ? "; " : ". ") +
                name + (saved ? " was saved in its place." : " was not saved."));
    }
    if (!saved) {
      Tell_User(std::string(name) + " could not be saved: " + outcome.Problem + ".\n\nIt stays here until the program " +
                "ends. Check that the folder " + folder.Peek_Buffer() + " can be written, then save it again.");
    }
  }
  // Reached after a failed save as well, so the lists hold the character even when no file does.
  CharacterInfo[slot] = info;
  AvatarDesc[slot] = desc;
  ShipDesc[slot] = ship;
  return nullptr;
}

void CreatorTaskClass::Tell_Files_Off(const char* name) {
  const std::string why = Character_Files_Off_Reason();
  // The store is read afresh by every save: a key added in between is found by the next one.
  if (why.empty()) return;
  if (FilesOffTold) {
    DEBUG_WARN("Creator", "%s is kept until the program ends, not saved: %s", name, why.c_str());
    return;
  }
  // Set only once a reason is known, so a call that returned early above does not use up the one
  // box.
  FilesOffTold = true;
  Tell_User(std::string(name) + " cannot be saved: the character files are switched off, because " + why +
            ".\n\nThe characters made now stay here only until the program ends. To keep them, create the key "
            "(the set-up does: bash scripts/setup.sh) or add the line\n[" + Character_Files_Key() +
            "]\nto that file, then save the character again from its poster.");
}

// The files are read before the method returns, so the received flag can be raised at once; no
// reply is waited for, and Process_Replies does nothing.
bool CreatorTaskClass::Request_Character_List() {
  const StringClass folder = Get_Character_Folder();
  Remove_Stale_Character_Temporaries(folder.Peek_Buffer());
  std::string damaged;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    bool bad = false;
    Load_Character_File(folder.Peek_Buffer(), slot, CharacterInfo[slot], AvatarDesc[slot], ShipDesc[slot],
                        Labels[slot], &bad);
    // Said once a run for each file.
    if (bad && !DamagedTold[slot]) {
      DamagedTold[slot] = true;
      // Names are gathered first so that several damaged files share one box: with slots 1 and 3
      // damaged, it lists two lines.
      damaged += '\n';
      damaged += Get_Character_File_Name(folder.Peek_Buffer(), slot).Peek_Buffer();
    }
  }
  if (!damaged.empty()) {
    Tell_User("These character files are damaged and cannot be loaded; their slots are shown empty:\n" + damaged +
              "\n\nThe files are left as they are. A character saved in such a slot moves the damaged file "
              "aside first (to the same name with \".damaged\" added).");
  }
  CharacterListReceived = true;
  return false;
}

void CreatorTaskClass::Delete_Character() {
  const int slot = CurrentSlot;
  if (!Is_Slot_Used(slot)) return;
  const StringClass folder = Get_Character_Folder();
  CharacterFileOutcome outcome;
  // A failed delete with an empty Problem does not stop here: the slot is still reset in memory
  // although its file may remain.
  if (!Delete_Character_File(folder.Peek_Buffer(), slot, &outcome) && !outcome.Problem.empty()) {
    // The file is still there, so the character is too: it stays in its slot.
    Tell_User("Character #" + std::to_string(slot + 1) + " could not be deleted: " +
              Get_Character_File_Name(folder.Peek_Buffer(), slot).Peek_Buffer() + " cannot be removed (" +
              outcome.Problem + ").\n\nThe character stays in its slot.");
    CharacterListReceived = true;
    return;
  }
  Reset_Slot(slot);
  // Labels belongs to this class, not to the login task, so it is cleared separately; otherwise
  // the next character in this slot would be saved with the old label.
  Labels[slot] = CharacterLabelClass();
  CharacterListReceived = true;
}

// With every slot empty the path is front, introduction, class, appearance, ship, poster,
// selection. From there a used slot goes straight to appearance and an empty one to class
// selection.
void CreatorTaskClass::Go_Next_Step() {
  G_ASSERT(State < STATE_PLAY);
  PreviousState = State;
  switch (State) {
    case STATE_FRONT:
      State = STATE_LOGIN;
      break;
    case STATE_LOGIN:
      State = Any_Slot_Used() ? STATE_SELECT : STATE_CLASS;
      break;
    case STATE_SELECT:
      State = Is_Slot_Used(CurrentSlot) ? STATE_APPEARANCE : STATE_CLASS;
      break;
    case STATE_CLASS:
      State = STATE_APPEARANCE;
      break;
    case STATE_APPEARANCE:
      State = STATE_SHIP;
      break;
    case STATE_SHIP:
      State = STATE_POSTER;
      break;
    case STATE_POSTER:
      State = STATE_SELECT;
      break;
    default:
      G_ASSERT(false);
      break;
  }
  StateChanged = true;
}

// Not a mirror of Go_Next_Step: selection goes back to the end screen, not to the introduction.
// The branches ask which slots are used now, not PreviousState, so once a new character is stored,
// going back from appearance leads to selection instead of class.
void CreatorTaskClass::Go_Back_Step() {
  G_ASSERT(State < STATE_PLAY);
  PreviousState = State;
  switch (State) {
    case STATE_LOGIN:
    case STATE_SELECT:
    case STATE_FRONT:
      State = STATE_END;
      break;
    case STATE_CLASS:
      State = Any_Slot_Used() ? STATE_SELECT : STATE_LOGIN;
      break;
    case STATE_APPEARANCE:
      State = Is_Slot_Used(CurrentSlot) ? STATE_SELECT : STATE_CLASS;
      break;
    case STATE_SHIP:
      State = STATE_APPEARANCE;
      break;
    case STATE_POSTER:
      State = STATE_SHIP;
      break;
    default:
      G_ASSERT(false);
      break;
  }
  StateChanged = true;
}

// The creator enters no galaxy, so a call here is a programming error.
void CreatorTaskClass::Enter_Selected_Galaxy() { G_ASSERT(false); }

// Leads to the end screen from whatever state is current. PreviousState is left alone, unlike in
// the step methods.
bool CreatorTaskClass::Reset_View() {
  if (View != nullptr)
    for (int type = 1; type <= 4; ++type) View->Flag_View_RObj_Removal(type, true);
  State = STATE_END;
  StateChanged = true;
  return true;
}

// An existing view is kept and only switched to the current state; a new one is made only when
// there is none.
void CreatorTaskClass::Create_View() {
  if (View == nullptr) View = new AvatarViewClass(this, State, *Figures);
  View->Set_Mode(State);
  Mouse_To_View();
}
