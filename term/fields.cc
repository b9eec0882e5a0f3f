// printLine, inputField and pollKey: the page helpers over the writer and the key input.
#include "term/fields.h"

#include <algorithm>

#include "door/session.h"
#include "term/display_files.h"
#include "term/key_input.h"
#include "term/output_writer.h"

namespace qcc {

void printLine(Door& d, const std::string& text, int lineEnds) {
  DoorSession& s = d.s;
  std::string out;
  if (s.startColumn != 0) {
    int row = 0, col = 0;
    d.screen.getCursor(d.screen.current(), row, col);
    out.assign(static_cast<size_t>(std::max(0, s.startColumn - col)), ' ');
    s.startColumn = 0;
  }
  out += text;
  sendText(d, out);
  if (lineEnds > 0) newLines(d, lineEnds);
}

void inputField(Door& d, const std::string& prompt, const std::string& hint, int hintColour,
                int maxLength, int promptColour) {
  sendColoured(d, prompt, 0, 0, promptColour);
  sendColoured(d, hint, 0, 0, hintColour);
  if (d.s.graphicsMode == 1) {
    sendColoured(d, " (" + std::string(static_cast<size_t>(std::max(maxLength, 0)), ' ') + ")", 0,
                 0, 15);
    for (int k = 0; k < maxLength + 1; ++k) sendColoured(d, "\x1b[1D", 0, 0, 11);
  } else {
    sendColoured(d, " ? ", 0, 0, 15);
  }
  getKey(d, "", 0, maxLength, 15);
  if (d.s.upperCaseInput == 1) {
    for (char& c : d.s.inputText)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string pollKey(Door& d) {
  DoorSession& s = d.s;
  s.inputText.clear();
  if (d.remote() && remoteWaiting(d) > 0) readRemoteChar(d, s.inputText);
  int got = 0;
  std::string local = readLocalKey(d, got);
  if (got == 1) s.inputText = local;
  return s.inputText;
}

}  // namespace qcc
