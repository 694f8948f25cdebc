#include "image/report.h"

namespace {

// Room for the lines of a block with the usual short names, so that building
// it takes one allocation.
constexpr std::size_t kTypicalLinesSize = 160;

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

}  // namespace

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

ImageReport reportImage(std::string_view name, std::string_view productId,
                        const OstrelRomConfig* product, std::int64_t size) {
  ImageReport report;
  // Every line is appended in place: a sweep builds one block per image.
  report.lines.reserve(kTypicalLinesSize);
  appendTextLine(report.lines, "ROM", name);
  appendTextLine(report.lines, "PID", productId);
  if (!product) {
    report.lines += "Err: no PID config for PID: ";
    report.lines += productId;
    report.lines += '\n';
    return report;
  }
  const std::int64_t maxKib = product->MaxRomSize / 1024;
  const std::int64_t actualKib = size / 1024;
  const std::int64_t freeKib = maxKib - actualKib;
  appendSizeLine(report.lines, "MaxRomSize", maxKib);
  appendSizeLine(report.lines, "Actual Size", actualKib);
  appendSizeLine(report.lines, "Free Size", freeKib);
  // Whole KiB hide up to 1023 bytes too many; the verdict counts bytes.
  report.fits = size <= product->MaxRomSize;
  if (freeKib >= 0 && !report.fits) {
    report.lines += "Err: image is " + std::to_string(size - product->MaxRomSize) +
                    " bytes larger than MaxRomSize\n";
  }
  return report;
}
