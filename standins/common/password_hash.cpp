// PBKDF2-HMAC-SHA-256 and hex text.
#include "password_hash.h"

#include <cstring>

// The writes go through a volatile pointer, so the compiler may not drop them even though the
// buffer is not read again.
void clearSecret(void* data, size_t length) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) bytes[i] = 0;
}

// Hashes the inner pad and the message, then the outer pad and that inner digest. The message is
// fully absorbed before mac is written, so the two may be the same buffer; pbkdf2Sha256 relies on
// this.
void hmacSha256(const void* key, size_t keyLength, const void* message, size_t messageLength,
                uint8_t mac[sha256DigestSize]) {
  uint8_t keyBlock[sha256BlockSize] = {};
  if (keyLength > sha256BlockSize) {
    // A key longer than a block is replaced by its 32-byte digest; the rest of keyBlock stays
    // zero, as it does after a short key.
    sha256Of(key, keyLength, keyBlock);
  } else if (keyLength > 0) {
    std::memcpy(keyBlock, key, keyLength);
  }
  uint8_t pad[sha256BlockSize];
  for (size_t i = 0; i < sha256BlockSize; ++i) pad[i] = keyBlock[i] ^ 0x36;
  uint8_t inner[sha256DigestSize];
  Sha256 hash;
  sha256Begin(hash);
  sha256Add(hash, pad, sizeof pad);
  sha256Add(hash, message, messageLength);
  sha256Finish(hash, inner);
  for (size_t i = 0; i < sha256BlockSize; ++i) pad[i] = keyBlock[i] ^ 0x5c;
  sha256Begin(hash);
  sha256Add(hash, pad, sizeof pad);
  sha256Add(hash, inner, sizeof inner);
  sha256Finish(hash, mac);
  clearSecret(keyBlock, sizeof keyBlock);
  clearSecret(pad, sizeof pad);
  clearSecret(inner, sizeof inner);
}

void pbkdf2Sha256(const void* password, size_t passwordLength, const void* salt,
                  size_t saltLength, uint32_t iterations, uint8_t key[sha256DigestSize]) {
  // U1 = HMAC(P, S || INT(1)); Un = HMAC(P, Un-1); T1 = U1 ^ ... ^ Uc.
  uint8_t first[256 + 4];
  size_t firstLength = saltLength <= 256 ? saltLength : 256;
  if (firstLength > 0) std::memcpy(first, salt, firstLength);
  // The block number 1 as four big-endian bytes. Only this first block is computed, as the key is
  // exactly one digest long.
  const uint8_t blockIndex[4] = {0, 0, 0, 1};
  std::memcpy(first + firstLength, blockIndex, sizeof blockIndex);
  uint8_t u[sha256DigestSize];
  hmacSha256(password, passwordLength, first, firstLength + sizeof blockIndex, u);
  std::memcpy(key, u, sha256DigestSize);
  // Starts at 1 because U1 is already in key; with iterations 1 the loop does not run.
  for (uint32_t round = 1; round < iterations; ++round) {
    hmacSha256(password, passwordLength, u, sizeof u, u);
    for (size_t i = 0; i < sha256DigestSize; ++i) key[i] ^= u[i];
  }
  clearSecret(u, sizeof u);
}

void bytesToHex(const uint8_t* bytes, size_t length, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0x7f gives '7' and then 'f'.
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  out[2 * length] = '\0';
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The length is checked before any digit is read. A bad digit stops the conversion midway, so
// bytes may be partly overwritten when the result is false.
bool hexToBytes(const char* text, size_t textLength, uint8_t* bytes, size_t length) {
  if (textLength != 2 * length) return false;
  for (size_t i = 0; i < length; ++i) {
    int high = hexValue(text[2 * i]);
    int low = hexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

bool equalInConstantTime(const uint8_t* a, const uint8_t* b, size_t length) {
  uint8_t difference = 0;
  // Differences are gathered with OR and the loop has no early exit, so the time depends on length
  // alone and not on the contents.
  for (size_t i = 0; i < length; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}
