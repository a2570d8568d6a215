// Password hashes of the users file: PBKDF2 with HMAC-SHA-256 (RFC 8018), one 32-byte
// block, and the hex text of salts and hashes.
//
// Pure functions over caller-owned buffers; any thread may call them. Intermediate
// values derived from the password are cleared before returning.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sha256.h"

inline constexpr size_t passwordSaltSize = 16;
inline constexpr uint32_t passwordHashIterations = 10000;

void hmacSha256(const void* key, size_t keyLength, const void* message, size_t messageLength,
                uint8_t mac[sha256DigestSize]);

// The first 32-byte block of PBKDF2-HMAC-SHA-256.
void pbkdf2Sha256(const void* password, size_t passwordLength, const void* salt,
                  size_t saltLength, uint32_t iterations, uint8_t key[sha256DigestSize]);

// Lower-case hex of length bytes into out (2 * length + 1 bytes).
void bytesToHex(const uint8_t* bytes, size_t length, char* out);
// Exactly 2 * length hex digits (either case) into bytes; false for anything else.
bool hexToBytes(const char* text, size_t textLength, uint8_t* bytes, size_t length);

// Comparison whose time does not depend on where the two differ.
bool equalInConstantTime(const uint8_t* a, const uint8_t* b, size_t length);

// Clears memory in a way the compiler keeps.
void clearSecret(void* data, size_t length);
