// Tests of the dialog templates and the help file that ship beside the setup library:
// each template holds the controls its dialog procedure addresses, every setting has its
// control on exactly one page, the layout fits the 80 x 24 sheet without overlaps, the
// keyboard reaches every field, and the help file explains each page within its width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "text_layout.h"
#include "winui/resource.h"
#include "winui/windows.h"

namespace {

constexpr int kGeneral = 2, kAdvanced = 3, kBind = 4, kAbout = 5, kLogon = 6;
const int kPages[] = {kGeneral, kAdvanced, kBind, kAbout};
const int kAllDialogs[] = {kGeneral, kAdvanced, kBind, kAbout, kLogon};

// A set of classes, so that an expectation can accept e.g. either kind of push button.
using ClassMask = unsigned;
constexpr ClassMask bit(WinuiControlClass c) { return 1u << c; }
constexpr ClassMask kStatic = bit(winuiClassStatic);
constexpr ClassMask kFrame = bit(winuiClassGroupBox);
constexpr ClassMask kEdit = bit(winuiClassEdit);
constexpr ClassMask kCheck = bit(winuiClassCheckBox);
constexpr ClassMask kCombo = bit(winuiClassComboBox);
constexpr ClassMask kPush = bit(winuiClassButton) | bit(winuiClassDefButton);
constexpr ClassMask kLabelOrFrame = kStatic | kFrame;

// The shipped resource file, loaded for one test.
class ShippedTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = winuiLoadResourceFile(WINUI_SHIPPED_RESOURCE_FILE, error_, sizeof error_);
    ASSERT_NE(module_, nullptr) << error_;
  }
  void TearDown() override {
    if (module_ != nullptr) winuiFreeResourceFile(module_);
  }
  const DialogTemplate* dialog(int id) const { return winuiFindDialogTemplate(module_, id); }

  HMODULE module_ = nullptr;
  char error_[512] = "";
};

const ControlTemplate* findControl(const DialogTemplate* dialog, int id) {
  for (int i = 0; i < dialog->controlCount; ++i) {
    if (dialog->controls[i].id == id) return &dialog->controls[i];
  }
  return nullptr;
}

bool isFrame(const ControlTemplate& c) { return c.controlClass == winuiClassGroupBox; }
bool isLabel(const ControlTemplate& c) { return c.controlClass == winuiClassStatic; }
bool isTextField(const ControlTemplate& c) {
  return c.controlClass == winuiClassEdit || c.controlClass == winuiClassComboBox;
}
// Everything the user operates: fields, check boxes, radio and push buttons.
bool isOperable(const ControlTemplate& c) { return !isFrame(c) && !isLabel(c); }
bool has(const ControlTemplate& c, unsigned style) { return (c.style & style) != 0; }

bool overlap(const ControlTemplate& a, const ControlTemplate& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}
// Inside the frame's interior, off its border lines.
bool insideFrame(const ControlTemplate& c, const ControlTemplate& frame) {
  return c.x > frame.x && c.y > frame.y && c.x + c.width < frame.x + frame.width &&
         c.y + c.height < frame.y + frame.height;
}
// The innermost frame whose interior holds the control, or null.
const ControlTemplate* enclosingFrame(const DialogTemplate* dialog, const ControlTemplate& c) {
  const ControlTemplate* best = nullptr;
  for (int i = 0; i < dialog->controlCount; ++i) {
    const ControlTemplate& f = dialog->controls[i];
    if (&f == &c || !isFrame(f) || !insideFrame(c, f)) continue;
    if (best == nullptr || insideFrame(f, *best)) best = &f;
  }
  return best;
}

// The accelerator letter of a text ("&Port:" gives 'P', "A && B" none), upper case.
char accelerator(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
  }
  return '\0';
}

// The name a label or button shows: without '&', a trailing ':' or "...".
std::string shownName(const char* text) {
  std::string name;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '&' && p[1] != '&') continue;
    name += *p;
    if (*p == '&') ++p;
  }
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0) name.resize(name.size() - 3);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

bool c_strEmpty(const char* text) { return text == nullptr || *text == '\0'; }

std::string describe(int dialogId, const ControlTemplate& c) {
  std::ostringstream out;
  out << "dialog " << dialogId << " control " << c.id << " \"" << c.text << "\" (" << c.x << " "
      << c.y << " " << c.width << " " << c.height << ")";
  return out.str();
}

