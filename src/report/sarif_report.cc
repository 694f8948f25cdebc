/*
 * Streams a SARIF log to a file: the head goes out just before the first result, each result is
 * appended as it comes, and the ending closes the log. Only findings about the run as a whole are
 * held in memory, because they belong behind the results. The JSON is joined from pieces of text,
 * so the brackets that writeHead leaves open must match those that writeEnding closes. The place
 * where the ending begins is remembered, so that a finished report can be written again with
 * another verdict.
 */
#include "report/sarif_report.h"

#include <array>
#include <utility>

#include "catalogue/lint_catalogue.h"
#include "platform/platform.h"
#include "report/json_text.h"
#include "report/version.h"
#include "report/wording.h"

namespace {

// Views of string literals, so a rule owns no text. `shortText` carries no full stop, as rulesJson
// adds it.
struct Rule {
  std::string_view id;
  std::string_view name;
  std::string_view shortText;
  std::string_view help;
};

// Where a reader learns more of the tool: the source the package names.
constexpr std::string_view kInformationUri = "https://ostrel.invalid/rom-size-validator";

// In the order of their index, which each result gives beside the id. The
// ids stay from version to version, so that a dashboard tracks each alert.
constexpr std::array<Rule, 9> kRules = {{
    {"RSV1001", "CatalogueFinding", "A catalogue mistake that loading accepts silently",
     "Mend the product's entry in the catalogue as the message says: as it stands, it moves the "
     "product's limit or keeps the product from being found."},
    {"RSV2001", "TooLarge", "The image is larger than its product's flash space",
     "Make the image smaller, or correct the product's sizes in the catalogue if they are wrong."},
    {"RSV2002", "UnknownProduct", "The catalogue has no entry for the image's product",
     "Add the product to the catalogue, or correct the product id the image was built with."},
    {"RSV2003", "Corrupt", "The image's checksums or header are wrong",
     "Build the image again: the boot loader would refuse it as it stands."},
    {"RSV2004", "LowHeadroom", "The image fits with less free space than -min-free asks",
     "Make the image smaller, or lower -min-free if the budget is too strict."},
    {"RSV2005", "GrewTooMuch", "The image grew since the baseline by more than -max-growth",
     "Find what made the image grow, or raise -max-growth if the growth is intended."},
    {"RSV2006", "NotChecked", "The image could not be checked",
     "Make the file readable, or take out of the tree what is no image."},
    {"RSV2007", "Gone", "An image of the baseline was not found",
     "Build the missing image again, or make a new baseline if it was dropped on purpose."},
    {"RSV3001", "RunFinding", "Something is wrong with the run as a whole",
     "Check the options: the run did not check what it was asked to."},
}};

// Positions in kRules, tied to it by order alone: kGone is 7 and kRules[7] is RSV2007. A rule
// added or moved in one list has to be added or moved in the other, or results point to the wrong
// rule.
enum RuleIndex : std::size_t {
  kCatalogueFinding,
  kTooLarge,
  kUnknownProduct,
  kCorrupt,
  kLowHeadroom,
  kGrewTooMuch,
  kNotChecked,
  kGone,
  kRunFinding
};

// kFits shares the last return only to complete the switch: add() leaves fitting images out before
// it asks for a rule.
RuleIndex ruleOf(ImageOutcome outcome) {
  switch (outcome) {
    case ImageOutcome::kTooLarge:
      return kTooLarge;
    case ImageOutcome::kUnknownProduct:
      return kUnknownProduct;
    case ImageOutcome::kCorrupt:
      return kCorrupt;
    case ImageOutcome::kLowHeadroom:
      return kLowHeadroom;
    case ImageOutcome::kGrewTooMuch:
      return kGrewTooMuch;
    case ImageOutcome::kFits:
    case ImageOutcome::kNotChecked:
      break;
  }
  return kNotChecked;
}

// GitHub's code scanning requires a full description beside the short one.
Json rulesJson() {
  Json rules = Json::array();
  for (const Rule& rule : kRules) {
    rules.push_back({{"id", rule.id},
                     {"name", rule.name},
                     {"shortDescription", {{"text", std::string(rule.shortText) + "."}}},
                     {"fullDescription", {{"text", std::string(rule.shortText) + "."}}},
                     {"help", {{"text", rule.help}}},
                     {"defaultConfiguration", {{"level", "error"}}}});
  }
  return rules;
}

// Gives an array of one, the form in which a result holds its locations. The region is a line and
// column for the catalogue, a byte range for an image.
Json locationAt(const std::string& uri, Json region) {
  return Json::array({{{"physicalLocation",
                        {{"artifactLocation", {{"uri", uri}}}, {"region", std::move(region)}}}}});
}

// An image is a finding as a whole: all of its bytes.
Json imageAt(std::string_view relativePath, std::int64_t size) {
  // Read by POSIX rules on every platform: a backslash in a relative path belongs to a name and
  // becomes %5C, not "/".
  return locationAt(sarifUri(relativePath, PathRules::kPosix),
                    {{"byteOffset", 0}, {"byteLength", size}});
}

// Takes the id and the index from one RuleIndex, so that they cannot disagree.
Json result(RuleIndex rule, const std::string& message, Json locations) {
  return {{"ruleId", kRules.at(rule).id},
          {"ruleIndex", rule},
          {"level", "error"},
          {"message", {{"text", message}}},
          {"locations", std::move(locations)}};
}

bool separator(char c, PathRules rules) { return c == '/' || c == pathSeparator(rules); }

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What a URI holds as it is, in every locale.
bool unreserved(char c) {
  return asciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string encoded(std::string_view path, PathRules rules) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string uri;
  for (const char c : path) {
    // Where char is signed, the byte 0xE4 is negative and its shift would give no index into kHex.
    // As unsigned it gives 0xE and 0x4, hence "%E4".
    const auto byte = static_cast<unsigned char>(c);
    // Tested first, since "/" is not unreserved and would otherwise become %2F.
    if (separator(c, rules)) {
      uri += '/';
    } else if (unreserved(c)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex.at(byte >> 4U);
      uri += kHex.at(byte & 0xFU);
    }
  }
  return uri;
}

// The report as it is written: the tool and its rules, the results as they
// come, then the run's ending, known last.
class SarifWriter final : public FileReportWriter {
 public:
  explicit SarifWriter(ReportFile out) : out(std::move(out)) {}

