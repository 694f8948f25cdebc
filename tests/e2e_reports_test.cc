// The reports for build pipelines: JSON, JUnit, the -v lines and -version.
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "catalogue/lint_catalogue_fixture.h"
#include "fixture.h"
#include "options.h"
#include "platform/utf8.h"
#include "report/junit_report.h"
#include "report/markdown_report.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using Json = nlohmann::json;

#ifdef _WIN32
// Upper-cases byte by byte. The cast to unsigned char comes first because std::toupper takes only
// values of that range or EOF, and a plain char of a non-ASCII path can be negative. One Windows
// case uses it to spell the same report path in another letter case.
std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
#endif

// Runs the program end to end and reads back what it wrote. Files are placed under dir, and
// relative names given to the program resolve there too: a run told "-json report.json" is checked
// by reading dir / "report.json".
class Reports : public EndToEnd {
 protected:
  // a/fw.trx fits, b/fw.trx is too large, both named alike; the folder name
  // is not ASCII, as release folders often are not.
  void makeTwinImages() {
    // 14680064 bytes are 14336 KiB, which leaves 1703936 of the 16384000 bytes allowed.
    writeImage(tree() / "a" / "fw.trx", "DEMO-1", 14680064);
    // One byte over the maximum is the smallest image that must fail, so this pins the limit
    // itself: exactly kDemoMax would still fit, and here the free size comes out as -1.
    writeImage(tree() / "b" / "fw.trx", "DEMO-1", kDemoMax + 1);
  }
  // The literal is UTF-8, so it goes through u8path: on Windows a path made from a plain narrow
  // string would be read in the system's code page and name another folder. Tests hand the path on
  // through utf8(), the way back.
  fs::path tree() const { return dir / fs::u8path("release-ü"); }
  // Json::parse throws on text that is not one complete JSON document, so a cut-off report fails
  // the test here. Tests mostly keep the result const, and operator[] on a const Json needs the
  // key to exist: it adds nothing.
  Json jsonAt(const fs::path& path) { return Json::parse(contentOf(utf8(path))); }
};

TEST_F(Reports, JsonNamesEachImageByItsPath) {
  makeTwinImages();
  const std::string products = catalogue();
  // Both images are checked in one sweep and only the second fails, so this one run shows a
  // passing entry, a failing entry and the verdict they give together.
  const Outcome outcome =
      run({"-c", products, "-d", utf8(tree()), "-json", utf8(dir / "report.json")});
  EXPECT_EQ(outcome.status, kErrorStatus);
  EXPECT_TRUE(outcome.out.ends_with("Error\n"));
  const Json report = jsonAt(dir / "report.json");
  EXPECT_EQ(report["tool"], "rom-size-validator");
  // A braced list made only of pairs that start with a string becomes a JSON object. The
  // comparison covers the whole object, so a further member beside path, foundBy and products
  // would fail it.
  EXPECT_EQ(report["catalogue"],
            Json({{"path", products}, {"foundBy", "option"}, {"products", 1}}));
  const Json expected = Json::parse(R"json([
    {"relativePath":"a/fw.trx","rom":"fw.trx","productId":"DEMO-1","size":14680064,
     "maxRomSize":16384000,"freeSize":1703936,"outcome":"fits","findings":[],"reason":null},
    {"relativePath":"b/fw.trx","rom":"fw.trx","productId":"DEMO-1","size":16384001,
     "maxRomSize":16384000,"freeSize":-1,"outcome":"too-large",
     "findings":["image is 1 byte larger than MaxRomSize (16384001 > 16384000)"],
     "reason":null}])json");
  // Asserted, not just expected, because the loop below indexes both entries, and indexing past
  // the end of a const JSON array is undefined.
  ASSERT_EQ(report["images"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // A copy, so that path can be taken out of it while the report stays whole.
    Json image = report["images"][i];
    // The path is compared as a path, not as text, since separators may be spelled differently on
    // each system. It depends on the folder of the test, so it is checked here and then erased
    // before the comparison with the fixed expectation.
    EXPECT_EQ(fs::u8path(image["path"].get<std::string>()),
              tree() / (i == 0 ? "a" : "b") / "fw.trx");
    image.erase("path");
    // Whole objects are compared, so the key set is fixed as well: in a run without -baseline an
    // image carries neither baselineSize nor change.
    EXPECT_EQ(image, expected[i]);
  }
  // Every kind of outcome has its count, also when it is 0, so a pipeline can read any of them
  // without asking first whether it is there. Here 1 fits and 1 is too large, which makes failed 1
  // of 2 images.
  EXPECT_EQ(report["counts"], Json({{"images", 2},
                                    {"fits", 1},
                                    {"failed", 1},
                                    {"tooLarge", 1},
                                    {"unknownProduct", 0},
                                    {"corrupt", 0},
                                    {"lowHeadroom", 0},
                                    {"grewTooMuch", 0},
                                    {"notChecked", 0},
                                    {"notSwept", 0}}));
  // Json::array() is an empty list. These are findings about the run as a whole; the finding about
  // b/fw.trx stands in that image's own entry and is not repeated here.
  EXPECT_EQ(report["findings"], Json::array());
  EXPECT_EQ(report["verdict"], "Error");
  EXPECT_EQ(report["error"], nullptr);
}

