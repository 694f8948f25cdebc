// Cases that need what only POSIX systems offer: FIFOs and symbolic links
// made without special rights.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <tuple>

#include "fixture.h"
#include "platform/utf8.h"

namespace {

class PosixEndToEnd : public EndToEnd {
 protected:
  // Runs the program through `launcher`, given `launcherArguments`, then the
  // program's path, then `arguments`, the program's own.
  Outcome runThrough(const fs::path& launcher, std::vector<std::string> launcherArguments,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> options = jobsOption();
    options.insert(options.end(), arguments.begin(), arguments.end());
    return runLauncher(launcher, std::move(launcherArguments), options);
  }

  // Pipes and process substitution as a user types them: bash runs `script`
  // with the program's path as $0 and `arguments` as $1, $2...
  Outcome runInShell(const std::string& script, const std::vector<std::string>& arguments) {
    return runLauncher("/bin/bash", {"-c", script}, arguments);
  }

 private:
  Outcome runLauncher(const fs::path& launcher, std::vector<std::string> launcherArguments,
                      const std::vector<std::string>& arguments) {
    const fs::path tool = program;
    launcherArguments.push_back(utf8(tool));
    launcherArguments.insert(launcherArguments.end(), arguments.begin(), arguments.end());
    program = launcher;
    Outcome outcome = run(std::move(launcherArguments));
    program = tool;
    return outcome;
  }
};

TEST_F(PosixEndToEnd, FifoNeverBlocks) {
  const fs::path fifo = dir / "fw.trx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const Outcome image = run({"-c", catalogue(), "-f", utf8(fifo)});
  EXPECT_EQ(image.out, kOpening);
  EXPECT_EQ(fatalMessage(image.err), "read " + utf8(fifo) + ": not a regular file\n");
  EXPECT_EQ(image.status, 1);
  const Outcome products = run({"-c", utf8(fifo), "-f", utf8(fifo)});
  EXPECT_EQ(products.out, "");
  EXPECT_EQ(fatalMessage(products.err), "unexpected end of JSON input\n");
  EXPECT_EQ(products.status, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A pipe or a device tells no size, and checked with size 0 any image would
// fit: here one of 20 MB that its product's 16 MB cannot hold.
TEST_F(PosixEndToEnd, ImageThatIsNoRegularFileIsFatal) {
  writeImage(dir / "large.trx", "DEMO-1", 20000000);
  const std::pair<const char*, const char*> cases[] = {
      {R"(cat "$1" | "$0" -c "$2" -f /dev/stdin)", "/dev/stdin"},
      {R"("$0" -c "$2" -f /dev/null)", "/dev/null"},
  };
  for (const auto& [script, path] : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = runInShell(script, {utf8(dir / "large.trx"), catalogue()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << script;
    EXPECT_EQ(outcome.out, kOpening) << script;
    EXPECT_EQ(fatalMessage(outcome.err), "read " + std::string(path) + ": not a regular file\n");
    EXPECT_EQ(outcome.status, 1) << script;
  }
}

// A catalogue made by a command that takes its time arrives whole: reads wait
// for the writer, where a FIFO without one (above) reads as empty at once.
TEST_F(PosixEndToEnd, CatalogueFromASlowPipeIsReadToItsEnd) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  for (const char* script : {R"("$0" -c <(sleep 0.5; cat "$1") -f "$2")",
                             R"((sleep 0.5; cat "$1") | "$0" -c /dev/stdin -f "$2")"}) {
    const Outcome outcome = runInShell(script, {catalogue(), utf8(dir / "fw.trx")});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n") << script;
    EXPECT_EQ(outcome.err, "") << script;
    EXPECT_EQ(outcome.status, 0) << script;
  }
}

// A baseline fetched by the CI job as the run starts, from the last release.
TEST_F(PosixEndToEnd, BaselineFromASlowPipeIsReadToItsEnd) {
  writeImage(dir / "r" / "fw.trx", "DEMO-1", 14680064);
  run({"-c", catalogue(), "-d", utf8(dir / "r"), "-json", utf8(dir / "base.json")});
  for (const char* script :
       {R"("$0" -c "$2" -d "$3" -baseline <(sleep 0.5; cat "$1"))",
        R"((sleep 0.5; cat "$1") | "$0" -c "$2" -d "$3" -baseline /dev/stdin)"}) {
    const Outcome outcome =
        runInShell(script, {utf8(dir / "base.json"), catalogue(), utf8(dir / "r")});
    EXPECT_EQ(outcome.out,
              block("fw.trx", "DEMO-1", kDemoFits + "Change       : 0     KiB\n") + "OK\n")
        << script;
    EXPECT_EQ(outcome.err, "") << script;
    EXPECT_EQ(outcome.status, 0) << script;
  }
}

// A name that is not UTF-8, as Linux allows: the JSON report keeps its
// bytes beside the U+FFFD it reads with, so the next run matches it whether
// it stayed, grew or went.
TEST_F(PosixEndToEnd, BaselineMatchesANameThatIsNotUtf8ByItsBytes) {
  const std::string name = "b\xff.trx";
  const std::string readable = "b" + std::string(kReplacementCharacter) + ".trx";
  const std::string products = catalogue();
  writeImage(dir / "r" / name, "DEMO-1", 1024000);
  writeImage(dir / "r" / "a.trx", "DEMO-1", 1024000);
  run({"-c", products, "-d", "r", "-json", "base.json"});
  const nlohmann::json image =
      nlohmann::json::parse(contentOf(utf8(dir / "base.json")))["images"][1];
  EXPECT_EQ(image["relativePath"], readable);
  EXPECT_EQ(image["relativePathHex"], "62ff2e747278");
  EXPECT_EQ(image["path"], "r/" + readable);
  EXPECT_EQ(image["pathHex"], "722f62ff2e747278");
  EXPECT_EQ(image["rom"], readable);
  EXPECT_EQ(image["romHex"], "62ff2e747278");
  EXPECT_FALSE(image.contains("productIdHex"));
  const std::string unchanged = sizes("16000", "1000 ", "15000") + "Change       : 0     KiB\n";
  const Outcome same = run({"-strict", "-c", products, "-d", "r", "-baseline", "base.json"});
  EXPECT_EQ(same.out,
            block("a.trx", "DEMO-1", unchanged) + block(name, "DEMO-1", unchanged) + "OK\n");
  EXPECT_EQ(same.status, 0);
  writeImage(dir / "r" / name, "DEMO-1", 1024000 + 2048);
  const Outcome grown =
      run({"-c", products, "-d", "r", "-baseline", "base.json", "-max-growth", "1KiB"});
  EXPECT_EQ(grown.out,
            block("a.trx", "DEMO-1", unchanged) +
                block(name, "DEMO-1",
                      sizes("16000", "1002 ", "14998") + "Change       : +2    KiB\n" +
                          "Err: grew by 2 KiB, more than the 1 KiB allowed by -max-growth\n") +
                "Error\n");
  EXPECT_EQ(grown.status, kErrorStatus);
  fs::remove(dir / "r" / name);
  const Outcome gone =
      run({"-c", products, "-d", "r", "-baseline", "base.json", "-json", "now.json"});
  EXPECT_EQ(gone.out, block("a.trx", "DEMO-1", unchanged) + "Err: " + readable +
                          ": in the baseline, not found\nOK\n");
  const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(dir / "now.json")));
  EXPECT_EQ(report["gone"], nlohmann::json::array({readable}));
  EXPECT_EQ(report["goneHex"], nlohmann::json::array({"62ff2e747278"}));
}

TEST_F(PosixEndToEnd, EndlessCatalogueIsRefusedAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = run({"-c", "/dev/zero", "-d", utf8(dir)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(fatalMessage(outcome.err), "zero: larger than 64 MiB; not a catalogue\n");
  EXPECT_EQ(outcome.status, 1);
}

// The catalogue takes the room it needs, not the most it may: a small one is
// read under an address-space limit far below the 64 MiB a catalogue may
// reach. The sanitizers reserve terabytes of shadow memory up front, so only
// a plain build can run under such a limit.
TEST_F(PosixEndToEnd, SmallCatalogueIsReadUnderAnAddressSpaceLimit) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot start under an address-space limit";
#endif
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  for (const char* script :
       {R"(ulimit -v 58594 && exec "$0" -c "$1" -f "$2")",
        R"(cat "$1" | { ulimit -v 58594 && exec "$0" -c /dev/stdin -f "$2"; })"}) {
    const Outcome outcome = runInShell(script, {catalogue(), utf8(dir / "fw.trx")});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n") << script;
    EXPECT_EQ(outcome.err, "") << script;
    EXPECT_EQ(outcome.status, 0) << script;
  }
}

TEST_F(PosixEndToEnd, LinkThatLeadsNowhereIsFatal) {
  fs::create_directories(dir / "roms");
  fs::create_directory_symlink(dir / "missing", dir / "roms" / "gone.trx");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(fatalMessage(outcome.err),
            "stat " + utf8(dir / "roms" / "gone.trx") + ": No such file or directory\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(PosixEndToEnd, LinkLoopIsFatalAsSoonAsItIsMet) {
  writeImage(dir / "roms" / "a" / "fw.trx", "DEMO-1", 14680064);
  fs::create_directory_symlink(dir / "roms", dir / "roms" / "a" / "back");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(fatalMessage(outcome.err), "directory loop: " + utf8(dir / "roms" / "a" / "back") +
                                           " leads back to " + utf8(dir / "roms") + "\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(PosixEndToEnd, KeepGoingNamesWhatWasFoundAndSweepsOn) {
  const fs::path roms = dir / "roms";
  fs::create_directories(roms / "d-dir.trx");
  ASSERT_EQ(mkfifo((roms / "a-pipe.trx").c_str(), 0600), 0);
  fs::create_directory_symlink(dir / "missing", roms / "b-gone.trx");
  fs::create_directories(roms / "c");
  fs::create_directory_symlink(roms, roms / "c" / "back");
  writeImage(roms / "e.trx", "DEMO-1", 14680064);
  const std::string products = catalogue();
  const Outcome outcome = run(
      {"-keep-going", "-v", "-c", products, "-d", utf8(roms), "-json", utf8(dir / "report.json")});
  EXPECT_EQ(outcome.out, notChecked("a-pipe.trx", roms / "a-pipe.trx", "not a regular file") +
                             "Err: " + utf8(roms / "b-gone.trx") +
                             ": No such file or directory\nErr: " + utf8(roms / "c" / "back") +
                             ": directory loop: " + utf8(roms / "c" / "back") + " leads back to " +
                             utf8(roms) + "\n" +
                             notChecked("d-dir.trx", roms / "d-dir.trx", "Is a directory") +
                             block("e.trx", "DEMO-1", kDemoFits) + "Error\n");
  // What the sweep could not go into is counted apart from the images.
  EXPECT_EQ(outcome.err, "catalogue: " + products +
                             " (1 product)\nfailing: " + utf8(roms / "a-pipe.trx") +
                             ": not a regular file\nfailing: " + utf8(roms / "b-gone.trx") +
                             ": No such file or directory\nfailing: " + utf8(roms / "c" / "back") +
                             ": directory loop: " + utf8(roms / "c" / "back") + " leads back to " +
                             utf8(roms) + "\nfailing: " + utf8(roms / "d-dir.trx") +
                             ": Is a directory\n"
                             "checked 3 images: 1 fit, 0 too large, 0 unknown products, "
                             "2 not checked; 2 entries not swept\n");
  const nlohmann::json counts =
      nlohmann::json::parse(contentOf(utf8(dir / "report.json")))["counts"];
  EXPECT_EQ(counts["images"], 3);
  EXPECT_EQ(counts["notChecked"], 2);
  EXPECT_EQ(counts["notSwept"], 2);
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// Threads that run out of open files, with opens slowed so that many are
// open at once, change nothing: each image they could not open is checked
// again in its turn, as one image at a time checks it.
TEST_F(PosixEndToEnd, OpenFileLimitChangesNoResult) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes neither run under strace nor within 12 open files";
#endif
  for (int n = 0; n < 150; ++n) {
    writeImage(dir / "roms" / ("fw-" + std::to_string(n) + ".trx"), "DEMO-1",
               n % 7 == 3 ? kDemoMax + 1 : 14680064);
  }
  const auto sweep = [&](const char* jobs) {
    return runInShell(R"(ulimit -n 12; exec strace -f -o /dev/null -e trace=openat )"
                      R"(-e inject=openat:delay_enter=2000 "$0" "$@")",
                      {"-j", jobs, "-c", catalogue(), "-d", utf8(dir / "roms")});
  };
  const Outcome one = sweep("1");
  ASSERT_EQ(one.err, "");
  ASSERT_EQ(one.status, kErrorStatus);
  const Outcome many = sweep("64");
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, "");
  EXPECT_EQ(many.status, kErrorStatus);
}

// `folders` folders of `images` images that fit under `root`, each name
// `padding` characters longer than it need be, since the memory the reports
// take grows with the names; gives what a sweep prints for them.
std::string writeFittingTree(const fs::path& root, int folders, int images, std::size_t padding) {
  std::string report;
  for (int folder = 0; folder < folders; ++folder) {
    const fs::path at = root / std::string("d").append(std::to_string(folder)).append(padding, 'x');
    for (int image = 0; image < images; ++image) {
      const std::string name =
          std::string("fw").append(std::to_string(1000 + image)).append(padding, 'z') + ".trx";
      writeImage(at / name, "DEMO-1", 14680064);
      report += block(name, "DEMO-1", kDemoFits);
    }
  }
  return report + "OK\n";
}

std::vector<std::string> withThreeReports(const fs::path& dir, std::vector<std::string> arguments) {
  for (const char* report : {"-json", "-junit", "-markdown"}) {
    arguments.push_back(report);
    arguments.push_back(utf8(dir / (report + 1)));
  }
  return arguments;
}

// Under an open-file limit that one image at a time keeps within, a folder
// that cannot be opened while the checks ahead hold their own folders and
// images is opened again once the results before it are reported: each
// folder is swept as one image at a time sweeps it.
TEST_F(PosixEndToEnd, OpenFileLimitChangesNoFolder) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes need more than 11 open files";
#endif
  const std::string expected = writeFittingTree(dir / "roms", 4, 50, 0);
  // Nothing inherited takes a descriptor: the standard three, the three
  // reports, the top folder and one below it leave room for one image.
  const Outcome outcome = runThrough(
      "/bin/bash",
      {"-c", R"(exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; )"
             R"(ulimit -n 11 && exec "$0" "$@")"},
      withThreeReports(dir, {"-keep-going", "-c", catalogue(), "-d", utf8(dir / "roms")}));
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(nlohmann::json::parse(contentOf(utf8(dir / "json")))["verdict"], "OK");
}

// A link is no regular file by its listing; its name counts all the same.
TEST_F(PosixEndToEnd, StrictNotesALinkNamedInAnotherLetterCase) {
  writeImage(dir / "roms" / "real.bin", "DEMO-1", 14680064);
  fs::create_symlink("real.bin", dir / "roms" / "FW.TRX");
  const Outcome outcome = run({"-strict", "-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, "Err: " + utf8(dir / "roms" / "FW.TRX") +
                             ": not checked: the extension is not exactly .trx\n"
                             "Err: no image (*.trx) found under " +
                             utf8(dir / "roms") + "\nError\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

TEST_F(PosixEndToEnd, LinkedDirectoriesAreSwept) {
  writeImage(dir / "elsewhere" / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "roms");
  fs::create_directory_symlink(dir / "elsewhere", dir / "roms" / "linked");
  fs::create_directory_symlink(dir / "elsewhere", dir / "roms" / "again");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out,
            block("fw.trx", "DEMO-1", kDemoFits) + block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Windows refuses "*" and "?" in names; here they are ordinary characters,
// never a pattern.
TEST_F(PosixEndToEnd, WildcardCharactersInNamesAreOrdinary) {
  for (const char* name : {"[x]/*.trx", "?/e.trx", "*/f.trx"}) {
    writeImage(dir / "roms" / name, "DEMO-1", 14680064);
  }
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, block("f.trx", "DEMO-1", kDemoFits) + block("e.trx", "DEMO-1", kDemoFits) +
                             block("*.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// "link/.." is the parent of the link's target, not the folder holding the link.
TEST_F(PosixEndToEnd, DotDotIsResolvedByTheSystem) {
  writeImage(dir / "real" / "target-side.trx", "DEMO-1", 100);
  fs::create_directories(dir / "real" / "sub");
  writeImage(dir / "top" / "link-side.trx", "DEMO-1", 100);
  fs::create_directory_symlink(dir / "real" / "sub", dir / "top" / "link");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "top" / "link" / "..")});
  EXPECT_EQ(outcome.out,
            block("target-side.trx", "DEMO-1", sizes("16000", "0    ", "16000")) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(PosixEndToEnd, LinkToItselfIsFatal) {
  fs::create_directories(dir / "roms");
  fs::create_symlink("self.trx", dir / "roms" / "self.trx");
  const std::string link = utf8(dir / "roms" / "self.trx");
  const std::pair<std::string, std::string> cases[] = {
      {"-d", "stat " + link + ": Too many levels of symbolic links\n"},
      {"-f", "open " + link + ": Too many levels of symbolic links\n"},
  };
  for (const auto& [mode, message] : cases) {
    const Outcome outcome =
        run({"-c", catalogue(), mode, mode == "-d" ? utf8(dir / "roms") : link});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1);
  }
}

// Entries are opened relative to their directory, so an image stays within
// reach when its whole path is longer than the system takes in one piece.
TEST_F(PosixEndToEnd, PathLongerThanTheSystemLimitIsSwept) {
  const std::string name(200, 'd');
  writeImage(dir / "roms" / name / "fw.trx", "DEMO-1", 14680064);
  // Built from the bottom up, so that no path used here is long.
  for (int level = 1; level * (name.size() + 1) <= PATH_MAX; ++level) {
    fs::rename(dir / "roms" / name, dir / "lifted");
    fs::create_directory(dir / "roms" / name);
    fs::rename(dir / "lifted", dir / "roms" / name / name);
  }
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Far deeper than the open-file limit allows handles: levels the walk no
// longer holds are reopened on the way back, where images sort after the
// subdirectory.
TEST_F(PosixEndToEnd, TreeDeeperThanTheOpenFileLimitIsSwept) {
  constexpr int kDepth = 300;
  fs::path level = dir / "roms";
  std::string down;
  std::string up;
  for (int depth = 0; depth < kDepth; ++depth) {
    const std::string number = std::to_string(depth);
    writeImage(level / ("a" + number + ".trx"), "DEMO-1", 14680064);
    writeImage(level / ("z" + number + ".trx"), "DEMO-1", 14680064);
    down += block("a" + number + ".trx", "DEMO-1", kDemoFits);
    up.insert(0, block("z" + number + ".trx", "DEMO-1", kDemoFits));
    level /= "d";
  }
  writeImage(level / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = runThrough("/bin/sh", {"-c", R"(ulimit -n 64 && exec "$0" "$@")"},
                                     {"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, down + block("fw.trx", "DEMO-1", kDemoFits) + up + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Root reads every file whatever its mode, yet a read can still fail: the
// program's own memory, read at address 0, is an I/O error.
TEST_F(PosixEndToEnd, ReadErrorAfterOpeningIsFatal) {
  const Outcome outcome = run({"-c", catalogue(), "-f", "/proc/self/mem"});
  EXPECT_EQ(outcome.out, kOpening);
  EXPECT_EQ(fatalMessage(outcome.err), "read /proc/self/mem: Input/output error\n");
  EXPECT_EQ(outcome.status, 1);
}

// Memory that runs out ends the run like any other problem: a fatal report
// and finished reports, never an abort. A catalogue larger than the memory
// left is read into memory whole.
TEST_F(PosixEndToEnd, MemoryThatRunsOutIsFatal) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers need far more address space than the limit leaves";
#endif
  writeFile(dir / "products.json", "[");
  fs::resize_file(dir / "products.json", 40'000'000);
  const Outcome outcome = runInShell(R"(ulimit -v 30000 && exec "$0" "$@")",
                                     {"-c", utf8(dir / "products.json"), "-f", "fw.trx", "-json",
                                      utf8(dir / "r.json"), "-junit", utf8(dir / "r.xml")});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(fatalMessage(outcome.err), "out of memory\n");
  EXPECT_EQ(outcome.status, 1);
  const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(dir / "r.json")));
  EXPECT_EQ(report["verdict"], "fatal");
  EXPECT_EQ(report["error"], "out of memory");
  EXPECT_EQ(report["errorPath"], nullptr);
  // It is about the run, not an entry of the tree.
  EXPECT_EQ(contentOf(utf8(dir / "r.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuite name=\"rom-size-validator\" tests=\"1\" failures=\"0\" errors=\"1\">\n"
            "  <testcase classname=\"rom-size-validator\" name=\"run\">\n"
            "    <error message=\"out of memory\"/>\n"
            "  </testcase>\n"
            "</testsuite>\n");
}

// Under an address-space limit that one image at a time keeps within, with
// a few MiB to spare for what a sweep on threads holds ahead and for their
// stacks, a sweep on threads ends as one image at a time does: a thread or a
// check the limit refuses leaves its images to the main thread.
TEST_F(PosixEndToEnd, AddressSpaceLimitChangesNoResult) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers need far more address space than the limit leaves";
#endif
  const std::string expected = writeFittingTree(dir / "roms", 20, 100, 0);
  const auto sweep = [&](std::vector<std::string> jobs, int kib) {
    jobs.insert(jobs.end(), {"-c", catalogue(), "-d", utf8(dir / "roms")});
    return runInShell("ulimit -v " + std::to_string(kib) + R"( && exec "$0" "$@")",
                      withThreeReports(dir, jobs));
  };
  // The least limit, in steps of 1 MiB, under which one image at a time ends
  // as it would without one.
  constexpr int kMib = 1024;
  int least = 4 * kMib;
  while (least < 256 * kMib && sweep({"-j", "1"}, least).status != 0) least += kMib;
  ASSERT_LT(least, 256 * kMib);
  // A thread of the system's default stack (8 MiB) fits, and then leaves too
  // little for the sweep, from about 7 MiB above it.
  for (int kib = least + 6 * kMib; kib <= least + 14 * kMib; kib += kMib) {
    for (const std::vector<std::string>& jobs :
         {std::vector<std::string>{}, std::vector<std::string>{"-j", "16"}}) {
      const Outcome outcome = sweep(jobs, kib);
      ASSERT_EQ(outcome.err, "") << kib;
      ASSERT_EQ(outcome.status, 0) << kib;
      ASSERT_EQ(outcome.out, expected) << kib;
    }
  }
}

// A verdict that never reached its reader must not stand as "OK": whatever
// the run's own end, a lost report ends it with status 1 and says why.
TEST_F(PosixEndToEnd, OutputThatCannotBeWrittenIsFatal) {
  writeImage(dir / "fits" / "fw.trx", "DEMO-1", 14680064);
  writeImage(dir / "large" / "fw.trx", "DEMO-1", kDemoMax + 1024);
  writeFile(dir / "broken" / "fw.trx", "not an image");
  // More text than is held back before a write: lost while the sweep goes on.
  for (int n = 0; n < 400; ++n) {
    writeImage(dir / "many" / ("fw-" + std::to_string(n) + ".trx"), "DEMO-1", 14680064);
  }
  const std::string lost = "write standard output: No space left on device";
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"fits", {lost}},
      {"large", {lost}},
      {"broken", {"file [fw.trx] is not a valid ostrel firmware.", lost}},
      {"many", {lost}},
  };
  const std::string products = catalogue();
  standardOutput = "/dev/full";
  fs::create_directories(dir / "reports");
  for (const auto& [tree, messages] : cases) {
    const Outcome outcome =
        run({"-c", products, "-d", utf8(dir / tree), "-json", utf8(dir / "reports" / "r.json")});
    EXPECT_EQ(temporaryReportFiles(dir / "reports"), std::vector<fs::path>{}) << tree;
    std::vector<std::string> reported;
    std::istringstream lines(outcome.err);
    for (std::string line; std::getline(lines, line);) {
      reported.push_back(fatalMessage(line + "\n"));
    }
    std::vector<std::string> expected;
    for (const std::string& message : messages) expected.push_back(message + "\n");
    EXPECT_EQ(reported, expected) << tree;
    EXPECT_EQ(outcome.status, 1) << tree;
  }
}

// What each report at r.* says of how the run ended: the JSON verdict and
// error, whether the JUnit report has the run's error case, the summary's
// heading.
struct Endings {
  std::string json;
  std::string error;
  bool junitError = false;
  std::string summary;
};

Endings endingsIn(const fs::path& folder) {
  const std::string json = contentOf(utf8(folder / "r.json"));
  const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
  const std::string junit = contentOf(utf8(folder / "r.xml"));
  const std::string summary = contentOf(utf8(folder / "r.md"));
  return {
      report.is_object() ? std::string(report["verdict"]) : json,
      report.is_object() && report["error"].is_string() ? std::string(report["error"]) : "",
      junit.find("<testcase classname=\"rom-size-validator\" name=\"run\">") != std::string::npos,
      summary.substr(0, summary.find('\n'))};
}

// A report says "OK" only once the text has been delivered: with standard
// output lost, every report says the run was fatal, as its exit status does.
TEST_F(PosixEndToEnd, ReportsOfARunWhoseOutputIsLostSayFatal) {
  writeImage(dir / "r" / "fw.trx", "DEMO-1", 14680064);
  standardOutput = "/dev/full";
  const Outcome outcome = run(
      {"-c", catalogue(), "-d", "r", "-json", "r.json", "-junit", "r.xml", "-markdown", "r.md"});
  const std::string lost = "write standard output: No space left on device";
  EXPECT_EQ(fatalMessage(outcome.err), lost + "\n");
  EXPECT_EQ(outcome.status, 1);
  const Endings endings = endingsIn(dir);
  EXPECT_EQ(endings.json, "fatal");
  EXPECT_EQ(endings.error, lost);
  EXPECT_TRUE(endings.junitError) << contentOf(utf8(dir / "r.xml"));
  EXPECT_EQ(endings.summary, "### rom-size-validator: fatal");
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// The verdict line alone lost, once the reports are in place: they are
// written again, whole, saying "fatal". A file-size limit that the text
// just fits stands for a disk that fills up at that moment.
TEST_F(PosixEndToEnd, ReportsInPlaceSayFatalWhenTheVerdictLineIsLost) {
  for (int n = 0; n < 60; ++n) writeImage(dir / "r" / (std::to_string(n) + ".trx"), "DEMO-1", 5000);
  const std::vector<std::string> arguments{"-c",     catalogue(), "-d",      "r",         "-json",
                                           "r.json", "-sarif",    "r.sarif", "-markdown", "r.md"};
  ASSERT_EQ(run(arguments).status, 0);
  const std::string text = contentOf(utf8(standardOutput));
  const std::string blocks = text.substr(0, text.size() - 3);
  ASSERT_EQ(text, blocks + "OK\n");
  // Each report fits under the limit; the text alone reaches it.
  const auto limit = blocks.size();
  ASSERT_LT(fs::file_size(dir / "r.json"), limit);
  ASSERT_LT(fs::file_size(dir / "r.md"), limit);
  ASSERT_LT(fs::file_size(dir / "r.sarif"), limit);
  const Outcome outcome = runThrough(
      "/bin/bash",
      {"-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(limit) + " \"$@\"", "bash"},
      arguments);
  const std::string lost = "write standard output: File too large";
  EXPECT_EQ(outcome.out, blocks);
  EXPECT_EQ(fatalMessage(outcome.err), lost + "\n");
  EXPECT_EQ(outcome.status, 1);
  const Endings endings = endingsIn(dir);
  EXPECT_EQ(endings.json, "fatal");
  EXPECT_EQ(endings.error, lost);
  EXPECT_EQ(endings.summary, "### rom-size-validator: fatal");
  // Written again whole: every image is still there.
  EXPECT_EQ(nlohmann::json::parse(contentOf(utf8(dir / "r.json")))["images"].size(), 60u);
  const std::string summary = contentOf(utf8(dir / "r.md"));
  EXPECT_NE(summary.find("| `59.trx` |"), std::string::npos) << summary;
  const nlohmann::json sarif = nlohmann::json::parse(contentOf(utf8(dir / "r.sarif")))["runs"][0];
  EXPECT_EQ(sarif["properties"]["verdict"], "fatal");
  EXPECT_EQ(sarif["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"], lost);
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// A report that cannot be put in place (here the second, the JUnit report,
// as when another program holds the older one) leaves the older report, and
// every other report says the run was fatal, whether already in place or not.
TEST_F(PosixEndToEnd, ReportThatCannotBePutInPlaceHasTheOthersSayFatal) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes do not run under strace";
#endif
  writeImage(dir / "r" / "fw.trx", "DEMO-1", 14680064);
  writeFile(dir / "r.xml", "an older report");
  const Outcome outcome = runThrough(
      "/bin/bash",
      {"-c",
       R"(exec strace -f -o /dev/null -e trace=rename -e inject=rename:error=EBUSY:when=2 "$@")",
       "bash"},
      {"-c", catalogue(), "-d", "r", "-json", "r.json", "-junit", "r.xml", "-markdown", "r.md"});
  const std::string busy = "rename r.xml: Device or resource busy";
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits));
  EXPECT_EQ(fatalMessage(outcome.err), busy + "\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(contentOf(utf8(dir / "r.xml")), "an older report");
  const Endings endings = endingsIn(dir);
  EXPECT_EQ(endings.json, "fatal");
  EXPECT_EQ(endings.error, busy);
  EXPECT_EQ(endings.summary, "### rom-size-validator: fatal");
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// Memory that runs out at any point, while finishing the reports too, ends
// in the fatal report with every report saying "fatal": a JUnit report of
// some megabytes is never copied whole. Whatever limit the run meets, it
// ends with its verdict or fatally, never without its reports.
TEST_F(PosixEndToEnd, MemoryThatRunsOutWhileFinishingLeavesFatalReports) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot start under an address-space limit";
#endif
  // Each test case names its folder, 3000 bytes long.
  fs::path deep = dir / "r";
  for (int level = 0; level < 15; ++level) deep /= std::string(199, 'd');
  for (int n = 0; n < 1000; ++n) writeImage(deep / (std::to_string(n) + ".trx"), "DEMO-1", 64);
  const std::string products = catalogue();
  // From the least room the program starts in, up to the room the run needs.
  int fatal = 0;
  bool completed = false;
  for (int megabytes = 4; megabytes <= 200 && !completed; megabytes += 2) {
    const std::string limit = "prlimit --as=" + std::to_string(megabytes * 1'000'000);
    if (runInShell("exec " + limit + R"( "$0" -version)", {}).status != 0) continue;
    const Outcome outcome =
        runThrough("/bin/bash", {"-c", "exec " + limit + R"( "$@")", "bash"},
                   {"-j", "1", "-c", products, "-d", "r", "-json", "r.json", "-junit", "r.xml"});
    const Endings endings = endingsIn(dir);
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{}) << megabytes;
    completed = outcome.status == 0;
    if (completed) {
      EXPECT_EQ(endings.json, "OK") << megabytes;
      continue;
    }
    ++fatal;
    EXPECT_EQ(outcome.status, 1) << megabytes;
    EXPECT_EQ(fatalMessage(outcome.err), "out of memory\n") << megabytes;
    EXPECT_FALSE(outcome.out.ends_with("OK\n")) << megabytes;
    EXPECT_EQ(endings.json, "fatal") << megabytes;
    EXPECT_EQ(endings.error, "out of memory") << megabytes;
    EXPECT_TRUE(endings.junitError) << megabytes;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(fatal, 0);
}

// Every signal whose default action ends the run (an interrupt, a CI's
// timeout, a closed terminal or pipe, a limit on processor time, a timer, one
// of a user's own) removes the report's temporary files (the summary's rows
// wait in one of their own), leaves the older report as it was, and still
// ends the run by that signal. The run waits on a catalogue pipe meanwhile,
// its temporary files made under names no one could have foreseen. A signal
// the run was started to ignore, as nohup ignores SIGHUP, stays ignored: the
// one sent after it ends the run.
TEST_F(PosixEndToEnd, SignalThatEndsTheRunLeavesNoTemporaryFile) {
  writeFile(dir / "r.json", "an older report");
  const std::string script = R"sh(set -m; ulimit -c 0; trap '' $4
exec 3< <(exec sleep 30); writer=$!
"$0" -c /dev/fd/3 -f fw.trx "$2" r.json & run=$!
until [ "$(compgen -G 'r.json.tmp-*' | wc -l)" -ge "$3" ]; do sleep 0.01; done
ls | grep tmp
kill -$4 $run; kill -"$1" $run; wait $run; status=$?; kill $writer; echo "status $status")sh";
  struct Case {
    const char* signal;
    int number;
    const char* ignored = "0";  // sent first; 0 is no signal at all
  };
  const Case cases[] = {{"HUP", SIGHUP},         {"INT", SIGINT},       {"QUIT", SIGQUIT},
                        {"PIPE", SIGPIPE},       {"TERM", SIGTERM},     {"ALRM", SIGALRM},
                        {"USR1", SIGUSR1},       {"USR2", SIGUSR2},     {"XCPU", SIGXCPU},
                        {"PROF", SIGPROF},       {"VTALRM", SIGVTALRM}, {"RTMIN", SIGRTMIN},
                        {"TERM", SIGTERM, "HUP"}};
  std::vector<std::string> names;
  for (const auto& [report, files] : {std::pair{"-json", "1"}, {"-markdown", "2"}}) {
    for (const Case& c : cases) {
      const Outcome outcome = runInShell(script, {c.signal, report, files, c.ignored});
      const std::string label = std::string(c.signal) + " " + report + " " + c.ignored;
      const std::string name = outcome.out.substr(0, outcome.out.find('\n'));
      EXPECT_TRUE(std::regex_match(name, std::regex(R"(r\.json\.tmp-[0-9a-f]{16})")))
          << outcome.out;
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
      names.push_back(name);
      const std::string status = "status " + std::to_string(128 + c.number) + "\n";
      EXPECT_TRUE(outcome.out.ends_with(status)) << label << ": " << outcome.out;
      EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{}) << label;
      EXPECT_EQ(contentOf(utf8(dir / "r.json")), "an older report") << label;
    }
  }
}

// A signal that arrives as the temporary file is made finds its name known
// already: strace counts the opens up to the one that makes it, then sends
// SIGTERM as that open returns.
TEST_F(PosixEndToEnd, SignalAsTheTemporaryFileIsMadeLeavesNoFile) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes do not run under strace";
#endif
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = runInShell(
      R"sh(strace -f -qq -o opens -e trace=openat "$0" "$@" > /dev/null || exit
made=$(grep -n O_EXCL opens | head -n 1 | cut -d : -f 1); rm opens r.json
strace -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=TERM:when=$made "$0" "$@"
echo "status $?")sh",
      {"-c", catalogue(), "-f", "fw.trx", "-json", "r.json"});
  EXPECT_EQ(outcome.out, "status 143\n");
  EXPECT_FALSE(fs::exists(dir / "r.json"));
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// A report that outgrows the file-size limit fails as any other write does,
// in place of the limit's signal ending the run with its temporary file left.
TEST_F(PosixEndToEnd, FileSizeLimitFailsTheReportsWrite) {
  for (int n = 0; n < 100; ++n) {
    writeImage(dir / "roms" / ("fw-" + std::to_string(n) + ".trx"), "DEMO-1", 14680064);
  }
  writeFile(dir / "r.json", "an older report");
  // The limit counts in blocks of 1024 bytes; standard output, a device, has none.
  const Outcome outcome = runInShell(R"(ulimit -f 4; exec "$0" "$@" > /dev/null)",
                                     {"-c", catalogue(), "-d", "roms", "-json", "r.json"});
  EXPECT_EQ(fatalMessage(outcome.err), "write r.json: File too large\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(contentOf(utf8(dir / "r.json")), "an older report");
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// A standard stream the run was started without keeps its number from the
// report files: what -v says, or the text, never lands in a report. A lost
// standard error is as silent as it always was; a lost standard output is
// the fatal report it always was, after what -v says.
TEST_F(PosixEndToEnd, ClosedStandardStreamNeverReceivesAReport) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const std::string text = block("fw.trx", "DEMO-1", kDemoFits) + "OK\n";
  struct Case {
    const char* closing;
    std::string out;
    std::string err;
    long long status;
  };
  const Case cases[] = {
      {"2>&-", text, "", 0},
      {">&-", "", "write standard output: Bad file descriptor\n", 1},
      {">&- 2>&-", "", "", 1},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "r.json");
    const Outcome outcome =
        runInShell("exec \"$0\" \"$@\" " + std::string(c.closing),
                   {"-c", catalogue(), "-f", "fw.trx", "-v", "-json", "r.json"});
    EXPECT_EQ(outcome.out, c.out) << c.closing;
    const std::size_t lastLine = outcome.err.rfind('\n', outcome.err.size() - 2) + 1;
    const std::string last = outcome.err.substr(outcome.err.empty() ? 0 : lastLine);
    EXPECT_EQ(c.err.empty() ? last : fatalMessage(last), c.err) << c.closing;
    EXPECT_EQ(outcome.status, c.status) << c.closing;
    const std::string report = contentOf(utf8(dir / "r.json"));
    EXPECT_TRUE(nlohmann::json::accept(report)) << c.closing << ": " << report;
  }
}

// A report path that is a link is written to where the link leads, however
// many links on, and the links stay: a regular file there is replaced, in
// its own folder, and a name not yet there is made. A link to what cannot
// take a report, a device or a directory, is refused before any image, as
// is the file a standard stream goes to.
TEST_F(PosixEndToEnd, ReportPathThatIsALinkWritesWhereItLeads) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "kept");
  ASSERT_EQ(::mkfifo(utf8(dir / "device").c_str(), 0600), 0);
  fs::create_symlink("kept/old.json", dir / "to-old.json");
  fs::create_symlink("../to-old.json", dir / "kept" / "to-link.json");
  fs::create_symlink("kept/new.json", dir / "to-new.json");
  fs::create_symlink(dir / "device", dir / "to-device.json");
  fs::create_symlink("kept", dir / "to-folder.json");
  fs::create_symlink("loop.json", dir / "loop.json");
  const std::pair<const char*, const char*> written[] = {
      {"to-old.json", "kept/old.json"},
      {"kept/to-link.json", "kept/old.json"},
      {"to-new.json", "kept/new.json"},
  };
  for (const auto& [link, target] : written) {
    writeFile(dir / "kept" / "old.json", "an older report");
    const Outcome outcome = run({"-c", catalogue(), "-f", "fw.trx", "-json", link});
    EXPECT_EQ(outcome.status, 0) << link << ": " << outcome.err;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_TRUE(nlohmann::json::accept(contentOf(utf8(dir / target)))) << link;
    EXPECT_EQ(temporaryReportFiles(dir / "kept"), std::vector<fs::path>{}) << link;
    fs::remove(dir / "kept" / "new.json");
  }
  const std::pair<const char*, const char*> refused[] = {
      {"to-device.json", "not a regular file"},
      {"to-folder.json", "Is a directory"},
      {"loop.json", "Too many levels of symbolic links"},
      // standard output goes to a file here, which the report would replace
      {"/dev/stdout", "the file standard output goes to"},
      {"/dev/stderr", "the file standard error goes to"},
  };
  for (const auto& [link, reason] : refused) {
    const Outcome outcome = run({"-c", catalogue(), "-f", "fw.trx", "-json", link});
    EXPECT_EQ(outcome.out, "") << link;
    EXPECT_EQ(fatalMessage(outcome.err), "open " + std::string(link) + ": " + reason + "\n");
    EXPECT_EQ(outcome.status, 1) << link;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_TRUE(fs::is_fifo(dir / "device")) << link;
  }
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// The summary's rows wait in a file of the run's own, in the shared temporary
// folder when the summary goes to standard output: a link planted under its
// name there leads it nowhere, not even to a folder that is not there.
TEST_F(PosixEndToEnd, LinkPlantedInTheTemporaryFolderLeadsNowhere) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "tmp");
  fs::create_symlink(dir / "missing" / "rows.md", dir / "tmp" / "rom-size-validator.md");
  const Outcome outcome =
      run({"-c", catalogue(), "-f", "fw.trx", "-markdown", "-"}, {{"TMPDIR", utf8(dir / "tmp")}});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "tmp" / "rom-size-validator.md"));
  EXPECT_EQ(temporaryReportFiles(dir / "tmp"), std::vector<fs::path>{});
}

