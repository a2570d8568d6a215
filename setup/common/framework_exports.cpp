// Framework members compiled into the setup library and exported from it: the entry
// point table of UtlLibCallMapper, WvPosixSemaphore, BaseConnection's accessor and the
// default constructors of four utility-library classes.
#include "hyvsetup/framework.h"

#include "kqutl16/classes.h"
#include "kqutl16/errors.h"

WvStatus UtlLibCallMapper::setMaxDLLEntries(unsigned int max) {
  // The table's size is fixed once the library is mapped.
  if (dllHandle != nullptr) return 1;
  maxEntries = max;
  return 0;
}

void* UtlLibCallMapper::getDLLEntryPoint(unsigned int index) {
  // maxEntries is the highest valid index, so the table holds maxEntries + 1 entries.
  if (dllHandle == nullptr || entryPoints == nullptr || index > maxEntries) return nullptr;
  return entryPoints[index];
}

// The object is fully made by the base class; nothing of its own to set up or release.
WvPosixSemaphore::WvPosixSemaphore() = default;
WvPosixSemaphore::~WvPosixSemaphore() = default;

uint16_t* BaseConnection::getConversionTableLocation() const { return conversionTable; }

// The default forms of the utility library's classes, each delegating to the class's
// own constructor with the standard arguments.
WvErrorList::WvErrorList() : WvErrorList(nullptr, 1) {}
WvSemaphore::WvSemaphore() : WvSemaphore(nullptr, nullptr) {}
WvSort::WvSort() : WvSort(0) {}
WvTmpFile::WvTmpFile() : WvTmpFile(0x8000, 0) {}
