/*
 * Checks the HTML report from its smallest parts up: escaping and size texts, then one product's
 * map, then whole pages written to disk, then the content security policy. The page tests share a
 * fixture that gives each test its own folder and a report whose catalogue is already noted. They
 * add results, finish the page, commit it and only then read it back. Expected texts are mostly
 * looked for in order, each from where the last was found, so the tests pin the sequence of the
 * page's parts and leave the markup between them free.
 */
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "report/html_map.h"
#include "report/html_page.h"
#include "report/html_text.h"

namespace {

namespace fs = std::filesystem;

TEST(HtmlText, EscapesMarkupAndShowsWhatABrowserWouldObey) {
  // Each pair is the raw text and what must come out. "&lt;" has to become "&amp;lt;", since text
  // that already looks escaped is still outside text and must read as it was given.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fw image 1.trx", "fw image 1.trx"},
      {"</script><b>", "&lt;/script&gt;&lt;b&gt;"},
      {R"("onmouseover=alert(1) x=')", "&quot;onmouseover=alert(1) x=&#39;"},
      {"&lt;", "&amp;lt;"},
      {"line\nbreak\ttab\x1B[31m", "line⟨U+000A⟩break⟨U+0009⟩tab⟨U+001B⟩[31m"},
      {"fw\u202Egpj.trx", "fw⟨U+202E⟩gpj.trx"},  // shown, not turned around
      {"a\u200Bb\u2066c\u2069\uFEFF", "a⟨U+200B⟩b⟨U+2066⟩c⟨U+2069⟩⟨U+FEFF⟩"},
      {"\x7F\xC2\x85", "⟨U+007F⟩⟨U+0085⟩"},
      {"G\xE4rt", "G\xEF\xBF\xBDrt"},  // Windows-1252, not UTF-8
      {"Gärt 日本 😀", "Gärt 日本 😀"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(htmlText(text), escaped) << text;
}

TEST(ReadableSize, ShowsBytesAsPeopleReadThem) {
  // Each row is the bytes, then the text as a size and as a change. The steps at 1023 and 1024 pin
  // where the unit turns; 16384000 / 1048576 is 15.625, shown as 15.6. The lowest 64-bit value is
  // 2^63 below zero, which is 2^33 GiB, and catches a negation that overflows.
  const std::tuple<std::int64_t, std::string_view, std::string_view> cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1, "1 byte", "+1 byte"},
      {1023, "1023 bytes", "+1023 bytes"},
      {1024, "1 KiB", "+1 KiB"},
      {196608, "192 KiB", "+192 KiB"},
      {16384000, "15.6 MiB", "+15.6 MiB"},
      {14680064, "14 MiB", "+14 MiB"},
      {-8192, "-8 KiB", "-8 KiB"},
      {std::int64_t{3} << 29, "1.5 GiB", "+1.5 GiB"},
      {std::numeric_limits<std::int64_t>::min(), "-8589934592 GiB", "-8589934592 GiB"},
  };
  for (const auto& [bytes, size, change] : cases) {
    EXPECT_EQ(readableSize(bytes), size) << bytes;
    EXPECT_EQ(readableChange(bytes), change) << bytes;
  }
}

// Sizes given as text are hexadecimal: the flash is 0x1000000, or 16777216 bytes. The four
// partitions take 0x30000 + 3 * 0x10000 = 0x60000, or 393216 bytes, which leaves the 16384000 of
// MaxRomSize. BootEnv is left unset on purpose for the map test. The expected positions below all
// follow from these numbers, so a change here moves them.
OstrelRomConfig demoProduct() {
  return {.ProductId = "DEMO-1",
          .FlashSize = "1000000",
          .MaxRomSize = 0x1000000 - 0x60000,
          .Bootloader = "30000",
          .Config = "10000",
          .Factory = "10000",
          .Storage = "10000"};
}

// The map keeps the fullest few of any number of images, and counts all.
TEST(ProductMap, KeepsTheFullestImagesAndCountsThemAll) {
  ProductMap map = productMap(demoProduct());
  for (std::int64_t size = 1; size <= 100; ++size) {
    // The remainder makes the sizes rise and fall, so the fullest are spread over the whole run of
    // images instead of being the last eight added. The largest have remainder 6: 97 gives 6097,
    // 90 gives 6090, and so on down to 48 with 6048.
    addToMap(map, {.name = "fw-" + std::to_string(size) + ".trx", .size = size % 7 * 1000 + size});
  }
  EXPECT_EQ(map.images, 100);
  std::vector<std::int64_t> sizes;
  for (const MapImage& image : map.fullest) sizes.push_back(image.size);
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{6097, 6090, 6083, 6076, 6069, 6062, 6055, 6048}));
}

