#include "catalogue/catalogue_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadableContent, WritesEachByteThatStartsNoUtf8SequenceAsReplacement) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"Ger\xE4t\"", "\"Ger\xEF\xBF\xBDt\""},  // Windows-1252
      {"\"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "\"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\"\xE2\x82\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // cut short: each byte
      {"\"\xC0\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong
      {"\"\xE0\x80\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\"\xF4\x90\x80\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xF4\x8F\xBF\xBF\xFF\"", "\"\xF4\x8F\xBF\xBF\xEF\xBF\xBD\""},  // U+10FFFF, then 0xFF
      {"[\xE9]", "[\xEF\xBF\xBD]"},  // outside a string too, where it stays an error
  };
  for (const auto& [content, text] : cases) {
    EXPECT_EQ(readableContent(content).text, text) << content;
  }
}

TEST(ReadableContent, WritesAnEscapedLoneSurrogateAsReplacement) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(["\ud800"])", R"(["\ufffd"])"},
      {R"(["\uDFFF x"])", R"(["\ufffd x"])"},
      {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},  // a pair stays
      {R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      {R"(["\ud83d\u0041"])", R"(["\ufffd\u0041"])"},
      {R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},
      {R"(["\\ud800"])", R"(["\\ud800"])"},  // an escaped backslash, then text
      {R"(["\"\ud800"])", R"(["\"\ufffd"])"},
      {R"(["\ud80"])", R"(["\ud80"])"},  // no escape of a unit: the reader says so
      {R"(["\u+800"])", R"(["\u+800"])"},
      {R"(\ud800)", R"(\ud800)"},  // outside a string, where it is an error anyway
  };
  for (const auto& [content, text] : cases) {
    EXPECT_EQ(readableContent(content).text, text) << content;
  }
}

TEST(ReadableContent, EndsAtTheFirstZeroByte) {
  const ReadableContent readable = readableContent(std::string_view("[]\0[1]\0", 7));
  EXPECT_EQ(readable.text, "[]");
  EXPECT_EQ(readable.zeroByte, 2u);
  EXPECT_EQ(readableContent("[]").zeroByte, std::string_view::npos);
}

TEST(ReadableContent, MapsOffsetsBackToTheContentsOwnBytes) {
  // "a", two replaced bytes, "z": readable "a" EF BF BD EF BF BD "z".
  const ReadableContent readable = readableContent("a\xE9\xE9z");
  ASSERT_EQ(readable.text.size(), 8u);
  const std::size_t expected[] = {0, 1, 2, 2, 2, 3, 3, 3, 4};
  for (std::size_t offset = 0; offset < std::size(expected); ++offset) {
    EXPECT_EQ(contentOffset(readable, offset), expected[offset]) << offset;
  }
}

}  // namespace
