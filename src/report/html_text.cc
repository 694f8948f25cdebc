/*
 * Turns outside text into HTML text and byte counts into sizes for people. The escaping walks the
 * text one UTF-8 sequence at a time and decides for each whether to replace it, show its code
 * point, write an entity or copy it. The size functions split off the sign, choose a unit by the
 * magnitude and round to tenths in whole numbers, without floating point.
 */
#include "report/html_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/utf8.h"

namespace {

// The code point of a valid UTF-8 sequence.
char32_t codePoint(std::string_view sequence) {
  // A char may be signed; without the cast, a byte from 0x80 up would fill the higher bits with
  // ones.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(sequence[at]); };
  // The length alone tells how many bits the first byte carries, so the sequence must be valid and
  // one to four bytes long. E2 80 AE gives 0x2000 + 0 + 0x2E = U+202E.
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1FU) << 6U) | (byte(1) & 0x3FU);
    case 3:
      return ((byte(0) & 0x0FU) << 12U) | ((byte(1) & 0x3FU) << 6U) | (byte(2) & 0x3FU);
    default:
      break;
  }
  return ((byte(0) & 0x07U) << 18U) | ((byte(1) & 0x3FU) << 12U) | ((byte(2) & 0x3FU) << 6U) |
         (byte(3) & 0x3FU);
}

// Characters a browser acts on or hides: controls, the bidirectional marks,
// embeddings, overrides and isolates, zero-width and other format
// characters, the line and paragraph separators, and the byte-order mark.
bool obeyed(char32_t point) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  // Both ends belong to the range. The zero-width joiner U+200D is among them, so an emoji built
  // with it shows as its parts with the code point between them.
  constexpr std::array<Range, 10> kRanges = {{{0x00, 0x1F},
                                              {0x7F, 0x9F},
                                              {0xAD, 0xAD},
                                              {0x061C, 0x061C},
                                              {0x180E, 0x180E},
                                              {0x200B, 0x200F},
                                              {0x2028, 0x202E},
                                              {0x2060, 0x206F},
                                              {0xFEFF, 0xFEFF},
                                              {0xFFF9, 0xFFFB}}};
  return std::any_of(kRanges.begin(), kRanges.end(), [&](const Range& range) {
    return point >= range.first && point <= range.last;
  });
}

std::string shownCodePoint(char32_t point) {
  std::array<char, 16> digits{};
  // At least four digits, so 0x1B reads as U+001B; the buffer has room for the eight that 32 bits
  // can need.
  std::snprintf(digits.data(), digits.size(), "%04X", static_cast<unsigned>(point));
  return "\xE2\x9F\xA8U+" + std::string(digits.data()) + "\xE2\x9F\xA9";
}

// Empty when the character needs no entity. The first byte of a longer sequence is never one of
// these ASCII characters, so the caller may pass it for any sequence.
std::string_view entityOf(char character) {
  switch (character) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      break;
  }
  return {};
}

// `magnitude` in tenths of `unit`, rounded to the nearest, without a product
// that could overflow.
std::string tenthsOf(std::uint64_t magnitude, std::uint64_t unit, std::string_view name) {
  // Whole units and the rest are scaled apart. For 16384000 in MiB: 15 * 10, plus (655360 * 10 +
  // 524288) / 1048576 = 6, gives 156, shown as 15.6.
  std::uint64_t tenths = magnitude / unit * 10 + (magnitude % unit * 10 + unit / 2) / unit;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " " + std::string(name);
}

std::string unsignedSize(std::uint64_t magnitude) {
  constexpr std::uint64_t kKib = 1024;
  if (magnitude < kKib) return std::to_string(magnitude) + (magnitude == 1 ? " byte" : " bytes");
  if (magnitude < kKib * kKib) return tenthsOf(magnitude, kKib, "KiB");
  if (magnitude < kKib * kKib * kKib) return tenthsOf(magnitude, kKib * kKib, "MiB");
  return tenthsOf(magnitude, kKib * kKib * kKib, "GiB");
}

std::uint64_t magnitudeOf(std::int64_t bytes) {
  // The most negative value has no positive counterpart in 64 signed bits.
  return bytes < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(bytes)
                   : static_cast<std::uint64_t>(bytes);
}

}  // namespace

std::string htmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    // An invalid byte has length 0 but is still taken as one, or the loop would never move on. In
    // "G\xE4rt" only the E4 is replaced, and reading resumes at the "r".
    const std::string_view sequence = text.substr(at, std::max<std::size_t>(length, 1));
    at += sequence.size();
    if (length == 0) {
      escaped += kReplacementCharacter;
    } else if (const char32_t point = codePoint(sequence); obeyed(point)) {
      escaped += shownCodePoint(point);
    } else if (const std::string_view entity = entityOf(sequence[0]); !entity.empty()) {
      escaped += entity;
    } else {
      escaped += sequence;
    }
  }
  return escaped;
}

std::string readableSize(std::int64_t bytes) {
  return (bytes < 0 ? "-" : "") + unsignedSize(magnitudeOf(bytes));
}

std::string readableChange(std::int64_t bytes) {
  // readableSize already writes the minus, so only growth needs a sign here, and zero has none.
  return (bytes > 0 ? "+" : "") + readableSize(bytes);
}
