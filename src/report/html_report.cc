/*
 * Turns the run's events into one HTML page. The page opens with the verdict and puts failing
 * images first, neither of which is known while images arrive, so each row or finding is rendered
 * at once and set aside in a spill file under its section's letter. finishHtml then writes the
 * head and the maps and copies the spilled lines section by section. Only the maps and the line
 * counts stay in memory. The catalogue has to be noted before the rows, because addToMaps looks
 * products up in it; refinishHtml later replaces the head alone.
 */
#include "report/html_report.h"

#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "report/html_page.h"
#include "report/html_text.h"
#include "report/markdown_report.h"
#include "report/spill_lines.h"
#include "report/spilled_writer.h"
#include "report/version.h"
#include "report/wording.h"

namespace {

// In the order the page shows them; the letter marks a section's lines in
// the spill. Failing and passing rows make one table.
enum Section : std::size_t { kFailing, kPassing, kNotSwept, kGone, kCatalogue, kRun };
// Indexed by Section, so the order must follow the enum, and the letters must differ, as they are
// what tells the sections apart when the spill is read back.
constexpr std::array<char, HtmlReport::kSections> kTags = {'F', 'P', 'S', 'G', 'C', 'R'};

constexpr std::string_view kCross = "\xE2\x9C\x97 ";  // ✗
constexpr std::string_view kCheck = "\xE2\x9C\x93 ";  // ✓

// The count lets an empty section be left out later without reading the spill.
void spill(HtmlReport& report, Section section, std::string_view line) {
  ++report.lines[section];
  spillTaggedLine(report.spill, kTags[section], line);
}

// There is no default case, so a compiler can warn when an outcome is added without a word;
// kNotChecked leaves the switch for the return at the end.
std::string_view outcomeWord(ImageOutcome outcome) {
  switch (outcome) {
    case ImageOutcome::kFits:
      return "fits";
    case ImageOutcome::kTooLarge:
      return "too large";
    case ImageOutcome::kUnknownProduct:
      return "unknown product";
    case ImageOutcome::kCorrupt:
      return "corrupt";
    case ImageOutcome::kLowHeadroom:
      return "low headroom";
    case ImageOutcome::kGrewTooMuch:
      return "grew too much";
    case ImageOutcome::kNotChecked:
      break;
  }
  return "not checked";
}

// The way to put a path or an identifier into the page: escaped, then set as code.
std::string code(std::string_view text) { return "<code>" + htmlText(text) + "</code>"; }

// A size's cell: as people read it, the exact bytes below where that
// differs, and the bytes again for the script to sort by.
std::string sizeCell(std::int64_t bytes, std::string_view sign = "") {
  // A sign marks the number as a change, which is worded differently from a plain size.
  const std::string readable = sign.empty() ? readableSize(bytes) : readableChange(bytes);
  // Only a positive number needs the sign put in front: with "+", 512 becomes "+512 bytes", while
  // -512 brings its own minus and 0 has none.
  const std::string exact = std::string(bytes > 0 ? sign : "") + std::to_string(bytes) + " bytes";
  return "<td data-v=\"" + std::to_string(bytes) + "\">" + readable +
         (readable == exact ? "" : "<small>" + exact + "</small>") + "</td>";
}

// The cell shows a bar but sorts by the ratio in data-v, written with six significant digits: 750
// of 1000 gives 0.75. A maximum of 0 or less gives 0 instead of a division by zero.
std::string fillCell(std::int64_t size, std::int64_t maximum) {
  std::array<char, 32> share{};
  std::snprintf(share.data(), share.size(), "%.6g",
                maximum > 0 ? static_cast<double>(size) / static_cast<double>(maximum) : 0.0);
  return R"(<td class="bar" data-v=")" + std::string(share.data()) + R"(">)" +
         fillBar(size, maximum) + "</td>";
}

// Empty when there was nothing to compare, "new" when the baseline lacks the image, and otherwise
// the difference: 1200 now and 1000 before gives 200 with a plus.
std::string changeCell(const ImageResult& result, bool checked) {
  if (!checked || !result.compared) return "<td></td>";
  if (!result.baselineSize) return "<td>new</td>";
  return sizeCell(result.size - *result.baselineSize, "+");
}

// An image that was not checked shows only its names, why, and no numbers.
std::string row(const HtmlReport& report, const ImageResult& result) {
  // The cells must match the columns of blockOpen in number and order: eight, or nine with a
  // baseline.
  const bool fits = result.outcome == ImageOutcome::kFits;
  const bool checked = result.kind == ResultKind::kChecked;
  std::string line = std::string(R"(<tr class=")") + (fits ? "ok" : "bad") +
                     R"("><td class="word">)" + std::string(fits ? kCheck : kCross) +
                     std::string(outcomeWord(result.outcome)) + "</td><td>" +
                     code(result.relativePath) + "</td><td>" + code(result.productId) + "</td>";
  line += checked ? sizeCell(result.size) : "<td></td>";
  if (checked && result.maxRomSize) {
    line += sizeCell(*result.maxRomSize) + sizeCell(*result.maxRomSize - result.size) +
            fillCell(result.size, *result.maxRomSize);
  } else {
    // Three empty cells stand in for maximum, free and used, so that the later cells stay under
    // their headings.
    line += "<td></td><td></td><td></td>";
  }
  // The same condition decides on the Change column in blockOpen; the two have to change together.
  if (!report.run.baselinePath.empty()) line += changeCell(result, checked);
  return line + "<td>" + htmlText(failureSummary(result)) + "</td></tr>";
}

