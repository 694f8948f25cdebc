// Cases that need what only POSIX systems offer: FIFOs and symbolic links
// made without special rights.
#include <sys/stat.h>

#include <chrono>

#include "fixture.h"

namespace {

using PosixEndToEnd = EndToEnd;

TEST_F(PosixEndToEnd, FifoNeverBlocks) {
  const fs::path fifo = dir / "fw.trx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const Outcome image = run({"-c", catalogue(), "-f", utf8(fifo)});
  EXPECT_EQ(image.out, "|--------------------------------->\n");
  EXPECT_EQ(fatalMessage(image.err), "EOF\n");
  const Outcome products = run({"-c", utf8(fifo), "-f", utf8(fifo)});
  EXPECT_EQ(fatalMessage(products.err), "unexpected end of JSON input\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PosixEndToEnd, LinkThatLeadsNowhereIsFatal) {
  fs::create_directories(dir / "roms");
  fs::create_directory_symlink(dir / "missing", dir / "roms" / "gone.trx");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(fatalMessage(outcome.err).rfind("stat " + utf8(dir / "roms" / "gone.trx") + ": ", 0),
            0u)
      << outcome.err;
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

TEST_F(PosixEndToEnd, LinkedDirectoriesAreSwept) {
  writeImage(dir / "elsewhere" / "fw.trx", "DEMO-1", 14680064);
  fs::create_directories(dir / "roms");
  fs::create_directory_symlink(dir / "elsewhere", dir / "roms" / "linked");
  fs::create_directory_symlink(dir / "elsewhere", dir / "roms" / "again");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '>'), 2);
}

// "link/.." is the parent of the link's target, not the folder holding the link.
TEST_F(PosixEndToEnd, DotDotIsResolvedByTheSystem) {
  writeImage(dir / "real" / "target-side.trx", "DEMO-1", 100);
  fs::create_directories(dir / "real" / "sub");
  writeImage(dir / "top" / "link-side.trx", "DEMO-1", 100);
  fs::create_directory_symlink(dir / "real" / "sub", dir / "top" / "link");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "top" / "link" / "..")});
  EXPECT_NE(outcome.out.find("target-side.trx"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("link-side.trx"), std::string::npos) << outcome.out;
}

}  // namespace
