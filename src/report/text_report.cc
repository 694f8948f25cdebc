#include "report/text_report.h"

namespace {

// Room for a block with the usual short names, so that building it takes one
// allocation.
constexpr std::size_t kTypicalBlockSize = 240;

bool inRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// Length of the valid UTF-8 sequence at `at`, or 1 for a byte outside one.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  // The range of the second byte narrows for overlong forms, surrogates and
  // code points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 1 || !inRange(text, at + 1, low, high)) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!inRange(text, at + i, 0x80, 0xBF)) return 1;
  }
  return length;
}

void appendTextLine(std::string& out, std::string_view label, std::string_view value) {
  appendPadded(out, label, 12);
  out += " : ";
  appendPadded(out, value, 12);
  out += " \n";
}

void appendSizeLine(std::string& out, std::string_view label, std::int64_t kib) {
  appendPadded(out, label, 12);
  out += " : ";
  appendPadded(out, std::to_string(kib), 5);
  out += " KiB\n";
}

void appendSizeLines(std::string& out, std::int64_t maxRomSize, std::int64_t size) {
  const std::int64_t maxKib = maxRomSize / 1024;
  const std::int64_t actualKib = size / 1024;
  const std::int64_t freeKib = maxKib - actualKib;
  appendSizeLine(out, "MaxRomSize", maxKib);
  appendSizeLine(out, "Actual Size", actualKib);
  appendSizeLine(out, "Free Size", freeKib);
  // Whole KiB hide up to 1023 bytes too many; the verdict counts bytes.
  if (freeKib >= 0 && size > maxRomSize) {
    out += "Err: image is " + byteCount(size - maxRomSize) + " larger than MaxRomSize\n";
  }
}

}  // namespace

std::string byteCount(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += sequenceLength(text, at)) ++count;
  return count;
}

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  const std::size_t count = characterCount(text);
  if (count < width) out.append(width - count, ' ');
}

std::string textBlock(const ImageResult& result) {
  std::string block;
  // Every line is appended in place: a sweep builds one block per image.
  block.reserve(kTypicalBlockSize);
  if (result.started) block += kOpeningRule;
  if (result.outcome == ImageOutcome::kNotChecked) return block;
  appendTextLine(block, "ROM", result.name);
  appendTextLine(block, "PID", result.productId);
  if (!result.maxRomSize) {
    block += "Err: no PID config for PID: " + result.productId + "\n";
  } else {
    appendSizeLines(block, *result.maxRomSize, result.size);
  }
  for (const std::string& finding : result.findings) block += "Err: " + finding + "\n";
  block += kClosingRule;
  return block;
}
