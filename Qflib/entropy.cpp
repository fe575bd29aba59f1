/*
 * Produces the handshake values from one process-wide state, which StateLock guards. Seed_Locked
 * fills the pool from machine facts and the installed random reader, and clears whatever an
 * earlier seeding left. Next serves words from a buffered digest of the pool; when the buffer is
 * empty it hashes the pool again and then stirs it, so the following digest differs.
 * Read_Entropy_Source bypasses the pool and uses only the reader.
 */
#include "Qflib/entropy.h"

#include <pwd.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Qflib/mutex.h"
#include "Qflib/random.h"
#include "Qflib/sha1.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/kernel.h"

namespace {

// The bit pattern every pool word starts from, and the pseudo-DES generator's seed and counter.
constexpr uint32_t POOL_PATTERN = 0x5A3C96E1u;
constexpr uint32_t GENERATOR_SEED = 0x3B9ACA07u;
constexpr uint32_t GENERATOR_COUNTER = 0x0F1E2D3Cu;
constexpr size_t NAME_BUFFER_SIZE = 128;

bool Read_System_Random(void* buffer, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // getrandom may deliver fewer bytes than asked, or be interrupted by a signal before
    // delivering any; the loop continues behind the bytes already there until count is reached.
    const ssize_t got = getrandom(out + done, count - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

struct EntropyState {
  uint8_t EntropyPool[16];
  uint32_t EntropyOutput[5];
  int32_t EntropyLeft;
  uint32_t EntropyCounter;
  PseudoDESRandomClass Generator{GENERATOR_SEED, GENERATOR_COUNTER};
  bool EntropySeeded;
  // Stays non-null after a change too: Set_Entropy_Source_Reader puts the system reader in place
  // of null.
  EntropySourceReader Reader = &Read_System_Random;
};

constinit EntropyState State{};
SpinLockClass StateLock;

uint32_t Pool_Word(int i) { return bytes::Get_LE32(State.EntropyPool + 4 * i); }
void Xor_Pool_Word(int i, uint32_t value) { bytes::Put_LE32(State.EntropyPool + 4 * i, Pool_Word(i) ^ value); }

void Wipe(void* data, size_t size) {
  // Writes through a volatile pointer must be carried out, whereas a plain memset of a buffer
  // about to go out of scope may be optimised away.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// The caller must hold StateLock; this function does not take it. Every field except Reader is set
// anew.
void Seed_Locked() {
  for (int i = 0; i < 4; ++i) bytes::Put_LE32(State.EntropyPool + 4 * i, POOL_PATTERN);

  struct statvfs disk {};
  if (statvfs(".", &disk) == 0) {
    Xor_Pool_Word(0, static_cast<uint32_t>(disk.f_frsize / 512));
    Xor_Pool_Word(1, static_cast<uint32_t>(disk.f_bsize));
    Xor_Pool_Word(2, static_cast<uint32_t>(disk.f_bavail));
    Xor_Pool_Word(3, static_cast<uint32_t>(disk.f_blocks));
  }

  char computer[NAME_BUFFER_SIZE] = {};
  char user[NAME_BUFFER_SIZE] = {};
  gethostname(computer, sizeof(computer) - 1);
  passwd entry{};
  passwd* found = nullptr;
  char scratch[1024];
  // The strings of entry lie in scratch, so pw_name is valid only as long as scratch is, and
  // scratch is wiped below with the other buffers.
  if (getpwuid_r(getuid(), &entry, scratch, sizeof(scratch), &found) == 0 && found != nullptr && entry.pw_name)
    std::strncpy(user, entry.pw_name, sizeof(user) - 1);
  for (size_t i = 0; i < NAME_BUFFER_SIZE; ++i) {
    State.EntropyPool[i % 16] ^= static_cast<uint8_t>(computer[i]);
    // Names longer than 16 bytes fold round the pool. The user name is shifted by two places, so
    // its byte 0 goes to pool byte 2 and its byte 15 to pool byte 1; equal host and user names
    // therefore do not simply cancel out.
    State.EntropyPool[(i + 2) % 16] ^= static_cast<uint8_t>(user[i]);
  }

  Xor_Pool_Word(0, static_cast<uint32_t>(time(nullptr)));
  Xor_Pool_Word(1, static_cast<uint32_t>(getpid()));
  Xor_Pool_Word(2, plat::timeGetTime());
  Xor_Pool_Word(3, 3);

  // The machine facts above can be guessed; the operating system's random source cannot.
  uint8_t secret[16] = {};
  // The reader runs with StateLock held here, so it must not call back into functions that take
  // the lock.
  if (State.Reader != nullptr && State.Reader(secret, sizeof(secret))) {
    for (size_t i = 0; i < sizeof(secret); ++i) State.EntropyPool[i] ^= secret[i];
  } else {
    DEBUG_WARN("entropy", "the system's random source could not be read; handshake values are guessable");
  }
  Wipe(secret, sizeof(secret));
  Wipe(scratch, sizeof(scratch));

  Wipe(State.EntropyOutput, sizeof(State.EntropyOutput));
  // With no words left, the next call of Next hashes the new pool before it returns anything.
  State.EntropyLeft = 0;
  State.EntropyCounter = 0;
  State.Generator = PseudoDESRandomClass(GENERATOR_SEED, GENERATOR_COUNTER);
  State.EntropySeeded = true;
}

}  // namespace

void Seed_Entropy_Pool() {
  SpinLockClass::LockClass lock(StateLock);
  Seed_Locked();
}

EntropySourceReader Set_Entropy_Source_Reader(EntropySourceReader reader) {
  SpinLockClass::LockClass lock(StateLock);
  const EntropySourceReader previous = State.Reader;
  State.Reader = reader != nullptr ? reader : &Read_System_Random;
  return previous;
}

bool Read_Entropy_Source(void* buffer, size_t count) {
  if (buffer == nullptr) return count == 0;
  EntropySourceReader reader;
  {
    SpinLockClass::LockClass lock(StateLock);
    // Only the pointer is copied under the lock; the read itself runs outside it and does not hold
    // up other threads.
    reader = State.Reader;
  }
  if (reader != nullptr && reader(buffer, count)) return true;
  std::memset(buffer, 0, count);
  return false;
}

EntropyRandomClass::EntropyRandomClass() {
  SpinLockClass::LockClass lock(StateLock);
  if (!State.EntropySeeded) Seed_Locked();
}

uint32_t EntropyRandomClass::Next() {
  SpinLockClass::LockClass lock(StateLock);
  if (!State.EntropySeeded) Seed_Locked();
  if (State.EntropyLeft == 0) {
    SHA1Class sha;
    sha.Update(State.EntropyPool, sizeof(State.EntropyPool));
    uint8_t digest[SHA1Class::DIGEST_SIZE];
    sha.Final(digest);
    for (int i = 0; i < 5; ++i) State.EntropyOutput[i] = bytes::Get_LE32(digest + 4 * i);
    Wipe(digest, sizeof(digest));
    const uint32_t c = State.EntropyCounter++;
    // c ^ (c + 1) sets the bits that change when the counter steps: 1 for c = 0, 3 for c = 1, 1
    // for c = 2, 7 for c = 3. It is never 0, so each stir changes the pool.
    Xor_Pool_Word(0, c ^ (c + 1));
    Xor_Pool_Word(3, c ^ (c + 1));
    State.EntropyLeft = 5;
  }
  // Counting down first turns 5 into index 4, so the words go out from the fifth to the first,
  // each once per digest.
  --State.EntropyLeft;
  return State.EntropyOutput[State.EntropyLeft] ^ State.Generator.Next();
}

uint32_t EntropyRandomClass::Get_Stir_Count() {
  SpinLockClass::LockClass lock(StateLock);
  return State.EntropyCounter;
}
