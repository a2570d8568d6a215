// Tests of module handles: shared objects, registered objects, resource modules, and
// handles the layer did not make.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "winui/resource.h"
#include "winui/windows.h"

namespace {

// Exercises module handles through the public calls only, so that lookups, error codes and
// lifetimes are checked as a caller sees them. The cases share one process-wide module table and
// the calling thread's last error. They therefore release the modules they load and set the error
// to 0 before checking a code. Handles obtained from an address are the exception: they stay
// registered, because FreeLibrary refuses them.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the string from the returned count, and gives an empty string on failure, so a test can
// compare names without a separate check.
std::string moduleFileName(HMODULE module) {
  char buffer[PATH_MAX];
  DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
  return n == 0 ? std::string() : std::string(buffer, n);
}

// Loads a resource module from text in memory, with name as the file name it reports. The length
// excludes the terminating NUL.
HMODULE loadText(const char* name, const char* text) {
  return winuiLoadResourceText(name, text, std::strlen(text), nullptr, 0);
}

// Does nothing when called; its address is a sample that lies inside the test executable.
void mainProgramMarker() {}

// Each handle must be refused by every call that takes a module, whatever its value looks like: a
// small integer, a pointer to real memory, a window handle, or a real module handle with one bit
// flipped.
TEST(ModuleHandles, ForeignHandlesAreNotModules) {
  int onTheStack = 0;
  HMODULE resources = loadText("r.rsc", "STRING 1 \"x\"\nDIALOG 2 0 0 5 5 \"d\"\nEND\n");
  ASSERT_NE(resources, nullptr);
  const HMODULE foreign[] = {
      reinterpret_cast<HMODULE>(1),
      reinterpret_cast<HMODULE>(&onTheStack),
      reinterpret_cast<HMODULE>(GetDesktopWindow()),
      // A resource handle with its tag bits changed.
      reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(resources) ^ (uintptr_t{1} << 60)),
  };
  for (HMODULE module : foreign) {
    // The old text proves that a failing GetModuleFileNameA empties the buffer instead of leaving
    // it alone.
    char buffer[64] = "old";
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetProcAddress(module, "cos"), nullptr);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(LoadStringA(module, 1, buffer, sizeof buffer), 0);
    EXPECT_FALSE(winuiFreeResourceFile(module));
    EXPECT_EQ(winuiFindDialogTemplate(module, 2), nullptr);
  }
  // Null is no resource module either (for GetModuleFileNameA it is the main program).
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_FALSE(winuiFreeResourceFile(nullptr));
  EXPECT_EQ(winuiFindDialogTemplate(nullptr, 2), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
  // The variable whose address served as a handle must not have been written to.
  EXPECT_EQ(onTheStack, 0);
  // The genuine handle still works, so the attempts with its altered copy did not free its slot.
  EXPECT_TRUE(winuiFreeResourceFile(resources));
}

