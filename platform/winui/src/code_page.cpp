// IsDBCSLeadByte: the lead bytes of the system code page, which the operating-system
// layer reads and keeps (os/code_page.h).
#include "os/code_page.h"
#include "winui/windows.h"

extern "C" BOOL IsDBCSLeadByte(BYTE value) { return osIsLeadByte(osSystemCodePage(), value) ? TRUE : FALSE; }
