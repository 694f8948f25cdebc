#include "options.h"

#include <gtest/gtest.h>

#include <vector>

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
      {{"image.trx", "-f", "x"}, {}, ""},
      {{"-", "-f", "x"}, {}, ""},
      {{"--", "-f", "x"}, {}, ""},
      {{"-d", "dir", "--", "-x"}, {"", "dir", ""}, ""},
      {{"-d", "dir", "rest", "-x"}, {"", "dir", ""}, ""},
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
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    const std::string where = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << where;
    EXPECT_EQ(parsed.helpRequested, c.help) << where;
    EXPECT_EQ(parsed.options.romFile, c.expected.romFile) << where;
    EXPECT_EQ(parsed.options.romDir, c.expected.romDir) << where;
    EXPECT_EQ(parsed.options.productsPath, c.expected.productsPath) << where;
  }
}

TEST(UsageText, ListsTheOptionsByName) {
  EXPECT_EQ(usageText("./rsv"),
            "Usage of ./rsv:\n"
            "  -c string\n    \tpath to products.json\n"
            "  -d string\n    \trom dir\n"
            "  -f string\n    \trom file\n");
}

}  // namespace
