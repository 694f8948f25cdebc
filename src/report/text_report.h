#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/image_result.h"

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

// The block of one image from its opening to its closing rule. A problem that
// ends the run leaves the opening rule alone, once the image was started; a
// result that stands in for one names the path and the reason, in a block
// for an image, on a line of its own otherwise.
std::string textBlock(const ImageResult& result);
