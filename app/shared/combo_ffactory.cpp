/*
 * Serves files by name, trying the loose file on disk before the archives. The constructor opens
 * each archive of a directory and enters its names in one lower-cased map, so a lookup needs no
 * search through the archives. MixFiles owns the archives that the constructor opens, while MixMap
 * only points at them.
 */
#include "app/shared/combo_ffactory.h"

#include <string_view>

#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

namespace {

// Folds A to Z only; other bytes stay as they are. Map keys and lookups must both pass through
// here to match.
std::string Lower_Name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct SplitPath {
  std::string drive, dir, fname, ext;
};

// Splits a path into drive ("X:"), directory (up to and including the last separator), file name
// and extension (from the last period of the name).
SplitPath Split_Path(std::string_view path) {
  SplitPath out;
  if (path.size() >= 2 && path[1] == ':') {
    out.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    out.dir = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  // Searched after the directory is removed, so a period in a folder name is no extension:
  // "C:\Mix.1\a.mix" gives "C:", "\Mix.1\", "a" and ".mix".
  const size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos) {
    out.ext = std::string(path.substr(dot));
    path = path.substr(0, dot);
  }
  out.fname = std::string(path);
  return out;
}

}  // namespace

ComboFileFactoryClass::ComboFileFactoryClass(const char* path) {
  const SplitPath parts = Split_Path(path != nullptr ? path : "");
  const char* fname = parts.fname.c_str();
  const char* ext = parts.ext.c_str();
  G_ASSERT(!fname[0]);
  G_ASSERT(!ext[0]);

  // The path needs its final separator: "Data\Mix" would give the directory "Data\" and the name
  // "Mix", which is reported.
  const std::string directory = parts.drive + parts.dir;
  MixDiskFactory = std::make_unique<DiskFileFactoryClass>();
  MixDiskFactory->Set_Sub_Directory(directory.c_str());

  for (const std::string& name : plat::List_Folder(directory, "*.MIX")) {
    if (!plat::File_Exists(directory + name)) continue;  // a folder of that name is no archive
    auto mix = std::make_unique<MixArchiveFactoryClass>(name.c_str(), MixDiskFactory.get());
    // The map keeps the raw pointer, which stays valid when the unique_ptr moves into MixFiles.
    Add_Mix_File(mix.get());
    MixFiles.push_back(std::move(mix));
  }
}

ComboFileFactoryClass::~ComboFileFactoryClass() {
  // Users go before what they use: the map points at archives, and the archives were given the
  // disk factory.
  MixMap.clear();
  MixFiles.clear();
  MixDiskFactory.reset();
}

// Takes no ownership: an archive added from outside must outlive its entries in the map.
void ComboFileFactoryClass::Add_Mix_File(MixArchiveFactoryClass* mix) {
  FAIL_IF(!mix);
  if (mix == nullptr) return;
  GrowableVectorClass<StringClass> names;
  names.Set_Growth_Step(MixArchiveFactoryClass::NAME_LIST_GROWTH_STEP);
  mix->Read_Names(names);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string temp_string = Lower_Name(names[i].Peek_Buffer());
    const bool known = MixMap.find(temp_string) != MixMap.end();
    FAIL_IF(MixMap.find(temp_string) != MixMap.end());
    if (!known) MixMap.emplace(temp_string, mix);
  }
}

MixArchiveFactoryClass* ComboFileFactoryClass::Find_Archive(const char* filename) const {
  if (filename == nullptr) return nullptr;
  const auto it = MixMap.find(Lower_Name(filename));
  return it == MixMap.end() ? nullptr : it->second;
}

FileClass* ComboFileFactoryClass::Get_File(const char* filename) {
  if (filename == nullptr) return nullptr;
  // The disk file is held until an archive is seen to have the name, because it is also the answer
  // when nothing is found.
  FileClass* disk_file = TheDiskFileFactory->Get_File(filename);
  if (disk_file != nullptr && disk_file->Is_Available()) return disk_file;

  MixArchiveFactoryClass* mix = Find_Archive(filename);
  if (mix == nullptr) return disk_file;
  FileClass* mix_file = mix->Get_File(filename);
  if (mix_file != nullptr && mix_file->Is_Available()) {
    // Just one file goes to the caller, so the one not chosen is returned here.
    if (disk_file != nullptr) TheDiskFileFactory->Return_File(disk_file);
    return mix_file;
  }
  if (mix_file != nullptr) mix->Return_File(mix_file);
  return disk_file;
}

void ComboFileFactoryClass::Return_File(FileClass* file) { delete file; }
