// Chat and sysop shell. The chat lives inside getKey: the keys of both sides go on flowing
// through the same loop, with Enter starting a new line instead of ending the answer.
#include "door/chat.h"

#include "door/clock.h"
#include "door/session.h"
#include "term/display_files.h"
#include "term/output_writer.h"
#include "util/shell.h"

namespace qcc {

void chatStart(Door& d, ChatState& chat, int& maxLength) {
  DoorSession& s = d.s;
  newLines(d, 3);
  sendColoured(d, "Sysop started chat at " + timeHHMM(*d.clock), 0, 1, 15);
  newLines(d, 1);
  std::string greeting = "Hello, " + s.callerName + ". This is " + s.sysopName + ". ";
  sendColoured(d, greeting, 0, 0, 10);
  chat.savedAnswer = s.inputText;
  s.inputText = greeting;
  chat.savedMaxLength = maxLength;
  maxLength = 0;
  chat.savedAllowed = s.allowedChars;
  s.allowedChars = s.anyChars;
  chat.savedEchoMask = s.echoMask;
  s.echoMask.clear();
  chat.chatting = true;
  chat.startSecond = secondOfDay(*d.clock);
}

void chatEnd(Door& d, ChatState& chat, int& maxLength) {
  DoorSession& s = d.s;
  chat.chatting = false;
  newLines(d, 3);
  sendColoured(d, "Sysop ended chat at " + timeHHMM(*d.clock), 0, 1, 15);
  s.inputText.clear();
  newLines(d, 2);
  s.allowedChars = chat.savedAllowed;
  s.echoMask = chat.savedEchoMask;
  maxLength = chat.savedMaxLength;
  creditChatTime(d, chat.startSecond);
  s.inputText = chat.savedAnswer;
}

void chatWordWrap(Door& d) {
  DoorSession& s = d.s;
  size_t blank = s.inputText.rfind(' ');
  if (blank == std::string::npos) {
    s.inputText.clear();
    return;
  }
  // Chat lines start in column 1, so positions in the line are screen columns.
  eraseBack(d, static_cast<int>(blank) + 1);
  newLines(d, 1);
  s.inputText = s.inputText.substr(blank + 1);
  sendColoured(d, s.inputText, 0, 0, -5);
}

void creditChatTime(Door& d, int startSecond) {
  int now = secondOfDay(*d.clock);
  if (startSecond > now) now += 86400;
  int minutes = (now - startSecond) / 60;
  d.s.endMinute += minutes;
  d.s.timeAdjustment += minutes;
}

void sysopShell(Door& d, int64_t& deadlineMs) {
  newLines(d, 2);
  sendColoured(d, "Sysop has exited to DOS, please wait...", 0, 1, 11);
  saveScreen(d);
  if (d.line) d.line->suspend();
  if (d.console) d.console->suspend();
  if (d.children) d.children->run("");
  if (d.console) d.console->resume();
  if (d.line) d.line->resume();
  restoreScreen(d);
  newLines(d, 2);
  sendColoured(d, "Thank you for waiting!", 0, 1, 11);
  deadlineMs = d.clock->monotonicMs() + int64_t{d.s.keyboardTimeout} * 1000;
}

}  // namespace qcc
