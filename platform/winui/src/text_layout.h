// Line breaking of texts in character cells (UTF-8 aware), for message boxes and the
// help viewer. Pure functions.
#pragma once
#include <string>
#include <vector>

namespace winui {
// Number of cells a UTF-8 text takes (one per character; wide East Asian characters two).
int textCells(const std::string& text);
// Breaks text at blanks into lines of at most width cells; explicit line breaks are kept;
// a word longer than a line is cut.
std::vector<std::string> wrapText(const std::string& text, int width);
// The width of a push button for label (its & marks not counted): at least minimum,
// room for "<< label >>", and as many cells left as right of the label so that it
// stands exactly in the middle.
int buttonWidthFor(const std::string& label, int minimum);
}  // namespace winui
