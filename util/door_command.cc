// The command dispatcher: MORE, PRES(S) and NAME, chosen by the first four capitals of
// commandWord.
#include "util/door_command.h"

#include "door/session.h"
#include "term/key_input.h"
#include "term/output_writer.h"
#include "util/text.h"

namespace qcc {

namespace {

bool isSmall(char c) { return c >= 'a' && c <= 'z'; }
char toCapital(char c) { return isSmall(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The More and press-a-key prompts: one key in yellow, answered on the prompt's own line.
void askOneKey(Door& d, const char* prompt) {
  d.s.lineCount = 0;
  d.s.skipAnswerLineEnd = 1;
  sendColoured(d, prompt, 0, 0, 14);
  getKey(d, "", 0, -1, 14);
}

void morePrompt(Door& d) {
  DoorSession& s = d.s;
  askOneKey(d, "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ");
  s.inputText = upperText(s.inputText);
  if (s.inputText != "Y" && s.inputText != "N" && s.inputText != "C") s.inputText = "Y";
  s.commandResult = s.inputText;
  eraseLine(d);
}

void pressKeyPrompt(Door& d) {
  askOneKey(d, "                         Press [@X0CANY KEY@X0E] to continue:");
  eraseLine(d);
}

}  // namespace

std::string capitaliseName(const std::string& text) {
  std::string t = trimText(text);
  if (t.empty()) return t;
  t[0] = toCapital(t[0]);
  for (size_t i = 1; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.' || c == '\'' || c == ' ') {
      if (i + 1 < t.size()) {
        t[i + 1] = toCapital(t[i + 1]);
        ++i;
      }
    } else if (c >= 'A' && c <= 'Z') {
      t[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return t;
}

void runDoorCommand(Door& d) {
  DoorSession& s = d.s;
  s.commandWord = upperText(s.commandWord);
  std::string word = s.commandWord.substr(0, 4);
  if (word == "MORE") {
    morePrompt(d);
  } else if (word == "PRES") {
    pressKeyPrompt(d);
  } else if (word == "NAME") {
    if (!s.commandText.empty()) s.commandResult = capitaliseName(s.commandText);
  }
}

void runDoorCommand(Door& d, const std::string& word) {
  d.s.commandWord = word;
  runDoorCommand(d);
}

}  // namespace qcc
