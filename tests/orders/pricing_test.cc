// Prices, tax and totals as the receipt shows them, single precision throughout.
#include "orders/pricing.h"

#include <gtest/gtest.h>

namespace qcc {
namespace {

TEST(Pricing, TaxAndTotalTexts) {
  struct Case {
    const char* product;
    const char* state;
    float rate;
    const char* taxText;
    const char* totalText;
    int cents;
  };
  const Case cases[] = {
      {"Lantern Mail Reader    25", "VA", 0.045f, " 1.12", "026.12", 112},  // 1.125 rounds to even
      {"Disk Doctor    19", "VA", 0.045f, " .86", "019.86", 86},
      {"Any Item    40", "VA", 0.05f, " 2.00", "042.00", 200},
      {"Any Item    30", "VA", 0.05f, " 1.50", "031.50", 150},
      {"Any Item    25", "NC", 0.045f, " 0.00", "025.00", 0},
      {"Any Item    25", "va", 0.045f, " 0.00", "025.00", 0},  // only the state VA is taxed
      {"Free Item     0", "VA", 0.045f, " 0.00", "000.00", 0},
      {"Any Item    25", "VA", 0.0f, " 0.00", "025.00", 0},
      {"Big Item  0125", "VA", 0.045f, " 5.62", "130.62", 562},  // 5.625 exactly: to even
      {"Cheap      5", "NC", 0.05f, " 0.00", "005.00", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    OrderPrice p = priceOrder(c.product, c.state, c.rate);
    EXPECT_EQ(p.taxText, c.taxText);
    EXPECT_EQ(p.totalText, c.totalText);
    EXPECT_EQ(p.cents, c.cents);
  }
}

TEST(Pricing, PriceTextKeepsBlanksAndValueIgnoresThem) {
  OrderPrice p = priceOrder("Lantern Mail Reader    25", "VA", 0.045f);
  EXPECT_EQ(p.priceText, "$  25");
  EXPECT_EQ(p.price, 25.0f);
  EXPECT_EQ(priceOrder("Odd  1 25", "NC", 0).price, 125.0f);
  EXPECT_EQ(priceOrder("25", "NC", 0).priceText, "$25");
}

TEST(Pricing, HalfCentRoundsToEvenInSinglePrecision) {
  EXPECT_EQ(25 * 0.045f, 1.125f);
  EXPECT_EQ(taxCents(1.125f), 112);
  EXPECT_EQ(taxCents(1.135f), 114);  // 113.5 after the float product: up to the even 114
  EXPECT_EQ(taxCents(0.125f), 12);
  EXPECT_EQ(taxCents(0.375f), 38);
}

TEST(Pricing, LongTotalsAreNotPadded) {
  // 1234 with 50 cents of tax: seven characters, left as they are.
  OrderPrice p = priceOrder("Site Licence1234", "VA", 0.5f / 1234.0f);
  EXPECT_EQ(p.cents, 50);
  EXPECT_EQ(p.totalText, "1234.50");
}

TEST(Pricing, TaxBeyondSixteenBitCentsStaysRight) {
  // 9999 at 5 %: 49995 cents, more than a 16-bit count holds.
  OrderPrice p = priceOrder("Site Licence9999", "VA", 0.05f);
  EXPECT_EQ(p.cents, 49995);
  EXPECT_EQ(p.taxText, " 499.95");
  EXPECT_EQ(p.totalText, "10498.95");
  EXPECT_EQ(taxCents(1e30f), 2000000000);
}

}  // namespace
}  // namespace qcc
