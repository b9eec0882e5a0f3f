// The order pages, Page One to Page Five. Each page runs to its end and names the step that
// follows, so the driver is a small loop over `Step`.
#pragma once

#include <string>

#include "orders/order_desk.h"

namespace qcc {

enum class Step {
  PageOne,       // category menu
  PageTwo,       // product list of the loaded category
  Selection,     // the chosen product, its description and the purchase question
  PageThree,     // card and customer entry
  PageFour,      // confirmation and the order rules
  PageFive,      // transaction number, price and receipt
  RecordOrder,   // the receipt was seen: record the order
  CallerQuit,    // caller-quit exit
  OrderError,    // order-error exit with `reason`
  BlockedCard,   // blocked-card exit
  CounterError,  // no transaction number could be had: `reason` says why, for the sysop
};

struct NextStep {
  Step step;
  std::string reason;                                                      // OrderError only
  NextStep(Step s, std::string r = {}) : step(s), reason(std::move(r)) {}  // NOLINT: implicit
};

// Clears the screen and prints "@X5E" + title + `pageWord`; Pages One, Two and the selection
// screen add the online line.
void pageHeader(OrderDesk& desk, const std::string& pageWord, bool online);

// Page One: the category menu; loads the chosen list into desk.list.
NextStep pageOne(OrderDesk& desk);
// Page Two: the loaded list; the chosen item goes to desk.chosenItem.
NextStep pageTwo(OrderDesk& desk);
// The chosen product with its description; sets desk.productName.
NextStep selectionScreen(OrderDesk& desk);
// Page Three: fills desk.form afresh.
NextStep pageThree(OrderDesk& desk);
// Page Four: the confirmation fields, the statement, YES and the order rules.
NextStep pageFour(OrderDesk& desk);
// Page Five: reserves the transaction number, prices the order, shows the receipt, pauses.
NextStep pageFive(OrderDesk& desk);
// The receipt of Page Five from its header on (desk.price and transactionNumber set).
void showReceipt(OrderDesk& desk);

}  // namespace qcc
