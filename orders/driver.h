// The order desk's main program: start, the call's record line, the data-file check, the
// introduction screens, the pages in their sequence, every exit and the final step.
#pragma once

#include <string>

#include "orders/order_desk.h"

namespace qcc {

// Runs one call from startDoor to closeDoor; never returns (closeDoor throws DoorClosed).
[[noreturn]] void runOrderDesk(Door& d, const std::string& commandTail);
// Reads configuration fields 5-12 from where startDoor left the configuration file.
void readDeskConfig(OrderDesk& desk);
// Sets the desk's state and the session for the order desk (start steps 2, 4-6).
void prepareDesk(OrderDesk& desk);
// The page loop from Page One on; returns once an exit or a recorded order is done.
void runPages(OrderDesk& desk);
// Records an accepted order and shows the closing screen (the receipt was seen).
void recordOrder(OrderDesk& desk);
// Press-a-key pause, the session discarded, closeDoor.
[[noreturn]] void finalStep(OrderDesk& desk, bool pause = true);

}  // namespace qcc
