// The catalogue as the sysop keeps it: the category table of QCCHEAD.DAT and one product list
// loaded from its file when a category is chosen. Lists are read afresh on every choice, so a
// sysop can edit them while callers are on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orders/order_desk.h"

namespace qcc {

constexpr int kMaxCategoryNames = 9;
constexpr int kMaxListItems = 15;
constexpr int kTitleWidth = 55;
constexpr int kMaxBbsNameInTitle = 40;

// A list as loaded, with a note for the sysop when its file holds fewer items than promised.
struct LoadedList {
  CatalogueList list;
  std::string shortNote;  // "" when the file held every item it promised
};

// Category names from the lines of QCCHEAD.DAT: count, then names; at most nine kept.
std::vector<std::string> parseCategoryNames(const std::vector<std::string>& lines);
// Reads QCCHEAD.DAT into desk.categoryNames (an empty table when the file cannot be read).
void loadCategoryTable(OrderDesk& desk);

// The list file of a category: QCCSUBS.DAT, ZQPRICE.LST or QCCSOFTn.DAT ("" outside 1-9).
std::string listFileName(int category);
// Items from the lines of a list file (category 1: records of four fields; 2: exactly 15
// names without a count; 3-9: count then names). The count is taken as at most 15.
LoadedList parseList(int category, const std::vector<std::string>& lines);
// Loads the list of a category with its title; nothing when its file cannot be read.
// Category 1 cuts d.s.bbsName to 40 characters for the rest of the visit.
std::optional<LoadedList> loadList(OrderDesk& desk, int category);

// The three title forms, each 55 characters wide.
std::string subscriptionTitle(const std::string& bbsName);
std::string softwareTitle();
std::string categoryTitle(const std::string& categoryName);

// `count` characters 205, the double bar of code page 437.
std::string doubleBar(int count);

}  // namespace qcc
