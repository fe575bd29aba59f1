#!/usr/bin/env python3
"""Makes the RSA key pair of the tests' scripted peer: tests/data/net/peer_rsa_key.txt.

The key is a test fixture only: its private half is in the repository. The numbers are made from a fixed
seed, so running the script again writes the same file:
    python3 sample_gen/make_peer_key.py > tests/data/net/peer_rsa_key.txt
"""

import random
import sys

BITS = 2048
SEED = 0x5E55_0A11


def is_probable_prime(n, rng):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, r = n - 1, 0
    while d % 2 == 0:
        d //= 2
        r += 1
    for _ in range(40):
        a = rng.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(r - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def prime(bits, rng, e):
    while True:
        candidate = rng.getrandbits(bits) | (3 << (bits - 2)) | 1
        if candidate % e != 1 and is_probable_prime(candidate, rng):
            return candidate


def main():
    rng = random.Random(SEED)
    e = 65537
    while True:
        p = prime(BITS // 2, rng, e)
        q = prime(BITS // 2, rng, e)
        n = p * q
        if p != q and n.bit_length() == BITS:
            break
    d = pow(e, -1, (p - 1) * (q - 1))
    out = sys.stdout
    out.write("# RSA key pair of the tests' scripted peer (2048 bits), made by sample_gen/make_peer_key.py.\n")
    out.write("# A test fixture: its private half is public. Hexadecimal, most significant digit first.\n")
    for name, value in (("n", n), ("e", e), ("d", d), ("p", p), ("q", q), ("dp", d % (p - 1)), ("dq", d % (q - 1)),
                        ("qp", pow(q, p - 1, n)), ("pq", pow(p, q - 1, n))):
        out.write(f"{name} = {value:x}\n")


if __name__ == "__main__":
    main()
