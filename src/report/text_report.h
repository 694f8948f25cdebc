#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_result.h"
#include "report/report_writer.h"

inline constexpr std::string_view kOpeningRule = "|--------------------------------->\n";
inline constexpr std::string_view kClosingRule = "----------------------------------|\n\n";

// The block of one image from its opening to its closing rule. A result that
// stands in for a problem names the path and the reason, in a block for an
// image, on a line of its own otherwise.
std::string textBlock(const ImageResult& result);
// The same, appended to `block`: a sweep reuses one buffer an image.
void appendTextBlock(std::string& block, const ImageResult& result);
// What is shown of a result whose problem ends the run, which the fatal line
// then completes: the opening rule alone, once the image was sized.
std::string_view stoppedText(const ImageResult& result);

// The blocks, the lines of the run's findings and the verdict line on
// standard output.
std::unique_ptr<ReportWriter> openTextWriter();
