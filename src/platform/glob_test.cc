/*
 * Checks the matcher through its two public functions, with a table of patterns and texts for
 * exact matching, another for folded case, and a third of patterns that must fail to compile. Each
 * failure prints its pattern, which tells the row apart.
 */
#include "platform/glob.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobMatches, FollowsTheShellsRules) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.trx", "fw.trx", true},
      {"*.trx", ".trx", true},
      {"*.trx", "fw.trx.bak", false},
      {"*.trx", "fw.TRX", false},
      {"*.trx", "old/fw.trx", false},
      {"uImage", "uImage", true},
      {"uImage", "uimage", false},
      {"uImage", "uImage2", false},
      {"fw-?.img", "fw-1.img", true},
      {"fw-?.img", "fw-10.img", false},
      {"fw-?.img", "fw-\xC3\xA4.img", true},  // one character of two bytes
      {"fw-?.img", "fw-\xFF.img", true},      // a byte that starts no UTF-8 sequence
      {"a?b", "a/b", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       false},
      {"[abc].bin", "b.bin", true},
      {"[abc].bin", "d.bin", false},
      {"[a-c0-9].bin", "7.bin", true},
      {"[!a-c].bin", "d.bin", true},
      {"[^a-c].bin", "a.bin", false},
      {"[]x]", "]", true},
      {"[a-]", "-", true},
      {"[!/]", "/", false},
      {"[*?]", "*", true},
      {"[*?]", "x", false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA4", true},
      {"[\xC3\xA0-\xC3\xBF]", "a", false},
      {"old", "old", true},
      {"old", "a/old", false},
      {"**/old", "old", true},
      {"**/old", "a/b/old", true},
      {"**/old", "a/bold", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"build/**", "build/x/y.img", true},
      {"build/**", "build", false},
      {"**", "a/b/c", true},
      {"*/beta", "x/beta", true},
      {"*/beta", "x/y/beta", false},
      {"**.img", "a/b.img", true},
  };
  for (const auto& c : cases) {
    const Result<Glob> glob = compileGlob(c.pattern);
    // Stops the test at once, because a pattern that failed to compile leaves a glob without
    // steps, and rows that expect no match would then pass for the wrong reason.
    ASSERT_FALSE(glob.error) << c.pattern << ": " << glob.error.text;
    EXPECT_EQ(globMatches(glob.value, c.text), c.matches) << c.pattern << " " << c.text;
  }
}

// As -strict looks for names that match but for their letter case.
TEST(GlobMatches, FoldsAsciiLetterCaseWhenAsked) {
  // Folding turns the suffix shortcut off, so the "*.trx" rows here run through the states, unlike
  // their counterparts in the exact test.
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.trx", "FW.TRX", true},
      {"*.trx", "fw.Trx", true},
      {"uImage", "UIMAGE", true},
      {"[a-c].img", "B.IMG", true},
      {"[A-C].img", "b.img", true},
      {"[!a-c].img", "B.img", false},
      {"\xC3\xA4.img", "\xC3\x84.img", false},  // ASCII letters only
  };
  for (const auto& c : cases) {
    const Glob glob = compileGlob(c.pattern).value;
    EXPECT_EQ(globMatches(glob, c.text, LetterCase::kAsciiFolded), c.matches)
        << c.pattern << " " << c.text;
  }
}

// In "fw[]" the "]" comes first and is a member, so the class is still open at the end. "[z-a]" is
// closed properly and fails for its range alone.
TEST(CompileGlob, NamesWhatMakesAPatternNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"[a", "a [ without its ]"},
      {"[!", "a [ without its ]"},
      {"fw[]", "a [ without its ]"},
      {"[z-a]", "the range z-a runs backwards"},
  };
  for (const auto& [pattern, problem] : cases) {
    EXPECT_EQ(compileGlob(pattern).error.text, problem) << pattern;
  }
}

}  // namespace
