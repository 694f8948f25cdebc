#include "platform/utf16-win32.h"

#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

void appendUtf16(char32_t point, std::wstring& out) {
  if (point < 0x10000) {
    out += static_cast<wchar_t>(point);
  } else {
    out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
    out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  }
}

// What a first byte says of its sequence: its length (1 for ASCII, 0 for no
// first byte), its bits of the code point, and the range of the byte after
// it, narrower where a wider one would let in overlong forms or code points
// beyond U+10FFFF. Surrogates (after ED) are let in, the one way in which this
// is more than UTF-8.
struct Lead {
  std::size_t size;
  char32_t bits;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

Lead leadOf(std::uint8_t byte) {
  if (byte < 0x80) return {1, byte};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu};
  if (byte == 0xE0) return {3, 0, 0xA0};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, byte & 0x0Fu};
  if (byte == 0xF0) return {4, 0, 0x90};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, byte & 0x07u};
  if (byte == 0xF4) return {4, 4, 0x80, 0x8F};
  return {0, 0};
}

// One code point decoded from the front of a byte text, and how many bytes it
// took; an ill-formed start takes the longest prefix that could have begun a
// sequence, so that it stands for one U+FFFD.
struct Decoded {
  char32_t point;
  std::size_t size;
};

Decoded decode(std::string_view text) {
  const Lead lead = leadOf(static_cast<std::uint8_t>(text[0]));
  if (lead.size == 0) return {kReplacement, 1};
  char32_t point = lead.bits;
  std::uint8_t low = lead.low;
  std::uint8_t high = lead.high;
  for (std::size_t i = 1; i < lead.size; ++i) {
    const auto byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    if (byte < low || byte > high) return {kReplacement, i};
    point = point << 6 | (byte & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {point, lead.size};
}

}  // namespace

std::wstring utf16(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  while (!text.empty()) {
    const Decoded decoded = decode(text);
    appendUtf16(decoded.point, wide);
    text.remove_prefix(decoded.size);
  }
  return wide;
}

std::string utf8(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    if (isHighSurrogate(point) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    appendUtf8(point, narrow);
  }
  return narrow;
}

}  // namespace platform