// The bars measure in bytes: each partition where the one before it ends,
// in the fixed order, those of no size left out; each image's fill from
// where the firmware area starts, never past the flash's end.
TEST(ProductMap, DrawsThePartitionsAndTheFillsInBytes) {
  ProductMap map = productMap(demoProduct());
  // The line for the least free space stands this far before the flash's end: 16777216 - 819200 =
  // 15958016.
  map.minFree = 819200;
  // Ten bytes over the maximum of 16384000: the text must say so, while the bar stops at the full
  // width of the area.
  addToMap(map, {.name = "big<1>.trx", .size = 16384010, .failure = "too large"});
  // Exactly half of the maximum. The baseline's mark stands at 393216 + 8000000 = 8393216, and the
  // growth of 192000 bytes reads as 187.5 KiB.
  addToMap(map, {.name = "ok.trx", .size = 8192000, .baselineSize = 8000000});
  const std::string html = renderMap(map);
  const std::vector<std::string> inOrder = {
      "<h3>DEMO-1</h3>",
      "flash 16 MiB, firmware area 15.6 MiB; 2 images",
      R"(<svg class="strip" viewBox="0 0 16777216 1" preserveAspectRatio="none" role="img" )",
      R"(aria-label="DEMO-1, flash 16 MiB: Bootloader 192 KiB, Config 64 KiB, Factory 64 KiB, )",
      R"(Storage 64 KiB, firmware area (image maximum) 15.6 MiB">)",
      R"(<rect class="p0" x="0" width="196608" height="1"><title>Bootloader: 192 KiB )",
      "(196608 bytes)</title></rect>",
      R"(<rect class="p2" x="196608" width="65536")",
      R"(<rect class="p3" x="262144" width="65536")",
      R"(<rect class="p4" x="327680" width="65536")",
      R"(<rect class="area" x="393216" width="16384000")",
      "<b class=\"word\">✗ too large</b> <code>big&lt;1&gt;.trx</code>",
      "15.6 MiB of 15.6 MiB (100.0%), 10 bytes over, -min-free 800 KiB",
      R"(<rect class="over" x="393216" width="16384000")",
      R"(<line class="minfree" x1="15958016" x2="15958016")",
      "<code>ok.trx</code> <span class=\"muted\">7.8 MiB of 15.6 MiB (50.0%), 7.8 MiB free, ",
      "-min-free 800 KiB, +187.5 KiB since the baseline (7.6 MiB)</span>",
      R"(role="img" aria-label="ok.trx: 7.8 MiB of 15.6 MiB)",
      R"(<rect class="used" x="393216" width="8192000")",
      R"(<line class="before" x1="8393216" x2="8393216")",
  };
  std::size_t at = 0;
  for (const std::string& part : inOrder) {
    // The search starts at the last match, not after it, so a part may be missing only if it comes
    // too early or not at all. The assertion stops the test at the first such part, as later
    // searches would have no place to start from.
    at = html.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\n" << html;
  }
  EXPECT_EQ(html.find("p1"), std::string::npos) << "BootEnv has no size";
}

