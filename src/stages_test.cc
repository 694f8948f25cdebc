/*
 * Checks how the work on a result is split between readyAhead and passOn. The tests call the two
 * directly and in order on one thread, with a default-built Reports whose counts show what was
 * passed on. They cover a result readied ahead, one that waits for a baseline, one never readied,
 * and one with a problem.
 */
#include "stages.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Serves as the limit for both free space and growth.
const Amount kKibibyte{.number = "1024", .bytes = 1024};

// 96 bytes free of 4096: less than a KiB, so -min-free 1024 fails it.
ImageResult fitting(std::int64_t size = 4000) {
  return {.kind = ResultKind::kChecked,
          .path = "roms/a.trx",
          .name = "a.trx",
          .productId = "P",
          .size = size,
          .maxRomSize = 4096,
          .relativePath = "a.trx",
          .outcome = ImageOutcome::kFits};
}

// Goes through the real parser rather than filling in a Baseline. The path "r/a.trx" differs from
// the "roms/a.trx" of `fitting`, while relativePath is the same in both, so the match cannot rest
// on the full path.
Baseline baselineOf(std::int64_t size) {
  std::istringstream report(
      R"({"tool":"rom-size-validator","version":"1.0.0","images":[{"path":"r/a.trx",)"
      R"("relativePath":"a.trx","size":)" +
      std::to_string(size) + R"(,"outcome":"fits"}],"verdict":"OK"})");
  Result<Baseline> baseline = parseBaseline(report, "base.json");
  EXPECT_FALSE(baseline.error) << baseline.error.text;
  return baseline.value;
}

// Met ahead, the budgets are not met again in turn.
TEST(Stages, ReadyAheadWhatDependsOnTheResultAlone) {
  // The budget must be met whether or not a text block is wanted; the block alone depends on the
  // flag.
  for (const bool textBlocks : {false, true}) {
    Stages stages{.budgets = {.minFree = kKibibyte}, .textBlocks = textBlocks};
    Reports reports;
    ImageResult result = fitting();
    readyAhead(stages, result);
    EXPECT_TRUE(result.readied);
    EXPECT_EQ(result.failures, std::vector{ImageOutcome::kLowHeadroom});
    EXPECT_EQ(!result.textAhead.empty(), textBlocks);
    if (textBlocks) {
      // The block names the budget's option, which shows that the budgets were applied before it
      // was written.
      EXPECT_NE(result.textAhead.find("-min-free"), std::string::npos);
    }
    const Result<bool> fits = passOn(stages, reports, OnProblem::kEnd, result);
    EXPECT_FALSE(fits.error);
    EXPECT_FALSE(fits.value);
    // Still a single entry after the turn, and a count of one below: the failure is neither
    // repeated nor lost.
    EXPECT_EQ(result.failures, std::vector{ImageOutcome::kLowHeadroom});
    EXPECT_EQ(reports.counts.lowHeadroom, 1);
  }
}

// Growth is measured since the baseline, which only the sweep's order matches.
TEST(Stages, LeaveToItsTurnWhatWaitsForTheBaseline) {
  Stages stages{.baseline = baselineOf(2000),
                .budgets = {.minFree = kKibibyte, .maxGrowth = kKibibyte},
                .textBlocks = true};
  Reports reports;
  ImageResult result = fitting();
  readyAhead(stages, result);
  // With a baseline present readyAhead leaves the result untouched, so even the free-space budget,
  // which needs no baseline, waits for passOn.
  EXPECT_FALSE(result.readied);
  EXPECT_EQ(result.textAhead, "");
  EXPECT_TRUE(result.failures.empty());
  EXPECT_FALSE(passOn(stages, reports, OnProblem::kEnd, result).value);
  EXPECT_EQ(result.baselineSize, 2000);
  // 4096 - 4000 leaves 96 bytes free and 4000 - 2000 is 2000 bytes of growth, so both limits of
  // 1024 are broken, with headroom listed first.
  EXPECT_EQ(result.failures, (std::vector{ImageOutcome::kLowHeadroom, ImageOutcome::kGrewTooMuch}));
  // The turn also marked the baseline's one image as found.
  EXPECT_TRUE(goneImages(*stages.baseline).empty());
}

// An image named on its own is checked on the sweep's thread: nothing readies it.
TEST(Stages, DoInTurnWhatWasNotReadied) {
  Stages stages{.budgets = {.minFree = kKibibyte}, .textBlocks = true};
  Reports reports;
  ImageResult result = fitting();
  EXPECT_FALSE(passOn(stages, reports, OnProblem::kEnd, result).value);
  EXPECT_EQ(result.failures, std::vector{ImageOutcome::kLowHeadroom});
  // 4096 - 1000 leaves 3096 bytes, well above the 1024 asked for, so this one passes.
  ImageResult roomy = fitting(1000);
  EXPECT_TRUE(passOn(stages, reports, OnProblem::kEnd, roomy).value);
  EXPECT_EQ(reports.counts.images, 2);
}

// Readied ahead or not, a problem ends the run, or is set aside as the
// image's own failing result, by what the run asks in its turn.
TEST(Stages, EndTheRunOnAProblemOrSetItAside) {
  for (const bool ahead : {false, true}) {
    for (const OnProblem onProblem : {OnProblem::kEnd, OnProblem::kSetAside}) {
      Stages stages{.budgets = {.minFree = kKibibyte}, .textBlocks = true};
      Reports reports;
      // `problem` and `reason` differ on purpose: the error that ends the run must carry the text
      // of `problem`.
      ImageResult result{.kind = ResultKind::kCheckStopped,
                         .path = "roms/a.trx",
                         .name = "a.trx",
                         .size = 4000,
                         .problem = {"read roms/a.trx: EOF"},
                         .reason = "empty file"};
      if (ahead) readyAhead(stages, result);
      const Result<bool> fits = passOn(stages, reports, onProblem, result);
      EXPECT_FALSE(fits.value);
      // A check that stopped yields no budget failure, although 1024 free bytes are asked for and
      // a size is set.
      EXPECT_TRUE(result.failures.empty());
      if (onProblem == OnProblem::kEnd) {
        EXPECT_EQ(fits.error.text, "read roms/a.trx: EOF");
        EXPECT_EQ(reports.entryAtFault, "roms/a.trx");
        // The entry that ends the run is named as the one at fault but is not counted as an image;
        // set aside, it counts as not checked.
        EXPECT_EQ(reports.counts.images, 0);
      } else {
        EXPECT_FALSE(fits.error) << fits.error.text;
        EXPECT_EQ(reports.counts.notChecked, 1);
      }
    }
  }
}

}  // namespace