  void catalogueRead(const CatalogueRead& catalogue) override {
    if (!catalogue.findings) return;
    // The catalogue's path comes as the platform writes it, so it is read by the platform's rules,
    // unlike those of images.
    const std::string uri = sarifUri(catalogue.origin.path, platform::kPathRules);
    for (const Finding& finding : *catalogue.findings) {
      const Json region = {{"startLine", finding.at.line}, {"startColumn", finding.at.column}};
      addResult(result(kCatalogueFinding, findingText(finding), locationAt(uri, region)));
    }
  }
  void add(const ImageResult& image) override {
    if (image.outcome == ImageOutcome::kFits) return;
    // The rule follows the outcome alone, so an image with several failures still gives one
    // result.
    addResult(result(ruleOf(image.outcome), failureSummary(image),
                     imageAt(image.relativePath, image.size)));
  }
  // Gone images fail only a run that they turn to "Error".
  void gone(const std::vector<std::string_view>& paths, bool failing) override {
    if (!failing) return;
    for (const std::string_view path : paths) {
      // There is no file to measure, so the region is empty.
      addResult(result(kGone, "in the baseline, not found", imageAt(path, 0)));
    }
  }
  void runFinding(const std::string& finding) override { findings.push_back(finding); }

 private:
  ReportFile& file() override { return out; }
  const ReportFile& file() const override { return out; }

  void writeHead() {
    headWritten = true;
    const Json head = {
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
    };
    const Json tool = {{"driver",
                        {{"name", "rom-size-validator"},
                         {"informationUri", kInformationUri},
                         {"version", kToolVersion},
                         {"semanticVersion", kToolVersion},
                         {"rules", rulesJson()}}}};
    // Leaves four brackets open: the log's object, the runs array, the run and its results array.
    writeReport(out, "{" + jsonMembers(head) + R"(,"runs":[{"tool":)" + jsonText(tool) +
                         R"(,"columnKind":"unicodeCodePoints","results":[)");
  }

