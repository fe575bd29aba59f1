#pragma once
// Files of the program on POSIX, with the behaviour the base library's file classes rely on.
// Everything above platform/ reaches the file system through these calls.
//
// Names
//   Resolve_Path        turns a program name ("Data\Client\Rock.TGA", "./data/client/rock.tga") into
//                       the path of the file on disk: "\" and "/" both separate, and each component
//                       that names an existing file or folder is found without regard to case (the
//                       exact spelling wins when several differ only in case). Components past the
//                       first one that does not exist are kept as given, so a new file gets the
//                       name as given. Folder contents are cached per folder; the cache is refreshed
//                       when the folder changes, and at once for files made through this layer.
//                       Folders whose components were all found as spelled are remembered as well,
//                       and checked with one look at the folder (or, for a folder that is missing,
//                       at the deepest one that exists): a name asked again costs one look, a miss
//                       in a folder whose listing is current none more.
//   Forget_Folder_Cache drops every cached folder (tests; after outside changes).
//
// Open files
//   Open_File           rights 1 read (must exist), 2 write (created or emptied), 3 read and write
//                       (created when missing). Other rights: errno EINVAL and no file. A file open
//                       for writing (2 or 3) cannot be opened again in this process; files open only
//                       for reading can be opened again for reading (EACCES otherwise). Folders are
//                       not files (EISDIR). Returns a handle >= 0, or INVALID_FILE.
//                       A file opened with rights 2 is written to a temporary file in the same
//                       folder, which Close_File renames over the name: an interrupted write leaves
//                       the earlier file whole. The file counts as open for writing meanwhile. A
//                       write that comes up short marks the file failed: Close_File then drops the
//                       temporary file and returns false, so no partial file ever takes the name.
//   Close_File          closes; false when the handle was not open or the final rename failed (the
//                       earlier file then stays as it was).
//   Read_File, Write_File   bytes moved, or -1 on failure (errno set); interrupted calls resume.
//   Read_File_At        reads at a byte offset without using or moving the handle's position, so
//                       that several readers can share one handle (from several threads too).
//   Seek_File           origin 0 start, 1 current, 2 end; the new position, or -1.
//   File_Size           the length of the open file, or -1.
//   Get_File_Dos_Date_Time, Set_File_Dos_Date_Time
//                       the last-write time as DOS date (high 16 bits) and time (low 16 bits), local
//                       time in 2-second steps; 0 / false on failure.
//
// Names on disk
//   File_Exists         a regular file of that name exists (found without regard to case).
//   Folder_Exists       a folder of that name exists.
//   Create_Folders      makes the folder and every missing folder above it; true when it exists
//                       afterwards.
//   Remove_Stale_Temporaries
//                       removes the temporary files that writes of the name (rights 2) left behind
//                       when their process died before the rename; returns how many went.
//   Create_Folder       makes one folder (its parent must exist); true when it exists afterwards,
//                       made now or there before.
//   Program_Folder      the folder of the running program, ending in "/"; empty when unknown.
//   Delete_File         removes the file; false when missing or open for writing.
//   Rename_File         renames, replacing the target; false when either is open for writing.
//   List_Folder         names of the entries of a folder matching a pattern of "*" and "?", without
//                       regard to case ("*.MIX" finds "a.mix"), sorted without regard to case. "." and
//                       ".." are left out.
//
// Time
//   Dos_Date_Time_From_Time, Time_From_Dos_Date_Time
//                       between seconds since 1970 (UTC) and the local DOS form. Times outside
//                       1980..2107 give 0; a DOS value that names no valid time gives -1.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using FileHandle = int;
constexpr FileHandle INVALID_FILE = -1;

constexpr int FILE_RIGHT_READ = 1;
constexpr int FILE_RIGHT_WRITE = 2;
constexpr int FILE_RIGHT_READ_WRITE = 3;

constexpr int FILE_SEEK_START = 0;
constexpr int FILE_SEEK_CURRENT = 1;
constexpr int FILE_SEEK_END = 2;

std::string Resolve_Path(std::string_view name);
void Forget_Folder_Cache();

FileHandle Open_File(std::string_view name, int rights);
bool Close_File(FileHandle handle);
int64_t Read_File(FileHandle handle, void* buffer, int64_t count);
int64_t Read_File_At(FileHandle handle, void* buffer, int64_t count, int64_t offset);
int64_t Write_File(FileHandle handle, const void* buffer, int64_t count);
int64_t Seek_File(FileHandle handle, int64_t offset, int origin);
int64_t File_Size(FileHandle handle);
uint32_t Get_File_Dos_Date_Time(FileHandle handle);
bool Set_File_Dos_Date_Time(FileHandle handle, uint32_t dos_date_time);

bool File_Exists(std::string_view name);
bool Folder_Exists(std::string_view name);
bool Create_Folder(std::string_view name);
bool Create_Folders(std::string_view name);
int Remove_Stale_Temporaries(std::string_view name);
std::string Program_Folder();
// The user's own folders, never one that other users share. The home: $HOME when it is an absolute path,
// else the password database's home. An XDG base folder: the variable when it holds an absolute path, else
// the home-relative default ("XDG_STATE_HOME", ".local/state"). Empty when the user has none.
std::string User_Home_Folder();
std::string User_Xdg_Folder(const char* variable, const char* home_relative);
bool Delete_File(std::string_view name);
bool Rename_File(std::string_view from, std::string_view to);
std::vector<std::string> List_Folder(std::string_view folder, std::string_view pattern);

// Case-blind match of "*" (any run) and "?" (any one byte); used by List_Folder.
bool Match_Pattern_No_Case(std::string_view pattern, std::string_view name);

uint32_t Dos_Date_Time_From_Time(time_t t);
time_t Time_From_Dos_Date_Time(uint32_t dos_date_time);

}  // namespace plat
