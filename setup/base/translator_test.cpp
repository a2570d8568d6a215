// BaseGetTranslator on a record over the real table, with translators registered in the
// sandbox's odbcinst.ini and the dialog answered by the scripted display: the private
// table copy and its appended rows, cancel, "No translator", the dialog's starting
// choice, and allocation failure at every step.
#include "hyvsetup/translator.h"

#include <gtest/gtest.h>

#include <odbcinst.h>

#include <cstring>
#include <functional>
#include <string>

#include "kqutl16/ram.h"
#include "odbc_sandbox.h"
#include "winui/scripted_display.h"
#include "winui/translator_dialog.h"

namespace {

using hyvtest::OdbcSandbox;

// Two distinct name and path pairs, so that rows appended by a second choice can be told from
// those of the first.
const char kNameA[] = "HYV Unit Translator A";
const char kPathA[] = "/opt/hyvtest/libunit_a.so";
const char kNameB[] = "HYV Unit Translator B";
const char kPathB[] = "/opt/hyvtest/libunit_b.so";

// Allocates with ramAlloc, so that the text is counted by ramLiveBlocks and can be released by the
// record. The result is not tested for null, so it is called only before ramFailNth arms a
// failure.
char* copy(const char* text) {
  char* c = static_cast<char*>(ramAlloc(std::strlen(text) + 1));
  std::strcpy(c, text);
  return c;
}

// The members are built before the constructor's body and destroyed after the destructor's, so the
// display is unset while it still exists. Tests declare it before their record, which is therefore
// destroyed first.
struct Fixture {
  OdbcSandbox sandbox;
  winui::ScriptedDisplay display;
  Fixture() {
    EXPECT_TRUE(OdbcSandbox::registerTranslator(kNameA, kPathA));
    EXPECT_TRUE(OdbcSandbox::registerTranslator(kNameB, kPathB));
    winui::setDisplay(&display);
  }
  ~Fixture() { winui::setDisplay(nullptr); }
};

// A record as ConfigDSN leaves it before the sheet: values for every row, the name given.
struct Record {
  // The record borrows the shared table and does not own it, the state in which makeRoom must copy
  // the table instead of resizing it.
  DSNInfoStruct record{nullptr, 2, OdbcSandbox::driverName(), nullptr, setupInfoTable, setupInfoCount};
  explicit Record(const char* given) {
    // Zeroed, so each row starts without a value. It must come from the ram functions because
    // makeRoom resizes this block with ramResize.
    record.values = static_cast<char**>(ramAllocZ(sizeof(char*) * setupInfoCount));
    record.givenDsn = copy(given);
    record.dsnName = copy(given);
  }
  std::string value(int row) const { return record.values[row] ? record.values[row] : "<none>"; }
};

// Queues the answers for one dialog, so it must run before the BaseGetTranslator call that shows
// it; two calls in a row answer two dialogs in that order. A null option leaves the option box
// untouched.
void choose(winui::ScriptedDisplay& d, const char* entry, const char* option) {
  d.pick(winuiTranslatorListId, entry);
  if (option) d.replace(winuiTranslatorOptionId, option);
  d.ok();
}

TEST(BaseGetTranslator, AppendsThreeHiddenRowsToAPrivateCopyOfTheTableForEachChoice) {
  Fixture f;
  Record r("unit");
  choose(f.display, kNameA, "7");
  // The largest DWORD: a signed conversion on the way to the row's text would give -1.
  choose(f.display, kNameB, "4294967295");
  ASSERT_EQ(BaseGetTranslator(nullptr, &r.record), 0u);
  const SetupInfo* first = r.record.setupInfo;
  EXPECT_NE(first, setupInfoTable);
  EXPECT_TRUE(r.record.flags & dsnOwnsTable);
  ASSERT_EQ(r.record.infoCount, setupInfoCount + 3);
  // dsnOwnsTable is set now, so makeRoom grows the private table. The earlier three rows stay, and
  // the same keywords are appended again after them.
  ASSERT_EQ(BaseGetTranslator(nullptr, &r.record), 0u);
  ASSERT_EQ(r.record.infoCount, setupInfoCount + 6);

  // Fetched again because the second call's ramResize may have moved the table.
  const SetupInfo* t = r.record.setupInfo;
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& from = setupInfoTable[i];
    EXPECT_STREQ(t[i].keyword, from.keyword);
    EXPECT_NE(t[i].keyword, from.keyword) << "an owned copy";
    EXPECT_STREQ(t[i].shortKeyword, from.shortKeyword);
    // A missing text must stay null in the copy and not become an empty one.
    EXPECT_EQ(t[i].choices == nullptr, from.choices == nullptr);
    if (from.choices) {
      EXPECT_STREQ(t[i].choices, from.choices);
    }
    EXPECT_EQ(t[i].defaultValue == nullptr, from.defaultValue == nullptr);
    if (from.defaultValue) {
      EXPECT_STREQ(t[i].defaultValue, from.defaultValue);
    }
    EXPECT_EQ(t[i].controlId, from.controlId);
    EXPECT_EQ(t[i].controlType, from.controlType);
    EXPECT_EQ(t[i].maxLength, from.maxLength);
    // Compared with 0 and not with the source row, since copyTable clears both flags whatever the
    // source holds.
    EXPECT_EQ(t[i].rowFlag1, 0);
    EXPECT_EQ(t[i].rowFlag2, 0);
  }
  const char* keys[] = {"TranslationName", "TranslationDll", "TranslationOption"};
  const std::string expected[] = {kNameA, kPathA, "7", kNameB, kPathB, "4294967295"};
  // Each choice takes three rows: k = 4 is keys[1], TranslationDll, with expected[4], the second
  // choice's path.
  for (int k = 0; k < 6; ++k) {
    const SetupInfo& row = t[setupInfoCount + k];
    EXPECT_STREQ(row.keyword, keys[k % 3]);
    EXPECT_STREQ(row.shortKeyword, keys[k % 3]);
    // The two keywords are separate allocations because freeRowTexts frees both; a shared pointer
    // would be freed twice.
    EXPECT_NE(row.keyword, row.shortKeyword);
    EXPECT_EQ(row.controlType, ctlHidden);
    EXPECT_EQ(row.controlId, 0);
    EXPECT_EQ(row.choices, nullptr);
    EXPECT_EQ(row.defaultValue, nullptr);
    EXPECT_EQ(row.maxLength, 0);
    EXPECT_EQ(r.value(setupInfoCount + k), expected[k]) << k;
  }
}

