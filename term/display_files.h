// @-macros, display files shown with a More prompt every 24 lines, and the line-end writer
// with its line counter.
#pragma once

#include <string>

namespace qcc {

struct Door;

// The value of a macro token (both "@" included); performs the action macros.
std::string expandMacro(Door& d, const std::string& token);
void showFile(Door& d, const std::string& name, int graphicsVariant, int pause, int pressKey);
void newLines(Door& d, int count);

}  // namespace qcc
