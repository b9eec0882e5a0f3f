// getKey and the key sources. The wait blocks (Waiter) until a key may be there or until
// the next thing falls due: the inactivity deadline or the next minute of the clock, when
// the time limit and the status line's clock need another look. It never spins.
#include "term/key_input.h"

#include <algorithm>

#include "door/chat.h"
#include "door/clock.h"
#include "door/close.h"
#include "door/session.h"
#include "door/status_line.h"
#include "door/watches.h"
#include "term/display_files.h"
#include "term/output_writer.h"

namespace qcc {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kEscape = 27;

enum ScanCode : unsigned char {
  kF3 = 61, kF4 = 62, kF5 = 63, kF7 = 65, kF8 = 66, kF10 = 68, kAltX = 45, kAltN = 49,
};

void showPrompt(Door& d, const std::string& prompt, int lineEnds, int colour) {
  DoorSession& s = d.s;
  s.lineCount = 0;
  sendColoured(d, prompt, 0, 0, colour);
  if (lineEnds > 0) newLines(d, lineEnds);
  sendColoured(d, s.inputText, 0, 0, s.inputColour);
  std::string seq = setColour(d, s.inputColour, s.currentBackground);
  localColour(d, s.inputColour, s.currentBackground);
  sendRemote(d, seq);
}

void toggle(int& flag) {
  if (flag == kTrue) flag = kFalse;
  else if (flag == kFalse) flag = kTrue;
}

int cursorColumn(Door& d) {
  int row = 0, col = 0;
  d.screen.getCursor(d.screen.current(), row, col);
  return col;
}

// How long the loop may sleep: until the inactivity deadline or the next whole minute.
int waitBudgetMs(Door& d, int64_t deadlineMs) {
  int64_t now = d.clock->monotonicMs();
  int64_t toDeadline = std::max<int64_t>(deadlineMs - now, 0);
  int64_t toMinute = int64_t{60 - secondOfDay(*d.clock) % 60} * 1000;
  return static_cast<int>(std::clamp<int64_t>(std::min(toDeadline, toMinute), 0, 60000));
}

}  // namespace

void getKey(Door& d, const std::string& prompt, int lineEnds, int maxLength, int colour) {
  DoorSession& s = d.s;
  s.inputText.clear();
  std::string lastClock;
  int lastMinutes = 0;
  int64_t deadline = d.clock->monotonicMs() + int64_t{s.keyboardTimeout} * 1000;
  ChatState chat;
  // The chat's word wrap looks once at the column each typed key leaves: a word with no
  // blank to break at stays where it is instead of being looked at for ever.
  bool wrapDue = false;
  showPrompt(d, prompt, lineEnds, colour);
  for (;;) {
    s.minutesLeft = minutesRemaining(d);
    if (s.minutesLeft < 7) timeWarnings(d, s.minutesLeft);
    if (!carrierPresent(d)) dropCarrier(d);
    if (d.clock->monotonicMs() >= deadline) {
      sendColoured(d, "Sorry, but your keyboard time has expired!", 1, 1, 12);
      closeDoor(d);
    }
    if (chat.chatting && wrapDue) {
      wrapDue = false;
      if (cursorColumn(d) == 79) {
        chatWordWrap(d);
        continue;
      }
    }
    std::string clockText = timeHHMM(*d.clock);
    if (clockText != lastClock || s.minutesLeft != lastMinutes) {
      lastClock = clockText;
      lastMinutes = s.minutesLeft;
      drawStatusLine(d);
    }
    int got = 0;
    std::string key = readLocalKey(d, got);
    if (got && key.size() == 2 && key[0] == '\0') {
      if (static_cast<unsigned char>(key[1]) == kF10 && !chat.chatting) {
        chatStart(d, chat, maxLength);
      } else {
        sysopKey(d, key, deadline);
      }
      continue;
    }
    if (got && key[0] == kEscape && chat.chatting) {
      chatEnd(d, chat, maxLength);
      showPrompt(d, prompt, lineEnds, colour);
      continue;
    }
    bool fromCaller = !got;
    if (!got) key = readRemoteKey(d);
    if (key.empty()) {
      waitForKeys(d, waitBudgetMs(d, deadline));
      continue;
    }
    char k = key[0];
    if (k == kEnter) {
      if (chat.chatting) {
        s.inputText.clear();
        --s.lineCount;
        newLines(d, 1);
        continue;
      }
      break;
    }
    if (k == kBackspace) {
      eraseLastChar(d);
      continue;
    }
    if (k == '\0' || s.allowedChars.find(k) == std::string::npos) continue;
    if (maxLength == -1) {
      s.inputText = key;
      echoKey(d, key);
      break;
    }
    if (maxLength > 0 && static_cast<int>(s.inputText.size()) >= maxLength) continue;
    if (chat.chatting) {
      sendRemote(d, setColour(d, fromCaller ? s.inputColour : 10, s.currentBackground));
    }
    s.inputText += k;
    deadline = d.clock->monotonicMs() + int64_t{s.keyboardTimeout} * 1000;
    echoKey(d, key);
    wrapDue = chat.chatting;
  }
  if (s.upperCaseInput == 1 && !s.inputText.empty()) {
    for (char& c : s.inputText)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (s.skipAnswerLineEnd == 0) newLines(d, 1);
  else s.skipAnswerLineEnd = 0;
}

std::string readRemoteKey(Door& d) {
  if (!d.remote()) return "";
  std::string key;
  if (remoteWaiting(d) > 0) readRemoteChar(d, key);
  return key;
}

int remoteWaiting(Door& d) {
  if (!d.remote()) return 0;
  if (!carrierPresent(d)) dropCarrier(d);
  return d.line->receiveCount();
}

void readRemoteChar(Door& d, std::string& text) {
  if (remoteWaiting(d) > 0) text = d.line->read(1);
}

std::string readLocalKey(Door& d, int& got) {
  std::string key = d.console ? d.console->readKey() : "";
  got = key.empty() ? 0 : 1;
  return key;
}

void echoKey(Door& d, const std::string& key) {
  const std::string& shown = d.s.echoMask.empty() ? key : d.s.echoMask;
  localPrint(d, shown, 0);
  sendRemote(d, shown);
}

void eraseLastChar(Door& d) {
  if (d.s.inputText.empty()) return;
  d.s.inputText.pop_back();
  localPrint(d, "\b \b", 0);
  sendRemote(d, "\b \b");
}

void sysopKey(Door& d, const std::string& key, int64_t& deadlineMs) {
  DoorSession& s = d.s;
  switch (static_cast<unsigned char>(key[1])) {
    case kF3: toggle(s.printerOn); drawStatusLine(d); break;
    case kF4: toggle(s.pageBell); drawStatusLine(d); break;
    case kF5: sysopShell(d, deadlineMs); break;
    case kF7: toggle(s.callerAlarm); drawStatusLine(d); break;
    case kF8:
      newLines(d, 3);
      sendColoured(d, "Sysop requested you return to " + s.bbsName + "...", 1, 1, 12);
      closeDoor(d);
    case kAltN: toggle(s.sysopNext); s.exitToDos = kFalse; drawStatusLine(d); break;
    case kAltX: toggle(s.exitToDos); s.sysopNext = kFalse; drawStatusLine(d); break;
    default: break;
  }
}

void waitForKeys(Door& d, int timeoutMs) {
  presentLocal(d, true);
  if (d.waiter) d.waiter->wait(timeoutMs);
}

}  // namespace qcc
