#include "Qflib/readahead.h"

#include <algorithm>
#include <cstring>

int ReadAheadFileClass::Default_Buffer_Size = ReadAheadFileClass::DEFAULT_BUFFER_SIZE;

ReadAheadFileClass::ReadAheadFileClass() : ReadAheadFileClass(nullptr) {}

ReadAheadFileClass::ReadAheadFileClass(const char* filename)
    : DiskFileClass(filename), BufferSize(0), BufferedBytes(0), BufferOffset(0) {}

ReadAheadFileClass::~ReadAheadFileClass() { Free_Buffer(); }

void ReadAheadFileClass::Free_Buffer() {
  Buffer.reset();
  BufferSize = 0;
  BufferedBytes = 0;
  BufferOffset = 0;
}

int ReadAheadFileClass::Read(void* buffer, int count) {
  if (buffer == nullptr || count <= 0) return 0;
  // A closed file goes through the buffer too: the refill opens, reads and closes it, and the
  // following small reads are served from what it read.
  char* out = static_cast<char*>(buffer);
  int total = std::min(BufferedBytes, count);
  if (total > 0) {
    std::memcpy(out, Buffer.get() + BufferOffset, size_t(total));
    BufferOffset += total;
    BufferedBytes -= total;
  }
  const int rest = count - total;
  if (rest == 0) return total;

  const int size = Buffer ? BufferSize : std::max(1, Default_Buffer_Size);
  if (rest > size) return total + DiskFileClass::Read(out + total, rest);

  // The buffer is empty here: refill it with one disk read. A closed file is opened for that read
  // and closed again without dropping what it filled in (Close frees the buffer, and opening closes
  // first, so the buffer is made only once the file is open).
  const bool opened_here = !Is_Open();
  if (opened_here && !DiskFileClass::Open(READ)) return total;
  if (!Buffer) {
    BufferSize = size;
    Buffer = std::make_unique<char[]>(size_t(BufferSize));
  }
  BufferedBytes = DiskFileClass::Read(Buffer.get(), BufferSize);
  BufferOffset = 0;
  if (opened_here) DiskFileClass::Close();
  if (BufferedBytes <= 0) {
    BufferedBytes = 0;
    return total;
  }
  const int take = std::min(BufferedBytes, rest);
  std::memcpy(out + total, Buffer.get(), size_t(take));
  BufferOffset = take;
  BufferedBytes -= take;
  return total + take;
}

int ReadAheadFileClass::Seek(int offset, int origin) {
  if (origin != SEEK_FROM_CURRENT || offset < 0) {
    // The disk stands past the bytes still buffered: a backward step counts from the reader.
    if (origin == SEEK_FROM_CURRENT) offset -= BufferedBytes;
    Free_Buffer();
  }
  if (BufferedBytes > 0) {
    const int take = std::min(offset, BufferedBytes);
    BufferOffset += take;
    BufferedBytes -= take;
    const int pos = DiskFileClass::Seek(offset - take, SEEK_FROM_CURRENT);
    return pos - BufferedBytes;
  }
  return DiskFileClass::Seek(offset, origin);
}

int ReadAheadFileClass::Write(const void* buffer, int count) {
  // Bytes read ahead lie before the disk position: write where the reader stands.
  if (BufferedBytes > 0) {
    const int unread = BufferedBytes;
    Free_Buffer();
    // A closed file has no position to step back from: the write opens it anew.
    if (Is_Open()) DiskFileClass::Seek(-unread, SEEK_FROM_CURRENT);
  }
  return DiskFileClass::Write(buffer, count);
}

void ReadAheadFileClass::Close() {
  DiskFileClass::Close();
  Free_Buffer();
}

void ReadAheadFileClass::Detach() {
  DiskFileClass::Detach();
  Free_Buffer();
}
