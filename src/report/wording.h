#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_result.h"
#include "report/verdict.h"

// The words and figures every report uses alike, so that they tell one story.

// Characters as a reader counts them: UTF-8 code points, each byte outside a
// valid sequence counting as one.
std::size_t characterCount(std::string_view text);

// Each failure of a result in words: the size failure with its figures, then
// each checksum finding, then the budgets.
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
// "checked N images: ..." as a run is summed up, without a line end.
std::string countsSummary(const ImageCounts& counts);
