/*
 * Turns signed hexadecimal text into a number digit by digit, giving up at the first bad character
 * or value out of range.
 */
#include "catalogue/size_text.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int64_t> hex2int(std::string_view text) {
  if (text.empty()) return 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const std::int64_t limit = negative ? 0x80000000LL : 0x7FFFFFFFLL;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * 16 + digit;
    // Checked after each digit, so that magnitude is at most 0x80000000 before the next
    // multiplication and stays within 64 bits however long the text.
    if (magnitude > limit) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}
