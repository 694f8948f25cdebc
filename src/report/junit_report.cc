#include "report/junit_report.h"

#include <array>
#include <charconv>

#include "platform/path.h"
#include "platform/utf8.h"
#include "report/wording.h"

namespace {

// The class of the test cases about the run as a whole and its catalogue.
constexpr std::string_view kRunClass = "rom-size-validator";

// The sizes of an image as far as they are known, in bytes, for a CI's
// per-test history.
std::string properties(const ImageResult& result) {
  if (!isSized(result)) return {};
  std::string text = "    <properties>\n";
  const auto add = [&](std::string_view name, std::int64_t value) {
    text += "      <property name=\"" + std::string(name) + "\" value=\"" + std::to_string(value) +
            "\"/>\n";
  };
  add("size", result.size);
  if (result.maxRomSize) {
    add("maximum", *result.maxRomSize);
    add("free", *result.maxRomSize - result.size);
  }
  if (const std::optional<std::int64_t> change = changeSinceBaseline(result))
    add("change", *change);
  return text + "    </properties>\n";
}

std::string seconds(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.begin(), text.end(), value, std::chars_format::fixed, 6);
  return {text.begin(), end.ptr};
}

struct Case {
  std::string_view classname;
  std::string_view name;
  std::string time;          // no attribute when empty
  std::string children;      // already indented
  std::string_view element;  // "failure" or "error", or none
  std::string_view message;
};

std::string testCase(const Case& c) {
  std::string text = "  <testcase classname=\"" + xmlAttribute(c.classname) + "\" name=\"" +
                     xmlAttribute(c.name) + "\"";
  if (!c.time.empty()) text += " time=\"" + c.time + "\"";
  if (c.children.empty() && c.element.empty()) return text + "/>\n";
  text += ">\n" + c.children;
  if (!c.element.empty()) {
    text += "    <" + std::string(c.element) + " message=\"" + xmlAttribute(c.message) + "\"/>\n";
  }
  return text + "  </testcase>\n";
}

// The folder below the swept one names the class, so that a CI's history
// keeps it however the directory was given.
std::string_view classOf(std::string_view relativePath) {
  const std::string_view folder = directoryPart(relativePath, PathRules::kPosix);
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string xmlAttribute(std::string_view text) {
  std::string escaped;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    const char c = text[at];
    if (length == 0) {
      escaped += kReplacementCharacter;
      ++at;
      continue;
    }
    at += length;
    switch (c) {
      case '&':
        escaped += "&amp;";
        continue;
      case '<':
        escaped += "&lt;";
        continue;
      case '>':
        escaped += "&gt;";
        continue;
      case '"':
        escaped += "&quot;";
        continue;
      case '\'':
        escaped += "&apos;";
        continue;
      // Kept as they are, these would read back as spaces.
      case '\t':
        escaped += "&#9;";
        continue;
      case '\n':
        escaped += "&#10;";
        continue;
      case '\r':
        escaped += "&#13;";
        continue;
      default:
        break;
    }
    const bool control = static_cast<unsigned char>(c) < 0x20;
    // U+FFFE and U+FFFF are not characters to XML either.
    const std::string_view sequence = text.substr(at - length, length);
    const bool nonCharacter = sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
    escaped += control || nonCharacter ? kReplacementCharacter : sequence;
  }
  return escaped;
}

// What could not be checked is in error, as a test that could not run.
void addTestCase(JunitReport& report, const ImageResult& result) {
  const bool notChecked = result.outcome == ImageOutcome::kNotChecked;
  const std::string message = failureSummary(result);
  std::string_view element;
  ++report.tests;
  if (notChecked) {
    ++report.errors;
    element = "error";
  } else if (!message.empty()) {
    ++report.failures;
    element = "failure";
  }
  report.cases += testCase({.classname = classOf(result.relativePath),
                            .name = result.name,
                            .time = seconds(result.seconds),
                            .children = properties(result),
                            .element = element,
                            .message = message});
}