// An image whose product the catalogue does not hold has no flash to draw and is left out of the
// maps.
void addToMaps(HtmlReport& report, const ImageResult& result) {
  const auto product = report.products.find(result.productId);
  if (product == report.products.end()) return;
  // Makes the product's map on its first image only; later ones find it filled, with its count and
  // ranking kept. Products without a checked image therefore get no map.
  auto [map, added] = report.maps.try_emplace(result.productId);
  if (added) {
    map->second = productMap(product->second);
    if (report.run.minFree)
      map->second.minFree = bytesOf(*report.run.minFree, product->second.MaxRomSize);
  }
  const bool fits = result.outcome == ImageOutcome::kFits;
  // An empty failure is what the map takes as fitting, so the word is given only for the other
  // outcomes.
  addToMap(map->second, {.name = result.relativePath,
                         .size = result.size,
                         .baselineSize = result.baselineSize,
                         .failure = fits ? "" : std::string(outcomeWord(result.outcome))});
}

// An argument as a POSIX shell would take it back.
std::string quoted(const std::string& argument) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+@%";
  // An empty argument has to be quoted as well, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string::npos) return argument;
  std::string text = "'";
  // Nothing can be escaped within single quotes, so a quote closes the text, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (const char character : argument)
    text += character == '\'' ? "'\\''" : std::string(1, character);
  return text + "'";
}

std::string runOptions(const std::vector<std::string>& arguments) {
  std::string text;
  // A quoted argument is never empty, so the text is empty only before the first one, which gets
  // no space.
  for (const std::string& argument : arguments)
    text += (text.empty() ? "" : " ") + quoted(argument);
  return text;
}

// Holds everything that depends on how the run ended, apart from the body, so that it can be
// written again on its own. The verdict's name is also the header's class, by which the style
// sheet colours it.
std::string top(const HtmlReport& report, const ImageCounts& counts, Verdict verdict,
                const Error& problem, const std::string& entry) {
  const std::string name = verdictName(verdict);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      std::string(kHtmlPolicy) +
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>rom-size-validator: " +
      name + "</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>" + std::string(kHtmlStyle) +
      "</style>\n</head>\n<body>\n<header class=\"" + name + "\">\n<h1>rom-size-validator: <b>" +
      std::string(verdict == Verdict::kOk ? kCheck : kCross) + name + "</b></h1>\n<p>" +
      countsSummary(counts) + "</p>\n";
  if (verdict == Verdict::kFatal) {
    html += "<p class=\"problem\"><b>The run ended early:</b> " + htmlText(problem.text) +
            (entry.empty() ? "" : " (at " + code(entry) + ")") + "</p>\n";
  }
  // report.catalogue is HTML already, built by noteCatalogue, and must not be escaped again; it is
  // empty when no catalogue was noted. The options and the baseline path are plain text and are
  // escaped here.
  html += "<dl>\n<dt>Catalogue</dt><dd>" +
          (report.catalogue.empty() ? std::string("none read") : report.catalogue) +
          "</dd>\n<dt>Version</dt><dd>rom-size-validator " + kToolVersion + " (" + kToolPlatform +
          ")</dd>\n<dt>Options</dt><dd>" + code(runOptions(report.run.arguments)) + "</dd>\n";
  if (!report.run.baselinePath.empty()) {
    html += "<dt>Baseline</dt><dd>" + code(report.run.baselinePath) + "</dd>\n";
  }
  return html + "</dl>\n</header>\n";
}

std::string maps(const HtmlReport& report) {
  // Without maps the whole section is left out, heading included.
  if (report.maps.empty()) return "";
  std::string html =
      "<section id=\"maps\">\n<h2>Flash maps</h2>\n<p class=\"muted\">Each product's flash "
      "in its partitions, then under the firmware area each image's fill";
  if (report.run.minFree) html += "; the solid line is where -min-free begins";
  if (!report.run.baselinePath.empty()) html += "; the dotted one the size in the baseline";
  html += ".</p>\n";
  for (const auto& [id, map] : report.maps) html += renderMap(map) + "\n";
  return html + "</section>\n";
}

