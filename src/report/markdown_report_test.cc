/*
 * Checks the Markdown report as exact text, byte for byte. The first tests call the text, code
 * cell and fill bar helpers directly with tables of input and expected output. The fixture's tests
 * build a whole document instead: a report is opened in a folder of its own, rows and findings are
 * added, then it is finished, committed and read back from disk. The last test writes one document
 * under shrinking limits and compares each cut version with the whole.
 */
#include "report/markdown_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/wording.h"

namespace {

namespace fs = std::filesystem;

// Escaping puts a backslash before punctuation that could be read as markup, while letters,
// digits, spaces and valid UTF-8 beyond ASCII pass unchanged. An input that already holds a
// backslash gets that one escaped too, so it cannot cancel the backslash put before the pipe after
// it.
TEST(MarkdownText, EscapesWhatCouldStartMarkupAndReplacesWhatALineCannotHold) {
  // Each control character, and the byte that is not UTF-8, becomes one U+FFFD, written here as EF
  // BF BD: "\r\t" gives two of them. The literals are split after \xBD because a hex escape takes
  // in every hex digit that follows, and the "b" of "break" is one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fw image 1", "fw image 1"},
      {"a|b", R"(a\|b)"},
      {"*bold* _it_ ~s~ `code`", R"(\*bold\* \_it\_ \~s\~ \`code\`)"},
      {"<img src=x onerror=alert(1)>", R"(\<img src\=x onerror\=alert\(1\)\>)"},
      {"[x](http://evil)", R"(\[x\]\(http\:\/\/evil\))"},
      {"www.evil.com a@b.c", R"(www\.evil\.com a\@b\.c)"},
      {"&lt; \\|", R"(\&lt\; \\\|)"},
      {"# not a heading", R"(\# not a heading)"},
      {"line\nbreak\r\ttab",
       "line\xEF\xBF\xBD"
       "break\xEF\xBF\xBD\xEF\xBF\xBD"
       "tab"},
      {"G\xE4rt", "G\xEF\xBF\xBDrt"},  // Windows-1252, not UTF-8
      {"Gärt 日本", "Gärt 日本"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(markdownText(text), escaped) << text;
}

// The fence is one backtick longer than the longest run inside: the name with a run of two gets a
// fence of three. A name that starts or ends with a backtick, or starts with a space, is padded
// with one space on both sides, which Markdown strips again. Inside a table only the pipe needs a
// backslash, even in code, so other markup stays as it is.
TEST(MarkdownCodeCell, ShowsTheNameAsCodeThatNoBacktickOrPipeEnds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a/fw.trx", "`a/fw.trx`"},
      {"*_<b>[x]", "`*_<b>[x]`"},
      {"a|b", R"(`a\|b`)"},
      {R"(a\|b)", R"(`a\\|b`)"},
      {"a`b``c", "```a`b``c```"},
      {"`edge`", "`` `edge` ``"},
      {" space", "`  space `"},
      {"two\nlines", "`two\xEF\xBF\xBDlines`"},
      {"", ""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(markdownCodeCell(text), cell) << text;
}

// The percentage is cut, not rounded, up to the limit and rounded up beyond it, so 100.0% stands
// for an exact fit alone: 15360000 of 16384000 is 93.75%, shown as 93.7%, and one byte too many
// shows 100.1%. The bar fills one block for each whole tenth and stops at ten. The sizes near 2^62
// would overflow 64 bits if simply multiplied by 1000, and a maximum of 0 gives no bar.
TEST(FillBar, ShowsTheShareUsedWithoutCrossingTheLimit) {
  const std::tuple<std::int64_t, std::int64_t, std::string_view> cases[] = {
      {15360000, 16384000, "█████████░ 93.7%"},
      {0, 16384000, "░░░░░░░░░░ 0.0%"},
      {16384000 - 1, 16384000, "█████████░ 99.9%"},  // fits: never 100.0%
      {16384000, 16384000, "██████████ 100.0%"},
      {16384000 + 1, 16384000, "██████████ 100.1%"},  // too large: never 100.0%
      {3 * 16384000, 16384000, "██████████ 300.0%"},
      {std::int64_t{1} << 62, std::int64_t{1} << 61, "██████████ 200.0%"},
      {100, 0, ""},
  };
  for (const auto& [size, maximum, bar] : cases) {
    EXPECT_EQ(fillBar(size, maximum), bar) << size << " of " << maximum;
  }
}

// Gives each test a folder named after it, so that tests of this fixture do not meet in one
// summary.md.
class MarkdownDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::path(::testing::TempDir()) / (std::string("markdown-") + test->name());
    // A run that was killed may have left its folder behind, and an old file there would fail the
    // check for leftovers.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // What the report at summary.md holds once finished and put in place, with
  // no spill left beside it.
  std::string finished(MarkdownReport& report, const ImageCounts& counts, Verdict verdict,
                       const Error& problem = {}, const std::string& entry = "") {
    EXPECT_FALSE(finishMarkdown(report, counts, verdict, problem, entry));
    EXPECT_FALSE(commitReportFile(report.out));
    // An empty folder would pass this loop, but the text read below would then be empty and fail
    // the caller's comparison. The loop's `entry` hides the parameter, which has been used by now.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename(), "summary.md");
    }
    // Binary mode keeps the line ends as written, so the comparison sees the file's real bytes on
    // every platform.
    std::ifstream in(folder / "summary.md", std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  MarkdownReport opened(std::int64_t limit = 0) {
    Result<MarkdownReport> report = openMarkdownReport((folder / "summary.md").string(), limit);
    EXPECT_FALSE(report.error) << report.error.text;
    return std::move(report.value);
  }

  fs::path folder;
};

// A checked image of a product with room for 16384000 bytes, which is 16000 KiB. An outcome other
// than kFits is also listed as the one failure. The result counts as compared, so no `before`
// means the image is new since the baseline.
ImageResult image(std::string relativePath, std::int64_t size, std::optional<std::int64_t> before,
                  ImageOutcome outcome = ImageOutcome::kFits) {
  ImageResult result{.kind = ResultKind::kChecked,
                     .productId = "DEMO-1",
                     .size = size,
                     .maxRomSize = 16384000,
                     .relativePath = std::move(relativePath),
                     .outcome = outcome,
                     .compared = true,
                     .baselineSize = before};
  if (outcome != ImageOutcome::kFits) result.failures = {outcome};
  return result;
}

// Whatever the order they came in, the failing rows and everything else that
// went wrong come first, and the rows that fit fold away below them.
TEST_F(MarkdownDocument, PutsWhatWentWrongFirst) {
  // The image that fits goes in first, so the expected order can only come from sorting by
  // outcome; the failing rows keep the order in which they were added.
  MarkdownReport report = opened();
  addCatalogueFindings(report, "products.json",
                       {{.at = {2, 5}, .productId = "A", .message = "unknown key"}});
  addRow(report, image("a.trx", 15360000, 15000000));
  // Ten bytes over still shows as 16000 KiB with 0 KiB free, so only the bar's 100.1% and the
  // finding reveal the excess.
  ImageResult big = image("b/big.trx", 16384010, std::nullopt, ImageOutcome::kTooLarge);
  addRow(report, big);
  ImageResult unknown = image("c.trx", 4096, 4096, ImageOutcome::kUnknownProduct);
  unknown.productId = "X|Y";
  // Without a maximum, the Maximum, Free and Used cells stay empty, while size and change are
  // still shown.
  unknown.maxRomSize.reset();
  addRow(report, unknown);
  ImageResult empty = image("d.trx", 0, 2048, ImageOutcome::kNotChecked);
  // A stopped check shows no sizes and no change, although a baseline size is set; its reason
  // stands in for the findings.
  empty.kind = ResultKind::kCheckStopped;
  empty.failures.clear();
  empty.reason = "empty file";
  addRow(report, empty);
  addGone(report, {"old.trx"});
  addRunFinding(report, "no image (*.trx) found");
  // The heading takes its numbers from these counts, not from the rows, so they have to match the
  // rows added above.
  const ImageCounts counts{
      .images = 4, .fits = 1, .failed = 2, .tooLarge = 1, .unknownProduct = 1, .notChecked = 1};
  EXPECT_EQ(finished(report, counts, Verdict::kError),
            "### rom-size-validator: Error\n"
            "\n"
            "checked 4 images: 1 fit, 1 too large, 1 unknown product, 1 not checked\n"
            "\n"
            "#### Failing images\n"
            "\n"
            "| Image | Product | Size | Maximum | Free | Used | Change | Findings |\n"
            "| :-- | :-- | --: | --: | --: | :-- | --: | :-- |\n"
            "| `b/big.trx` | `DEMO-1` | 16000 KiB | 16000 KiB | 0 KiB | ██████████ 100.1% | new "
            "| image is 10 bytes larger than MaxRomSize \\(16384010 \\> 16384000\\) |\n"
            "| `c.trx` | `X\\|Y` | 4 KiB |  |  |  | 0 KiB | no PID config for PID\\: X\\|Y |\n"
            "| `d.trx` | `DEMO-1` |  |  |  |  |  | empty file |\n"
            "\n"
            "#### Gone since the baseline\n"
            "\n"
            "| Image |\n"
            "| :-- |\n"
            "| `old.trx` |\n"
            "\n"
            "#### Catalogue findings\n"
            "\n"
            "| Place | Finding |\n"
            "| :-- | :-- |\n"
            "| `products.json:2:5` | product \\\"A\\\"\\: unknown key |\n"
            "\n"
            "#### Run findings\n"
            "\n"
            "- no image \\(\\*\\.trx\\) found\n"
            "\n"
            "<details><summary>1 image fits</summary>\n"
            "\n"
            "| Image | Product | Size | Maximum | Free | Used | Change |\n"
            "| :-- | :-- | --: | --: | --: | :-- | --: |\n"
            "| `a.trx` | `DEMO-1` | 15000 KiB | 16000 KiB | 1000 KiB | █████████░ 93.7% | +352 KiB "
            "|\n"
            "\n"
            "</details>\n");
}

// Without a baseline there is no change column; with nothing wrong the
// images stand open.
TEST_F(MarkdownDocument, ShowsTheImagesOpenWhenNothingWentWrong) {
  MarkdownReport report = opened();
  ImageResult fits = image("fw.trx", 1024, std::nullopt);
  // This flag, not the missing baseline size, drops the Change column; a compared image without a
  // baseline size would be shown as new.
  fits.compared = false;
  addRow(report, fits);
  EXPECT_EQ(finished(report, {.images = 1, .fits = 1}, Verdict::kOk),
            "### rom-size-validator: OK\n"
            "\n"
            "checked 1 image: 1 fit, 0 too large, 0 unknown products\n"
            "\n"
            "#### Images\n"
            "\n"
            "| Image | Product | Size | Maximum | Free | Used |\n"
            "| :-- | :-- | --: | --: | --: | :-- |\n"
            "| `fw.trx` | `DEMO-1` | 1 KiB | 16000 KiB | 15999 KiB | ░░░░░░░░░░ 0.0% |\n");
}

TEST_F(MarkdownDocument, NamesTheProblemThatEndedTheRun) {
  MarkdownReport report = opened();
  // With no rows added there is no table at all, and both the problem and the entry it is about
  // are escaped like any other text.
  EXPECT_EQ(finished(report, {}, Verdict::kFatal, {"file [x_1.trx] is not a valid image."},
                     "roms/x_1.trx"),
            "### rom-size-validator: fatal\n"
            "\n"
            "checked 0 images: 0 fit, 0 too large, 0 unknown products\n"
            "\n"
            "**The run ended early:** file \\[x\\_1\\.trx\\] is not a valid image\\. (at "
            "roms\\/x\\_1\\.trx)\n");
}

}  // namespace

// A document cut to its limit shows the first rows, failing ones first, and
// a closing line with the number left out; one that fits shows every row.
TEST_F(MarkdownDocument, KeepsWithinItsLimit) {
  // Two failing images, one named beyond ASCII, whose characters are fewer
  // than its bytes, and three that fit.
  const auto document = [&](std::int64_t limit) {
    // Every call writes to the same path, so each document replaces the one before it.
    MarkdownReport report = opened(limit);
    addRow(report, image("a.trx", 15360000, 15000000));
    addRow(report, image("b/größer.trx", 16384010, std::nullopt, ImageOutcome::kTooLarge));
    ImageResult unknown = image("c.trx", 4096, 4096, ImageOutcome::kUnknownProduct);
    unknown.maxRomSize.reset();
    addRow(report, unknown);
    addRow(report, image("d.trx", 1024, 1024));
    addRow(report, image("e.trx", 2048, 1024));
    return finished(report,
                    {.images = 5, .fits = 3, .failed = 2, .tooLarge = 1, .unknownProduct = 1},
                    Verdict::kError);
  };
  const std::string whole = document(0);
  const auto length = static_cast<std::int64_t>(characterCount(whole));
  // The limits below are chosen for this length; if the layout changes, this stops the test before
  // they mislead.
  ASSERT_EQ(length, 878);
  // The limit is inclusive: a document of exactly that many characters is not cut.
  EXPECT_EQ(document(length), whole);
  const std::string heading =
      "### rom-size-validator: Error\n\nchecked 5 images: 3 fit, 1 too large, 1 unknown product\n";
  struct Case {
    std::int64_t limit;
    std::int64_t leftOut;  // rows, of five
  };
  // The whole but one character, which the closing line takes room from;
  // room for the failing rows; for one; for none; and for less than the
  // heading and the closing line, which are shown all the same.
  for (const Case c : {Case{877, 2}, {800, 3}, {500, 4}, {400, 5}, {1, 5}}) {
    // At 877 the closing line needs more room than the one missing character, so two rows go; at
    // 800 the two failing rows are what remains.
    const std::string cut = document(c.limit);
    const std::string closing = "\n_" + std::to_string(c.leftOut) +
                                (c.leftOut == 1 ? " row is" : " rows are") +
                                " left out to keep this summary within " + std::to_string(c.limit) +
                                " characters; the JSON report has them all._\n";
    EXPECT_TRUE(cut.starts_with(heading)) << c.limit;
    ASSERT_TRUE(cut.ends_with(closing)) << c.limit << "\n" << cut;
    // The heading takes 87 characters and the shortest closing line, the one for a limit of 1,
    // takes 95. Together they make 182, the least a cut document can have, so a smaller limit is
    // exceeded.
    EXPECT_LE(static_cast<std::int64_t>(characterCount(cut)), std::max<std::int64_t>(c.limit, 182))
        << c.limit;
    // The rows shown are the first ones, each line as it stands in the whole.
    std::istringstream wholeLines(whole);
    // The assertion on the ending has to come first: without it this length could wrap below zero.
    std::istringstream cutLines(cut.substr(0, cut.size() - closing.size()));
    bool rowLeftOut = false;
    std::string wholeLine;
    // Walks both texts in step, skipping lines of the whole until one equals the cut's line. Image
    // rows start with a pipe and a backtick, unlike table headings, so skipping one means a row
    // was left out, and any row shown after that would not be among the first ones.
    for (std::string line; std::getline(cutLines, line);) {
      while (std::getline(wholeLines, wholeLine) && wholeLine != line) {
        rowLeftOut = rowLeftOut || wholeLine.starts_with("| `");
      }
      EXPECT_EQ(wholeLine, line) << c.limit;
      EXPECT_FALSE(rowLeftOut && line.starts_with("| `")) << c.limit << ": " << line;
    }
  }
}
