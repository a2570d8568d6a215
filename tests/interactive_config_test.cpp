// ConfigDSN with a window, through the installer: the four-page sheet assembled from
// the resource file and run by the dialog manager on the scripted display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "installer_support.h"
#include "kqutl16/ram.h"
#include "winui/resource.h"
#include "winui/scripted_display.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::installerErrors;
using hyvtest::OdbcSandbox;

// Makes the scripted display current for one scope. The destructor clears the pointer before the
// member itself is destroyed, so winui is not left pointing at a display that no longer exists.
struct ScriptScope {
  winui::ScriptedDisplay display;
  ScriptScope() { winui::setDisplay(&display); }
  ~ScriptScope() { winui::setDisplay(nullptr); }
};

// What the sheet looked like when the script looked at it.
struct SheetSeen {
  bool seen = false;
  std::string caption;
  std::vector<std::string> tabs;
  // The defaults here and below differ from what the tests expect: the first page is 0 and an
  // ownerless sheet gives nullptr, so a look that never happened cannot pass for a right answer.
  int activeTab = -1;
  HWND owner = reinterpret_cast<HWND>(-1);
  int resourceModules = -1;
};

// The step writes through the pointer when the display runs it, so the SheetSeen must outlive the
// request. A failed ASSERT inside leaves only the lambda and `seen` stays false, which is why
// callers assert `seen` before they trust the other fields.
std::function<void()> look(SheetSeen* out) {
  return [out] {
    winui::Scene scene = winui::buildScene();
    ASSERT_FALSE(scene.windows.empty());
    const auto& w = scene.windows.back();
    out->seen = true;
    out->caption = w.caption;
    out->tabs = w.tabs;
    out->activeTab = w.activeTab;
    out->owner = GetParent(w.handle);
    out->resourceModules = winuiResourceModuleCount();
  };
}

TEST(InteractiveConfigDsn, OpensFourPagesOnPageOneAndTellsOkFromCancel) {
  struct Case {
    const char* name;
    HWND window;
    bool ok;
  };
  const Case cases[] = {
      {"desktop parent, OK", GetDesktopWindow(), true},
      {"foreign parent, Cancel", reinterpret_cast<HWND>(1), false},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ScriptScope scope;
    SheetSeen seen;
    // Taken before the request, so the checks compare against this count and not against zero: one
    // more while the sheet is up, the same again once the call has returned.
    int before = winuiResourceModuleCount();
    // The look is queued ahead of the page changes, so it records the page the sheet opened on and
    // not one the script turned to.
    scope.display.then(look(&seen)).page(1).page(2).page(3).page(0);
    if (c.ok) scope.display.ok(); else scope.display.cancel();
    BOOL result = configDataSource(ODBC_ADD_DSN, {"DSN=win"}, c.window);
    EXPECT_EQ(result, c.ok ? TRUE : FALSE) << c.name;
    ASSERT_TRUE(seen.seen) << c.name;
    EXPECT_EQ(seen.caption, "HYV Data Source Setup");
    EXPECT_EQ(seen.tabs, (std::vector<std::string>{"General", "Advanced", "Bind", "About"}));
    EXPECT_EQ(seen.activeTab, 0);
    EXPECT_EQ(seen.owner, nullptr) << "the desktop or a foreign window gives an ownerless sheet";
    EXPECT_EQ(seen.resourceModules, before + 1) << "the resource file is loaded for the call";
    EXPECT_EQ(winuiResourceModuleCount(), before) << "and released before it returns";
    // An empty queue shows that the sheet went through the whole script, closing step included,
    // and did not end early.
    EXPECT_EQ(scope.display.pendingActions(), 0u);
    if (!c.ok) {
      auto errors = installerErrors();
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back().code, static_cast<DWORD>(ODBC_ERROR_USER_CANCELED));
    }
  }
}

// A cancelled sheet says whether an Apply Now had written the data source before: the
// caller must not report that nothing happened when something did.
TEST(InteractiveConfigDsn, ACancelSaysWhetherAnApplyWroteBefore) {
  struct Case {
    const char* name;
    bool applyFirst;
    std::string message;
    // Read back after the cancel. It must be the text last written by an add or an Apply Now, not
    // the text last typed.
    std::string description;  // in odbc.ini afterwards
  };
  const Case cases[] = {
      {"cancel alone", false, "The setup was cancelled; nothing was changed", "before"},
      {"apply, then cancel", true,
       "The setup was cancelled after Apply Now had written the data source 'kept'; those changes stay", "applied"},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=kept", "DESC=before"}));
    ScriptScope scope;
    scope.display.replace(402, "applied");
    // Queued between the two edits of control 402: the first edit is applied in the second case,
    // while the later "never written" is dropped by the cancel in both.
    if (c.applyFirst) scope.display.applyNow();
    scope.display.replace(402, "never written").cancel();
    EXPECT_FALSE(configDataSource(ODBC_CONFIG_DSN, {"DSN=kept"}, GetDesktopWindow())) << c.name;
    const auto errors = installerErrors();
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_EQ(errors.back().code, static_cast<DWORD>(ODBC_ERROR_USER_CANCELED)) << c.name;
    EXPECT_EQ(errors.back().message, c.message) << c.name;
    EXPECT_EQ(hyvtest::entry(sandbox, "kept", "Description"), c.description) << c.name;
  }
}

