#include "report/json_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/utf8.h"
#include "report/json_text.h"
#include "report/name_hex.h"

namespace {

namespace fs = std::filesystem;

// Read in binary, so that no line end is translated and the comparison is byte for byte.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whichever byte of a name needs escaping, and wherever it stands: the
// writer looks at eight bytes at a time, the last eight overlapping the ones
// before, and at a name shorter than eight a byte at a time.
TEST(JsonReport, WritesAByteThatNeedsEscapingAnywhereInANameAsNlohmannDoes) {
  for (const char byte : {'"', '\\', '\t', '\x01', '\x1f', ' ', '~', '\x7f', '\x80', '\xff'}) {
    for (std::size_t length = 1; length < 20; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string name(length, 'a');
        name[at] = byte;
        std::string object;
        appendImageJson(object, {.kind = ResultKind::kChecked, .name = name});
        const std::string hex = isUtf8(name) ? "" : R"(,"romHex":")" + hexOf(name) + '"';
        EXPECT_NE(object.find(R"("rom":)" + jsonText(Json(name)) + hex + ","), std::string::npos)
            << static_cast<int>(static_cast<unsigned char>(byte)) << " at " << at << " of "
            << length;
      }
    }
  }
}

// Every name is written byte for byte as nlohmann writes it, whatever it
// holds, and beside it its bytes when it is not UTF-8; the report parses.
TEST(JsonReport, WritesEachNameAsNlohmannDoesAndItsBytesWhenNotUtf8) {
  // The name with a NUL gives its length, 8, since a plain literal would end at the NUL.
  const std::string names[] = {
      "fw.trx",          R"(a"b.trx)",  R"(back\slash.trx)", "tab\there.trx",
      "line\n.trx",      "ctl\x01.trx", "del\x7f.trx",       "~ and space.trx",
      "Prüfung.trx",     "日本.trx",    "bad\xfe\xff.trx",   std::string("nul\0.trx", 8),
      "cut\xe6\x97.trx",
  };
  // The random number keeps test runs at the same time from sharing a file.
  const fs::path file =
      fs::temp_directory_path() / ("rsv-json-" + std::to_string(std::random_device{}()) + ".json");
  Result<ReportFile> out = openReportFile(file.string());
  ASSERT_FALSE(out.error) << out.error.text;
  JsonReport report;
  report.out = std::move(out.value);
  for (const std::string& name : names) {
    addImage(report, {.kind = ResultKind::kChecked,
                      .path = "d/" + name,
                      .name = name,
                      .productId = name,
                      .size = 5,
                      .maxRomSize = 4,
                      .relativePath = name,
                      .outcome = ImageOutcome::kTooLarge,
                      .failures = {ImageOutcome::kTooLarge}});
  }
  ASSERT_FALSE(finishJson(report, {}, Verdict::kError, {}, ""));
  ASSERT_FALSE(commitReportFile(report.out));
  const std::string text = readFile(file);
  // Removed before the checks on its text, so that a failure among them leaves no file behind.
  fs::remove(file);

  const Json parsed = Json::parse(text);
  ASSERT_EQ(parsed["images"].size(), std::size(names));
  for (const std::string& name : names) {
    const std::string written = jsonText(Json(name));
    const std::string hex = isUtf8(name) ? "" : R"(,"romHex":")" + hexOf(name) + '"';
    EXPECT_NE(text.find(R"("rom":)" + written + hex + R"(,"productId":)" + written),
              std::string::npos)
        << written;
  }
  // Size 5 against a maximum of 4 leaves 4 - 5 = -1 free, hence 1 byte larger.
  const std::string members =
      R"x("size":5,"maxRomSize":4,"freeSize":-1,"outcome":"too-large",)x"
      R"x("findings":["image is 1 byte larger than MaxRomSize (5 > 4)"],"reason":null})x";
  EXPECT_NE(text.find(members), std::string::npos);
}

}  // namespace
