// Line-oriented helpers every page uses: a line that starts at a prepared column, an input
// field in its box, and a key check that never waits.
#pragma once

#include <string>

namespace qcc {

struct Door;

void printLine(Door& d, const std::string& text, int lineEnds);
void inputField(Door& d, const std::string& prompt, const std::string& hint, int hintColour,
                int maxLength, int promptColour);
std::string pollKey(Door& d);

}  // namespace qcc
