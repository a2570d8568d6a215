// Binding of a library's functions at first use: each symbol is looked up in the process
// first (when asked), else in a library opened by its soname at the first symbol that
// needs it; what cannot be found is replaced by a stub. The library handle is kept for
// the life of the process, since bound function pointers point into it. One finder is
// used by one thread for one binding.
#pragma once
#include <dlfcn.h>

namespace kqutl16 {

class SymbolFinder {
 public:
  SymbolFinder(bool searchProcess, const char* soname)
      : searchProcess_(searchProcess), soname_(soname) {}
  // Binds from library alone (an opened handle), never from the process or a soname.
  explicit SymbolFinder(void* library)
      : searchProcess_(false), soname_(nullptr), triedLibrary_(true), library_(library) {}

  template <typename Function>
  void bind(Function*& slot, const char* name, Function* stub) {
    void* found = nullptr;
    if (searchProcess_) found = dlsym(RTLD_DEFAULT, name);
    if (found == nullptr) {
      if (!triedLibrary_ && soname_) {
        triedLibrary_ = true;
        library_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
      }
      if (library_ != nullptr) found = dlsym(library_, name);
    }
    slot = found ? reinterpret_cast<Function*>(found) : stub;
  }

 private:
  bool searchProcess_;
  const char* soname_;
  bool triedLibrary_ = false;
  void* library_ = nullptr;
};

}  // namespace kqutl16
