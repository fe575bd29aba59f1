/*
 * Turns file names into file objects and deletes them when they come back. A disk factory first
 * strips the directory part if told to, then keeps a rooted name as it is or joins it to the
 * sub-directory, probing the disk when that is a list. A holder ties one lookup to its return and
 * falls back to an unnamed file of its own when the lookup yields null.
 */
#include "Qflib/ffactory.h"

#include <string>
#include <string_view>

#include "platform/kernel/files.h"

namespace {

DiskFileFactoryClass Default_Disk_Factory;
DiskFileFactoryClass Default_Writing_Factory;

// A name that does not go below the sub-directory: a drive, a network name, or an absolute path.
bool Is_Rooted(const char* name) {
  if (name[0] != 0 && name[1] == ':') return true;
  if (name[0] == '\\' && name[1] == '\\') return true;
  return name[0] == '/';
}

}  // namespace

FileFactoryClass* TheFileFactory = &Default_Disk_Factory;
DiskFileFactoryClass* TheDiskFileFactory = &Default_Disk_Factory;
FileFactoryClass* TheWritingFileFactory = &Default_Writing_Factory;

DiskFileFactoryClass::DiskFileFactoryClass() : IsStripPath(false) {}

DiskFileFactoryClass::~DiskFileFactoryClass() = default;

void DiskFileFactoryClass::Set_Sub_Directory(const char* sub_directory) {
  if (sub_directory == nullptr) return;
  CriticalSectionClass::LockClass lock(Mutex);
  SubDirectory = sub_directory;
}

StringClass DiskFileFactoryClass::Get_Sub_Directory() {
  CriticalSectionClass::LockClass lock(Mutex);
  return StringClass(SubDirectory);
}

FileClass* DiskFileFactoryClass::Get_File(const char* filename) {
  if (filename == nullptr) return nullptr;
  std::string_view name = filename;
  // Stripping comes before the rooted test, so "C:\Maps\a.txt" shrinks to "a.txt" and is then
  // looked up below the sub-directory.
  if (IsStripPath) {
    const size_t cut = name.find_last_of("\\/");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  }
  const std::string wanted(name);
  auto* file = new ReadAheadFileClass();
  if (Is_Rooted(wanted.c_str())) {
    file->Set_Name(wanted.c_str());
    return file;
  }

  std::string full;
  {
    // dirs looks into the buffer of SubDirectory, so the lock has to last until full is built,
    // probing included.
    CriticalSectionClass::LockClass lock(Mutex);
    const std::string_view dirs = SubDirectory.Peek_Buffer();
    if (dirs.empty()) {
      full = wanted;
    } else if (dirs.find(';') == std::string_view::npos) {
      // No separator is inserted, so a directory must end in one: "Data\" gives "Data\a.txt".
      full = std::string(dirs) + wanted;
    } else {
      // The first directory of the list in which the file opens for reading; else the last.
      size_t start = 0;
      while (start <= dirs.size()) {
        size_t end = dirs.find(';', start);
        if (end == std::string_view::npos) end = dirs.size();
        const std::string_view dir = dirs.substr(start, end - start);
        // Moved on before the empty-entry test, so that continue cannot repeat the same entry for
        // ever.
        start = end + 1;
        if (dir.empty()) continue;
        full = std::string(dir) + wanted;
        const plat::FileHandle h = plat::Open_File(full, FileClass::READ);
        if (h >= 0) {
          plat::Close_File(h);
          break;
        }
      }
      // Still empty when the list holds nothing but separators, such as ";".
      if (full.empty()) full = wanted;
    }
  }
  file->Set_Name(full.c_str());
  return file;
}

void DiskFileFactoryClass::Return_File(FileClass* file) { delete file; }

FileClass* RawFileFactoryClass::Get_File(const char* filename) {
  if (filename == nullptr) return nullptr;
  return new DiskFileClass(filename);
}

void RawFileFactoryClass::Return_File(FileClass* file) { delete file; }

FileHolderClass::FileHolderClass(FileFactoryClass* factory, const char* filename)
    : File(factory != nullptr ? factory->Get_File(filename) : nullptr), Factory(factory) {
  if (File == nullptr) {
    File = new ReadAheadFileClass();
    // A null Factory tells the destructor to delete the file itself.
    Factory = nullptr;
  }
}

FileHolderClass::~FileHolderClass() {
  if (Factory != nullptr) {
    Factory->Return_File(File);
  } else {
    delete File;
  }
}
