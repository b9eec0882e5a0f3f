// The CP437 glyph table and the conversions the local console makes with it.
#include "term/serial/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace qcc {
namespace {

TEST(Cp437Test, Glyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x0A, U'◙'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {' ', U' '},  {'A', U'A'},  {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'},
      {0xB0, U'░'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437Test, HighHalfRoundTrips) {
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b);
    high += static_cast<char>(b);
  }
  EXPECT_EQ(utf8ToCp437(cp437ToUtf8(high)), high);
}

TEST(Cp437Test, Utf8ToCp437) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"Café ½ ░", "Caf\x82 \xab \xb0"},
      {"€ and ☺", "? and ?"},       // no byte for the euro; smileys are not typed
      {"a\xffz", "a?z"},            // not UTF-8 at all
      {"\xc3", "?"},                // cut short
      {"\xc0\xa9", "?"},            // overlong form of a plain character
      {"\xf0\x9f\x98\x80!", "?!"},  // outside the basic plane
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace qcc