// A block is a table of its own in a box the browser may leave unlaid while
// out of view, which it does for no table itself.
constexpr std::string_view kBlockEnd = "</tbody></table></div>\n";

std::string blockOpen(const HtmlReport& report, bool first) {
  const bool compared = !report.run.baselinePath.empty();
  // One more for the Change column when there is a baseline.
  const int columns = compared ? 9 : 8;
  std::string html =
      std::string(R"(<div class="block"><table)") + (compared ? R"( class="compared">)" : ">");
  // Repeated in each block, since each is a separate table; the fixed widths keep the columns in
  // line from one to the next.
  html += "<colgroup>";
  for (int column = 0; column < columns; ++column) html += "<col>";
  html += "</colgroup>";
  // Only the first block has headings: the script takes them from the first table and moves the
  // other tables' rows into it.
  if (first) {
    html +=
        "<thead><tr><th>Result</th><th>Image</th><th>Product</th><th>Size</th>"
        "<th>Maximum</th><th>Free</th><th>Used</th>";
    html += compared ? "<th>Change</th>" : "";
    html += "<th>Findings</th></tr></thead>";
  }
  return html + "<tbody>\n";
}

// The rows in blocks of a table each, failing ones first.
Error copyRows(HtmlReport& report) {
  if (report.lines[kFailing] + report.lines[kPassing] == 0) return {};
  writeReport(
      report.out,
      "<section id=\"images\">\n<h2>Images</h2>\n<p class=\"muted\">Failing images first, then "
      "those that fit, each in the order checked.</p>\n<div class=\"wide\">\n");
  writeReport(report.out, blockOpen(report, true));
  // Counts across both sections, so failing and passing rows may share a block.
  std::int64_t rows = 0;
  const auto copy = [&](std::string_view line) {
    // Checked before a row is written, not after: row 501 opens the second block, while exactly
    // 500 rows leave no empty block behind.
    if (rows > 0 && rows % kHtmlRowsPerBlock == 0) {
      writeReport(report.out, std::string(kBlockEnd) + blockOpen(report, false));
    }
    writeReport(report.out, line);
    ++rows;
  };
  Error error = forEachSpilledLine(report.spill, kTags[kFailing], copy);
  // Passing rows are read only if the failing ones came through; the first error is the one
  // returned.
  if (!error) error = forEachSpilledLine(report.spill, kTags[kPassing], copy);
  writeReport(report.out, std::string(kBlockEnd) + "</div>\n</section>\n");
  return error;
}

// The lines are complete list items from the time they were spilled, so they are copied as they
// are; the title goes in unescaped and comes from the fixed table in writeBody.
Error copyList(HtmlReport& report, Section section, std::string_view id, std::string_view title) {
  if (report.lines[section] == 0) return {};
  writeReport(report.out, "<section id=\"" + std::string(id) + "\">\n<h2>" + std::string(title) +
                              "</h2>\n<ul>\n");
  Error error = forEachSpilledLine(report.spill, kTags[section],
                                   [&](std::string_view line) { writeReport(report.out, line); });
  writeReport(report.out, "</ul>\n</section>\n");
  return error;
}

Error writeBody(HtmlReport& report) {
  writeReport(report.out, "<main>\n" + maps(report));
  Error error = copyRows(report);
  // The order here is the order on the page.
  const std::tuple<Section, std::string_view, std::string_view> lists[] = {
      {kNotSwept, "not-swept", "Entries not swept"},
      {kGone, "gone", "Gone since the baseline"},
      {kCatalogue, "catalogue", "Catalogue findings"},
      {kRun, "run", "Run findings"}};
  for (const auto& [section, id, title] : lists) {
    // After the first error the remaining lists are skipped and that error is kept.
    if (!error) error = copyList(report, section, id, title);
  }
  // The script stands after the content because an inline script runs as soon as it is parsed and
  // needs the rows to be there.
  writeReport(report.out,
              "</main>\n<script>" + std::string(kHtmlScript) + "</script>\n</body>\n</html>\n");
  return error;
}

// A catalogue from the workspace is the fallback, so its text also says why the one beside the
// program was not used.
std::string foundBy(const CatalogueOrigin& origin) {
  switch (origin.foundBy) {
    case CatalogueSource::kOption:
      return "named by -c";
    case CatalogueSource::kBesideProgram:
      return "beside the program";
    case CatalogueSource::kWorkspace:
      break;
  }
  return "in the workspace; the one beside the program could not be opened: " +
         htmlText(origin.fallbackReason);
}

}  // namespace