TEST_F(Reports, JsonOnStandardOutputReplacesTheText) {
  makeTwinImages();
  const Outcome outcome =
      run({"-c", catalogue(), "-f", utf8(tree() / "a" / "fw.trx"), "-json", "-"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // The first and last characters show that no block and no verdict line stands around the
  // document. It is asserted before parsing so that a failure prints the output instead of ending
  // in a parse exception.
  ASSERT_TRUE(outcome.out.starts_with('{') && outcome.out.ends_with("}\n")) << outcome.out;
  const Json report = Json::parse(outcome.out);
  EXPECT_EQ(report["verdict"], "OK");
  EXPECT_EQ(report["images"][0]["path"], utf8(tree() / "a" / "fw.trx"));
}

// The fatal report's line stays as it always was; the reports, and -v, name
// the entry that ended the run beside it.
TEST_F(Reports, FatalProblemStillLeavesCompleteReportsNamingTheEntry) {
  // The sweep goes through a, b and c in that order. With "roms" the image a.trx is checked before
  // b/fw.trx ends the run, so the reports hold 1 image; with "roms/c" the very first entry ends it
  // and they hold 0.
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 14680064);
  writeFile(dir / "roms" / "b" / "fw.trx", "");
  writeFile(dir / "roms" / "c" / "fw.trx", "not an image");
  // The first case has to replace this older file, and the second case the reports of the first,
  // so a report that was left untouched would show the wrong entry or no JSON at all.
  writeFile(dir / "report.json", "an older report");
  const std::string products = catalogue();
  struct Case {
    const char* tree;
    std::string entry;  // as the sweep reached it
    std::string message;
    std::string inMarkdown;  // "**The run ended early:** " and what follows
    std::size_t images;
    std::string inHtml;  // what follows "<b>The run ended early:</b> "
  };
#ifdef _WIN32
  // The part of the path given to -d keeps its spelling and the sweep adds its own separators,
  // hence the mixed roms/c\fw.trx. In Markdown each backslash of the path is itself escaped and
  // doubles; in HTML it stands as it is.
  const Case cases[] = {
      {"roms", R"(roms\b\fw.trx)", "EOF", R"(EOF (at roms\\b\\fw\.trx))", 1,
       R"(EOF (at <code>roms\b\fw.trx</code>))"},
      {"roms/c", R"(roms/c\fw.trx)", "file [fw.trx] is not a valid ostrel firmware.",
       R"(file \[fw\.trx\] is not a valid ostrel firmware\. (at roms\/c\\fw\.trx))", 0,
       R"(file [fw.trx] is not a valid ostrel firmware. (at <code>roms/c\fw.trx</code>))"},
  };
#else
  // In the Markdown text the punctuation of the message and the path is escaped, such as \[ and
  // \/, while the brackets of "(at ...)" belong to the summary and are not. HTML needs no escapes
  // here and puts the path in a code element.
  const Case cases[] = {
      {"roms", "roms/b/fw.trx", "EOF", R"(EOF (at roms\/b\/fw\.trx))", 1,
       "EOF (at <code>roms/b/fw.trx</code>)"},
      {"roms/c", "roms/c/fw.trx", "file [fw.trx] is not a valid ostrel firmware.",
       R"(file \[fw\.trx\] is not a valid ostrel firmware\. (at roms\/c\/fw\.trx))", 0,
       "file [fw.trx] is not a valid ostrel firmware. (at <code>roms/c/fw.trx</code>)"},
  };
#endif
  for (const Case& c : cases) {
    // All four kinds of report are asked for in one run, since a fatal end has to complete each of
    // them. The names are relative, and so is the tree, which keeps the folder of the test out of
    // the expected entries.
    const Outcome outcome =
        run({"-v", "-c", products, "-d", c.tree, "-json", "report.json", "-junit", "report.xml",
             "-markdown", "summary.md", "-html", "page.html"});
    const std::string stopped = "stopped at: " + c.entry + "\n";
    // Asserted because the next check cuts the text at this position: without a match, find gives
    // npos and the cut would start at a meaningless place.
    ASSERT_TRUE(outcome.err.find(stopped) != std::string::npos) << outcome.err;
    // Only what follows the "stopped at" line is compared, so the order is checked too: -v names
    // the entry first and the fatal message comes after it.
    EXPECT_EQ(fatalMessage(outcome.err.substr(outcome.err.find(stopped) + stopped.size())),
              c.message + "\n");
    EXPECT_EQ(outcome.status, 1);
    const Json report = jsonAt(dir / "report.json");
    EXPECT_EQ(report["verdict"], "fatal");
    EXPECT_EQ(report["error"], c.message);
    EXPECT_EQ(report["errorPath"], c.entry);
    EXPECT_EQ(report["images"].size(), c.images);
    // The entry that ended the run gets a case with an error element, not a failure: it could not
    // be judged, which differs from an image judged too large. The text searched for spans both
    // lines, so the error must belong to this very case.
    EXPECT_NE(contentOf(utf8(dir / "report.xml"))
                  .find("<testcase classname=\"rom-size-validator\" name=\"" + c.entry +
                        "\">\n    <error message=\"" + c.message + "\"/>"),
              std::string::npos)
        << contentOf(utf8(dir / "report.xml"));
    const std::string summary = contentOf(utf8(dir / "summary.md"));
    EXPECT_TRUE(summary.starts_with("### rom-size-validator: fatal\n")) << summary;
    // The line breaks on both sides make this a match of the whole line, so nothing may stand
    // before or after the message.
    EXPECT_NE(summary.find("\n**The run ended early:** " + c.inMarkdown + "\n"), std::string::npos)
        << summary;
    const std::string page = contentOf(utf8(dir / "page.html"));
    EXPECT_NE(page.find("<title>rom-size-validator: fatal</title>"), std::string::npos);
    // A failure prints the page only up to its main element, where this line belongs, and not all
    // of its rows.
    EXPECT_NE(page.find("<b>The run ended early:</b> " + c.inHtml + "</p>"), std::string::npos)
        << page.substr(0, page.find("<main>"));
    // Only the finished reports are left: no temporary file beside them.
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
  }
}

// A report path that cannot be written, or cannot be a file, ends the run
// before any image; the report that could be opened leaves nothing behind.
TEST_F(Reports, ReportThatCannotBeWrittenIsFatalBeforeAnyImage) {
  // This image fits, so only the report path can be what ends each run below.
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "folder");
  writeFile(dir / "read-only.xml", "an older report");
  // On Windows this marks the file read-only, which the Windows case below relies on. On POSIX
  // systems replacing a file is governed by the folder's permissions, so no case there expects
  // this one to be refused.
  fs::permissions(dir / "read-only.xml", fs::perms::owner_write, fs::perm_options::remove);
  // The folder "missing" is never made, so nothing can be created in it; the other failing path,
  // "folder", exists but is a directory and cannot be replaced by a file.
  const std::string missing = utf8(dir / "missing" / "report");
  const std::string folder = utf8(dir / "folder");
#ifndef _WIN32
  // A FIFO of the test's own stands for a device: a regression would replace
  // it, where it would replace the machine's /dev/null.
  const std::string device = utf8(dir / "device");
  // A plain open of a FIFO for writing waits until some process reads from it, and none does here.
  // The program therefore has to find out what the path is and give its message without such an
  // open.
  ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);
#endif
  // Each case gives the report options and the path the message must name. Where two reports are
  // asked for, the first can be opened and the second cannot, which tests that the first is
  // withdrawn again.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-json", missing}, missing},
      {{"-junit", missing}, missing},
      {{"-json", utf8(dir / "report.json"), "-junit", missing}, missing},
      {{"-json", folder}, folder},
      {{"-junit", utf8(dir / "report.xml"), "-json", folder}, folder},
      {{"-markdown", missing}, missing},
      {{"-markdown", folder}, folder},
      {{"-json", utf8(dir / "report.json"), "-markdown", missing}, missing},
      {{"-html", missing}, missing},
      {{"-markdown", utf8(dir / "summary.md"), "-html", folder}, folder},
#ifdef _WIN32
      {{"-json", "NUL"}, "NUL"},
      {{"-junit", "nul.xml"}, "nul.xml"},
      // Windows replaces no read-only file.
      {{"-junit", utf8(dir / "read-only.xml")}, utf8(dir / "read-only.xml")},
#else
      {{"-json", device}, device},
#endif
  };
  for (const auto& [reports, failing] : cases) {
    std::vector<std::string> arguments{"-c", catalogue(), "-f", utf8(dir / "fw.trx")};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    const Outcome outcome = run(arguments);
    // Empty output shows that the run ended before the image's block: had the image been checked
    // first, its sizes would stand here.
    EXPECT_EQ(outcome.out, "") << failing;
    // Only the start is compared, because the reason after the colon is worded by the system and
    // differs between platforms.
    EXPECT_TRUE(fatalMessage(outcome.err).starts_with("open " + failing + ": ")) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
    // These two are the reports that could be opened in the paired cases. They must not exist
    // under their final names, not even empty, since a pipeline would take them for the result of
    // a finished run.
    EXPECT_FALSE(fs::exists(dir / "report.json"));
    EXPECT_FALSE(fs::exists(dir / "report.xml"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(contentOf(utf8(dir / "read-only.xml")), "an older report");
  }
  // Windows refuses to delete a file marked read-only, so the mark is taken off again before the
  // folder of the test can be removed.
  fs::permissions(dir / "read-only.xml", fs::perms::owner_write, fs::perm_options::add);
}

// Two reports in one file would leave a mix of both in place of the older
// report: an option error, before anything is written.
TEST_F(Reports, TwoReportsInOneFileAreAnOptionError) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  writeFile(dir / "old.xml", "an older report");
  // A hard link gives one file two unrelated names. Comparing the path texts, even after
  // normalising them, cannot see this; only asking the file system whether both are the same file
  // can.
  fs::create_hard_link(dir / "old.xml", dir / "link.xml");
  const std::string json = utf8(dir / "r.json");
  // The message names the two options in the fixed order -json, -junit, -markdown, -html, however
  // they were given, and then the path of the later one in that order. So "-html r.json -json
  // ./r.json" reads "-json and -html ...: r.json".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-json", "-", "-junit", "-"}, "-json and -junit cannot both go to standard output"},
      {{"-json", json, "-junit", json}, "-json and -junit name the same file: " + json},
      {{"-json", "r.json", "-junit", "./r.json"}, "-json and -junit name the same file: ./r.json"},
      {{"-junit", "r.json", "-json", utf8(dir / "." / "r.json")},
       "-json and -junit name the same file: r.json"},
      {{"-json", "old.xml", "-junit", "link.xml"}, "-json and -junit name the same file: link.xml"},
      {{"-markdown", "-", "-json", "-"}, "-json and -markdown cannot both go to standard output"},
      {{"-junit", "-", "-markdown", "-"}, "-junit and -markdown cannot both go to standard output"},
      {{"-markdown", "r.json", "-junit", "./r.json"},
       "-junit and -markdown name the same file: r.json"},
      {{"-json", "old.xml", "-markdown", "link.xml"},
       "-json and -markdown name the same file: link.xml"},
      {{"-html", "-", "-markdown", "-"}, "-markdown and -html cannot both go to standard output"},
      {{"-html", "r.json", "-json", "./r.json"}, "-json and -html name the same file: r.json"},
#ifdef _WIN32
      // Names the system takes for one: in another letter case, with the
      // trailing dots and spaces it drops.
      {{"-json", "r.json", "-junit", "R.JSON"}, "-json and -junit name the same file: R.JSON"},
      {{"-json", "r.json", "-junit", "r.json."}, "-json and -junit name the same file: r.json."},
      {{"-json", "r.json ", "-junit", "r.json"}, "-json and -junit name the same file: r.json"},
      {{"-json", json, "-markdown", upperCase(json)},
       "-json and -markdown name the same file: " + upperCase(json)},
#else
      // A link to a name not there yet: the report would be written there.
      {{"-json", "to-new.json", "-junit", "kept/new.json"},
       "-json and -junit name the same file: kept/new.json"},
#endif
  };