// A write to a report that fails once, as on a disk that is full for a
// moment, loses that report: it is never put in place over the older one,
// and the run ends naming it as given. The other report, here on standard
// output, says why.
TEST_F(PosixEndToEnd, ReportWriteThatFailsOnceLeavesTheOlderReport) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' own writes would fail in place of the report's";
#endif
  for (int n = 0; n < 400; ++n) {
    writeImage(dir / "roms" / ("fw-" + std::to_string(n) + ".trx"), "DEMO-1", 14680064);
  }
  // The JSON report's first piece is the run's first write, and so is, for
  // the Markdown summary, the rows it spilled.
  const std::string reports[] = {"r.json", "r.md"};
  for (const std::string& report : reports) {
    writeFile(dir / report, "an older report");
    const std::string flag = report == "r.json" ? "-json" : "-markdown";
    const Outcome outcome = runInShell(
        R"(exec strace -f -o /dev/null -e trace=write -e inject=write:error=ENOSPC:when=1 "$0" "$@")",
        {"-c", catalogue(), "-d", "roms", flag, report, "-junit", "-"});
    const std::string lost = "write " + report + ": No space left on device";
    EXPECT_EQ(fatalMessage(outcome.err), lost + "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(contentOf(utf8(dir / report)), "an older report");
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
    EXPECT_NE(outcome.out.find("<error message=\"" + lost + "\"/>"), std::string::npos)
        << outcome.out;
  }
}

