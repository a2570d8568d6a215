// The exported check of a setting's value (hyvsetup/setting_check.h): the rules of
// setting_rules.h, with their problems as the header's codes.
#include "hyvsetup/setting_check.h"

#include "base/setting_rules.h"
#include "hyvsetup/setup_info.h"

namespace {

// Each problem of the rules and its code in the header, in one table.
const struct {
  SettingProblem problem;
  int32_t code;
} kProblemCodes[] = {
    {SettingProblem::none, hyvValueAccepted},         {SettingProblem::lineBreak, hyvValueLineBreak},
    {SettingProblem::tooLong, hyvValueTooLong},       {SettingProblem::empty, hyvValueEmpty},
    {SettingProblem::notAChoice, hyvValueNotAChoice}, {SettingProblem::notACheck, hyvValueNotACheck},
    {SettingProblem::notANumber, hyvValueNotANumber}, {SettingProblem::outOfRange, hyvValueOutOfRange},
};

int32_t codeOf(SettingProblem problem) {
  for (const auto& entry : kProblemCodes)
    if (entry.problem == problem) return entry.code;
  return hyvValueUnknownRow;
}

// The problem of a code; false for a code that names none.
bool problemOf(int32_t code, SettingProblem* problem) {
  for (const auto& entry : kProblemCodes)
    if (entry.code == code) {
      *problem = entry.problem;
      return true;
    }
  return false;
}

}  // namespace

extern "C" HYV_API int32_t hyvCheckSettingValue(uint16_t index, const char* value, const char** spelling,
                                                size_t* spellingLength) {
  if (!value || index >= setupInfoCount) return hyvValueUnknownRow;
  return codeOf(checkSettingValue(setupInfoTable[index], value, spelling, spellingLength));
}

extern "C" HYV_API void hyvDescribeValueProblem(uint16_t index, const char* value, int32_t problem, char* out,
                                                size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  SettingProblem which;
  if (!value || index >= setupInfoCount || !problemOf(problem, &which)) return;
  describeSettingProblem(setupInfoTable[index], value, which, out, size);
}
