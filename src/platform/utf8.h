#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, what the reports and the catalogue reader show for bytes that
// are not UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts
// none (a stray byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

bool isUtf8(std::string_view text);

// A control character of C0, DEL or C1: a terminal may act on it (an escape
// sequence, a bell) rather than show it.
bool isControlCharacter(std::string_view sequence);

// Calls `add` with each character of `text` that a line can show, as its
// UTF-8 sequence, and U+FFFD for each one it cannot: a control character or a
// byte outside UTF-8.
template <typename Add>
void forEachVisible(std::string_view text, Add add) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    const std::string_view sequence = text.substr(at, length);
    add(length == 0 || isControlCharacter(sequence) ? kReplacementCharacter : sequence);
    at += std::max<std::size_t>(length, 1);
  }
}

// `text` with what a line cannot show replaced, as forEachVisible does: an
// outside name that can reach a terminal without acting on it.
std::string visibleText(std::string_view text);
