/*
 * Pins the exact URI that sarifUri gives for relative and absolute paths, under POSIX and under
 * Windows rules.
 */
#include "report/sarif_report.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(SarifUri, EncodesWhatAUriCannotHoldAndMakesAbsolutePathsFileUris) {
  // Each case is a path, the rules to read it by and the URI expected. "a\b.trx" stands under both
  // rules, because only Windows splits it.
  const std::tuple<std::string_view, PathRules, std::string_view> cases[] = {
      {"demo-1/fw_1.0~rc.trx", PathRules::kPosix, "demo-1/fw_1.0~rc.trx"},
      {"release 2/fw#1?.trx", PathRules::kPosix, "release%202/fw%231%3F.trx"},
      {"100%/fw.trx", PathRules::kPosix, "100%25/fw.trx"},
      {"Gärt.trx", PathRules::kPosix, "G%C3%A4rt.trx"},
      {"G\xE4rt.trx", PathRules::kPosix, "G%E4rt.trx"},  // Windows-1252, not UTF-8
      {"a\\b.trx", PathRules::kPosix, "a%5Cb.trx"},      // a name, not two
      {"/srv/ci/products.json", PathRules::kPosix, "file:///srv/ci/products.json"},
      {"a\\b.trx", PathRules::kWindows, "a/b.trx"},
      {"C:\\ci\\products.json", PathRules::kWindows, "file:///C:/ci/products.json"},
      {"C:/ci/products.json", PathRules::kWindows, "file:///C:/ci/products.json"},
      {"\\\\host\\share\\products.json", PathRules::kWindows, "file://host/share/products.json"},
      {"C:products.json", PathRules::kWindows, "C%3Aproducts.json"},  // relative to C:'s folder
  };
  // The path is streamed so that a failure names its case, and EXPECT_EQ lets the remaining cases
  // run.
  for (const auto& [path, rules, uri] : cases) EXPECT_EQ(sarifUri(path, rules), uri) << path;
}

}  // namespace
