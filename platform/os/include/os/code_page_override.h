// For tests: makes every library behave as if the system had another code page.
//
// It sets what osSystemCodePage returns from then on, for all threads at once (a test
// sets it before the code it drives runs, and puts the saved one back at the end). Only
// the test variant of libhyvos.so carries it (cmake/TestVariants.cmake).
#pragma once

#include "os/code_page.h"
#include "os/export.h"

#ifdef HYV_TEST_HOOKS
OS_API void osSetSystemCodePage(OsCodePage codePage);
#endif