void addCatalogueCases(JunitReport& report, std::string_view path,
                       const std::vector<Finding>& findings) {
  if (findings.empty()) {
    ++report.tests;
    report.cases += testCase({.classname = kRunClass, .name = path});
  }
  for (const Finding& finding : findings) {
    ++report.tests;
    ++report.failures;
    const std::string place = findingPlace(path, finding);
    const std::string text = findingText(finding);
    report.cases +=
        testCase({.classname = kRunClass, .name = place, .element = "failure", .message = text});
  }
}

void addGoneCase(JunitReport& report, std::string_view relativePath) {
  ++report.tests;
  ++report.failures;
  report.cases += testCase({.classname = classOf(relativePath),
                            .name = baseName(relativePath, PathRules::kPosix),
                            .element = "failure",
                            .message = "in the baseline, not found"});
}

void addRunFailure(JunitReport& report, const std::string& finding) {
  ++report.tests;
  ++report.failures;
  report.cases +=
      testCase({.classname = kRunClass, .name = "sweep", .element = "failure", .message = finding});
}

Error finishJunit(JunitReport& report, Verdict verdict, const Error& problem,
                  const std::string& entry) {
  // A run that ended early is one test case more, in error, named by the
  // entry that ended it where there is one.
  const bool fatal = verdict == Verdict::kFatal;
  const std::string ending = fatal ? testCase({.classname = kRunClass,
                                               .name = entry.empty() ? "run" : entry,
                                               .element = "error",
                                               .message = problem.text})
                                   : "";
  const std::string suite = R"(<testsuite name="rom-size-validator" tests=")" +
                            std::to_string(report.tests + (fatal ? 1 : 0)) + R"(" failures=")" +
                            std::to_string(report.failures) + R"(" errors=")" +
                            std::to_string(report.errors + (fatal ? 1 : 0)) + "\">\n";
  // The cases are written as they are held: a copy of them all might not fit
  // in memory.
  writeReport(report.out, R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          "\n" +
                              suite);
  writeReport(report.out, report.cases);
  writeReport(report.out, ending + "</testsuite>\n");
  return endReportFile(report.out);
}

Error refinishJunit(JunitReport& report, Verdict verdict, const Error& problem,
                    const std::string& entry) {
  Result<ReportFile> again = reopenReportFile(report.out);
  if (again.error) return again.error;
  report.out = std::move(again.value);
  return finishJunit(report, verdict, problem, entry);
}

namespace {

class JunitWriter final : public FileReportWriter {
 public:
  explicit JunitWriter(ReportFile out) { report.out = std::move(out); }

  void catalogueRead(const CatalogueRead& catalogue) override {
    if (catalogue.findings) addCatalogueCases(report, catalogue.origin.path, *catalogue.findings);
  }
  void add(const ImageResult& result) override { addTestCase(report, result); }
  // Images gone fail only a run that they turn to "Error".
  void gone(const std::vector<std::string_view>& paths, bool failing) override {
    if (!failing) return;
    for (const std::string_view path : paths) addGoneCase(report, path);
  }
  void runFinding(const std::string& finding) override { addRunFailure(report, finding); }
  // Each case's time, as a CI's test history shows it.
  bool showsTimes() const override { return true; }

 private:
  ReportFile& file() override { return report.out; }
  const ReportFile& file() const override { return report.out; }
  Error writeEnding(const Ending& ending, bool again) override {
    return again ? refinishJunit(report, ending.verdict, ending.problem, ending.entry)
                 : finishJunit(report, ending.verdict, ending.problem, ending.entry);
  }

  JunitReport report;
};

}  // namespace

Result<std::unique_ptr<ReportWriter>> openJunitWriter(const std::string& path,
                                                      const ReportSettings& /*settings*/) {
  Result<ReportFile> out = openReportFile(path);
  if (out.error) return {nullptr, out.error};
  return {std::make_unique<JunitWriter>(std::move(out.value)), {}};
}