TEST(BaseGetTranslator, CancelChangesNothingAndNoTranslatorAppendsEmptyRows) {
  Fixture f;
  long before = ramLiveBlocks();
  {
    Record r("unit");
    long withRecord = ramLiveBlocks();
    // An entry is picked before the cancel, to show that a selection alone changes nothing:
    // BaseGetTranslator returns before makeRoom.
    f.display.pick(winuiTranslatorListId, kNameA).cancel();
    EXPECT_EQ(BaseGetTranslator(nullptr, &r.record), 0u);
    EXPECT_EQ(r.record.setupInfo, setupInfoTable);
    EXPECT_EQ(r.record.flags & dsnOwnsTable, 0u);
    EXPECT_EQ(r.record.infoCount, setupInfoCount);
    EXPECT_EQ(ramLiveBlocks(), withRecord);

    // An empty path makes BaseGetTranslator clear the name and the option, yet the three rows are
    // still appended, as "", "" and "0".
    choose(f.display, WINUI_NO_TRANSLATOR_TEXT, nullptr);
    ASSERT_EQ(BaseGetTranslator(nullptr, &r.record), 0u);
    ASSERT_EQ(r.record.infoCount, setupInfoCount + 3);
    EXPECT_EQ(r.value(setupInfoCount), "");
    EXPECT_EQ(r.value(setupInfoCount + 1), "");
    EXPECT_EQ(r.value(setupInfoCount + 2), "0");
  }
  EXPECT_EQ(ramLiveBlocks(), before) << "the destructor frees the copy and every appended text";
  EXPECT_TRUE(f.display.messageBoxes.empty());
}

