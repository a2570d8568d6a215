// Sets the system code page for tests (code_page_override.h). Only the test variant of
// the library carries it.
#include "os/code_page_override.h"

#ifdef HYV_TEST_HOOKS
#include "system_code_page.h"

void osSetSystemCodePage(OsCodePage codePage) { osSystemCodePageSlot().store(codePage, std::memory_order_release); }
#endif
