#pragma once
// The registry of the program on Linux: keys of HKEY_LOCAL_MACHINE with DWORD and string values,
// kept in one text file. Everything above platform/ reaches it through the base library's
// RegistryClass.
//
// The store
//   $XDG_CONFIG_HOME/tessival/registry.ini, with ~/.config when XDG_CONFIG_HOME is unset, empty or
//   not an absolute path; ~ is $HOME when that is an absolute path, else the password database's home.
//   A user with neither has no store file: the registry is kept in memory until the program ends
//   (said once), never in a folder that other users share. Get_Registry_Store_Path is then empty.
//   Set_Registry_Store_Path points it elsewhere (tests use a temporary file); an empty path goes back
//   to the default. The file is read afresh by every call, so a change made by a setup script is seen
//   at once. A missing file is an empty registry.
//
// File format (plain text, one item a line; a shell script can write it with printf):
//     # comment            lines beginning with '#' or ';' are comments; blank lines are allowed
//     [SOFTWARE\Quillfen Studios\Zeltrane\Tessival]
//     "Version"=dword:00000001
//     "Install Folder"="/opt/tessival"
//     @="the key's unnamed value"
//   - A line "[path]" starts a key: the path below HKEY_LOCAL_MACHINE, components separated by "\"
//     (a leading "HKEY_LOCAL_MACHINE\" is allowed; empty components are ignored). The key and all
//     its parent keys exist, also without values.
//   - A value line is a name, "=", and the data. The name is a quoted text, or @ for the unnamed
//     value. The data is dword: followed by 1 to 8 hexadecimal digits (REG_DWORD), or a quoted text
//     (REG_SZ). Blanks around the "=" and at the line's end are ignored, and so is a final CR.
//   - Quoted texts hold any bytes (Windows-1252 text) except '"' and '\', which are written as \"
//     and \\; a control byte (below 32, or 127) is written as \x followed by two hexadecimal digits.
//   - Key paths and value names compare without regard to case (A..Z equal a..z); each keeps the
//     spelling it was first written with. A later line of a value already given replaces it.
//   - Lines this format does not describe are reported on standard error and kept as they are:
//     every change rewrites the file with all its other lines unchanged.
//
// Writing
//   Every change writes the whole file to a temporary file in the same folder, which is renamed
//   over the store, so an interrupted write leaves the earlier store whole. Missing folders are
//   created (mode 0700). A store that exists but cannot be read is never overwritten.
//
// Shell folders
//   The key SHELL_FOLDERS_KEY always exists; its value "Common AppData" is answered from
//   $XDG_DATA_HOME (default ~/.local/share) unless the store holds a value of that name itself; a
//   user without a home (see above) has no such folder, and the value is then not found.
//
// Calls (results are the published registry error codes below)
//   Reg_Open_Key        opens an existing key for reading (needs only a readable store) or for
//                       writing (needs a store that can be written as well). NOT_FOUND when the key
//                       does not exist, ACCESS_DENIED when the store refuses the access.
//   Reg_Create_Key      opens the key for writing, creating it (and its parents) when missing.
//   Reg_Close_Key       forgets the key; the handle is closed afterwards.
//   Reg_Query_Value     the type and data of a value of an open key. NOT_FOUND for an absent value,
//                       INVALID_HANDLE for a closed key.
//   Reg_Set_Value       stores a REG_DWORD or REG_SZ value (a text ends at its first zero byte) in a
//                       key opened for writing; ACCESS_DENIED for a key opened for reading,
//                       INVALID_PARAMETER for another type, CANTWRITE when the store cannot be written.
//   Common_App_Data_Folder  the XDG data folder that "Common AppData" falls back to (empty: none).
// Key paths given to the calls are read as the store's key lines are (empty components ignored, a
// leading "HKEY_LOCAL_MACHINE\" allowed). Calls may come from any thread; they are serialised inside.

#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

namespace plat {

// Value types.
constexpr DWORD REG_TYPE_SZ = 1;
constexpr DWORD REG_TYPE_DWORD = 4;

// Results.
constexpr LONG REG_RESULT_SUCCESS = 0;
constexpr LONG REG_RESULT_NOT_FOUND = 2;
constexpr LONG REG_RESULT_ACCESS_DENIED = 5;
constexpr LONG REG_RESULT_INVALID_HANDLE = 6;
constexpr LONG REG_RESULT_INVALID_PARAMETER = 87;
constexpr LONG REG_RESULT_CANTREAD = 1012;
constexpr LONG REG_RESULT_CANTWRITE = 1013;

constexpr const char* SHELL_FOLDERS_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* COMMON_APP_DATA_VALUE = "Common AppData";

enum class RegAccess { READ, WRITE };

// An open key.
struct RegKey {
  std::string Path;  // below HKEY_LOCAL_MACHINE, components joined by "\"
  RegAccess Access = RegAccess::READ;
  bool Open = false;
};

struct RegValue {
  DWORD Type = 0;
  DWORD Dword = 0;  // REG_TYPE_DWORD
  std::string Text;    // REG_TYPE_SZ
};

LONG Reg_Open_Key(std::string_view path, RegAccess access, RegKey& key);
LONG Reg_Create_Key(std::string_view path, RegKey& key);
void Reg_Close_Key(RegKey& key);
LONG Reg_Query_Value(const RegKey& key, std::string_view name, RegValue& value);
LONG Reg_Set_Value(const RegKey& key, std::string_view name, const RegValue& value);

void Set_Registry_Store_Path(std::string path);
std::string Get_Registry_Store_Path();
std::string Common_App_Data_Folder();

}  // namespace plat
