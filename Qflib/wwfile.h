#pragma once
// FileClass: the abstract file through which the program reads and writes every file. Code never
// names a concrete file type; files come from a file factory (Qflib/ffactory.h) by name and go back
// to it when done.
//
// Rights: 1 read, 2 write, 3 read and write. Seek origins: 0 from the start, 1 from the current
// position, 2 from the end. Positions, sizes and counts are 32-bit signed.
// The base implementations answer 0 or false (an empty name), and -1 for the handle.

#include <cstdint>

class FileClass {
 public:
  static constexpr int READ = 1;
  static constexpr int WRITE = 2;
  static constexpr int READ_WRITE = 3;

  static constexpr int SEEK_FROM_START = 0;
  static constexpr int SEEK_FROM_CURRENT = 1;
  static constexpr int SEEK_FROM_END = 2;

  FileClass() = default;
  FileClass(const FileClass&) = delete;
  FileClass& operator=(const FileClass&) = delete;
  virtual ~FileClass() = default;

  // The file name; never null.
  virtual const char* Get_Name() const { return ""; }
  // Stores a new name and returns the stored name.
  virtual const char* Set_Name(const char* /*name*/) { return nullptr; }
  // Creates the file, or empties an existing one.
  virtual bool Create() { return false; }
  virtual bool Delete() { return false; }
  // Whether the file exists (and can be opened for reading).
  virtual bool Is_Available(bool /*forced*/ = false) { return false; }
  virtual bool Is_Open() const { return false; }
  virtual bool Open(int /*rights*/ = READ) { return false; }
  virtual bool Open(const char* name, int rights = READ) {
    Set_Name(name);
    return Open(rights);
  }
  // Bytes read.
  virtual int Read(void* /*buffer*/, int /*count*/) { return 0; }
  // The new position.
  virtual int Seek(int /*offset*/, int /*origin*/ = SEEK_FROM_CURRENT) { return 0; }
  int Tell() { return Seek(0, SEEK_FROM_CURRENT); }
  // Length in bytes.
  virtual int Size() { return 0; }
  // Bytes written.
  virtual int Write(const void* /*buffer*/, int /*count*/) { return 0; }
  virtual void Close() {}
  // DOS date of the last write in the high 16 bits, DOS time in the low 16 bits; 0 when unknown.
  virtual uint32_t Get_Date_Time() { return 0; }
  virtual bool Set_Date_Time(uint32_t /*date_time*/) { return false; }
  // The error hook: called with an error code, whether the operation could be retried, and the
  // file name. Errors are not reported further; callers see the results of the operations.
  virtual void Error(int /*error*/, bool /*can_retry*/ = false, const char* /*filename*/ = nullptr) {}
  virtual int Get_File_Handle() const { return -1; }
  // Restricts the file to a sub-range of the range it has; a start of 0 removes the range.
  virtual void Set_Range(int /*start*/, int /*length*/) {}
  // Adopts an open handle of the platform's file layer.
  virtual void Attach(int /*handle*/, int /*rights*/ = READ) {}
  // Forgets the handle without closing it.
  virtual void Detach() {}
};
