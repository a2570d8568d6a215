/*
 * Finds one topic by scanning the help text line by line, accepting CRLF endings and trimming
 * blank lines at both ends of the topic.
 */
#include "help_file.h"

#include <cstdlib>
#include <sstream>

namespace winui {

HelpTopic findHelpTopic(const std::string& fileText, unsigned long contextId) {
  HelpTopic topic;
  std::istringstream in(fileText);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("TOPIC ", 0) == 0) {
      // Tested before the id is parsed, so even a malformed TOPIC line ends the topic.
      if (inside) break;
      const char* p = line.c_str() + 6;
      char* end = nullptr;
      unsigned long id = std::strtoul(p, &end, 10);
      // An id must be a whole word: "TOPIC 12a" is skipped, not taken as 12.
      if (end == p || (*end != ' ' && *end != '\0')) continue;
      if (id == contextId) {
        inside = true;
        topic.found = true;
        while (*end == ' ') ++end;
        topic.title = end;
      }
      continue;
    }
    if (inside) topic.text += line + "\n";
  }
  while (!topic.text.empty() && (topic.text.back() == '\n')) topic.text.pop_back();
  while (!topic.text.empty() && topic.text.front() == '\n') topic.text.erase(0, 1);
  return topic;
}

}  // namespace winui
