#include "Tools/Pelloran/creator_task.h"

#include <cstdio>

#include "Tools/Pelloran/avatar_view.h"
#include "app/Audio/sound_library.h"
#include "app/Client/software_mouse.h"
#include "base/report/debug_report.h"
#include "app/input/input_dispatcher.h"

namespace {

bool Load_Local_File(int slot, CharacterInfoClass& info, AvatarDescClass& desc, ShipCustomizationClass& ship) {
  CharacterLabelClass label;
  return Load_Character_File(Get_Character_Folder().Peek_Buffer(), slot, info, desc, ship, label);
}

bool Delete_Local_File(int slot) { return Delete_Character_File(Get_Character_Folder().Peek_Buffer(), slot); }

}  // namespace

void Install_Local_Character_File_Hooks() {
  LocalCharacterFileHooks hooks;
  hooks.Load = &Load_Local_File;
  hooks.Delete = &Delete_Local_File;
  Set_Local_Character_File_Hooks(hooks);
}

CreatorTaskClass::CreatorTaskClass() : LoginTaskClass(DerivedTag{}) {
  Init_Mouse_Cursor_Table();
  CursorTableHeld = true;
  Stop_All_Sounds();
  SoftwareMouse = new SoftwareMouseClass(0);
  SoftwareMouse->Set_Cursor(1);
  View = new AvatarViewClass(this, State);
  View->Set_Mode(State);
  Mouse_To_View();
  Dispatcher = new InputDispatcherClass;
}

CreatorTaskClass::~CreatorTaskClass() = default;

AvatarViewClass* CreatorTaskClass::Peek_Avatar_View() const { return static_cast<AvatarViewClass*>(View); }

void* CreatorTaskClass::Create_Character(AvatarDescClass& desc, ShipCustomizationClass& ship, int, bool) {
  const int slot = CurrentSlot;
  const StringClass folder = Get_Character_Folder();
  CharacterInfoClass info;
  info.shard_id = -1;
  info.avatar_id = -1;
  char name[32];
  std::snprintf(name, sizeof(name), "Character #%d", slot + 1);
  desc.Set_First_Name(name, true);
  if (!folder.Is_Empty() && !Save_Character_File(folder.Peek_Buffer(), slot, desc, ship, Labels[slot]))
    DEBUG_WARN("Creator", "character %d was not saved; it stays in this session only", slot + 1);
  CharacterInfo[slot] = info;
  AvatarDesc[slot] = desc;
  ShipDesc[slot] = ship;
  return nullptr;
}

bool CreatorTaskClass::Request_Character_List() {
  const StringClass folder = Get_Character_Folder();
  for (int slot = 0; slot < SLOT_COUNT; ++slot)
    Load_Character_File(folder.Peek_Buffer(), slot, CharacterInfo[slot], AvatarDesc[slot], ShipDesc[slot],
                        Labels[slot]);
  CharacterListReceived = true;
  return false;
}

void CreatorTaskClass::Delete_Character() {
  const int slot = CurrentSlot;
  if (!Is_Slot_Used(slot)) return;
  const StringClass folder = Get_Character_Folder();
  Delete_Character_File(folder.Peek_Buffer(), slot);
  Reset_Slot(slot);
  Labels[slot] = CharacterLabelClass();
  CharacterListReceived = true;
}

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

void CreatorTaskClass::Enter_Selected_Galaxy() { G_ASSERT(false); }

bool CreatorTaskClass::Reset_View() {
  if (View != nullptr)
    for (int type = 1; type <= 4; ++type) View->Flag_View_RObj_Removal(type, true);
  State = STATE_END;
  StateChanged = true;
  return true;
}

void CreatorTaskClass::Create_View() {
  if (View == nullptr) View = new AvatarViewClass(this, State);
  View->Set_Mode(State);
  Mouse_To_View();
}
