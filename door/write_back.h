// Giving the caller's state back to the BBS when the door closes: the time left, the sysop's
// toggles and the caller record go into the same drop file the reader took them from. Only
// what the BBS expects changes; the rest of the file stays as the BBS wrote it.
#pragma once

namespace qcc {

struct Door;

// Writes the drop file of bbsType back (nothing for LOCAL, DOOR32 or an unknown type). A
// drop file that has gone or cannot be written gives one line on the local screen.
void writeBackDropFile(Door& d);

}  // namespace qcc
