// Tests of the help viewer's reading of its file: a topic of a regular file is shown;
// a file that is missing, a directory or a FIFO is reported as one that cannot be
// opened (the FIFO at once: no writer ever comes, and a viewer that waited would hang).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "window_test_support.h"
#include "winui/windows.h"

namespace {

struct Case {
  const char* what;
  const char* name;  // below the temporary directory; "" is the directory itself
  bool fifo;
  bool found;
  bool cannotOpen;   // the viewer says the file cannot be opened, else shows the topic
};

TEST(HelpViewer, ShowsATopicOfARegularFileAndRefusesEverythingElseAtOnce) {
  char directory[] = "/tmp/winui_help_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string regular = std::string(directory) + "/regular.HLP";
  FILE* f = std::fopen(regular.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("TOPIC 7 Seven\nThe seventh topic.\n", f);
  std::fclose(f);
  const std::string fifo = std::string(directory) + "/fifo.HLP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const Case cases[] = {
      {"a regular file", "/regular.HLP", false, true, false},
      {"a missing file", "/missing.HLP", false, false, true},
      {"a directory", "", false, false, true},
      {"a FIFO", "/fifo.HLP", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string(directory) + c.name;
    winuitest::ScriptScope scope;
    EXPECT_EQ(WinHelpA(GetDesktopWindow(), path.c_str(), HELP_CONTEXT, 7), c.found ? TRUE : FALSE);
    ASSERT_EQ(scope.display.helps.size(), 1u);
    EXPECT_EQ(scope.display.helps[0].found, c.found);
    ASSERT_EQ(scope.display.modalsStarted.size(), 1u);
    const std::string expected =
        c.cannotOpen ? "The help file " + path + " cannot be opened." : std::string("The seventh topic.");
    EXPECT_NE(scope.display.modalsStarted[0].text.find(expected), std::string::npos)
        << scope.display.modalsStarted[0].text;
  }
  unlink(regular.c_str());
  unlink(fifo.c_str());
  rmdir(directory);
}

}  // namespace
