// Everything the caller sees passes through here and is mirrored in the session window of
// the local screen in the same colours. Interprets the door's mark-up: @X colour codes, the
// local-only @Xb/@Xi/@Xn, "@@" and @-macros.
#pragma once

#include <string>
#include <string_view>

namespace qcc {

struct Door;

// Sends a text with its mark-up to the caller and the local screen; checks the carrier after.
void sendText(Door& d, std::string_view text);
// Colour change, centring at startColumn, time check, the text, bell (1), line ends.
void sendColoured(Door& d, std::string_view text, int bell, int lineEnds, int foreground);
// Sends bytes to the caller as they are (no mark-up, no local echo), waiting for room.
void sendRemote(Door& d, std::string_view text);
// Records the colours, sets the local colour, gives the ANSI sequence ("" in plain mode or
// for foreground -5, which changes nothing).
std::string setColour(Door& d, int foreground, int background);
std::string ansiColourCode(int foreground, int background);
// The text as the caller would see it: mark-up removed, macros replaced by their values.
std::string visibleText(Door& d, std::string_view text);
// The column that centres a text: (80 - visible length) / 2.
int centreColumn(Door& d, std::string_view text);
void clearScreen(Door& d);
void ringBell(Door& d);
// Writes to the current local window only (1 = add CR LF).
void localPrint(Door& d, std::string_view text, int lineEnd);
void localColour(Door& d, int foreground, int background);
void eraseLine(Door& d);
void eraseBack(Door& d, int column);

}  // namespace qcc
