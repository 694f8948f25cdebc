/*
 * Turns bytes into hex digits and back through one digit table, so that any byte string survives
 * the round trip; reading refuses a whole text for one bad digit.
 */
#include "report/name_hex.h"

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

// Either letter case: a hand-made baseline may well use capitals.
std::optional<unsigned> digitValue(char digit) {
  if (digit >= 'A' && digit <= 'F') digit = static_cast<char>(digit - 'A' + 'a');
  const std::size_t value = kDigits.find(digit);
  if (value == std::string_view::npos) return std::nullopt;
  return static_cast<unsigned>(value);
}

}  // namespace

std::string hexOf(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // Where char is signed, a byte such as 0xE4 is negative and would index outside the table; as
    // unsigned it gives 14 and 4, so "e4".
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4U];
    hex += kDigits[value & 0xFU];
  }
  return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const std::optional<unsigned> high = digitValue(hex[at]);
    const std::optional<unsigned> low = digitValue(hex[at + 1]);
    if (!high || !low) return std::nullopt;
    bytes += static_cast<char>((*high << 4U) | *low);
  }
  return bytes;
}
