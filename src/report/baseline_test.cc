/*
 * Builds small JSON reports as text, parses them from a string stream or a temporary file, and
 * looks paths up in the resulting baseline. The lookups share state: compareWithBaseline marks the
 * entry it matches, and goneImages lists what no lookup has marked, so its result depends on the
 * lookups made before it. The last test covers input that has to be refused, with the exact
 * message for each case.
 */
#include "report/baseline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The argument is the inside of the array: objects joined by commas, or an empty string for a
// report without images.
std::string report(const std::string& images) {
  return R"({"tool":"rom-size-validator","version":"1.0.0","images":[)" + images + "]}";
}

// The path goes into the JSON unescaped, so one with a quote or a backslash would make the report
// malformed.
std::string image(const std::string& relativePath, std::int64_t size) {
  return R"({"path":"r/)" + relativePath + R"(","relativePath":")" + relativePath + R"(","size":)" +
         std::to_string(size) + R"(,"outcome":"fits"})";
}

// The name "base.json" opens no file; it only turns up in error messages.
Result<Baseline> parse(const std::string& content) {
  std::istringstream in(content);
  return parseBaseline(in, "base.json");
}

// Paths that share their start, differ in letter case only or hold more
// than ASCII, in no order: each found by exactly its own path.
TEST(Baseline, MatchesEachImageByExactlyItsPath) {
  // The entry "broken.trx" has an outcome of not-checked and no size, so it must be neither
  // matched below nor listed as gone.
  const Result<Baseline> parsed =
      parse(report(image("b.trx", 2) + "," + image("a.trx/b.trx", 3) + "," + image("a.trx", 1) +
                   "," + image("A.trx", 4) + "," + image("ü/x.trx", 5) + "," +
                   R"({"relativePath":"broken.trx","outcome":"not-checked"},)" +
                   image("a.trx.bak", 6) + "," + image("z.trx", 7)));
  ASSERT_FALSE(parsed.error) << parsed.error.text;
  // A copy that can change, since each comparison marks the entry it finds.
  Baseline baseline = parsed.value;
  // The misses probe the edges of the sorted search: "0.trx" and "" sort before every entry, so
  // there is no predecessor to test, while "a.trx/" and "zz.trx" land right after an entry that is
  // close but not equal.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"a.trx", 1},       {"a.trx/b.trx", 3}, {"ü/x.trx", 5}, {"A.trx", 4},
      {"a.trx/", {}},     {"a.trx/b", {}},    {"a", {}},      {"", {}},
      {"broken.trx", {}}, {"zz.trx", {}},     {"0.trx", {}},  {"u/x.trx", {}},
  };
  for (const auto& [path, size] : cases) {
    ImageResult result{.relativePath = path};
    compareWithBaseline(baseline, result);
    EXPECT_TRUE(result.compared) << path;
    EXPECT_EQ(result.baselineSize, size) << path;
  }
  // Four of the seven sized entries were looked up with success; the other three come back in the
  // report's order, not in sorted order.
  EXPECT_EQ(goneImages(baseline), (std::vector<std::string_view>{"b.trx", "a.trx.bak", "z.trx"}));
}

// The report is read a piece at a time: the images on either side of each
// piece's end are found all the same.
TEST(Baseline, ReadsAReportLargerThanAPiece) {
  // The random number keeps test runs at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() /
                        ("rsv-baseline-" + std::to_string(std::random_device{}()) + ".json");
  constexpr int kImages = 4000;  // about four pieces
  const auto pathOf = [](int i) {
    return "release/" + std::to_string(i) + "/firmware-of-a-product-" + std::to_string(i) + ".trx";
  };
  std::string images;
  for (int i = 0; i < kImages; ++i) {
    if (i > 0) images += ',';
    // The size is the index, so a match with a neighbouring entry would show as a wrong size.
    images += image(pathOf(i), i);
  }
  // The stream is a temporary, closed at the end of this statement, so the whole report is in the
  // file before it is read.
  std::ofstream(file, std::ios::binary) << report(images);
  Result<Baseline> baseline = readBaseline(file.string());
  // Removed before the first assertion, which may leave the test early.
  fs::remove(file);
  ASSERT_FALSE(baseline.error) << baseline.error.text;
  for (int i = 0; i < kImages; ++i) {
    ImageResult result{.relativePath = pathOf(i)};
    compareWithBaseline(baseline.value, result);
    EXPECT_EQ(result.baselineSize, i) << pathOf(i);
  }
  EXPECT_EQ(goneImages(baseline.value), std::vector<std::string_view>{});
}

TEST(Baseline, RefusesWhatIsNoReportOfThisTool) {
  const std::string notOurs = "baseline base.json: not a JSON report of rom-size-validator";
  // The tool's name counts only as a member of the outermost object and only when it is equal as a
  // whole: a longer name, one inside an image and one inside an outer array are all refused. A
  // missing first brace and a stray bracket at the end make the JSON itself invalid.
  const std::pair<std::string, std::string> cases[] = {
      {"", notOurs},
      {R"({"images":[]})", notOurs},
      {R"({"tool":"rom-size-validator-ng","images":[]})", notOurs},
      {R"({"images":[{"tool":"rom-size-validator"}]})", notOurs},
      {R"([{"tool":"rom-size-validator"}])", notOurs},
      {report(image("a.trx", 1)).substr(1), notOurs},
      {report(image("a.trx", 1)) + "]", notOurs},
      {report(R"({"path":"r/a.trx","size":1})"),
       "baseline base.json: written by a version without relativePath, which images are matched "
       "by; make it again with this version"},
  };
  for (const auto& [content, message] : cases) {
    EXPECT_EQ(parse(content).error.text, message) << content;
  }
  // A report without images is still a valid baseline.
  EXPECT_FALSE(parse(report("")).error);
}

}  // namespace