TEST_F(ShippedTemplates, EachDialogHasItsSizeAndStyle) {
  // Pages fill the page area of the sheet's frame exactly; the logon dialog is centred
  // and must fit the terminal with its border.
  struct Expected {
    int id, width, height;
    unsigned style;
  };
  const Expected expected[] = {
      {kGeneral, 76, 18, winuiDialogChild}, {kAdvanced, 76, 18, winuiDialogChild},
      {kBind, 76, 18, winuiDialogChild},    {kAbout, 76, 18, winuiDialogChild},
      {kLogon, 50, 11, winuiDialogCenter},
  };
  for (const Expected& e : expected) {
    const DialogTemplate* d = dialog(e.id);
    ASSERT_NE(d, nullptr) << e.id;
    EXPECT_EQ(d->width, e.width) << e.id;
    EXPECT_EQ(d->height, e.height) << e.id;
    EXPECT_EQ(d->style, e.style) << e.id;
    if (e.style == winuiDialogChild) {
      EXPECT_EQ(d->x, 0) << e.id;
      EXPECT_EQ(d->y, 0) << e.id;
    }
  }
}

TEST_F(ShippedTemplates, EachDialogHoldsTheControlsItsCodeAddresses) {
  struct Expected {
    int dialog, id;
    ClassMask classes;
  };
  const Expected expected[] = {
      // General page: name, description and its companion, server name and its label.
      {kGeneral, 401, kEdit}, {kGeneral, 402, kEdit}, {kGeneral, 403, kLabelOrFrame},
      {kGeneral, 303, kEdit}, {kGeneral, 343, kLabelOrFrame},
      // Location and Database groups.
      {kGeneral, 356, kLabelOrFrame}, {kGeneral, 310, kEdit}, {kGeneral, 357, kLabelOrFrame},
      {kGeneral, 308, kEdit}, {kGeneral, 358, kLabelOrFrame}, {kGeneral, 355, kEdit},
      // TCP/IP and APPC groups.
      {kGeneral, 326, kEdit}, {kGeneral, 327, kEdit}, {kGeneral, 332, kLabelOrFrame},
      {kGeneral, 333, kLabelOrFrame}, {kGeneral, 339, kLabelOrFrame},
      {kGeneral, 328, kEdit}, {kGeneral, 329, kEdit}, {kGeneral, 330, kEdit},
      {kGeneral, 334, kLabelOrFrame}, {kGeneral, 335, kLabelOrFrame},
      {kGeneral, 336, kLabelOrFrame}, {kGeneral, 338, kLabelOrFrame},
      // Advanced page: the focus field and the translator button.
      {kAdvanced, 301, kEdit}, {kAdvanced, 305, kPush},
      // Bind page: focus field, execute authority, the Bind button.
      {kBind, 308, kEdit}, {kBind, 316, kCheck}, {kBind, 349, kLabelOrFrame},
      {kBind, 350, kEdit}, {kBind, 323, kPush},
      // About page: animated lines, file information, vendor lines and their labels.
      {kAbout, 601, kStatic}, {kAbout, 602, kStatic}, {kAbout, 603, kStatic},
      {kAbout, 604, kStatic}, {kAbout, 605, kStatic}, {kAbout, 606, kStatic},
      {kAbout, 607, kStatic}, {kAbout, 608, kStatic}, {kAbout, 609, kStatic},
      {kAbout, 610, kStatic}, {kAbout, 611, kStatic}, {kAbout, 612, kStatic},
      {kAbout, 613, kStatic}, {kAbout, 614, kStatic}, {kAbout, 615, kStatic},
      // Logon dialog.
      {kLogon, 344, kPush}, {kLogon, 345, kEdit}, {kLogon, 346, kPush}, {kLogon, 347, kEdit},
  };
  for (const Expected& e : expected) {
    const DialogTemplate* d = dialog(e.dialog);
    ASSERT_NE(d, nullptr) << e.dialog;
    const ControlTemplate* c = findControl(d, e.id);
    ASSERT_NE(c, nullptr) << "dialog " << e.dialog << " lacks control " << e.id;
    EXPECT_NE(e.classes & bit(c->controlClass), 0u) << describe(e.dialog, *c);
  }

  // The pages' own commands (save, cancel, help) and the frame's Test Connect button
  // must not be controls of a page, or a click on them would act as that command.
  for (int page : kPages) {
    for (int id : {1, 2, 9, 351}) EXPECT_EQ(findControl(dialog(page), id), nullptr) << page;
  }
}

