// Pricing: every step is a float operation so the cents come out as the door has always
// rounded them (25 x 0.045 is exactly 1.125 in float and rounds to 1.12). Cents are counted in
// 32 bits: a tax of 327.68 or more, which a 16-bit count cannot hold, is still priced right.
#include "orders/pricing.h"

#include <cmath>

#include "util/text.h"

namespace qcc {

namespace {

std::string lastFour(const std::string& text) {
  return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

float priceValue(const std::string& four) {
  std::string digits;
  for (char c : four)
    if (c != ' ') digits += c;
  return static_cast<float>(numberValue(digits));
}

}  // namespace

int taxCents(float tax) {
  float scaled = tax * 100.0f;
  // A nonsense tax rate must not make the conversion undefined: clamp far outside any price.
  constexpr float kLimit = 2.0e9f;
  if (std::isnan(scaled)) return 0;
  if (scaled > kLimit) return static_cast<int>(kLimit);
  if (scaled < -kLimit) return -static_cast<int>(kLimit);
  // nearbyint rounds halves to even in the default rounding mode, which the door never changes.
  return static_cast<int>(std::nearbyint(scaled));
}

OrderPrice priceOrder(const std::string& productName, const std::string& state,
                      float salesTaxRate) {
  OrderPrice p;
  std::string four = lastFour(productName);
  p.priceText = "$" + four;
  p.price = priceValue(four);
  bool taxed = state == "VA";
  float tax = taxed ? p.price * salesTaxRate : 0.0f;
  p.cents = taxCents(tax);
  p.tax = static_cast<float>(p.cents) / 100.0f;
  p.total = p.price + p.tax;
  p.taxText = numberText(p.tax);
  p.totalText = numberText(p.total);
  std::string decimals;
  if (!taxed || p.cents % 100 == 0)
    decimals = ".00";
  else if (p.cents % 10 == 0)
    decimals = "0";
  p.taxText += decimals;
  p.totalText += decimals;
  if (!p.totalText.empty() && p.totalText[0] == ' ') p.totalText.erase(0, 1);
  if (p.totalText.size() >= 3 && p.totalText.size() <= 5)
    p.totalText.insert(0, 6 - p.totalText.size(), '0');
  return p;
}

}  // namespace qcc
