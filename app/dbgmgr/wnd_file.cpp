#include "app/dbgmgr/wnd_file.h"

#include <cstring>
#include <string>

#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

WndFileClass::WndFileClass() : File_Stream_Ptr(nullptr), Status{}, Name{}, Currently_Open(false) {}

WndFileClass::~WndFileClass() {
  G_ASSERT(File_Stream_Ptr == NULL);
  G_ASSERT(Currently_Open == false);
  // The owner closes the file; a stream left open is still released here so nothing leaks.
  if (File_Stream_Ptr != nullptr) std::fclose(File_Stream_Ptr);
  File_Stream_Ptr = nullptr;
  Currently_Open = false;
}

bool WndFileClass::Open(const char* file_name, bool write) {
  G_ASSERT(file_name != NULL);
  G_ASSERT(Currently_Open == false);
  G_ASSERT(file_name == NULL || strlen( file_name ) < MAX_PATH);
  G_ASSERT(File_Stream_Ptr == NULL);
  // A name that does not fit, or a second open over a live one, is refused.
  if (file_name == nullptr || std::strlen(file_name) >= MAX_PATH || Currently_Open || File_Stream_Ptr != nullptr) {
    return false;
  }

  // Program names (Data\tutorial.dat) are found on disk as every other file of the program is:
  // either separator, and each existing component without regard to case.
  const std::string path = plat::Resolve_Path(file_name);
  File_Stream_Ptr = std::fopen(path.c_str(), write ? "wb" : "rb");
  if (File_Stream_Ptr == nullptr) {
    G_ASSERT(File_Stream_Ptr != NULL);
    return false;
  }
  const int test = fstat(fileno(File_Stream_Ptr), &Status);
  G_ASSERT(test == 0);
  std::memcpy(Name, file_name, std::strlen(file_name) + 1);
  Currently_Open = true;
  return true;
}

bool WndFileClass::Close() {
  G_ASSERT(Currently_Open == true);
  G_ASSERT(File_Stream_Ptr != NULL);
  if (File_Stream_Ptr == nullptr || !Currently_Open) {
    G_ASSERT(false);
    return false;
  }
  const int status = std::fclose(File_Stream_Ptr);
  G_ASSERT(status == 0);
  File_Stream_Ptr = nullptr;
  Currently_Open = false;
  return status == 0;
}

size_t WndFileClass::Write(const void* buffer, size_t bytes_to_write) {
  G_ASSERT(buffer != NULL);
  G_ASSERT(bytes_to_write > 0);
  G_ASSERT(Currently_Open == true);
  G_ASSERT(File_Stream_Ptr != NULL);
  if (File_Stream_Ptr == nullptr || !Currently_Open || buffer == nullptr || bytes_to_write == 0) return 0;
  const size_t items_written = std::fwrite(buffer, bytes_to_write, 1, File_Stream_Ptr);
  G_ASSERT(items_written == 1);
  return bytes_to_write * items_written;
}
