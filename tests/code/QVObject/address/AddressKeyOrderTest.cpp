// The address key order on the pairs that decide a listing's order.
#include "QVObject/address/AddressKeyOrder.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(AddressKeyOrder, OrdersPrefixesBlanksKanaAndCase)
{
  const OrderCase cases[] = {
    {"ab", "ab", 0},
    {"", "", 0},
    {"", "a", -1},
    {"ab", "ab ", -1},          // a prefix sorts first
    {"ab", "abc", -1},
    {"ab ", "abc", -1},         // the blank sorts before every letter
    {"ab ", "ab!", -1},         // also before bytes below it
    {"ab\x01", "ab ", 1},
    {"\xEF\xBD\xB1", "A", -1},  // half-width katakana before ASCII
    {"A", "a", -1},             // upper case before lower case
    {"\xEF\xBD\xB1", "\xEF\xBD\xB2", -1},  // kana keep their order
    {"\xEF\xBE\x9D", "\xEF\xBD\xB1", 1},   // U+FF9D after U+FF71
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CompareAddressKeys(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(CompareAddressKeys(c.b, c.a), -c.expected) << c.b << " / " << c.a;
  }
}

}  // namespace
