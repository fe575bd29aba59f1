// "control_keys.ini" and "keymap.ini": the input is both files, split at the first byte 0x00 (the
// definitions before it, the players' bindings after). Two players' managers are made; their keys
// are claimed, asked for, rebound and saved (the save writes "keymap.ini" again and a third manager
// reads it back).

#include <cstdint>
#include <cstring>

#include "Qflib/ffactory.h"
#include "app/Client/interface/control_keys.h"
#include "fuzz/fuzz_support.h"

namespace {
int ClientA, ClientB, ClientC;
uint64_t Player_Of(void* client) {
  if (client == &ClientA) return 1;
  if (client == &ClientB) return 2;
  return 3;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    return f;
  }();
  FileFactoryClass* previous_read = TheFileFactory;
  FileFactoryClass* previous_write = TheWritingFileFactory;
  TheFileFactory = files;
  TheWritingFileFactory = files;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t first = split != nullptr ? size_t(split - data) : size;
  const size_t rest = split != nullptr ? size - first - 1 : 0;
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("control_keys.ini"), data, first));
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("keymap.ini"), split != nullptr ? split + 1 : data, rest));

  ControlKeysManager::Set_Player_Id_Hook(&Player_Of);
  ControlKeysManager::Add_Instance(&ClientA);
  ControlKeysManager::Add_Instance(&ClientB);
  ControlKeysManager* a = ControlKeysManager::Find_Instance(&ClientA);
  const KeySet& psw = ControlKeysManager::Get_Default_PSW();
  for (size_t i = 0; i < psw.size() && i < 8; ++i)
    if (psw[i].DefPtr != nullptr) ControlKeysManager::Claim_Key("fuzz", psw[i].DefPtr->Name.c_str(), int(i));
  for (const KeyMapping& row : a->Get_User_Keys())
    for (const KeyBinding& b : row.Binding) (void)ControlKeysManager::Get_Key_Command(&ClientA, "fuzz", To_Key_Event(b));
  std::vector<KeyMapping*> rows;
  for (int context = 0; context < KeyDefinition::CONTEXT_COUNT; ++context) {
    a->List_Key_Definitions(rows, context);
    for (KeyMapping* row : rows) a->Assign_Key(row, context % 2, KeyBinding{uint16_t(0x41 + context), 0}, true);
  }
  a->Save_User_Keys();
  a->Use_Default_Set_B();
  a->Undo_Changes();
  ControlKeysManager::Add_Instance(&ClientC);
  ControlKeysManager::Shutdown();
  ControlKeysManager::Set_Player_Id_Hook(nullptr);
  TheFileFactory = previous_read;
  TheWritingFileFactory = previous_write;
  return 0;
}
