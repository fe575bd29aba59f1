#pragma once
// A thin wrapper around a C runtime file stream that reports every misuse.

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

class WndFileClass {
 public:
  static constexpr size_t MAX_PATH = 260;

  WndFileClass();
  ~WndFileClass();
  WndFileClass(const WndFileClass&) = delete;
  WndFileClass& operator=(const WndFileClass&) = delete;

  // Opens for writing ("wb", created or truncated) or reading ("rb"). False when it cannot.
  bool Open(const char* file_name, bool write);
  // True when the stream closed cleanly.
  bool Close();
  // The number of bytes written: the size, or 0.
  size_t Write(const void* buffer, size_t bytes_to_write);

  bool Is_Open() const { return Currently_Open; }
  const char* Get_Name() const { return Name; }

 private:
  FILE* File_Stream_Ptr;
  struct stat Status;
  char Name[MAX_PATH];
  bool Currently_Open;
};
