#include "report/text_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/console.h"
#include "platform/utf8.h"
#include "report/wording.h"

namespace {

constexpr std::size_t kValueWidth = 12;
constexpr std::size_t kKibWidth = 5;
// Room for every part of a block but its texts: rules, labels, padding,
// figures and the words around them.
constexpr std::size_t kBlockFrame = 512;
// "Err: " and a line end.
constexpr std::size_t kLineFrame = 6;
constexpr std::size_t kLongestNumber = 20;

// Padding is never wider than this.
constexpr std::string_view kSpaces = "                ";
static_assert(kSpaces.size() >= kValueWidth && kSpaces.size() >= kKibWidth);

// Writes into room made for the whole block at once. A sweep makes a block
// for every image, and growing the text for each of its twenty pieces cost
// more than finding the image did. Where a label's length is known, it is
// copied without a call, and so are the spaces: all of them are written,
// into room the frame spares, and as many kept as wanted.
struct BlockCursor {
  char* at;

  void put(std::string_view text) { at = std::copy(text.begin(), text.end(), at); }
  void spaces(std::size_t count) {
    std::copy(kSpaces.begin(), kSpaces.end(), at);
    at += count;
  }
  void number(std::int64_t value) { at = std::to_chars(at, at + kLongestNumber, value).ptr; }
  void padded(std::string_view text, std::size_t width) {
    put(text);
    const std::size_t characters = characterCount(text);
    if (characters < width) spaces(width - characters);
  }
};

template <std::size_t N>
void putTextLine(BlockCursor& out, const char (&label)[N], std::string_view value) {
  out.put({label, N - 1});
  out.padded(value, kValueWidth);
  out.put(" \n");
}

// Sizes are ASCII, one byte a character: what was written since `begin` is
// padded to their width.
void endSizeLine(BlockCursor& out, const char* begin) {
  const auto written = static_cast<std::size_t>(out.at - begin);
  if (written < kKibWidth) out.spaces(kKibWidth - written);
  out.put(" KiB\n");
}

template <std::size_t N>
void putSizeLine(BlockCursor& out, const char (&label)[N], std::int64_t kib) {
  out.put({label, N - 1});
  const char* const begin = out.at;
  out.number(kib);
  endSizeLine(out, begin);
}

void putSizeLines(BlockCursor& out, std::int64_t maxRomSize, std::int64_t size) {
  const KibSizes kib = kibSizes(maxRomSize, size);
  putSizeLine(out, "MaxRomSize   : ", kib.maximum);
  putSizeLine(out, "Actual Size  : ", kib.actual);
  putSizeLine(out, "Free Size    : ", kib.free);
  // Whole KiB hide up to 1023 bytes too many; the verdict counts bytes.
  if (kib.free >= 0 && size > maxRomSize) {
    out.put("Err: image is ");
    out.put(byteCount(size - maxRomSize));
    out.put(" larger than MaxRomSize\n");
  }
}

void putChangeLine(BlockCursor& out, const ImageResult& result) {
  if (!result.baselineSize) {
    out.put("Change       : new\n");
    return;
  }
  out.put("Change       : ");
  const char* const begin = out.at;
  out.put(kibChange(result.size, *result.baselineSize));
  endSizeLine(out, begin);
}

void putErrLine(BlockCursor& out, std::string_view text) {
  out.put("Err: ");
  out.put(text);
  out.put("\n");
}

// The path as reached, so that two images of one name can be told apart.
void putReasonLine(BlockCursor& out, const ImageResult& result) {
  out.put("Err: ");
  out.put(result.path);
  out.put(": ");
  out.put(result.reason);
  out.put("\n");
}

void putBlock(BlockCursor& out, const ImageResult& result) {
  if (result.kind == ResultKind::kPassedBy || result.kind == ResultKind::kUnswept) {
    putReasonLine(out, result);
    return;
  }
  out.put(kOpeningRule);
  putTextLine(out, "ROM          : ", result.name);
  if (result.kind != ResultKind::kChecked) {
    putReasonLine(out, result);
    out.put(kClosingRule);
    return;
  }
  putTextLine(out, "PID          : ", result.productId);
  if (!result.maxRomSize) {
    out.put("Err: no PID config for PID: ");
    out.put(result.productId);
    out.put("\n");
  } else {
    putSizeLines(out, *result.maxRomSize, result.size);
  }
  if (result.compared) putChangeLine(out, result);
  for (const std::string& finding : result.findings) putErrLine(out, finding);
  if (!result.headroomFinding.empty()) putErrLine(out, result.headroomFinding);
  if (!result.growthFinding.empty()) putErrLine(out, result.growthFinding);
  out.put(kClosingRule);
}

// Room enough for any block of `result`.
std::size_t blockRoom(const ImageResult& result) {
  std::size_t room = kBlockFrame + result.name.size() + result.productId.size() +
                     result.path.size() + result.reason.size() + result.headroomFinding.size() +
                     result.growthFinding.size();
  for (const std::string& finding : result.findings) room += finding.size() + kLineFrame;
  return room;
}

}  // namespace

void appendTextBlock(std::string& block, const ImageResult& result) {
  const std::size_t start = block.size();
  block.resize(start + blockRoom(result));
  BlockCursor out{block.data() + start};
  putBlock(out, result);
  block.resize(static_cast<std::size_t>(out.at - block.data()));
}

std::string textBlock(const ImageResult& result) {
  std::string block;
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
  bool namesBelowTop() const override { return false; }
  void add(const ImageResult& result) override {
    show(result);
    if (!lost) remember(endReportBlock());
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
  // Only a loss is copied: a sweep hands this every block's outcome.
  void remember(const Error& error) override {
    if (error && !lost) lost = error;
  }

  Error lost;
};

}  // namespace

std::unique_ptr<ReportWriter> openTextWriter() { return std::make_unique<TextReport>(); }
