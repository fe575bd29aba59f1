#pragma once
// Routines the online library's TCP and reliable-UDP layers share: checksum and digest, the
// library's lock, its log and its sleep.
//
//   CRC32_Update   the table-driven CRC-32 (reflected polynomial 0xEDB88320) with no inversion of its
//                  own: pass 0xFFFFFFFF to start; the result of "abc" is then the inverse of the
//                  common CRC-32 of "abc". A result passed back in continues the checksum.
//   SHA1_Digest    SHA-1 of the whole buffer in one call. The five words are stored in big-endian
//                  byte order: the 20 bytes of words[0..4], as they lie in memory, are the digest.
//   LibCriticalSection
//                  a recursive lock (enter, leave), as the library's sockets and reliable-UDP layer
//                  take it; LockClass enters it for a scope.
//   Library log    with a stream installed (Set_Library_Log_Stream; none by default, so lines go
//                  nowhere), each line is written under a process-wide lock as "INF ", the UTC time
//                  "%m/%d/%y %H:%M:%S", " [", the source file, a blank, the line number, "] ", the
//                  text and a line end. WNET_LOG(format, ...) names the calling file and line.
//   Library_Sleep_Ms
//                  waits that long; follows the kernel's manual clock like every other wait.

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "base/report/debug_report.h"

uint32_t CRC32_Update(const void* bytes, int length, uint32_t crc);
void SHA1_Digest(const void* bytes, int length, uint32_t words[5]);

class LibCriticalSection {
 public:
  LibCriticalSection() = default;
  LibCriticalSection(const LibCriticalSection&) = delete;
  LibCriticalSection& operator=(const LibCriticalSection&) = delete;

  void Enter() { Mutex.lock(); }
  void Leave() { Mutex.unlock(); }

  class LockClass {
   public:
    // With use false the scope takes nothing (a lock that exists but is not enabled).
    explicit LockClass(LibCriticalSection& section, bool use = true) : Section(use ? &section : nullptr) {
      if (Section != nullptr) Section->Enter();
    }
    ~LockClass() {
      if (Section != nullptr) Section->Leave();
    }
    LockClass(const LockClass&) = delete;
    LockClass& operator=(const LockClass&) = delete;

   private:
    LibCriticalSection* Section;
  };

 private:
  std::recursive_mutex Mutex;
};

// Installs the log stream (null: none) and returns the previous one. The caller keeps the stream.
std::FILE* Set_Library_Log_Stream(std::FILE* stream);
void Library_Log(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define WNET_LOG(...) Library_Log(TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

void Library_Sleep_Ms(uint32_t ms);
