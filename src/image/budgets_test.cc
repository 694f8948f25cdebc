/*
 * Checks budgets from the text of an amount to the verdict on an image. The first tests feed texts
 * to parseAmount and turn what it takes into bytes with bytesOf; the later ones build an
 * ImageResult by hand, since applyBudgets needs no file, and look at the outcome, failures and
 * findings it leaves there. Many rows sit right at a limit, one byte or one decimal place apart,
 * so a change in rounding or in an overflow check shows up here.
 */
#include "image/budgets.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseAmount, TakesBytesUnitsAndShares) {
  // The second value is what the amount comes to when the whole is 16384000, which matters for
  // shares alone. 2.5% is 250 basis points: 16384000 splits into 1638 and 4000, giving 1638 * 250
  // + 4000 * 250 / 10000 = 409600. The row with nine places after 8589934591 ends one byte below
  // the largest 64-bit value.
  const std::pair<std::string_view, std::int64_t> cases[] = {
      {"65536", 65536},
      {"0", 0},
      {"64KiB", 65536},
      {"64K", 65536},
      {"64KB", 64000},
      {"1MiB", 1048576},
      {"1M", 1048576},
      {"1MB", 1000000},
      {"2GiB", 2147483648},
      {"2G", 2147483648},
      {"2GB", 2000000000},
      {"1.5MiB", 1572864},
      {"1.5K", 1536},
      {"0.5KB", 500},
      {"1.000976562K", 1024},  // rounded down from 1024.9994...
      {"1.001K", 1025},        // rounded down from 1025.024
      {"0.999999999G", 1073741822},
      {"0.000000001KiB", 0},
      {"8589934591G", 9223372035781033984},
      {"8589934591.999999999G", 9223372036854775806},
      {"9223372036854775807", 9223372036854775807},
      {"5%", 819200},  // of 16384000
      {"2.5%", 409600},
      {"0.01%", 1638},
      {"100%", 16384000},
  };
  for (const auto& [text, of16384000] : cases) {
    const std::optional<Amount> amount = parseAmount(text);
    // Stops the test here, since the next line dereferences the amount.
    ASSERT_TRUE(amount) << text;
    EXPECT_EQ(bytesOf(*amount, 16384000), of16384000) << text;
  }
}

TEST(ParseAmount, RefusesWhatIsNoAmount) {
  // Some rows are one step past a limit: 1.0000000001K has ten places where nine are allowed,
  // 0.125% has three where two are, and 8589934592G is exactly 2 to the 63rd. In
  // 9223372036854775.808KB neither part is too large alone, but their sum is one byte too many. A
  // plain 1.5 fails because a number without a unit may have no places.
  for (const std::string_view text : {"",
                                      "KiB",
                                      "K",
                                      "%",
                                      "-1",
                                      "+5",
                                      "5 KiB",
                                      "64kib",
                                      "64k",
                                      "64kb",
                                      "64Kb",
                                      "64KiB ",
                                      "64B",
                                      "64T",
                                      "1.5",
                                      "1.",
                                      ".5K",
                                      "1.5.5M",
                                      "1..5M",
                                      "1.0000000001K",
                                      "-1.5M",
                                      "5.%",
                                      ".5%",
                                      "0.125%",
                                      "5%%",
                                      "1000001%",
                                      "9223372036854775808",
                                      "8589934592GiB",
                                      "8589934592G",
                                      "9223372036854775.808KB",
                                      "0x10"}) {
    EXPECT_FALSE(parseAmount(text)) << text;
  }
}

TEST(BytesOf, AShareOfTheLargestSizesDoesNotOverflow) {
  const Amount all = *parseAmount("1000000%");
  // A million percent is 100000000 basis points, too many to multiply by the high part of 2 to the
  // 62nd, so the result stops at the largest value instead of wrapping.
  EXPECT_EQ(bytesOf(all, std::int64_t{1} << 62), std::numeric_limits<std::int64_t>::max());
  // Here the high part gives 2305843009213690000 and the low part, 7904, adds 3952, which makes
  // exactly half.
  EXPECT_EQ(bytesOf(*parseAmount("50%"), std::int64_t{1} << 62), std::int64_t{1} << 61);
}

// A result that has passed its checks so far, with no failures and no baseline. The size is not
// compared with the maximum, so a test may pass one that is larger and set the outcome itself.
ImageResult fitting(std::int64_t size) {
  return {.size = size, .maxRomSize = 16384000, .outcome = ImageOutcome::kFits};
}

