#pragma once

#include <cstddef>
#include <string_view>

// U+FFFD, what the reports and the catalogue reader show for bytes that
// are not UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts
// none (a stray byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);
