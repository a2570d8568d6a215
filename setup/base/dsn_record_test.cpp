// The record through its exported functions, against the real installer with a private
// profile.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstring>
#include <string>

#include "hyvsetup/dsn_info.h"
#include "kqutl16/ram.h"
#include "odbc_sandbox.h"
#include "winui/windows.h"

namespace {

using hyvtest::OdbcSandbox;

constexpr const char* kDriver = "HYV ODBC Driver";

// Equal block counts show that the destructor copes with a record whose config never ran, when its
// pointers are null and no flag is set.
TEST(DsnRecord, ConstructedOnlyReleasesNothing) {
  long live = ramLiveBlocks();
  {
    DSNInfoStruct record(nullptr, 1, kDriver, nullptr, setupInfoTable, setupInfoCount);
    EXPECT_EQ(record.values, nullptr);
    EXPECT_EQ(record.flags, 0u);
  }
  EXPECT_EQ(ramLiveBlocks(), live);
}

// The real table is passed with a count of 0, so no id finds a row: reads give null and writes
// return 1.
TEST(DsnRecord, AccessorsWithoutRows) {
  DSNInfoStruct record(nullptr, 1, kDriver, nullptr, setupInfoTable, 0);
  for (uint16_t id : {402, 311, 401, 0})
    EXPECT_EQ(BaseGetInfoValue(&record, id), nullptr);
  for (uint16_t id : {402, 311, 401, 0})
    EXPECT_EQ(BaseSetInfoValue(&record, id, "x"), 1u);
}

// The desktop window as parent makes config load the rows for a sheet instead of writing them at
// once.
TEST(DsnRecord, AccessorsReadAndReplaceValues) {
  OdbcSandbox sandbox;
  std::string attrs = hyvtest::attributeList({"DSN=acc", "QBS=4"});
  DSNInfoStruct record(GetDesktopWindow(), 1, kDriver, attrs.data(), setupInfoTable, setupInfoCount);
  uint16_t show = 0;
  ASSERT_NE(record.config(&show), 0u);

  EXPECT_STREQ(BaseGetInfoValue(&record, 311), "4");
  EXPECT_EQ(BaseGetInfoValue(&record, 401), nullptr);  // the name has no row
  // Counted after loading, so that the replacement below must free one block for the one it
  // allocates.
  long live = ramLiveBlocks();
  EXPECT_EQ(BaseSetInfoValue(&record, 311, "16"), 0u);
  EXPECT_STREQ(BaseGetInfoValue(&record, 311), "16");
  EXPECT_EQ(ramLiveBlocks(), live);  // the old value was released
  EXPECT_EQ(BaseSetInfoValue(&record, 401, "x"), 1u);

  // Makes the next allocation fail. The setter has released "16" by then, so the row reads null
  // afterwards, not its old value; passing 0 ends the forced failure.
  ramFailNth(1);
  EXPECT_EQ(BaseSetInfoValue(&record, 311, "32"), 1u);
  ramFailNth(0);
  EXPECT_EQ(BaseGetInfoValue(&record, 311), nullptr);
}

// With no window this is a silent add, and config puts an empty list of its own in place of the
// null one. The empty name is refused before the profile is opened, yet the rows are still loaded,
// so the defaults can be checked.
TEST(DsnRecord, NullAttributesGiveEmptyNamesAndASilentAddFails) {
  OdbcSandbox sandbox;
  DSNInfoStruct record(nullptr, 1, kDriver, nullptr, setupInfoTable, setupInfoCount);
  uint16_t show = 7;
  EXPECT_EQ(record.config(&show), 0u);
  EXPECT_STREQ(record.givenDsn, "");
  EXPECT_STREQ(record.dsnName, "");
  EXPECT_TRUE(record.flags & dsnOwnsAttributes);
  EXPECT_STREQ(record.values[5], "8");  // defaults were loaded
  EXPECT_EQ(sandbox.user().sections.size(), 0u);
}

// config asks for the sheet because the parent is not null, then clears it, since the desktop only
// stands for "no owner window".
TEST(DsnRecord, DesktopParentOpensTheSheetWithoutOwner) {
  OdbcSandbox sandbox;
  std::string attrs = hyvtest::attributeList({"DSN=desk"});
  DSNInfoStruct record(GetDesktopWindow(), 1, kDriver, attrs.data(), setupInfoTable, setupInfoCount);
  uint16_t show = 0;
  EXPECT_EQ(record.config(&show), 1u);
  EXPECT_EQ(show, 1);
  EXPECT_EQ(record.hwndParent, nullptr);
  EXPECT_EQ(sandbox.user().sections.size(), 0u);  // nothing written before the sheet
}

// Loads a record for name (request 2, a window so that nothing is written yet).
void load(DSNInfoStruct& record, uint16_t* show) { ASSERT_NE(record.config(show), 0u); }

// The previous name comes from the attribute string on a first write. "old" to "new" moves the
// section, "old" to "OLD" compares equal without regard to case and only respells it, and an empty
// previous name leaves "old" beside "fresh".
TEST(SetDsnAttributes, RenamesRemoveTheOldSectionUnlessOnlyTheCaseChanged) {
  struct Case {
    const char* given;
    const char* renamedTo;
    bool oldStays;
  };
  const Case cases[] = {
      {"old", "new", false},
      {"old", "OLD", true},  // a case-only change removes nothing
      {"", "fresh", true},   // no name in the attribute string: nothing to remove
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    // The null window makes this a silent add, which writes the section each case starts from.
    ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriver,
                                    hyvtest::attributeList({"DSN=old", "DESC=first"}).data()));
    std::string attrs = *c.given ? hyvtest::attributeList({std::string("DSN=") + c.given})
                                 : hyvtest::attributeList({});
    // The handle 1 is no real window. config only needs it to be non-null, so that request 2 loads
    // the values and leaves the writing to SetDSNAttributes.
    DSNInfoStruct record(reinterpret_cast<HWND>(1), 2, kDriver, attrs.data(), setupInfoTable,
                         setupInfoCount);
    uint16_t show = 0;
    load(record, &show);
    // The record owns dsnName and its destructor releases it with ramFree, so the replacement has
    // to come from ramAlloc.
    ramFree(record.dsnName);
    record.dsnName = static_cast<char*>(ramAlloc(std::strlen(c.renamedTo) + 1));
    std::strcpy(record.dsnName, c.renamedTo);
    ASSERT_EQ(SetDSNAttributes(&record), 1u) << c.renamedTo;
    auto ini = sandbox.user();
    EXPECT_NE(ini.find(c.renamedTo), nullptr);
    // The lookup ignores case: after the change to "OLD" it still finds the section as "old". The
    // spelling is therefore checked separately on the next line.
    EXPECT_EQ(ini.find("old") != nullptr, c.oldStays) << c.given << " -> " << c.renamedTo;
    EXPECT_EQ(ini.find(c.renamedTo)->name, c.renamedTo);  // spelled as typed
  }
}

