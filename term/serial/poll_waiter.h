// The door's real wait: blocks in poll() on the local keyboard and the caller's line until
// either may have something, or the time is up. Nothing spins while the caller thinks.
#pragma once

#include "door/session.h"

namespace qcc {

class PollWaiter : public Waiter {
 public:
  explicit PollWaiter(Door& d) : d_(d) {}
  // Returns after at most timeoutMs (a negative value waits without limit), earlier when a
  // key or a byte of the caller's may be waiting, or when a signal arrived.
  void wait(int timeoutMs) override;

 private:
  Door& d_;
};

}  // namespace qcc
