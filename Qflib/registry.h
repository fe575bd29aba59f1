#pragma once
// RegistryClass: a scoped handle on one key below HKEY_LOCAL_MACHINE, with typed reads that fall
// back to a default and a few typed writes. All registry access of the program goes through it;
// the keys and values belong to the modules that use them.
//
// - Constructed with create false, the key is opened for reading only, so reads work on a store
//   the user cannot write. With create true it is opened for writing and created when missing.
//   The open flag tells success; a failure is not reported, and every read then answers its
//   default.
// - Set_Bool writes through a key opened for writing; on a key opened for reading it asks for
//   write access first. It reports and returns false when the value could not be written.
// - In read-only mode (Set_Read_Only) create true only opens an existing key, for reading, and
//   Set_Bool writes nothing.

#include <cstdint>

#include "platform/registry/registry.h"

class StringClass;

class RegistryClass {
 public:
  RegistryClass(const char* key_path, bool create = false);
  ~RegistryClass();
  RegistryClass(const RegistryClass&) = delete;
  RegistryClass& operator=(const RegistryClass&) = delete;

  bool Is_Open() const { return IsValid; }

  // A REG_DWORD value, else the default.
  int Get_Int(const char* name, int def_value);
  // A REG_DWORD value is true when not 0; anything else answers the default.
  bool Get_Bool(const char* name, bool def_value = false);
  // Stores 1 or 0 as a REG_DWORD.
  bool Set_Bool(const char* name, bool value);

  // The string first receives the default (empty for null); a REG_SZ value then replaces it.
  // Returns the result code of the registry query (0 on success).
  long Get_String(StringClass& string, const char* name, const char* default_string = nullptr);
  // A REG_SZ value that fits the buffer (terminator included) is copied into it; otherwise the
  // default is, cut to the buffer (empty for null). Returns the buffer.
  char* Get_String(const char* name, char* value, int value_size, const char* default_string = nullptr);

  static void Set_Read_Only(bool read_only);
  static bool Is_Read_Only();

 private:
  plat::RegKey Key;
  bool IsValid = false;
};
