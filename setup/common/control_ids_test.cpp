// Every named control id is a control of the class the code expects in the dialog
// template that the code addresses it in, as the shipped resource file lays it out; and
// the page commands that open other pages are no control of their page.
#include "common/control_ids.h"

#include <gtest/gtest.h>

#include "winui/resource.h"
#include "winui/windows.h"

namespace {

// One expected control. The template is part of the case because an id alone is not unique:
// collectionBox, 308, lies in templates 2 and 4. The name serves only the failure messages.
struct NamedControl {
  const char* name;
  int templateId;
  int id;
  WinuiControlClass controlClass;
};

// Returns a pointer into the template's own array, not a copy, so it must not be used once the
// resources are freed. Null means that no control has the id, which the second half of the test
// expects. The dialog itself must not be null.
const ControlTemplate* findControl(const DialogTemplate* dialog, int id) {
  for (int c = 0; c < dialog->controlCount; ++c)
    if (dialog->controls[c].id == id) return &dialog->controls[c];
  return nullptr;
}

// Works in two passes over the same loaded file: first each listed id must be present with its
// class, then the command ids must be absent from the pages.
TEST(ControlIds, NameTheControlsOfTheShippedTemplates) {
  // Nothing ties this list to the header, so a constant added there is checked only once it has a
  // row here. Array constants take one row per element.
  const NamedControl cases[] = {
      {"kDataSourceNameBox", 2, kDataSourceNameBox, winuiClassEdit},
      {"kDescriptionBox", 2, kDescriptionBox, winuiClassEdit},
      {"kDataSourceNameLabel", 2, kDataSourceNameLabel, winuiClassStatic},
      {"kProtocolBox", 2, kProtocolBox, winuiClassComboBox},
      {"kServerNameBox", 2, kServerNameBox, winuiClassEdit},
      {"kServerNameLabel", 2, kServerNameLabel, winuiClassStatic},
      {"kLocationLabel", 2, kLocationLabel, winuiClassStatic},
      {"kLocationBox", 2, kLocationBox, winuiClassEdit},
      {"kCollectionLabel", 2, kCollectionLabel, winuiClassStatic},
      {"collectionBox (General)", 2, collectionBox, winuiClassEdit},
      {"kDatabaseLabel", 2, kDatabaseLabel, winuiClassStatic},
      {"kDatabaseBox", 2, kDatabaseBox, winuiClassEdit},
      {"kTcpIpFrame", 2, kTcpIpFrame, winuiClassGroupBox},
      {"kIpAddressLabel", 2, kIpAddressLabel, winuiClassStatic},
      {"kIpAddressBox", 2, kIpAddressBox, winuiClassEdit},
      {"kPortLabel", 2, kPortLabel, winuiClassStatic},
      {"kPortBox", 2, kPortBox, winuiClassEdit},
      {"kAppcFrame", 2, kAppcFrame, winuiClassGroupBox},
      {"kPartnerLuLabel", 2, kPartnerLuLabel, winuiClassStatic},
      {"kPartnerLuBox", 2, kPartnerLuBox, winuiClassEdit},
      {"kLocalLuLabel", 2, kLocalLuLabel, winuiClassStatic},
      {"kLocalLuBox", 2, kLocalLuBox, winuiClassEdit},
      {"kModeNameLabel", 2, kModeNameLabel, winuiClassStatic},
      {"kModeNameBox", 2, kModeNameBox, winuiClassEdit},
      {"kLogonId", 3, kLogonId, winuiClassEdit},
      {"kTranslatorButton", 3, kTranslatorButton, winuiClassButton},
      {"kTranslatorName", 3, kTranslatorName, winuiClassStatic},
      {"kGrantExecuteBox", 4, kGrantExecuteBox, winuiClassCheckBox},
      {"kGranteeLabel", 4, kGranteeLabel, winuiClassStatic},
      {"kGranteeBox", 4, kGranteeBox, winuiClassEdit},
      {"kBindButton", 4, kBindButton, winuiClassButton},
      {"collectionBox (Bind)", 4, collectionBox, winuiClassEdit},
      {"kAnimationLines[0]", 5, kAnimationLines[0], winuiClassStatic},
      {"kAnimationLines[1]", 5, kAnimationLines[1], winuiClassStatic},
      {"kAnimationLines[2]", 5, kAnimationLines[2], winuiClassStatic},
      {"kAnimationLines[3]", 5, kAnimationLines[3], winuiClassStatic},
      {"kDriverFileText", 5, kDriverFileText, winuiClassStatic},
      {"kAboutDescription", 5, kAboutDescription, winuiClassStatic},
      {"kDriverDateText", 5, kDriverDateText, winuiClassStatic},
      {"kDriverSizeText", 5, kDriverSizeText, winuiClassStatic},
      {"kVendorLineTexts[0]", 5, kVendorLineTexts[0], winuiClassStatic},
      {"kVendorLineTexts[1]", 5, kVendorLineTexts[1], winuiClassStatic},
      {"kVendorLineTexts[2]", 5, kVendorLineTexts[2], winuiClassStatic},
      {"kVendorOnlyLabels[0]", 5, kVendorOnlyLabels[0], winuiClassStatic},
      {"kVendorOnlyLabels[1]", 5, kVendorOnlyLabels[1], winuiClassStatic},
      {"kVendorOnlyLabels[2]", 5, kVendorOnlyLabels[2], winuiClassStatic},
      {"kVendorOnlyLabels[3]", 5, kVendorOnlyLabels[3], winuiClassStatic},
      {"logonButton", 6, logonButton, winuiClassButton},
      {"logonUserIdBox", 6, logonUserIdBox, winuiClassEdit},
      {"logonCancelButton", 6, logonCancelButton, winuiClassDefButton},
      {"logonPasswordBox", 6, logonPasswordBox, winuiClassEdit},
      {"logonPrompt", 6, logonPrompt, winuiClassStatic},
  };
  // Starts empty so that the message printed on a failed load is a valid string in any case.
  char error[256] = "";
  HMODULE resources = winuiLoadResourceFile(HYV_LIB_DIR "/hyvsetupR.rsc", error, sizeof error);
  ASSERT_NE(resources, nullptr) << error;
  for (const NamedControl& c : cases) {
    // The class check below prints only two class values, so the trace is what tells which
    // constant failed.
    SCOPED_TRACE(c.name);
    // Both lookups are asserted and not merely expected, because findControl reads through the
    // dialog and the class check reads through the control.
    const DialogTemplate* dialog = winuiFindDialogTemplate(resources, c.templateId);
    ASSERT_NE(dialog, nullptr);
    const ControlTemplate* control = findControl(dialog, c.id);
    ASSERT_NE(control, nullptr) << "no control " << c.id << " in template " << c.templateId;
    // Catches an id that exists but belongs to another kind of control. If kPortLabel (339) and
    // kPortBox (327) were swapped, both would still be found in template 2, and only the static
    // and edit classes would differ.
    EXPECT_EQ(control->controlClass, c.controlClass);
  }
  // The frame's button and the commands carried by no control lie on no page.
  for (int page = 2; page <= 5; ++page) {
    // Templates 2 to 5 are the pages; the logon dialog, 6, is no page and is left out.
    const DialogTemplate* dialog = winuiFindDialogTemplate(resources, page);
    ASSERT_NE(dialog, nullptr);
    // A control reports its own id as its command number, so a page control with one of these ids
    // could not be told from the command.
    for (int command : {kTestConnectButton, kPageHelpCommand, kShowAdvancedCommand, kShowBindCommand, kShowAboutCommand})
      EXPECT_EQ(findControl(dialog, command), nullptr) << command << " in template " << page;
  }
  // Freed last, since the dialog and control pointers above come from these resources.
  winuiFreeResourceFile(resources);
}

}  // namespace
