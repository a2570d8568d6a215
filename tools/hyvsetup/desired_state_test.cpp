/*
 * Checks parseDesiredState on tables of input texts, in JSON and in INI form. The first test turns
 * each parsed entry into one line through shown and compares the lines in order, so that a wrong
 * scope, state, driver or setting appears as a text difference. The second test expects failure
 * and compares the problems one by one, also in order. Each case starts with fresh vectors, which
 * matters because the parser reports success only when problems is empty.
 */
#include "desired_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One entry as text: "scope state name driver key=value,...".
std::string shown(const DesiredDataSource& d) {
  // A missing driver is shown as "-", so that it stands apart from the settings after it. Old in
  // the dry run case shows "-" although its text has a Driver line, because the entries of an
  // absent section are skipped.
  std::string text = std::string(d.scope == Scope::system ? "system" : "user") + (d.present ? " present " : " absent ") +
                     d.name + " " + (d.driver.empty() ? "-" : d.driver);
  for (const auto& [key, value] : d.settings) text += " " + key + "=" + value;
  return text;
}

TEST(ToolDesiredState, ReadsBothFormsWithTheirDefaults) {
  const struct {
    const char* what;
    std::string text;
    Scope scope;  // the command's scope
    std::vector<std::string> entries;
  } cases[] = {
      {"JSON with every member", R"({"data_sources": [{"name": "Sales", "scope": "system", "driver": "D",
         "state": "present", "settings": {"SRVR": "db1", "PORT": 5179, "TR": true}}]})",
       Scope::user, {"system present Sales D SRVR=db1 PORT=5179 TR=1"}},
      {"JSON with the defaults", R"({"data_sources": [{"name": "A"}, {"name": "B", "state": "absent"}]})",
       Scope::system, {"system present A -", "system absent B -"}},
      {"an empty state", R"({"data_sources": []})", Scope::user, {}},
      {"the INI form, its header setting the scope",
       "; hyvsetup export: the system data sources hold this section:\n[S]\nDriver=HYV ODBC Driver\n"
       "Description = two words \r\n\n# a note\n[T]\nQBS=16\n",
       Scope::user, {"system present S HYV ODBC Driver Description=two words", "system present T - QBS=16"}},
      {"a dry run of a remove: the section is to go",
       "; hyvsetup --dry-run: nothing was written. The user data sources would lose this section:\n[Old]\n"
       "Driver=HYV ODBC Driver\nQBS=8\n",
       Scope::system, {"user absent Old -"}},
  };
  for (const auto& c : cases) {
    std::vector<DesiredDataSource> entries;
    std::vector<std::string> problems;
    // front() is evaluated only when the expectation fails, and then the vector holds at least one
    // problem.
    EXPECT_TRUE(parseDesiredState(c.text, c.scope, &entries, &problems)) << c.what << ": " << problems.front();
    std::vector<std::string> got;
    for (const auto& e : entries) got.push_back(shown(e));
    EXPECT_EQ(got, c.entries) << c.what;
  }
}

// Every problem is reported with its place, so that one run shows all of them.
TEST(ToolDesiredState, ReportsEveryProblemWithItsPlace) {
  const struct {
    const char* what;
    std::string text;
    // The order is that of detection: the second entry's bad state comes before its missing name,
    // since the name is checked after the loop over the members.
    std::vector<std::string> problems;
  } cases[] = {
      {"not JSON", "{\"data_sources\": [", {"not valid JSON: "}},
      {"no list", R"({"sources": []})", {"the JSON must be an object with a \"data_sources\" array"}},
      {"bad members",
       R"({"data_sources": [{"name": 7, "scope": "global", "settings": {"QBS": 1.5}}, {"state": "gone"}, 3]})",
       {"data_sources[0]: \"name\" must be a string", "data_sources[0]: \"scope\" must be \"user\" or \"system\"",
        "data_sources[0]: the setting \"QBS\" must be a string, a whole number or true/false",
        "data_sources[1]: \"state\" must be \"present\" or \"absent\"", "data_sources[1]: has no \"name\"",
        "data_sources[2]: must be an object"}},
      {"an empty name", R"({"data_sources": [{"name": "", "state": "absent"}]})", {"data_sources[0]: \"name\" is empty"}},
      {"an unknown member", R"({"data_sources": [{"name": "A", "setings": {}}]})",
       {"data_sources[0]: unknown member \"setings\" (name, scope, driver, state, settings)"}},
      {"INI lines that are no entries", "QBS=1\n[A]\njust words\n[B\n",
       {"line 1: an entry before the first [Name]", "line 3: expected [Name] or Key=value",
        "line 4: a section name must stand between [ and ]"}},
  };
  for (const auto& c : cases) {
    std::vector<DesiredDataSource> entries;
    std::vector<std::string> problems;
    EXPECT_FALSE(parseDesiredState(c.text, Scope::user, &entries, &problems)) << c.what;
    // An assertion that leaves the test at once, since the loop below uses the positions of
    // problems to index c.problems.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << (problems.empty() ? "" : problems.back());
    // Only the start is compared, because the JSON library's own text follows "not valid JSON: ".
    for (size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
  }
}

}  // namespace
