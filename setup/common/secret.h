// Clearing memory that held a secret (a password, a logon request) in a way the
// compiler may not drop as a dead store.
#pragma once
#include <cstddef>

inline void clearSecret(void* memory, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}
