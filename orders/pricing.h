// Price, sales tax and total of an order, in single precision as the receipt and the records
// show them. Only Virginia addresses are taxed.
#pragma once

#include <string>

#include "orders/order_desk.h"

namespace qcc {

// Works out every money value of OrderPrice from the product name (its last four characters
// are the price in whole dollars), the state of the order form and the tax rate.
OrderPrice priceOrder(const std::string& productName, const std::string& state, float salesTaxRate);

// Tax x 100 rounded to the nearest whole cent, halves to the even neighbour.
int taxCents(float tax);

}  // namespace qcc