// A report can also be lost as it is put in place: its flush to the disk,
// its close or its rename fails. The older report then stays, and the
// temporary file goes.
TEST_F(PosixEndToEnd, ReportThatCannotBePutInPlaceLeavesNoTemporaryFile) {
#if PROGRAM_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes do not run under strace";
#endif
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  // The loader closes files too, and gives up on one that fails: the failing
  // close is the one after the report's flush, counted in a run beforehand
  // that writes a report of its own (the last -json wins) over an older one,
  // as the run counted for does.
  const std::string script = R"sh(call=$1 error=$2; shift 2; when=1
if [ "$call" = close ]; then
  echo older >counted.json
  strace -f -o calls.txt -e trace=close,fsync "$0" "$@" -json counted.json >/dev/null
  when=$(awk '/ fsync\(/ { print n + 1; exit } / close\(/ { n++ }' calls.txt)
fi
exec strace -f -o /dev/null -e trace="$call" -e inject="$call:error=$error:when=$when" "$0" "$@")sh";
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"fsync", "EIO", "write r.json: Input/output error\n"},
      {"close", "EIO", "write r.json: Input/output error\n"},
      {"rename", "EACCES", "rename r.json: Permission denied\n"},
  };
  for (const auto& [call, error, message] : cases) {
    writeFile(dir / "r.json", "an older report");
    const Outcome outcome =
        runInShell(script, {call, error, "-c", catalogue(), "-f", "fw.trx", "-json", "r.json"});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits)) << call;
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1) << call;
    EXPECT_EQ(contentOf(utf8(dir / "r.json")), "an older report") << call;
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{}) << call;
  }
}

