#include "host_window.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

namespace winui {

namespace {

// True when size bytes at address can be read: the kernel copies them instead of the
// process faulting on a pointer that is not what it claims to be.
bool readable(const void* address, void* copy, size_t size) {
  iovec local = {copy, size};
  iovec remote = {const_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

template <typename F>
F symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

uint64_t hostXWindowOf(HWND owner) {
  if (!owner) return 0;
  using TypeFn = unsigned long (*)();
  using IsAFn = int (*)(void*, unsigned long);
  using WidgetFn = void* (*)(void*);
  using XidFn = unsigned long (*)(void*);
  auto widgetType = symbol<TypeFn>("gtk_widget_get_type");
  auto isA = symbol<IsAFn>("g_type_check_instance_is_a");
  auto toplevel = symbol<WidgetFn>("gtk_widget_get_toplevel");
  auto window = symbol<WidgetFn>("gtk_widget_get_window");
  // GDK 2 names the id of a drawable, GDK 3 that of a window.
  auto xid = symbol<XidFn>("gdk_x11_drawable_get_xid");
  if (!xid) xid = symbol<XidFn>("gdk_x11_window_get_xid");
  if (!widgetType || !isA || !toplevel || !window || !xid) return 0;
  // A GObject instance starts with its class pointer, and the class with its type.
  void* classPointer = nullptr;
  unsigned long type = 0;
  if (!readable(owner, &classPointer, sizeof classPointer) || !classPointer ||
      !readable(classPointer, &type, sizeof type))
    return 0;
  if (!isA(owner, widgetType())) return 0;
  void* top = toplevel(owner);
  if (!top) return 0;
  void* gdkWindow = window(top);
  if (!gdkWindow) return 0;
  return xid(gdkWindow);
}

}  // namespace winui
