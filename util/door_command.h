// Small jobs handed over through commandWord/commandText/commandResult: the More prompt,
// the press-a-key pause and names in capitalised form.
#pragma once

#include <string>

namespace qcc {

struct Door;

void runDoorCommand(Door& d);
// "JOHN" -> "John", "o'brien" -> "O'Brien" (the NAME command's rule).
std::string capitaliseName(const std::string& text);
// Sets commandWord and runs it: "MORE", "PRESS" or "NAME".
void runDoorCommand(Door& d, const std::string& word);

}  // namespace qcc
