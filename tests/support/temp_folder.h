#pragma once
// A temporary folder for one test, with the program's reading and writing file factories pointed at
// it; both are restored and the folder removed at the end.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "platform/kernel/files.h"
#include "tests/support/temp_dir.h"

class TempFolder {
 public:
  TempFolder() : TempFolder(std::string()) {}
  // With a name, the folder the test works in is that sub-folder of the temporary folder, so that
  // what a program finds beside its working folder ("..\data\...") can lie in the temporary folder
  // too (Beside).
  explicit TempFolder(const std::string& working_sub) : Sub(working_sub) {
    Path = Sub.empty() ? Dir.Root : Dir.P(Sub);
    if (!Sub.empty()) std::filesystem::create_directories(Path);
    Factory.Set_Sub_Directory((Path + "/").c_str());
    PreviousRead = TheFileFactory;
    PreviousWrite = TheWritingFileFactory;
    TheFileFactory = &Factory;
    TheWritingFileFactory = &Factory;
    plat::Forget_Folder_Cache();
  }
  ~TempFolder() {
    TheFileFactory = PreviousRead;
    TheWritingFileFactory = PreviousWrite;
    plat::Forget_Folder_Cache();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Get_Path() const { return Path; }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  // A name beside the working folder (the temporary folder itself when the working folder is a sub-folder).
  std::string Beside(const std::string& name) const { return Dir.P(name); }

  void Write_Text(const std::string& name, const std::string& text) const {
    Dir.Put(Sub.empty() ? name : Sub + "/" + name, text);
    plat::Forget_Folder_Cache();
  }
  void Write_Bytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    plat::Forget_Folder_Cache();
  }
  std::vector<uint8_t> Read_Bytes(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

 private:
  TempDir Dir{"tess_app"};
  std::string Sub;
  std::string Path;
  DiskFileFactoryClass Factory;
  FileFactoryClass* PreviousRead = nullptr;
  FileFactoryClass* PreviousWrite = nullptr;
};
