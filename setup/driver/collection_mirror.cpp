// Mirroring the Collection box between the pages.
#include "driver/collection_mirror.h"

#include <cstring>

#include "driver/page_protocol.h"

namespace {

constexpr int kTextSize = 256;  // the Collection row holds at most 128 characters

// Calls fn for every other page window of the sheet that has a Collection box.
template <typename Fn>
void forOtherCollectionBoxes(HWND page, DSNInfoStruct* record, Fn fn) {
  WvPropertySheet* sheet = sheetOf(record);
  if (!sheet || !sheet->sheetHeader || !sheet->sheetHeader->pages) return;
  SheetHeader* header = sheet->sheetHeader;
  for (int i = 0; i < header->pageCount; ++i) {
    HWND other = header->pages[i].pageWindow;
    if (!other || other == page || !IsWindow(other) || !GetDlgItem(other, collectionBox)) continue;
    if (!fn(other)) return;
  }
}

void copyIfDifferent(HWND from, HWND to) {
  char text[kTextSize], current[kTextSize];
  text[0] = current[0] = '\0';
  GetDlgItemTextA(from, collectionBox, text, sizeof text);
  GetDlgItemTextA(to, collectionBox, current, sizeof current);
  // Setting the text reports a change of its own; an equal text ends the echo.
  if (std::strcmp(text, current) != 0) SetDlgItemTextA(to, collectionBox, text);
}

}  // namespace

void mirrorCollection(HWND page, DSNInfoStruct* record) {
  if (!GetDlgItem(page, collectionBox)) return;
  forOtherCollectionBoxes(page, record, [&](HWND other) {
    copyIfDifferent(page, other);
    return true;
  });
}

void takeMirroredCollection(HWND page, DSNInfoStruct* record) {
  if (!GetDlgItem(page, collectionBox)) return;
  forOtherCollectionBoxes(page, record, [&](HWND other) {
    copyIfDifferent(other, page);
    return false;
  });
}
