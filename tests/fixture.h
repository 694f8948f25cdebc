#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "process.h"

namespace fs = std::filesystem;

// A catalogue whose DEMO-1 leaves 16384000 bytes for the image.
inline constexpr std::string_view kDemoCatalogue =
    R"([{"ProductId":"DEMO-1","FlashSize":"1000000","Bootloader":"30000",)"
    R"("Config":"10000","Factory":"10000","Storage":"10000"}])";
inline constexpr std::int64_t kDemoMax = 16384000;

inline constexpr std::string_view kOpening = "|--------------------------------->\n";
inline constexpr std::string_view kClosing = "----------------------------------|\n\n";

// The report block of one image; names are padded by characters, not bytes.
std::string block(std::string_view rom, std::string_view pid, std::string_view body);
// The three size lines, with each number as printed, padding included.
std::string sizes(const char* max, const char* actual, const char* free);
// The size lines of a DEMO-1 image of 14680064 bytes.
extern const std::string kDemoFits;

// The block of an image that could not be checked, as a run that goes on shows it.
std::string notChecked(std::string name, const fs::path& path, std::string_view reason);

void writeFile(const fs::path& path, std::string_view content);
// An image whose header names `productId`, `size` bytes long (sparse).
void writeImage(const fs::path& path, std::string_view productId, std::int64_t size);
// A tree of images with problems a sweep can go on past: a-good.trx, an
// empty b-empty.trx, gzip data named c-gzip.trx and an oversized e-big.trx.
void writeMixedTree(const fs::path& root);
// What a sweep that goes on prints for it, with `atD` where an entry "d"
// would stand.
std::string mixedTreeReport(const fs::path& root, std::string_view atD);
// Each result of the JSON report at `path` on a line: "OUTCOME PATH", then
// ": REASON" when it has one.
std::string jsonResultLines(const fs::path& path);
// Those of the mixed tree, with `atD` where an entry "d" would stand.
std::string mixedTreeJsonLines(const fs::path& root, std::string_view atD);
// A JUnit report with each test case's time as "T", to compare byte for byte.
std::string junitWithoutTimes(const std::string& junit);
std::string utf8(const fs::path& path);
fs::path builtProgram();
// The files of `folder` a report left half-written (NAME.tmp-PID).
std::vector<fs::path> temporaryReportFiles(const fs::path& folder);
// `-j N` when RSV_E2E_JOBS is N, else nothing: the end-to-end tests give it
// first to every run of the program whose options they write, so that the
// whole suite runs again with -j 1, while a test's own -j still wins.
std::vector<std::string> jobsOption();

// Each test gets a scratch directory of its own and runs the built program
// with a home and workspace that lead nowhere unless the test fills them.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Outcome run(std::vector<std::string> arguments, const Environment& environment = {});
  Outcome runMerged(std::vector<std::string> arguments);  // one file for both streams
  // A copy of the program in a folder of its own, named outside ASCII so that
  // the program's path goes through the system's encoding, with `catalogue`
  // beside it unless that is empty.
  fs::path programCopy(std::string_view catalogue);
  // `-c` naming a catalogue in the scratch directory with `content`.
  std::string catalogue(std::string_view content = kDemoCatalogue);

  fs::path dir;
  fs::path program;
  fs::path home;
  fs::path workingDirectory;
  fs::path standardOutput;  // a file in `dir` unless a test points it elsewhere

 private:
  Outcome launch(std::vector<std::string> arguments, const Environment& environment, bool merged);
};

// The usage text as it reaches standard error, naming the program as started.
std::string usage(const fs::path& program);

// The message of a fatal report, once its timestamp has been checked.
std::string fatalMessage(const std::string& err);
