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
//
// Shared handles: a file open for reading can turn its handle into a SharedReadHandleClass
// (Share_Handle), and other files of the same name then read through it (Read_Through) instead of
// opening the file again: opening them for reading takes no handle of their own, and each keeps its
// own position (positioned reads), so several can be read at once, from several threads too. Such a
// file is available while the handle is open. Set_Name, Attach, Detach and opening for writing
// return it to handles of its own.

#include <cstdint>
#include <memory>

#include "Qflib/wwfile.h"
#include "Qflib/wwstring.h"

// An open read-only handle of the platform's file layer shared by several files; closed when the
// last of them lets go.
class SharedReadHandleClass {
 public:
  explicit SharedReadHandleClass(int handle) : Handle(handle) {}
  ~SharedReadHandleClass();
  SharedReadHandleClass(const SharedReadHandleClass&) = delete;
  SharedReadHandleClass& operator=(const SharedReadHandleClass&) = delete;
  int Get_Handle() const { return Handle; }

 private:
  int Handle;
};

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

  // The handle of this file, open for reading, made shareable; this file reads through it from now
  // on. Null when the file is not open for reading.
  std::shared_ptr<const SharedReadHandleClass> Share_Handle();
  // Closes the file; from now on it reads through the shared handle, restricted to start and length
  // (offsets in the file; length -1 with start 0: no range).
  void Read_Through(std::shared_ptr<const SharedReadHandleClass> handle, int start, int length);
  bool Is_Reading_Through() const { return UseShared; }

 private:
  bool Has_Range() const { return RangeLength != -1; }
  // The handle's own read and seek, or their positioned forms while the handle is shared.
  int64_t Raw_Read(void* buffer, int64_t count);
  int64_t Raw_Seek(int64_t offset, int origin);
  void Stop_Reading_Through();

  int Rights;
  int RangeStart;
  int RangeLength;
  int Handle;
  StringClass Filename;
  uint16_t Date;
  uint16_t Time;
  std::shared_ptr<const SharedReadHandleClass> Shared;  // kept while any open may borrow it
  bool UseShared = false;   // opening for reading borrows Shared's handle
  bool SharedOpen = false;  // Handle is borrowed from Shared: positioned reads, never closed here
  int64_t SharedPosition = 0;
};
