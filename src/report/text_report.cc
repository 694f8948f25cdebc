#include "report/text_report.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/utf8.h"
#include "report/wording.h"

namespace {

constexpr std::size_t kTypicalBlockSize = 240;
constexpr std::size_t kValueWidth = 12;
constexpr std::size_t kKibWidth = 5;

void pad(std::string& out, std::size_t characters, std::size_t width) {
  if (characters < width) out.append(width - characters, ' ');
}

// Each label is given as printed, padded and with its colon, so that a line
// takes a few appends: a sweep makes a block for every image.
void appendTextLine(std::string& out, std::string_view label, std::string_view value) {
  out += label;
  appendPadded(out, value, kValueWidth);
  out += " \n";
}

// Sizes are ASCII, one byte a character.
void appendSizeLine(std::string& out, std::string_view label, std::string_view kib) {
  out += label;
  out += kib;
  pad(out, kib.size(), kKibWidth);
  out += " KiB\n";
}

void appendSizeLines(std::string& out, std::int64_t maxRomSize, std::int64_t size) {
  const KibSizes kib = kibSizes(maxRomSize, size);
  appendSizeLine(out, "MaxRomSize   : ", std::to_string(kib.maximum));
  appendSizeLine(out, "Actual Size  : ", std::to_string(kib.actual));
  appendSizeLine(out, "Free Size    : ", std::to_string(kib.free));
  // Whole KiB hide up to 1023 bytes too many; the verdict counts bytes.
  if (kib.free >= 0 && size > maxRomSize) {
    out += "Err: image is " + byteCount(size - maxRomSize) + " larger than MaxRomSize\n";
  }
}

void appendChangeLine(std::string& out, const ImageResult& result) {
  if (!result.baselineSize) {
    out += "Change       : new\n";
    return;
  }
  appendSizeLine(out, "Change       : ", kibChange(result.size, *result.baselineSize));
}

// The path as reached, so that two images of one name can be told apart.
void appendReasonLine(std::string& out, const ImageResult& result) {
  out += "Err: ";
  out += result.path;
  out += ": ";
  out += result.reason;
  out += '\n';
}

}  // namespace

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  pad(out, characterCount(text), width);
}

void appendTextBlock(std::string& block, const ImageResult& result) {
  if (result.kind == ResultKind::kPassedBy || result.kind == ResultKind::kUnswept) {
    appendReasonLine(block, result);
    return;
  }
  block += kOpeningRule;
  appendTextLine(block, "ROM          : ", result.name);
  if (result.kind != ResultKind::kChecked) {
    appendReasonLine(block, result);
    block += kClosingRule;
    return;
  }
  appendTextLine(block, "PID          : ", result.productId);
  if (!result.maxRomSize) {
    block += "Err: no PID config for PID: " + result.productId + "\n";
  } else {
    appendSizeLines(block, *result.maxRomSize, result.size);
  }
  if (result.compared) appendChangeLine(block, result);
  for (const std::string& finding : result.findings) block += "Err: " + finding + "\n";
  if (!result.headroomFinding.empty()) block += "Err: " + result.headroomFinding + "\n";
  if (!result.growthFinding.empty()) block += "Err: " + result.growthFinding + "\n";
  block += kClosingRule;
}

std::string textBlock(const ImageResult& result) {
  std::string block;
  // One allocation for a block with the usual short names.
  block.reserve(kTypicalBlockSize);
  appendTextBlock(block, result);
  return block;
}

std::string_view stoppedText(const ImageResult& result) {
  return result.kind == ResultKind::kCheckStopped ? kOpeningRule : "";
}

namespace {

// The blocks on standard output as the images come, then the verdict line.
class TextReport final : public ReportWriter {
 public:
  Destination destination() const override { return Destination::kStandardOutput; }
  void add(const ImageResult& result) override {
    show(result);
    if (!lost) lost = endReportBlock();
  }
  void stoppedAt(const ImageResult& result) override { remember(printOut(stoppedText(result))); }
  // The baseline's text, which may hold anything: never a control character
  // to the terminal.
  void gone(const std::vector<std::string_view>& paths, bool /*failing*/) override {
    for (const std::string_view path : paths) {
      if (!lost) lost = printOut("Err: " + visibleText(path) + ": in the baseline, not found\n");
    }
  }
  void runFinding(const std::string& finding) override {
    remember(printOut("Err: " + finding + "\n"));
  }
  const Error& failure() const override { return lost; }

 private:
  void show(const ImageResult& result) {
    remember(result.textAhead.empty() ? printOut(textBlock(result)) : printOut(result.textAhead));
  }
  // A fatal run says so on standard error alone.
  Error writeEnding(const Ending& ending, bool /*again*/) override {
    if (ending.verdict == Verdict::kFatal) return {};
    return printOut(ending.verdict == Verdict::kOk ? "OK\n" : "Error\n");
  }
  void remember(const Error& error) override {
    if (!lost) lost = error;
  }

  Error lost;
};

}  // namespace

std::unique_ptr<ReportWriter> openTextWriter() { return std::make_unique<TextReport>(); }