#ifndef _WIN32
  // The folder has to exist, while the file in it must not: the link then points to a name that
  // only the report itself would create. A relative link target counts from the folder of the
  // link, here dir.
  fs::create_directories(dir / "kept");
  fs::create_symlink("kept/new.json", dir / "to-new.json");
#endif
  const std::string products = catalogue();
  for (const auto& [reports, message] : cases) {
    std::vector<std::string> arguments{"-c", products, "-f", utf8(dir / "fw.trx")};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out, "") << message;
    // Standard error is compared as a whole: one message and the usage text, and nothing about the
    // image, which is valid and would have passed.
    EXPECT_EQ(outcome.err, message + "\n" + usage(program));
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_FALSE(fs::exists(dir / "r.json")) << message;
    // Written through the dangling link, a report would appear here and not at the link's own
    // name, so both places are checked.
    EXPECT_FALSE(fs::exists(dir / "kept" / "new.json")) << message;
    EXPECT_EQ(contentOf(utf8(dir / "old.xml")), "an older report");
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
  }
}

// A report put in place of a file the run reads would destroy it: an option
// error before anything is written, found as two reports in one file are.
TEST_F(Reports, ReportOverAnInputOfTheRunIsAnOptionError) {
  writeImage(dir / "fw.trx", "DEMO-1", 5000);
  fs::create_hard_link(dir / "fw.trx", dir / "link.trx");
  const std::string products = catalogue();
  // The baseline for the cases below is a real report of this image. It is asserted because a
  // failed run would leave no usable base.json, and the later refusals would then prove nothing.
  ASSERT_EQ(run({"-c", products, "-f", "fw.trx", "-json", "base.json"}).status, 0);
  // The contents are kept from before the refused runs. Comparing all bytes afterwards also
  // notices a file that still exists but was emptied or partly overwritten.
  const std::string image = contentOf(utf8(dir / "fw.trx"));
  const std::string baseline = contentOf(utf8(dir / "base.json"));
  // Runs the program once, expects the refusal and then checks that the image, the baseline and
  // the catalogue are unchanged. It captures by reference, so usage(program) follows the member:
  // once program is set to a copy further down, the expected usage text names that copy.
  const auto expectRefused = [&](std::vector<std::string> arguments, const std::string& message,
                                 const Environment& environment) {
    const Outcome outcome = run(std::move(arguments), environment);
    EXPECT_EQ(outcome.out, "") << message;
    EXPECT_EQ(outcome.err, message + "\n" + usage(program));
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_EQ(contentOf(utf8(dir / "fw.trx")), image) << message;
    EXPECT_EQ(contentOf(utf8(dir / "base.json")), baseline) << message;
    EXPECT_EQ(contentOf(products), kDemoCatalogue) << message;
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{}) << message;
  };
  // The message ends with the input's path as that option gave it, not the report's: "-junit
  // link.trx" over "-f fw.trx" names fw.trx. The -baseline cases cover -junit, -markdown and -html
  // but not -json, which may replace its own baseline.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-f", "fw.trx", "-json", "fw.trx"}, "-json and -f name the same file: fw.trx"},
      {{"-f", "fw.trx", "-junit", "link.trx"}, "-junit and -f name the same file: fw.trx"},
      {{"-d", ".", "-markdown", "catalogue/products.json"},
       "-markdown and -c name the same file: " + products},
      {{"-lint", "-json", "./catalogue/products.json"},
       "-json and -c name the same file: " + products},
      {{"-f", "fw.trx", "-baseline", "base.json", "-junit", "./base.json"},
       "-junit and -baseline name the same file: base.json"},
      {{"-f", "fw.trx", "-baseline", "base.json", "-json", "r.json", "-markdown", "base.json"},
       "-markdown and -baseline name the same file: base.json"},
      {{"-d", ".", "-html", "catalogue/products.json"},
       "-html and -c name the same file: " + products},
      {{"-f", "fw.trx", "-baseline", "base.json", "-html", "base.json"},
       "-html and -baseline name the same file: base.json"},
  };
  for (const auto& [more, message] : cases) {
    std::vector<std::string> arguments{"-c", products};
    arguments.insert(arguments.end(), more.begin(), more.end());
    expectRefused(arguments, message, {});
  }
  // Without -c, the catalogue in use is the one found: in the workspace when
  // there is none beside the program, else beside it.
  program = programCopy("");
  // With GOPATH set to dir / "gopath", the workspace catalogue is looked for in src/ostrel-utils
  // below it. No -c is given, so the message says "the catalogue" where it would otherwise name
  // the option.
  const fs::path inWorkspace = dir / "gopath" / "src" / "ostrel-utils" / "products.json";
  writeFile(inWorkspace, kDemoCatalogue);
  const std::string workspace = utf8(inWorkspace);
  expectRefused({"-f", "fw.trx", "-junit", workspace},
                "-junit and the catalogue name the same file: " + workspace,
                {{"GOPATH", utf8(dir / "gopath")}});
  EXPECT_EQ(contentOf(workspace), kDemoCatalogue);
  const fs::path besideProgram = program.parent_path() / "products.json";
  // From here on a catalogue lies beside the program and takes the place of the one in the
  // workspace. Both hold the same text, so only the choice of file differs between these runs and
  // the ones before.
  writeFile(besideProgram, kDemoCatalogue);
  const std::string beside = utf8(besideProgram);
  const Outcome outcome = run({"-f", "fw.trx", "-json", beside});
  // Only the wording before the path is compared, so this does not depend on how the program
  // spells its own folder.
  EXPECT_TRUE(outcome.err.starts_with("-json and the catalogue name the same file: "))
      << outcome.err;
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(contentOf(beside), kDemoCatalogue);
  // Beside the program, the workspace catalogue is not the one in use.
  const Outcome notInUse = run({"-f", "fw.trx", "-junit", workspace});
  EXPECT_EQ(notInUse.status, 0) << notInUse.err;
}

// Reports of one name in two folders are two files, whether they are new or
// replace older ones.
TEST_F(Reports, OneNameInTwoFoldersIsTwoReports) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const std::string products = catalogue();
  // The same run twice: the first creates both reports and the second finds them in place. The
  // text only labels failures. A check by file name alone would refuse both rounds, since each
  // report is called r.json.
  for (const char* reports : {"new", "replacing older ones"}) {
    const Outcome outcome =
        run({"-c", products, "-f", "fw.trx", "-json", "a/r.json", "-junit", "b/r.json"});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n") << reports;
    EXPECT_EQ(outcome.err, "") << reports;
    EXPECT_EQ(outcome.status, 0) << reports;
    EXPECT_EQ(jsonAt(dir / "a" / "r.json")["verdict"], "OK") << reports;
    // The XML declaration shows that b/r.json holds the JUnit report, so the two were not mixed up
    // or written to one place.
    EXPECT_TRUE(contentOf(utf8(dir / "b" / "r.json")).starts_with("<?xml ")) << reports;
  }
}

