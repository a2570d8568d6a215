// Checks of the record's values before a write, named by their fields.
#include "driver/field_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/value_rules.h"
#include "common/resource_text.h"
#include "driver/setup_globals.h"
#include "kqutl16/text.h"
#include "winui/resource.h"

namespace {

// Number fields: digits only; the port also within its range (0, 0 for no range).
struct NumberField {
  const char* keyword;
  unsigned long low, high;
};
constexpr NumberField kNumberFields[] = {
    {"TcpPort", 1, 65535},         {"QueryBlockSize", 0, 0}, {"UserBufferSize", 0, 0},
    {"MaximumClients", 0, 0},      {"DynamicSections", 0, 0},
};
// The templates of the pages that hold setting controls.
constexpr int kSettingTemplates[] = {2, 3, 4};

// Why a number field's value is refused, or null. An empty value gives no number and is
// left to the driver's default.
const char* numberProblem(const NumberField& field, const char* value) {
  if (value[0] == '\0') return nullptr;
  size_t length = std::strlen(value);
  if (std::strspn(value, "0123456789") != length) return "it may hold digits only";
  if (field.high == 0) return nullptr;
  // Leading zeros aside, a number of more than five digits is out of the port's range.
  const char* digits = value + std::strspn(value, "0");
  unsigned long number = std::strlen(digits) > 5 ? field.high + 1 : std::strtoul(digits, nullptr, 10);
  if (number < field.low || number > field.high) return "it must be a number from 1 to 65535";
  return nullptr;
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
  const char* reason = nullptr;
  int bad = firstBadValue(record, &reason);
  if (bad >= 0) {
    describe(record, bad, reason, refused);
    return false;
  }
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const char* value = record->values[i];
    if (!value) continue;
    for (const NumberField& field : kNumberFields) {
      if (strCompareCi(record->setupInfo[i].keyword, field.keyword) != 0) continue;
      if (const char* problem = numberProblem(field, value)) {
        describe(record, i, problem, refused);
        return false;
      }
    }
  }
  return true;
}
