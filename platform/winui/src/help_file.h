// Help files: plain UTF-8 text in which a line "TOPIC <context id> <title>" starts a
// topic and everything up to the next TOPIC line is its text. Pure functions.
#pragma once
#include <string>

namespace winui {
struct HelpTopic {
  bool found = false;
  std::string title;
  std::string text;
};
// The topic of the context id in the help file's text.
HelpTopic findHelpTopic(const std::string& fileText, unsigned long contextId);
}  // namespace winui
