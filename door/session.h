// The one record of a run: who the caller is, the line, the time limit, the drop file's
// switches and the state the writer and the key input share. Plain data; the outside world
// (clock, line, local console, child processes) is reached through the seams of `Door`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/clock.h"
#include "door/settings.h"
#include "term/serial/console.h"
#include "term/serial/line.h"
#include "term/serial/screen.h"
#include "util/text.h"

namespace qcc {

// Flags taken from or given back to the BBS: -1 true, 0 false.
constexpr int kTrue = -1;
constexpr int kFalse = 0;

// Caller data carried from the drop file to the write-back and to the text macros.
// Fixed-width texts are kept padded with blanks to their width.
struct CallerRecord {
  std::string city = std::string(24, ' ');
  std::string password = std::string(12, ' ');
  std::string dataPhone = std::string(13, ' ');
  std::string homePhone = std::string(13, ' ');
  std::string lastDateOn = std::string(20, ' ');
  std::string expertMode = " ";
  std::string protocol = std::string(5, ' ');
  int32_t securityLevel = 0;
  int16_t timesOn = 0;
  int16_t pageLength = 0;
  int16_t uploadCount = 0;
  int16_t downloadCount = 0;
  std::string conferencesJoined = std::string(50, ' ');
  double downloadedToday = 0;
  double downloadLimit = 0;
  int16_t conferenceNumber = 0;
  std::string expirationDate = std::string(10, ' ');
  int32_t messagePointer = 0;
  // CALLINFO.BBS lines 9, 10, 13, 14, 21 and 24, kept for its write-back.
  int16_t callinfo9 = 0;
  std::string callinfo10 = std::string(5, ' ');
  int16_t callinfo13 = 0;
  double callinfo14 = 0;
  std::string callinfo21 = std::string(10, ' ');
  int16_t callinfo24 = 0;
};

struct DoorSession {
  // Command line and configuration fields 1-4.
  std::string bbsType;
  std::string dropFilePath;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  int32_t lockedRate = 0;
  bool shareMode = false;
  std::string commandTail;  // capitalised, as the door was started

  // Filled by the drop-file reader or the local log-on.
  std::string callerName;
  std::string callerFirstName;
  int32_t portSpeed = 0;  // 1 marks a local session
  int commPort = 0;
  std::string portName;
  int dataBits = 8;
  int nodeNumber = 0;
  int graphicsMode = 0;  // 0 plain, 1 ANSI (other values kept as read)
  int userRecordNumber = 0;
  int64_t endMinute = 0;  // absolute local minute (minutes since the epoch) the time runs out
  int minutesLeft = 0;
  std::string entryTime = "     ";
  int displayOn = kFalse;
  int printerOn = kFalse;
  int pageBell = kFalse;
  int callerAlarm = kFalse;
  int sysopNext = kFalse;
  int exitToDos = kFalse;
  CallerRecord callerRecord;
  // DOOR32.SYS: a handle handed over by the BBS (line "fd:N"), telnet on the line.
  int door32CommType = -1;
  int door32Handle = -1;

  // Set by startDoor.
  int timeAdjustment = 0;
  int keyboardTimeout = 300;
  std::string anyChars;
  std::string allowedChars;
  std::string fileNotFoundText;
  int inputColour = 11;
  std::string doorName;
  std::string doorVersion;

  // Output writer, key input, prompts.
  int currentForeground = 7;
  int currentBackground = 0;
  int lineCount = 0;
  char skipTimeCheck = 'Y';
  int skipAnswerLineEnd = 0;
  int lastTimeWarning = 0;
  int startColumn = 0;
  std::string inputText;
  std::string echoMask;
  int upperCaseInput = 0;
  bool noAbort = false;
  std::string commandWord;
  std::string commandText;
  std::string commandResult;

  // Farewell lines of closeDoor; empty line 1 selects the standard closing.
  std::string farewellLine1;
  std::string farewellLine2;
  int farewellColour1 = 0;
  int farewellColour2 = 0;

  bool isRemote() const { return portSpeed != 1; }
};

// Runs a command line as a child through the shell and waits for it.
class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // `commandLine` empty starts an interactive shell.
  virtual void run(const std::string& commandLine) = 0;
};

// Blocks until input may be waiting on the local keyboard or the line, or the timeout ends.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void wait(int timeoutMs) = 0;
  // Sleeps without waking for input (pauses that watch only the carrier).
  virtual void sleep(int ms);
};

// Everything one run needs: the session record and the seams to the outside world.
struct Door {
  DoorSession s;
  // The configuration file as startDoor leaves it: fields 1-4 taken, the application reads
  // its own fields from the same place.
  ItemReader config;
  Settings settings;
  Screen screen;
  Clock* clock = nullptr;
  Console* console = nullptr;
  Waiter* waiter = nullptr;
  ChildRunner* children = nullptr;
  std::unique_ptr<Line> line;  // the caller's line, open for a remote caller
  // Opens the line a port number names (the COMn setting); null with a reason on failure.
  LineOpener lineOpener;
  // Picks the local console once startDoor knows the kind of session (unset in tests).
  std::function<void(Door&)> chooseConsole;
  int64_t lastPresentMs = -1;
  // The door's standard input and output are the caller's line and it has no terminal of
  // its own: a drop file's COM0 then names that line instead of a local session.
  bool port0IsCaller = false;
  // The status line's last drawing (door/status_line.h).
  std::shared_ptr<struct StatusCache> statusCache;
  // The order desk has discarded the session before closing the door.
  bool sessionDiscarded = false;

  // The caller is remote and the line is there to talk to.
  bool remote() const { return s.portSpeed != 1 && line != nullptr; }
};

// The session window (rows 1-23) and the status window (rows 24-25) of the local screen.
constexpr int kSessionWindow = 1;
constexpr int kStatusWindow = 2;

// Draws the screen model on the local terminal: `force` now, otherwise at most every few ms.
void presentLocal(Door& d, bool force);

}  // namespace qcc