// A new module takes the first free slot, so the second load lands where the first one was. Only
// the generation tells the handles apart: freeing the slot raised it, for example from 1 to 2, and
// the old handle no longer matches.
TEST(ModuleHandles, FreedHandleIsStaleEvenWhenItsSlotIsReused) {
  HMODULE first = loadText("a.rsc", "STRING 1 \"first\"\nDIALOG 2 0 0 5 5 \"d\"\nEND\n");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(winuiFreeResourceFile(first));
  HMODULE second = loadText("b.rsc", "STRING 1 \"second\"\n");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);

  char buffer[16];
  EXPECT_EQ(LoadStringA(first, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(winuiFindDialogTemplate(first, 2), nullptr);
  EXPECT_EQ(GetModuleFileNameA(first, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(winuiFreeResourceFile(first));
  EXPECT_FALSE(FreeLibrary(first));
  // The new module must have survived the attempts to free the old handle; 6 is the length of
  // "second".
  EXPECT_EQ(LoadStringA(second, 1, buffer, sizeof buffer), 6);
  EXPECT_TRUE(FreeLibrary(second));  // FreeLibrary releases resource modules too
  EXPECT_EQ(LoadStringA(second, 1, buffer, sizeof buffer), 0);
}

// A name fits only if its length is below the size, as the NUL needs a place too. With 13
// characters, size 14 holds everything, while size 13 keeps 12 characters and returns 13. The
// count alone is thus the same in both cases, and the error code tells them apart.
TEST(ModuleHandles, ModuleFileNameIsCutByTheBufferRules) {
  HMODULE module = loadText("/x/abcdef.rsc", "");  // 13 characters
  ASSERT_NE(module, nullptr);
  struct Case {
    DWORD size;
    DWORD expectedCount;
    const char* expectedText;
    DWORD expectedError;
  };
  const Case cases[] = {
      {64, 13, "/x/abcdef.rsc", 0},
      {14, 13, "/x/abcdef.rsc", 0},
      {13, 13, "/x/abcdef.rs", ERROR_INSUFFICIENT_BUFFER},  // cut: the size is returned
      {5, 5, "/x/a", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    char buffer[80];
    // The filler makes a write past the given size visible: the byte at index c.size must still be
    // 'x'. The buffer is larger than the largest size, so this index is valid.
    std::memset(buffer, 'x', sizeof buffer);
    // A successful call leaves the last error as it was, so it must be cleared for the cases that
    // expect 0.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module, buffer, c.size), c.expectedCount) << c.size;
    EXPECT_STREQ(buffer, c.expectedText) << c.size;
    EXPECT_EQ(GetLastError(), c.expectedError) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << c.size;
  }
  char untouched = 'x';
  // With size 0 there is no room even for the NUL, so nothing may be written.
  EXPECT_EQ(GetModuleFileNameA(module, &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'x');
  EXPECT_TRUE(winuiFreeResourceFile(module));
}

TEST(ModuleHandles, NullModuleIsTheMainProgram) {
  char expected[PATH_MAX];
  // readlink adds no NUL, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", expected, sizeof expected - 1);
  ASSERT_GT(n, 0);
  expected[n] = '\0';
  EXPECT_EQ(moduleFileName(nullptr), expected);
  // Ties the test to the name of its executable; renaming the binary breaks it.
  EXPECT_TRUE(endsWith(expected, "/winui_test"));
}

// Registered objects are found by load address and path. They hold no loader reference, so they
// can be named but neither freed nor searched for symbols.
TEST(ModuleHandles, AddressesFindTheirRegisteredObject) {
  HMODULE winui = winuiModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA));
  ASSERT_NE(winui, nullptr);
  EXPECT_TRUE(endsWith(moduleFileName(winui), "/libwinui.so")) << moduleFileName(winui);
  EXPECT_EQ(moduleFileName(winui)[0], '/');
  // Any address in the same object gives the same handle; nothing is loaded or counted.
  EXPECT_EQ(winuiModuleFromAddress(reinterpret_cast<const void*>(&GetLastError)), winui);
  EXPECT_FALSE(FreeLibrary(winui));
  EXPECT_EQ(GetProcAddress(winui, "LoadStringA"), nullptr);
  // The refused FreeLibrary must have left the registration in place, with the same handle.
  EXPECT_EQ(winuiModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA)), winui);

  HMODULE program = winuiModuleFromAddress(reinterpret_cast<const void*>(&mainProgramMarker));
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program, winui);
  // The loader records an empty name for the main program, so this path comes from the same
  // fallback as for a null module.
  EXPECT_EQ(moduleFileName(program), moduleFileName(nullptr));

  int onTheStack = 0;
  // A stack address belongs to no loaded object, so the lookup by address fails.
  EXPECT_EQ(winuiModuleFromAddress(&onTheStack), nullptr);
  EXPECT_EQ(winuiModuleFromAddress(nullptr), nullptr);
}

