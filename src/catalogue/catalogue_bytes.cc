#include "catalogue/catalogue_bytes.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/utf8.h"

namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr std::size_t kEscapeSize = 6;  // \uXXXX

// The code unit of the "\uXXXX" escape that `text` starts with, if it does.
std::optional<unsigned> escapedUnit(std::string_view text) {
  if (text.size() < kEscapeSize || !text.starts_with("\\u")) return std::nullopt;
  unsigned unit = 0;
  const char* const end = text.data() + kEscapeSize;
  const auto [stop, error] = std::from_chars(text.data() + 2, end, unit, 16);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return unit;
}

bool inRange(std::optional<unsigned> unit, unsigned low, unsigned high) {
  return unit && *unit >= low && *unit <= high;
}

// Copies the escape that `text` starts with inside a string; hands back how
// many bytes it took. Escapes keep their length, so positions stay put.
std::size_t copyEscape(std::string_view text, std::string& out) {
  const std::optional<unsigned> unit = escapedUnit(text);
  if (inRange(unit, 0xD800, 0xDBFF) &&
      inRange(escapedUnit(text.substr(kEscapeSize)), 0xDC00, 0xDFFF)) {
    out += text.substr(0, 2 * kEscapeSize);
    return 2 * kEscapeSize;
  }
  if (inRange(unit, 0xD800, 0xDFFF)) {
    out += kReplacementEscape;
    return kEscapeSize;
  }
  // The escaped character, when it is one byte, so that "\"" ends no string.
  const std::size_t size = text.size() > 1 && static_cast<unsigned char>(text[1]) < 0x80 ? 2 : 1;
  out += text.substr(0, size);
  return size;
}

}  // namespace

ReadableContent readableContent(std::string_view content) {
  ReadableContent readable;
  readable.zeroByte = content.find('\0');
  const std::string_view kept = content.substr(0, readable.zeroByte);
  readable.text.reserve(kept.size());
  bool inString = false;
  for (std::size_t at = 0; at < kept.size();) {
    const std::string_view rest = kept.substr(at);
    if (inString && rest.front() == '\\') {
      at += copyEscape(rest, readable.text);
      continue;
    }
    if (rest.front() == '"') inString = !inString;
    const std::size_t length = utf8SequenceLength(kept, at);
    if (length == 0) {
      readable.widened.push_back(readable.text.size());
      readable.text += kReplacementCharacter;
      at += 1;
    } else {
      readable.text += rest.substr(0, length);
      at += length;
    }
  }
  return readable;
}

// Asked for at every token, so it searches rather than counts.
std::size_t contentOffset(const ReadableContent& readable, std::size_t offset) {
  const auto& widened = readable.widened;
  const auto before = static_cast<std::size_t>(
      std::lower_bound(widened.begin(), widened.end(), offset) - widened.begin());
  if (before == 0) return offset;
  constexpr std::size_t kAdded = kReplacementCharacter.size() - 1;  // by each widened byte
  // The last one before `offset` may have been read in part.
  const std::size_t lastAdded = std::min(offset - widened[before - 1] - 1, kAdded);
  return offset - (before - 1) * kAdded - lastAdded;
}
