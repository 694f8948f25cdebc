#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/image_result.h"
#include "report/verdict.h"

inline constexpr std::string_view kOpeningRule = "|--------------------------------->\n";
inline constexpr std::string_view kClosingRule = "----------------------------------|\n\n";

// Characters as a reader counts them: UTF-8 code points, each byte outside a
// valid sequence counting as one.
std::size_t characterCount(std::string_view text);
// Appends `text`, then spaces up to `width` characters; a longer text stays whole.
void appendPadded(std::string& out, std::string_view text, std::size_t width);

// Each failure of a result in words, as the JSON and JUnit reports name them:
// the size failure with its figures, then each checksum finding.
std::vector<std::string> failureTexts(const ImageResult& result);

// Every failure of a result on one line, joined by "; ", or why it was not
// checked; empty when it fits.
std::string failureSummary(const ImageResult& result);

// The figures of the size lines: whole KiB, the free space being the
// difference of the two figures shown.
struct KibSizes {
  std::int64_t maximum = 0;
  std::int64_t actual = 0;
  std::int64_t free = 0;
};
KibSizes kibSizes(std::int64_t maxRomSize, std::int64_t size);
// The change since the baseline in whole KiB, as the "Change" line shows it:
// "+120", "0", "-3".
std::string kibChange(std::int64_t size, std::int64_t baselineSize);
// "1 image", "2 images": `count` and the word that goes with it.
std::string counted(std::int64_t count, std::string_view one, std::string_view many);
// "checked N images: ..." as -v sums a run up, without a line end.
std::string countsSummary(const ImageCounts& counts);
// What -v says of an image that does not fit: a line for each failure, each
// naming it by its path as reached, so that a log of a sweep tells which image
// failed; none for one that fits.
std::string failingLines(const ImageResult& result);

// The block of one image from its opening to its closing rule. A problem that
// ends the run leaves the opening rule alone, once the image was started; a
// result that stands in for one names the path and the reason, in a block
// for an image, on a line of its own otherwise.
std::string textBlock(const ImageResult& result);