  void addResult(const Json& entry) {
    if (!headWritten) writeHead();
    // The comma goes before each result but the first, so the array can be closed at any time
    // without taking one back.
    writeReport(out, (anyResult ? "," : "") + jsonText(entry));
    anyResult = true;
  }

  Error writeEnding(const Ending& ending, bool again) override {
    if (again) {
      // Copies the body up to the old ending into a fresh file: with a body of 5000 bytes and an
      // ending of 300, the first 5000 are kept. `out` is the source of the copy, so it is replaced
      // only once that succeeded.
      Result<ReportFile> fresh = reopenReportFile(out);
      if (fresh.error) return fresh.error;
      if (Error error = copyReport(fresh.value, out, 0, bodyEnd)) return error;
      out = std::move(fresh.value);
    }
    // A run without results still needs the head, for a log with an empty results array. A
    // rewritten report has it in the copied body.
    if (!headWritten) writeHead();
    // Must be taken before the ending is written, which moves out.written past it.
    bodyEnd = out.written;
    writeReport(out, "]," + invocations(ending) + "}]}\n");
    return endReportFile(out);
  }

  // How the run went: a fatal problem, and what was wrong with it as a
  // whole, as notifications; the verdict as the run's own property.
  std::string invocations(const Ending& ending) const {
    Json notifications = Json::array();
    for (const std::string& finding : findings) {
      notifications.push_back(
          {{"level", "error"},
           {"message", {{"text", finding}}},
           {"associatedRule", {{"id", kRules.at(kRunFinding).id}, {"index", kRunFinding}}}});
    }
    if (ending.verdict == Verdict::kFatal) {
      std::string text = ending.problem.text;
      // An entry "a/fw.trx" adds " (at a/fw.trx)" to the problem's text.
      if (!ending.entry.empty()) text += " (at " + ending.entry + ")";
      notifications.push_back({{"level", "error"}, {"message", {{"text", text}}}});
    }
    // Verdict kError still counts as a successful execution: the tool did its work and found
    // something. Only a fatal run did not.
    Json invocation = {{"executionSuccessful", ending.verdict != Verdict::kFatal}};
    if (!notifications.empty()) invocation["toolExecutionNotifications"] = notifications;
    const Json tail = {{"invocations", Json::array({invocation})},
                       {"properties", {{"verdict", verdictName(ending.verdict)}}}};
    // Members without their braces, since they continue the run object that writeHead opened.
    return jsonMembers(tail);
  }

  ReportFile out;
  bool headWritten = false;
  bool anyResult = false;
  std::int64_t bodyEnd = 0;           // where the ending begins, once written
  std::vector<std::string> findings;  // about the run as a whole
};

}  // namespace

std::string sarifUri(std::string_view path, PathRules rules) {
  if (rules == PathRules::kPosix && path.starts_with('/')) return "file://" + encoded(path, rules);
  const bool share = path.size() > 2 && separator(path[0], rules) && separator(path[1], rules);
  if (rules == PathRules::kWindows && share) return "file:" + encoded(path, rules);
  const bool drive =
      path.size() > 2 && asciiLetter(path[0]) && path[1] == ':' && separator(path[2], rules);
  if (rules == PathRules::kWindows && drive) {
    // The drive is copied as it is, because encoding would turn its colon into %3A. The separator
    // after it supplies the next slash.
    return "file:///" + std::string(path.substr(0, 2)) + encoded(path.substr(2), rules);
  }
  // "C:products.json" ends up here, as no separator follows the colon. Its colon is encoded, so
  // "C" cannot be read as a URI scheme.
  return encoded(path, rules);
}

Result<std::unique_ptr<ReportWriter>> openSarifWriter(const std::string& path,
                                                      const ReportSettings& /*settings*/) {
  // Opened before the writer exists, so a path that cannot be opened fails here and not at the
  // first result.
  Result<ReportFile> out = openReportFile(path);
  if (out.error) return {nullptr, out.error};
  return {std::make_unique<SarifWriter>(std::move(out.value)), {}};
}