TEST_F(ShippedTemplates, LogonDialogOpensInTheStateOfAnEmptyUserId) {
  // Until a user id is typed the password and Logon are disabled and Cancel is the
  // default button; the password echoes '*'. Only 344 and 346 end the dialog.
  const DialogTemplate* d = dialog(kLogon);
  ASSERT_NE(d, nullptr);
  const ControlTemplate* password = findControl(d, 347);
  const ControlTemplate* logon = findControl(d, 344);
  const ControlTemplate* cancel = findControl(d, 346);
  ASSERT_TRUE(password && logon && cancel);
  EXPECT_TRUE(has(*password, winuiStylePassword));
  EXPECT_TRUE(has(*password, winuiStyleDisabled));
  EXPECT_TRUE(has(*logon, winuiStyleDisabled));
  EXPECT_FALSE(has(*findControl(d, 345), winuiStyleDisabled));
  EXPECT_EQ(cancel->controlClass, winuiClassDefButton);
  for (int i = 0; i < d->controlCount; ++i) {
    const ControlTemplate& c = d->controls[i];
    if (c.id != 346) {
      EXPECT_NE(c.controlClass, winuiClassDefButton) << describe(kLogon, c);
    }
    if (c.id != 347) {
      EXPECT_FALSE(has(c, winuiStylePassword)) << describe(kLogon, c);
    }
    EXPECT_TRUE(c.id == 0 || c.id == 354 || c.id == 344 || c.id == 345 || c.id == 346 || c.id == 347)
        << describe(kLogon, c);
  }
}

TEST_F(ShippedTemplates, EverySettingHasItsControlOnExactlyOnePage) {
  // The control of each row of the setup library's attribute table, by id and kind
  // (edit box, list, check box).
  struct Row {
    const char* keyword;
    int id;
    WinuiControlClass controlClass;
  };
  const Row rows[] = {
      {"Description", 402, winuiClassEdit},        {"ServerName", 303, winuiClassEdit},
      {"Location", 310, winuiClassEdit},           {"Protocol", 304, winuiClassComboBox},
      {"LogonID", 301, winuiClassEdit},            {"QueryBlockSize", 311, winuiClassEdit},
      {"CharSubTypeType", 341, winuiClassComboBox}, {"ConversationType", 340, winuiClassComboBox},
      {"CloseConversation", 313, winuiClassComboBox}, {"UserBufferSize", 314, winuiClassEdit},
      {"MaximumClients", 315, winuiClassEdit},     {"Trace", 348, winuiClassCheckBox},
      {"GrantExecute", 316, winuiClassCheckBox},   {"GrantAuthid", 350, winuiClassEdit},
      {"IpAddress", 326, winuiClassEdit},          {"TcpPort", 327, winuiClassEdit},
      {"PartnerLUAlias", 328, winuiClassEdit},     {"LocalLUAlias", 329, winuiClassEdit},
      {"ModeName", 330, winuiClassEdit},           {"Package", 309, winuiClassEdit},
      {"Collection", 308, winuiClassEdit},         {"DecimalDelimiter", 322, winuiClassComboBox},
      {"DecimalPrecision", 324, winuiClassComboBox}, {"StringDelimiter", 325, winuiClassComboBox},
      {"IsolationLevel", 317, winuiClassComboBox}, {"ResourceRelease", 318, winuiClassComboBox},
      {"PackageOwner", 320, winuiClassEdit},       {"DynamicSections", 321, winuiClassEdit},
      {"WithHold", 352, winuiClassCheckBox},       {"AddStringToCreateTable", 353, winuiClassEdit},
      {"Database", 355, winuiClassEdit},           {"Action", 342, winuiClassComboBox},
  };
  static_assert(sizeof rows / sizeof rows[0] == 32);
  const int settingPages[] = {kGeneral, kAdvanced, kBind};

  std::set<int> rowIds;
  for (const Row& row : rows) {
    rowIds.insert(row.id);
    std::set<int> pages;
    for (int page : settingPages) {
      const ControlTemplate* c = findControl(dialog(page), row.id);
      if (c == nullptr) continue;
      pages.insert(page);
      EXPECT_EQ(c->controlClass, row.controlClass) << row.keyword << ": " << describe(page, *c);
    }
    if (row.id == 308) {  // the collection stands on both pages that use it
      EXPECT_EQ(pages, (std::set<int>{kGeneral, kBind})) << row.keyword;
    } else {
      EXPECT_EQ(pages.size(), 1u) << row.keyword << " (control " << row.id << ")";
    }
    EXPECT_EQ(findControl(dialog(kAbout), row.id), nullptr) << row.keyword;
  }

  // Conversely every field of a page is bound: a row's control or the name box 401.
  for (int page : settingPages) {
    const DialogTemplate* d = dialog(page);
    for (int i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& c = d->controls[i];
      bool field = isTextField(c) || c.controlClass == winuiClassCheckBox ||
                   c.controlClass == winuiClassRadioButton;
      if (field) {
        EXPECT_TRUE(rowIds.count(c.id) == 1 || c.id == 401) << describe(page, c);
      }
    }
  }
}

