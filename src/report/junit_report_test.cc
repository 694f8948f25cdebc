/*
 * Checks xmlAttribute against a table of inputs and the escaped text expected for each.
 */
#include "report/junit_report.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlAttribute, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  // The text with a NUL gives its length, 9, or the view would end after "nul"; both the NUL and
  // the \x07 then become U+FFFD.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fw.trx", "fw.trx"},
      {R"(a&b<c>d"e'f)", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
      {std::string_view("nul\0bell\x07", 9),
       "nul\xEF\xBF\xBD"
       "bell\xEF\xBF\xBD"},
      {"G\xE4rt.trx", "G\xEF\xBF\xBDrt.trx"},  // Windows-1252, not UTF-8
      {"Gärt-日本.trx", "Gärt-日本.trx"},
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},  // U+FFFE and U+FFFF are not characters to XML
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(xmlAttribute(text), escaped) << text;
}

}  // namespace
