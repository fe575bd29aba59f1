#pragma once
// CRC-32 of names and data: the reflected polynomial 0xEDB88320, as in every common CRC-32.
//
//   CRC_Memory          the checksum of a block of bytes. With seed 0 it is the common CRC-32
//                       ("abc" gives 0x352441C2); passing an earlier result as the seed continues the
//                       checksum over further data, so CRC_Memory(b, n, CRC_Memory(a, m)) equals the
//                       checksum of a followed by b.
//   CRC_String          the same over the bytes of a zero-terminated text, exactly as written (INI
//                       section and key names). A null text counts as empty.
//   CRC_String_No_Case  the same with each of a..z first upper-cased (no other byte changes). It keys
//                       the archive index and the named hash tables; "abc" gives 0xA3830348.

#include <cstddef>
#include <cstdint>

uint32_t CRC_Memory(const void* data, size_t length, uint32_t seed = 0);
uint32_t CRC_String(const char* text, uint32_t seed = 0);
uint32_t CRC_String_No_Case(const char* text, uint32_t seed = 0);

// CRC_Memory has several implementations giving the same results; the first call picks the fastest
// the processor has. CRC_CARRYLESS folds 16 bytes at a time with carry-less multiplication
// (PCLMULQDQ and SSE4.1); CRC_CARRYLESS_512 folds 64 bytes at a time in 512-bit registers
// (VPCLMULQDQ and AVX-512 F/BW/VL/AVX2) and uses the 16-byte code below 32 bytes; CRC_PORTABLE
// runs on every processor with a table per byte position, sixteen bytes a step.
enum class CrcPath { CRC_PORTABLE, CRC_CARRYLESS, CRC_CARRYLESS_512 };

// Whether this processor (and the build) can run the path.
bool CRC_Path_Supported(CrcPath path);

// The path CRC_Memory uses now.
CrcPath CRC_Active_Path();

// For tests and benchmarks: makes CRC_Memory use the path. False, and nothing changes, when the
// processor cannot run it.
bool CRC_Use_Path(CrcPath path);
