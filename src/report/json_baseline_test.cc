#include "report/json_baseline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string report(const std::string& images, std::string_view verdict = "OK") {
  return R"({"tool":"rom-size-validator","version":"1.0.0","images":[)" + images +
         R"(],"verdict":")" + std::string(verdict) + R"("})";
}

std::string image(const std::string& relativePath, std::int64_t size) {
  return R"({"path":"r/)" + relativePath + R"(","relativePath":")" + relativePath + R"(","size":)" +
         std::to_string(size) + R"(,"outcome":"fits"})";
}

Result<Baseline> parse(const std::string& content) {
  std::istringstream in(content);
  return parseBaseline(in, "base.json");
}

// Paths that share their start, differ in letter case only or hold more
// than ASCII, in no order: each found by exactly its own path.
TEST(Baseline, MatchesEachImageByExactlyItsPath) {
  const Result<Baseline> parsed =
      parse(report(image("b.trx", 2) + "," + image("a.trx/b.trx", 3) + "," + image("a.trx", 1) +
                   "," + image("A.trx", 4) + "," + image("ü/x.trx", 5) + "," +
                   R"({"relativePath":"broken.trx","size":0,"outcome":"not-checked"},)" +
                   image("a.trx.bak", 6) + "," + image("z.trx", 7)));
  ASSERT_FALSE(parsed.error) << parsed.error.text;
  Baseline baseline = parsed.value;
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
  EXPECT_EQ(goneImages(baseline), (std::vector<std::string_view>{"b.trx", "a.trx.bak", "z.trx"}));
}

// The report is read a piece at a time: the images on either side of each
// piece's end are found all the same.
TEST(Baseline, ReadsAReportLargerThanAPiece) {
  const fs::path file = fs::temp_directory_path() /
                        ("rsv-baseline-" + std::to_string(std::random_device{}()) + ".json");
  constexpr int kImages = 4000;  // about four pieces
  const auto pathOf = [](int i) {
    return "release/" + std::to_string(i) + "/firmware-of-a-product-" + std::to_string(i) + ".trx";
  };
  std::string images;
  for (int i = 0; i < kImages; ++i) {
    if (i > 0) images += ',';
    images += image(pathOf(i), i);
  }
  std::ofstream(file, std::ios::binary) << report(images);
  Result<Baseline> baseline = readBaseline(file.string());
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
      // Its images stop where the run stopped: those after are not gone.
      {report(image("a.trx", 1), "fatal"),
       "baseline base.json: written by a run that ended early (verdict fatal), so images may be "
       "missing from it; make it with a run that ends in OK or Error"},
      {report(image("a.trx", 1), "maybe"), notOurs},
      {R"({"tool":"rom-size-validator","images":[]})", notOurs},
  };
  for (const auto& [content, message] : cases) {
    EXPECT_EQ(parse(content).error.text, message) << content;
  }
  EXPECT_FALSE(parse(report("")).error);
}

