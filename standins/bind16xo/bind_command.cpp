// Strict parser of the bind command lines.
#include "bind_command.h"

#include <initializer_list>
#include <iterator>

namespace {

using Value = std::string_view BindCommand::*;
using Flag = bool BindCommand::*;

// One option of a request: its literal (with both blanks), the value it takes (null
// for none) and, for an optional option, the flag that records its presence.
struct Step {
  // Both blanks belong to the match: the leading one ends the previous value, the trailing one
  // guards against longer words, so " /d " does not match " /decimaldelimiter ".
  const char* literal;
  // The parse loop writes through this pointer without a null test, so each table entry has to
  // name a member.
  Value value;
  // Non-null also marks the option as optional: the loop skips such a step when its literal is not
  // at the offset.
  Flag present;
};

// Array order is the order the grammar demands, since parseBindCommand walks it once and never
// goes back. /button and /host are missing here because they are matched before the walk. /d fills
// packageAgain, so that it can be compared with /package later.
constexpr Step kDefaultSteps[] = {
    {" /l ", &BindCommand::location, nullptr},
    {" /resourcerelease ", &BindCommand::resourceRelease, nullptr},
    {" /packageowner ", &BindCommand::packageOwner, &BindCommand::hasPackageOwner},
    {" /stringdelimiter ", &BindCommand::stringDelimiter, nullptr},
    {" /decimaldelimiter ", &BindCommand::decimalDelimiter, nullptr},
    {" /decimalprecision ", &BindCommand::decimalPrecision, nullptr},
    {" /collection ", &BindCommand::collection, nullptr},
    {" /package ", &BindCommand::package, nullptr},
    {" /d ", &BindCommand::packageAgain, nullptr},
    {" /isolationlevel ", &BindCommand::isolationLevel, nullptr},
    {" /dynamicsections ", &BindCommand::dynamicSections, nullptr},
    {" /defaultchar ", &BindCommand::defaultChar, nullptr},
};
// Here /d fills package, the member that /package fills in a DEFAULT request, so the two requests
// can be compared member by member.
constexpr Step kBindSteps[] = {
    {" /action ", &BindCommand::action, nullptr},
    {" /d ", &BindCommand::package, nullptr},
    {" /l ", &BindCommand::location, nullptr},
    {" /grantexecute ", &BindCommand::grantAuthid, &BindCommand::hasGrantExecute},
};
constexpr Step kCleanSteps[] = {
    {" /d ", &BindCommand::package, nullptr},
};

// A view of one of the static step tables, so it owns nothing; explainMismatch also compares its
// pointer with kDefaultSteps to recognise a DEFAULT request.
struct StepList {
  const Step* steps;
  size_t count;
};

// The option word of a literal, such as "/l".
std::string_view optionWord(const char* literal) {
  // For " /package " the leading blank is dropped and the text is cut at the next blank, which
  // gives "/package".
  std::string_view text(literal);
  text.remove_prefix(1);
  return text.substr(0, text.find(' '));
}

// Records the failure at offset with the reason made of the pieces, cut to fit.
bool fail(BindParseFailure& failure, size_t offset, std::initializer_list<std::string_view> pieces) {
  // The constant false result lets callers record the failure and return it in one statement.
  failure.offset = offset;
  size_t used = 0;
  for (std::string_view piece : pieces) {
    for (char c : piece) {
      // Keeps one byte back for the terminator: a reason of 128 bytes holds at most 127
      // characters, and the rest is dropped.
      if (used + 1 < sizeof failure.reason) failure.reason[used++] = c;
    }
  }
  failure.reason[used] = '\0';
  return false;
}

// Says why the text at offset is not the expected literal (null: the line ended).
bool explainMismatch(std::string_view line, size_t offset, const char* expected,
                     const StepList& list, const bool* seen, const char* requestName,
                     BindParseFailure& failure) {
  // Stays empty when no further option is expected; the branches that print it run only with a
  // non-null expected, or at the end of the line.
  std::string_view want = expected ? optionWord(expected) : std::string_view{};
  if (offset >= line.size()) {
    return fail(failure, offset, {"option ", want, " is missing"});
  }
  std::string_view rest = line.substr(offset);
  // The text here does not begin like an option. rest holds at least one byte because the end of
  // the line was handled above, so rest[0] may be read; the size test protects rest[1].
  if (rest.size() < 2 || rest[0] != ' ' || rest[1] != '/') {
    if (expected == nullptr) return fail(failure, offset, {"text after the last option"});
    // Typical of a value with a blank in it: in "/l LOC 1" the value ends at LOC, and " 1" stands
    // where the next option should begin.
    if (rest[0] == ' ') return fail(failure, offset, {"unexpected text; ", want, " expected"});
    if (rest[0] == '/') {
      return fail(failure, offset, {"a blank is missing before ", rest.substr(0, rest.find(' '))});
    }
    return fail(failure, offset, {"a blank and ", want, " expected"});
  }
  // The search starts at 1 to pass over the leading blank. In " /owner X" the next blank is at 7,
  // so 6 characters are taken: "/owner". Without a further blank the word runs to the end of the
  // line.
  std::string_view word = rest.substr(1, rest.find(' ', 1) == std::string_view::npos
                                              ? std::string_view::npos
                                              : rest.find(' ', 1) - 1);
  // /button and /host are in no step table, so they need their own tests before the table search;
  // otherwise they would be reported as unknown. /host gets this only in a DEFAULT request and is
  // unknown in the others.
  if (word == "/button") return fail(failure, offset, {"option /button is repeated"});
  if (word == "/host" && list.steps == kDefaultSteps)
    return fail(failure, offset, {"option /host is repeated"});
  // seen runs parallel to list.steps. An option already consumed is a repetition, while one not
  // consumed, including an optional one that was skipped, is out of place.
  for (size_t i = 0; i < list.count; ++i) {
    if (optionWord(list.steps[i].literal) != word) continue;
    if (seen[i]) return fail(failure, offset, {"option ", word, " is repeated"});
    if (expected == nullptr) return fail(failure, offset, {"option ", word, " is out of place"});
    return fail(failure, offset, {"option ", word, " is out of place; ", want, " expected"});
  }
  return fail(failure, offset, {"option ", word, " is unknown in a ", requestName, " request"});
}

// The size test comes first because substr throws when the offset lies beyond the end of the text.
bool startsWith(std::string_view text, size_t offset, std::string_view prefix) {
  return text.size() >= offset && text.substr(offset).substr(0, prefix.size()) == prefix;
}

}  // namespace

