// getKey: the one place the door waits for its users. Collects a line or one key from the
// caller's line or the local keyboard with echo on both sides, and keeps the watches while it
// waits: time warnings, the keyboard time-out, the carrier, the status line, the sysop keys.
#pragma once

#include <string>

namespace qcc {

struct Door;

// maxLength: -1 one key, 0 no limit, n > 0 at most n characters. The answer is in inputText.
void getKey(Door& d, const std::string& prompt, int lineEnds, int maxLength, int colour);
// One character from the caller, or "" when none waits or the caller is local.
std::string readRemoteKey(Door& d);
// Characters waiting from the caller; 0 for a local caller. Checks the carrier first.
int remoteWaiting(Door& d);
// Replaces `text` with the next caller character when one waits.
void readRemoteChar(Door& d, std::string& text);
// The next local key without waiting ("" when none); `got` is 1 when a key was read.
std::string readLocalKey(Door& d, int& got);
void echoKey(Door& d, const std::string& key);
void eraseLastChar(Door& d);
// A sysop function key (code 0 + scan code); `deadlineMs` is the inactivity deadline.
void sysopKey(Door& d, const std::string& key, int64_t& deadlineMs);
// Blocks until a key may be waiting on either side, or timeoutMs passed; draws the local
// screen first.
void waitForKeys(Door& d, int timeoutMs);

}  // namespace qcc