TEST_F(ShippedTemplates, ControlsKeepTheMarginAndNeitherOverlapNorCrossFrames) {
  for (int id : kAllDialogs) {
    const DialogTemplate* d = dialog(id);
    ASSERT_NE(d, nullptr) << id;
    for (int i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& a = d->controls[i];
      EXPECT_GE(a.x, 1) << describe(id, a);
      EXPECT_GE(a.y, 1) << describe(id, a);
      EXPECT_LE(a.x + a.width, d->width - 1) << describe(id, a);
      EXPECT_LE(a.y + a.height, d->height - 1) << describe(id, a);
      for (int j = i + 1; j < d->controlCount; ++j) {
        const ControlTemplate& b = d->controls[j];
        if (!isFrame(a) && !isFrame(b)) {
          EXPECT_FALSE(overlap(a, b)) << describe(id, a) << " overlaps " << describe(id, b);
        } else {
          // A frame and anything else: one lies wholly in the other's interior or
          // they are apart, so no border line runs through a control or a title.
          bool nested = (isFrame(a) && insideFrame(b, a)) || (isFrame(b) && insideFrame(a, b));
          EXPECT_TRUE(nested || !overlap(a, b)) << describe(id, a) << " crosses " << describe(id, b);
        }
      }
    }
  }
}

// The cells a control draws on its row, right exclusive: a field's brackets stand in
// the cell before and after it; a check box or radio button draws its mark, a blank and
// its label; a push button whose label fills it puts its brackets beside it; a label
// draws its text where its alignment puts it.
struct Drawn {
  int left, right;
};
// Cells of a control text as drawn: without its & marks.
int labelCells(const char* text) {
  std::string shown;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '&' && *++p == '\0') break;
    shown += *p;
  }
  return winui::textCells(shown);
}
Drawn drawnCells(const ControlTemplate& c) {
  const int cells = labelCells(c.text);
  switch (c.controlClass) {
    case winuiClassEdit:
    case winuiClassComboBox: return {c.x - 1, c.x + c.width + 1};
    case winuiClassCheckBox:
    case winuiClassRadioButton: return {c.x, c.x + 4 + cells};
    case winuiClassButton:
    case winuiClassDefButton:
      return cells + 2 <= c.width ? Drawn{c.x, c.x + c.width}
                                                                 : Drawn{c.x - 1, c.x + c.width + 1};
    default:
      if (has(c, winuiStyleCenter)) return {c.x + (c.width - cells) / 2, c.x + (c.width - cells) / 2 + cells};
      if (has(c, winuiStyleRight)) return {c.x + c.width - cells, c.x + c.width};
      return {c.x, c.x + cells};
  }
}

