/*
 * Gives access to a disk file through a handle of its own or through a reference-counted read
 * handle shared with other objects, optionally confined to a byte range that callers see as
 * positions from 0. Open picks the handle; Read and Seek then go through Raw_Read and Raw_Seek,
 * which use the handle's own position or, for a shared handle, SharedPosition. RangeStart turns
 * range positions into file positions, and a RangeLength of -1 means that no length is set. The
 * Error defined here does nothing, so failures show in return values.
 */
#include "Qflib/rawfile.h"

#include <algorithm>
#include <cerrno>

#include "platform/kernel/files.h"

namespace {

constexpr int ERROR_NO_NAME = 2;       // the file has no name
constexpr int ERROR_NOT_OPEN = 9;      // an operation needed an open file
constexpr int INVALID_RIGHTS_ERRNO = 22;

}  // namespace

// Runs when the last shared_ptr owner lets go, so readers of the handle may outlive the object
// that opened it.
SharedReadHandleClass::~SharedReadHandleClass() {
  if (Handle >= 0) plat::Close_File(Handle);
}

DiskFileClass::DiskFileClass() : DiskFileClass(nullptr) {}

DiskFileClass::DiskFileClass(const char* filename)
    : Rights(0), RangeStart(0), RangeLength(-1), Handle(plat::INVALID_FILE), Filename(filename), Date(0), Time(0) {}

// Close comes before the name is freed because a failing close passes the name to Error.
DiskFileClass::~DiskFileClass() {
  DiskFileClass::Close();
  Filename.Free_String();
}

// The range and the shared handle belong to the former name, so both are dropped. A null name
// keeps the text but still resets them.
const char* DiskFileClass::Set_Name(const char* filename) {
  Stop_Reading_Through();
  Set_Range(0, -1);
  if (filename != nullptr) Filename = filename;
  return Filename.Peek_Buffer();
}

bool DiskFileClass::Open(int rights) {
  Close();
  Rights = rights;
  if (Filename.Is_Empty()) {
    Error(ERROR_NO_NAME, false, nullptr);
    errno = ENOENT;
    return false;
  }
  if (rights != READ && rights != WRITE && rights != READ_WRITE) {
    errno = INVALID_RIGHTS_ERRNO;
    return false;
  }
  // A read-only open with a shared handle opens nothing: it borrows the handle and starts a
  // private position at 0.
  if (UseShared && rights == READ) {
    Handle = Shared->Get_Handle();
    SharedOpen = true;
    SharedPosition = 0;
    if (RangeStart != 0 || Has_Range()) Seek(0, SEEK_FROM_START);
    return true;
  }
  Stop_Reading_Through();  // writing needs a handle of its own
  Handle = plat::Open_File(Filename.Peek_Buffer(), rights);
  if (Handle < 0) {
    Handle = plat::INVALID_FILE;
    return false;
  }
  // With RangeStart 100 and RangeLength 50, this puts the file position at 100, so the first read
  // returns byte 100.
  if (RangeStart != 0 || Has_Range()) Seek(0, SEEK_FROM_START);
  return true;
}

bool DiskFileClass::Is_Available(bool forced) {
  if (Filename.Is_Empty()) return false;
  if (Is_Open() || UseShared) return true;
  if (forced) {
    // Answers whether the file could be opened (it is closed again at once).
    if (!Open(READ)) return false;
    Close();
    return true;
  }
  // Unlike the forced path, this probe uses a temporary handle and leaves Rights and Handle
  // untouched.
  const plat::FileHandle h = plat::Open_File(Filename.Peek_Buffer(), READ);
  if (h < 0) return false;
  plat::Close_File(h);
  return true;
}

void DiskFileClass::Close() {
  if (!Is_Open()) return;
  // A borrowed handle is forgotten, not closed. Shared is kept while UseShared is set so that the
  // file can be opened again through it.
  if (SharedOpen) {
    SharedOpen = false;
    Handle = plat::INVALID_FILE;
    if (!UseShared) Shared.reset();
    return;
  }
  if (!plat::Close_File(Handle)) Error(errno, false, Filename.Peek_Buffer());
  Handle = plat::INVALID_FILE;
}

