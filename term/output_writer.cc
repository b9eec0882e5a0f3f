// The output writer: walks the door's mark-up, sends to the caller, mirrors on the local
// session window. Runs of ordinary characters are handed over together; every byte still
// reaches the caller in order, and none is dropped when the transmit ring is full.
#include "term/output_writer.h"

#include <algorithm>

#include "door/session.h"
#include "door/status_line.h"
#include "door/watches.h"
#include "term/display_files.h"

namespace qcc {

namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Queues bytes on the line, in pieces no larger than the ring, waiting for room while the
// carrier holds.
void queueBytes(Door& d, std::string_view bytes) {
  while (!bytes.empty() && d.line) {
    std::string_view piece = bytes.substr(0, kRingSize);
    while (d.line && d.line->transmitWaiting() + static_cast<int>(piece.size()) > kRingSize) {
      if (!carrierPresent(d)) dropCarrier(d);
      d.line->waitForRoom(100);
    }
    if (!d.line) return;
    int rc = d.line->send(piece);
    if (rc == kLineNoRoom) continue;
    if (rc != kLineDone) return;
    bytes.remove_prefix(piece.size());
  }
}

int cursorColumn(Door& d) {
  int row = 0, col = 0;
  d.screen.getCursor(d.screen.current(), row, col);
  return col;
}

// One walk over the mark-up; `emit` gets shown text, `colour` the colour codes, and
// `beforeMacro` runs before a macro is expanded (its action may send on its own).
template <typename Emit, typename Local, typename Colour, typename BeforeMacro>
void walkMarkup(Door& d, std::string_view text, Emit emit, Local local, Colour colour,
                BeforeMacro beforeMacro) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t at = text.find('@', i);
    if (at != i) {
      size_t end = at == std::string_view::npos ? n : at;
      emit(text.substr(i, end - i), false);
      i = end;
      continue;
    }
    if (i + 1 < n && text[i + 1] == 'X') {
      char k = i + 2 < n ? text[i + 2] : '\0';
      if (k == 'b' || k == 'i' || k == 'n') {
        local(k);
        i += 3;
      } else {
        int bg = i + 2 < n ? hexDigit(text[i + 2]) : 0;
        int fg = i + 3 < n ? hexDigit(text[i + 3]) : 0;
        colour(fg, bg);
        i += 4;
      }
    } else if (i + 1 < n && text[i + 1] == '@') {
      i += 2;
    } else {
      size_t j = text.find('@', i + 1);
      if (j == std::string_view::npos) {
        i += 2;
      } else {
        beforeMacro();
        emit(expandMacro(d, std::string(text.substr(i, j - i + 1))), true);
        i = j + 1;
      }
    }
  }
}

}  // namespace

void sendText(Door& d, std::string_view text) {
  drawStatusLine(d);
  // The caller's bytes of one text (characters and colour sequences, in order) go to the
  // line together; a macro's own output (a clear screen, a prompt) is preceded by them.
  std::string pending;
  auto flush = [&] {
    if (!pending.empty()) sendRemote(d, pending);
    pending.clear();
  };
  walkMarkup(
      d, text,
      [&](std::string_view shown, bool) {
        if (d.remote()) pending.append(shown);
        localPrint(d, shown, 0);
      },
      [&](char k) {
        DoorSession& s = d.s;
        if (k == 'b') localColour(d, s.currentForeground + 16, s.currentBackground);
        if (k == 'i') localColour(d, s.currentBackground, s.currentForeground);
        if (k == 'n') localColour(d, s.currentForeground, s.currentBackground);
      },
      [&](int fg, int bg) { pending += setColour(d, fg, bg); }, flush);
  flush();
  if (d.remote() && !carrierPresent(d)) dropCarrier(d);
}

void sendColoured(Door& d, std::string_view text, int bell, int lineEnds, int foreground) {
  DoorSession& s = d.s;
  sendRemote(d, setColour(d, foreground, s.currentBackground));
  std::string padded;
  if (s.startColumn != 0) {
    int pad = std::max(0, s.startColumn - cursorColumn(d));
    padded.assign(static_cast<size_t>(pad), ' ');
    s.startColumn = 0;
  }
  padded.append(text);
  if (s.skipTimeCheck != 'N') {
    s.minutesLeft = minutesRemaining(d);
    timeWarnings(d, s.minutesLeft);
  } else {
    s.skipTimeCheck = 'Y';
  }
  sendText(d, padded);
  if (bell == 1) ringBell(d);
  if (lineEnds > 0) newLines(d, lineEnds);
}

void sendRemote(Door& d, std::string_view text) {
  if (!d.remote()) return;
  if (!carrierPresent(d)) dropCarrier(d);
  queueBytes(d, text);
}

std::string setColour(Door& d, int foreground, int background) {
  if (foreground == -5) return "";
  std::string code = ansiColourCode(foreground, background);
  localColour(d, foreground, background);
  if (d.s.graphicsMode == 0) code.clear();
  d.s.currentForeground = foreground;
  d.s.currentBackground = background;
  return code;
}

std::string ansiColourCode(int foreground, int background) {
  int bright = 0;
  if (foreground > 7) {
    foreground -= 8;
    bright = 1;
  }
  // Backgrounds 8-15 are the local blink bit; the caller gets the plain colour.
  int fg = kPcToAnsi[foreground & 7];
  int bg = kPcToAnsi[background & 7];
  return "\x1b[" + std::to_string(bright) + ";" + std::to_string(30 + fg) + ";" +
         std::to_string(40 + bg) + "m";
}

std::string visibleText(Door& d, std::string_view text) {
  std::string out;
  walkMarkup(
      d, text, [&](std::string_view shown, bool) { out.append(shown); }, [](char) {},
      [](int, int) {}, [] {});
  return out;
}

int centreColumn(Door& d, std::string_view text) {
  return (80 - static_cast<int>(visibleText(d, text).size())) / 2;
}

void clearScreen(Door& d) {
  d.screen.setCurrent(kSessionWindow);
  d.s.lineCount = 0;
  setColour(d, d.s.currentForeground, d.s.currentBackground);
  d.screen.clear(kSessionWindow);
  if (d.remote()) sendRemote(d, "\f");
  drawStatusLine(d);
}

void ringBell(Door& d) {
  if (d.s.pageBell == kTrue && d.console) d.console->beep();
  sendRemote(d, "\a");
}

void localPrint(Door& d, std::string_view text, int lineEnd) {
  d.screen.write(d.screen.current(), text);
  if (lineEnd == 1) d.screen.write(d.screen.current(), "\r\n");
  if (d.screen.takeBells() > 0 && d.console) d.console->beep();
  presentLocal(d, false);
}

void localColour(Door& d, int foreground, int background) {
  if (foreground > 15) {
    foreground -= 16;
    background += 8;
  }
  d.screen.setAttribute(d.screen.current(), static_cast<uint8_t>((background * 16 + foreground) & 0xFF));
}

void eraseLine(Door& d) { eraseBack(d, 1); }

void eraseBack(Door& d, int column) {
  int times = cursorColumn(d) - column;
  if (times <= 0) return;
  std::string rub;
  for (int k = 0; k < times; ++k) rub += "\b \b";
  localPrint(d, rub, 0);
  sendRemote(d, rub);
}

}  // namespace qcc
