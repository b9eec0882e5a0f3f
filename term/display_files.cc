// Macros, display files and line ends. Macro names sit in one table; action macros act
// when their token is expanded, wherever that happens.
#include "term/display_files.h"

#include "door/clock.h"
#include "door/session.h"
#include "door/watches.h"
#include "term/key_input.h"
#include "term/output_writer.h"
#include "util/door_command.h"
#include "util/files.h"
#include "util/text.h"

namespace qcc {

namespace {

using MacroFn = std::string (*)(Door&);

struct Macro {
  const char* token;
  MacroFn value;
};

const CallerRecord& rec(Door& d) { return d.s.callerRecord; }

constexpr Macro kMacros[] = {
    {"@BYTESLEFT@", [](Door&) { return std::string(" 0"); }},
    {"@BYTELIMIT@", [](Door& d) { return numberTextDouble(rec(d).downloadLimit); }},
    {"@CITY@", [](Door& d) { return rec(d).city; }},
    {"@DATAPHONE@", [](Door& d) { return rec(d).dataPhone; }},
    {"@DLBYTES@", [](Door& d) { return numberTextDouble(rec(d).downloadedToday); }},
    {"@DLFILES@", [](Door& d) { return integerText(rec(d).downloadCount); }},
    {"@EXPDATE@", [](Door&) { return std::string(20, ' '); }},
    {"@FIRST@",
     [](Door& d) {
       d.s.commandText = d.s.callerFirstName;
       runDoorCommand(d, "NAME");
       return d.s.commandResult;
     }},
    {"@FIRSTU@", [](Door& d) { return d.s.callerFirstName; }},
    {"@HOMEPHONE@", [](Door& d) { return rec(d).homePhone; }},
    {"@KBLEFT@", [](Door&) { return std::string(" 0"); }},
    {"@LASTDATEON@", [](Door& d) { return rec(d).lastDateOn; }},
    {"@LASTTIMEON@", [](Door&) { return std::string(5, ' '); }},
    {"@MINLEFT@", [](Door& d) { return integerText(minutesRemaining(d)); }},
    {"@NUMTIMESON@", [](Door& d) { return integerText(rec(d).timesOn); }},
    {"@SECURITY@", [](Door& d) { return integerText(rec(d).securityLevel); }},
    {"@TIMELEFT@", [](Door& d) { return integerText(minutesRemaining(d)); }},
    {"@UPBYTES@", [](Door&) { return std::string(" 0"); }},
    {"@UPFILES@", [](Door& d) { return integerText(rec(d).uploadCount); }},
    {"@USER@", [](Door& d) { return d.s.callerName; }},
    {"@BOARDNAME@", [](Door& d) { return d.s.bbsName; }},
    {"@NODE@", [](Door& d) { return integerText(d.s.nodeNumber); }},
    {"@SYSDATE@", [](Door& d) { return dateMMDDYYYY(*d.clock); }},
    {"@SYSTIME@", [](Door& d) { return timeHHMM(*d.clock); }},
    {"@BEEP@",
     [](Door& d) {
       ringBell(d);
       return std::string();
     }},
    {"@CLS@",
     [](Door& d) {
       clearScreen(d);
       return std::string();
     }},
    {"@MORE@",
     [](Door& d) {
       runDoorCommand(d, "MORE");
       return std::string();
     }},
    {"@WAIT@",
     [](Door& d) {
       runDoorCommand(d, "PRES");
       return std::string();
     }},
};

bool isAbortKey(const std::string& k) {
  return k == " " || k == "\x0b" || k == "\x18";
}

}  // namespace

std::string expandMacro(Door& d, const std::string& token) {
  for (const Macro& m : kMacros)
    if (token == m.token) return m.value(d);
  return "";
}

void showFile(Door& d, const std::string& name, int graphicsVariant, int pause, int pressKey) {
  DoorSession& s = d.s;
  std::string file = name;
  if (graphicsVariant == 1 && s.graphicsMode == 1) {
    // "NAME" + "G." names the file NAMEG without an extension, as DOS reads it.
    std::string variant = name + "G";
    if (fileExists(variant)) file = variant;
  }
  std::optional<std::vector<std::string>> lines;
  if (fileExists(file)) lines = readLines(file);
  if (!lines) {
    sendColoured(d, s.fileNotFoundText, 1, 1, 12);
  } else {
    int shown = 0;
    bool stop = false;
    for (size_t i = 0; i < lines->size() && !stop; ++i) {
      sendText(d, (*lines)[i]);
      --s.lineCount;
      newLines(d, 1);
      int n = remoteWaiting(d);
      int got = 0;
      std::string local = readLocalKey(d, got);
      if ((got == 1 || n > 0) && !s.noAbort) {
        std::string remote;
        readRemoteChar(d, remote);
        if (isAbortKey(remote) || isAbortKey(local)) stop = true;
      }
      if (++shown == 24) {
        if (pause == 0) {
          shown = 25;
        } else {
          runDoorCommand(d, "MORE");
          if (s.inputText == "N") stop = true;
          else if (s.inputText == "C") shown = 25;
          else shown = 0;
        }
      }
    }
  }
  if (pressKey == 1) runDoorCommand(d, "PRES");
}

void newLines(Door& d, int count) {
  DoorSession& s = d.s;
  if (s.lineCount > 23) s.lineCount = 0;
  if (count > 0) {
    std::string ends;
    for (int k = 0; k < count; ++k) ends += "\r\n";
    localPrint(d, ends, 0);
    sendRemote(d, ends);
  }
  s.lineCount += count;
}

}  // namespace qcc
