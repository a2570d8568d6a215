// The real sheet on screens of other sizes than 80 x 24: from 80 x 20 the page scrolls
// to keep the focused field in view; a wider screen widens the fields that reach the
// page's right edge (paths, descriptions) and no others.
#include <gtest/gtest.h>

#include "sheet_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::OdbcSandbox;
using hyvtest::ScriptScope;

const winui::SceneControl* sceneControl(const winui::SceneWindow& w, int id) {
  for (const auto& c : w.controls)
    if (c.id == id && c.onPage) return &c;
  return nullptr;
}

TEST(SheetLayout, ALowScreenScrollsThePageToTheFocusedField) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  scope.display.setSize(80, 20);
  winui::SceneWindow top, scrolled;
  scope.display.page(1).then([&] { top = winui::buildScene().windows.back(); });
  scope.display.click(348).then([&] { scrolled = winui::buildScene().windows.back(); }).cancel();  // the trace box, lowest
  configDataSource(ODBC_ADD_DSN, {"DSN=low"}, GetDesktopWindow());
  EXPECT_EQ(top.rect.bottom - top.rect.top, 20);
  EXPECT_FALSE(top.moreAbove);
  EXPECT_TRUE(top.moreBelow);
  EXPECT_TRUE(scrolled.moreAbove);
  EXPECT_FALSE(scrolled.moreBelow);
  const winui::SceneControl* trace = sceneControl(scrolled, 348);
  ASSERT_NE(trace, nullptr);
  EXPECT_GE(trace->rect.top, scrolled.pageArea.top);
  EXPECT_LE(trace->rect.bottom, scrolled.pageArea.bottom);
  // The buttons stay in their row above the status line.
  for (const auto& c : scrolled.controls) {
    if (!c.onPage && c.kind == winui::kSceneButton) {
      EXPECT_EQ(c.rect.top, scrolled.rect.bottom - 3) << c.text;
    }
  }
}

TEST(SheetLayout, AWideScreenWidensTheFieldsThatReachThePagesRightEdge) {
  struct Case {
    int id;
    int widthAt80;  // in the template; at 200 columns the sheet is 160 wide
    bool widens;
  };
  const Case cases[] = {{402, 53, true}, {355, 18, true}, {401, 34, false}, {310, 18, false}, {327, 8, false}};
  OdbcSandbox sandbox;
  ScriptScope scope;
  scope.display.setSize(200, 60);
  winui::SceneWindow shown;
  scope.display.then([&] { shown = winui::buildScene().windows.back(); }).cancel();
  configDataSource(ODBC_ADD_DSN, {"DSN=wide"}, GetDesktopWindow());
  EXPECT_EQ(shown.rect.right - shown.rect.left, 160);
  EXPECT_EQ(shown.rect.left, 20);  // centred
  for (const Case& c : cases) {
    const winui::SceneControl* control = sceneControl(shown, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->rect.right - control->rect.left, c.widthAt80 + (c.widens ? 80 : 0)) << c.id;
  }
}

}  // namespace
