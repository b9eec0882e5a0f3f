// The session's own small services: drawing the local screen in batches.
#include "door/session.h"

#include <poll.h>

namespace qcc {

void Waiter::sleep(int ms) { ::poll(nullptr, 0, ms); }

void presentLocal(Door& d, bool force) {
  if (!d.console || !d.clock) return;
  int64_t now = d.clock->monotonicMs();
  // While text streams out, the operator's terminal is redrawn at most every 30 ms.
  if (force || d.lastPresentMs < 0 || now - d.lastPresentMs >= 30) {
    d.console->present(d.screen);
    d.lastPresentMs = now;
  }
}

}  // namespace qcc
