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
      {{"-json", "r.json", "--junit=r.xml"}, {.jsonPath = "r.json", .junitPath = "r.xml"}, ""},
      {{"-markdown", "-"}, {.markdownPath = "-"}, ""},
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
       {.gate = true, .keepGoing = true, .lint = true, .strict = true, .verify = true},
       ""},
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
      {{"-min-free", "64KB"}, {}, "invalid value \"64KB\" for flag -min-free: parse error"},
      {{"-min-free="}, {}, "invalid value \"\" for flag -min-free: parse error"},
      {{"-max-growth", "5%"}, {}, "flag -max-growth needs -baseline"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    const std::string where = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << where;
    EXPECT_EQ(parsed.helpRequested, c.help) << where;
    EXPECT_EQ(parsed.options.romFile, c.expected.romFile) << where;
    EXPECT_EQ(parsed.options.romDir, c.expected.romDir) << where;
    EXPECT_EQ(parsed.options.productsPath, c.expected.productsPath) << where;
    EXPECT_EQ(parsed.options.jsonPath, c.expected.jsonPath) << where;
    EXPECT_EQ(parsed.options.junitPath, c.expected.junitPath) << where;
    EXPECT_EQ(parsed.options.markdownPath, c.expected.markdownPath) << where;
    EXPECT_EQ(parsed.options.gate, c.expected.gate) << where;
    EXPECT_EQ(parsed.options.keepGoing, c.expected.keepGoing) << where;
    EXPECT_EQ(parsed.options.lint, c.expected.lint) << where;
    EXPECT_EQ(parsed.options.strict, c.expected.strict) << where;
    EXPECT_EQ(parsed.options.verbose, c.expected.verbose) << where;
    EXPECT_EQ(parsed.options.verify, c.expected.verify) << where;
    EXPECT_EQ(parsed.options.version, c.expected.version) << where;
    EXPECT_EQ(parsed.options.jobs, c.expected.jobs) << where;
  }
}

TEST(UsageText, ListsTheOptionsByName) {
  EXPECT_EQ(usageText("./rsv"), "Usage of ./rsv:\n" + std::string(kUsageOptions));
}

}  // namespace
