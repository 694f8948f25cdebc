/*
 * Runs hex2int over one table of texts, each paired with its value, or with nullopt where it must
 * be refused.
 */
#include "catalogue/size_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex2Int, ReadsSignedHexadecimalWithinThirtyTwoBits) {
  // Both ends of the range are tried from either side: 7FFFFFFF and -80000000 have values,
  // 80000000 and -80000001 have none. Leading zeros add nothing, so sixteen digits may still mean
  // 16.
  const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
      {"", 0},
      {"0", 0},
      {"1000000", 16777216},
      {"aBcD", 0xABCD},
      {"+10", 16},
      {"-10000", -65536},
      {"7FFFFFFF", 2147483647},
      {"-80000000", -2147483648LL},
      {"0000000000000010", 16},
      {"80000000", std::nullopt},
      {"-80000001", std::nullopt},
      {"FFFFFFFFFFFFFFFFFFFF", std::nullopt},
      {"0x10000", std::nullopt},
      {"10 ", std::nullopt},
      {" 10", std::nullopt},
      {"1_000", std::nullopt},
      {"g", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(hex2int(text), value) << '"' << text << '"';
}

}  // namespace
