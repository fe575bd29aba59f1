/*
 * Formats text into a file through a stack buffer, and splits strings in place with the scan
 * position kept by the caller.
 */
#include "Qflib/textformat.h"

#include <cstdarg>
#include <cstring>

#include "base/report/debug_report.h"

int File_Printf(FileClass* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) {
    DEBUG_WARN("text", "formatted write without a file or format");
    return 0;
  }
  char buffer[FILE_PRINTF_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  const int length = Debug_Format_V(buffer, sizeof(buffer), format, args);
  va_end(args);
  // An empty or failed format writes nothing.
  if (length <= 0) return 0;
  return file->Write(buffer, length);
}

char* Tokenize_String(char* text, const char* delimiters, char** context) {
  if (context == nullptr) return nullptr;
  char* at = text != nullptr ? text : *context;
  if (at == nullptr) return nullptr;
  const char* delims = delimiters != nullptr ? delimiters : "";
  at += std::strspn(at, delims);
  if (*at == '\0') {
    *context = at;
    return nullptr;
  }
  char* token = at;
  // Scanning "a,,b" for commas gives a, leaves the context on the second comma, then gives b.
  at += std::strcspn(at, delims);
  if (*at != '\0') *at++ = '\0';
  *context = at;
  return token;
}
