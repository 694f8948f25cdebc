/*
 * Turns results into Markdown rows as they come and parks them in the spill, each behind its
 * section's letter, while counting lines and characters by section. When the run ends, those
 * counts decide whether the document must be cut, before any row is read back. The heading is then
 * written first, and the spill is read once for each section that has lines, which puts the rows
 * in document order whatever order they came in. All rows must be added before finishMarkdown,
 * which discards the spill; a later refinishMarkdown changes the heading alone.
 */
#include "report/markdown_report.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/utf8.h"
#include "report/spill_lines.h"
#include "report/spilled_writer.h"
#include "report/wording.h"

namespace {

constexpr std::string_view kPunctuation = R"(!"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)";
// Each cell stands for 10%, which is why fillBar divides its permille by 100.
constexpr std::int64_t kBarCells = 10;

// In the order the document shows them; the letter marks a section's lines
// in the spill.
enum Section : std::size_t { kFailing, kGone, kCatalogue, kRun, kPassing };
// Indexed by Section, so the letters keep the order of the enum, and each must differ for a
// section's lines to be found again.
constexpr std::array<char, MarkdownReport::kSections> kTags = {'F', 'G', 'C', 'R', 'P'};

// GitHub counts a comment's characters as UTF-8 code points.
std::int64_t characters(std::string_view text) {
  return static_cast<std::int64_t>(characterCount(text));
}

// The one character more is the line end; the letter is not counted, as it is no part of the
// document. These counts feed bodyCharacters, so a line spilled any other way would upset the
// limit.
void spillLine(MarkdownReport& report, Section section, std::string_view line) {
  ++report.lines[section];
  report.characters[section] += characters(line) + 1;
  spillTaggedLine(report.spill, kTags[section], line);
}

// The columns must match the cells of row() in number and order: six fixed ones, then the change,
// then the findings.
std::string tableHead(bool findings, bool change) {
  std::string head = "| Image | Product | Size | Maximum | Free | Used |";
  std::string rule = "| :-- | :-- | --: | --: | --: | :-- |";
  if (change) {
    head += " Change |";
    rule += " --: |";
  }
  if (findings) {
    head += " Findings |";
    rule += " :-- |";
  }
  return head + "\n" + rule + "\n";
}

std::string kib(std::int64_t count) { return std::to_string(count) + " KiB"; }

// An image that was not checked shows only its names and why.
std::string row(const ImageResult& result, bool findings) {
  std::vector<std::string> cells = {
      markdownCodeCell(result.relativePath), markdownCodeCell(result.productId), "", "", "", ""};
  const bool checked = result.kind == ResultKind::kChecked;
  // The size is shown even when no maximum is known; the three cells after it then stay empty.
  if (checked) cells[2] = kib(kibSizes(0, result.size).actual);
  if (checked && result.maxRomSize) {
    const KibSizes sizes = kibSizes(*result.maxRomSize, result.size);
    cells[3] = kib(sizes.maximum);
    cells[4] = kib(sizes.free);
    cells[5] = fillBar(result.size, *result.maxRomSize);
  }
  if (result.compared) {
    const std::optional<std::int64_t>& before = result.baselineSize;
    // An image the baseline does not hold reads "new"; one not checked keeps an empty cell, so
    // that the columns still line up.
    cells.push_back(!checked ? "" : before ? kibChange(result.size, *before) + " KiB" : "new");
  }
  if (findings) cells.push_back(markdownText(failureSummary(result)));
  std::string line = "|";
  for (const std::string& cell : cells) line += " " + cell + " |";
  return line;
}

// What stands before a section's lines and after them. The images that fit
// fold away below anything that went wrong, so that a large run shows that
// first.
struct Frame {
  // The lead ends with a line end, since the first row follows it directly. The tail is empty
  // except where the passing images are folded.
  std::string lead;
  std::string tail;
};

Frame frameOf(const MarkdownReport& report, Section section) {
  switch (section) {
    case kFailing:
      return {"#### Failing images\n\n" + tableHead(true, report.compared), ""};
    case kGone:
      return {"#### Gone since the baseline\n\n| Image |\n| :-- |\n", ""};
    case kCatalogue:
      return {"#### Catalogue findings\n\n| Place | Finding |\n| :-- | :-- |\n", ""};
    case kRun:
      return {"#### Run findings\n\n", ""};
    case kPassing:
      break;
  }
  const std::string head = tableHead(false, report.compared);
  // The range ends before kPassing, so it covers all that went wrong; this needs kPassing to stay
  // last in the enum.
  const bool folded = std::any_of(report.lines.begin(), report.lines.begin() + kPassing,
                                  [](std::int64_t lines) { return lines > 0; });
  if (!folded) return {"#### Images\n\n" + head, ""};
  const std::int64_t fits = report.lines[kPassing];
  return {"<details><summary>" + std::to_string(fits) +
              (fits == 1 ? " image fits" : " images fit") + "</summary>\n\n" + head,
          "\n</details>\n"};
}

