// Opening the caller's line for the door: the port from the drop file, the rate and line
// settings, and the failure texts on the local screen.
#pragma once

#include <string>

#include "term/serial/line.h"

namespace qcc {

struct Door;
struct Settings;
class Waiter;
class Console;

// Opens the line of commPort for a remote caller; ends the program on failure.
void openCommPort(Door& d, const std::string& irqToken, const std::string& addressToken);
// The rate code of a speed (38400 -> -384, 57600 -> -576, 115200 -> -1152, else the speed's
// low 16 bits as a signed number).
int rateCode(long speed);
// Opens real lines as the COMn settings name them: "stdio", "fd:N" or a device path.
LineOpener systemLineOpener(const Settings& settings, bool telnet);

}  // namespace qcc
