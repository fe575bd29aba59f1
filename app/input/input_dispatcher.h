#pragma once
// Routes an input event to whoever registered for its key, and reads and writes key bindings.
//
// A key is the event's flags and code (flags * 65536 + code); matching is exact, so a press with
// Shift, the same press without it and its release are three keys. Registrations for one key
// stack up: the newest receives the key, and when its owner unregisters, the one before receives
// it again. Owners are compared, never used.
//
// Key bindings in INI values: any of "$" (Shift), "^" (Control), "@" (Alt) in any order, then a
// key name of the key-name table; "~" alone is the grave-accent key. Written as "^", "$", "@" in
// that order and the name.

#include <cstdint>
#include <unordered_map>

#include "Qflib/refcount.h"
#include "app/input/input_event.h"

class INIClass;

// What a registration calls: Execute(value) carries the command out and answers whether it was used.
class CommandReceiverClass : public RefCountedClass {
 public:
  virtual bool Execute(uint32_t value) = 0;
};

class InputDispatcherClass {
 public:
  InputDispatcherClass() = default;
  ~InputDispatcherClass();
  InputDispatcherClass(const InputDispatcherClass&) = delete;
  InputDispatcherClass& operator=(const InputDispatcherClass&) = delete;

  // The newest registration of the event's key executes; false when none or when it declines.
  bool Dispatch(const InputEvent& event);
  // Pushes a registration (one reference on the receiver); false, and nothing kept, for a null
  // receiver or when the owner has one for the key already.
  bool Register(const InputEvent& key, CommandReceiverClass* receiver, uint32_t value, uintptr_t owner);
  // Removes the owner's registration for the key; false when it has none.
  bool Unregister(const InputEvent& key, uintptr_t owner);
  // The number of registrations of the key.
  int Get_Stack_Depth(const InputEvent& key) const;

 private:
  struct ActionRecord {
    uintptr_t Owner;
    uint32_t Value;
    CommandReceiverClass* Action;
    ActionRecord* Next;
  };
  static uint32_t Key_Of(const InputEvent& e) { return (static_cast<uint32_t>(e.Flags) << 16) | e.Code; }
  static void Release(ActionRecord* rec);

  std::unordered_map<uint32_t, ActionRecord*> Stacks;
};

// Reads a binding (at most 48 characters); the cleared event for an empty value, for modifiers
// without a name, and (reported) for a name that is not a key.
InputEvent Read_Key_Binding(const INIClass& ini, const char* section, const char* entry);
// Writes the binding; false, and nothing written, for code 0.
bool Write_Key_Binding(INIClass& ini, const char* section, const char* entry, const InputEvent& binding);