TEST_F(ShippedTemplates, WhatIsDrawnKeepsABlankToItsNeighboursAndFrames) {
  for (int id : kAllDialogs) {
    const DialogTemplate* d = dialog(id);
    ASSERT_NE(d, nullptr) << id;
    for (int i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& a = d->controls[i];
      if (isFrame(a) || (isLabel(a) && (c_strEmpty(a.text) || has(a, winuiStyleMultiline)))) continue;
      const Drawn da = drawnCells(a);
      // Labels never touch their fields: one blank at least between any two controls
      // drawn on the same row.
      for (int j = 0; j < d->controlCount; ++j) {
        const ControlTemplate& b = d->controls[j];
        if (j == i || isFrame(b) || b.y >= a.y + a.height || a.y >= b.y + b.height) continue;
        if (isLabel(b) && c_strEmpty(b.text)) continue;
        const Drawn db = has(b, winuiStyleMultiline) && isLabel(b) ? Drawn{b.x, b.x + b.width} : drawnCells(b);
        EXPECT_TRUE(da.right < db.left || db.right < da.left)
            << describe(id, a) << " touches " << describe(id, b);
      }
      // Nor the frame around them: a blank on either side inside the border.
      if (const ControlTemplate* f = enclosingFrame(d, a)) {
        EXPECT_GE(da.left, f->x + 2) << describe(id, a) << " touches the frame's left border";
        EXPECT_LE(da.right, f->x + f->width - 2) << describe(id, a) << " touches the frame's right border";
      }
      // Button labels stand in the middle: as many cells left of them as right.
      if (a.controlClass == winuiClassButton || a.controlClass == winuiClassDefButton) {
        const int spare = a.width - labelCells(a.text);
        EXPECT_TRUE(spare <= 1 || spare % 2 == 0) << describe(id, a) << " cannot centre its label";
      }
      // The drop-down lists that start in one column end in one column (arrows line up).
      for (int j = i + 1; j < d->controlCount; ++j) {
        const ControlTemplate& b = d->controls[j];
        if (a.controlClass != winuiClassComboBox || b.controlClass != winuiClassComboBox || a.x != b.x) continue;
        if (enclosingFrame(d, a) != enclosingFrame(d, b)) continue;
        EXPECT_EQ(a.width, b.width) << describe(id, a) << " and " << describe(id, b) << " end in different columns";
      }
    }
  }
}

TEST_F(ShippedTemplates, EachNamedGroupHasAFrameAroundExactlyItsControls) {
  // The frame of a group that is shown and hidden as a whole is one of its own ids,
  // so that no empty frame is left behind.
  struct Group {
    const char* name;
    std::vector<int> ids;
    bool frameIsMember;
  };
  const Group groups[] = {
      {"Location", {356, 310, 357, 308}, false},
      {"Database", {358, 355}, false},
      {"TCP/IP", {326, 327, 332, 333, 339}, true},
      {"APPC", {328, 329, 330, 334, 335, 336, 338}, true},
  };
  const DialogTemplate* d = dialog(kGeneral);
  ASSERT_NE(d, nullptr);
  for (const Group& group : groups) {
    const ControlTemplate* frame = nullptr;
    for (int id : group.ids) {
      const ControlTemplate* c = findControl(d, id);
      ASSERT_NE(c, nullptr) << group.name << " " << id;
      if (isFrame(*c)) frame = c;
    }
    if (frame == nullptr) {
      ASSERT_FALSE(group.frameIsMember) << group.name;
      frame = enclosingFrame(d, *findControl(d, group.ids.front()));
    }
    ASSERT_NE(frame, nullptr) << group.name << " has no frame";
    std::set<int> enclosed;
    for (int i = 0; i < d->controlCount; ++i) {
      if (insideFrame(d->controls[i], *frame)) enclosed.insert(d->controls[i].id);
    }
    std::set<int> members(group.ids.begin(), group.ids.end());
    members.erase(frame->id);
    EXPECT_EQ(enclosed, members) << group.name;
  }
}

