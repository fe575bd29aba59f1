#pragma once
// File factories: where a file name is looked up is decided here, in one place. Callers ask a
// factory for a file by name and hand it back to the same factory when done.
//
//   FileFactoryClass       the abstract factory (the base hands out nothing).
//   DiskFileFactoryClass   hands out ReadAheadFileClass objects for names below its sub-directory,
//                          or along a ";"-separated list of directories (the search path): the
//                          first directory in which the file opens for reading names it; when none
//                          does, the last one does (opening it later fails). Names with a drive
//                          ("X:"), beginning with two backslashes, or absolute ("/...") are used
//                          unchanged. The sub-directory is guarded by the factory's lock, so the
//                          factory may be used from several threads.
//   RawFileFactoryClass    hands out unbuffered DiskFileClass objects for names as given.
//   FileHolderClass        holds a file of a factory for a scope and hands it back at its end; it
//                          never holds null.
//
// The program's factories: TheFileFactory reads (the application installs the combined factory of
// loose files and archives there), TheDiskFileFactory carries the search path, and
// TheWritingFileFactory writes relative to the working directory. At start-up the reading and disk
// pointers share one disk factory and the writing pointer has a second; both have an empty
// sub-directory.

#include "Qflib/mutex.h"
#include "Qflib/readahead.h"
#include "Qflib/wwfile.h"
#include "Qflib/wwstring.h"

class FileFactoryClass {
 public:
  FileFactoryClass() = default;
  FileFactoryClass(const FileFactoryClass&) = delete;
  FileFactoryClass& operator=(const FileFactoryClass&) = delete;
  virtual ~FileFactoryClass() = default;

  // A new file object for the name (which need not exist; ask it Is_Available), or null.
  virtual FileClass* Get_File(const char* /*filename*/) { return nullptr; }
  // Takes back a file this factory handed out.
  virtual void Return_File(FileClass* /*file*/) {}
};

class DiskFileFactoryClass : public FileFactoryClass {
 public:
  DiskFileFactoryClass();
  ~DiskFileFactoryClass() override;

  FileClass* Get_File(const char* filename) override;
  void Return_File(FileClass* file) override;

  // Replaces the sub-directory (a directory prefix such as ".\Data\", or a list of them separated
  // by ";"); null changes nothing.
  void Set_Sub_Directory(const char* sub_directory);
  StringClass Get_Sub_Directory();
  // Drop the directory part of requested names.
  void Set_Strip_Path(bool strip) { IsStripPath = strip; }
  bool Get_Strip_Path() const { return IsStripPath; }

 private:
  StringClass SubDirectory;
  bool IsStripPath;
  CriticalSectionClass Mutex;
};

class RawFileFactoryClass : public FileFactoryClass {
 public:
  FileClass* Get_File(const char* filename) override;
  void Return_File(FileClass* file) override;
};

class FileHolderClass {
 public:
  FileHolderClass(FileFactoryClass* factory, const char* filename);
  ~FileHolderClass();
  FileHolderClass(const FileHolderClass&) = delete;
  FileHolderClass& operator=(const FileHolderClass&) = delete;

  FileClass* Get_File() const { return File; }
  FileClass* operator->() const { return File; }
  FileClass& operator*() const { return *File; }

 private:
  FileClass* File;
  FileFactoryClass* Factory;  // null when the holder made its own unnamed file
};

extern FileFactoryClass* TheFileFactory;
extern DiskFileFactoryClass* TheDiskFileFactory;
extern FileFactoryClass* TheWritingFileFactory;
