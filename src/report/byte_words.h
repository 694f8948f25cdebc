#pragma once

// Tests on the bytes of a text eight at a time: the reports ask of every
// image's names whether they are plain, and a byte at a time took as many
// instructions as the rest of the question.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101U;
inline constexpr std::uint64_t kEveryTopBit = kEveryByte * 0x80U;

// Not zero when a byte of `word` is.
inline std::uint64_t anyZeroByte(std::uint64_t word) {
  return (word - kEveryByte) & ~word & kEveryTopBit;
}

inline std::uint64_t wordAt(std::string_view text, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

// Whether `test` holds of every eight bytes of `text`: the last eight may
// overlap the ones before them, and a text shorter than eight is tested a
// byte at a time, as eight of it.
template <typename WordTest>
bool everyWord(std::string_view text, WordTest test) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if (text.size() < kWord) {
    return std::ranges::all_of(
        text, [&](char byte) { return test(kEveryByte * static_cast<unsigned char>(byte)); });
  }
  for (std::size_t at = 0; at + kWord < text.size(); at += kWord) {
    if (!test(wordAt(text, at))) return false;
  }
  return test(wordAt(text, text.size() - kWord));
}

inline bool isAscii(std::string_view text) {
  return everyWord(text, [](std::uint64_t word) { return (word & kEveryTopBit) == 0; });
}
