#include "platform/utf16-win32.h"

#include <gtest/gtest.h>

namespace {

using platform::utf16;
using platform::utf8;

TEST(Utf16, EveryNameComesBackUnchanged) {
  const std::pair<std::wstring_view, std::string_view> cases[] = {
      {L"fw.trx", "fw.trx"},
      {L"Pr\u00FCfung-\u20AC",
       "Pr\xC3\xBC"
       "fung-\xE2\x82\xAC"},
      {L"\xD83D\xDE00.trx", "\xF0\x9F\x98\x80.trx"},  // a pair is one code point
      // a surrogate alone keeps its own three bytes, wherever it stands
      {L"a\xD800.trx", "a\xED\xA0\x80.trx"},
      {L"a\xDC00.trx", "a\xED\xB0\x80.trx"},
      {L"\xDBFF", "\xED\xAF\xBF"},
      {L"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},  // the wrong way round
      {L"", ""},
  };
  for (const auto& [wide, narrow] : cases) {
    EXPECT_EQ(utf8(wide), narrow);
    EXPECT_EQ(utf16(narrow), wide);
    EXPECT_EQ(utf16(utf8(wide)), wide);
  }
}

TEST(Utf16, NamesThatDifferOnlyInLoneSurrogatesStayApart) {
  EXPECT_NE(utf8(L"fw\xD800.trx"), utf8(L"fw\xD801.trx"));
  EXPECT_NE(utf8(L"fw\xD800.trx"), utf8(L"fw\xFFFD.trx"));
}

// Text that is not from a name, such as a product id in an image header, can
// hold any bytes: each ill-formed piece shows as one U+FFFD.
TEST(Utf16, IllFormedBytesBecomeReplacementCharacters) {
  const std::pair<std::string_view, std::wstring_view> cases[] = {
      {"\xE2\x82"
       "A",
       L"\xFFFD"
       L"A"},                                             // cut short
      {"\xC0\xAF", L"\xFFFD\xFFFD"},                      // overlong
      {"\xE0\x80\x80", L"\xFFFD\xFFFD\xFFFD"},            // overlong
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
      {"\x80"
       "a\xFF",
       L"\xFFFD"
       L"a\xFFFD"},
      {"\xF0\x9F\x98", L"\xFFFD"},
  };
  for (const auto& [narrow, wide] : cases) EXPECT_EQ(utf16(narrow), wide);
}

}  // namespace
