#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "report/verdict.h"

// The summary in GitHub-flavoured Markdown, for a pull request or a CI job's
// summary page. Its heading holds the verdict and the counts, known only at
// the end, so the rows wait until then in a temporary file of their own,
// never all in memory: each line there behind a letter naming its section.
// A pull request's comment holds only so many characters, so the document
// keeps within `limit`: what went wrong first, then the images that fit, as
// many as there is room for.
struct MarkdownReport {
  static constexpr std::size_t kSections = 5;
  ReportFile out;
  ReportFile spill;
  std::array<std::int64_t, kSections> lines{};       // by section, in the order shown
  std::array<std::int64_t, kSections> characters{};  // of those lines, each with its line end
  std::int64_t limit = 0;                            // in characters; 0: none
  bool compared = false;                             // the rows have a change column
  std::int64_t headingEnd = 0;                       // where the rows begin, once finished
};

// The spill goes beside `path`, or for "-" in the system's temporary folder;
// both are created at once, so that a run that could not write them ends
// before any image is checked.
Result<MarkdownReport> openMarkdownReport(const std::string& path, std::int64_t limit);

// Outside text (names, findings) shown as it is, wherever it stands: every
// ASCII punctuation character escaped, so that none starts markup, a link or
// a table cell, and what a line cannot hold (control characters, bytes that
// are not UTF-8) replaced by U+FFFD.
std::string markdownText(std::string_view text);
// A table cell that shows `text` as code; the same replacements.
std::string markdownCodeCell(std::string_view text);
// How full the flash is, in ten characters and a percentage truncated toward
// 100%, so that a full bar and "100.0%" mean the image fits exactly:
// "█████████░ 93.8%".
std::string fillBar(std::int64_t size, std::int64_t maximum);

// The rows wait in the spill, whose first failed write is remembered there.
// The findings of -lint in the catalogue at `path`.
void addCatalogueFindings(MarkdownReport& report, std::string_view path,
                          const std::vector<Finding>& findings);
void addRow(MarkdownReport& report, const ImageResult& result);
void addGone(MarkdownReport& report, const std::vector<std::string_view>& gone);
void addRunFinding(MarkdownReport& report, const std::string& finding);
// Writes the document: `problem` is the fatal report's error when the verdict
// is kFatal, and `entry` the entry it is about, if any. Hands back the
// report's first failed write, or a failed read of its spill.
Error finishMarkdown(MarkdownReport& report, const ImageCounts& counts, Verdict verdict,
                     const Error& problem, const std::string& entry);
// Writes the summary again, in place of the one finished before, with the
// same rows under another heading, which may take the document past its
// limit by as much as it is longer.
Error refinishMarkdown(MarkdownReport& report, const ImageCounts& counts, Verdict verdict,
                       const Error& problem, const std::string& entry);

// The summary as the run writes it.
Result<std::unique_ptr<ReportWriter>> openMarkdownWriter(const std::string& path,
                                                         const ReportSettings& settings);
