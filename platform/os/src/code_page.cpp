// The system code page (read once from the environment's locale, or set by a test) and
// the lead bytes and converter names of the double-byte pages.
#include "os/code_page.h"

#include "system_code_page.h"

std::atomic<int>& osSystemCodePageSlot() {
  static std::atomic<int> slot{kOsCodePageUnknown};
  return slot;
}

OsCodePage osSystemCodePage() {
  std::atomic<int>& slot = osSystemCodePageSlot();
  int codePage = slot.load(std::memory_order_acquire);
  if (codePage == kOsCodePageUnknown) {
    int found = osCodePageFromEnvironment();
    // A test may have set one meanwhile; that one wins.
    if (slot.compare_exchange_strong(codePage, found, std::memory_order_acq_rel)) codePage = found;
  }
  return static_cast<OsCodePage>(codePage);
}

bool osIsLeadByte(OsCodePage codePage, unsigned char value) {
  switch (codePage) {
    case osCodePageShiftJis:
      return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    case osCodePageGbk:
    case osCodePageBig5:
    case osCodePageEucKr:
      return value >= 0x81 && value <= 0xFE;
    case osCodePageSingleByte:
    case osCodePageUtf8:
      break;
  }
  return false;
}

const char* osDoubleByteCharset(OsCodePage codePage) {
  switch (codePage) {
    case osCodePageShiftJis: return "CP932";
    case osCodePageGbk: return "GBK";
    case osCodePageBig5: return "BIG5";
    case osCodePageEucKr: return "CP949";
    case osCodePageSingleByte:
    case osCodePageUtf8:
      break;
  }
  return nullptr;
}
