// A tiny shared object for the utility library's own tests: bosLoadLibrary finds it in
// the utility library's directory, and the resource-file tests copy it elsewhere to
// have a module file in a directory of their choosing.
extern "C" __attribute__((visibility("default"))) int kqutl16ProbeAnswer() { return 42; }