// A closed file is opened for this one call, so each such read begins at the start of the range
// again.
int DiskFileClass::Read(void* buffer, int count) {
  if (buffer == nullptr || count <= 0) return 0;
  bool opened_here = false;
  if (!Is_Open()) {
    if (!Open(READ)) return 0;
    opened_here = true;
  }
  if (Has_Range()) {
    // With RangeLength 50 and position 40, 10 bytes are left, so a count of 20 becomes 10.
    const int left = RangeLength - DiskFileClass::Seek(0, SEEK_FROM_CURRENT);
    count = std::clamp(left, 0, count);
  }
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    const int64_t got = Raw_Read(out + total, count - total);
    if (got < 0) {
      // A failing read ends the read; what came so far is returned.
      Error(errno, true, Filename.Peek_Buffer());
      break;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  if (opened_here) Close();
  return total;
}

int DiskFileClass::Write(const void* buffer, int count) {
  if (buffer == nullptr || count <= 0) return 0;
  // A closed file is opened for writing once and stays open, so that further writes follow.
  if (!Is_Open() && !Open(WRITE)) return 0;
  int64_t put = -1;
  if (SharedOpen) {
    errno = EBADF;  // a shared handle is open for reading only
  } else {
    put = plat::Write_File(Handle, buffer, count);
  }
  if (put < 0) {
    Error(errno, false, Filename.Peek_Buffer());
    put = 0;
  }
  // A write is not cut at the end of the range; the range grows instead. 20 bytes written at
  // position 40 of a 50-byte range make it 60.
  if (Has_Range()) {
    const int64_t end = Raw_Seek(0, SEEK_FROM_CURRENT) - RangeStart;
    if (end > RangeLength) RangeLength = static_cast<int>(std::min<int64_t>(end, INT32_MAX));
  }
  return static_cast<int>(put);
}

int DiskFileClass::Seek(int offset, int origin) {
  if (!Is_Open()) Error(ERROR_NOT_OPEN, false, Filename.Peek_Buffer());
  if (!Has_Range()) {
    const int64_t pos = Is_Open() ? Raw_Seek(offset, origin) : -1;
    if (pos < 0) {
      if (Is_Open()) Error(errno, false, Filename.Peek_Buffer());
      return -1;
    }
    return static_cast<int>(std::min<int64_t>(pos, INT32_MAX));
  }
  int64_t raw_offset = offset;
  int raw_origin = origin;
  if (origin == SEEK_FROM_START) {
    // Offsets past the end are capped here; negative ones are caught after the seek.
    raw_offset = int64_t(std::min(offset, RangeLength)) + RangeStart;
  } else if (origin == SEEK_FROM_END) {
    // The end of the range need not be the end of the file, so the target is worked out from the
    // start: start 100, length 50, offset -10 gives 140, position 40.
    raw_offset = int64_t(offset) + RangeLength + RangeStart;
    raw_origin = SEEK_FROM_START;
  }
  const int64_t raw = Is_Open() ? Raw_Seek(raw_offset, raw_origin) : -1;
  int64_t pos = raw - RangeStart;
  if (raw < 0 || pos < 0) {
    if (Is_Open()) Raw_Seek(RangeStart, SEEK_FROM_START);
    // Landing outside the range is corrected by a second seek, so the real position matches the
    // returned one.
    pos = 0;
  } else if (pos > RangeLength) {
    Raw_Seek(int64_t(RangeStart) + RangeLength, SEEK_FROM_START);
    pos = RangeLength;
  }
  return static_cast<int>(pos);
}

int DiskFileClass::Size() {
  if (Has_Range()) return RangeLength;
  int64_t size;
  if (Is_Open()) {
    size = plat::File_Size(Handle);
    if (size < 0) {
      Error(errno, false, Filename.Peek_Buffer());
      return 0;
    }
  } else if (UseShared) {
    size = plat::File_Size(Shared->Get_Handle());
    if (size < 0) return 0;
  } else {
    if (Filename.Is_Empty()) return 0;
    const plat::FileHandle h = plat::Open_File(Filename.Peek_Buffer(), READ);
    if (h < 0) return 0;  // nothing measured: nothing is stored either
    size = plat::File_Size(h);
    plat::Close_File(h);
    if (size < 0) return 0;
  }
  // The measured size becomes the range length, counted from RangeStart and limited to what an int
  // holds.
  RangeLength = static_cast<int>(std::clamp<int64_t>(size - RangeStart, 0, INT32_MAX));
  return RangeLength;
}

bool DiskFileClass::Create() {
  Close();
  if (!Open(WRITE)) return false;
  if (Has_Range()) Seek(0, SEEK_FROM_START);
  // Closed directly rather than through Close so that a failing close reaches the result.
  const bool closed = plat::Close_File(Handle);
  Handle = plat::INVALID_FILE;
  if (!closed) Error(errno, false, Filename.Peek_Buffer());
  return closed;
}

bool DiskFileClass::Delete() {
  Close();
  if (Filename.Is_Empty()) {
    Error(ERROR_NO_NAME, false, nullptr);
    return false;
  }
  if (!Is_Available()) return false;
  if (plat::Delete_File(Filename.Peek_Buffer())) return true;
  Error(errno, false, Filename.Peek_Buffer());
  return false;
}

uint32_t DiskFileClass::Get_Date_Time() {
  if (Is_Open()) return plat::Get_File_Dos_Date_Time(Handle);
  if (!Open(READ)) return 0;
  const uint32_t value = plat::Get_File_Dos_Date_Time(Handle);
  Close();
  return value;
}

bool DiskFileClass::Set_Date_Time(uint32_t date_time) {
  if (!Is_Open()) return false;
  return plat::Set_File_Dos_Date_Time(Handle, date_time);
}

void DiskFileClass::Error(int, bool, const char*) {}

void DiskFileClass::Set_Range(int start, int length) {
  // A start of 0 removes the range, whatever length is given.
  if (start == 0) {
    RangeStart = 0;
    RangeLength = -1;
    return;
  }
  // The new range lies inside the current one: it starts within it and ends at its end at most.
  const int size = Size();
  const int offset = std::clamp(start, 0, size);
  const int available = size - offset;
  // Ranges nest: inside start 100, length 50, a call with (20, 100) gives start 120, length 30.
  RangeStart += offset;
  RangeLength = (length == -1) ? available : std::clamp(length, 0, available);
  if (Is_Open()) Seek(0, SEEK_FROM_START);
}

// The object takes over the handle, and Close will close it. With the name emptied, Open cannot
// reopen the file afterwards.
void DiskFileClass::Attach(int handle, int rights) {
  Close();
  Stop_Reading_Through();
  Filename = "";
  Rights = rights;
  RangeStart = 0;
  RangeLength = -1;
  Date = 0;
  Time = 0;
  Handle = handle;
}

// A handle of the object's own is given up without closing. SharedOpen is cleared first because
// Stop_Reading_Through keeps Shared while it is set.
void DiskFileClass::Detach() {
  // A borrowed handle is the shared one's: forgetting it is all there is to do.
  SharedOpen = false;
  Stop_Reading_Through();
  Rights = 0;
  RangeStart = 0;
  RangeLength = -1;
  Date = 0;
  Time = 0;
  Handle = plat::INVALID_FILE;
}

std::shared_ptr<const SharedReadHandleClass> DiskFileClass::Share_Handle() {
  if (!Is_Open() || Rights != READ) return nullptr;
  if (!SharedOpen) {
    // Reading continues from SharedPosition once the handle is shared, so the current place is
    // saved first.
    const int64_t position = plat::Seek_File(Handle, 0, SEEK_FROM_CURRENT);
    Shared = std::make_shared<const SharedReadHandleClass>(Handle);
    SharedOpen = true;
    SharedPosition = position < 0 ? 0 : position;
  }
  UseShared = true;
  return Shared;
}

// Only sets up the source and range; a later Open borrows the handle. A null handle just closes
// the file.
void DiskFileClass::Read_Through(std::shared_ptr<const SharedReadHandleClass> handle, int start, int length) {
  Close();
  if (handle == nullptr) return;
  Shared = std::move(handle);
  UseShared = true;
  RangeStart = std::max(start, 0);
  RangeLength = (RangeStart == 0 && length == -1) ? -1 : std::max(length, 0);
}

void DiskFileClass::Stop_Reading_Through() {
  UseShared = false;
  // While the borrowed handle is open, Shared must keep it alive; Close drops it then.
  if (!SharedOpen) Shared.reset();
}

int64_t DiskFileClass::Raw_Read(void* buffer, int64_t count) {
  if (!SharedOpen) return plat::Read_File(Handle, buffer, count);
  // Reading at an explicit offset keeps readers of one handle independent of each other's
  // positions.
  const int64_t got = plat::Read_File_At(Handle, buffer, count, SharedPosition);
  if (got > 0) SharedPosition += got;
  return got;
}

int64_t DiskFileClass::Raw_Seek(int64_t offset, int origin) {
  if (!SharedOpen) return plat::Seek_File(Handle, offset, origin);
  // As the handle's own seek would: from the start, the position or the end; never before 0.
  int64_t base = -1;
  if (origin == SEEK_FROM_START) {
    base = 0;
  } else if (origin == SEEK_FROM_CURRENT) {
    base = SharedPosition;
  } else if (origin == SEEK_FROM_END) {
    base = plat::File_Size(Handle);
    if (base < 0) return -1;
  }
  // A refused seek leaves SharedPosition as it was.
  if (base < 0 || base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  SharedPosition = base + offset;
  return SharedPosition;
}
