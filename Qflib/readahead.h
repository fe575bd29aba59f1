#pragma once
// ReadAheadFileClass: a disk file with a read-ahead buffer, the file object every file factory
// hands out. Small sequential reads (chunk headers, INI text) are served from the buffer, which is
// filled with one disk read of its size; a read larger than the buffer goes straight to the disk
// without passing through it. Seeking forward consumes buffered bytes; any other seek drops the
// buffer. The buffer is made at the first buffered read and freed by Close. A closed file is read
// through the buffer as well: the refill opens and closes it, and the next reads take what it read.

#include <memory>

#include "Qflib/rawfile.h"

class ReadAheadFileClass : public DiskFileClass {
 public:
  // The size of the buffer of every read-ahead file made from now on.
  static int Default_Buffer_Size;
  static constexpr int DEFAULT_BUFFER_SIZE = 16384;

  ReadAheadFileClass();
  explicit ReadAheadFileClass(const char* filename);
  ~ReadAheadFileClass() override;

  int Read(void* buffer, int count) override;
  int Seek(int offset, int origin = SEEK_FROM_CURRENT) override;
  int Write(const void* buffer, int count) override;
  void Close() override;
  void Detach() override;

  // Bytes in the buffer not yet consumed.
  int Get_Buffered_Bytes() const { return BufferedBytes; }

 private:
  void Free_Buffer();

  std::unique_ptr<char[]> Buffer;
  int BufferSize;
  int BufferedBytes;
  int BufferOffset;
};
