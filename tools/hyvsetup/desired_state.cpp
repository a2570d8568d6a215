// Reading a desired state (see desired_state.h).
#include "desired_state.h"

#include <strings.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;  // settings keep the order they are given in

// A DOM parser that keeps the parse error's text instead of throwing it.
struct QuietDomParser : nlohmann::detail::json_sax_dom_parser<Json> {
  // Passes false for the base class's allow_exceptions, so that bad input ends the parse with a
  // return value rather than a throw.
  QuietDomParser(Json& result) : nlohmann::detail::json_sax_dom_parser<Json>(result, false) {}
  // Hides the base class's function of the same name instead of overriding a virtual one. That
  // works because sax_parse is a template on the handler's type, so it must be given a
  // QuietDomParser pointer. Returning false stops the parse.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    message = error.what();
    return false;
  }
  std::string message;
};

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool parseJson(const std::string& text, Scope defaultScope, std::vector<DesiredDataSource>* entries,
               std::vector<std::string>* problems) {
  Json document;
  QuietDomParser parser(document);
  if (!Json::sax_parse(text, &parser) || !parser.message.empty()) {
    problems->push_back("not valid JSON: " + (parser.message.empty() ? std::string("cannot be read") : parser.message));
    return false;
  }
  // The order of the tests matters: operator[] with a key throws on a value such as an array and
  // would insert a null member where the key is missing, so is_object and contains come first.
  if (!document.is_object() || !document.contains("data_sources") || !document["data_sources"].is_array()) {
    problems->push_back("the JSON must be an object with a \"data_sources\" array");
    return false;
  }
  for (const auto& [member, value] : document.items())
    if (member != "data_sources") problems->push_back("unknown member \"" + member + "\" (only \"data_sources\")");
  const Json& list = document["data_sources"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    DesiredDataSource entry;
    entry.scope = defaultScope;
    entry.place = "data_sources[" + std::to_string(i) + "]";
    auto problem = [&](const std::string& what) { problems->push_back(entry.place + ": " + what); };
    if (!item.is_object()) {
      problem("must be an object");
      continue;
    }
    for (const auto& [member, value] : item.items()) {
      if (member == "name" || member == "driver") {
        if (!value.is_string()) {
          problem("\"" + member + "\" must be a string");
          continue;
        }
        (member == "name" ? entry.name : entry.driver) = value.get<std::string>();
      } else if (member == "scope") {
        if (value == "user") entry.scope = Scope::user;
        else if (value == "system") entry.scope = Scope::system;
        else problem("\"scope\" must be \"user\" or \"system\"");
      } else if (member == "state") {
        if (value == "present") entry.present = true;
        else if (value == "absent") entry.present = false;
        else problem("\"state\" must be \"present\" or \"absent\"");
      } else if (member == "settings") {
        if (!value.is_object()) {
          problem("\"settings\" must be an object of keyword: value");
          continue;
        }
        for (const auto& [key, setting] : value.items()) {
          // Settings are kept as text: 5179 becomes "5179" and true becomes "1", while 1.5, null,
          // lists and objects are refused.
          if (setting.is_string()) entry.settings.emplace_back(key, setting.get<std::string>());
          else if (setting.is_number_integer()) entry.settings.emplace_back(key, setting.dump());
          else if (setting.is_boolean()) entry.settings.emplace_back(key, setting.get<bool>() ? "1" : "0");
          else problem("the setting \"" + key + "\" must be a string, a whole number or true/false");
        }
      } else {
        problem("unknown member \"" + member + "\" (name, scope, driver, state, settings)");
      }
    }
    // A name of the wrong type was already reported in the loop above, so only a missing name and
    // an empty string are reported here; {"name": 7} thus gives one problem, not two.
    if (!item.contains("name")) problem("has no \"name\"");
    else if (item["name"].is_string() && entry.name.empty()) problem("\"name\" is empty");
    // An entry with problems is stored as well, perhaps half filled, so callers must not use the
    // entries when the result is false.
    entries->push_back(std::move(entry));
  }
  return problems->empty();
}

bool parseIni(const std::string& text, Scope defaultScope, std::vector<DesiredDataSource>* entries,
              std::vector<std::string>* problems) {
  Scope scope = defaultScope;
  bool present = true;
  size_t current = 0;  // 1 + the index of the section being read; 0 before the first
  size_t number = 0;
  for (size_t start = 0; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // The carriage return goes first, because trim strips only spaces and tabs: "two words \r"
    // would otherwise keep its trailing blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string place = "line " + std::to_string(number + 1);
    const std::string trimmed = trim(line);
    if (trimmed.empty()) continue;
    if (trimmed[0] == ';' || trimmed[0] == '#') {
      // The tool's own headers say the scope and the state of the sections after them.
      if (trimmed.rfind("; hyvsetup ", 0) == 0 && trimmed.find(" data sources ") != std::string::npos) {
        scope = trimmed.find(" system data sources ") != std::string::npos ? Scope::system : Scope::user;
        present = trimmed.find("would lose") == std::string::npos;
      }
      continue;
    }
    if (trimmed[0] == '[') {
      if (trimmed.back() != ']' || trimmed.size() < 3) {
        problems->push_back(place + ": a section name must stand between [ and ]");
        // Without this reset the lines after a broken header would be added to the section before
        // it; now each Key=value line there is reported as standing before the first [Name].
        current = 0;
        continue;
      }
      DesiredDataSource entry;
      entry.name = trimmed.substr(1, trimmed.size() - 2);
      entry.scope = scope;
      entry.present = present;
      entry.place = place;
      entries->push_back(std::move(entry));
      current = entries->size();
      continue;
    }
    const size_t equals = trimmed.find('=');
    // trimmed has no leading blank, so an '=' past position 0 guarantees a key that is not empty.
    // The first '=' splits the line, and later ones stay in the value.
    if (equals == std::string::npos || equals == 0) {
      problems->push_back(place + ": expected [Name] or Key=value");
      continue;
    }
    if (current == 0) {
      problems->push_back(place + ": an entry before the first [Name]");
      continue;
    }
    // Looked up again for each line, since push_back may move the elements; the check above keeps
    // current - 1 from wrapping round at 0.
    DesiredDataSource& section = (*entries)[current - 1];
    if (!section.present) continue;  // the entries of a section to remove are only shown
    const std::string key = trim(trimmed.substr(0, equals));
    const std::string value = trim(trimmed.substr(equals + 1));
    if (strcasecmp(key.c_str(), "Driver") == 0) section.driver = value;
    else section.settings.emplace_back(key, value);
  }
  return problems->empty();
}

}  // namespace

// problems is not cleared here, and both readers return whether it is empty, so the caller must
// pass an empty vector. Blank text goes to the INI reader and yields true with no entries, and
// text starting with '[' is read as INI even if it is a JSON array.
bool parseDesiredState(const std::string& text, Scope defaultScope, std::vector<DesiredDataSource>* entries,
                       std::vector<std::string>* problems) {
  entries->clear();
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return parseJson(text, defaultScope, entries, problems);
  return parseIni(text, defaultScope, entries, problems);
}
