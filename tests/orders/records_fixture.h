// A scratch door directory and a desk holding one complete, known order, for the tests of
// the records, the counter and the archives.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "door/session.h"
#include "orders/order_desk.h"
#include "util/files.h"

namespace qcc::testing {

// A fresh directory, removed with everything in it at the end.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char pattern[] = "/tmp/qcc-records-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string bytes(const std::string& name) const {
    return readWholeFile(file(name)).value_or("<missing>");
  }
};

// Blanks, for spelling out the print zones of expected lines.
inline std::string sp(size_t n) { return std::string(n, ' '); }

// An accepted order for merchant 1234 as Page Five leaves it: 25 dollars in Virginia.
struct OrderedDesk {
  Door door;
  OrderDesk desk{door};
  OrderedDesk() {
    door.s.callerName = "JOHN SMITH";
    desk.config.merchantNumber = 1234;
    desk.merchantText = "1234";
    desk.title = "QEL*Charge Card Door 1.15";
    desk.startDate = "12-10-1995";
    desk.startTime = "14:02:33";
    desk.stamp = desk.startDate + " " + desk.startTime;
    desk.productName = "Harbor Lights Utilities (registered copy)  25";  // 45 characters
    OrderForm& f = desk.form;
    f.cardType = "VISA";
    f.bank = "FIRST HARBOR BANK";
    f.cardNumber = "41111111111111";  // 14 characters: ends on a zone in the log
    f.expiryMonth = f.confirmMonth = "05";
    f.expiryYear = f.confirmYear = "1997";
    f.confirmCardNumber = f.cardNumber;
    f.cardholder = "JOHN Q SMITH";
    f.address = "12 MAIN ST";
    f.city = "NORFOLK";
    f.state = "VA";
    f.zip = "23510";
    f.areaCode = "757";
    f.phonePrefix = "555";
    f.phoneNumber = "0142";
    f.telephone = "757-555-0142";
    f.confirmWord = "YES";
    desk.price.taxText = " 1.12";
    desk.price.totalText = "026.12";
    desk.price.total = 26.12f;
    desk.counter = 7;
    desk.transactionNumber = "12347";
  }
};

}  // namespace qcc::testing
