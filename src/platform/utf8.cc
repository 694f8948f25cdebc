/*
 * Measures UTF-8 one sequence at a time and makes text fit to show. isUtf8 steps through a text by
 * the lengths utf8SequenceLength gives; visibleText leaves the stepping to forEachVisible, which
 * also asks isControlCharacter.
 */
#include "platform/utf8.h"

namespace {

bool inRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  // A sequence cut short by the end of the text fails here, before any read past it.
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  // `at` must lie inside the text; the loops that call this check it first.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  // The range of the second byte narrows for overlong forms, surrogates and
  // code points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Still 1 after the branches, it marks a byte that starts no sequence, such as 0x80 or 0xC1.
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would be the surrogate U+D800; A0 is above 9F, so the answer is 0.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 1 || !inRange(text, at + 1, low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!inRange(text, at + i, 0x80, 0xBF)) return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    // Without this return a length of 0 would keep `at` in place for ever.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool isControlCharacter(std::string_view sequence) {
  if (sequence.size() == 1) {
    const auto byte = static_cast<unsigned char>(sequence[0]);
    return byte < 0x20 || byte == 0x7F;
  }
  // U+0080 to U+009F: 0xC2, then 0x80 to 0x9F.
  return sequence.size() == 2 && sequence[0] == '\xC2' &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

std::string visibleText(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  forEachVisible(text, [&](std::string_view character) { visible += character; });
  return visible;
}
