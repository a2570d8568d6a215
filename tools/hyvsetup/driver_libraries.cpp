// Checks of a driver's libraries (see driver_libraries.h).
#include "driver_libraries.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "data_sources.h"

namespace {

// The record writer this setup library exports (its C++ name): a driver's setup library
// that lacks it is another driver's, which does not know this driver's settings.
constexpr const char* ownSetupSymbol = "_Z16SetDSNAttributesP13DSNInfoStruct";

// The wide key wins whenever it yields a non-empty value; an empty one, such as "Setup64=", falls
// back to the plain key.
std::string entryOf(const std::string& description, const char* wide, const char* plain) {
  std::string value = profileValue(description, wide, "ODBCINST.INI");
  return value.empty() ? profileValue(description, plain, "ODBCINST.INI") : value;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a failed
// stat gives false.
bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Looks at path; with load, dlopens it (locally, lazily) and hands the handle to use,
// then closes it.
template <typename Use>
LibraryState look(const std::string& path, bool load, Use use) {
  LibraryState state;
  state.path = path;
  if (path.empty()) return state;
  const bool bareName = path.find('/') == std::string::npos;
  // A name without a slash, such as libx.so, is searched for by dlopen along the loader's paths,
  // so a stat in the current folder would prove nothing. It is presumed to exist until a load
  // fails, and without load it stays so.
  state.exists = bareName || isRegularFile(path);
  if (!state.exists || !load) return state;
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the pointer is kept; a second
    // call could return null.
    const char* why = dlerror();
    state.loadError = why ? why : "cannot be loaded";
    if (bareName) state.exists = false;  // the loader did not find it
    return state;
  }
  state.loads = true;
  // The handle is only good until the dlclose below, so use must not keep it or any symbol found
  // through it.
  use(handle);
  dlclose(handle);
  return state;
}

}  // namespace

DriverLibraries inspectDriverLibraries(const std::string& description, bool load) {
  DriverLibraries libraries;
  libraries.description = description;
  libraries.driver = look(entryOf(description, "Driver64", "Driver"), load, [](void*) {});
  libraries.setup = look(entryOf(description, "Setup64", "Setup"), load, [&](void* handle) {
    // This runs only after a successful dlopen, so setupIsOurs stays false when load is false or
    // the load fails.
    libraries.setupIsOurs = dlsym(handle, "ConfigDSN") != nullptr && dlsym(handle, ownSetupSymbol) != nullptr;
  });
  return libraries;
}

std::string setupLibraryProblem(const std::string& description, bool settingsOfThisDriver) {
  const DriverLibraries libraries = inspectDriverLibraries(description, true);
  const LibraryState& setup = libraries.setup;
  const std::string driver = "the driver '" + description + "'";
  // The order matters: an entry without a path also has exists and loads false, so testing those
  // first would report a missing library with no name.
  if (setup.path.empty()) return driver + " has no Setup library in odbcinst.ini, so the installer cannot configure it";
  if (!setup.exists) return driver + " cannot be used: its setup library " + setup.path + " is missing";
  if (!setup.loads) return driver + " cannot be used: its setup library " + setup.path + " cannot be loaded (" +
                           setup.loadError + ")";
  if (settingsOfThisDriver && !libraries.setupIsOurs)
    return driver + " is not this library's: its setup library " + setup.path +
           " is another driver's, which does not take these settings";
  return "";
}

std::string driverLibraryNote(const std::string& description) {
  // Nothing is loaded here, so a file that exists but cannot be loaded gets no note, nor does a
  // bare name.
  const LibraryState driver = inspectDriverLibraries(description, false).driver;
  if (driver.path.empty())
    return "note: the driver '" + description + "' names no Driver library in odbcinst.ini; connections will fail";
  if (!driver.exists)
    return "note: the driver '" + description + "' has its library " + driver.path +
           " missing; connections will fail until it is installed";
  return "";
}