Result<HtmlReport> openHtmlReport(const std::string& path, HtmlRun run) {
  Result<ReportFile> out = openReportFile(path);
  if (out.error) return {{}, out.error};
  // The spill is opened from the output file, so that has to be open first and is moved into the
  // report only afterwards.
  Result<ReportFile> spillFile = openSpill(out.value, "rom-size-validator.html");
  if (spillFile.error) return {{}, spillFile.error};
  Result<HtmlReport> report;
  report.value.out = std::move(out.value);
  report.value.spill = std::move(spillFile.value);
  report.value.run = std::move(run);
  return report;
}

void noteCatalogue(HtmlReport& report, const CatalogueOrigin& origin, const RomConfigs& products,
                   const std::optional<std::vector<Finding>>& findings) {
  // Kept for addToMaps, which needs a product's sizes when its first checked image arrives.
  report.products = products;
  report.catalogue = code(origin.path) + " (" +
                     counted(static_cast<std::int64_t>(products.size()), "product", "products") +
                     ", " + foundBy(origin) + ")";
  // No findings at all is treated like an empty list; value_or returns a vector of its own, which
  // the loop keeps alive.
  for (const Finding& finding : findings.value_or(std::vector<Finding>{})) {
    const std::string line = "<li>" + code(findingPlace(origin.path, finding)) + " " +
                             htmlText(findingText(finding)) + "</li>";
    spill(report, kCatalogue, line);
  }
}

// Sends a result to one of three sections. An entry that was not swept becomes a list item rather
// than a table row, and other results are split into passing and failing by their outcome.
void addRow(HtmlReport& report, const ImageResult& result) {
  if (result.kind == ResultKind::kUnswept) {
    // The path as given stands in when there is none relative to the root.
    const std::string& name = result.relativePath.empty() ? result.path : result.relativePath;
    spill(report, kNotSwept,
          "<li>" + code(name) + ": " + htmlText(failureSummary(result)) + "</li>");
    return;
  }
  // Only a checked image has a size that can be drawn; the others still get their row.
  if (result.kind == ResultKind::kChecked) addToMaps(report, result);
  const bool fits = result.outcome == ImageOutcome::kFits;
  spill(report, fits ? kPassing : kFailing, row(report, result));
}

void addGone(HtmlReport& report, const std::vector<std::string_view>& gone) {
  for (const std::string_view path : gone) {
    // Once the spill has failed, further lines cannot reach the page, so the rest of a possibly
    // long list is not rendered.
    if (report.spill.failed) return;
    spill(report, kGone, "<li>" + code(path) + "</li>");
  }
}

void addRunFinding(HtmlReport& report, const std::string& finding) {
  spill(report, kRun, "<li>" + htmlText(finding) + "</li>");
}

// The order matters: the spill is ended before it is read back, the head is written before the
// body, and the spill is discarded only after its last section was copied.
Error finishHtml(HtmlReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry) {
  Error error = endReportFile(report.spill);
  writeReport(report.out, top(report, counts, verdict, problem, entry));
  // Where the head ends in the output, which refinishHtml needs to replace it and nothing after
  // it.
  report.headingEnd = report.out.written;
  if (!error) error = writeBody(report);
  discardReportFile(report.spill);
  // Half a page is never put in place.
  if (error && !report.out.failed) report.out.failed = error;
  return error ? error : endReportFile(report.out);
}

// For an ending that changes after the page was finished: the head is built again from the new
// verdict and counts, while the body stays as written.
Error refinishHtml(HtmlReport& report, const ImageCounts& counts, Verdict verdict,
                   const Error& problem, const std::string& entry) {
  return rewriteHead(report.out, report.headingEnd, top(report, counts, verdict, problem, entry));
}

namespace {

// Hands the two finishing functions to the shared writer as template arguments and adds only what
// this format does with the catalogue.
class HtmlWriter final : public SpilledWriter<HtmlReport, finishHtml, refinishHtml> {
 public:
  using SpilledWriter::SpilledWriter;

  void catalogueRead(const CatalogueRead& catalogue) override {
    noteCatalogue(report, catalogue.origin, catalogue.romConfigs, catalogue.findings);
  }
};

}  // namespace

Result<std::unique_ptr<ReportWriter>> openHtmlWriter(const std::string& path,
                                                     const ReportSettings& settings) {
  // The settings are copied into the report, so it does not depend on the caller's object later.
  Result<HtmlReport> report = openHtmlReport(path, {.arguments = settings.arguments,
                                                    .baselinePath = settings.baselinePath,
                                                    .minFree = settings.minFree});
  if (report.error) return {nullptr, report.error};
  return {std::make_unique<HtmlWriter>(std::move(report.value)), {}};
}
