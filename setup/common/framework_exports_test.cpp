/*
 * Checks the exported framework helpers in two ways: by calling them directly, and by looking
 * their symbols up in the built shared library. The mapper tests load no library; they set the
 * table and the handle by hand, and a handle that is not null counts as loaded. The maximum
 * therefore has to be set before the handle. The ownership tests compare ramLiveBlocks before and
 * after, so a block left behind shows as a difference.
 */
#include "hyvsetup/framework.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kqutl16/classes.h"
#include "kqutl16/errors.h"
#include "kqutl16/ram.h"

namespace {

// Reaches the protected members of the entry-point table.
class TestMapper : public UtlLibCallMapper {
 public:
  using UtlLibCallMapper::getDLLEntryPoint;
  using UtlLibCallMapper::setMaxDLLEntries;
};

// Only the addresses matter: three distinct entries reveal a wrong index, and loadedLibrary's
// address serves as a handle that is not null.
int entryA, entryB, entryC;
int loadedLibrary;

TEST(UtlLibCallMapper, NoEntryPointBeforeTheLibraryIsLoaded) {
  void* table[] = {&entryA, &entryB, &entryC};
  TestMapper mapper;
  mapper.entryPoints = table;
  // The maximum is the highest valid index, not the number of entries, so a table of three takes
  // 2.
  EXPECT_EQ(mapper.setMaxDLLEntries(2), 0u);
  EXPECT_EQ(mapper.maxEntries, 2u);
  for (unsigned int index : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
    EXPECT_EQ(mapper.getDLLEntryPoint(index), nullptr) << index;
  }
}

TEST(UtlLibCallMapper, EntryPointsUpToAndIncludingMaxEntries) {
  void* table[] = {&entryA, &entryB, &entryC};
  TestMapper mapper;
  mapper.entryPoints = table;
  ASSERT_EQ(mapper.setMaxDLLEntries(2), 0u);
  mapper.dllHandle = &loadedLibrary;
  // Index 2 equals the maximum and is still valid, while 3 is the first one refused. 0xFFFFFFFF
  // would pass the bound as -1 if the comparison were signed.
  const struct {
    unsigned int index;
    void* expected;
  } cases[] = {{0, &entryA}, {1, &entryB}, {2, &entryC}, {3, nullptr}, {0xFFFFFFFFu, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(mapper.getDLLEntryPoint(c.index), c.expected) << c.index;
}

TEST(UtlLibCallMapper, MaxEntriesIsFixedOnceLoaded) {
  TestMapper mapper;
  ASSERT_EQ(mapper.setMaxDLLEntries(5), 0u);
  mapper.dllHandle = &loadedLibrary;
  // A refusal returns 1 and leaves the earlier maximum of 5 in place.
  EXPECT_EQ(mapper.setMaxDLLEntries(9), 1u);
  EXPECT_EQ(mapper.maxEntries, 5u);
}

TEST(UtlLibCallMapper, LoadedWithoutATableGivesNull) {
  TestMapper mapper;
  mapper.dllHandle = &loadedLibrary;
  // Index 0 is within any maximum and the handle is set, so only the test for a null table can
  // give this result.
  EXPECT_EQ(mapper.getDLLEntryPoint(0), nullptr);
}

// The expected values repeat the arguments that the default constructors pass on, so a change to
// those must be made here as well.
TEST(DefaultConstructors, DelegateWithTheStandardArguments) {
  WvSort sort;
  EXPECT_EQ(sort.descending(), 0);
  WvTmpFile tmpFile;
  EXPECT_EQ(tmpFile.bufferSize(), 0x8000u);
  EXPECT_EQ(tmpFile.flags(), 0);
  WvSemaphore semaphore;
  EXPECT_EQ(semaphore.name(), nullptr);
}

TEST(DefaultConstructors, ErrorListOwnsItsErrors) {
  const long before = ramLiveBlocks();
  WvErrorList* list = new WvErrorList();
  ASSERT_NE(list, nullptr);
  // Made with new because the list will delete it. The check of last() below shows that the list
  // keeps this very object and not a copy.
  WvError* error = new WvError(7, "owned by the list");
  ASSERT_NE(error, nullptr);
  ASSERT_EQ(list->add(error), 0u);
  EXPECT_EQ(list->last(), error);
  delete list;  // deletes the error too: the list was made with ownsContents 1
  EXPECT_EQ(ramLiveBlocks(), before);
}

TEST(WvPosixSemaphore, DeletedThroughTheBaseReleasesItsBlock) {
  const long before = ramLiveBlocks();
  // Held as a WvObject so that the delete below has to reach the derived class through the virtual
  // destructor.
  WvObject* object = new WvPosixSemaphore();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ramLiveBlocks(), before + 1);
  // Lives on the stack and is still alive at the last count, so that count also shows that it
  // holds no counted block.
  WvPosixSemaphore other;
  EXPECT_EQ(object->compare(*object), 0);  // WvObject::compare, by address
  EXPECT_NE(object->compare(other), 0);
  delete object;
  EXPECT_EQ(ramLiveBlocks(), before);
}

TEST(BaseConnection, ConversionTableLocation) {
  BaseConnection connection;
  EXPECT_EQ(connection.getConversionTableLocation(), nullptr);
  uint16_t table[256] = {};
  connection.conversionTable = table;
  EXPECT_EQ(connection.getConversionTableLocation(), table);
}

// The helpers exist for other modules, so they must be visible in the shared library
// (which is otherwise built with hidden visibility).
TEST(Exports, TheSharedLibraryExportsTheHelpers) {
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not at a later call.
  void* library = dlopen(HYV_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // These are mangled names, which encode the parameter types: the final m in _Z7wcsCopyPtPKtm is
  // the count. Changing a signature changes the symbol, and its entry here must follow.
  const char* symbols[] = {
      "_Z6wcsLenPKt",                                // wcsLen(const uint16_t*)
      "_Z8wcsUpperPt",                               // wcsUpper(uint16_t*)
      "_Z8wcsLowerPt",
      "_Z7wcsCopyPtPKt",                             // wcsCopy(dst, src)
      "_Z7wcsCopyPtPKtm",                            // wcsCopy(dst, src, count)
      "_Z6wcsCatPtPKt",
      "_Z10wcsComparePKtS0_",
      "_Z10wcsComparePKtmS0_m",
      "_Z12wcsCompareCiPKtS0_",
      "_Z12wcsCompareCiPKtmS0_m",
      "_Z8wcsEqualPKtS0_",
      "_Z8wcsEqualPKtmS0_m",
      "_Z10wcsEqualCiPKtS0_",
      "_Z10wcsEqualCiPKtmS0_m",
      "_Z7wcsFindPKtS0_",
      "_Z7wcsFindPKtc",
      "_Z7wcsFindPtc14strFindOptions",
      "_Z11wcsCharNextPKt",
      "_Z11wcsCharNextPKtm",
      "_Z11ramAllocStrPKcm",
      "_Z11ramAllocStrPKc",
      "_ZN16UtlLibCallMapper16setMaxDLLEntriesEj",
      "_ZN16UtlLibCallMapper16getDLLEntryPointEj",
      "_ZN16WvPosixSemaphoreC1Ev",
      "_ZN16WvPosixSemaphoreD0Ev",
      "_ZNK14BaseConnection26getConversionTableLocationEv",
      "_ZN11WvErrorListC1Ev",
      "_ZN11WvSemaphoreC1Ev",
      "_ZN6WvSortC1Ev",
      "_ZN9WvTmpFileC1Ev",
  };
  for (const char* symbol : symbols) {
    Dl_info info{};
    void* address = dlsym(library, symbol);
    ASSERT_NE(address, nullptr) << symbol;
    // Defined by the setup library itself, not found in one of its dependencies.
    ASSERT_NE(dladdr(address, &info), 0) << symbol;
    // The origin is judged by file name, so renaming the library means changing this text too.
    EXPECT_NE(std::string(info.dli_fname).find("libhyvsetup"), std::string::npos)
        << symbol << " comes from " << info.dli_fname;
  }
  dlclose(library);
}

}  // namespace
