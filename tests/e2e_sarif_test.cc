// The SARIF log, for code scanning: where each finding is, and how the run
// ended.
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/lint_catalogue_fixture.h"
#include "fixture.h"

namespace {

using Json = nlohmann::json;

// Tests in this group run the program with -sarif, parse the log it writes to standard output or
// to r.sarif, and compare parts of its first run object with expected JSON. Parsed values are
// compared, so key order and spacing in the log are free, but the order of results is not.
class Sarif : public EndToEnd {};

// Each result names its rule by id and by index into the driver's rules.
void expectRulesNamed(const Json& run) {
  // An empty results array passes without a check, so both callers also compare the results
  // themselves.
  for (const Json& result : run["results"]) {
    // The index is read as a number so that it picks an array element: a result with ruleIndex 1
    // and ruleId RSV2001 needs rules[1] to have the id RSV2001.
    EXPECT_EQ(run["tool"]["driver"]["rules"][result["ruleIndex"].get<std::size_t>()]["id"],
              result["ruleId"]);
  }
}

TEST_F(Sarif, LocatesEachImageThatFailsAtItsPathBelowTheSweptFolder) {
  // This image fits, so it must leave no result. The other two fail, one by a single byte and one
  // for its product id, and the space in "b c" has to come out as %20.
  writeImage(dir / "roms" / "a" / "fw.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "b c" / "fw.trx", "DEMO-1", kDemoMax + 1);
  writeImage(dir / "roms" / "d.trx", "NONE-1", 100);
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms"), "-sarif", "-"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
  // Standard output holds the log alone.
  const Json log = Json::parse(outcome.out);
  EXPECT_EQ(log["version"], "2.1.0");
  // From here on, run names the log's entry and hides the fixture's run(), so the program has to
  // be started above this line.
  const Json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "rom-size-validator");
  EXPECT_TRUE(run["tool"]["driver"]["version"].is_string());
  // Paths are relative to the folder given with -d, and results follow the sweep's byte order, "b
  // c" before "d.trx".
  EXPECT_EQ(run["results"], Json::parse(R"json([
    {"ruleId":"RSV2001","ruleIndex":1,"level":"error",
     "message":{"text":"image is 1 byte larger than MaxRomSize (16384001 > 16384000)"},
     "locations":[{"physicalLocation":{"artifactLocation":{"uri":"b%20c/fw.trx"},
                                       "region":{"byteOffset":0,"byteLength":16384001}}}]},
    {"ruleId":"RSV2002","ruleIndex":2,"level":"error",
     "message":{"text":"no PID config for PID: NONE-1"},
     "locations":[{"physicalLocation":{"artifactLocation":{"uri":"d.trx"},
                                       "region":{"byteOffset":0,"byteLength":100}}}]}])json"));
  expectRulesNamed(run);
  // Images that fail are findings, not a failed execution: this stays true although the verdict is
  // Error.
  EXPECT_EQ(run["invocations"], Json::parse(R"([{"executionSuccessful":true}])"));
  EXPECT_EQ(run["properties"]["verdict"], "Error");
}

TEST_F(Sarif, PutsEachCatalogueFindingAtItsLineAndColumn) {
  writeFile(dir / "products.json", kFaultyCatalogue);
  // The relative name matters: findings repeat the path as given with -c, and the expected lines
  // are compared with it included.
  const Outcome outcome = run({"-lint", "-c", "products.json", "-sarif", "r.sarif"});
  EXPECT_EQ(outcome.status, kErrorStatus);
  // A copy, not a reference, because the parsed log is a temporary that is gone after this
  // statement.
  const Json run = Json::parse(contentOf(utf8(dir / "r.sarif")))["runs"][0];
  // The same findings as the lines, member for member.
  std::string lines;
  for (const Json& result : run["results"]) {
    EXPECT_EQ(result["ruleId"], "RSV1001");
    const Json& location = result["locations"][0]["physicalLocation"];
    // Rebuilds the "path:line:column: text" form that -lint prints. Strings go through get, since
    // dump() would put quotes around them, while for the numbers dump() gives the bare digits.
    lines += location["artifactLocation"]["uri"].get<std::string>() + ":" +
             location["region"]["startLine"].dump() + ":" +
             location["region"]["startColumn"].dump() + ": " +
             result["message"]["text"].get<std::string>() + "\n";
  }
  EXPECT_EQ(lines, kFaultyCatalogueFindings);
  expectRulesNamed(run);
}

// What was wrong with the run as a whole, and the problem that ended it with
// the entry it is about, are the run's notifications.
TEST_F(Sarif, SaysHowTheRunEnded) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 100);
  // The only image is a .trx, so *.bin finds nothing, which -strict turns into an error about the
  // whole run with no image to attach it to.
  const Outcome strict =
      run({"-strict", "-c", catalogue(), "-d", "roms", "-match", "*.bin", "-sarif", "r.sarif"});
  EXPECT_EQ(strict.status, kErrorStatus);
  EXPECT_EQ(Json::parse(contentOf(utf8(dir / "r.sarif")))["runs"][0]["invocations"],
            Json::parse(R"([{"executionSuccessful":true,"toolExecutionNotifications":[
              {"level":"error","message":{"text":"no image (*.bin) found under roms"},
               "associatedRule":{"id":"RSV3001","index":8}}]}])"));
  // The second run writes to the same r.sarif, and the log parsed afterwards has to be its own,
  // with nothing left of the first.
  writeFile(dir / "roms" / "broken.trx", "no image");
  const Outcome fatal = run({"-c", catalogue(), "-d", "roms", "-sarif", "r.sarif"});
  EXPECT_EQ(fatal.status, 1);
  const Json run = Json::parse(contentOf(utf8(dir / "r.sarif")))["runs"][0];
  EXPECT_EQ(run["properties"]["verdict"], "fatal");