TEST_F(ShippedTemplates, TheKeyboardReachesEveryFieldInReadingOrder) {
  // The frame's buttons (&Test Connect, &Apply Now, &Help) and Alt+1..4 (page switch)
  // share the keyboard with every page.
  const std::string reservedOnPages = "TAH0123456789";
  for (int id : kAllDialogs) {
    const DialogTemplate* d = dialog(id);
    ASSERT_NE(d, nullptr) << id;
    bool page = id != kLogon;
    std::map<char, int> accelerators;  // letter -> control index
    const ControlTemplate* previousTabStop = nullptr;
    std::set<const ControlTemplate*> framesEntered;
    for (int i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& c = d->controls[i];
      char letter = accelerator(c.text);
      if (letter != '\0') {
        EXPECT_TRUE(accelerators.emplace(letter, i).second)
            << "accelerator " << letter << " twice: " << describe(id, c);
        if (page) {
          EXPECT_EQ(reservedOnPages.find(letter), std::string::npos) << describe(id, c);
        }
        if (isLabel(c)) {
          // Alt+letter on a label moves to the field that follows it.
          ASSERT_LT(i + 1, d->controlCount) << describe(id, c);
          EXPECT_TRUE(isTextField(d->controls[i + 1])) << describe(id, c);
        }
      }
      if (!isOperable(c)) continue;

      EXPECT_TRUE(has(c, winuiStyleTabStop)) << describe(id, c);
      if (isTextField(c)) {
        ASSERT_GT(i, 0) << describe(id, c);
        const ControlTemplate& label = d->controls[i - 1];
        EXPECT_TRUE(isLabel(label) && accelerator(label.text) != '\0')
            << "no label with an accelerator before " << describe(id, c);
        EXPECT_EQ(label.y, c.y) << describe(id, label);
        EXPECT_LT(label.x + label.width, c.x + 1) << describe(id, label);
      } else {
        EXPECT_NE(letter, '\0') << describe(id, c);
      }

      // A group starts at the first field of the dialog, of each frame, and after one.
      const ControlTemplate* frame = enclosingFrame(d, c);
      const ControlTemplate* previousFrame =
          previousTabStop == nullptr ? nullptr : enclosingFrame(d, *previousTabStop);
      if (previousTabStop == nullptr || frame != previousFrame) {
        EXPECT_TRUE(has(c, winuiStyleGroup)) << describe(id, c);
      }
      if (frame != nullptr) {
        EXPECT_TRUE(framesEntered.insert(frame).second || frame == previousFrame)
            << "tab order leaves and re-enters a frame at " << describe(id, c);
      }

      // Tab order: top to bottom, left to right, a frame's fields as a block at the
      // frame's position.
      if (previousTabStop != nullptr) {
        auto key = [&](const ControlTemplate& t) {
          const ControlTemplate* f = enclosingFrame(d, t);
          const ControlTemplate& anchor = f != nullptr ? *f : t;
          return std::make_tuple(anchor.y, anchor.x, t.y, t.x);
        };
        EXPECT_LT(key(*previousTabStop), key(c)) << describe(id, c) << " after "
                                                 << describe(id, *previousTabStop);
      }
      previousTabStop = &c;
    }
  }
}

// --- The help file -----------------------------------------------------------------

struct HelpTopic {
  std::string title;
  std::string text;  // the lines joined by single blanks, lower case
};

// Reads "TOPIC <id> <title>" sections; lines before the first topic go to id -1.
std::map<int, HelpTopic> readHelpFile(const char* path, std::vector<std::string>* lines) {
  std::map<int, HelpTopic> topics;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int current = -1;
  while (std::getline(in, line)) {
    lines->push_back(line);
    if (line.compare(0, 6, "TOPIC ") == 0) {
      std::istringstream words(line.substr(6));
      int id = -2;
      words >> id;
      std::string title;
      std::getline(words >> std::ws, title);
      current = id;
      topics[current].title = title;
      continue;
    }
    std::string& text = topics[current].text;
    for (char ch : line) {
      unsigned char u = static_cast<unsigned char>(ch);
      if (std::isspace(u)) {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += static_cast<char>(std::tolower(u));
      }
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  return topics;
}

size_t utf8Characters(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

TEST_F(ShippedTemplates, HelpFileExplainsEveryFieldOfEachPageWithinItsWidth) {
  std::vector<std::string> lines;
  std::map<int, HelpTopic> topics = readHelpFile(WINUI_SHIPPED_HELP_FILE, &lines);
  ASSERT_FALSE(lines.empty()) << WINUI_SHIPPED_HELP_FILE;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(utf8Characters(lines[i]), 72u) << "line " << i + 1 << ": " << lines[i];
  }
  EXPECT_EQ(topics.count(-1), 0u) << "text before the first TOPIC";
  EXPECT_EQ(topics.count(-2), 0u) << "a TOPIC line without a number";

  const std::pair<int, int> pageTopics[] = {{kGeneral, 505}, {kAdvanced, 507}, {kBind, 10141}};
  const char* keys[] = {"tab",   "shift+tab", "arrow", "space",     "enter",
                        "esc",   "f1",        "alt+letter", "ctrl+pgup", "ctrl+pgdn",
                        "alt+1"};
  for (const auto& [page, topicId] : pageTopics) {
    auto topic = topics.find(topicId);
    ASSERT_NE(topic, topics.end()) << "topic " << topicId;
    EXPECT_FALSE(topic->second.title.empty()) << topicId;
    const std::string& text = topic->second.text;
    for (const char* key : keys) EXPECT_NE(text.find(key), std::string::npos) << topicId << ": " << key;

    // Every label, check box and button of the page is explained under its name.
    const DialogTemplate* d = dialog(page);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& c = d->controls[i];
      if (accelerator(c.text) == '\0') continue;
      std::string name = lower(shownName(c.text));
      EXPECT_NE(text.find(name), std::string::npos) << "topic " << topicId << " lacks \"" << name << "\"";
    }
  }
}

}  // namespace