// Runs the program as a user without special rights, so that file modes bind
// it even when the tests run as root, whom no mode stops.
class Unprivileged : public PosixEndToEnd {
 protected:
  Outcome runUnprivileged(std::vector<std::string> arguments) {
    if (geteuid() != 0) return run(std::move(arguments));
    return runThrough("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups"},
                      arguments);
  }
};

TEST_F(Unprivileged, WhatCannotBeOpenedIsFatal) {
  writeImage(dir / "locked.trx", "DEMO-1", 100);
  writeFile(dir / "locked.json", kDemoCatalogue);
  fs::create_directories(dir / "locked");
  const std::string products = catalogue();
  const std::pair<std::vector<std::string>, fs::path> cases[] = {
      {{"-c", products, "-f", utf8(dir / "locked.trx")}, dir / "locked.trx"},
      {{"-c", utf8(dir / "locked.json"), "-d", utf8(dir)}, dir / "locked.json"},
      {{"-c", products, "-d", utf8(dir / "locked")}, dir / "locked"},
  };
  for (const auto& [arguments, locked] : cases) {
    fs::permissions(locked, fs::perms::none);
    const Outcome outcome = runUnprivileged(arguments);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), "open " + utf8(locked) + ": Permission denied\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(Unprivileged, SubdirectoryThatCannotBeListedStopsTheSweep) {
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "b" / "fw.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "c.trx", "DEMO-1", 14680064);
  fs::permissions(dir / "roms" / "b", fs::perms::owner_write | fs::perms::owner_exec);
  const Outcome outcome = runUnprivileged({"-c", catalogue(), "-d", utf8(dir / "roms")});
  fs::permissions(dir / "roms" / "b", fs::perms::owner_all);
  EXPECT_EQ(outcome.out, block("a.trx", "DEMO-1", kDemoFits));
  EXPECT_EQ(fatalMessage(outcome.err),
            "open " + utf8(dir / "roms" / "b") + ": Permission denied\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(Unprivileged, KeepGoingNamesEveryProblemAndSweepsOn) {
  const fs::path roms = dir / "roms";
  writeMixedTree(roms);
  writeImage(roms / "d-locked" / "fw.trx", "DEMO-1", 14680064);
  fs::permissions(roms / "d-locked", fs::perms::owner_write | fs::perms::owner_exec);
  // The reports go where the unprivileged user may write.
  const fs::path reports = dir / "reports";
  fs::create_directories(reports);
  fs::permissions(reports, fs::perms::all);
  const Outcome outcome =
      runUnprivileged({"-keep-going", "-c", catalogue(), "-d", utf8(roms), "-json",
                       utf8(reports / "report.json"), "-junit", utf8(reports / "report.xml")});
  fs::permissions(roms / "d-locked", fs::perms::owner_all);
  const std::string locked = utf8(roms / "d-locked") + ": Permission denied\n";
  EXPECT_EQ(outcome.out, mixedTreeReport(roms, "Err: " + locked) + "Error\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
  EXPECT_EQ(jsonResultLines(reports / "report.json"),
            mixedTreeJsonLines(roms, "not-checked " + locked));
  const std::string junit = contentOf(utf8(reports / "report.xml"));
  EXPECT_NE(junit.find(R"(tests="5" failures="1" errors="3">)"), std::string::npos) << junit;
  EXPECT_NE(
      junitWithoutTimes(junit).find("<testcase classname=\".\" name=\"d-locked\" "
                                    "time=\"T\">\n    <error message=\"Permission denied\"/>"),
      std::string::npos)
      << junit;
}

// A program that opened anything for writing would be refused: the catalogue
// and the tree allow reading only, and the program has no right to override.
TEST_F(Unprivileged, OpensFilesForReadingOnly) {
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "sub" / "b.trx", "DEMO-1", 14680064);
  const std::string products = catalogue();
  const auto setModes = [&](fs::perms file, fs::perms directory) {
    fs::permissions(products, file);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir / "roms")) {
      fs::permissions(entry.path(), entry.is_directory() ? directory : file);
    }
    fs::permissions(dir / "roms", directory);
  };
  constexpr fs::perms kRead =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  constexpr fs::perms kExec =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  setModes(kRead, kRead | kExec);
  const Outcome outcome = runUnprivileged({"-c", products, "-d", utf8(dir / "roms")});
  setModes(fs::perms::owner_all, fs::perms::owner_all);
  EXPECT_EQ(outcome.out,
            block("a.trx", "DEMO-1", kDemoFits) + block("b.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Checking many images at once must print, byte for byte, what checking one
// at a time prints, and end the same way: whichever problem ends the run,
// wherever in the order it lies, whatever was read ahead past it.
class ReadAhead : public Unprivileged {
 protected:
  // The sweep with -j 1, after checking that -j 16 prints the same each time.
  Outcome sameAsOneAtATime(const std::vector<std::string>& arguments, const std::string& where) {
    const auto sweep = [&](const char* jobs) {
      std::vector<std::string> withJobs{"-j", jobs};
      withJobs.insert(withJobs.end(), arguments.begin(), arguments.end());
      Outcome outcome = runUnprivileged(withJobs);
      if (!outcome.err.empty()) outcome.err = fatalMessage(outcome.err);
      return outcome;
    };
    Outcome one = sweep("1");
    for (int run = 0; run < 8; ++run) {
      const Outcome many = sweep("16");
      const auto differs =
          std::mismatch(many.out.begin(), many.out.end(), one.out.begin(), one.out.end());
      const bool equal = many.out == one.out && many.err == one.err && many.status == one.status;
      EXPECT_TRUE(equal) << where << ", run " << run << ": output differs at byte "
                         << differs.first - many.out.begin() << "; " << many.err << " / "
                         << one.err;
      if (!equal) break;
    }
    return one;
  }
};

TEST_F(ReadAhead, PrintsWhatOneAtATimePrints) {
  const fs::path roms = dir / "roms";
  std::vector<fs::path> images;
  for (const char* sub : {"a", "b/inner", "b", "c"}) {
    for (int n = 0; n < 100; ++n) {
      const fs::path image = roms / sub / ("fw-" + std::to_string(1000 + n) + ".trx");
      const std::int64_t size = n % 37 == 5 ? kDemoMax + 2048 : 14680064;
      writeImage(image, n % 41 == 7 ? "OTHER" : "DEMO-1", size);
      images.push_back(image);
    }
  }
  fs::create_symlink(images[150], roms / "b" / "fw-1050-link.trx");
  ASSERT_EQ(mkfifo((roms / "c" / "pipe.txt").c_str(), 0600), 0);  // skipped: not an image
  const std::vector<std::string> arguments{"-c", catalogue(), "-d", utf8(roms)};
  const auto same = [&](const std::string& where) { return sameAsOneAtATime(arguments, where); };
  EXPECT_EQ(same("no problem").status, kErrorStatus);

  // Sorted, "b/inner" comes after "b"'s own images.
  const fs::path early = images[2];
  const fs::path middle = images[120];
  const fs::path last = images.back();
  struct Problem {
    void (*spoil)(const fs::path& image);
    std::string (*message)(const fs::path& image);
  };
  const Problem problems[] = {
      {[](const fs::path& image) { writeFile(image, ""); },
       [](const fs::path&) { return std::string("EOF\n"); }},
      {[](const fs::path& image) { writeFile(image, "PK\x03\x04"); },
       [](const fs::path& image) {
         return "file [" + utf8(image.filename()) + "] is not a valid ostrel firmware.\n";
       }},
      {[](const fs::path& image) { fs::permissions(image, fs::perms::none); },
       [](const fs::path& image) { return "open " + utf8(image) + ": Permission denied\n"; }},
  };
  const auto repair = [](const fs::path& image) {
    fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    writeImage(image, "DEMO-1", 14680064);
  };
  for (const Problem& problem : problems) {
    for (const fs::path& image : {early, middle, last}) {
      problem.spoil(image);
      const Outcome one = same(problem.message(image) + " at " + utf8(image));
      EXPECT_EQ(one.err, problem.message(image));
      EXPECT_EQ(one.status, 1);
      repair(image);
    }
  }
  problems[0].spoil(last);
  problems[1].spoil(middle);
  problems[2].spoil(early);
  EXPECT_EQ(same("all three").err, problems[2].message(early));
  repair(early);
}

// What the walk itself finds (a directory it cannot list, a miscased name)
// takes its place among the images read ahead around it.
TEST_F(ReadAhead, KeepsWhatTheWalkFindsInItsPlace) {
  const fs::path roms = dir / "roms";
  for (const char* sub : {"a", "b", "b/locked", "c"}) {
    for (int n = 0; n < 60; ++n) {
      writeImage(roms / sub / ("fw-" + std::to_string(100 + n) + ".trx"), "DEMO-1",
                 n % 13 == 4 ? kDemoMax + 1 : 14680064);
    }
  }
  writeFile(roms / "b" / "fw-130.TRX", "");
  writeFile(roms / "c" / "fw-120.trx", "");
  fs::permissions(roms / "b" / "locked", fs::perms::owner_write);
  const Outcome one = sameAsOneAtATime(
      {"-keep-going", "-strict", "-verify", "-c", catalogue(), "-d", utf8(roms)}, "keep going");
  fs::permissions(roms / "b" / "locked", fs::perms::owner_all);
  EXPECT_NE(one.out.find("Permission denied"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("fw-130.TRX"), std::string::npos) << one.out;
  EXPECT_EQ(one.status, kErrorStatus);
}

// A release tree's images, listed from its top as `find` lists them, report
// exactly as a sweep of the top with the same patterns does.
TEST_F(PosixEndToEnd, ListOnStandardInputReportsAsTheSweepDoes) {
  const fs::path release = dir / "out" / "release";
  writeImage(release / "a" / "x.img", "DEMO-1", 14680064);
  writeImage(release / "a" / "y.img", "DEMO-1", kDemoMax + 1024);
  writeImage(release / "b" / "z.img", "DEMO-1", 100000);
  writeImage(release / "debug" / "w.img", "DEMO-1", kDemoMax + 4096);
  writeImage(release / "top.img", "DEMO-1", 1000);
  writeImage(release / "c.trx", "DEMO-1", kDemoMax + 4096);
  const Outcome swept =
      runInShell(R"(cd "$1" && exec "$0" -c "$2" -v -d . -match '*.img' -exclude debug -json "$3")",
                 {utf8(release), catalogue(), utf8(dir / "swept.json")});
  const std::string sweptJson = contentOf(utf8(dir / "swept.json"));
  const Outcome listed =
      runInShell(R"(cd "$1" && find . -name '*.img' -not -path './debug/*' | LC_ALL=C sort |)"
                 R"( "$0" -c "$2" -v -files-from - -json "$3")",
                 {utf8(release), catalogue(), utf8(dir / "listed.json")});
  EXPECT_EQ(listed.out, swept.out);
  EXPECT_NE(swept.out.find("ROM          : top.img"), std::string::npos) << swept.out;
  EXPECT_EQ(listed.err, swept.err);
  EXPECT_NE(swept.err.find("checked 4 images"), std::string::npos) << swept.err;
  EXPECT_EQ(listed.status, kErrorStatus);
  EXPECT_EQ(swept.status, kErrorStatus);
  EXPECT_EQ(contentOf(utf8(dir / "listed.json")), sweptJson);
  EXPECT_NE(sweptJson.find(R"("relativePath":"a/y.img")"), std::string::npos) << sweptJson;
}

// As an -f image that is not there: the end of the run, or, going on, that
// image's failure.
TEST_F(PosixEndToEnd, ListedImageThatIsNotThereFailsAsTheFImageDoes) {
  writeImage(dir / "a.img", "DEMO-1", 14680064);
  writeImage(dir / "c.img", "DEMO-1", 14680064);
  const std::string gone = utf8(dir / "b.img");
  writeFile(dir / "list.txt",
            utf8(dir / "a.img") + "\n" + gone + "\n" + utf8(dir / "c.img") + "\n");
  const Outcome fatal = run({"-c", catalogue(), "-files-from", utf8(dir / "list.txt")});
  EXPECT_EQ(fatal.out, block("a.img", "DEMO-1", kDemoFits));
  EXPECT_EQ(fatalMessage(fatal.err), "open " + gone + ": No such file or directory\n");
  EXPECT_EQ(fatal.status, 1);
  const Outcome goingOn =
      run({"-keep-going", "-c", catalogue(), "-files-from", utf8(dir / "list.txt")});
  EXPECT_EQ(goingOn.out, block("a.img", "DEMO-1", kDemoFits) +
                             notChecked("b.img", gone, "No such file or directory") +
                             block("c.img", "DEMO-1", kDemoFits) + "Error\n");
  EXPECT_EQ(goingOn.err, "");
  EXPECT_EQ(goingOn.status, kErrorStatus);
}

// Before any image is reported, even with -keep-going.
TEST_F(PosixEndToEnd, ListThatCannotBeReadIsFatal) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "folder");
  const std::pair<std::string, std::string> cases[] = {
      {utf8(dir / "none.txt"),
       "open image list " + utf8(dir / "none.txt") + ": No such file or directory\n"},
      {utf8(dir / "folder"),
       "read image list " + utf8(dir / "folder") + ": " + directoryReadText() + "\n"},
  };
  for (const auto& [list, message] : cases) {
    const Outcome outcome =
        run({"-keep-going", "-c", catalogue(), "-f", utf8(dir / "fw.trx"), "-files-from", list});
    EXPECT_EQ(outcome.out, "") << list;
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1) << list;
  }
  const Outcome closed = runInShell(R"("$0" -c "$1" -files-from - <&-)", {catalogue()});
  EXPECT_EQ(closed.out, "");
  EXPECT_NE(fatalMessage(closed.err).find("image list standard input: "), std::string::npos)
      << closed.err;
  EXPECT_EQ(closed.status, 1);
}

}  // namespace
