// shellCommand: a child through the shell with the local screen saved in LC40.BSV and the
// caller's line set aside, both put back afterwards. The image file carries a small header
// (magic, segment, offset, length) before the 4000 bytes of the screen.
#include "util/shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/session.h"
#include "util/files.h"

namespace qcc {

namespace {

constexpr char kImageFile[] = "LC40.BSV";
constexpr char kMagic[4] = {'L', 'C', '4', '0'};
constexpr uint16_t kSegment = 0xB800;

void putWord(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

class SystemChildren : public ChildRunner {
 public:
  bool quiet = true;
  void run(const std::string& commandLine) override {
    const char* shell = std::getenv("SHELL");
    std::string sh = shell && *shell ? shell : "/bin/sh";
    pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
      // Nothing a child prints may reach a caller whose line is the door's own output.
      if (quiet) {
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
          ::dup2(null, 0);
          ::dup2(null, 1);
          ::dup2(null, 2);
        }
      }
      ::signal(SIGPIPE, SIG_DFL);
      if (commandLine.empty()) {
        ::execl(sh.c_str(), sh.c_str(), static_cast<char*>(nullptr));
      } else {
        ::execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

ChildRunner& systemChildRunner(bool quiet) {
  static SystemChildren runner;
  runner.quiet = quiet;
  return runner;
}

void saveScreen(Door& d) {
  std::string out(kMagic, 4);
  putWord(out, kSegment);
  putWord(out, 0);
  putWord(out, Screen::kImageBytes);
  auto image = d.screen.image();
  out.append(reinterpret_cast<const char*>(image.data()), image.size());
  writeWholeFile(kImageFile, out);
}

void restoreScreen(Door& d) {
  auto bytes = readWholeFile(kImageFile);
  constexpr size_t kHeader = 10;
  if (bytes && bytes->size() == kHeader + Screen::kImageBytes &&
      std::memcmp(bytes->data(), kMagic, 4) == 0) {
    std::array<uint8_t, Screen::kImageBytes> image{};
    std::memcpy(image.data(), bytes->data() + kHeader, image.size());
    d.screen.restoreImage(image);
  }
  ::unlink(resolvePath(kImageFile).c_str());
  presentLocal(d, true);
}

void shellCommand(Door& d, const std::string& commandLine) {
  saveScreen(d);
  if (d.line) d.line->setAside();
  if (d.console) d.console->suspend();
  if (d.children) d.children->run(commandLine);
  if (d.console) d.console->resume();
  if (d.line) d.line->takeBack();
  restoreScreen(d);
}

}  // namespace qcc
