// Waiting helpers for tests of real lines: each blocks on a descriptor with a deadline, so a
// test waits for a state, never for a fixed time.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "term/serial/line.h"

namespace qcc::testing {

inline int msLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Blocks on the line's descriptor until `done()` holds; false after 5 seconds.
template <class Pred>
bool waitOnLine(Line& line, Pred done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    int left = msLeft(deadline);
    if (left == 0) return false;
    pollfd p{line.pollFd(), POLLIN, 0};
    poll(&p, 1, left);
    line.service();
  }
  return true;
}

// Reads from fd until `n` bytes came or 5 seconds passed.
inline std::string readFor(int fd, size_t n) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string got;
  char buf[4096];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, msLeft(deadline)) <= 0) break;
    ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

}  // namespace qcc::testing
