// Sets the system code page for tests (code_page_override.h).
#include "os/code_page_override.h"

#include "system_code_page.h"

void osSetSystemCodePage(OsCodePage codePage) { osSystemCodePageSlot().store(codePage, std::memory_order_release); }
