// Framework classes whose members the setup library compiles and exports for the
// driver's other modules: WvPosixSemaphore and BaseConnection. (The library also
// defines and exports UtlLibCallMapper's setMaxDLLEntries / getDLLEntryPoint and the
// default constructors of WvErrorList, WvSemaphore, WvSort and WvTmpFile, which are
// declared in the utility library's headers.)
//
// Ownership: WvPosixSemaphore is a WvObject, so new gives a ramAlloc block (null when
// memory runs out) and delete, also through a WvObject pointer, returns it with
// ramFree. BaseConnection borrows its conversion table; it frees nothing.
// Thread-safety: an object is used by one thread at a time.
#pragma once
#include <cstdint>

#include "hyvsetup/export.h"
#include "kqutl16/object.h"

// A semaphore of the WvObject family. Its virtual operations are, in slot order, the
// destructor and the inherited WvObject::compare; it holds no state of its own.
class HYV_API WvPosixSemaphore : public WvObject {
 public:
  WvPosixSemaphore();
  ~WvPosixSemaphore() override;
};

// The driver's connection class, as far as the exported accessor reaches it.
class HYV_API BaseConnection {
 public:
  // The conversion table the connection uses (16-bit units; may be null).
  uint16_t* getConversionTableLocation() const;

  uint16_t* conversionTable = nullptr;  // borrowed
};