TEST(ModuleHandles, SharedObjectsAreReferenceCounted) {
  HMODULE math = LoadLibraryA("libm.so.6");
  ASSERT_NE(math, nullptr);
  // Loading the same object again finds its slot and raises the count to 2 instead of making a
  // second handle.
  EXPECT_EQ(LoadLibraryA("libm.so.6"), math);
  std::string path = moduleFileName(math);
  EXPECT_EQ(path[0], '/');
  EXPECT_TRUE(endsWith(path, "/libm.so.6")) << path;

  using Cosine = double (*)(double);
  auto cosine = reinterpret_cast<Cosine>(GetProcAddress(math, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(math, "no_such_function_here"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PROC_NOT_FOUND});
  EXPECT_EQ(GetProcAddress(math, nullptr), nullptr);

  EXPECT_TRUE(FreeLibrary(math));  // one reference left
  EXPECT_NE(GetProcAddress(math, "cos"), nullptr);
  // The count reaches 0 and the slot is freed. From here on the handle is refused by the table,
  // even if the process keeps the library mapped for other reasons.
  EXPECT_TRUE(FreeLibrary(math));
  EXPECT_EQ(GetProcAddress(math, "cos"), nullptr);
  EXPECT_FALSE(FreeLibrary(math));
}

TEST(ModuleHandles, LoadFailuresReturnNull) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("libwinui_no_such_library.so"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  // A resource file is not a shared object.
  char directory[] = "/tmp/winui_mod_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string text = std::string(directory) + "/x.rsc";
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("STRING 1 \"x\"\n", f);
  std::fclose(f);
  // The file exists and the path is absolute, so the refusal is due to its content, not to a
  // failed search.
  EXPECT_EQ(LoadLibraryA(text.c_str()), nullptr);
  unlink(text.c_str());
  rmdir(directory);
}

// A bare name is never looked up in the current directory.
TEST(ModuleHandles, BareNameIsNotTakenFromTheCurrentDirectory) {
  // A real copy of a small system library (its own file, so the loader does not take it
  // for the object it was copied from).
  HMODULE math = LoadLibraryA("libm.so.6");
  ASSERT_NE(math, nullptr);
  // Loaded only to learn where the library file lies on this system.
  std::string original = moduleFileName(math);
  EXPECT_TRUE(FreeLibrary(math));
  char directory[] = "/tmp/winui_cwd_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string copy = std::string(directory) + "/libwinui_cwd_probe.so";
  {
    FILE* in = std::fopen(original.c_str(), "rb");
    FILE* out = std::fopen(copy.c_str(), "wb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  char previous[PATH_MAX];
  // The current directory belongs to the whole process, so it is saved here and restored before
  // the temporary directory is removed.
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(directory), 0);

  // Without a slash dlopen searches its library paths. The "./" in the next load makes the name a
  // path, which is opened relative to the current directory.
  EXPECT_EQ(LoadLibraryA("libwinui_cwd_probe.so"), nullptr);
  HMODULE explicitPath = LoadLibraryA("./libwinui_cwd_probe.so");
  EXPECT_NE(explicitPath, nullptr);
  // The relative path is recorded as an absolute one.
  EXPECT_EQ(moduleFileName(explicitPath), copy);
  EXPECT_TRUE(FreeLibrary(explicitPath));

  ASSERT_EQ(chdir(previous), 0);
  unlink(copy.c_str());
  rmdir(directory);
}

// Eight threads each load, read and free a module 200 times, so slots are constantly reused across
// threads. A wrong text would mean that a handle had reached another thread's module.
TEST(ModuleHandles, ThreadsLoadAndReadTheirOwnResourceModules) {
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The number is captured by value because the loop goes on changing t. The counter is captured
    // by reference and outlives the threads, which are joined before it is read.
    threads.emplace_back([t, &faults] {
      std::string expected = "thread " + std::to_string(t);
      std::string text = "STRING 5 \"" + expected + "\"\n";
      for (int i = 0; i < 200; ++i) {
        HMODULE module = winuiLoadResourceText("t.rsc", text.data(), text.size(), nullptr, 0);
        char buffer[32];
        int n = LoadStringA(module, 5, buffer, sizeof buffer);
        if (module == nullptr || std::string(buffer, static_cast<size_t>(n)) != expected) ++faults;
        if (!winuiFreeResourceFile(module)) ++faults;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
