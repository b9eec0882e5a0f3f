// The checks an order form must pass after the caller confirmed it: ten rules in a fixed
// order, the first that fails decides. There is no check-digit test; these rules are all.
#pragma once

#include <string>

#include "orders/order_desk.h"

namespace qcc {

constexpr int kBlockedCardRule = 3;

// What the rules need beside the form.
struct ValidationContext {
  std::string callerLast3;  // last three characters of the caller's name, capitals
  int startMonth = 0;       // from the date at the start of the visit
  int startYear = 0;
  int currentYear = 0;  // today's year at the moment of the check
};

struct ValidationResult {
  int rule = 0;        // 0 when every rule passed
  std::string reason;  // the rule's text ("" for the blocked card and for a pass)
  bool passed() const { return rule == 0; }
  bool blocked() const { return rule == kBlockedCardRule; }
};

ValidationResult validateOrder(const OrderForm& form, const ValidationContext& context);
// Rule 10 alone: the card is still valid at the visit's start.
bool cardValid(const std::string& month, const std::string& year, const ValidationContext& context);
// The context of this visit: start date "MM-DD-YYYY" of the desk, today's year from the clock.
ValidationContext validationContext(OrderDesk& desk);

}  // namespace qcc
