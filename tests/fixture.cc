/*
 * Builds the input files, the program runs and the expected texts that the end-to-end tests
 * compare. A test lays out images and a catalogue in a folder of its own, starts the program
 * through run or runMerged, and matches the outcome against text put together by block, sizes and
 * notChecked. SetUp has to come first, because launch, programCopy and catalogue read the paths it
 * sets; a test may change those members before a run. Paths pass through utf8 before they are
 * compared or handed to the program.
 */
#include "fixture.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>

#include "platform/platform.h"
#include "usage_text_fixture.h"

std::string block(std::string_view rom, std::string_view pid, std::string_view body) {
  auto padded = [](std::string_view text) {
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "ß.trx" is 6
    // bytes but 5 characters, so it gets 7 spaces. A text of 12 characters or more gets none;
    // without that check the negative difference would become a huge count.
    const auto characters =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return std::string(text) + std::string(characters < 12 ? 12 - characters : 0, ' ');
  };
  return std::string(kOpening) + "ROM          : " + padded(rom) +
         " \nPID          : " + padded(pid) + " \n" + std::string(body) + std::string(kClosing);
}

// The numbers go in as written, so the caller supplies trailing padding, as in "-1   ".
std::string sizes(const char* max, const char* actual, const char* free) {
  return std::string("MaxRomSize   : ") + max + " KiB\nActual Size  : " + actual +
         " KiB\nFree Size    : " + free + " KiB\n";
}

// For an image of 14680064 bytes: 14680064 / 1024 = 14336 KiB, and 16000 - 14336 leaves 1664.
const std::string kDemoFits = sizes("16000", "14336", "1664 ");

std::string notChecked(std::string name, const fs::path& path, std::string_view reason) {
  // The maximum keeps resize from cutting a name longer than 12 bytes.
  name.resize(std::max<std::size_t>(name.size(), 12), ' ');
  return std::string(kOpening) + "ROM          : " + name + " \nErr: " + utf8(path) + ": " +
         std::string(reason) + "\n" + std::string(kClosing);
}

void writeFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\n" from becoming "\r\n" on Windows. The temporary stream closes at the end
  // of the statement, so the content is written out before a caller resizes the file or starts the
  // program.
  std::ofstream(path, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Only the first 64 bytes are written; resize_file then extends the file with zeros, so large
// images need no large buffer. A size below 64 cuts the header short. The size must not be
// negative.
void writeImage(const fs::path& path, std::string_view productId, std::int64_t size) {
  std::string header(64, '\0');
  header.replace(0, 4, "\x27\x05\x19\x56");
  header.replace(36, std::min<std::size_t>(productId.size(), 12), productId.substr(0, 12));
  writeFile(path, header.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(size, 64))));
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

// The names sort in the order mixedTreeReport expects. None starts with "d": a test may add such
// an entry and pass its expected text as atD.
void writeMixedTree(const fs::path& root) {
  writeImage(root / "a-good.trx", "DEMO-1", 14680064);
  writeFile(root / "b-empty.trx", "");
  // The length is given because the data holds zero bytes, at the first of which a plain literal
  // would end.
  writeFile(root / "c-gzip.trx", std::string("\x1f\x8b\x08\x00\0\0\0\0\0\x03\x03\0", 12));
  writeImage(root / "e-big.trx", "DEMO-1", kDemoMax + 1024);
}

std::string mixedTreeReport(const fs::path& root, std::string_view atD) {
  return block("a-good.trx", "DEMO-1", kDemoFits) +
         notChecked("b-empty.trx", root / "b-empty.trx", "empty file") +
         notChecked("c-gzip.trx", root / "c-gzip.trx", "not an image: gzip data (1f 8b)") +
         std::string(atD) + block("e-big.trx", "DEMO-1", sizes("16000", "16001", "-1   "));
}

std::string jsonResultLines(const fs::path& path) {
  std::string lines;
  const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(path)));
  for (const nlohmann::json& image : report["images"]) {
    lines += image["outcome"].get<std::string>() + " " + image["path"].get<std::string>();
    // The key has to be present even without a reason, as null, since indexing a const object
    // cannot add it.
    if (!image["reason"].is_null()) lines += ": " + image["reason"].get<std::string>();
    lines += "\n";
  }
  return lines;
}

std::string mixedTreeJsonLines(const fs::path& root, std::string_view atD) {
  return "fits " + utf8(root / "a-good.trx") + "\nnot-checked " + utf8(root / "b-empty.trx") +
         ": empty file\nnot-checked " + utf8(root / "c-gzip.trx") +
         ": not an image: gzip data (1f 8b)\n" + std::string(atD) + "too-large " +
         utf8(root / "e-big.trx") + "\n";
}

