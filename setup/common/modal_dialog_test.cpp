/*
 * Exercises the dialog runner and the error poster against a scripted display and a small resource
 * text held in memory. The fixture installs the resource module, the per-task data, an error list
 * and the display before each test. The tests then read what was recorded back through the error
 * keeper.
 */
#include "common/modal_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/setup_globals.h"
#include "kqutl16/errors.h"
#include "kqutl16/mds.h"
#include "winui/resource.h"
#include "winui/scripted_display.h"

namespace {

const char kResources[] =
    "STRING 9999 \"The dialog could not be shown.\"\n"
    "DIALOG 7 0 0 30 6 \"Seven\" CENTER\n"
    "CONTROL 1 DEFBUTTON 2 4 10 1 \"OK\" TABSTOP\n"
    "END\n";

// Ending with IDOK (1) keeps the result clear of 0xFFFF, which the runner takes as a failure.
INT_PTR closeOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
  return message == WM_INITDIALOG;
}

struct ModalDialog : ::testing::Test {
  winui::ScriptedDisplay display;
  WvErrorList* list = nullptr;
  void SetUp() override {
    resourceModule = winuiLoadResourceText("t.rsc", kResources, sizeof(kResources) - 1, nullptr, 0);
    ASSERT_NE(resourceModule, nullptr);
    ASSERT_NE(mdsPerTaskInit(), 0u);
    list = new WvErrorList(nullptr, 1);
    WvErrorKeeper::setErrorList(list);
    winui::setDisplay(&display);
  }
  void TearDown() override {
    // Undone in reverse order of SetUp: the keeper gives up the list before it is deleted.
    winui::setDisplay(nullptr);
    WvErrorKeeper::giveUpErrorList(list);
    delete list;
    mdsPerTaskTerm();
    winuiFreeResourceFile(resourceModule);
    resourceModule = nullptr;
  }
};

TEST_F(ModalDialog, RunsATemplateAndReportsAMissingOneWithError9999) {
  display.ok();
  EXPECT_EQ(runModalDialog(nullptr, 7, closeOnOk, 0), 0u);
  EXPECT_EQ(WvErrorKeeper::getLastError(), nullptr);

  // kResources defines template 7 only, so 8 cannot be created.
  EXPECT_EQ(runModalDialog(nullptr, 8, closeOnOk, 0), 1u);
  WvError* error = WvErrorKeeper::getLastError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorId(), 9999u);
  EXPECT_STREQ(error->getErrorText(), "The dialog could not be shown.");
}

TEST_F(ModalDialog, PostErrorTakesTheTextOfItsIdOrNone) {
  postError(9999);
  // No string has this id, so the text is empty, yet the error is still added as the second.
  postError(4242);
  WvError* error = WvErrorKeeper::getLastError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorId(), 4242u);
  EXPECT_STREQ(error->getErrorText(), "");
  EXPECT_EQ(list->count(), 2u);
}

}  // namespace
