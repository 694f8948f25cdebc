/*
 * Compares the report text byte for byte, spaces included, and the verdict beside it. The padding
 * is tested first on its own, since the report's lines are built from it; the sizes, the limit's
 * edges and an unknown product follow.
 */
#include "image/report.h"

#include <gtest/gtest.h>

namespace {

TEST(AppendPadded, CountsCodePointsAndNeverCuts) {
  // Padding is 12 less the code points: "ß日本" and an emoji make four, so eight spaces follow. An
  // invalid sequence counts byte by byte, so the three bytes of the overlong form get nine.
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
    std::string out = "> ";
    appendPadded(out, text, 12);
    EXPECT_EQ(out, "> " + std::string(padded));
  }
}

// The limit is the one field of the record that reportImage reads.
OstrelRomConfig productWithMax(std::int64_t max) {
  OstrelRomConfig product;
  product.MaxRomSize = max;
  return product;
}

TEST(ReportImage, PrintsTheSizesInKiB) {
  const OstrelRomConfig product = productWithMax(16384000);
  const ImageReport report = reportImage("fw.trx", "DEMO-1", &product, 14680064);
  EXPECT_EQ(report.lines,
            "ROM          : fw.trx       \n"
            "PID          : DEMO-1       \n"
            "MaxRomSize   : 16000 KiB\n"
            "Actual Size  : 14336 KiB\n"
            "Free Size    : 1664  KiB\n");
  EXPECT_TRUE(report.fits);
}

TEST(ReportImage, FitsExactlyWhenTheBytesFit) {
  struct Case {
    std::int64_t max, size;
    const char* freeLine;
    const char* extra;
    bool fits;
  };
  // Division truncates toward zero. 16384500 bytes show as 16000 KiB, leaving 0 free, so the extra
  // line must tell of the 500 bytes. At 16385024 the free size is already -1 and no such line
  // follows. A limit of -500 shows as 0 KiB, yet 100 bytes exceed it by 600.
  const Case cases[] = {
      {16384000, 16384000, "Free Size    : 0     KiB\n", "", true},
      {16384000, 16384500, "Free Size    : 0     KiB\n",
       "Err: image is 500 bytes larger than MaxRomSize\n", false},
      {16384000, 16385024, "Free Size    : -1    KiB\n", "", false},
      {-1536, 0, "Free Size    : -1    KiB\n", "", false},
      {-500, 100, "Free Size    : 0     KiB\n", "Err: image is 600 bytes larger than MaxRomSize\n",
       false},
  };
  for (const Case& c : cases) {
    const OstrelRomConfig product = productWithMax(c.max);
    const ImageReport report = reportImage("fw.trx", "P", &product, c.size);
    EXPECT_NE(report.lines.find(std::string(c.freeLine) + c.extra), std::string::npos)
        << report.lines;
    EXPECT_EQ(report.lines.ends_with(c.extra), true);
    EXPECT_EQ(report.fits, c.fits) << c.max << " " << c.size;
  }
}

TEST(ReportImage, UnknownProductNeverFits) {
  // Size 0 shows that the missing record alone decides the verdict; the 21-character name stays
  // whole.
  const ImageReport report = reportImage("a-long-image-name.trx", "", nullptr, 0);
  EXPECT_EQ(report.lines,
            "ROM          : a-long-image-name.trx \n"
            "PID          :              \n"
            "Err: no PID config for PID: \n");
  EXPECT_FALSE(report.fits);
}

}  // namespace
