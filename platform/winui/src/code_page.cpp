// The system code page (read once from the environment's locale, or set by a test) and
// IsDBCSLeadByte.
#include "code_page.h"

#include <atomic>

namespace {

constexpr int kCodePageUnknown = -1;
std::atomic<int> g_codePage{kCodePageUnknown};

}  // namespace

extern "C" BOOL IsDBCSLeadByte(BYTE value) {
  switch (winuiSystemCodePage()) {
    case winuiCodePageShiftJis:
      return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    case winuiCodePageGbk:
    case winuiCodePageBig5:
    case winuiCodePageEucKr:
      return value >= 0x81 && value <= 0xFE;
    case winuiCodePageSingleByte:
    case winuiCodePageUtf8:
      break;
  }
  return FALSE;
}

WinuiCodePage winuiSystemCodePage() {
  int codePage = g_codePage.load(std::memory_order_acquire);
  if (codePage == kCodePageUnknown) {
    int found = winuiCodePageFromEnvironment();
    // A test may have set one meanwhile; that one wins.
    if (g_codePage.compare_exchange_strong(codePage, found, std::memory_order_acq_rel)) {
      codePage = found;
    }
  }
  return static_cast<WinuiCodePage>(codePage);
}

void winuiSetSystemCodePage(WinuiCodePage codePage) {
  g_codePage.store(codePage, std::memory_order_release);
}
