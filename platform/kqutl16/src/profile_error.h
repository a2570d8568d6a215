// Filling a ProfileStoreError: the code and a message cut to the message buffer.
#pragma once

struct ProfileStoreError;

namespace kqutl16 {

void profileError(ProfileStoreError* error, unsigned long code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace kqutl16
