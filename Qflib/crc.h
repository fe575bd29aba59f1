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