// On both sides of the line, in bytes, units and a share; the KiB the report
// shows give way to bytes where they would hide the difference.
TEST(ApplyBudgets, FailsAnImageWithLessFreeSpaceThanAsked) {
  // With 800KiB and 819199 bytes free, the room shown in KiB is 16000 - 15200 = 800, the same as
  // asked, so the finding switches to bytes. With 98304 bytes free it is 96 against 800, and KiB
  // are kept.
  const struct {
    const char* minFree;
    std::int64_t size;
    const char* finding;  // none when the image keeps its room
  } cases[] = {
      {"819200", 16384000 - 819200, nullptr},
      {"819200", 16384000 - 819199,
       "819199 bytes free, less than the 819200 bytes asked by -min-free"},
      {"800KiB", 16384000 - 819200, nullptr},
      {"800KiB", 16384000 - 98304, "96 KiB free, less than the 800 KiB asked by -min-free"},
      {"800KiB", 16384000 - 819199, "819199 bytes free, less than the 800 KiB asked by -min-free"},
      {"5%", 16384000 - 819200, nullptr},
      {"5%", 16384000 - 98304, "96 KiB free, less than the 5% (800 KiB) asked by -min-free"},
      {"5%", 16384000 - 819199,
       "819199 bytes free, less than the 5% (819200 bytes) asked by -min-free"},
      {"1MiB", 16384000 - 1047552, "1023 KiB free, less than the 1 MiB asked by -min-free"},
      {"1.5M", 16384000 - 1572864, nullptr},
      {"1.5M", 16384000 - 1047552, "1023 KiB free, less than the 1.5 MiB asked by -min-free"},
      {"800KB", 16384000 - 800000, nullptr},
      {"800KB", 16384000 - 98304, "96 KiB free, less than the 800 KB asked by -min-free"},
  };
  for (const auto& c : cases) {
    ImageResult result = fitting(c.size);
    // maxGrowth stays unset, so only the free space is measured.
    applyBudgets({.minFree = parseAmount(c.minFree)}, result);
    if (!c.finding) {
      EXPECT_EQ(result.outcome, ImageOutcome::kFits) << c.minFree << " " << c.size;
      // Meeting a budget must leave no trace, in the list as well as in the outcome.
      EXPECT_TRUE(result.failures.empty());
      continue;
    }
    EXPECT_EQ(result.outcome, ImageOutcome::kLowHeadroom) << c.minFree << " " << c.size;
    EXPECT_EQ(result.failures, std::vector{ImageOutcome::kLowHeadroom});
    EXPECT_EQ(result.headroomFinding, c.finding);
  }
}

// Between the extremes of what a file and a baseline can hold, in every kind
// of amount: nothing overflows (the sanitizer build runs this), and growth
// fails only where there is some beyond what is allowed.
TEST(ApplyBudgets, MeasuresGrowthBetweenTheLargestSizes) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  // A share of an empty baseline is 0 bytes, so even 1000000% allows no growth from 0; from 1 byte
  // it allows 10000. In the last row the baseline is 2 to the 62nd and the growth one byte less
  // than that, just within 100%.
  const struct {
    std::int64_t size;
    std::int64_t baselineSize;
    const char* maxGrowth;
    bool grewTooMuch;
  } cases[] = {
      {kLargest, 0, "0", true},
      {kLargest, 0, "1000000%", true},
      {kLargest, 0, "8GiB", true},
      {0, kLargest, "0", false},
      {0, kLargest, "1000000%", false},
      {kLargest, kLargest, "0", false},
      {kLargest, 1, "1000000%", true},
      {kLargest, kLargest - 1, "1", false},
      {kLargest, kLargest / 2 + 1, "100%", false},
  };
  for (const auto& c : cases) {
    // Most of these sizes are far over the maximum that fitting sets, which does not matter here:
    // growth is measured whether or not the image fits.
    ImageResult result = fitting(c.size);
    result.baselineSize = c.baselineSize;
    applyBudgets({.maxGrowth = parseAmount(c.maxGrowth)}, result);
    EXPECT_EQ(result.outcome == ImageOutcome::kGrewTooMuch, c.grewTooMuch)
        << c.size << " " << c.baselineSize << " " << c.maxGrowth;
  }
}

// A failure that is worse keeps its outcome; the budget only adds its own.
TEST(ApplyBudgets, LeavesOtherFailuresTheirOutcome) {
  const Budgets budgets{.minFree = parseAmount("5%")};
  // One byte over the maximum: there is no free space to measure, so the budget adds no failure of
  // its own.
  ImageResult tooLarge = fitting(16384001);
  tooLarge.outcome = ImageOutcome::kTooLarge;
  tooLarge.failures = {ImageOutcome::kTooLarge};
  applyBudgets(budgets, tooLarge);
  EXPECT_EQ(tooLarge.outcome, ImageOutcome::kTooLarge);
  EXPECT_EQ(tooLarge.failures, std::vector{ImageOutcome::kTooLarge});
  // Exactly the maximum still counts as fitting, with 0 bytes free against the 819200 asked. The
  // budget is therefore broken and listed second, while the outcome stays, because only kFits is
  // ever replaced.
  ImageResult corrupt = fitting(16384000);
  corrupt.outcome = ImageOutcome::kCorrupt;
  corrupt.failures = {ImageOutcome::kCorrupt};
  applyBudgets(budgets, corrupt);
  EXPECT_EQ(corrupt.outcome, ImageOutcome::kCorrupt);
  EXPECT_EQ(corrupt.failures, (std::vector{ImageOutcome::kCorrupt, ImageOutcome::kLowHeadroom}));
  // Without a maximum a share has nothing to be taken of, so the free space check must be passed
  // over.
  ImageResult unknown{.outcome = ImageOutcome::kUnknownProduct};
  applyBudgets(budgets, unknown);
  EXPECT_EQ(unknown.outcome, ImageOutcome::kUnknownProduct);
}

}  // namespace