// The room left for rows within the limit; once a row does not fit, no
// later one is shown either, so that what is shown is always the first rows.
struct Room {
  // The largest value means no limit.
  std::int64_t characters = std::numeric_limits<std::int64_t>::max();
  bool full = false;
  std::int64_t rowsShown = 0;
};

// The section's frame goes before its first row shown, and only then: a
// section with no room for a row is left out whole.
void writeRow(MarkdownReport& report, const Frame& frame, std::string_view line, Room& room,
              bool& begun) {
  // The one character more is the line end written before the lead.
  const std::int64_t lead = begun ? 0 : characters(frame.lead) + 1;
  // The tail is counted with every row, so that the section can still be closed after whichever
  // row is the last. With 100 characters left, a lead of 40, a row of 30 and a tail of 12 need 41
  // + 30 + 12 = 83, and 29 are left afterwards; a next row of 20 needs 32 and fills the room.
  const std::int64_t needed = lead + characters(line) + characters(frame.tail);
  room.full = room.full || needed > room.characters;
  if (room.full) return;
  if (!begun) writeReport(report.out, "\n" + frame.lead);
  begun = true;
  writeReport(report.out, line);
  // The tail is not taken off, as it is written once, after the rows. Only the last section has
  // one, so no later section counts on that room.
  room.characters -= needed - characters(frame.tail);
  ++room.rowsShown;
}

// The spill's lines of one section, read back in pieces.
Error copySection(MarkdownReport& report, Section section, Room& room) {
  const Frame frame = frameOf(report, section);
  bool begun = false;
  Error error = forEachSpilledLine(report.spill, kTags[section], [&](std::string_view line) {
    writeRow(report, frame, line, room, begun);
  });
  // A section that was begun is closed even when the read failed; finishMarkdown then fails the
  // document as a whole.
  if (begun) writeReport(report.out, frame.tail);
  return error;
}

std::string closingLine(std::int64_t rowsLeftOut, std::int64_t limit) {
  return "\n_" + std::to_string(rowsLeftOut) + (rowsLeftOut == 1 ? " row is" : " rows are") +
         " left out to keep this summary within " + std::to_string(limit) +
         " characters; the JSON report has them all._\n";
}

// The whole document's characters after its heading, were every row shown.
std::int64_t bodyCharacters(const MarkdownReport& report) {
  // Adds up what writeRow and copySection would write with unlimited room, so a change to the
  // frames or line ends there must be made here too.
  std::int64_t total = 0;
  for (std::size_t section = 0; section < report.lines.size(); ++section) {
    if (report.lines[section] == 0) continue;
    const Frame frame = frameOf(report, static_cast<Section>(section));
    total += 1 + characters(frame.lead) + report.characters[section] + characters(frame.tail);
  }
  return total;
}

std::string heading(const ImageCounts& counts, Verdict verdict, const Error& problem,
                    const std::string& entry) {
  std::string text = "### rom-size-validator: " + std::string(verdictName(verdict)) + "\n\n" +
                     countsSummary(counts) + "\n";
  // The problem and the entry are read for a fatal verdict only.
  if (verdict != Verdict::kFatal) return text;
  text += "\n**The run ended early:** " + markdownText(problem.text);
  if (!entry.empty()) text += " (at " + markdownText(entry) + ")";
  return text + "\n";
}

}  // namespace

Result<MarkdownReport> openMarkdownReport(const std::string& path, std::int64_t limit) {
  Result<ReportFile> out = openReportFile(path);
  if (out.error) return {{}, out.error};
  // The spill is opened from the document's file, so that one has to be open first.
  Result<ReportFile> spill = openSpill(out.value, "rom-size-validator.md");
  if (spill.error) return {{}, spill.error};
  Result<MarkdownReport> report;
  report.value.out = std::move(out.value);
  report.value.spill = std::move(spill.value);
  report.value.limit = limit;
  return report;
}

std::string markdownText(std::string_view text) {
  std::string escaped;
  forEachVisible(text, [&](std::string_view character) {
    // Only single bytes are looked up, so characters of several bytes pass unescaped: "a_b"
    // becomes "a\_b", while "ü" stays.
    if (character.size() == 1 && kPunctuation.find(character[0]) != std::string_view::npos) {
      escaped += '\\';
    }
    escaped += character;
  });
  return escaped;
}

// A table takes "\|" for a "|" of its cell's text, in code too. The fence is
// longer than any run of backticks inside, and spaced from one at either end.
std::string markdownCodeCell(std::string_view text) {
  std::string code;
  std::size_t run = 0;
  std::size_t longestRun = 0;
  forEachVisible(text, [&](std::string_view character) {
    // Any other character ends the run. "a``b" has a longest run of 2 and so gets a fence of 3.
    run = character == "`" ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
    if (character == "|") code += '\\';
    code += character;
  });
  // Markdown has no empty code span: the bare fence would show as two backticks.
  if (code.empty()) return code;
  const std::string fence(longestRun + 1, '`');
  const bool spaced =
      code.front() == '`' || code.front() == ' ' || code.back() == '`' || code.back() == ' ';
  const std::string space = spaced ? " " : "";
  return fence + space + code + space + fence;
}