TEST(BaseGetTranslator, TheDialogStartsFromTheProfileUnderTheGivenName) {
  struct Case {
    const char* given;
    const char* profileName;  // TranslationName under [unitstart]; null: none
    std::string selection;
  };
  const Case cases[] = {
      {"unitstart", kNameB, kNameB},
      {"unitnone", nullptr, WINUI_NO_TRANSLATOR_TEXT},
      {"", kNameB, WINUI_NO_TRANSLATOR_TEXT},  // a new data source
  };
  for (const auto& c : cases) {
    Fixture f;
    // Gives "unitnone" a section that exists but holds no TranslationName.
    ASSERT_TRUE(SQLWritePrivateProfileString("unitnone", "Description", "none", "ODBC.INI"));
    if (c.profileName) {
      // Written under "unitstart" even when the given name is empty, so the third case shows that
      // this section is not picked up for a new data source.
      ASSERT_TRUE(SQLWritePrivateProfileString("unitstart", "TranslationName", c.profileName, "ODBC.INI"));
      ASSERT_TRUE(SQLWritePrivateProfileString("unitstart", "TranslationDll", kPathB, "ODBC.INI"));
    }
    Record r(c.given);
    std::string selection;
    // The selection can be read only while the dialog is up, so this step runs inside the
    // BaseGetTranslator call below, before the cancel.
    f.display.then([&] {
      char text[64] = "";
      GetDlgItemTextA(GetActiveWindow(), winuiTranslatorListId, text, sizeof(text));
      selection = text;
    }).cancel();
    EXPECT_EQ(BaseGetTranslator(nullptr, &r.record), 0u);
    EXPECT_EQ(selection, c.selection) << "given \"" << c.given << "\"";
  }
}

TEST(BaseGetTranslator, AllocationFailureAtEveryStepLeavesAConsistentRecordAndNoLeak) {
  Fixture f;
  bool sawFailureWithTableKept = false, sawFailureAfterCopy = false;
  // Each pass fails one allocation later than the last, until a pass ends without reaching its
  // failure and breaks out. The bound of 1000 only stops a runaway loop.
  for (long n = 1; n < 1000; ++n) {
    long before = ramLiveBlocks();
    bool failed = false;
    {
      winui::ScriptedDisplay script;  // a fresh one: a failed read leaves its script unplayed
      winui::setDisplay(&script);
      Record r("unit");
      choose(script, kNameA, "3");
      // Armed after the record and the script are built, so that n counts from the allocations of
      // BaseGetTranslator itself, and disarmed before the checks and the record's destructor.
      ramFailNth(n);
      WvStatus status = BaseGetTranslator(nullptr, &r.record);
      failed = ramFailureHappened();
      ramFailNth(0);
      winui::setDisplay(&f.display);
      const DSNInfoStruct& d = r.record;
      if (!failed || (status == 0 && d.setupInfo != setupInfoTable)) {
        // Succeeded, or the failed allocation was a profile read's, which the installer
        // then answered: the record is complete either way.
        EXPECT_EQ(status, 0u);
        ASSERT_EQ(d.infoCount, setupInfoCount + 3);
        EXPECT_EQ(r.value(setupInfoCount + 2), "3");
      } else if (d.setupInfo == setupInfoTable) {
        // Failed before or while copying the table: the record kept its table.
        EXPECT_EQ(d.flags & dsnOwnsTable, 0u) << n;
        EXPECT_EQ(d.infoCount, setupInfoCount) << n;
        // Status 0 can end here too, when the dialog gave no answer, so only status 1 proves that
        // makeRoom failed.
        if (status == 1) sawFailureWithTableKept = true;
      } else {
        EXPECT_EQ(status, 1u) << n;
        EXPECT_TRUE(d.flags & dsnOwnsTable) << n;
        EXPECT_GE(d.infoCount, setupInfoCount) << n;
        // makeRoom succeeded and one appendRow failed, so zero, one or two rows were added; a row
        // is counted only once its texts exist.
        EXPECT_LT(d.infoCount, setupInfoCount + 3) << n;
        for (uint16_t i = 0; i < d.infoCount; ++i) EXPECT_NE(d.setupInfo[i].keyword, nullptr) << n << " row " << i;
        sawFailureAfterCopy = true;
      }
    }
    EXPECT_EQ(ramLiveBlocks(), before) << "allocation " << n;
    if (!failed) break;
  }
  // Without these two checks the loop could pass although no failure had reached one of the
  // branches.
  EXPECT_TRUE(sawFailureWithTableKept);
  EXPECT_TRUE(sawFailureAfterCopy);
}

}  // namespace
