#pragma once

#include <cstddef>
#include <string_view>

// Length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts
// none (a stray byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);
