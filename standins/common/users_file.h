// The users file, <home>/.hyvstandin/users: who may log on to the stand-in server.
//
// One line per user, "USER:SALT:HASH": SALT is 16 random bytes and HASH the 32 bytes of
// PBKDF2-HMAC-SHA-256 of the password with SALT and 10000 iterations, both lower-case
// hex. The password itself is never stored. Blank lines and lines beginning with '#'
// are ignored; any other line that is not of this form makes the file unusable (every
// logon is refused) rather than silently skipped.
//
// Free functions; the caller owns every buffer. Changes are written to a temporary
// file and renamed over the old one, under standinFileLock().
#pragma once
#include <cstddef>

inline constexpr size_t maxUserIdLength = 64;
inline constexpr size_t maxPasswordLength = 64;

// A user id: 1 to 64 bytes, printable ASCII other than blank and ':'.
bool isValidUserId(const char* userId);

enum class PasswordCheck { accepted, refused, registerUnusable };

// Checks userId and the password (passwordLength bytes, not necessarily terminated)
// against the users file of home. For registerUnusable, problem receives a short text
// saying why (problemSize bytes). An unknown user and a wrong password are both
// refused, and take the same time.
PasswordCheck checkPassword(const char* home, const char* userId, const char* password,
                            size_t passwordLength, char* problem, size_t problemSize);

// Adds userId with the password, or gives an existing userId the new password. The
// password must be 1 to 64 bytes. Returns null on success, else a short text saying
// what failed.
const char* setUserPassword(const char* home, const char* userId, const char* password,
                            size_t passwordLength);

// Removes userId. Returns null on success (also when the user was not there), else a
// short text saying what failed.
const char* removeUser(const char* home, const char* userId);