#ifdef _WIN32
  // The entry's path is the relative -d folder joined with the platform's own separator, hence one
  // text for each.
  const std::string problem =
      R"(file [broken.trx] is not a valid ostrel firmware. (at roms\broken.trx))";
#else
  const std::string problem =
      "file [broken.trx] is not a valid ostrel firmware. (at roms/broken.trx)";
#endif
  EXPECT_EQ(run["invocations"][0]["executionSuccessful"], false);
  // Json::array keeps the outer braces a list, while the inner lists of pairs become objects.
  // Unlike the strict case above, the expected notification has no associatedRule.
  EXPECT_EQ(run["invocations"][0]["toolExecutionNotifications"],
            Json::array({{{"level", "error"}, {"message", {{"text", problem}}}}}));
}

// The same rules as every other report's path.
TEST_F(Sarif, ClashesAsTheOtherReportsDo) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const std::string products = catalogue();
  // Clashes are found between two reports and between a report and an input. "./r.sarif" and
  // "r.sarif" count as one file though they are spelt differently.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-sarif", "-", "-markdown", "-"}, "-markdown and -sarif cannot both go to standard output"},
      {{"-sarif", "r.sarif", "-json", "./r.sarif"}, "-json and -sarif name the same file: r.sarif"},
      {{"-sarif", "fw.trx"}, "-sarif and -f name the same file: fw.trx"},
      {{"-sarif", products}, "-sarif and -c name the same file: " + products},
  };
  for (const auto& [reports, message] : cases) {
    std::vector<std::string> arguments{"-c", products, "-f", "fw.trx"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out, "") << message;
    EXPECT_EQ(outcome.err, message + "\n" + usage(program));
    EXPECT_EQ(outcome.status, 2) << message;
    // The refusal comes before the report is opened, so a bad command line leaves no file behind.
    EXPECT_FALSE(fs::exists(dir / "r.sarif")) << message;
  }
}

}  // namespace
