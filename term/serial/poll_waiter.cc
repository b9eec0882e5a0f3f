// PollWaiter: one poll() over the console's and the line's descriptors, then the line is
// serviced so its descriptor is ready to signal the next arrival.
#include "term/serial/poll_waiter.h"

#include <poll.h>

namespace qcc {

void PollWaiter::wait(int timeoutMs) {
  pollfd fds[2];
  nfds_t n = 0;
  int consoleFd = d_.console ? d_.console->pollFd() : -1;
  int lineFd = d_.line ? d_.line->pollFd() : -1;
  if (consoleFd >= 0) fds[n++] = {consoleFd, POLLIN, 0};
  if (lineFd >= 0) fds[n++] = {lineFd, POLLIN, 0};
  if (d_.line) d_.line->flush();
  poll(fds, n, timeoutMs < 0 ? -1 : timeoutMs);  // EINTR too: the door looks again
  if (d_.line) d_.line->service();
}

}  // namespace qcc
