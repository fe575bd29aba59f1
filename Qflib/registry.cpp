/*
 * Reads typed values from one registry key and writes booleans to it through the plat layer. The
 * constructor opens or creates the key and records success in IsValid; each read or write of a
 * value tests that flag before it touches Key, and the destructor closes only a key that was
 * opened. One process-wide read-only flag is consulted when a key is opened and again at each
 * boolean write, so switching it also affects objects that already exist.
 */
#include "Qflib/registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"

namespace {

std::atomic<bool> ReadOnlyMode{false};

// Copies at most size - 1 characters and terminates; an empty text for null.
void Copy_Bounded(char* buffer, int size, const char* text) {
  if (text == nullptr) text = "";
  // The size must be at least 1, because size - 1 is converted to an unsigned type; the caller
  // tests this first. With size 4, "abcdef" becomes "abc" and the terminator.
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

RegistryClass::RegistryClass(const char* key_path, bool create) {
  if (key_path == nullptr) return;
  long result;
  if (create && !ReadOnlyMode.load()) {
    result = plat::Reg_Create_Key(key_path, Key);
  } else {
    result = plat::Reg_Open_Key(key_path, plat::RegAccess::READ, Key);
  }
  IsValid = (result == plat::REG_RESULT_SUCCESS);
}

RegistryClass::~RegistryClass() {
  if (IsValid) plat::Reg_Close_Key(Key);
  IsValid = false;
}

int RegistryClass::Get_Int(const char* name, int def_value) {
  if (!IsValid || name == nullptr) return def_value;
  plat::RegValue value;
  if (plat::Reg_Query_Value(Key, name, value) == plat::REG_RESULT_SUCCESS && value.Type == plat::REG_TYPE_DWORD) {
    // The stored 32 bits are reinterpreted as signed: 0xFFFFFFFF is returned as -1.
    return static_cast<int>(value.Dword);
  }
  return def_value;
}

bool RegistryClass::Get_Bool(const char* name, bool def_value) {
  if (!IsValid || name == nullptr) return def_value;
  plat::RegValue value;
  if (plat::Reg_Query_Value(Key, name, value) == plat::REG_RESULT_SUCCESS && value.Type == plat::REG_TYPE_DWORD) {
    return value.Dword != 0;
  }
  return def_value;
}

bool RegistryClass::Set_Bool(const char* name, bool value) {
  if (!IsValid || name == nullptr || ReadOnlyMode.load()) return false;
  if (Key.Access != plat::RegAccess::WRITE) {
    // The writable key is opened into a local, so that a refusal leaves Key as it was and reads
    // through it go on working.
    plat::RegKey writable;
    if (plat::Reg_Open_Key(Key.Path, plat::RegAccess::WRITE, writable) != plat::REG_RESULT_SUCCESS) {
      DEBUG_WARN("registry", "\"%s\" of \"%s\" cannot be written", name, Key.Path.c_str());
      return false;
    }
    Key = writable;
  }
  plat::RegValue data;
  data.Type = plat::REG_TYPE_DWORD;
  data.Dword = value ? 1u : 0u;
  const long result = plat::Reg_Set_Value(Key, name, data);
  if (result != plat::REG_RESULT_SUCCESS) {
    DEBUG_WARN("registry", "\"%s\" of \"%s\" was not written (error %ld)", name, Key.Path.c_str(), result);
    return false;
  }
  return true;
}

long RegistryClass::Get_String(StringClass& string, const char* name, const char* default_string) {
  string = (default_string != nullptr) ? default_string : "";
  if (!IsValid) return plat::REG_RESULT_INVALID_HANDLE;
  if (name == nullptr) return plat::REG_RESULT_INVALID_PARAMETER;
  plat::RegValue value;
  const long result = plat::Reg_Query_Value(Key, name, value);
  if (result == plat::REG_RESULT_SUCCESS && value.Type == plat::REG_TYPE_SZ) {
    // One more than the text length makes room for the terminator, which the copy takes along from
    // c_str: "abc" asks for 4 characters and copies 4 bytes.
    const int size = static_cast<int>(value.Text.size()) + 1;
    char* buffer = string.Get_Buffer(size);
    std::memcpy(buffer, value.Text.c_str(), static_cast<size_t>(size));
  }
  // A value of another type leaves the default in the string but still returns the success code,
  // so the result alone does not tell where the text came from.
  return result;
}

char* RegistryClass::Get_String(const char* name, char* buffer, int value_size, const char* default_string) {
  if (buffer == nullptr || value_size <= 0) return buffer;
  plat::RegValue value;
  // The strict comparison keeps a byte for the terminator: a buffer of 8 takes a text of 7
  // characters. A text of 8 is not cut to fit; the default is used in its place.
  if (IsValid && name != nullptr && plat::Reg_Query_Value(Key, name, value) == plat::REG_RESULT_SUCCESS &&
      value.Type == plat::REG_TYPE_SZ && value.Text.size() < static_cast<size_t>(value_size)) {
    std::memcpy(buffer, value.Text.c_str(), value.Text.size() + 1);
  } else {
    Copy_Bounded(buffer, value_size, default_string);
  }
  return buffer;
}

void RegistryClass::Set_Read_Only(bool read_only) { ReadOnlyMode.store(read_only); }

bool RegistryClass::Is_Read_Only() { return ReadOnlyMode.load(); }