// Every size the report could not have written, each one entry of an
// otherwise good report: a size misread as another, or as none, would pass
// the image as new or compute its change from it.
TEST(Baseline, RefusesAnEntryWhoseSizeIsNoByteCount) {
  const std::string range = "size must be an integer from 0 to 9223372036854775807, not ";
  const std::string entry = R"(baseline base.json: images[1] "b.trx": )";
  const std::pair<std::string, std::string> cases[] = {
      {"-1", range + "-1"},
      {"-9223372036854775808", range + "-9223372036854775808"},
      {"9223372036854775808", range + "9223372036854775808"},
      {"18446744073709551616", range + "18446744073709551616"},
      {"100000.5", range + "100000.5"},
      {"1e5", range + "1e5"},
      {R"("100000")", range + R"("100000")"},
      {"null", range + "null"},
      {"true", range + "true"},
      {"[1]", range + "an array"},
      {R"({"bytes":1})", range + "an object"},
  };
  const auto entryWithSize = [](const std::string& size) {
    return R"({"relativePath":"b.trx","size":)" + size + R"(,"outcome":"fits"})";
  };
  for (const auto& [size, problem] : cases) {
    const std::string content =
        report(image("a.trx", 1) + "," + entryWithSize(size) + "," + image("c.trx", 3));
    EXPECT_EQ(parse(content).error.text, entry + problem) << size;
  }
  // Checked or not, every entry the report writes has its size.
  const std::pair<std::string, std::string> entries[] = {
      {R"({"relativePath":"b.trx","outcome":"fits"})", entry + "no size"},
      {R"({"relativePath":"b.trx","outcome":"not-checked"})", entry + "no size"},
      {R"({"relativePath":"b\u001b[2J.trx","size":-1})",
       "baseline base.json: images[1] \"b\uFFFD[2J.trx\": " + range + "-1"},
      {R"({"relativePath":"b\uFFFD.trx","relativePathHex":"62f","size":1})",
       "baseline base.json: images[1] \"b\uFFFD.trx\": relativePathHex must be the name's bytes "
       "in hexadecimal, not \"62f\""},
      {R"({"relativePath":"b\uFFFD.trx","relativePathHex":98,"size":1})",
       "baseline base.json: images[1] \"b\uFFFD.trx\": relativePathHex must be the name's bytes "
       "in hexadecimal, not 98"},
      {"7", "baseline base.json: images[1] must be an object, not 7"},
      {R"("b.trx")", "baseline base.json: images[1] must be an object, not \"b.trx\""},
  };
  for (const auto& [entryText, message] : entries) {
    EXPECT_EQ(parse(report(image("a.trx", 1) + "," + entryText)).error.text, message) << entryText;
  }
  // The extremes of the range are sizes.
  for (const std::string size : {"0", "9223372036854775807"}) {
    EXPECT_FALSE(parse(report(entryWithSize(size))).error) << size;
  }
}

// A name that is not UTF-8 reads as U+FFFD in the report's text; the bytes
// beside it are what an image is matched by.
TEST(Baseline, MatchesANameThatIsNotUtf8ByItsBytes) {
  Baseline baseline =
      parse(report(R"({"relativePath":"b\uFFFD.trx","relativePathHex":"62FF2e747278",)"
                   R"("size":5,"outcome":"fits"},)"
                   R"({"relativePath":"c\uFFFD.trx","relativePathHex":"63fe2e747278",)"
                   R"("size":6,"outcome":"fits"})"))
          .value;
  const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
      {"b\xff.trx", 5}, {"b\uFFFD.trx", {}}, {"b.trx", {}}};
  for (const auto& [path, size] : cases) {
    ImageResult result{.relativePath = std::string(path)};
    compareWithBaseline(baseline, result);
    EXPECT_EQ(result.baselineSize, size) << path;
  }
  EXPECT_EQ(goneImages(baseline), std::vector<std::string_view>{"c\xfe.trx"});
}

// A path listed twice is one image, found or gone once, with the size the
// later entry gives it.
TEST(Baseline, TakesAPathListedTwiceAsOneImage) {
  const std::string listed =
      report(image("a.trx", 1) + "," + image("b.trx", 2) + "," + image("a.trx", 3));
  Baseline found = parse(listed).value;
  ImageResult result{.relativePath = "a.trx"};
  compareWithBaseline(found, result);
  EXPECT_EQ(result.baselineSize, 3);
  EXPECT_EQ(goneImages(found), std::vector<std::string_view>{"b.trx"});
  EXPECT_EQ(goneImages(parse(listed).value), (std::vector<std::string_view>{"b.trx", "a.trx"}));
}

TEST(Baseline, SharesNoImageUntilTheRunMatchesOne) {
  Baseline baseline = parse(report(image("a.trx", 1) + "," + image("b.trx", 2))).value;
  ImageResult other{.relativePath = "release/a.trx"};
  compareWithBaseline(baseline, other);
  EXPECT_TRUE(sharesNoImage(baseline));
  ImageResult same{.relativePath = "b.trx"};
  compareWithBaseline(baseline, same);
  EXPECT_FALSE(sharesNoImage(baseline));
  // Nothing to compare with is no failed comparison.
  EXPECT_FALSE(sharesNoImage(parse(report("")).value));
}

}  // namespace
