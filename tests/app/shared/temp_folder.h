/*
 * Redirects global file access for as long as an object lives: the constructor saves and replaces
 * two global pointers, and the destructor puts them back. Objects that overlap must end in reverse
 * order of creation, or a pointer to a destroyed factory would be restored.
 */
#pragma once
// A temporary folder for one test, with the program's reading and writing file factories pointed at
// it; both are restored and the folder removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "platform/kernel/files.h"

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-h12-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable copy that ends with a
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    Path = mkdtemp(name.data()) ? std::string(name.data()) : std::string();
    Factory.Set_Sub_Directory((Path + "/").c_str());
    PreviousRead = TheFileFactory;
    PreviousWrite = TheWritingFileFactory;
    TheFileFactory = &Factory;
    TheWritingFileFactory = &Factory;
    plat::Forget_Folder_Cache();
  }
  ~TempFolder() {
    // Restored first, because the globals point into this object's Factory member.
    TheFileFactory = PreviousRead;
    TheWritingFileFactory = PreviousWrite;
    // The error code form of remove_all keeps file system errors from being thrown out of the
    // destructor.
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    plat::Forget_Folder_Cache();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Get_Path() const { return Path; }
  std::string File(const std::string& name) const { return Path + "/" + name; }

  // Creates folders in the name as needed; Write_Bytes does not.
  void Write_Text(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    std::ofstream out(File(name), std::ios::binary);
    out << text;
    plat::Forget_Folder_Cache();
  }
  void Write_Bytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    plat::Forget_Folder_Cache();
  }
  // A file that cannot be opened gives an empty vector, just like an empty file.
  std::vector<uint8_t> Read_Bytes(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

 private:
  std::string Path;
  DiskFileFactoryClass Factory;
  FileFactoryClass* PreviousRead = nullptr;
  FileFactoryClass* PreviousWrite = nullptr;
};