// Without a default label, none and values outside the enumeration both reach the final return.
const char* bindButtonName(BindButton button) {
  switch (button) {
    case BindButton::defaults:
      return "DEFAULT";
    case BindButton::bind:
      return "BIND";
    case BindButton::clean:
      return "CLEAN";
    case BindButton::none:
      break;
  }
  return "unknown";
}

// The button literal selects a step table, DEFAULT then takes its host, and one loop consumes the
// remaining options, with offset at the first unread byte throughout. After a refusal, command may
// already hold the button, host and values read so far, so callers should use it only on true.
bool parseBindCommand(std::string_view line, BindCommand& command, BindParseFailure& failure) {
  command = BindCommand{};
  failure.offset = 0;
  failure.reason[0] = '\0';
  // Offset 1023 is the first byte beyond the longest accepted line.
  if (line.size() >= 1024) return fail(failure, 1023, {"the line is longer than 1023 bytes"});
  if (line.empty()) return fail(failure, 0, {"the line is empty"});

  StepList list{};
  size_t offset = 0;
  if (startsWith(line, 0, " /button DEFAULT ")) {
    command.button = BindButton::defaults;
    list = {kDefaultSteps, std::size(kDefaultSteps)};
    offset = std::string_view(" /button DEFAULT ").size();
  } else if (startsWith(line, 0, " /button BIND ")) {
    command.button = BindButton::bind;
    list = {kBindSteps, std::size(kBindSteps)};
    offset = std::string_view(" /button BIND ").size();
  } else if (startsWith(line, 0, " /button CLEAN ")) {
    command.button = BindButton::clean;
    list = {kCleanSteps, std::size(kCleanSteps)};
    offset = std::string_view(" /button CLEAN ").size();
  } else {
    return fail(failure, 0, {"\" /button DEFAULT \", \" /button BIND \" or \" /button CLEAN \" expected"});
  }
  const char* requestName = bindButtonName(command.button);

  // The host is one of two fixed words and ends up in an enum, so it is matched as a whole literal
  // instead of through a step.
  if (command.button == BindButton::defaults) {
    if (startsWith(line, offset, " /host MVSSPC ")) {
      command.host = BindHost::mvsspc;
      offset += std::string_view(" /host MVSSPC ").size();
    } else if (startsWith(line, offset, " /host UDB ")) {
      command.host = BindHost::udb;
      offset += std::string_view(" /host UDB ").size();
    } else if (startsWith(line, offset, " /host ")) {
      return fail(failure, offset, {"\" /host MVSSPC \" or \" /host UDB \" expected"});
    } else {
      // No step has been consumed yet, but explainMismatch still reads one element for each step
      // of the list.
      bool none[std::size(kDefaultSteps)] = {};
      return explainMismatch(line, offset, " /host ", list, none, requestName, failure);
    }
  }

  // Sized for the longest of the three tables, 12 steps; a longer BIND or CLEAN table would need a
  // larger array.
  bool seen[std::size(kDefaultSteps)] = {};
  for (size_t i = 0; i < list.count; ++i) {
    const Step& step = list.steps[i];
    std::string_view literal(step.literal);
    if (!startsWith(line, offset, literal)) {
      if (step.present != nullptr) continue;  // an optional option that is absent
      return explainMismatch(line, offset, step.literal, list, seen, requestName, failure);
    }
    seen[i] = true;
    offset += literal.size();
    // If a blank follows the literal at once, end equals offset and the value is empty. The blank
    // itself is left unread because it opens the next literal.
    size_t end = line.find(' ', offset);
    if (end == std::string_view::npos) end = line.size();
    command.*step.value = line.substr(offset, end - offset);
    if (step.present != nullptr) command.*step.present = true;
    offset = end;
  }
  // Catches whatever follows the last step, including an optional option that was skipped at its
  // own place and turns up later.
  if (offset != line.size())
    return explainMismatch(line, offset, nullptr, list, seen, requestName, failure);
  return true;
}
