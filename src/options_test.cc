/*
 * Holds the command line to its expected results stage by stage: the grammar alone through
 * parseCommandLine, the options against each other through configure, the reports against the
 * files a run reads through inputClash, and the help through usageText. The larger tests are
 * tables whose rows pair an argument list with its outcome, walked by a loop that prints the
 * arguments of a row that fails a comparison. Where options are compared, it is by whole-struct
 * equality, so a row also holds every option it leaves out to its default.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "usage_text_fixture.h"

namespace {

using Arguments = std::vector<std::string>;

// Takes the compiled value alone and reports nothing about a pattern that does not compile, so
// pass only well-formed ones.
Glob glob(std::string_view pattern) { return compileGlob(pattern).value; }

struct Case {
  std::vector<std::string> arguments;
  // Expected beside an error too, as what was read before the mistake stands: "-f a.trx b.trx"
  // fails on b.trx and still has romFile "a.trx". The short rows fill Options by position,
  // romFile, romDir, productsPath, so reordering those fields changes what such rows mean.
  Options expected;
  std::string error;
  // Last and with a default, so that only the rows asking for help spell it out.
  bool help = false;
};

// One dash or two are the same. A value comes after = or as the next argument, even one that
// starts with a dash: "-f -d" makes romFile "-d". A boolean takes a value only after =, so in "-v
// x.trx" the second word is a stray argument. Parsing stops at the first mistake, stray argument
// or request for help, which is why "-x -h" is an error and "-h" before "-x" is not.
TEST(ParseCommandLine, FollowsTheOptionGrammar) {
  // A std::string, so that the rows refusing an amount can append it to a literal with +.
  const std::string kForms(kAmountForms);
  // -gate turns on keepGoing, lint, strict and verify, except one whose own last value is false,
  // on whichever side of -gate it stands: "-verify=false --gate" leaves verify off, and "-gate
  // -gate=false" turns nothing on. Counts are decimal and stop at the largest int, so "007" is 7
  // and twenty nines do not overflow. Amounts keep their text beside the number: 1.5MiB is 1.5 *
  // 1048576 = 1572864 bytes, 64KB is 64000, a bare K is held as KiB, and 5% is held as 500 with no
  // bytes.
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
      // The grammar takes what the configuration then refuses.
      {{"-max-growth", "5%"}, {.maxGrowth = Amount{"5", "%", 0, 500}}, ""},
      {{"-min-free", "64K"}, {.minFree = Amount{"64", "KiB", 65536, 0}}, ""},
      {{"--min-free=2.5%", "-min-free", "1.5MiB"},
       {.minFree = Amount{"1.5", "MiB", 1572864, 0}},
       ""},
      {{"-baseline", "old.json", "-max-growth=64KB", "-d", "roms"},
       {.romDir = "roms", .baselinePath = "old.json", .maxGrowth = Amount{"64", "KB", 64000, 0}},
       ""},
      {{"-files-from", "-", "-f", "a", "-files-from=list.txt"},
       {.romFile = "a", .filesFrom = "list.txt"},
       ""},
      {{"-match", "*.img", "-exclude=old", "-d", "roms"},
       {.romDir = "roms", .exclude = {glob("old")}, .match = {glob("*.img")}},
       ""},
      {{"-match", "out/*.img"}, {.match = {glob("out/*.img")}}, ""},
      {{"-strict", "-f", "big.trx", "-f", "small.trx"},
       {.romFile = "small.trx", .strict = true},
       ""},
      {{"-d", "A", "--d=B", "-d", "C", "-gate"},
       {.romDir = "C",
        .gate = true,
        .keepGoing = true,
        .lint = true,
        .strict = true,
        .verify = true},
       ""},
      {{"-files-from", "list.txt", "-d", "dir", "-json", "-", "-junit", "-"},
       {.romDir = "dir", .reportPaths = {"-", "-", ""}, .filesFrom = "list.txt"},
       ""},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    const std::string where = ::testing::PrintToString(c.arguments);
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(parsed.error, c.error) << where;
    EXPECT_EQ(parsed.helpRequested, c.help) << where;
    EXPECT_EQ(parsed.options, c.expected) << where;
  }
}

// Where the last value of other options wins, these gather every one.
TEST(ParseCommandLine, RepeatableOptionsKeepEachValueInOrder) {
  // The two options alternate and one -match is empty. The empty value neither adds a pattern nor
  // clears the earlier ones, so match ends with two entries, and so does exclude.
  const std::vector<std::string> arguments{
      "-match",  "*.img", "--match=uImage", "-exclude", "old",
      "-match=", "-d",    "roms",           "-exclude", "**/beta"};
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  EXPECT_EQ(parsed.error, "");
  // The parentheses around Options keep its commas from splitting the macro's arguments; braces
  // alone would not. Vector equality also checks the order of the patterns.
  EXPECT_EQ(parsed.options, (Options{.romDir = "roms",
                                     .exclude = {glob("old"), glob("**/beta")},
                                     .match = {glob("*.img"), glob("uImage")}}));
  // The parser leaves the list empty when no -match is given: the usual *.trx is not written into
  // the options.
  EXPECT_TRUE(parseCommandLine(std::vector<std::string>{"-d", "roms"}).options.match.empty());
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-match", "fw[0-9.img"}).error,
            "invalid value \"fw[0-9.img\" for flag -match: a [ without its ]");
  // A slash is fine here because -exclude matches paths. The grammar takes one in -match as well,
  // and configure refuses it later.
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-exclude=out/*.img"}).error, "");
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"-exclude=[z-a]"}).error,
            "invalid value \"[z-a]\" for flag -exclude: the range z-a runs backwards");
}

// -f or -files-from gives kNamed and -d gives kSweep; with none of them, lint makes it kLintOnly,
// whether from -lint or through -gate. An option given empty counts as absent, so "-f= -d roms" is
// a plain sweep.
TEST(Configure, ChoosesWhatTheRunChecks) {
  // Result's equality covers the value beside the error, so the value must be the default Mode,
  // the enumerator numbered zero. The message is compared to the letter.
  const Result<Mode> none{{}, {"invalid param..."}};
  // The same refusal stands when -lint is given too: lint decides the mode only where nothing
  // names images.
  const Result<Mode> both{{}, {"invalid param...you can not specific both file and dir!"}};
  const std::pair<Arguments, Configuration> cases[] = {
      {{"-f", "a.trx"}, {{.romFile = "a.trx"}, {Mode::kNamed, {}}}},
      {{"-files-from", "-"}, {{.filesFrom = "-"}, {Mode::kNamed, {}}}},
      {{"-f", "a.trx", "-files-from=list.txt", "-lint"},
       {{.romFile = "a.trx", .filesFrom = "list.txt", .lint = true}, {Mode::kNamed, {}}}},
      {{"-d", "roms"}, {{.romDir = "roms"}, {Mode::kSweep, {}}}},
      {{"-f=", "-d", "roms"}, {{.romDir = "roms"}, {Mode::kSweep, {}}}},
      {{"-lint"}, {{.lint = true}, {Mode::kLintOnly, {}}}},
      {{"-gate", "-c", "p.json"},
       {{.productsPath = "p.json",
         .gate = true,
         .keepGoing = true,
         .lint = true,
         .strict = true,
         .verify = true},
        {Mode::kLintOnly, {}}}},
      // Every budget and baseline option, as a release gate's sweep gives them.
      {{"-d",
        "roms",
        "-baseline",
        "old.json",
        "-max-growth",
        "5%",
        "-min-free=64K",
        "-match",
        "*.img",
        "-exclude",
        "beta",
        "-json",
        "old.json",
        "-markdown",
        "-",
        "-markdown-limit",
        "1000",
        "-j",
        "4",
        "-v"},
       {{.romDir = "roms",
         .reportPaths = {"old.json", "", "-"},
         .baselinePath = "old.json",
         .exclude = {glob("beta")},
         .match = {glob("*.img")},
         .maxGrowth = Amount{"5", "%", 0, 500},
         .minFree = Amount{"64", "KiB", 65536, 0},
         .verbose = true,
         .jobs = 4,
         .markdownLimit = 1000},
        {Mode::kSweep, {}}}},
      // Said only once the catalogue has loaded.
      {{}, {{}, none}},
      {{"-f=", "-d="}, {{}, none}},
      {{"-lint=false", "-v"}, {{.verbose = true}, none}},
      {{"-f", "a.trx", "-d", "roms"}, {{.romFile = "a.trx", .romDir = "roms"}, both}},
      {{"-lint", "-f", "a.trx", "-d", "roms"},
       {{.romFile = "a.trx", .romDir = "roms", .lint = true}, both}},
  };
  for (const auto& [arguments, expected] : cases) {
    const ConfiguredCommandLine configured = configure(arguments);
    const std::string where = ::testing::PrintToString(arguments);
    // Empty even in the rows whose mode holds an error: that refusal travels inside the
    // configuration, apart from the errors that configure reports at once.
    EXPECT_EQ(configured.error, "") << where;
    EXPECT_FALSE(configured.helpRequested) << where;
    EXPECT_EQ(configured.configuration, expected) << where;
  }
}

// The first that fails of the grammar, then of the options against each
// other, in that order.
TEST(Configure, RefusesOptionsThatDisagree) {
  const std::string kFolderInMatch =
      "invalid value \"out/*.img\" for flag -match: a name holds no /; -exclude takes paths";
  const std::string kListAndSweep =
      "flags -files-from and -d cannot be given together: check a list or sweep a directory";
  // The rows with two mistakes fix the order of the checks: grammar, a list with a sweep,
  // -max-growth without -baseline, a slash in -match, a source repeated under strict, and last two
  // reports in one place. Repeats count only values that are not empty, so "-f= -strict -f a.trx"
  // passes, and strict must still be on after -gate is applied. Reports are compared by the file
  // they lead to: r.json and ./r.json clash, and the message shows the later spelling.
  const std::pair<Arguments, std::string> cases[] = {
      {{"-files-from", "list.txt", "-d", "roms"}, kListAndSweep},
      {{"-max-growth", "5%"}, "flag -max-growth needs -baseline"},
      {{"-max-growth", "5%", "-baseline="}, "flag -max-growth needs -baseline"},
      {{"-match", "*.img", "-match=out/*.img"}, kFolderInMatch},
      // Only a run that asks for every check refuses to leave one unchecked.
      {{"-strict", "-f", "big.trx", "-f", "small.trx"},
       "flag -f given more than once with -strict (\"big.trx\", \"small.trx\"): only the last "
       "would be checked"},
      {{"-d", "A", "--d=B", "-d", "C", "-gate"},
       "flag -d given more than once with -strict (\"A\", \"B\", \"C\"): only the last would "
       "be checked"},
      {{"-gate", "-files-from", "a.txt", "-files-from", "b.txt"},
       "flag -files-from given more than once with -strict (\"a.txt\", \"b.txt\"): only the "
       "last would be checked"},
      {{"-f=", "-strict", "-f", "a.trx"}, ""},
      {{"-d", "A", "-d", "B", "-strict=false"}, ""},
      {{"-gate", "-strict=false", "-f", "a.trx", "-f", "b.trx"}, ""},
      // Two reports in one file.
      {{"-json", "-", "-junit", "-"}, "-json and -junit cannot both go to standard output"},
      {{"-markdown", "-", "-junit", "-"}, "-junit and -markdown cannot both go to standard output"},
      {{"-json", "r.json", "-markdown", "./r.json"},
       "-json and -markdown name the same file: ./r.json"},
      {{"-json", "-", "-junit", "r.xml", "-markdown", "-"},
       "-json and -markdown cannot both go to standard output"},
      {{"-json", "a/r.json", "-junit", "b/r.json"}, ""},
      {{"-json", "-", "-junit", "-json"}, ""},
      // Of two mistakes, the one the run has always named.
      {{"-d", "roms", "stray", "-files-from", "list.txt"}, "unexpected argument: stray"},
      {{"-max-growth", "5%", "-d", "roms", "-files-from", "list.txt"}, kListAndSweep},
      {{"-match", "out/*.img", "-max-growth", "5%"}, "flag -max-growth needs -baseline"},
      {{"-strict", "-f", "a", "-f", "b", "-match", "out/*.img"}, kFolderInMatch},
      {{"-json", "-", "-junit", "-", "-strict", "-d", "A", "-d", "B"},
       "flag -d given more than once with -strict (\"A\", \"B\"): only the last would be "
       "checked"},
  };
  for (const auto& [arguments, error] : cases) {
    const ConfiguredCommandLine configured = configure(arguments);
    // Rows with an empty text are combinations that must be let through, close neighbours of the
    // refused ones.
    EXPECT_EQ(configured.error, error) << ::testing::PrintToString(arguments);
  }
}

TEST(Configure, LeavesHelpUnchecked) {
  // -files-from with -d would be refused if -h were not there; the request for help must win over
  // that.
  const ConfiguredCommandLine configured =
      configure(Arguments{"-files-from", "list.txt", "-d", "roms", "-h", "-json", "-"});
  EXPECT_TRUE(configured.helpRequested);
  EXPECT_EQ(configured.error, "");
}

// The message names the report first, then the input, with the path as the input spells it:
// "./fw.trx" against -f fw.trx is reported as fw.trx.
TEST(InputClash, KeepsReportsOffTheFilesTheRunReads) {
  // Hides the Case of the grammar table within this test.
  struct Case {
    Arguments arguments;
    // Handed to inputClash directly, so no catalogue has to be found or loaded.
    CatalogueOrigin catalogue;
    std::string clash;
  };
  // foundBy decides how the message names the catalogue: "-c" for this one, although no row passes
  // -c, and "the catalogue" for the one beside the program.
  const CatalogueOrigin named{.path = "p.json", .foundBy = CatalogueSource::kOption};
  const CatalogueOrigin beside{.path = "bin/products.json",
                               .foundBy = CatalogueSource::kBesideProgram};
  const Case cases[] = {
      {{"-f", "fw.trx", "-json", "fw.trx"}, named, "-json and -f name the same file: fw.trx"},
      {{"-f", "fw.trx", "-markdown", "./fw.trx"},
       named,
       "-markdown and -f name the same file: fw.trx"},
      {{"-files-from", "list.txt", "-junit", "list.txt"},
       named,
       "-junit and -files-from name the same file: list.txt"},
      {{"-baseline", "old.json", "-junit", "old.json"},
       named,
       "-junit and -baseline name the same file: old.json"},
      {{"-json", "p.json"}, named, "-json and -c name the same file: p.json"},
      {{"-markdown", "bin/products.json"},
       beside,
       "-markdown and the catalogue name the same file: bin/products.json"},
      {{"-f", "fw.trx", "-json", "-", "-junit", "fw.trx"},
       named,
       "-junit and -f name the same file: fw.trx"},
      // The JSON report brings the baseline up to date.
      {{"-baseline", "old.json", "-json", "old.json"}, named, ""},
      // A list on standard input, an image named "-": no file a report replaces.
      {{"-files-from", "-", "-json", "./-"}, named, ""},
      {{"-f", "-", "-json", "-"}, named, ""},
      {{"-f", "fw.trx", "-json", "fw.json"}, named, ""},
  };
  for (const Case& c : cases) {
    const ConfiguredCommandLine configured = configure(c.arguments);
    // Ends the test at once, since inputClash is meant for options that already agree. Rows naming
    // no image, such as "-json p.json", still pass here, because that complaint sits in the mode.
    ASSERT_EQ(configured.error, "");
    EXPECT_EQ(inputClash(configured.configuration.options, c.catalogue), c.clash)
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(UsageText, ListsTheOptionsByName) {
  // The whole text is compared, so a new option or a reworded usage needs kUsageOptions changed
  // with it. The program's name appears as given, path included.
  EXPECT_EQ(usageText("./rsv"), "Usage of ./rsv:\n" + std::string(kUsageOptions));
}

}  // namespace