// Each write under a new name moves the section the record wrote last: two renames in a
// row leave one data source, not the one in between as an orphan.
TEST(SetDsnAttributes, AThirdNameMovesTheSectionTheRecordWroteLast) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriver,
                                  hyvtest::attributeList({"DSN=one", "DESC=kept"}).data()));
  // A second data source that no rename may touch.
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriver, hyvtest::attributeList({"DSN=other"}).data()));
  std::string attrs = hyvtest::attributeList({"DSN=one"});
  DSNInfoStruct record(reinterpret_cast<HWND>(1), 2, kDriver, attrs.data(), setupInfoTable,
                       setupInfoCount);
  uint16_t show = 0;
  load(record, &show);
  // The first write moves "one" to "two". The second has to start from "two", the name written
  // last, and not from givenDsn. The third changes only the case, so the section stays and is
  // respelled.
  for (const char* name : {"two", "three", "Three"}) {
    ramFree(record.dsnName);
    record.dsnName = static_cast<char*>(ramAlloc(std::strlen(name) + 1));
    std::strcpy(record.dsnName, name);
    ASSERT_EQ(SetDSNAttributes(&record), 1u) << name;
  }
  auto ini = sandbox.user();
  EXPECT_EQ(ini.find("one"), nullptr);
  EXPECT_EQ(ini.find("two"), nullptr);
  ASSERT_NE(ini.find("three"), nullptr);
  EXPECT_EQ(ini.find("three")->name, "Three");
  EXPECT_EQ(*ini.find("three")->find("Description"), "kept");
  EXPECT_NE(ini.find("other"), nullptr);
  EXPECT_EQ(ini.sections.size(), 2u);
  // The name written last is kept apart from the record's fields, so givenDsn still holds what the
  // attribute string gave.
  EXPECT_STREQ(record.givenDsn, "one");
}

// The section is renamed as a whole instead of being rebuilt from the rows, so keys without a row
// move along with it.
TEST(SetDsnAttributes, ARenameCarriesTheEntriesTheTableDoesNotWrite) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriver,
                                  hyvtest::attributeList({"DSN=src"}).data()));
  // Written straight through the installer, because the record itself would not write these two
  // keys.
  ASSERT_TRUE(SQLWritePrivateProfileString("src", "TranslationName", "Upper", "ODBC.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("src", "OtherTool", "keep me", "ODBC.INI"));
  std::string attrs = hyvtest::attributeList({"DSN=src"});
  DSNInfoStruct record(reinterpret_cast<HWND>(1), 2, kDriver, attrs.data(), setupInfoTable,
                       setupInfoCount);
  uint16_t show = 0;
  load(record, &show);
  ramFree(record.dsnName);
  record.dsnName = static_cast<char*>(ramAlloc(4));
  std::strcpy(record.dsnName, "dst");
  ASSERT_EQ(SetDSNAttributes(&record), 1u);
  auto ini = sandbox.user();
  ASSERT_NE(ini.find("dst"), nullptr);
  EXPECT_EQ(ini.find("src"), nullptr);
  ASSERT_NE(ini.find("dst")->find("TranslationName"), nullptr);
  EXPECT_EQ(*ini.find("dst")->find("TranslationName"), "Upper");
  ASSERT_NE(ini.find("dst")->find("OtherTool"), nullptr);
  EXPECT_EQ(*ini.find("dst")->find("OtherTool"), "keep me");
  // Driver has no row either, but each write sets it from the record's driver description.
  EXPECT_EQ(*ini.find("dst")->find("Driver"), kDriver);
}

// A null value means "leave the entry alone", unlike an empty string, which would be written. So
// "host1" must survive the write.
TEST(SetDsnAttributes, ARowWithoutValueLeavesItsEntryAsItWas) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriver,
                                  hyvtest::attributeList({"DSN=keep", "SRVR=host1"}).data()));
  std::string attrs = hyvtest::attributeList({"DSN=keep"});
  DSNInfoStruct record(reinterpret_cast<HWND>(1), 2, kDriver, attrs.data(), setupInfoTable,
                       setupInfoCount);
  uint16_t show = 0;
  load(record, &show);
  ramFree(record.values[1]);  // ServerName without a value
  // Cleared after the release, both to mark the row as having no value and to keep the destructor
  // from freeing the block again.
  record.values[1] = nullptr;
  ASSERT_EQ(SetDSNAttributes(&record), 1u);
  EXPECT_EQ(*sandbox.user().find("keep")->find("ServerName"), "host1");
}

}  // namespace