// A fatal problem that is about no entry of the tree (here a baseline that
// is no report) is the JUnit report's case for the run.
TEST_F(Reports, JunitNamesTheRunForAFatalProblemOfNoEntry) {
  // Valid JSON, but without the tool member that marks a report of this program.
  writeFile(dir / "other.json", R"({"images":[]})");
  // This test makes no roms folder, yet the message is about the baseline: it is read before the
  // sweep begins. So there is no entry to name, and the case is called "run".
  const Outcome outcome =
      run({"-c", catalogue(), "-d", "roms", "-baseline", "other.json", "-junit", "report.xml"});
  EXPECT_EQ(fatalMessage(outcome.err),
            "baseline other.json: not a JSON report of rom-size-validator\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(
      contentOf(utf8(dir / "report.xml")),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<testsuite name=\"rom-size-validator\" tests=\"1\" failures=\"0\" errors=\"1\">\n"
      "  <testcase classname=\"rom-size-validator\" name=\"run\">\n"
      "    <error message=\"baseline other.json: not a JSON report of rom-size-validator\"/>\n"
      "  </testcase>\n"
      "</testsuite>\n");
}

// A report named as long as a name may be still has room for the name it
// is written under first.
TEST_F(Reports, ReportWithTheLongestNameIsWritten) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  // 250 letters and the 5 characters of ".json" make 255, the usual limit for one file name. A
  // temporary name made by adding anything to the full name would be too long and the report could
  // not be opened.
  const fs::path report = dir / (std::string(250, 'r') + ".json");
  const Outcome outcome =
      run({"-c", catalogue(), "-f", utf8(dir / "fw.trx"), "-json", utf8(report)});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(jsonAt(report)["verdict"], "OK");
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

