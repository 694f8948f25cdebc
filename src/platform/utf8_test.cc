#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// What a terminal would act on, in either encoding of a control character,
// never reaches it; every other character stays as it is.
TEST(VisibleText, ReplacesWhatATerminalWouldActOn) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fw.trx", "fw.trx"},
      {"Gerät-1 ✓.trx", "Gerät-1 ✓.trx"},
      {"\x1b[2Jfw.trx\a", "\uFFFD[2Jfw.trx\uFFFD"},
      {"a\nb\rc\td\x7F", "a\uFFFDb\uFFFDc\uFFFDd\uFFFD"},
      {"\u0085\u009b31m\u00a0", "\uFFFD\uFFFD31m\u00a0"},  // C1 next line, CSI; no-break space
      {"\x9b"
       "31m",
       "\uFFFD31m"},  // CSI as a byte alone
      {"b\xff\xfe.trx", "b\uFFFD\uFFFD.trx"},
      {std::string_view("nul\0", 4), "nul\uFFFD"},
  };
  for (const auto& [text, visible] : cases) EXPECT_EQ(visibleText(text), visible) << text;
}

TEST(IsUtf8, TellsEveryByteOutsideASequence) {
  EXPECT_TRUE(isUtf8(""));
  EXPECT_TRUE(isUtf8("release-ü/fw.trx"));
  EXPECT_TRUE(isUtf8("\x1b"));
  EXPECT_FALSE(isUtf8("release-\xfc/fw.trx"));  // Latin-1
  EXPECT_FALSE(isUtf8("\xed\xa0\x80"));         // a surrogate
  EXPECT_FALSE(isUtf8("cut\xc3"));
}

}  // namespace