std::string fillBar(std::int64_t size, std::int64_t maximum) {
  // Also keeps the divisions below from dividing by zero.
  if (maximum <= 0) return {};
  // In two steps, so that no product of sizes overflows.
  std::int64_t permille = size / maximum * 1000 + size % maximum * 1000 / maximum;
  // Past the maximum the rest rounds up, so that an image too large by a little never reads
  // 100.0%. For a maximum of 4096, a size of 4095 gives 999 and "99.9%" with nine full cells, 4096
  // gives 1000, and 4097 gives 1000 rounded up to 1001, "100.1%".
  if (size > maximum && size % maximum * 1000 % maximum != 0) ++permille;
  const std::int64_t full = std::min(permille / 100, kBarCells);
  std::string bar;
  for (std::int64_t cell = 0; cell < kBarCells; ++cell) bar += cell < full ? "█" : "░";
  return bar + " " + std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%";
}

void addCatalogueFindings(MarkdownReport& report, std::string_view path,
                          const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    // After a failed write the document cannot be finished, so the remaining lines are not built.
    if (report.spill.failed) return;
    const std::string line = "| " + markdownCodeCell(findingPlace(path, finding)) + " | " +
                             markdownText(findingText(finding)) + " |";
    spillLine(report, kCatalogue, line);
  }
}

void addRow(MarkdownReport& report, const ImageResult& result) {
  // One table head serves all rows of a section, so every result of a run must agree on this.
  report.compared = result.compared;
  const bool fits = result.outcome == ImageOutcome::kFits;
  // Whatever does not fit goes with the failing images, those not checked included, and only there
  // has the row a findings cell.
  spillLine(report, fits ? kPassing : kFailing, row(result, !fits));
}

void addGone(MarkdownReport& report, const std::vector<std::string_view>& gone) {
  for (const std::string_view path : gone) {
    if (report.spill.failed) return;
    spillLine(report, kGone, "| " + markdownCodeCell(path) + " |");
  }
}

void addRunFinding(MarkdownReport& report, const std::string& finding) {
  spillLine(report, kRun, "- " + markdownText(finding));
}

Error finishMarkdown(MarkdownReport& report, const ImageCounts& counts, Verdict verdict,
                     const Error& problem, const std::string& entry) {
  // The spill's writes must be ended before it is read back; an error here skips every section
  // below.
  Error error = endReportFile(report.spill);
  const std::string head = heading(counts, verdict, problem, entry);
  writeReport(report.out, head);
  // Taken between the heading and the rows, as refinishMarkdown replaces what stands before this
  // point.
  report.headingEnd = report.out.written;
  // 0LL makes the sum 64 bits wide; a plain 0 would add up in int.
  const std::int64_t rows = std::accumulate(report.lines.begin(), report.lines.end(), 0LL);
  Room room;
  const bool cut = report.limit > 0 && characters(head) + bodyCharacters(report) > report.limit;
  if (cut) {
    // The closing line is measured with all rows left out, its longest form, so the real one
    // always fits. The room may fall below zero, and then no row is shown.
    room.characters = report.limit - characters(head) - characters(closingLine(rows, report.limit));
  }
  for (std::size_t section = 0; section < report.lines.size() && !error; ++section) {
    if (report.lines[section] == 0) continue;
    error = copySection(report, static_cast<Section>(section), room);
  }
  if (cut) writeReport(report.out, closingLine(rows - room.rowsShown, report.limit));
  // The spill goes whether or not the copy succeeded.
  discardReportFile(report.spill);
  // Half a summary is never put in place.
  if (error && !report.out.failed) report.out.failed = error;
  return error ? error : endReportFile(report.out);
}

Error refinishMarkdown(MarkdownReport& report, const ImageCounts& counts, Verdict verdict,
                       const Error& problem, const std::string& entry) {
  // The rows and any closing line stay as they were, since the spill they came from is gone.
  return rewriteHead(report.out, report.headingEnd, heading(counts, verdict, problem, entry));
}

namespace {

class MarkdownWriter final
    : public SpilledWriter<MarkdownReport, finishMarkdown, refinishMarkdown> {
 public:
  using SpilledWriter::SpilledWriter;

  void catalogueRead(const CatalogueRead& catalogue) override {
    // No findings at all means there was no -lint; an empty list adds no line, so its section does
    // not appear.
    if (catalogue.findings) {
      addCatalogueFindings(report, catalogue.origin.path, *catalogue.findings);
    }
  }
};

}  // namespace

Result<std::unique_ptr<ReportWriter>> openMarkdownWriter(const std::string& path,
                                                         const ReportSettings& settings) {
  Result<MarkdownReport> report = openMarkdownReport(path, settings.markdownLimit);
  if (report.error) return {nullptr, report.error};
  return {std::make_unique<MarkdownWriter>(std::move(report.value)), {}};
}
