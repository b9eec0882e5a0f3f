// A serial device named by path, played by a pty slave: the rate, format and CTS flow the
// door applies, the settings put back exactly at close and while set aside, and a hangup.
// termios2 is read directly, since glibc's view cannot show custom rates.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "term/serial/fd_line.h"
#include "term/serial/tty_mode.h"
#include "tests/term/serial/line_test_support.h"

namespace qcc {
namespace {

using testing::waitOnLine;

class DeviceLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    path_ = ptsname(master_);
    probe_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);  // keeps the slave alive, shows its state
    ASSERT_GE(probe_, 0);
    found_ = now();
  }
  void TearDown() override {
    line_.reset();
    ::close(probe_);
    if (master_ >= 0) ::close(master_);
  }
  termios2 now() const {
    termios2 t{};
    ioctl(probe_, TCGETS2, &t);
    return t;
  }
  bool asFound() const {
    termios2 t = now();
    return std::memcmp(&t, &found_, sizeof t) == 0;
  }
  void openLine(const LineSettings& settings) {
    int result = -99;
    line_ = openNamedLine(path_, settings, false, result);
    ASSERT_EQ(result, kLineDone);
    ASSERT_TRUE(line_);
  }

  int master_ = -1, probe_ = -1;
  std::string path_;
  termios2 found_{};
  std::unique_ptr<Line> line_;
};

TEST_F(DeviceLineTest, RateAppliedRawModeAndPutBackExactlyAtClose) {
  struct Case {
    int rateCode;
    unsigned bitsPerSecond;
  };
  const Case cases[] = {{2400, 2400},  {2000, 2000},    {14400, 14400}, {-384, 38400},
                        {-576, 57600}, {-1152, 115200}, {50, 50}};
  for (const Case& c : cases) {
    openLine({c.rateCode, 0, 1, 8});
    termios2 t = now();
    EXPECT_EQ(t.c_ospeed, c.bitsPerSecond) << c.rateCode;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(line_->close(), kLineDone);
    EXPECT_TRUE(asFound()) << c.rateCode;
  }
}

TEST_F(DeviceLineTest, CtsFlowOnRequestOffAfterTheLineWasSetAside) {
  openLine({9600, 0, 2, 8});
  EXPECT_NE(now().c_cflag & CSTOPB, 0u);
  EXPECT_EQ(now().c_cflag & CRTSCTS, 0u);
  line_->setCtsFlow(true);
  EXPECT_NE(now().c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(line_->setAside(), kLineDone);
  EXPECT_TRUE(asFound());
  EXPECT_EQ(line_->takeBack(), kLineDone);
  EXPECT_EQ(now().c_ospeed, 9600u);
  EXPECT_EQ(now().c_cflag & CRTSCTS, 0u);
}

TEST_F(DeviceLineTest, UnknownRateIsRefusedOnADevice) {
  int result = 0;
  EXPECT_EQ(openNamedLine(path_, {28800, 0, 1, 8}, false, result), nullptr);
  EXPECT_EQ(result, kLineBadRate);
  EXPECT_TRUE(asFound());
}

TEST_F(DeviceLineTest, WithoutModemLinesTheCarrierHoldsUntilHangup) {
  openLine({19200, 0, 1, 8});
  EXPECT_TRUE(line_->carrierDetect());
  ASSERT_EQ(::write(master_, "k", 1), 1);
  ASSERT_TRUE(waitOnLine(*line_, [&] { return line_->receiveCount() == 1; }));
  ::close(master_);
  master_ = -1;
  ASSERT_TRUE(waitOnLine(*line_, [&] { return !line_->carrierDetect(); }));
}

TEST(TtyFormatTest, DataBitsParityStopBitsAndCts) {
  struct Case {
    LineSettings settings;
    bool cts;
    unsigned flags;
  };
  const Case cases[] = {
      {{2400, 0, 1, 8}, false, CS8},
      {{2400, 2, 1, 7}, false, CS7 | PARENB},
      {{2400, 1, 1, 7}, false, CS7 | PARENB | PARODD},
      {{2400, 3, 1, 8}, false, CS8 | PARENB | PARODD | CMSPAR},
      {{2400, 4, 2, 5}, false, CS5 | PARENB | CMSPAR | CSTOPB},
      {{2400, 0, 1, 6}, true, CS6 | CRTSCTS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatFlags(c.settings, c.cts), c.flags)
        << c.settings.parity << " " << c.settings.dataBits;
  }
}

TEST(TtyFormatTest, RateTable) {
  const int known[] = {50,   75,   110,  134,  150,   300,   600,  1200, 1800,
                       2000, 2400, 4800, 9600, 14400, 19200, -384, -576, -1152};
  for (int code : known) EXPECT_NE(rateBitsPerSecond(code), 0) << code;
  for (int code : {0, 1, 28800, -7936, -1, 32767}) {
    EXPECT_EQ(rateBitsPerSecond(code), 0) << code;
  }
}

}  // namespace
}  // namespace qcc
