// Who the caller is and which line to use, from the drop file the BBS left: PCBOARD.SYS
// (PCBoard 14 and 12), DOOR.SYS, CALLINFO.BBS, DORINFOn.DEF and DOOR32.SYS. One reader per
// kind inside one common frame: missing file, first name, line, time limit, entry time.
#pragma once

#include <string>

namespace qcc {

struct Door;

// Runs the reader that bbsType names; opens the line for a remote caller; ends the program
// when the drop file cannot be found.
void readDropFile(Door& d, const std::string& irqToken, const std::string& addressToken);
// The BBS type a drop-file path (configuration field 1, tested as written) selects.
std::string bbsTypeFromDropPath(const std::string& field1);

}  // namespace qcc
