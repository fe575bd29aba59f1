#pragma once
// ComboFileFactoryClass: the program's reading factory. A file is taken loose from the search path
// of the program's disk factory (TheDiskFileFactory) when it exists there, and otherwise from the
// "MIX1" archives of one directory, so that loose files override archived ones.
//
// At construction every file of the directory with the extension MIX (in any case) becomes an
// archive factory over an owned disk factory for that directory, and each name of each archive's
// name table is mapped, lower-cased, to its archive. A name held by two archives stays with the
// archive listed first (listings are sorted by name without regard to case), after a report.
//
// Get_File never answers null for a name: a file found nowhere is the disk factory's file, which is
// not available. Files go back through Return_File, which deletes them.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"

class ComboFileFactoryClass : public FileFactoryClass {
 public:
  // path: the archive directory, such as ".\Data\Mixfiles\". A file name or extension in it is
  // reported and ignored.
  explicit ComboFileFactoryClass(const char* path);
  ~ComboFileFactoryClass() override;

  FileClass* Get_File(const char* filename) override;
  void Return_File(FileClass* file) override;

  // Maps every name of the archive's name table to it (the first archive of a name keeps it).
  void Add_Mix_File(MixArchiveFactoryClass* mix);

  int Archive_Count() const { return static_cast<int>(MixFiles.size()); }
  // The archive that holds the name (without regard to case), or null.
  MixArchiveFactoryClass* Find_Archive(const char* filename) const;

 private:
  std::unique_ptr<DiskFileFactoryClass> MixDiskFactory;
  std::unordered_map<std::string, MixArchiveFactoryClass*> MixMap;
  std::vector<std::unique_ptr<MixArchiveFactoryClass>> MixFiles;
};
