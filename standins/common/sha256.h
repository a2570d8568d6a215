// SHA-256 (FIPS 180-4), the hash under the users file's password hashes.
//
// Sha256 is a plain state record; the caller owns it. No shared state: any thread may
// hash with its own record.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t sha256DigestSize = 32;
inline constexpr size_t sha256BlockSize = 64;

struct Sha256 {
  uint32_t state[8];
  uint64_t totalBytes;
  uint8_t block[sha256BlockSize];
  size_t blockUsed;
};

void sha256Begin(Sha256& hash);
void sha256Add(Sha256& hash, const void* data, size_t length);
void sha256Finish(Sha256& hash, uint8_t digest[sha256DigestSize]);

// The digest of one piece of data.
void sha256Of(const void* data, size_t length, uint8_t digest[sha256DigestSize]);
