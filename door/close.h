// The one way the door ends: closeDoor says goodbye, writes the drop file back, leaves the
// line as found and ends the run. It never returns: it throws DoorClosed, which only main
// (exit code 0) and the tests catch, so destructors put the terminal and the line back.
#pragma once

namespace qcc {

struct Door;

struct DoorClosed {};

[[noreturn]] void closeDoor(Door& d);
// Ends the run at once, without closing texts or write-back (start-up failures).
[[noreturn]] void endProgram(Door& d);

}  // namespace qcc
