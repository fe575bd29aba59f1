/*
 * Adapts the base checksum, digest and sleep routines to the forms the online library expects, and
 * writes its log to one stream guarded by a process-wide lock.
 */
#include "libs/qfonline/wnet/wnet_shared.h"

#include <cstdarg>
#include <ctime>

#include "Qflib/crc.h"
#include "Qflib/sha1.h"
#include "platform/kernel/kernel.h"

// Starting with 0xFFFFFFFF hands CRC_Memory a 0. Empty or null input returns crc unchanged, so it
// does not disturb a checksum built in pieces.
uint32_t CRC32_Update(const void* bytes, int length, uint32_t crc) {
  if (bytes == nullptr || length <= 0) return crc;
  // The common CRC-32 inverts before and after; this form leaves both to the caller.
  return ~CRC_Memory(bytes, static_cast<size_t>(length), ~crc);
}

void SHA1_Digest(const void* bytes, int length, uint32_t words[5]) {
  SHA1Class sha;
  // Null or empty input still yields a digest, that of the empty message.
  if (bytes != nullptr && length > 0) sha.Update(bytes, static_cast<size_t>(length));
  uint8_t digest[SHA1Class::DIGEST_SIZE];
  sha.Final(digest);
  for (int i = 0; i < 5; ++i) {
    // Each word holds its four digest bytes in memory order.
    uint32_t word = 0;
    // Writing through a byte pointer gives the same memory layout on any byte order; word 1 takes
    // digest bytes 4 to 7.
    uint8_t* out = reinterpret_cast<uint8_t*>(&word);
    for (int b = 0; b < 4; ++b) out[b] = digest[4 * i + b];
    words[i] = word;
  }
}

namespace {

struct LogState {
  std::mutex Lock;
  std::FILE* Stream = nullptr;
};

LogState& Log() {
  static LogState state;
  return state;
}

}  // namespace

// The swap waits for a line being written, so once this returns Library_Log no longer uses the
// previous stream.
std::FILE* Set_Library_Log_Stream(std::FILE* stream) {
  LogState& log = Log();
  std::lock_guard<std::mutex> hold(log.Lock);
  std::FILE* previous = log.Stream;
  log.Stream = stream;
  return previous;
}

void Library_Log(const char* file, int line, const char* format, ...) {
  LogState& log = Log();
  std::lock_guard<std::mutex> hold(log.Lock);
  if (log.Stream == nullptr || format == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &utc) == 0) stamp[0] = '\0';
  char text[1024];
  va_list args;
  va_start(args, format);
  Debug_Format_V(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(log.Stream, "INF %s [%s %d] %s\n", stamp, file != nullptr ? file : "", line, text);
  // Flushed per line, so lines already logged are not left in the stream's buffer if the program
  // dies.
  std::fflush(log.Stream);
}

void Library_Sleep_Ms(uint32_t ms) { plat::Sleep_Ms(ms); }
