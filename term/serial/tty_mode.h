// Terminal settings of the caller's line: captured exactly as found so they can be put back,
// the raw mode the door talks in, and a serial device's rate, character format and CTS flow.
// Uses the kernel's termios2, which carries any rate (2000 and 14400 have no B-constant).
#pragma once

#include <array>

#include "term/serial/line.h"

namespace qcc {

class TtyState {
 public:
  // Captures the settings of fd; false when fd is not a terminal.
  bool capture(int fd);
  bool captured() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Puts the captured settings back, exactly; 0 or -1.
  int restore() const;
  // Applies the captured settings switched to raw mode (no echo, line editing, signals or
  // output processing); rate, character format and modem control stay as found.
  int applyRaw() const;
  // Applies raw mode with the rate and character format of `settings` and CTS flow on or
  // off, for a serial device the door opened itself.
  int applyDevice(const LineSettings& settings, bool ctsFlow) const;

 private:
  int fd_ = -1;
  alignas(8) std::array<unsigned char, 64> found_{};  // struct termios2
};

// The termios control bits of a character format: data bits, parity, stop bits, CTS flow.
unsigned formatFlags(const LineSettings& settings, bool ctsFlow);
// Bits per second of a rate code, or 0 when the code is not one the driver knows.
int rateBitsPerSecond(int rateCode);
// The carrier-detect modem line of fd; false when the line has no modem lines to ask.
bool readCarrier(int fd, bool& carrier);
// Throws away what a terminal has received and nobody read yet.
void flushTerminalInput(int fd);

}  // namespace qcc
