// termios2 through ioctl: glibc's <termios.h> cannot express every rate of the driver's table,
// and the kernel structure lets us put back exactly what we found, custom rates included.
#include "term/serial/tty_mode.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qcc {
namespace {

static_assert(sizeof(struct termios2) <= 64);

struct RateEntry {
  int code;
  int bitsPerSecond;
};

constexpr RateEntry kRates[] = {
    {50, 50},     {75, 75},       {110, 110},     {134, 134},    {150, 150},    {300, 300},
    {600, 600},   {1200, 1200},   {1800, 1800},   {2000, 2000},  {2400, 2400},  {4800, 4800},
    {9600, 9600}, {14400, 14400}, {19200, 19200}, {-384, 38400}, {-576, 57600}, {-1152, 115200},
};

// Parity codes 0-4: none, odd, even, mark, space.
constexpr tcflag_t kParityBits[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                    PARENB | CMSPAR};
constexpr tcflag_t kSizeBits[] = {CS5, CS6, CS7, CS8};  // data bits 5-8

int ioctlRetry(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

void makeRaw(termios2& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

bool TtyState::capture(int fd) {
  termios2 t{};
  if (ioctlRetry(fd, TCGETS2, &t) < 0) return false;
  std::memcpy(found_.data(), &t, sizeof t);
  fd_ = fd;
  return true;
}

int TtyState::restore() const {
  if (fd_ < 0) return 0;
  termios2 t{};
  std::memcpy(&t, found_.data(), sizeof t);
  return ioctlRetry(fd_, TCSETS2, &t) < 0 ? -1 : 0;
}

int TtyState::applyRaw() const {
  if (fd_ < 0) return 0;
  termios2 t{};
  std::memcpy(&t, found_.data(), sizeof t);
  makeRaw(t);
  return ioctlRetry(fd_, TCSETS2, &t) < 0 ? -1 : 0;
}

int TtyState::applyDevice(const LineSettings& settings, bool ctsFlow) const {
  if (fd_ < 0) return -1;
  int bps = rateBitsPerSecond(settings.rateCode);
  if (bps == 0 || settings.parity < 0 || settings.parity > 4 || settings.dataBits < 5 ||
      settings.dataBits > 8) {
    return -1;
  }
  termios2 t{};
  std::memcpy(&t, found_.data(), sizeof t);
  makeRaw(t);
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t.c_cflag |= BOTHER | formatFlags(settings, ctsFlow);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(bps);
  return ioctlRetry(fd_, TCSETS2, &t) < 0 ? -1 : 0;
}

unsigned formatFlags(const LineSettings& settings, bool ctsFlow) {
  unsigned bits = kSizeBits[std::clamp(settings.dataBits, 5, 8) - 5] |
                  kParityBits[std::clamp(settings.parity, 0, 4)];
  if (settings.stopBits == 2) bits |= CSTOPB;
  if (ctsFlow) bits |= CRTSCTS;
  return bits;
}

int rateBitsPerSecond(int rateCode) {
  for (const RateEntry& r : kRates) {
    if (r.code == rateCode) return r.bitsPerSecond;
  }
  return 0;
}

bool readCarrier(int fd, bool& carrier) {
  int bits = 0;
  if (ioctlRetry(fd, TIOCMGET, &bits) < 0) return false;
  carrier = (bits & TIOCM_CAR) != 0;
  return true;
}

void flushTerminalInput(int fd) { ioctl(fd, TCFLSH, TCIFLUSH); }

}  // namespace qcc
