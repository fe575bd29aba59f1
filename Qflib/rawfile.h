#pragma once
// DiskFileClass: a file on disk, optionally restricted to a sub-range of its bytes (the entries of
// archives are such ranges).
//
// Names are found without regard to case, with "\" or "/" separators (platform/kernel/files.h).
// A file open for writing cannot be opened a second time; files open for reading can.
//
// Range: RangeStart is the byte offset of the sub-range in the file (0 = none); RangeLength its
// length (-1 = no range). Size() stores the measured length in RangeLength, so that later reads and
// seeks are clipped to it until Set_Name, Set_Range, Attach or Detach changes it. Seek positions
// are relative to the range and never leave it.
//
// Reading a closed file opens it, reads and closes it again. Writing to a closed file opens it for
// writing once and keeps it open until Close, so that successive writes follow one another.
// A file opened for writing (rights 2) replaces the file on disk only when it is closed; until then
// the earlier file stays whole.

#include <cstdint>

#include "Qflib/wwfile.h"
#include "Qflib/wwstring.h"

class DiskFileClass : public FileClass {
 public:
  DiskFileClass();
  explicit DiskFileClass(const char* filename);
  ~DiskFileClass() override;

  const char* Get_Name() const override { return Filename.Peek_Buffer(); }
  const char* Set_Name(const char* filename) override;
  bool Create() override;
  bool Delete() override;
  bool Is_Available(bool forced = false) override;
  bool Is_Open() const override { return Handle >= 0; }
  bool Open(int rights = READ) override;
  bool Open(const char* filename, int rights = READ) override { return FileClass::Open(filename, rights); }
  int Read(void* buffer, int count) override;
  int Seek(int offset, int origin = SEEK_FROM_CURRENT) override;
  int Size() override;
  int Write(const void* buffer, int count) override;
  void Close() override;
  uint32_t Get_Date_Time() override;
  bool Set_Date_Time(uint32_t date_time) override;
  void Error(int error, bool can_retry = false, const char* filename = nullptr) override;
  int Get_File_Handle() const override { return Handle; }
  void Set_Range(int start, int length) override;
  void Attach(int handle, int rights = READ) override;
  void Detach() override;

  int Get_Rights() const { return Rights; }
  int Get_Range_Start() const { return RangeStart; }
  int Get_Range_Length() const { return RangeLength; }

 private:
  bool Has_Range() const { return RangeLength != -1; }

  int Rights;
  int RangeStart;
  int RangeLength;
  int Handle;
  StringClass Filename;
  uint16_t Date;
  uint16_t Time;
};
