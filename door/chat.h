// The sysop's breaks into a call: a chat (F10 starts it, ESC ends it) whose minutes are not
// charged to the caller, and the exit to a shell (F5) while the caller waits.
#pragma once

#include <cstdint>
#include <string>

namespace qcc {

struct Door;

// What a running chat keeps of the interrupted input.
struct ChatState {
  bool chatting = false;
  int startSecond = 0;
  std::string savedAnswer;
  int savedMaxLength = 0;
  std::string savedAllowed;
  std::string savedEchoMask;
};

void chatStart(Door& d, ChatState& chat, int& maxLength);
void chatEnd(Door& d, ChatState& chat, int& maxLength);
void chatWordWrap(Door& d);
// Credits the whole minutes since `startSecond` (a second of the day) to the time limit.
void creditChatTime(Door& d, int startSecond);
// The interactive shell; restarts the inactivity deadline when the sysop comes back.
void sysopShell(Door& d, int64_t& deadlineMs);

}  // namespace qcc
