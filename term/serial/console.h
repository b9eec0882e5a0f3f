// The operator's side of the door: the local screen drawn from the screen model and the
// local keyboard. Headless when the door has no terminal of its own.
#pragma once

#include <string>

namespace qcc {

class Screen;

class Console {
 public:
  virtual ~Console() = default;
  virtual bool hasTerminal() const = 0;
  // Draws the screen model (only what changed since the last call).
  virtual void present(const Screen& screen) = 0;
  // The next local key without waiting: "" when none, one character, or two for an
  // extended key (code 0 then the scan code: F3 61, F4 62, F5 63, F7 65, F8 66, F10 68,
  // Alt-X 45, Alt-N 49).
  virtual std::string readKey() = 0;
  // A descriptor poll() can wait on for local keys, or -1.
  virtual int pollFd() const = 0;
  // The local speaker.
  virtual void beep() = 0;
  // Hands the terminal to a child program (normal mode) and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Draws the last screen so that it stays readable after the program ends and puts the
  // terminal back as it was found. Safe to call more than once.
  virtual void finish(const Screen& screen) = 0;
};

// A console with no terminal: the screen model is kept, nothing is drawn or read.
class HeadlessConsole : public Console {
 public:
  bool hasTerminal() const override { return false; }
  void present(const Screen&) override {}
  std::string readKey() override { return ""; }
  int pollFd() const override { return -1; }
  void beep() override {}
  void suspend() override {}
  void resume() override {}
  void finish(const Screen&) override {}
};

}  // namespace qcc