std::string junitWithoutTimes(const std::string& junit) {
  // Turns time="0.012" into time="T", so that reports of two runs can be compared.
  static const std::regex kTime(R"( time="[0-9]+\.[0-9]+")");
  return std::regex_replace(junit, kTime, R"( time="T")");
}

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::vector<fs::path> temporaryReportFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // The extension starts at the last dot, so "r.json.tmp-1" is found. Subfolders are not
    // searched.
    if (entry.path().extension().string().starts_with(".tmp-")) found.push_back(entry.path());
  }
  return found;
}

fs::path builtProgram() {
  const Result<std::string> self = platform::executablePath();
  return fs::u8path(self.value).parent_path() /
         (std::string("rom-size-validator") + kExecutableSuffix);
}

std::vector<std::string> jobsOption() {
  const std::string jobs = platform::environmentVariable("RSV_E2E_JOBS");
  if (jobs.empty()) return {};
  return {"-j", jobs};
}

void EndToEnd::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suites of several checkouts may run at once; each keeps to its own folder.
  static const std::string kRun = "rsv-e2e-" + std::to_string(std::random_device{}());
  dir = fs::temp_directory_path() / kRun /
        (std::string(test->test_suite_name()) + "." + test->name());
  // A repeat of a test in the same process gets the same folder, so what a failed round left there
  // goes first.
  removeTree(utf8(dir));
  fs::create_directories(dir);
  home = dir / "home";
  workingDirectory = dir;
  standardOutput = dir / "stdout.txt";
  program = builtProgram();
}

void EndToEnd::TearDown() {
  // A failed test keeps its folder, so its files can be looked at.
  if (!HasFailure()) removeTree(utf8(dir));
}

Outcome EndToEnd::launch(std::vector<std::string> arguments, const Environment& environment,
                         bool merged) {
  Environment base = {{"GOPATH", ""}, {"HOME", utf8(home)}, {"USERPROFILE", utf8(home)}};
  for (const auto& [name, value] : environment) {
    // A variable given by the test replaces the default of the same name instead of standing
    // beside it.
    std::erase_if(base, [&](const auto& variable) { return variable.first == name; });
    base.emplace_back(name, value);
  }
  arguments.insert(arguments.begin(), utf8(program));
  // Compares file names only, so a copy made by programCopy gets the jobs option too. It goes
  // right after the program's name, ahead of the test's own arguments.
  if (program.filename() == builtProgram().filename()) {
    const std::vector<std::string> jobs = jobsOption();
    arguments.insert(arguments.begin() + 1, jobs.begin(), jobs.end());
  }
  const std::string out = utf8(standardOutput);
  const std::string err = merged ? out : utf8(dir / "stderr.txt");
  return runProcess({utf8(program), arguments, base, utf8(workingDirectory), out, err});
}

Outcome EndToEnd::run(std::vector<std::string> arguments, const Environment& environment) {
  return launch(std::move(arguments), environment, false);
}

Outcome EndToEnd::runMerged(std::vector<std::string> arguments) {
  return launch(std::move(arguments), {}, true);
}

fs::path EndToEnd::programCopy(std::string_view catalogue) {
  fs::path copy = dir / fs::u8path("bin-ß") / program.filename();
  fs::create_directories(copy.parent_path());
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  // With empty content no catalogue is put beside the copy.
  if (!catalogue.empty()) writeFile(copy.parent_path() / "products.json", catalogue);
  return copy;
}

// A further call overwrites the same file, so paths returned earlier then lead to the new content.
std::string EndToEnd::catalogue(std::string_view content) {
  const fs::path path = dir / "catalogue" / "products.json";
  writeFile(path, content);
  return utf8(path);
}

std::string fatalMessage(const std::string& err) {
  static const std::regex kTimestamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  EXPECT_TRUE(std::regex_search(err, kTimestamp)) << err;
  EXPECT_TRUE(err.ends_with('\n')) << err;
  // The timestamp and its trailing space take 20 characters: 10 for the date, 8 for the time and 2
  // spaces. Shorter text is returned whole, as substr would throw beyond the end.
  return err.size() < 20 ? err : err.substr(20);
}

std::string usage(const fs::path& program) {
  return "Usage of " + utf8(program) + ":\n" + std::string(kUsageOptions);
}
