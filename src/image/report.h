#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/rom_config.h"

inline constexpr std::string_view kOpeningRule = "|--------------------------------->\n";
inline constexpr std::string_view kClosingRule = "----------------------------------|\n\n";

// Characters as a reader counts them: UTF-8 code points, each byte outside a
// valid sequence counting as one.
std::size_t characterCount(std::string_view text);
// Appends `text`, then spaces up to `width` characters; a longer text stays whole.
void appendPadded(std::string& out, std::string_view text, std::size_t width);

struct ImageReport {
  std::string lines;  // between the opening and the closing rule
  bool fits = false;
};

// The report of an image of `size` bytes named `name` whose header names
// `productId`; `product` is its catalogue record, or null when there is none.
ImageReport reportImage(std::string_view name, std::string_view productId,
                        const OstrelRomConfig* product, std::int64_t size);
