#pragma once
// EntropyRandomClass: unpredictable 32-bit values for a connection handshake.
//
// The state is one for the process: a pool of 16 bytes, seeded on the first construction from the
// operating system's random source (getrandom) together with facts of the machine and the moment
// (disk space, host and user names, time, process id, tick count), and stirred after every five
// values. Next hands out the words of the SHA-1 digest of the pool, the fifth word first, each
// XORed with the next value of a pseudo-DES generator of fixed seed. A lock guards the state.
//
// When the operating system's source cannot be read, that is reported and the pool holds only the
// machine facts, which an observer may guess.

#include <cstddef>
#include <cstdint>

class EntropyRandomClass {
 public:
  EntropyRandomClass();

  uint32_t Next();
  int operator()() { return static_cast<int>(Next()); }

  // How often the pool has been stirred since it was seeded.
  static uint32_t Get_Stir_Count();
};

// Seeds (or seeds again) the process's pool and starts the values over: the stir count and the
// pseudo-DES generator return to their start.
void Seed_Entropy_Pool();

// Reads count bytes of the operating system's random source into buffer; false when it cannot.
// Seeding reads 16 bytes through it. Tests install their own and restore the previous one.
using EntropySourceReader = bool (*)(void* buffer, size_t count);
EntropySourceReader Set_Entropy_Source_Reader(EntropySourceReader reader);

// Reads count bytes straight from the operating system's random source (through the installed
// reader, so tests can fix them): for secrets that must not depend on the pool. False, with the
// buffer zeroed, when the source cannot be read.
bool Read_Entropy_Source(void* buffer, size_t count);
