// The time limit with its warnings and the carrier watch. They run inside the writer and
// the key input, never as a thread of their own.
#pragma once

namespace qcc {

struct Door;

// Minutes from now until endMinute; negative once the time has passed.
int minutesRemaining(Door& d);
void timeWarnings(Door& d, int minutesLeft);
// 1 when the carrier is there (always in a local session).
int carrierPresent(Door& d);
[[noreturn]] void dropCarrier(Door& d);
void pauseWatchingCarrier(Door& d, int seconds);

}  // namespace qcc
