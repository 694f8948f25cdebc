/*
 * Pins the exact text that textBlock and stoppedText give for an image: padding, KiB figures, Err
 * lines and the rules around them. Each test builds an ImageResult by hand, so no image file or
 * catalogue is read, and a change of a single space fails it. Tests about sizes start from
 * `checked`, which derives the outcome from the two sizes; the others fill in just the fields that
 * their block shows.
 */
#include "report/text_report.h"

#include <gtest/gtest.h>

namespace {

// The name field is 12 code points wide and is followed by one separating space. "Prüfung.trx" has
// 12 bytes but 11 code points, so it still gets one space of padding; a name of 20 characters gets
// none and stays whole. Each byte that is not part of valid UTF-8 counts as one, so the three
// bytes of the overlong form are followed by nine spaces.
TEST(TextBlock, PadsTheNameByCodePointsAndNeverCutsIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fw.trx", "fw.trx      "},
      {"", "            "},
      {"a-very-long-name.trx", "a-very-long-name.trx"},
      {"Prüfung.trx", "Prüfung.trx "},
      {"ß日本\xF0\x9F\x98\x80", "ß日本\xF0\x9F\x98\x80        "},
      {"\xFF\xC3", "\xFF\xC3          "},                // stray bytes: one each
      {"\xE0\x80\x80", "\xE0\x80\x80         "},         // overlong form
      {"\xED\xA0\x80", "\xED\xA0\x80         "},         // surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80        "},  // past U+10FFFF
      {"\xE6\x97", "\xE6\x97          "},                // cut short
  };
  for (const auto& [text, padded] : cases) {
    const ImageResult result{.path = "p", .name = std::string(text), .reason = "r"};
    EXPECT_EQ(textBlock(result), std::string(kOpeningRule) +
                                     "ROM          : " + std::string(padded) + " \nErr: p: r\n" +
                                     std::string(kClosingRule));
  }
}

// An image exactly as large as the maximum fits; one byte more makes it too large. No other
// outcome comes from here, so a test that needs one overwrites it.
ImageResult checked(std::int64_t max, std::int64_t size) {
  return {.kind = ResultKind::kChecked,
          .name = "fw.trx",
          .productId = "P",
          .size = size,
          .maxRomSize = max,
          .outcome = size <= max ? ImageOutcome::kFits : ImageOutcome::kTooLarge};
}

// 16384000 / 1024 is 16000 and 14680064 / 1024 is 14336, which leaves 1664. Figures are padded to
// five characters, so "1664" has two spaces before its unit and "16000" has one.
TEST(TextBlock, PrintsTheSizesInKiB) {
  ImageResult result = checked(16384000, 14680064);
  result.productId = "DEMO-1";
  EXPECT_EQ(textBlock(result),
            "|--------------------------------->\n"
            "ROM          : fw.trx       \n"
            "PID          : DEMO-1       \n"
            "MaxRomSize   : 16000 KiB\n"
            "Actual Size  : 14336 KiB\n"
            "Free Size    : 1664  KiB\n"
            "----------------------------------|\n\n");
}

// Free space is the difference of two figures already cut to whole KiB, so a small excess can show
// as 0. At 16384001 bytes both figures are 16000, and the extra line has to give the 1 byte; at
// 16385024 the figure is -1 and no extra line is needed. Division truncates toward zero: -1536
// becomes -1 and -500 becomes 0, where the excess is 100 + 500 = 600 bytes.
TEST(TextBlock, SaysWhatTheKiBHide) {
  struct Case {
    std::int64_t max, size;
    const char* freeLine;
    const char* extra;
  };
  const Case cases[] = {
      {16384000, 16384000, "Free Size    : 0     KiB\n", ""},
      {16384000, 16384001, "Free Size    : 0     KiB\n",
       "Err: image is 1 byte larger than MaxRomSize\n"},
      {16384000, 16384500, "Free Size    : 0     KiB\n",
       "Err: image is 500 bytes larger than MaxRomSize\n"},
      {16384000, 16385024, "Free Size    : -1    KiB\n", ""},
      {-1536, 0, "Free Size    : -1    KiB\n", ""},
      {-500, 100, "Free Size    : 0     KiB\n", "Err: image is 600 bytes larger than MaxRomSize\n"},
  };
  for (const Case& c : cases) {
    const std::string block = textBlock(checked(c.max, c.size));
    // The free line and the closing rule are matched as one piece, so an empty `extra` also proves
    // that no Err line stands between them.
    EXPECT_TRUE(block.ends_with(std::string(c.freeLine) + c.extra + std::string(kClosingRule)))
        << block;
  }
}

// Without a configured maximum there are no size lines. The empty product ID is still padded to
// the full field, and the findings follow the product's own error in their order.
TEST(TextBlock, NamesAnUnknownProductAndEachFinding) {
  const ImageResult result{.kind = ResultKind::kChecked,
                           .name = "a-long-image-name.trx",
                           .outcome = ImageOutcome::kUnknownProduct,
                           .findings = {"one", "two"}};
  EXPECT_EQ(textBlock(result),
            "|--------------------------------->\n"
            "ROM          : a-long-image-name.trx \n"
            "PID          :              \n"
            "Err: no PID config for PID: \n"
            "Err: one\n"
            "Err: two\n"
            "----------------------------------|\n\n");
}

TEST(StoppedText, AnImageThatWasNotCheckedKeepsOnlyItsOpeningRule) {
  // The problem's text appears in none of these results; a stopped check leaves the opening rule
  // alone, and the other two kinds leave nothing.
  EXPECT_EQ(stoppedText({.kind = ResultKind::kCheckStopped, .problem = {"EOF"}}), kOpeningRule);
  EXPECT_EQ(stoppedText({.kind = ResultKind::kUnchecked, .problem = {"open x: gone"}}), "");
  EXPECT_EQ(stoppedText({.kind = ResultKind::kUnswept, .problem = {"open x: denied"}}), "");
}

// A run that goes on shows what could not be checked by the path as reached.
TEST(TextBlock, NamesThePathAndReasonOfWhatWasNotChecked) {
  const ImageResult image{.path = "roms/a/fw.trx", .name = "fw.trx", .reason = "empty file"};
  EXPECT_EQ(textBlock(image),
            "|--------------------------------->\n"
            "ROM          : fw.trx       \n"
            "Err: roms/a/fw.trx: empty file\n"
            "----------------------------------|\n\n");
  // An entry that could not be swept is no image, so it gets one Err line without rules or a ROM
  // line.
  const ImageResult directory{
      .kind = ResultKind::kUnswept, .path = "roms/b", .name = "b", .reason = "Permission denied"};
  EXPECT_EQ(textBlock(directory), "Err: roms/b: Permission denied\n");
}

TEST(TextBlock, ShowsACorruptImagesSizesAndFindings) {
  ImageResult result = checked(16384000, 14680064);
  // Replaces the kFits that `checked` derived from the sizes: the image is small enough, yet its
  // findings must still follow the size lines.
  result.outcome = ImageOutcome::kCorrupt;
  result.findings = {"header checksum is 0x00000001, computed 0x00000002"};
  EXPECT_TRUE(
      textBlock(result).ends_with("Free Size    : 1664  KiB\n"
                                  "Err: header checksum is 0x00000001, computed 0x00000002\n"
                                  "----------------------------------|\n\n"));
}

}  // namespace