// Owns a folder named after the running test, so that tests run side by side do not meet in it.
class HtmlPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::path(::testing::TempDir()) / (std::string("html-") + test->name());
    // A run that was cut short may have left files behind, and content() fails on any file it does
    // not expect.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Gives a report ready for rows, with DEMO-1 as its one product and no lint findings. The check
  // is an EXPECT because an ASSERT can only stand in a function that returns nothing.
  HtmlReport opened(HtmlRun run = {}) {
    Result<HtmlReport> report = openHtmlReport((folder / "page.html").string(), std::move(run));
    EXPECT_FALSE(report.error) << report.error.text;
    noteCatalogue(report.value, {.path = "products.json"}, {{"DEMO-1", demoProduct()}}, {});
    return std::move(report.value);
  }
  // The page once finished and put in place, with no spill left beside it.
  std::string content() {
    // Call this after commitReportFile. Whatever else still lies in the folder, such as a
    // temporary file, fails the test by its name.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename(), "page.html");
    }
    // Binary, so that line ends are compared as they were written on every platform.
    std::ifstream in(folder / "page.html", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
};

// A result for DEMO-1 with the same maximum as demoProduct(). An outcome other than kFits is also
// listed as the only failure; kNotChecked leaves the kind at its default, for the test to set.
ImageResult image(std::string relativePath, std::int64_t size,
                  ImageOutcome outcome = ImageOutcome::kFits) {
  ImageResult result{.productId = "DEMO-1",
                     .size = size,
                     .maxRomSize = 16384000,
                     .relativePath = std::move(relativePath),
                     .outcome = outcome};
  if (outcome != ImageOutcome::kNotChecked) result.kind = ResultKind::kChecked;
  if (outcome != ImageOutcome::kFits) result.failures = {outcome};
  return result;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Whatever the order they came in, the failing rows come first, each block
// of a table holding so many rows; what is gone, the catalogue's and the
// run's findings follow.
TEST_F(HtmlPage, PutsTheFailingRowsFirstInBlocksOfATable) {
  HtmlReport report = opened();
  // One row more than two blocks hold, so a third is needed. The expected "1001 images" below
  // relies on a block of 500 rows.
  const int rows = 2 * kHtmlRowsPerBlock + 1;
  for (int number = 0; number < rows; ++number) {
    // Numbers 99, 199 and so on to 999 fail: ten rows spread among the passing ones, which leaves
    // 991 that pass.
    const bool fails = number % 100 == 99;
    addRow(report, image("fw-" + std::to_string(number) + ".trx", fails ? 16384010 : 1024000,
                         fails ? ImageOutcome::kTooLarge : ImageOutcome::kFits));
  }
  // An entry that could not be swept belongs in a list of its own, so it must not raise the counts
  // of rows or of images. This local hides the fixture's folder only within this test; content()
  // still reads the member.
  ImageResult folder = image("locked", 0, ImageOutcome::kNotChecked);
  folder.kind = ResultKind::kUnswept;
  folder.failures.clear();
  folder.reason = "Permission denied";
  addRow(report, folder);
  addGone(report, {"old<1>.trx"});
  addRunFinding(report, "baseline b.json shares no image with <dir>");
  ASSERT_FALSE(finishHtml(report, {.images = rows}, Verdict::kError, {}, ""));
  ASSERT_FALSE(commitReportFile(report.out));
  const std::string page = content();
  EXPECT_EQ(count(page, "<div class=\"block\"><table>"), 3U);
  EXPECT_EQ(count(page, "<tr class=\"bad\">"), 10U);
  EXPECT_EQ(count(page, "<tr class=\"ok\">"), static_cast<std::size_t>(rows - 10));
  // The last failing row stands before the first passing one, so the two groups do not mix.
  EXPECT_LT(page.rfind("<tr class=\"bad\">"), page.find("<tr class=\"ok\">"));
  EXPECT_LT(page.find("fw-99.trx"), page.find("fw-199.trx"));
  // Both of these pass, and the map's eight places go to the ten larger failing images, so this
  // compares the table's rows: within a group they keep the order they were added in.
  EXPECT_LT(page.find("fw-0.trx"), page.find("fw-1.trx"));
  const std::vector<std::string> inOrder = {
      "<title>rom-size-validator: Error</title>",
      "<dd><code>products.json</code> (1 product, named by -c)</dd>",
      "<h2>Flash maps</h2>",
      "1001 images, the 8 fullest shown",
      "<h2>Entries not swept</h2>\n<ul>\n<li><code>locked</code>: Permission denied</li>",
      "<h2>Gone since the baseline</h2>\n<ul>\n<li><code>old&lt;1&gt;.trx</code></li>",
      "<h2>Run findings</h2>\n<ul>\n<li>baseline b.json shares no image with &lt;dir&gt;</li>",
      "<script>",
      "</html>\n"};
  std::size_t at = 0;
  for (const std::string& part : inOrder) {
    at = page.find(part, at);
    ASSERT_NE(at, std::string::npos) << part;
  }
}

// The top says the verdict and the problem that ended the run; written
// again, the page keeps its maps and rows under the new top.
TEST_F(HtmlPage, WrittenAgainKeepsTheRowsUnderANewTop) {
  HtmlReport report = opened(
      {.arguments = {"-d", "my roms", "-html", "it's.html"}, .baselinePath = "base<1>.json"});
  addRow(report, image("a.trx", 1024000));
  ASSERT_FALSE(finishHtml(report, {.images = 1, .fits = 1}, Verdict::kOk, {}, ""));
  const std::string rows = "<code>a.trx</code>";
  // The first page is finished but not yet committed, so the second can still take its place.
  ASSERT_FALSE(refinishHtml(report, {.images = 1, .fits = 1}, Verdict::kFatal,
                            {"write <out>: No space left on device"}, "roms/<b>.trx"));
  ASSERT_FALSE(commitReportFile(report.out));
  const std::string page = content();
  // One document type shows that the second page replaced the first and was not appended to it.
  EXPECT_EQ(count(page, "<!DOCTYPE html>"), 1U);
  EXPECT_EQ(count(page, rows), 2U) << "a row and the map's bar";
  EXPECT_NE(page.find("<title>rom-size-validator: fatal</title>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"problem\"><b>The run ended early:</b> write &lt;out&gt;: No "
                      "space left on device (at <code>roms/&lt;b&gt;.trx</code>)</p>"),
            std::string::npos);
  // For a shell, it's.html becomes 'it'\''s.html', and each quote then turns into &#39;. Plain
  // arguments such as -d stay unquoted.
  EXPECT_NE(
      page.find("<code>-d &#39;my roms&#39; -html &#39;it&#39;\\&#39;&#39;s.html&#39;</code>"),
      std::string::npos);
  EXPECT_NE(page.find("<dt>Baseline</dt><dd><code>base&lt;1&gt;.json</code></dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<th>Change</th>"), std::string::npos);
}

// Nothing but the page's own style sheet and script may run, and the page
// loads nothing: the policy names no source but their hashes.
TEST(HtmlPolicy, AllowsNothingFromOutside) {
  // A SHA-256 hash is 32 bytes, which Base64 writes as 43 characters and one "=". The whole policy
  // has to match, so an added source or directive fails the test.
  const std::regex allowed(
      "default-src 'none'; style-src 'sha256-[A-Za-z0-9+/]{43}='; script-src "
      "'sha256-[A-Za-z0-9+/]{43}='; img-src data:; base-uri 'none'; form-action 'none'");
  EXPECT_TRUE(std::regex_match(std::string(kHtmlPolicy), allowed)) << kHtmlPolicy;
}

}  // namespace
