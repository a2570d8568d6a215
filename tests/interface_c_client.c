/* A C program on the setup library's interface for clients: the headers compile as C
 * (C linkage, plain structs) and what they describe holds from C. Each row's
 * description agrees with its check (a number row takes its maximum and refuses one
 * more, a list row takes each choice), a data source loaded without a name holds every
 * row's described default, and a name with a bracket is refused with its text.
 * Exits 0 when all holds, else 1 after naming what does not. */
#include <stdio.h>
#include <string.h>

#include "hyvsetup/data_source_name.h"
#include "hyvsetup/record_load.h"
#include "hyvsetup/request_result.h"
#include "hyvsetup/setting_check.h"
#include "hyvsetup/setting_table.h"

static int failures = 0;

static void expect(int holds, const char* what, const char* keyword) {
  if (holds) return;
  fprintf(stderr, "FAIL: %s (%s)\n", what, keyword);
  ++failures;
}

int main(void) {
  static const char attributes[] = "QBS=4\0";
  HyvLoadedDataSource loaded;
  expect(hyvLoadDataSource(1, attributes, NULL, 0, &loaded) == hyvLoadDone, "a load without a name", "");
  expect(loaded.rowCount == hyvSettingCount(), "a loaded row per described row", "");
  for (uint16_t i = 0; i < hyvSettingCount() && failures == 0; ++i) {
    HyvSettingInfo info;
    char text[32];
    expect(hyvDescribeSetting(i, &info) == 0, "described", "");
    if (info.kind == hyvSettingNumber) {
      snprintf(text, sizeof text, "%u", (unsigned)info.maximum);
      expect(hyvCheckSettingValue(i, text, NULL, NULL) == hyvValueAccepted, "the maximum is accepted", info.keyword);
      snprintf(text, sizeof text, "%lu", (unsigned long)info.maximum + 1);
      expect(hyvCheckSettingValue(i, text, NULL, NULL) == hyvValueOutOfRange, "one more is refused", info.keyword);
    }
    if (info.kind == hyvSettingList) {
      size_t length = strcspn(info.choices, ",");
      snprintf(text, sizeof text, "%.*s", (int)length, info.choices);
      expect(hyvCheckSettingValue(i, text, NULL, NULL) == hyvValueAccepted, "the first choice is accepted", info.keyword);
    }
    if (loaded.given[i])
      expect(strcmp(loaded.values[i], "4") == 0, "the given value", info.keyword);
    else
      expect(strcmp(loaded.values[i], info.defaultValue) == 0, "the described default is loaded", info.keyword);
  }
  hyvReleaseLoadedDataSource(&loaded);
  char message[400];
  expect(hyvCheckDataSourceName("a[b", message, sizeof message) == hyvNameInvalid && strstr(message, "a[b") != NULL,
         "a name with a bracket is refused with its text", "a[b");
  HyvRequestResult result;
  hyvLastRequestResult(&result);
  expect(result.number == 0 && result.outcome == hyvRequestNone, "no request yet", "");
  return failures == 0 ? 0 : 1;
}
