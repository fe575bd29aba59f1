/*
 * Maps key events to command receivers, and converts key bindings to and from INI text. Each key
 * has a linked stack of records, newest first, with at most one per owner. Dispatch runs the top
 * record only, so a newer registration covers the older ones until it is unregistered. Register
 * takes a reference on the receiver, and Release gives it back as the record is deleted. The two
 * binding functions work on INI data alone and do not touch the stacks.
 */
#include "app/input/input_dispatcher.h"

#include <cstring>

#include "Qflib/ini.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "app/input/key_names.h"

InputDispatcherClass::~InputDispatcherClass() {
  for (auto& [key, top] : Stacks) {
    G_ASSERT(top != nullptr);
    while (top != nullptr) {
      // Read first, because Release deletes the record that holds the link.
      ActionRecord* next = top->Next;
      Release(top);
      top = next;
    }
  }
  Stacks.clear();
}

void InputDispatcherClass::Release(ActionRecord* rec) {
  if (rec->Action != nullptr) rec->Action->Release_Ref();
  delete rec;
}

bool InputDispatcherClass::Dispatch(const InputEvent& event) {
  const auto it = Stacks.find(Key_Of(event));
  if (it == Stacks.end()) return false;
  ActionRecord* rec = it->second;
  if (REPORT_IF(rec == nullptr) || REPORT_IF(rec->Action == nullptr)) return false;
  return rec->Action->Execute(rec->Value);
}

bool InputDispatcherClass::Register(const InputEvent& key, CommandReceiverClass* receiver, uint32_t value,
                                    uintptr_t owner) {
  if (REPORT_IF(receiver == nullptr)) return false;
  ActionRecord*& top = Stacks[Key_Of(key)];
  for (ActionRecord* r = top; r != nullptr; r = r->Next)
    if (r->Owner == owner) return false;
  // Taken only after both refusals, so a false return leaves the receiver's reference count as it
  // was.
  receiver->Add_Ref();
  top = new ActionRecord{owner, value, receiver, top};
  return true;
}

bool InputDispatcherClass::Unregister(const InputEvent& key, uintptr_t owner) {
  const auto it = Stacks.find(Key_Of(key));
  if (it == Stacks.end()) return false;
  // Walks the address of each link, so the top and inner records are unlinked alike. With C, B, A
  // stacked, removing C writes B into the map entry, and removing B writes A into C's Next.
  for (ActionRecord** link = &it->second; *link != nullptr; link = &(*link)->Next) {
    ActionRecord* rec = *link;
    if (rec->Owner != owner) continue;
    *link = rec->Next;
    Release(rec);
    // An empty stack must not stay in the map: Dispatch reports a null top and the destructor
    // asserts against one.
    if (it->second == nullptr) Stacks.erase(it);
    return true;
  }
  return false;
}

int InputDispatcherClass::Get_Stack_Depth(const InputEvent& key) const {
  const auto it = Stacks.find(Key_Of(key));
  int n = 0;
  if (it != Stacks.end())
    for (const ActionRecord* r = it->second; r != nullptr; r = r->Next) ++n;
  return n;
}

InputEvent Read_Key_Binding(const INIClass& ini, const char* section, const char* entry) {
  char value[49] = "";
  ini.Get_String(section, entry, "", value, sizeof(value));
  InputEvent binding;
  if (value[0] == '\0') return binding;
  // Applies only when "~" is the whole value; after a modifier it reaches Get_Key_Code unchanged.
  if (std::strcmp(value, "~") == 0) std::strcpy(value, "`");
  const char* p = value;
  uint16_t flags = 0;
  // Modifiers may stand in any order before the key name: "^$F1" sets Control and Shift and leaves
  // p at "F1".
  for (;; ++p) {
    if (*p == '$')
      flags |= INPUT_FLAG_SHIFT;
    else if (*p == '^')
      flags |= INPUT_FLAG_CONTROL;
    else if (*p == '@')
      flags |= INPUT_FLAG_ALT;
    else
      break;
  }
  if (*p == '\0') return binding;
  const uint16_t code = Get_Key_Code(p);
  if (code == 0 && std::strcmp(p, " ") != 0) {
    DEBUG_WARN("input", "[%s] %s: \"%s\" is not a key name; no key bound", section ? section : "",
               entry ? entry : "", p);
    return binding;
  }
  binding.Code = code;
  binding.Flags = flags;
  return binding;
}

bool Write_Key_Binding(INIClass& ini, const char* section, const char* entry, const InputEvent& binding) {
  // Code 0 stands for no key, so the INI data is left as it was.
  if (binding.Code == 0) return false;
  StringClass text;
  // Read_Key_Binding accepts these prefixes in any order; other flags, such as a release, are not
  // written.
  if (binding.Flags & INPUT_FLAG_CONTROL) text += "^";
  if (binding.Flags & INPUT_FLAG_SHIFT) text += "$";
  if (binding.Flags & INPUT_FLAG_ALT) text += "@";
  text += Get_Key_Name(binding.Code);
  return ini.Put_String(section, entry, text.Peek_Buffer());
}