// A copy of the setup library with a resource file of the test's own beside it, called
// directly (the installer's odbcinst.ini is the sandbox's and stays as it is).
struct LibraryCopy {
  std::string dir;
  void* handle = nullptr;
  // Stays null when the copy could not be loaded, so each test asserts it before calling through
  // it.
  BOOL (*configDsn)(HWND, WORD, LPCSTR, LPCSTR) = nullptr;
  explicit LibraryCopy(const std::string& resourceText) {
    char tmpl[] = "/tmp/hyvlib.XXXXXX";
    // mkdtemp fills in the X's of the array in place and returns that same array, so it has to be
    // a writable local and not a string literal.
    dir = mkdtemp(tmpl);
    std::string copy = "cp '" HYV_SETUP_LIBRARY "' '" + dir + "/libhyvsetup.so'";
    EXPECT_EQ(std::system(copy.c_str()), 0);
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // resource file is complete before the library is loaded.
    std::ofstream(dir + "/hyvsetupR.rsc") << resourceText;
    // The path has a slash, so the loader takes this very file and does no library search.
    // RTLD_LOCAL keeps the copy's functions out of the global scope; they are reached through the
    // handle.
    handle = dlopen((dir + "/libhyvsetup.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle) configDsn = reinterpret_cast<decltype(configDsn)>(dlsym(handle, "ConfigDSN"));
  }
  ~LibraryCopy() {
    if (handle) dlclose(handle);
    std::string remove = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
  }
};

std::string shippedTemplates() {
  std::ifstream in(HYV_LIB_DIR "/hyvsetupR.rsc");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keep the dialogs, drop the string table (the test writes its own).
  std::string out;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    std::string line = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // rfind with position 0 tests the start of the line only. Text of the lines DIALOG, STRING and
    // END comes back as DIALOG and END. Each kept line gets a newline, even a last one that had
    // none, so callers can append entries directly.
    if (line.rfind("STRING ", 0) != 0) out += line + "\n";
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

TEST(InteractiveConfigDsn, TitlesAndCaptionComeFromTheStringTableCutToTheirBuffers) {
  OdbcSandbox sandbox;
  // Entry 20160 is left out on purpose: the second tab then has no title to load. The other three
  // titles and the caption (20169) are given, two of them too long for their buffers.
  LibraryCopy library(shippedTemplates() +
                      "STRING 20161 \"A very long page title\"\n"
                      "STRING 20162 \"Bind\"\n"
                      "STRING 20159 \"Über\"\n"
                      "STRING 20169 \"A caption that is much longer than thirty-one\"\n");
  ASSERT_NE(library.configDsn, nullptr);
  ScriptScope scope;
  SheetSeen seen;
  scope.display.then(look(&seen)).cancel();
  std::string attrs = hyvtest::attributeList({"DSN=x"});
  EXPECT_FALSE(library.configDsn(GetDesktopWindow(), ODBC_ADD_DSN, OdbcSandbox::driverName(), attrs.data()));
  ASSERT_TRUE(seen.seen);
  // 15 bytes for a title, 31 for the caption; a missing entry gives the empty title.
  EXPECT_EQ(seen.tabs, (std::vector<std::string>{"A very long pag", "", "Bind", "Über"}));
  EXPECT_EQ(seen.caption, "A caption that is much longer t");
}

// Opens of a file since the watch was set (inotify), read without waiting.
struct OpenWatch {
  // Initialised before the constructor body adds the watch to it. IN_NONBLOCK lets the read in
  // opens() fail at once when no event is queued, instead of waiting for one.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  explicit OpenWatch(const std::string& path) { EXPECT_GE(inotify_add_watch(fd, path.c_str(), IN_OPEN), 0); }
  ~OpenWatch() { close(fd); }
  // Reading removes the events, so a call counts only the opens since the previous call. Events
  // vary in size: each step skips the fixed header plus the `len` bytes of name behind it.
  int opens() {
    alignas(inotify_event) char events[4096];
    int count = 0;
    for (ssize_t n; (n = read(fd, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len)
        ++count;
    return count;
  }
};

// A silent request needs nothing of the resource file (dialog templates, string table):
// it never opens it. The sheet does.
TEST(InteractiveConfigDsn, OnlyARequestThatShowsTheSheetReadsTheResourceFile) {
  OdbcSandbox sandbox;
  LibraryCopy library(shippedTemplates());
  ASSERT_NE(library.configDsn, nullptr);
  // Set after the copy is made, because writing the resource file opens it too and is not to be
  // counted.
  OpenWatch watch(library.dir + "/hyvsetupR.rsc");
  std::string attrs = hyvtest::attributeList({"DSN=quiet", "DESC=silent"});
  EXPECT_TRUE(library.configDsn(nullptr, ODBC_ADD_DSN, OdbcSandbox::driverName(), attrs.data()));
  EXPECT_TRUE(library.configDsn(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), attrs.data()));
  EXPECT_EQ(hyvtest::entry(sandbox, "quiet", "Description"), "silent");
  EXPECT_EQ(watch.opens(), 0);

  ScriptScope scope;
  scope.display.cancel();
  attrs = hyvtest::attributeList({"DSN=quiet"});
  EXPECT_FALSE(library.configDsn(GetDesktopWindow(), ODBC_CONFIG_DSN, OdbcSandbox::driverName(), attrs.data()));
  // The earlier call found the queue empty, so this one open belongs to the sheet request alone.
  EXPECT_EQ(watch.opens(), 1);
}

TEST(InteractiveConfigDsn, ASheetObjectThatCannotBeAllocatedIsNotRun) {
  OdbcSandbox sandbox;
  long live = ramLiveBlocks();
  bool shown = false;
  int refusedBeforeTheSheet = 0;
  std::string lastRefusal;
  // Each turn lets a later allocation fail: the first, then the second, and so on, until a request
  // gets as far as starting the sheet. The bound of 200 ends the loop if that never happens, and
  // the check on `shown` then fails.
  for (long n = 1; n < 200 && !shown; ++n) {
    ScriptScope scope;
    // Queued in each turn, since it is not known beforehand which one reaches the sheet. The
    // result is therefore FALSE either way, by refusal or by cancel.
    scope.display.cancel();
    ramFailNth(n);
    BOOL result = configDataSource(ODBC_CONFIG_DSN, {"DSN=alloc"}, GetDesktopWindow());
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_FALSE(result);
    // Whichever allocation failed, the request must have given back all the blocks it had obtained
    // by then.
    EXPECT_EQ(ramLiveBlocks(), live) << n;
    shown = !scope.display.modalsStarted.empty();
    if (failed && !shown) {
      ++refusedBeforeTheSheet;
      auto errors = installerErrors();
      // Overwritten in each refused turn, so after the loop it holds the message of the last
      // refusal before the sheet appeared.
      lastRefusal = errors.empty() ? "" : errors.back().message;
    }

  }
  EXPECT_TRUE(shown);
  EXPECT_GT(refusedBeforeTheSheet, 30);
  // The last allocation before the sheet runs is the sheet object itself.
  EXPECT_NE(lastRefusal.find("sheet cannot be shown"), std::string::npos) << lastRefusal;
}

TEST(InteractiveConfigDsn, WithoutATerminalTheRequestFailsAtOnceAndSaysWhy) {
  OdbcSandbox sandbox;
  // The request runs in a child because setsid() changes the whole process; the test program keeps
  // its own terminal. A freshly forked child is not a group leader, so setsid() can succeed.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    winui::setDisplay(nullptr);
    BOOL result = configDataSource(ODBC_ADD_DSN, {"DSN=tty"}, GetDesktopWindow());
    auto errors = installerErrors();
    bool said = !errors.empty() && errors.back().message.find("terminal") != std::string::npos;
    // _exit ends the child here, so it neither returns into GoogleTest nor runs the destructor of
    // the sandbox, which the parent still reads below. The status carries the verdict.
    _exit(result ? 1 : said ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child ended by a signal has to fail
  // here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it succeeded, 2: no installer error about the terminal";
  EXPECT_EQ(sandbox.user().find("tty"), nullptr);
}

TEST(InteractiveConfigDsn, AResourceFileWithoutAPageDialogSaysWhichAndWhereWithoutShowingAnything) {
  OdbcSandbox sandbox;
  // The shipped file without dialog 3 (the Advanced page).
  std::string text = shippedTemplates(), kept;
  bool skipping = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    // The space after the 3 keeps a number such as 30 from matching. The END test comes after the
    // append, so the dialog's own END line is dropped with it and copying resumes on the next
    // line.
    if (line.rfind("DIALOG 3 ", 0) == 0) skipping = true;
    if (!skipping) kept += line + "\n";
    if (skipping && line == "END") skipping = false;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  // shippedTemplates() has removed the string table, so the one entry this test wants is added
  // again.
  LibraryCopy library(kept + "STRING 20160 \"Advanced\"\n");
  ASSERT_NE(library.configDsn, nullptr);
  ScriptScope scope;
  std::string attrs = hyvtest::attributeList({"DSN=x"});
  EXPECT_FALSE(library.configDsn(GetDesktopWindow(), ODBC_ADD_DSN, OdbcSandbox::driverName(), attrs.data()));
  // The script is left empty because no sheet may start: the missing page has to be noticed before
  // the dialog manager runs.
  EXPECT_TRUE(scope.display.modalsStarted.empty());
  auto errors = installerErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().message, "The setup sheet cannot be shown: dialog 3 (the Advanced page) is missing from " +
                                       library.dir + "/hyvsetupR.rsc");
}

}  // namespace
