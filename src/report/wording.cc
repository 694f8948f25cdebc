#include "report/wording.h"

#include <algorithm>

#include "platform/utf8.h"
#include "report/byte_words.h"

std::size_t characterCount(std::string_view text) {
  // Names are mostly ASCII, one byte a character: only the rest is decoded,
  // since a sweep pads several fields of every image.
  if (isAscii(text)) return text.size();
  const auto ascii = [](char byte) { return static_cast<unsigned char>(byte) < 0x80; };
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    at += ascii(text[at]) ? 1 : std::max<std::size_t>(utf8SequenceLength(text, at), 1);
  }
  return count;
}

std::vector<std::string> failureTexts(const ImageResult& result) {
  std::vector<std::string> texts;
  for (const ImageOutcome failure : result.failures) {
    switch (failure) {
      case ImageOutcome::kTooLarge:
        texts.push_back("image is " + byteCount(result.size - *result.maxRomSize) +
                        " larger than MaxRomSize (" + std::to_string(result.size) + " > " +
                        std::to_string(*result.maxRomSize) + ")");
        break;
      case ImageOutcome::kUnknownProduct:
        texts.push_back("no PID config for PID: " + result.productId);
        break;
      case ImageOutcome::kCorrupt:
        texts.insert(texts.end(), result.findings.begin(), result.findings.end());
        break;
      case ImageOutcome::kLowHeadroom:
        texts.push_back(result.headroomFinding);
        break;
      case ImageOutcome::kGrewTooMuch:
        texts.push_back(result.growthFinding);
        break;
      case ImageOutcome::kFits:
      case ImageOutcome::kNotChecked:
        break;
    }
  }
  return texts;
}

std::string failureSummary(const ImageResult& result) {
  if (result.outcome == ImageOutcome::kNotChecked) return result.reason;
  std::string text;
  for (const std::string& failure : failureTexts(result)) {
    text += (text.empty() ? "" : "; ") + failure;
  }
  return text;
}

KibSizes kibSizes(std::int64_t maxRomSize, std::int64_t size) {
  const std::int64_t maximum = maxRomSize / 1024;
  const std::int64_t actual = size / 1024;
  return {.maximum = maximum, .actual = actual, .free = maximum - actual};
}

// So that it is the difference of the two reports' "Actual Size".
std::string kibChange(std::int64_t size, std::int64_t baselineSize) {
  const std::int64_t kib = size / 1024 - baselineSize / 1024;
  std::string change = std::to_string(kib);
  if (kib > 0) change.insert(change.begin(), '+');
  return change;
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The counts only -verify, -keep-going and budgets make show only when there are any,
// so the line reads as it always did without them. An image counts under
// each failure it has.
std::string countsSummary(const ImageCounts& counts) {
  std::string line = "checked " + counted(counts.images, "image", "images") + ": " +
                     std::to_string(counts.fits) + " fit, " + std::to_string(counts.tooLarge) +
                     " too large, " +
                     counted(counts.unknownProduct, "unknown product", "unknown products");
  if (counts.corrupt > 0) line += ", " + std::to_string(counts.corrupt) + " corrupt";
  if (counts.lowHeadroom > 0) line += ", " + std::to_string(counts.lowHeadroom) + " low headroom";
  if (counts.grewTooMuch > 0) line += ", " + std::to_string(counts.grewTooMuch) + " grew too much";
  if (counts.notChecked > 0) line += ", " + std::to_string(counts.notChecked) + " not checked";
  if (counts.notSwept > 0) {
    line += "; " + counted(counts.notSwept, "entry", "entries") + " not swept";
  }
  return line;
}