TEST_F(Reports, JunitHasACaseForEachImage) {
  makeTwinImages();
  run({"-c", catalogue(), "-d", utf8(tree()), "-junit", utf8(dir / "report.xml")});
  // The folder relative to -d becomes the class name, which keeps the two images named fw.trx
  // apart. The times differ from run to run and are replaced by T before comparing. In the failure
  // text the sign > is written as &gt;.
  EXPECT_EQ(junitWithoutTimes(contentOf(utf8(dir / "report.xml"))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuite name=\"rom-size-validator\" tests=\"2\" failures=\"1\" errors=\"0\">\n"
            "  <testcase classname=\"a\" name=\"fw.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"14680064\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"1703936\"/>\n"
            "    </properties>\n"
            "  </testcase>\n"
            "  <testcase classname=\"b\" name=\"fw.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"16384001\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"-1\"/>\n"
            "    </properties>\n"
            "    <failure message=\"image is 1 byte larger than MaxRomSize "
            "(16384001 &gt; 16384000)\"/>\n"
            "  </testcase>\n"
            "</testsuite>\n");
}

// A case's time is measured only for this report, and is then there: a
// check sizes, reads and closes a file, which takes more than a microsecond.
TEST_F(Reports, JunitTimesTheChecks) {
  makeTwinImages();
  run({"-c", catalogue(), "-d", utf8(tree()), "-junit", utf8(dir / "report.xml")});
  const std::string junit = contentOf(utf8(dir / "report.xml"));
  // The time is given with six decimals, so its smallest step is a microsecond and a check that
  // was not timed reads exactly 0.000000.
  const std::string_view untimed = "time=\"0.000000\"";
  std::size_t untimedCases = 0;
  for (std::size_t at = junit.find(untimed); at != std::string::npos;
       at = junit.find(untimed, at + 1)) {
    ++untimedCases;
  }
  // There are two cases, and one of them may still round to zero on a quick machine or a coarse
  // clock. Both at zero would mean that nothing was measured.
  EXPECT_LT(untimedCases, 2U) << junit;
}

// A CI keeps a test's history by its class name, whichever way the pipeline
// spells the directory; Windows spells it more ways.
TEST_F(Reports, JunitClassNamesDoNotDependOnHowTheDirectoryIsGiven) {
  writeImage(dir / "r" / "a" / "b" / "fw.trx", "DEMO-1", 100);
  writeImage(dir / "r" / "top.trx", "DEMO-1", 100);
  // The last spelling leaves the folder and comes back into it by name, so ".." must be resolved
  // before the images' folders are made relative.
  std::vector<std::string> spellings = {"r", "./r", "r/", utf8(dir / "r"),
                                        "../" + utf8(dir.filename()) + "/r"};
  if (std::string(kExecutableSuffix) == ".exe") {
    spellings.insert(spellings.end(), {".\\r", "r\\", utf8(dir) + "\\r\\"});
  }
  const std::string products = catalogue();
  for (const std::string& spelling : spellings) {
    run({"-c", products, "-d", spelling, "-junit", "report.xml", "-json", "report.json"});
    const std::string junit = contentOf(utf8(dir / "report.xml"));
    EXPECT_NE(junit.find(R"(<testcase classname="a/b" name="fw.trx")"), std::string::npos)
        << spelling << "\n"
        << junit;
    // An image directly in the swept folder has no folder of its own to show, and its class name
    // is then "." and not empty.
    EXPECT_NE(junit.find(R"(<testcase classname="." name="top.trx")"), std::string::npos)
        << spelling << "\n"
        << junit;
    const Json report = jsonAt(dir / "report.json");
    EXPECT_EQ(report["images"][0]["relativePath"], "a/b/fw.trx") << spelling;
    EXPECT_EQ(report["images"][1]["relativePath"], "top.trx") << spelling;
  }
  // With -f there is no swept folder to be relative to, so relativePath is the bare file name even
  // though the option gave folders in front of it.
  run({"-c", products, "-f", "r/a/b/fw.trx", "-json", "report.json"});
  EXPECT_EQ(jsonAt(dir / "report.json")["images"][0]["relativePath"], "fw.trx");
}

// An image with exactly the room asked for passes; one with less fails in
// every report.
TEST_F(Reports, MinFreeFailsAnImageThatLeavesTooLittleRoom) {
  // 5% of 16384000 is 819200 bytes or 800 KiB, exactly what this image leaves free, so the limit
  // itself still passes. The next one leaves 98304 bytes, 96 KiB, and fails.
  writeImage(dir / "roms" / "a" / "roomy.trx", "DEMO-1", kDemoMax - 819200);
  writeImage(dir / "roms" / "b" / "tight.trx", "DEMO-1", kDemoMax - 98304);
  const std::string products = catalogue();
  const Outcome outcome = run({"-v", "-min-free", "5%", "-c", products, "-d", "roms", "-json",
                               "report.json", "-junit", "report.xml"});
  // The budget is given both as it was asked for and worked out for this image's maximum, since a
  // percentage means another size for each product. The same sentence must appear in the text, the
  // -v lines, the JSON and the JUnit report.
  const char* finding = "96 KiB free, less than the 5% (800 KiB) asked by -min-free";
  EXPECT_EQ(outcome.out, block("roomy.trx", "DEMO-1", sizes("16000", "15200", "800  ")) +
                             block("tight.trx", "DEMO-1",
                                   sizes("16000", "15904", "96   ") + "Err: " + finding + "\n") +
                             "Error\n");
  // "1 low headroom" follows the three counts that are listed even at 0. Such a further count is
  // left out when there is nothing to count, as the -v lines of a run without -min-free show.
  EXPECT_EQ(outcome.err, "catalogue: " + products + " (1 product)\nfailing: " +
                             utf8(fs::path("roms") / "b" / "tight.trx") + ": " + finding +
                             "\nchecked 2 images: 1 fit, 0 too large, 0 unknown products, 1 low "
                             "headroom\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
  const Json report = jsonAt(dir / "report.json");
  EXPECT_EQ(report["images"][0]["outcome"], "fits");
  EXPECT_EQ(report["images"][1]["outcome"], "low-headroom");
  EXPECT_EQ(report["images"][1]["findings"], Json::array({finding}));
  EXPECT_EQ(report["counts"]["lowHeadroom"], 1);
  const std::string junit = contentOf(utf8(dir / "report.xml"));
  EXPECT_NE(junit.find(R"(tests="2" failures="1" errors="0")"), std::string::npos) << junit;
  EXPECT_NE(junit.find("<failure message=\"" + std::string(finding) + "\"/>"), std::string::npos)
      << junit;
  // The one image -f names meets the budget as the sweep's images do.
  const Outcome one = run({"-min-free", "5%", "-c", products, "-f", "roms/b/tight.trx"});
  EXPECT_EQ(one.out, block("tight.trx", "DEMO-1",
                           sizes("16000", "15904", "96   ") + "Err: " + finding + "\n") +
                         "Error\n");
  EXPECT_EQ(one.status, kErrorStatus);
}

// Since the baseline a.trx grew by 120 KiB, b.trx shrank by 8 KiB, c.trx is
// gone and d.trx is new.
class Baselines : public Reports {
 protected:
  // The order matters: the base fixture is set up first, then base.json is made from the first
  // state of r, and only then are the images changed. Sizes changed before that run would leave
  // nothing to compare.
  void SetUp() override {
    Reports::SetUp();
    products = catalogue();
    writeImage(dir / "r" / "a.trx", "DEMO-1", 1024000);
    writeImage(dir / "r" / "b.trx", "DEMO-1", 2048000);
    writeImage(dir / "r" / "c.trx", "DEMO-1", 100000);
    run({"-c", products, "-d", "r", "-json", "base.json"});
    writeImage(dir / "r" / "a.trx", "DEMO-1", 1024000 + 122880);
    writeImage(dir / "r" / "b.trx", "DEMO-1", 2048000 - 8192);
    fs::remove(dir / "r" / "c.trx");
    writeImage(dir / "r" / "d.trx", "DEMO-1", 5000);
  }
  // Sweeps r against base.json with further options at the end. The files stay as SetUp left them,
  // so a test may call it several times, unless it lets a report replace base.json itself.
  Outcome compare(std::vector<std::string> more) {
    std::vector<std::string> arguments{"-c", products, "-d", "r", "-baseline", "base.json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
  }
  // The blocks, with `growthLine` in a.trx's.
  std::string blocks(const std::string& growthLine) const {
    // Free is the difference of the KiB shown: d.trx has 5000 bytes, shown as 4 KiB, and 16000 - 4
    // gives 15996. c.trx has no block, since it is not in the folder any more; the tests add its
    // line themselves.
    return block("a.trx", "DEMO-1",
                 sizes("16000", "1120 ", "14880") + "Change       : +120  KiB\n" + growthLine) +
           block("b.trx", "DEMO-1",
                 sizes("16000", "1992 ", "14008") + "Change       : -8    KiB\n") +
           block("d.trx", "DEMO-1", sizes("16000", "4    ", "15996") + "Change       : new\n");
  }
  // Path of the demo catalogue, set by SetUp and passed as -c in each run of this fixture.
  std::string products;
};

TEST_F(Baselines, ShowEachImagesChangeAndWhatIsGone) {
  const Outcome outcome = compare({"-json", "now.json"});
  // The gone image is named after all blocks, yet the verdict is OK: by itself it is a notice, not
  // a failure.
  EXPECT_EQ(outcome.out, blocks("") + "Err: c.trx: in the baseline, not found\nOK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  const Json report = jsonAt(dir / "now.json");
  // Baseline size and change of a.trx, b.trx and d.trx. The new image has null for both, not 0,
  // since a change of 0 means that it was compared and is the same size.
  const std::tuple<Json, Json> changes[] = {
      {1024000, 122880}, {2048000, -8192}, {nullptr, nullptr}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(report["images"][i]["baselineSize"], std::get<0>(changes[i])) << i;
    EXPECT_EQ(report["images"][i]["change"], std::get<1>(changes[i])) << i;
  }
  EXPECT_EQ(report["gone"], Json::array({"c.trx"}));
  // A gone image fails the run only where a complete sweep is asked for.
  const Outcome strict = compare({"-strict", "-junit", "now.xml"});
  EXPECT_EQ(strict.out, blocks("") + "Err: c.trx: in the baseline, not found\nError\n");
  EXPECT_EQ(strict.status, kErrorStatus);
  // With -strict the gone image gets a failed case, so the test page agrees with the verdict. The
  // case has no time, because nothing was checked for it.
  EXPECT_NE(contentOf(utf8(dir / "now.xml"))
                .find("<testcase classname=\".\" name=\"c.trx\">\n    <failure message=\"in the "
                      "baseline, not found\"/>"),
            std::string::npos);
}

// Each image's change is a property of its JUnit case, a gain positive; an
// image gone since the baseline fails no case while the run says OK.
TEST_F(Baselines, JunitGivesEachChangeAndNoCaseForWhatIsGone) {
  const Outcome outcome = compare({"-junit", "now.xml"});
  EXPECT_EQ(outcome.out, blocks("") + "Err: c.trx: in the baseline, not found\nOK\n");
  EXPECT_EQ(outcome.status, 0);
  // d.trx has no change property because it has nothing to be compared with. c.trx has no case at
  // all, so the suite counts 3 tests, one for each image found.
  EXPECT_EQ(junitWithoutTimes(contentOf(utf8(dir / "now.xml"))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuite name=\"rom-size-validator\" tests=\"3\" failures=\"0\" errors=\"0\">\n"
            "  <testcase classname=\".\" name=\"a.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"1146880\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"15237120\"/>\n"
            "      <property name=\"change\" value=\"122880\"/>\n"
            "    </properties>\n"
            "  </testcase>\n"
            "  <testcase classname=\".\" name=\"b.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"2039808\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"14344192\"/>\n"
            "      <property name=\"change\" value=\"-8192\"/>\n"
            "    </properties>\n"
            "  </testcase>\n"
            "  <testcase classname=\".\" name=\"d.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"5000\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"16379000\"/>\n"
            "    </properties>\n"
            "  </testcase>\n"
            "</testsuite>\n");
}

// The rows of the summary, with the change since the baseline.
constexpr std::string_view kSummaryHead =
    "| Image | Product | Size | Maximum | Free | Used | Change |\n"
    "| :-- | :-- | --: | --: | --: | :-- | --: |\n";
// 1146880 of 16384000 bytes are 7.0%, and the bar has ten places of which only full tenths are
// filled, so here none is. There is no line break at the end, because the table of failing images
// continues this row with its findings.
constexpr std::string_view kSummaryA =
    "| `a.trx` | `DEMO-1` | 1120 KiB | 16000 KiB | 14880 KiB | ░░░░░░░░░░ 7.0% | +120 KiB |";
// b.trx uses 12.4% as shown, one full tenth and so one filled place. The 5000 bytes of d.trx are
// about 0.03% of the maximum and show as 0.0%.
constexpr std::string_view kSummaryBAndD =
    "| `b.trx` | `DEMO-1` | 1992 KiB | 16000 KiB | 14008 KiB | █░░░░░░░░░ 12.4% | -8 KiB |\n"
    "| `d.trx` | `DEMO-1` | 4 KiB | 16000 KiB | 15996 KiB | ░░░░░░░░░░ 0.0% | new |\n";
// Stands between the failing and the fitting images, with the blank line that has to separate it
// from what follows.
constexpr std::string_view kSummaryGone =
    "#### Gone since the baseline\n\n| Image |\n| :-- |\n| `c.trx` |\n\n";

TEST_F(Baselines, MarkdownSummaryPutsTheFailingImagesFirst) {
  // a.trx was 1024000 bytes, so 10% allows 102400 bytes or 100 KiB; it grew by 122880 bytes or 120
  // KiB and is the one image to fail.
  const Outcome outcome = compare({"-max-growth", "10%", "-markdown", "summary.md"});
  const std::string growth = "grew by 120 KiB, more than the 10% (100 KiB) allowed by -max-growth";
  EXPECT_EQ(outcome.out,
            blocks("Err: " + growth + "\n") + "Err: c.trx: in the baseline, not found\nError\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
  // The fitting images are folded away. The blank line after the summary element is needed:
  // Markdown takes what directly follows an HTML tag as raw HTML, and the table would show as
  // plain text.
  EXPECT_EQ(contentOf(utf8(dir / "summary.md")),
            "### rom-size-validator: Error\n\n"
            "checked 3 images: 2 fit, 0 too large, 0 unknown products, 1 grew too much\n\n"
            "#### Failing images\n\n"
            "| Image | Product | Size | Maximum | Free | Used | Change | Findings |\n"
            "| :-- | :-- | --: | --: | --: | :-- | --: | :-- |\n" +
                std::string(kSummaryA) +
                R"( grew by 120 KiB\, more than the 10\% \(100 KiB\) allowed by \-max\-growth |)"
                "\n\n" +
                std::string(kSummaryGone) + "<details><summary>2 images fit</summary>\n\n" +
                std::string(kSummaryHead) + std::string(kSummaryBAndD) + "\n</details>\n");
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// On standard output the summary stands alone; the rows wait in the
// system's temporary folder, which keeps nothing afterwards.
TEST_F(Baselines, MarkdownSummaryOnStandardOutputReplacesTheText) {
  fs::create_directories(dir / "tmp");
  const std::string temporary = utf8(dir / "tmp");
  // POSIX systems look for the temporary folder in TMPDIR, Windows in TMP and then TEMP, so
  // setting all three sends the rows to a folder this test can inspect on either.
  const Outcome outcome =
      run({"-c", products, "-d", "r", "-baseline", "base.json", "-markdown", "-"},
          {{"TMPDIR", temporary}, {"TMP", temporary}, {"TEMP", temporary}});
  // Without -max-growth nothing fails, so there is no section for failing images and a.trx heads
  // the table of those that fit.
  EXPECT_EQ(outcome.out,
            "### rom-size-validator: OK\n\n"
            "checked 3 images: 3 fit, 0 too large, 0 unknown products\n\n" +
                std::string(kSummaryGone) + "<details><summary>3 images fit</summary>\n\n" +
                std::string(kSummaryHead) + std::string(kSummaryA) + "\n" +
                std::string(kSummaryBAndD) + "\n</details>\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// On standard output the page stands alone, its top saying what the status
// says, the failing image's row first, then those that fit in the order
// checked, then what is gone; its rows wait in the system's temporary folder,
// which keeps nothing afterwards.
TEST_F(Baselines, HtmlPageOnStandardOutputReplacesTheText) {
  fs::create_directories(dir / "tmp");
  const std::string temporary = utf8(dir / "tmp");
  const Outcome outcome =
      run({"-c", products, "-d", "r", "-baseline", "base.json", "-max-growth", "10%", "-html", "-"},
          {{"TMPDIR", temporary}, {"TMP", temporary}, {"TEMP", temporary}});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  const std::string& page = outcome.out;
  ASSERT_TRUE(page.starts_with("<!DOCTYPE html>\n") && page.ends_with("</html>\n")) << page;
  EXPECT_NE(page.find("<title>rom-size-validator: Error</title>"), std::string::npos);
  EXPECT_NE(page.find("<p>checked 3 images: 2 fit, 0 too large, 0 unknown products, 1 grew too "
                      "much</p>"),
            std::string::npos);
  // a.trx leads here because it fails, not because it was checked first; the two that fit keep
  // their order after it. The words for the outcome stand beside the marks, so the rows can be
  // told apart without colour.
  const std::vector<std::string> inOrder = {
      "<tr class=\"bad\"><td class=\"word\">\u2717 grew too much</td><td><code>a.trx</code>",
      "<tr class=\"ok\"><td class=\"word\">\u2713 fits</td><td><code>b.trx</code>",
      "<tr class=\"ok\"><td class=\"word\">\u2713 fits</td><td><code>d.trx</code>",
      "<h2>Gone since the baseline</h2>\n<ul>\n<li><code>c.trx</code></li>"};
  std::size_t at = 0;
  for (const std::string& part : inOrder) {
    // Each search starts where the last part was found, so a part that stands too early on the
    // page is not found and the order is proved. The assertion stops the loop before npos could
    // serve as a start.
    at = page.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\n" << page.substr(page.find("<main>"));
  }
}

// The JSON report may bring its own baseline up to date: the baseline is read
// whole before the report takes its place.
TEST_F(Baselines, JsonReportMayReplaceItsBaseline) {
  const Outcome outcome = compare({"-json", "base.json"});
  EXPECT_EQ(outcome.out, blocks("") + "Err: c.trx: in the baseline, not found\nOK\n");
  EXPECT_EQ(outcome.status, 0);
  // The new report holds both the new sizes and the old ones it was compared with. Had writing
  // begun before the baseline was read, baselineSize and the gone image could not be there.
  const Json updated = jsonAt(dir / "base.json");
  EXPECT_EQ(updated["images"][0]["size"], 1024000 + 122880);
  EXPECT_EQ(updated["images"][0]["baselineSize"], 1024000);
  EXPECT_EQ(updated["images"][0]["change"], 122880);
  EXPECT_EQ(updated["gone"], Json::array({"c.trx"}));
  // Compared with the updated baseline, nothing has changed since.
  const Outcome again = compare({"-json", "base.json"});
  EXPECT_EQ(again.status, 0);
  const Json report = jsonAt(dir / "base.json");
  for (const Json& image : report["images"]) EXPECT_EQ(image["change"], 0) << image;
  EXPECT_EQ(report["gone"], Json::array());
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

TEST_F(Baselines, MaxGrowthFailsAnImageThatGrewMore) {
  // a.trx grew by exactly 122880 bytes, which each limit is set against. Growth equal to the limit
  // passes and one byte less allowed fails. The messages give both figures in bytes for 122879,
  // and in KiB for the other failing limits.
  const struct {
    const char* maxGrowth;
    const char* growthLine;  // none when a.trx stays within it
  } cases[] = {
      {"122880", ""},
      {"122879", "Err: grew by 122880 bytes, more than the 122879 bytes allowed by -max-growth\n"},
      {"120KiB", ""},
      {"119KiB", "Err: grew by 120 KiB, more than the 119 KiB allowed by -max-growth\n"},
      {"12%", ""},  // 122880 of 1024000
      {"10%", "Err: grew by 120 KiB, more than the 10% (100 KiB) allowed by -max-growth\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = compare({"-max-growth", c.maxGrowth, "-json", "now.json"});
    // The expected line serves as the switch: an empty one means that a.trx stays within the
    // limit, and verdict, status and outcome follow from that. b.trx shrank and d.trx is new, so
    // neither fails at any limit.
    const bool fails = *c.growthLine != '\0';
    EXPECT_EQ(outcome.out, blocks(c.growthLine) + "Err: c.trx: in the baseline, not found\n" +
                               (fails ? "Error\n" : "OK\n"))
        << c.maxGrowth;
    EXPECT_EQ(outcome.status, fails ? kErrorStatus : 0) << c.maxGrowth;
    EXPECT_EQ(jsonAt(dir / "now.json")["images"][0]["outcome"], fails ? "grew-too-much" : "fits");
  }
}

// A baseline made from the folder above shares no image with the run: had
// it passed, every image would be new, and no growth ever too much.
TEST_F(Baselines, FromAnotherFolderFailTheRun) {
  // Swept from out, the image is called release/a.trx; swept from out/release it is a.trx. Images
  // are matched by this relative path, so the two do not meet although it is one file.
  writeImage(dir / "out" / "release" / "a.trx", "DEMO-1", 1024000);
  run({"-c", products, "-d", "out", "-json", "out.json"});
  // The image doubles, far more than the 1 byte that -max-growth allows below, but without a match
  // the growth cannot be seen.
  writeImage(dir / "out" / "release" / "a.trx", "DEMO-1", 2048000);
  const std::string finding =
      "baseline out.json shares no image with out/release, so nothing was compared with it";
  // Both rounds expect the same output. A gone image alone fails only under -strict, so the round
  // without it shows that sharing no image is a failure in its own right.
  for (const bool strict : {false, true}) {
    std::vector<std::string> arguments{"-c",       products,      "-d", "out/release", "-baseline",
                                       "out.json", "-max-growth", "1",  "-json",       "now.json"};
    if (strict) arguments.emplace_back("-strict");
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out,
              block("a.trx", "DEMO-1", sizes("16000", "2000 ", "14000") + "Change       : new\n") +
                  "Err: release/a.trx: in the baseline, not found\nErr: " + finding + "\nError\n")
        << strict;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, kErrorStatus);
    // The finding is about the run and not about one image, so it stands in the report's top list
    // of findings.
    EXPECT_EQ(jsonAt(dir / "now.json")["findings"], Json::array({finding}));
  }
  // A baseline without images has nothing to share.
  writeFile(dir / "none.json", R"({"tool":"rom-size-validator","images":[],"verdict":"OK"})");
  const Outcome empty = run({"-c", products, "-d", "out/release", "-baseline", "none.json"});
  EXPECT_TRUE(empty.out.ends_with("Change       : new\n" + std::string(kClosing) + "OK\n"))
      << empty.out;
  EXPECT_EQ(empty.status, 0);
}

// The baseline's text reaches the terminal only as text; an image this run
// could not check has no change since it.
TEST_F(Baselines, NameWhatIsGoneAsTextAndGiveNoChangeToWhatWasNotChecked) {
  // The name in the baseline holds terminal control characters: escape, bell, another escape and
  // U+009B. Each is shown as one replacement character, four in all, and the harmless text between
  // them is kept.
  writeFile(
      dir / "hostile.json",
      R"({"tool":"rom-size-validator","images":[)"
      R"({"relativePath":"a.trx","size":1024000,"outcome":"fits"},)"
      R"({"relativePath":"\u001b]0;owned\u0007\u001b[2J\u009b0m.trx","size":1,"outcome":"fits"}],)"
      R"("verdict":"OK"})");
  writeFile(dir / "r" / "a.trx", "");
  const Outcome outcome = run({"-c", products, "-d", "r", "-baseline", "hostile.json",
                               "-keep-going", "-json", "now.json", "-junit", "now.xml"});
  const std::string replaced(kReplacementCharacter);
  // With -keep-going the unreadable a.trx gets a notice and the other images are still checked. It
  // counts as shared with the baseline all the same, since no finding says that nothing was
  // compared.
  EXPECT_EQ(
      outcome.out,
      notChecked("a.trx", fs::path("r") / "a.trx", "empty file") +
          block("b.trx", "DEMO-1", sizes("16000", "1992 ", "14008") + "Change       : new\n") +
          block("d.trx", "DEMO-1", sizes("16000", "4    ", "15996") + "Change       : new\n") +
          "Err: " + replaced + "]0;owned" + replaced + replaced + "[2J" + replaced +
          "0m.trx: in the baseline, not found\nError\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
  // The old size is known from the baseline, but there is no new size to subtract it from, so
  // change is null. A number here would pass for a real shrinking.
  const Json image = jsonAt(dir / "now.json")["images"][0];
  EXPECT_EQ(image["outcome"], "not-checked");
  EXPECT_EQ(image["baselineSize"], 1024000);
  EXPECT_EQ(image["change"], nullptr);
  const std::string junit = contentOf(utf8(dir / "now.xml"));
  // No case may have the property: a.trx was not checked, and the baseline does not know b.trx and
  // d.trx.
  EXPECT_EQ(junit.find("name=\"change\""), std::string::npos) << junit;
}

TEST_F(Baselines, ThatCannotServeAreFatal) {
  // The entry has a path but no relativePath. The path depends on how the folder was spelled in
  // that run, so it cannot stand in for the missing member.
  writeFile(dir / "old.json", R"({"tool":"rom-size-validator","images":[)"
                              R"({"path":"r/a.trx","size":1024000}],"verdict":"OK"})");
  writeFile(dir / "other.json", R"({"images":[]})");
  writeFile(dir / "broken.json", R"({"tool":"rom-size-validator","images":[)");
  // A run that ended early lists only the images before its end.
  writeFile(dir / "cut" / "a.trx", "");
  run({"-c", products, "-d", "cut", "-json", "fatal.json"});
  // A size that would overflow the change, and in the release build passed
  // -max-growth with a change of +9007199254741089 KiB.
  writeFile(dir / "huge.json",
            R"({"tool":"rom-size-validator","images":[)"
            R"({"relativePath":"a.trx","size":-9223372036854775808,"outcome":"fits"}],)"
            R"("verdict":"OK"})");
  const std::pair<const char*, std::string> cases[] = {
      {"old.json",
       "baseline old.json: written by a version without relativePath, which images are matched "
       "by; make it again with this version\n"},
      {"other.json", "baseline other.json: not a JSON report of rom-size-validator\n"},
      {"broken.json", "baseline broken.json: not a JSON report of rom-size-validator\n"},
      {"products.json", "baseline products.json: not a JSON report of rom-size-validator\n"},
      {"fatal.json",
       "baseline fatal.json: written by a run that ended early (verdict fatal), so images may be "
       "missing from it; make it with a run that ends in OK or Error\n"},
      {"huge.json",
       "baseline huge.json: images[0] \"a.trx\": size must be an integer from 0 to "
       "9223372036854775807, not -9223372036854775808\n"},
  };
  // The catalogue is valid JSON of another kind, an easy file to name by mistake. The table above
  // holds only file names, so it is enough that the file exists before the loop.
  writeFile(dir / "products.json", kDemoCatalogue);
  for (const auto& [baseline, message] : cases) {
    const Outcome outcome =
        run({"-c", products, "-d", "r", "-baseline", baseline, "-max-growth", "1"});
    // No block has been printed, so an unusable baseline ends the run before any image is
    // reported.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1);
  }
  // The system's words, about the baseline as such.
  fs::create_directory(dir / "t1");
  for (const char* baseline : {"missing.json", "t1"}) {
    const Outcome outcome = run({"-c", products, "-d", "r", "-baseline", baseline});
    const std::string message = fatalMessage(outcome.err);
    // Either word may come first: a missing file cannot be opened, but some systems do open a
    // folder for reading and then fail on the first read.
    EXPECT_TRUE(message.starts_with("open baseline " + std::string(baseline) + ": ") ||
                message.starts_with("read baseline " + std::string(baseline) + ": "))
        << outcome.err;
    EXPECT_EQ(outcome.status, 1);
  }
}

// The largest size a baseline may hold meets every report's arithmetic
// (the sanitizer build runs this too).
TEST_F(Baselines, TakeTheLargestSizeWithoutOverflow) {
  writeFile(dir / "largest.json",
            R"({"tool":"rom-size-validator","images":[)"
            R"({"relativePath":"a.trx","size":9223372036854775807,"outcome":"fits"}],)"
            R"("verdict":"OK"})");
  // The 1% limit makes the program work out a share of the largest size as well as the difference,
  // and the three reports each have to print the result. The image shrank, so no limit is passed
  // and the status is 0.
  const Outcome outcome =
      run({"-c", products, "-d", "r", "-baseline", "largest.json", "-max-growth", "1%", "-json",
           "now.json", "-junit", "now.xml", "-markdown", "now.md"});
  // The largest size is 9007199254740991 whole KiB, and 1120 less that is -9007199254739871.
  EXPECT_TRUE(outcome.out.starts_with(
      block("a.trx", "DEMO-1",
            sizes("16000", "1120 ", "14880") + "Change       : -9007199254739871 KiB\n")))
      << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  // The type of max() makes this a 64-bit subtraction, and a positive number less the maximum
  // stays within range.
  EXPECT_EQ(jsonAt(dir / "now.json")["images"][0]["change"],
            1146880 - std::numeric_limits<std::int64_t>::max());
}

TEST_F(Reports, VerboseLinesStandAroundTheBlocks) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "other.trx", "OTHER", 100);
  const std::string products = catalogue();
  // Both streams are collected in outcome.out, which is what makes their order testable: the
  // catalogue line comes before the blocks, the failing image and the counts after them, and the
  // verdict last. Output held back in a buffer would change that order.
  const Outcome outcome = runMerged({"-v", "-c", products, "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, "catalogue: " + products + " (1 product)\n" +
                             block("fw.trx", "DEMO-1", kDemoFits) +
                             block("other.trx", "OTHER", "Err: no PID config for PID: OTHER\n") +
                             "failing: " + utf8(dir / "roms" / "other.trx") +
                             ": no PID config for PID: OTHER\n"
                             "checked 2 images: 1 fit, 0 too large, 1 unknown product\nError\n");
}

TEST_F(Reports, VerboseSaysWhyTheWorkspaceCatalogueWasUsed) {
  program = programCopy("");
  // No GOPATH is given here, so the workspace is the default one, the folder go in the home
  // directory.
  writeFile(home / "go" / "src" / "ostrel-utils" / "products.json", kDemoCatalogue);
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-v", "-f", utf8(dir / "fw.trx")});
  const std::string beside = utf8(program.parent_path() / "products.json");
  // The line ends in the system's own words for why the file could not be opened, so only the part
  // up to them is compared.
  EXPECT_TRUE(outcome.err.starts_with(
      "catalogue: " + utf8(home / "go" / "src" / "ostrel-utils" / "products.json") +
      " (1 product); products.json beside the program could not be opened: open " + beside + ": "))
      << outcome.err;
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(Reports, VersionNeedsNoCatalogue) {
  // Neither the text beside the program nor the image named by -f could be used. The run succeeds
  // only because -version is answered before either is read.
  program = programCopy("not json");
  const Outcome outcome = run({"-version", "-f", "missing.trx"});
  EXPECT_TRUE(outcome.out.starts_with("rom-size-validator ")) << outcome.out;
  // On Windows the whole platform name is known; elsewhere the system's part of it varies, so only
  // the architecture after it is compared.
  EXPECT_TRUE(outcome.out.ends_with(kExecutableSuffix == std::string(".exe") ? " (windows-x86_64)\n"
                                                                             : "-x86_64)\n"))
      << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(Reports, JsonListsTheCatalogueFindingsOfLint) {
  writeImage(dir / "roms" / "fw.trx", "CLEAN-1", 100);
  writeFile(dir / "products.json", kFaultyCatalogue);
  const Outcome outcome = run({"-lint", "-c", "products.json", "-d", utf8(dir / "roms"), "-json",
                               utf8(dir / "report.json")});
  EXPECT_EQ(outcome.err, kFaultyCatalogueFindings);
  EXPECT_EQ(outcome.status, kErrorStatus);
  const Json report = jsonAt(dir / "report.json");
  EXPECT_EQ(report["images"][0]["outcome"], "fits");
  EXPECT_EQ(report["verdict"], "Error");
  // The same findings as the lines, member for member.
  std::string lines;
  // The lines are put together again from the JSON members. dump() gives the numbers as they are
  // and the product with its quotes, as the line shows it; the message is taken as a plain string,
  // since dump() would quote that too.
  for (const Json& finding : report["catalogue"]["findings"]) {
    lines += "products.json:" + finding["line"].dump() + ":" + finding["column"].dump() +
             ": product " + finding["product"].dump() + ": " +
             finding["message"].get<std::string>() + "\n";
  }
  EXPECT_EQ(lines, kFaultyCatalogueFindings);
}

// Each finding fails a test case of its own, named by its place, so that the
// CI's test page is as red as the run; beside images and alone.
TEST_F(Reports, JunitHasAFailedCaseForEachCatalogueFinding) {
  writeImage(dir / "roms" / "fw.trx", "CLEAN-1", 100);
  std::string findingCases;
  std::istringstream lines{std::string(kFaultyCatalogueFindings)};
  for (std::string line; std::getline(lines, line);) {
    // The place is file, line and column, joined by colons without a space, so the first colon
    // followed by a space ends it. What comes before names the case, and what comes after is the
    // failure's message.
    const std::size_t placeEnd = line.find(": ");
    // Of the characters an attribute escapes, the findings hold quotes alone.
    findingCases += "  <testcase classname=\"rom-size-validator\" name=\"" +
                    line.substr(0, placeEnd) + "\">\n    <failure message=\"" +
                    std::regex_replace(line.substr(placeEnd + 2), std::regex(R"(")"), "&quot;") +
                    "\"/>\n  </testcase>\n";
  }
  // Builds the case of the 100-byte image from the maximum alone, since the two catalogues give
  // CLEAN-1 different ones: 33554432 leaves 33554332 bytes free and 16384000 leaves 16383900.
  const auto imageCase = [](const std::string& max) {
    return "  <testcase classname=\".\" name=\"fw.trx\" time=\"T\">\n    <properties>\n"
           "      <property name=\"size\" value=\"100\"/>\n"
           "      <property name=\"maximum\" value=\"" +
           max + "\"/>\n      <property name=\"free\" value=\"" +
           std::to_string(std::stoll(max) - 100) + "\"/>\n    </properties>\n  </testcase>\n";
  };
  // A catalogue without findings still gets one passed case, so the suite is not empty when no
  // image is checked either.
  const std::string cleanCase =
      "  <testcase classname=\"rom-size-validator\" name=\"products.json\"/>\n";
  struct Case {
    std::string_view catalogue;
    bool images;
    std::string suite;
    std::string cases;
  };
  // The counts add up from the parts: 23 findings and 1 image make 24 tests, of which the 23
  // findings fail. The mended catalogue gives its 1 passed case and, with the image, 2 tests.
  const Case cases[] = {
      {kFaultyCatalogue, true, R"(tests="24" failures="23" errors="0")",
       findingCases + imageCase("33554432")},
      {kFaultyCatalogue, false, R"(tests="23" failures="23" errors="0")", findingCases},
      {kMendedCatalogue, true, R"(tests="2" failures="0" errors="0")",
       cleanCase + imageCase("16384000")},
      {kMendedCatalogue, false, R"(tests="1" failures="0" errors="0")", cleanCase},
  };
  for (const Case& c : cases) {
    writeFile(dir / "products.json", c.catalogue);
    std::vector<std::string> arguments{"-lint", "-c", "products.json", "-junit",
                                       utf8(dir / "report.xml")};
    if (c.images) arguments.insert(arguments.end(), {"-d", utf8(dir / "roms")});
    const Outcome outcome = run(arguments);
    // The comparison is of the catalogues' text. The image fits under both, so the findings alone
    // decide the status.
    EXPECT_EQ(outcome.status, c.catalogue == kFaultyCatalogue ? kErrorStatus : 0) << c.suite;
    EXPECT_EQ(junitWithoutTimes(contentOf(utf8(dir / "report.xml"))),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuite name=\"rom-size-validator\" " +
                  c.suite + ">\n" + c.cases + "</testsuite>\n")
        << c.suite;
  }
}

TEST_F(Reports, JsonOfLintAloneIsAllThatStandardOutputHolds) {
  writeFile(dir / "products.json", kMendedCatalogue);
  const Outcome clean = run({"-lint", "-c", "products.json", "-json", "-"});
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(clean.status, 0);
  // Lint without -f or -d checks no image, and the report says so with an empty list rather than
  // by leaving images out, so a reader needs no special case.
  const Json report = Json::parse(clean.out);
  EXPECT_EQ(report["catalogue"]["findings"], Json::array());
  EXPECT_EQ(report["images"], Json::array());
  EXPECT_EQ(report["verdict"], "OK");
  // The lines then go where they cannot break the document.
  writeFile(dir / "products.json", kFaultyCatalogue);
  const Outcome faulty = run({"-lint", "-c", "products.json", "-json", "-"});
  EXPECT_EQ(faulty.err, kFaultyCatalogueFindings);
  EXPECT_EQ(faulty.status, kErrorStatus);
  // The document on standard output must parse although there are findings, and its verdict must
  // agree with the exit status.
  EXPECT_EQ(Json::parse(faulty.out)["verdict"], "Error");
}

}  // namespace
