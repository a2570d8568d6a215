// The exported description of the attribute table (hyvsetup/setting_table.h), read from
// setupInfoTable and the rules beside it (setting_rules.h).
#include "hyvsetup/setting_table.h"

#include "base/attribute_list.h"
#include "base/numeric_cut.h"
#include "base/setting_rules.h"
#include "hyvsetup/setup_info.h"

static_assert(HYV_MAX_ATTRIBUTE_BYTES == kScanLimit, "the interface states the bytes the parser scans");

namespace {

const char* textOrEmpty(const char* text) { return text ? text : ""; }

// The kind a row's rules give it; the order of the tests is the one checkSettingValue
// applies (a list, then a check box, then a number).
int32_t kindOf(const SetupInfo& row, const SettingRule* rule) {
  if (row.controlType == ctlComboList) return hyvSettingList;
  if (row.controlType == ctlCheck) return hyvSettingCheck;
  if (rule && rule->maximum > 0) return hyvSettingNumber;
  return hyvSettingText;
}

}  // namespace

extern "C" HYV_API uint16_t hyvSettingCount(void) { return setupInfoCount; }

extern "C" HYV_API int32_t hyvDescribeSetting(uint16_t index, HyvSettingInfo* info) {
  if (!info || index >= setupInfoCount) return 1;
  const SetupInfo& row = setupInfoTable[index];
  const SettingRule* rule = settingRuleOf(row);
  const int32_t kind = kindOf(row, rule);
  *info = HyvSettingInfo{};
  info->keyword = row.keyword;
  info->shortKeyword = textOrEmpty(row.shortKeyword);
  info->page = rule ? settingPageName(rule->page) : "";
  info->defaultValue = textOrEmpty(row.defaultValue);
  info->kind = kind;
  info->choices = kind == hyvSettingList ? textOrEmpty(row.choices) : "";
  if (kind == hyvSettingNumber) {
    info->minimum = rule->minimum;
    info->maximum = rule->maximum;
  }
  info->numericCut = rowTakesNumericCut(row) ? 1 : 0;
  return 0;
}

extern "C" HYV_API void hyvDescribeSettingChoices(uint16_t index, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (index < setupInfoCount) describeSettingChoices(setupInfoTable[index], out, size);
}

extern "C" HYV_API void hyvApplyNumericCut(uint16_t index, char* value) {
  if (value && index < setupInfoCount && rowTakesNumericCut(setupInfoTable[index])) applyNumericCut(value);
}
