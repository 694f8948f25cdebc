#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Catalogue content as the JSON reader can take it. The reader would take a
// zero byte for the end of the content, so the text stops there and the
// caller reports it. The reader refuses text that is not UTF-8, which the
// catalogue format has always read as U+FFFD: each byte that starts no valid
// UTF-8 sequence, and each "\u" escape of a lone surrogate.
struct ReadableContent {
  std::string text;  // cut at the first zero byte, with those bytes and escapes replaced
  std::size_t zeroByte = std::string_view::npos;  // where the content holds one
  std::vector<std::size_t> widened;               // offsets in `text` where one byte became three
};

ReadableContent readableContent(std::string_view content);

// How far into the content the reader is when it has read `offset` bytes of
// the readable text.
std::size_t contentOffset(const ReadableContent& readable, std::size_t offset);
