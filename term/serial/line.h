// The caller's line as the door's driver offers it: queue a text, read what came in, watch
// the carrier, set the line aside for a child and take it back. Result codes are the
// driver's; the rings hold 8192 bytes each way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qcc {

constexpr int kRingSize = 8192;

// Driver result codes.
enum LineResult : int {
  kLineDone = 0,
  kLineBadPort = -1,
  kLineBadRate = -2,
  kLineBadParity = -3,
  kLineBadStopBits = -4,
  kLineBadDataBits = -5,
  kLineNotOpen = -7,
  kLineNoRoom = -8,
  kLineNoUart = -9,
  kLineBadPage = -10,
  kLineNoWindow = -11,
  kLineNoModemControl = -13,
  kLineBadIrq = -14,
  kLineNoSlot = -26,
  kLineSlotBusy = -27,
};

// How a port is opened: rate code (signed 16-bit, -384/-576/-1152 for the fast rates),
// parity code 0-4, stop bits, data bits.
struct LineSettings {
  int rateCode = 2400;
  int parity = 0;
  int stopBits = 1;
  int dataBits = 8;
};

class Line {
 public:
  virtual ~Line() = default;
  // Queues the whole text, or gives kLineNoRoom and queues nothing.
  virtual int send(std::string_view text) = 0;
  // Bytes still waiting in the transmit ring.
  virtual int transmitWaiting() = 0;
  // Bytes waiting in the receive ring.
  virtual int receiveCount() = 0;
  // Takes at most n (and at most 1024) received bytes.
  virtual std::string read(int n) = 0;
  // Carrier detect as last seen; false once the other side has hung up.
  virtual bool carrierDetect() = 0;
  // Blocks until the transmit ring has drained a little, the carrier went, or timeoutMs passed.
  virtual void waitForRoom(int timeoutMs) = 0;
  // A descriptor poll() can wait on for the caller's bytes, or -1.
  virtual int pollFd() const = 0;
  // Moves bytes between the device and the rings without blocking.
  virtual void service() = 0;
  // The door is about to wait: whatever is queued goes out now.
  virtual void flush() {}
  // While suspended nothing is sent and nothing is collected.
  virtual int suspend() = 0;
  virtual int resume() = 0;
  // Stops using the line and leaves it as found (for a child program), and takes it back.
  virtual int setAside() = 0;
  virtual int takeBack() = 0;
  virtual int setCtsFlow(bool on) = 0;
  virtual LineSettings settings() const = 0;
  // Sends what is queued (briefly, while the carrier holds) and leaves the line as found.
  virtual int close() = 0;
};

// Opens the line of a logical port (1-16) with the given settings; on failure gives null and
// sets `result` to the driver's code.
using LineOpener =
    std::function<std::unique_ptr<Line>(int port, const LineSettings& settings, int& result)>;

}  // namespace qcc
