#pragma once
// RC4Class: the RC4 stream cipher. Set_Key runs the key schedule from the identity permutation;
// Crypt XORs a buffer in place with the key stream and keeps its place, so a stream may be
// processed in pieces of any size. Encrypting and decrypting are the same operation.
//
// A key of length 0 (or a null key) has no schedule: it is reported and leaves the identity
// permutation, whose stream is fixed and public.

#include <cstddef>
#include <cstdint>

class RC4Class {
 public:
  RC4Class();
  RC4Class(const RC4Class&) = default;
  RC4Class& operator=(const RC4Class&) = default;
  ~RC4Class();

  void Set_Key(const uint8_t* key, size_t length);
  void Crypt(uint8_t* buffer, size_t length);

 private:
  void Set_Identity();

  uint8_t Permutation[256];
  uint8_t I;
  uint8_t J;
};
