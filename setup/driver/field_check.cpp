// Checks of the record's values before a write, named by their fields.
#include "driver/field_check.h"

#include <cstdio>
#include <cstring>

#include "base/setting_rules.h"
#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "winui/resource.h"

namespace {

// The templates of the pages that hold setting controls.
constexpr int kSettingTemplates[] = {2, 3, 4};

// Why the sheet refuses a row's value (the setting rules shared with the command-line
// tool), without the keyword the rules' text begins with; false when it is accepted.
// Every row must be writable (no line break, at most 255 bytes); a number row must also
// hold a number within its range. Lists and check boxes give values of their own.
bool refusal(const SetupInfo& row, const char* value, char* reason, size_t size) {
  SettingProblem problem = checkSettingValue(row, value);
  const SettingRule* rule = settingRuleOf(row);
  bool refused = problem == SettingProblem::lineBreak || problem == SettingProblem::tooLong ||
                 (problem != SettingProblem::none && rule && rule->maximum > 0);
  if (!refused) return false;
  char text[256];
  describeSettingProblem(row, value, problem, text, sizeof text);
  size_t keywordLength = std::strlen(row.keyword);
  const char* rest = std::strncmp(text, row.keyword, keywordLength) == 0 && text[keywordLength] == ':'
                         ? text + keywordLength + 1 + std::strspn(text + keywordLength + 1, " ")
                         : text;
  copyTextCut(reason, size, rest);
  return true;
}

void describe(const DSNInfoStruct* record, int row, const char* reason, RefusedField* refused) {
  const SetupInfo& info = record->setupInfo[row];
  refused->row = row;
  refused->controlId = info.controlId;
  char label[128];
  fieldLabel(info.controlId, info.keyword, label, sizeof label);
  std::snprintf(refused->message, sizeof refused->message,
                "The value of %s is refused: %s. Nothing was written.", label, reason);
}

// Copies a label's text without its accelerator mark and its closing colon.
void cleanLabel(const char* text, char* out, size_t outSize) {
  char plain[256];
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof plain; ++p) {
    if (*p == '&' && p[1] != '&') continue;
    plain[n++] = *p == '\n' ? ' ' : *p;
  }
  while (n > 0 && (plain[n - 1] == ':' || plain[n - 1] == ' ')) --n;
  plain[n] = '\0';
  copyTextCut(out, outSize, plain);
}

}  // namespace

void fieldLabel(int controlId, const char* fallback, char* out, size_t outSize) {
  copyTextCut(out, outSize, fallback ? fallback : "");
  for (int templateId : kSettingTemplates) {
    const DialogTemplate* t = winuiFindDialogTemplate(resourceModule, templateId);
    for (int i = 0; t && i < t->controlCount; ++i) {
      const ControlTemplate& c = t->controls[i];
      if (c.id != controlId) continue;
      if (c.controlClass == winuiClassCheckBox || c.controlClass == winuiClassRadioButton) {
        cleanLabel(c.text, out, outSize);
        return;
      }
      if (i > 0 && t->controls[i - 1].controlClass == winuiClassStatic) cleanLabel(t->controls[i - 1].text, out, outSize);
      return;
    }
  }
}

bool checkFields(const DSNInfoStruct* record, RefusedField* refused) {
  if (!record->values) return true;
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const char* value = record->values[i];
    char problem[256];
    if (value && refusal(record->setupInfo[i], value, problem, sizeof problem)) {
      describe(record, i, problem, refused);
      return false;
    }
  }
  return true;
}
