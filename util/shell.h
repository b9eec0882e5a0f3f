// Running a command line through the shell while the caller stays connected, with the local
// screen saved to LC40.BSV and put back afterwards, and the line set aside meanwhile.
#pragma once

#include <string>

namespace qcc {

struct Door;

void shellCommand(Door& d, const std::string& commandLine);
void saveScreen(Door& d);
void restoreScreen(Door& d);

// Runs children through /bin/sh -c and waits; an empty line starts $SHELL interactive.
// Quiet children get /dev/null as their terminal: nothing they print may reach a caller
// whose line is the door's own standard output.
class ChildRunner;
ChildRunner& systemChildRunner(bool quiet = true);

}  // namespace qcc
