// Visibility macro and basic result type of the utility library libkqutl16.so.
#pragma once
#include <cstdint>
#define KQ_API __attribute__((visibility("default")))

// Results in this library, by the kind of function (codes throughout, never exceptions):
// - the framework functions (allocator, parser, property-sheet glue) return WvStatus,
//   0 for success and any other value for failure, the convention their callers in the
//   setup library were written against;
// - the installer and driver-manager tables pass on the installer's own results (BOOL,
//   1 for success; SQLRETURN);
// - the profile store, its snapshots and the profile access return ProfileStatus
//   (kqutl16/profile_store.h), which tells a missing entry from a failed read, with
//   lengths as out parameters.
typedef unsigned int WvStatus;
