#include "options.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "usage_text_fixture.h"

namespace {

struct Case {
  std::vector<std::string> arguments;
  Options expected;
  std::string error;
  bool help = false;
};

TEST(ParseCommandLine, FollowsTheOptionGrammar) {
  const std::string kForms(kAmountForms);
  const Case cases[] = {
      {{}, {}, ""},
      {{"-f", "a.trx"}, {"a.trx", "", ""}, ""},
      {{"--f", "a.trx"}, {"a.trx", "", ""}, ""},
      {{"-f=a.trx"}, {"a.trx", "", ""}, ""},
      {{"--d=x=y"}, {"", "x=y", ""}, ""},
      {{"-c", "p.json", "-d", "dir"}, {"", "dir", "p.json"}, ""},
      {{"-f", "-d"}, {"-d", "", ""}, ""},
      {{"-f", "--"}, {"--", "", ""}, ""},
      {{"-f="}, {"", "", ""}, ""},
      {{"-f", "", "-d", "dir"}, {"", "dir", ""}, ""},
      {{"-f", "one", "-f", "two"}, {"two", "", ""}, ""},
      {{"image.trx", "-f", "x"}, {}, "unexpected argument: image.trx"},
      {{"-", "-f", "x"}, {}, "unexpected argument: -"},
      {{"--", "-f", "x"}, {}, "unexpected argument: -f"},
      {{"-f", "a.trx", "b.trx"}, {"a.trx", "", ""}, "unexpected argument: b.trx"},
      {{"-f", "a.trx", "-"}, {"a.trx", "", ""}, "unexpected argument: -"},
      {{"-d", "dir", "--", "-x"}, {"", "dir", ""}, "unexpected argument: -x"},
      {{"-d", "dir", "--"}, {"", "dir", ""}, ""},
      {{"-d", "dir", "rest", "-x"}, {"", "dir", ""}, "unexpected argument: rest"},
      {{"-json", "r.json", "--junit=r.xml"}, {.reportPaths = {"r.json", "r.xml", ""}}, ""},
      {{"-markdown", "-"}, {.reportPaths = {"", "", "-"}}, ""},
      {{"-f", "a", "-strict", "-files-from", "-"},
       {.romFile = "a", .filesFrom = "-", .strict = true},
       ""},
      {{"-v", "-f", "a"}, {.romFile = "a", .verbose = true}, ""},
      {{"-lint", "-d", "dir"}, {.romDir = "dir", .lint = true}, ""},
      {{"--lint=true", "-lint=0"}, {}, ""},
      {{"-f", "a", "-v"}, {.romFile = "a", .verbose = true}, ""},
      {{"-v", "-v=false"}, {}, ""},
      {{"--v=1", "-version=t"}, {.verbose = true, .version = true}, ""},
      {{"-v=TRUE", "-version=F"}, {.verbose = true}, ""},
      {{"-v", "x.trx"}, {.verbose = true}, "unexpected argument: x.trx"},
      {{"-keep-going", "--strict", "-verify", "-d", "dir"},
       {.romDir = "dir", .keepGoing = true, .strict = true, .verify = true},
       ""},
      {{"-verify", "-v"}, {.verbose = true, .verify = true}, ""},
      {{"--keep-going=0", "-strict=T", "-verify=false"}, {.strict = true}, ""},
      {{"-keep-going", "fw.trx"}, {.keepGoing = true}, "unexpected argument: fw.trx"},
      {{"-gate", "-d", "dir"},
       {.romDir = "dir",
        .gate = true,
        .keepGoing = true,
        .lint = true,
        .strict = true,
        .verify = true},
       ""},
      {{"-verify=false", "--gate", "-lint=0", "-keep-going=f", "-strict=false"},
       {.gate = true},
       ""},
      {{"-gate", "-lint=false"},
       {.gate = true, .keepGoing = true, .strict = true, .verify = true},
       ""},
      {{"-keep-going=0", "-gate", "-verify=f"}, {.gate = true, .lint = true, .strict = true}, ""},
      {{"-strict=false", "-strict", "-gate", "-lint", "-lint=0"},
       {.gate = true, .keepGoing = true, .strict = true, .verify = true},
       ""},
      {{"-gate=false", "-lint=false", "-verify"}, {.verify = true}, ""},
      {{"-gate", "-gate=false"}, {}, ""},
      {{"-keep_going"}, {}, "flag provided but not defined: -keep_going"},
      {{"-v=maybe"}, {}, "invalid boolean value \"maybe\" for -v: parse error"},
      {{"-version="}, {}, "invalid boolean value \"\" for -version: parse error"},
      {{"-V"}, {}, "flag provided but not defined: -V"},
      {{"-x"}, {}, "flag provided but not defined: -x"},
      {{"-F", "a"}, {}, "flag provided but not defined: -F"},
      {{"-file=a"}, {}, "flag provided but not defined: -file"},
      {{"-f"}, {}, "flag needs an argument: -f"},
      {{"-d", "dir", "--c"}, {"", "dir", ""}, "flag needs an argument: -c"},
      {{"---f", "x"}, {}, "bad flag syntax: ---f"},
      {{"-=x"}, {}, "bad flag syntax: -=x"},
      {{"--=x"}, {}, "bad flag syntax: --=x"},
      {{"-h"}, {}, "", true},
      {{"--help"}, {}, "", true},
      {{"-help=1"}, {}, "", true},
      {{"-f", "a", "--h", "-x"}, {"a", "", ""}, "", true},
      {{"-x", "-h"}, {}, "flag provided but not defined: -x"},
      {{"-j", "1"}, {.jobs = 1}, ""},
      {{"--j=64", "-d", "dir"}, {.romDir = "dir", .jobs = 64}, ""},
      {{"-j", "007"}, {.jobs = 7}, ""},
      {{"-j", "99999999999999999999"}, {.jobs = std::numeric_limits<int>::max()}, ""},
      {{"-j", "0"}, {}, "invalid value \"0\" for flag -j: parse error"},
      {{"-j", "-1"}, {}, "invalid value \"-1\" for flag -j: parse error"},
      {{"-j", "+2"}, {}, "invalid value \"+2\" for flag -j: parse error"},
      {{"-j", "2x"}, {}, "invalid value \"2x\" for flag -j: parse error"},
      {{"-j", " 2"}, {}, "invalid value \" 2\" for flag -j: parse error"},
      {{"-j="}, {}, "invalid value \"\" for flag -j: parse error"},
      {{"-j"}, {}, "flag needs an argument: -j"},
      {{"-markdown-limit", "0"}, {.markdownLimit = 0}, ""},
      {{"-markdown-limit=1000"}, {.markdownLimit = 1000}, ""},
      {{"-markdown-limit", "-1"},
       {},
       "invalid value \"-1\" for flag -markdown-limit: a number of characters, or 0 for no limit"},
      {{"-markdown-limit", "64K"},
       {},
       "invalid value \"64K\" for flag -markdown-limit: a number of characters, or 0 for no limit"},
      {{"-min-free", "64kb"}, {}, "invalid value \"64kb\" for flag -min-free: " + kForms},
      {{"-min-free="}, {}, "invalid value \"\" for flag -min-free: " + kForms},
      {{"-max-growth=1.5", "-baseline", "b.json"},
       {},
       "invalid value \"1.5\" for flag -max-growth: " + kForms},
      {{"-max-growth", "5%"}, {}, "flag -max-growth needs -baseline"},
      // Only a run that asks for every check refuses to leave one unchecked.
      {{"-strict", "-f", "big.trx", "-f", "small.trx"},
       {.romFile = "small.trx", .strict = true},
       "flag -f given more than once with -strict (\"big.trx\", \"small.trx\"): only the last "
       "would be checked"},
      {{"-d", "A", "--d=B", "-d", "C", "-gate"},
       {.romDir = "C",
        .gate = true,
        .keepGoing = true,
        .lint = true,
        .strict = true,
        .verify = true},
       "flag -d given more than once with -strict (\"A\", \"B\", \"C\"): only the last would "
       "be checked"},
      {{"-f=", "-strict", "-f", "a.trx"}, {.romFile = "a.trx", .strict = true}, ""},
      {{"-d", "A", "-d", "B", "-strict=false"}, {.romDir = "B"}, ""},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    const std::string where = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << where;
    EXPECT_EQ(parsed.helpRequested, c.help) << where;
    EXPECT_EQ(parsed.options.romFile, c.expected.romFile) << where;
    EXPECT_EQ(parsed.options.romDir, c.expected.romDir) << where;
    EXPECT_EQ(parsed.options.productsPath, c.expected.productsPath) << where;
    EXPECT_EQ(parsed.options.reportPaths, c.expected.reportPaths) << where;
    EXPECT_EQ(parsed.options.gate, c.expected.gate) << where;
    EXPECT_EQ(parsed.options.keepGoing, c.expected.keepGoing) << where;
    EXPECT_EQ(parsed.options.lint, c.expected.lint) << where;
    EXPECT_EQ(parsed.options.strict, c.expected.strict) << where;
    EXPECT_EQ(parsed.options.verbose, c.expected.verbose) << where;
    EXPECT_EQ(parsed.options.verify, c.expected.verify) << where;
    EXPECT_EQ(parsed.options.version, c.expected.version) << where;
    EXPECT_EQ(parsed.options.jobs, c.expected.jobs) << where;
    EXPECT_EQ(parsed.options.markdownLimit, c.expected.markdownLimit) << where;
  }
}

std::vector<std::string> patternsOf(const std::vector<Glob>& globs) {
  std::vector<std::string> patterns;
  for (const Glob& glob : globs) patterns.push_back(glob.pattern);
  return patterns;
}

// Where the last value of other options wins, these gather every one.
TEST(ParseCommandLine, RepeatableOptionsKeepEachValueInOrder) {
  const std::vector<std::string> arguments{
      "-match",  "*.img", "--match=uImage", "-exclude", "old",
      "-match=", "-d",    "roms",           "-exclude", "**/beta"};
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(patternsOf(parsed.options.match), (std::vector<std::string>{"*.img", "uImage"}));
  EXPECT_EQ(patternsOf(parsed.options.exclude), (std::vector<std::string>{"old", "**/beta"}));
  EXPECT_EQ(parsed.options.romDir, "roms");
  EXPECT_TRUE(parseCommandLine(std::vector<std::string>{"-d", "roms"}).options.match.empty());
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-match", "fw[0-9.img"}).error,
            "invalid value \"fw[0-9.img\" for flag -match: a [ without its ]");
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-match", "*.img", "-match=out/*.img"}).error,
            "invalid value \"out/*.img\" for flag -match: a name holds no /; -exclude takes paths");
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-exclude=out/*.img"}).error, "");
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-exclude=[z-a]"}).error,
            "invalid value \"[z-a]\" for flag -exclude: the range z-a runs backwards");
}

TEST(UsageText, ListsTheOptionsByName) {
  EXPECT_EQ(usageText("./rsv"), "Usage of ./rsv:\n" + std::string(kUsageOptions));
}

}  // namespace
